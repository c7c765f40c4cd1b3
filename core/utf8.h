// UTF-8 as the names of files and the texts of the suite meet it: any bytes,
// of which only the well-formed sequences are characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace framecast {

// The length of the well-formed UTF-8 sequence that starts at `at` (less
// than text.size()), or 0 when none does: shortest forms only, no
// surrogates, nothing above U+10FFFF. The lead byte gives the length and the
// range of the second byte; every later byte is 0x80 to 0xBF.
inline size_t utf8_sequence_at(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  size_t length = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead < 0x80) {
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = at + 2; i < at + length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// A C0 control character or DEL: U+0000 to U+001F and U+007F, one byte.
inline bool is_c0_control(uint8_t byte) {
  return byte < 0x20 || byte == 0x7F;
}

// A C1 control character, U+0080 to U+009F, as a well-formed sequence:
// 0xC2 0x80 to 0xC2 0x9F.
inline bool is_c1_control(std::string_view sequence) {
  return sequence.size() == 2 && static_cast<uint8_t>(sequence[0]) == 0xC2 &&
         static_cast<uint8_t>(sequence[1]) <= 0x9F;
}

}  // namespace framecast
