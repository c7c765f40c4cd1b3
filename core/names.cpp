#include "core/names.h"

#include <cstdio>

namespace framecast {

namespace {

constexpr std::string_view kImgExtension = ".IMG";
constexpr std::string_view kNvrExtension = ".NVR";
// The values of --kind.
constexpr std::string_view kImgKindName = "img";
constexpr std::string_view kNvrKindName = "nvr";

char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool ends_with_ignoring_case(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() &&
         equal_ignoring_case(name.substr(name.size() - suffix.size()), suffix);
}

bool is_control(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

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

bool is_lower(char c) {
  return c >= 'a' && c <= 'z';
}

bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}

}  // namespace

std::string_view frame_extension_of(std::string_view name) {
  return name.size() >= kFrameExtensionChars ? name.substr(name.size() - kFrameExtensionChars)
                                             : name;
}

std::optional<FrameKind> frame_kind_from_name(std::string_view name) {
  if (ends_with_ignoring_case(name, kImgExtension)) return FrameKind::img;
  if (ends_with_ignoring_case(name, kNvrExtension)) return FrameKind::nvr;
  return std::nullopt;
}

std::string derive_output_name(std::string_view input, std::string_view suffix) {
  std::string name(input.substr(0, input.size() - suffix.size()));
  name += suffix;
  return name;
}

std::string output_name_for(std::string_view input, std::string_view suffix) {
  if (frame_kind_from_name(input)) return derive_output_name(input, suffix);
  return std::string(input) + std::string(suffix);
}

std::optional<FrameKind> frame_kind_named(std::string_view value) {
  if (value == kImgKindName) return FrameKind::img;
  if (value == kNvrKindName) return FrameKind::nvr;
  return std::nullopt;
}

std::string_view frame_kind_value(FrameKind kind) {
  return kind == FrameKind::img ? kImgKindName : kNvrKindName;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

std::string name_for_kind(std::string_view name, FrameKind kind) {
  std::string lower = kind == FrameKind::img ? ".img" : ".nvr";
  std::string upper = kind == FrameKind::img ? ".IMG" : ".NVR";
  if (frame_kind_from_name(name)) {
    std::string_view old = frame_extension_of(name);
    bool lower_case = is_lower(old[1]) && is_lower(old[2]) && is_lower(old[3]);
    return std::string(name.substr(0, name.size() - kFrameExtensionChars)) +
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
                c == '.' || c == '/' || c == '_' || c == '-' || c == '+' || c == ',' || c == ':' ||
                c == '@' || c == '%' || c == '=';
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

}  // namespace framecast
