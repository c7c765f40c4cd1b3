#include "probecast/report.h"

#include <cstdio>
#include <string>

#include "common/command_line.h"

namespace probecast {

namespace {

constexpr size_t kExtensionChars = 4;  // ".IMG", ".NVR"

std::string number(int64_t n) { return std::to_string(n); }

// A count of the file's bytes: exact, or a lower bound when the file was not
// counted to its end.
std::string count_words(const Verdict& v, int64_t n) {
  return v.more_than_size ? "more than " + number(n) : number(n);
}

std::string hex16(uint16_t n) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", n);
  return text;
}

const char* kind_word(FrameKind kind) { return kind == FrameKind::img ? "IMG" : "NVR"; }

FrameKind content_kind(const Verdict& v) {
  return v.container == Container::img ? FrameKind::img : FrameKind::nvr;
}

// Text read from a file, with anything but printable ASCII as \xNN.
std::string printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    }
  }
  return '"' + out + '"';
}

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool has_control(std::string_view text) {
  for (unsigned char c : text) {
    if (is_control(c)) return true;
  }
  return false;
}

// The escape of a control character, the same in the report as in $'...'.
std::string control_escape(unsigned char c) {
  if (c == '\t') return "\\t";
  if (c == '\n') return "\\n";
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(c));
  return escape;
}

// A backslash written before this character of the name would read as the
// start of an escape.
bool starts_escape(unsigned char c) {
  return is_control(c) || c == '\\' || c == 'n' || c == 't' || (c >= '0' && c <= '7');
}

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

std::string_view last_chars(std::string_view name, size_t n) {
  return name.size() >= n ? name.substr(name.size() - n) : name;
}

const char* prefix_words(Prefix prefix) {
  switch (prefix) {
    case Prefix::none: return "no prefix";
    case Prefix::macbinary: return "MacBinary prefix";
    case Prefix::unrecognised: return "unrecognised 128-byte prefix";
  }
  return "";
}

std::string frame_data_words(const Verdict& v) {
  if (v.truncated()) {
    return "truncated (" + number(v.frame_bytes) + " of " + number(kFrameDataBytes) + " bytes)";
  }
  if (v.has_extra_bytes()) {
    return "complete, " + count_words(v, v.extra_bytes) + " extra bytes";
  }
  return "complete";
}

// The name the converters should be given: the file's own, or the one it
// should be renamed to.
std::string usable_name(const Verdict& v, std::string_view name) {
  return v.name_agrees ? std::string(name) : name_for_kind(name, content_kind(v));
}

std::string command(const char* program, const Verdict& v, std::string_view name) {
  std::string line = program;
  if (v.needs_m()) line += " -m";
  return line + " " + shell_word(name);
}

// wrapcast derives the name of its output by replacing the extension with
// ".NVR", which for an NVR input is the input itself: such an input needs
// an output name of its own.
std::string wrapcast_command(const Verdict& v, std::string_view name) {
  std::string line = command("wrapcast", v, name);
  if (v.container == Container::nvr) {
    line += " " + shell_word(std::string(name.substr(0, name.size() - kExtensionChars)) +
                             "-rewrapped.NVR");
  }
  return line;
}

std::string unknown_reason(const Verdict& v) {
  if (v.size == 0) return "the file is empty";
  if (v.prefix == Prefix::macbinary) {
    return "the MacBinary header announces an NVR file of 125056 bytes, but there is no "
           "\"NIVOR\" at offset 128";
  }
  return "no \"NIVOR\" at offset 0 or 128, the size is not that of an IMG file (130048 or "
         "130176 bytes), and the name does not end in .IMG with at least the 5120-byte header";
}

