#include "probecast/report.h"

#include <cstdio>
#include <string>

#include "common/command_line.h"
#include "probecast/texts.h"

namespace probecast {

namespace {

constexpr size_t kExtensionChars = 4;  // ".IMG", ".NVR"

std::string number(int64_t n) {
  return std::to_string(n);
}

// A count of the file's bytes: exact, or a lower bound when the file was not
// counted to its end.
std::string count_words(const Verdict& v, int64_t n) {
  return v.more_than_size ? kMoreThan + number(n) : number(n);
}

std::string hex16(uint16_t n) {
  char text[8];
  std::snprintf(text, sizeof text, kHex16Format, n);
  return text;
}

const char* kind_word(FrameKind kind) {
  return kind == FrameKind::img ? kImgWord : kNvrWord;
}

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

std::string_view last_chars(std::string_view name, size_t n) {
  return name.size() >= n ? name.substr(name.size() - n) : name;
}

const char* prefix_words(Prefix prefix) {
  switch (prefix) {
    case Prefix::none:
      return kNoPrefix;
    case Prefix::macbinary:
      return kMacBinaryPrefix;
    case Prefix::unrecognised:
      return kUnrecognisedPrefix;
  }
  return "";
}

std::string frame_data_words(const Verdict& v) {
  if (v.truncated()) {
    return kTruncated + number(v.frame_bytes) + kOf + number(kFrameDataBytes) + kBytesClosed;
  }
  if (v.has_extra_bytes()) {
    return kCompleteWithExtra + count_words(v, v.extra_bytes) + kExtraBytes;
  }
  return kComplete;
}

std::string command(const char* program, const Verdict& v, std::string_view name) {
  std::string line = program;
  if (v.needs_m()) line += kMacBinaryOption;
  return line + kWordSeparator + shell_word(name);
}

// wrapcast derives the name of its output by replacing the extension with
// ".NVR", which for an NVR input is the input itself: such an input needs
// an output name of its own.
std::string wrapcast_command(const Verdict& v, std::string_view name) {
  std::string line = command(kRewrapProgram, v, name);
  if (v.container == Container::nvr) {
    line += kWordSeparator + shell_word(std::string(name.substr(0, name.size() - kExtensionChars)) +
                                        kRewrappedSuffix);
  }
  return line;
}

std::string unknown_reason(const Verdict& v) {
  if (v.size == 0) return kEmptyFileReason;
  if (v.prefix == Prefix::macbinary) {
    return kMacBinaryWithoutNvrReason;
  }
  return kNoKnownKindReason;
}

std::string prefix_detail(const Verdict& v) {
  const MacBinaryFields& f = v.mac;
  switch (v.prefix_check) {
    case PrefixCheck::ok: {
      std::string text = kPrefixName + printable(f.name) + kPrefixType + printable(f.type) +
                         kPrefixCreator + printable(f.creator) + kPrefixDataFork +
                         number(f.data_fork_length) + kPrefixResourceFork +
                         number(f.resource_fork_length) + kPrefixForksEnd;
      text += f.stored_crc == 0 ? kNoCrcStored : kCrc + hex16(f.stored_crc) + kCrcMatches;
      return text;
    }
    case PrefixCheck::too_short:
      return kPrefixTooShort;
    case PrefixCheck::byte_0:
      return kPrefixByte0;
    case PrefixCheck::byte_74:
      return kPrefixByte74;
    case PrefixCheck::byte_82:
      return kPrefixByte82;
    case PrefixCheck::name_length:
      return kPrefixNameLength;
    case PrefixCheck::data_fork_length:
      return kPrefixDataForkLength + number(f.data_fork_length) + kPrefixDataForkLengthEnd;
    case PrefixCheck::crc:
      return kPrefixCrc + hex16(f.stored_crc) + kPrefixCrcStored + hex16(f.computed_crc) +
             kPrefixCrcComputed;
  }
  return "";
}

std::string header_detail(const Verdict& v) {
  int64_t at = v.prefix == Prefix::none ? 0 : kMacBinaryPrefixBytes;
  if (v.container == Container::img) {
    return kImgHeaderAt + number(at) + kImgHeaderNoMark;
  }
  std::string text = kNvrHeaderAt + number(at);
  switch (v.nvr_block) {
    case NvrBlock::absent:
      return text + kNvrBlockAbsent;
    case NvrBlock::plain:
      return text + kNvrBlockPlain;
    case NvrBlock::mac:
      return text + kNvrBlockMac;
    case NvrBlock::other:
      return text + kNvrBlockOther;
  }
  return text;
}

std::string frame_detail(const Verdict& v) {
  std::string text = kFrameAt + number(v.data_start) + kPartSeparator + number(v.frame_bytes) +
                     kOf + number(kFrameDataBytes) + kBytesPresent;
  if (v.truncated()) {
    text += kConvertersWarn + number(v.frame_bytes) + kOf + number(kFrameDataBytes) +
            kConvertersWarnEnd;
  }
  return text;
}

std::string extra_detail(const Verdict& v) {
  std::string text = count_words(v, v.extra_bytes) + kExtraIgnored;
  if (v.prefix == Prefix::macbinary && v.mac.resource_fork_length > 0) {
    text += kExtraResourceFork + number(v.mac.resource_fork_length) + kBytesClosed;
  }
  return text;
}

std::string name_detail(const Verdict& v, std::string_view name) {
  if (!v.name_kind) {
    return kNoFrameExtensionDetail;
  }
  std::string text = kExtension + std::string(last_chars(name, kExtensionChars)) + kKindOpen +
                     kind_word(*v.name_kind) + kKindClose;
  if (!v.known()) return text;
  if (v.name_agrees) return text + kAgreesWithContent;
  return text + kButContentIs + kind_word(content_kind(v)) + kWrongOffsets;
}

void add(std::string& out, const char* label, const std::string& text) {
  out += kDetailIndent;
  out += label;
  out += kAfterLabel;
  out += text;
  out += kLineEnd;
}

}  // namespace

std::string usable_name(const Verdict& v, std::string_view name) {
  return v.name_agrees ? std::string(name) : name_for_kind(name, content_kind(v));
}

std::string advised_command(const Verdict& v, std::string_view name) {
  return command(kColourProgram, v, usable_name(v, name));
}

std::string date_time_text(const CreationTime& time) {
  // Wide enough for any int32_t fields, though a header date never needs it.
  char text[80];
  std::snprintf(text, sizeof text, kDateTimeFormat, time.year, time.month, time.day, time.hour,
                time.minute, time.second);
  return text;
}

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

std::string verdict_line(const Verdict& v, std::string_view name) {
  std::string line = display_name(name);
  line += kAfterName;
  if (!v.known()) {
    line += kUnknownContent;
    line += v.size == 0 ? kEmpty : count_words(v, v.size) + kBytes;
    if (v.prefix == Prefix::macbinary) {
      line += kPartSeparator;
      line += kMacBinaryPrefix;
    }
    return line + kNotAFrameFile;
  }
  line += kind_word(content_kind(v));
  line += kPartSeparator;
  line += prefix_words(v.prefix);
  line += kPartSeparator + frame_data_words(v) + kPartSeparator;
  if (v.name_agrees) {
    line += kNameAgrees;
  } else if (v.name_kind) {
    line += kNamed + std::string(last_chars(name, kExtensionChars));
  } else {
    line += kNoFrameExtension;
  }
  line += kAdviceSeparator;
  std::string use = usable_name(v, name);
  if (!v.name_agrees) {
    line += kRenameTo + display_name(use);
    if (v.needs_m()) line += kUseMacBinaryOption;
    line += kBeforeCommand;
  } else if (v.needs_m()) {
    line += kUseMacBinaryOptionFirst;
  }
  return line + advised_command(v, name);
}

std::string verdict_details(const Verdict& v, std::string_view name) {
  std::string out;
  add(out, kSizeLabel, count_words(v, v.size) + kBytes);
  add(out, kMacBinaryHeaderLabel, prefix_detail(v));
  if (v.prefix_check == PrefixCheck::ok) {
    add(out, kStoredNameLabel, display_name(v.mac.name));
    add(out, kFileTypeLabel, display_name(v.mac.type));
    add(out, kCreatorLabel, display_name(v.mac.creator));
    add(out, kCreatedLabel, date_time_text(v.mac.created));
    add(out, kModifiedLabel, date_time_text(v.mac.modified));
  }
  if (!v.known()) {
    add(out, kContentLabel, kNoKnownKind + unknown_reason(v));
    add(out, kNameLabel, name_detail(v, name));
    return out;
  }
  add(out, kHeaderLabel, header_detail(v));
  add(out, kFrameDataLabel, frame_detail(v));
  if (v.has_extra_bytes()) add(out, kExtraBytesLabel, extra_detail(v));
  if (v.prefix == Prefix::unrecognised) {
    add(out, kNoteLabel, kUnrecognisedPrefixNote);
  }
  if (v.container == Container::img && v.prefix == Prefix::none && !v.more_than_size &&
      v.size == kImgFileBytes + kMacBinaryPrefixBytes) {
    add(out, kNoteLabel, kImgSizeWithoutHeaderNote);
  }
  add(out, kNameLabel, name_detail(v, name));
  std::string use = usable_name(v, name);
  if (!v.name_agrees) {
    add(out, kRenameLabel,
        shell_word(name) + kRenameDetailTo + shell_word(use) + kRenameExample + shell_word(name) +
            kWordSeparator + shell_word(use) + kRenameExampleEnd);
  }
  std::string bmp = derive_output_name(use, ".BMP");
  add(out, kColourLabel,
      command(kColourProgram, v, use) + kWrites + display_name(bmp) + kWritesEnd);
  add(out, kGreyLabel, command(kGreyProgram, v, use) + kWrites + display_name(bmp) + kSmallHint);
  std::string nvr = v.container == Container::nvr
                        ? use.substr(0, use.size() - kExtensionChars) + kRewrappedSuffix
                        : derive_output_name(use, ".NVR");
  add(out, kRewrapLabel, wrapcast_command(v, use) + kWrites + display_name(nvr) + kWritesEnd);
  return out;
}

}  // namespace probecast
