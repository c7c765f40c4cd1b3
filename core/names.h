// The naming rules of the suite: a frame's kind from its name, the names
// derived from an input's, the comparison of names ignoring case, and a
// name as a message shows it and as a shell word.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/frame_file.h"

namespace framecast {

// The characters of a frame extension (".IMG", ".NVR").
inline constexpr size_t kFrameExtensionChars = 4;

// The last kFrameExtensionChars characters of `name`, or the whole of a
// shorter name.
std::string_view frame_extension_of(std::string_view name);

// IMG for a name ending in ".IMG", NVR for ".NVR", in any mix of case of the
// letters; nothing for any other name, including every name shorter than 4.
std::optional<FrameKind> frame_kind_from_name(std::string_view name);

// The input name with its last four characters replaced by `suffix`
// (".BMP", ".NVR"); the name has at least four characters.
std::string derive_output_name(std::string_view input, std::string_view suffix);

// The output name of `input` where the run names it (a folder run, or a
// kind given by --kind): the derived name when the name has a frame
// extension, else the whole name with `suffix` appended ("frame.dat" to
// "frame.dat.BMP").
std::string output_name_for(std::string_view input, std::string_view suffix);

// The long option that names the inputs' kind, whatever their names say.
inline constexpr std::string_view kKindOptionName = "kind";

// The kind that --kind=K names: "img" or "nvr"; nothing for another value.
std::optional<FrameKind> frame_kind_named(std::string_view value);
// The value of --kind that names `kind`.
std::string_view frame_kind_value(FrameKind kind);

// Whole-string comparison in which only the letters a to z and A to Z are
// equal to each other.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// The name under which the converters take the file as `kind`: a frame
// extension in the name is replaced, keeping lower case if it was in lower
// case (".img" to ".nvr", else ".NVR"); a last extension that hides the
// right one is dropped ("frame.IMG.bak" to "frame.IMG"); another extension
// is replaced ("frame.raw" to "frame.img", "FRAME.RAW" to "FRAME.IMG"); a
// name without one gets one.
std::string name_for_kind(std::string_view name, FrameKind kind);

// `name` as it is printed in the report and in messages: a control
// character (bytes 1 to 31 and 127) as \t, \n or a backslash and three
// octal digits ("\033" for ESC), and a backslash as "\\" where the character
// written after it would otherwise make it read as such an escape (another
// backslash, n, t or an octal digit); everything else as it is.
std::string display_name(std::string_view name);

// `name` as one word of a shell command line that the converters take as a
// file name: quoted where the shell would split or expand it, and with "./"
// before a name that would otherwise be read as an option. A name with a
// control character is quoted as $'...', in which the shell turns the
// escapes \t, \n, \NNN, \\ and \' back into the name's bytes.
std::string shell_word(std::string_view name);

}  // namespace framecast