std::string prefix_detail(const Verdict& v) {
  const MacBinaryFields& f = v.mac;
  switch (v.prefix_check) {
    case PrefixCheck::ok: {
      std::string text = "yes: name " + printable(f.name) + ", type " + printable(f.type) +
                         ", creator " + printable(f.creator) + ", data fork " +
                         number(f.data_fork_length) + " bytes, resource fork " +
                         number(f.resource_fork_length) + " bytes, ";
      text += f.stored_crc == 0 ? "no CRC stored" : "CRC " + hex16(f.stored_crc) + " matches";
      return text;
    }
    case PrefixCheck::too_short: return "no (the file is shorter than 128 bytes)";
    case PrefixCheck::byte_0: return "no (byte 0 is not zero)";
    case PrefixCheck::byte_74: return "no (byte 74 is not zero)";
    case PrefixCheck::byte_82: return "no (byte 82 is not zero)";
    case PrefixCheck::name_length: return "no (the name length at byte 1 is not 1 to 63)";
    case PrefixCheck::data_fork_length:
      return "no (the data-fork length " + number(f.data_fork_length) +
             " is not that of a frame file, 130048 or 125056)";
    case PrefixCheck::crc:
      return "no (CRC " + hex16(f.stored_crc) + " stored, " + hex16(f.computed_crc) +
             " computed)";
  }
  return "";
}

std::string header_detail(const Verdict& v) {
  int64_t at = v.prefix == Prefix::none ? 0 : kMacBinaryPrefixBytes;
  if (v.container == Container::img) {
    return "IMG, 5120 bytes at offset " + number(at) + " (IMG headers carry no mark)";
  }
  std::string text = "NVR, \"NIVOR\" at offset " + number(at);
  switch (v.nvr_block) {
    case NvrBlock::absent: return text + ", the file ends before the header block";
    case NvrBlock::plain: return text + ", plain header block";
    case NvrBlock::mac: return text + ", Mac header block";
    case NvrBlock::other: return text + ", header block of another form";
  }
  return text;
}

std::string frame_detail(const Verdict& v) {
  std::string text = "at offset " + number(v.data_start) + ", " + number(v.frame_bytes) +
                     " of " + number(kFrameDataBytes) + " bytes present";
  if (v.truncated()) {
    text += "; the converters still run and warn \"frame data holds " + number(v.frame_bytes) +
            " of " + number(kFrameDataBytes) + " bytes\"";
  }
  return text;
}

std::string extra_detail(const Verdict& v) {
  std::string text =
      count_words(v, v.extra_bytes) + " after the frame data, ignored by the converters";
  if (v.prefix == Prefix::macbinary && v.mac.resource_fork_length > 0) {
    text += " (the MacBinary header gives a resource fork of " +
            number(v.mac.resource_fork_length) + " bytes)";
  }
  return text;
}

std::string name_detail(const Verdict& v, std::string_view name) {
  if (!v.name_kind) {
    return "no .IMG or .NVR extension; the converters refuse the name";
  }
  std::string text = "extension " + std::string(last_chars(name, kExtensionChars)) + " (" +
                     kind_word(*v.name_kind) + ")";
  if (!v.known()) return text;
  if (v.name_agrees) return text + ", agrees with the content";
  return text + ", but the content is " + kind_word(content_kind(v)) +
         "; the converters would read it at the wrong offsets";
}

void add(std::string& out, const char* label, const std::string& text) {
  out += "  ";
  out += label;
  out += ": ";
  out += text;
  out += '\n';
}

}  // namespace

std::string name_for_kind(std::string_view name, FrameKind kind) {
  std::string lower = kind == FrameKind::img ? ".img" : ".nvr";
  std::string upper = kind == FrameKind::img ? ".IMG" : ".NVR";
  if (frame_kind_from_name(name)) {
    std::string_view old = last_chars(name, kExtensionChars);
    bool lower_case = is_lower(old[1]) && is_lower(old[2]) && is_lower(old[3]);
    return std::string(name.substr(0, name.size() - kExtensionChars)) +
           (lower_case ? lower : upper);
  }
  // "frame.IMG.bak": dropping the last extension is enough.
  size_t last_dot = name.rfind('.');
  if (last_dot != std::string_view::npos &&
      frame_kind_from_name(name.substr(0, last_dot)) == kind) {
    return std::string(name.substr(0, last_dot));
  }
  size_t base = name.rfind('/');
  base = base == std::string_view::npos ? 0 : base + 1;
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > base) {
    std::string_view old = name.substr(dot + 1);
    bool upper_case = !old.empty();
    for (char c : old) upper_case = upper_case && is_upper(c);
    return std::string(name.substr(0, dot)) + (upper_case ? upper : lower);
  }
  return std::string(name) + lower;
}

