// The words of probecast's report: one line per file, and the details of -v.
//
// The line is
//   <name>: <container>, <prefix>, <frame data>, <name check>; <what to do>
// for example
//   frame.img: IMG, MacBinary prefix, complete, name agrees; use -m: huecast -m frame.img
//   x.img: NVR, no prefix, complete, named .img; rename to x.nvr: huecast x.nvr
//   notes.txt: unknown content, 812 bytes; not a frame file
// Names are printed by display_name(), so that each file's line stays one
// line and no name sends control sequences to the terminal.
#pragma once

#include <string>
#include <string_view>

#include "common/provenance.h"
#include "probecast/probe.h"

namespace probecast {

// The one-line verdict for the file `name`, without a line end.
std::string verdict_line(const Verdict& verdict, std::string_view name);

// The -v details: lines that begin with two blanks, each ending in a line
// feed.
std::string verdict_details(const Verdict& verdict, std::string_view name);

// The name under which the converters take the file: its own when the name
// agrees, else the one it should be renamed to (a file of a known kind).
std::string usable_name(const Verdict& verdict, std::string_view name);

// The huecast command line that the verdict line ends in (a file of a known
// kind).
std::string advised_command(const Verdict& verdict, std::string_view name);

// A date and time as "YYYY-MM-DD HH:MM:SS", with no zone.
std::string date_time_text(const CreationTime& time);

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

}  // namespace probecast