std::string display_name(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (is_control(c)) {
      out += control_escape(c);
    } else if (c == '\\' && i + 1 < name.size() &&
               starts_escape(static_cast<unsigned char>(name[i + 1]))) {
      out += "\\\\";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string shell_word(std::string_view name) {
  std::string word(name);
  if (!word.empty() && word[0] == '-') word = "./" + word;
  if (has_control(word)) {
    std::string quoted = "$'";
    for (unsigned char c : word) {
      if (is_control(c)) {
        quoted += control_escape(c);
      } else if (c == '\\' || c == '\'') {
        quoted += '\\';
        quoted += static_cast<char>(c);
      } else {
        quoted += static_cast<char>(c);
      }
    }
    return quoted + "'";
  }
  bool plain = !word.empty();
  for (unsigned char c : word) {
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '.' || c == '/' || c == '_' || c == '-' || c == '+' || c == ',' ||
                c == ':' || c == '@' || c == '%' || c == '=';
    plain = plain && safe;
  }
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string verdict_line(const Verdict& v, std::string_view name) {
  std::string line = display_name(name);
  line += ": ";
  if (!v.known()) {
    line += "unknown content, ";
    line += v.size == 0 ? "empty" : count_words(v, v.size) + " bytes";
    if (v.prefix == Prefix::macbinary) line += ", MacBinary prefix";
    return line + "; not a frame file";
  }
  line += kind_word(content_kind(v));
  line += ", ";
  line += prefix_words(v.prefix);
  line += ", " + frame_data_words(v) + ", ";
  if (v.name_agrees) {
    line += "name agrees";
  } else if (v.name_kind) {
    line += "named " + std::string(last_chars(name, kExtensionChars));
  } else {
    line += "no frame extension";
  }
  line += "; ";
  std::string use = usable_name(v, name);
  if (!v.name_agrees) {
    line += "rename to " + display_name(use);
    if (v.needs_m()) line += ", use -m";
    line += ": ";
  } else if (v.needs_m()) {
    line += "use -m: ";
  }
  return line + command("huecast", v, use);
}

std::string verdict_details(const Verdict& v, std::string_view name) {
  std::string out;
  add(out, "size", count_words(v, v.size) + " bytes");
  add(out, "MacBinary header", prefix_detail(v));
  if (!v.known()) {
    add(out, "content", "of no known kind: " + unknown_reason(v));
    add(out, "name", name_detail(v, name));
    return out;
  }
  add(out, "header", header_detail(v));
  add(out, "frame data", frame_detail(v));
  if (v.has_extra_bytes()) add(out, "extra bytes", extra_detail(v));
  if (v.prefix == Prefix::unrecognised) {
    add(out, "note",
        "the 128 bytes before the NVR header are no MacBinary header; -m skips them all "
        "the same");
  }
  if (v.container == Container::img && v.prefix == Prefix::none && !v.more_than_size &&
      v.size == kImgFileBytes + kMacBinaryPrefixBytes) {
    add(out, "note",
        "the size is that of an IMG file with a MacBinary prefix, but no MacBinary header "
        "was found; if the picture comes out shifted, the first 128 bytes are a prefix: "
        "try -m");
  }
  add(out, "name", name_detail(v, name));
  std::string use = usable_name(v, name);
  if (!v.name_agrees) {
    add(out, "rename", shell_word(name) + " to " + shell_word(use) + " (e.g. mv " +
                           shell_word(name) + " " + shell_word(use) + ")");
  }
  std::string bmp = derive_output_name(use, ".BMP");
  add(out, "colour", command("huecast", v, use) + "  (writes " + display_name(bmp) + ")");
  add(out, "grey",
      command("greycast", v, use) + "  (writes " + display_name(bmp) + "; -s for 332 x 241)");
  std::string nvr = v.container == Container::nvr
                        ? use.substr(0, use.size() - kExtensionChars) + "-rewrapped.NVR"
                        : derive_output_name(use, ".NVR");
  add(out, "re-wrap", wrapcast_command(v, use) + "  (writes " + display_name(nvr) + ")");
  return out;
}

}  // namespace probecast
