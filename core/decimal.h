// Decimal numbers as the programs write them for their own command lines to
// read back.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace framecast {

// The text of `value` that the command line's reader of decimal numbers
// (parse_decimal_double: a strtod of digits, a fraction and an exponent)
// reads back as `value`: every digit a double needs, and an infinity as a
// number too large for a double, since "inf" reads as 0. `value` is not a
// NaN, which no such text gives.
inline std::string decimal_text(double value) {
  constexpr const char* kInfinity = "1e999";
  constexpr const char* kMinusInfinity = "-1e999";
  if (std::isinf(value)) return value < 0 ? kMinusInfinity : kInfinity;
  constexpr int kRoundTripDigits = 17;
  char text[32];
  std::snprintf(text, sizeof text, "%.*g", kRoundTripDigits, value);
  return text;
}

// The shortest text of `value` ("%.Ng" with the fewest digits N) that reads
// back as `value`, for readers of the files' settings: "0.45" where
// decimal_text writes every digit. An infinity as decimal_text writes it;
// `value` is not a NaN.
inline std::string shortest_decimal_text(double value) {
  if (std::isinf(value)) return decimal_text(value);
  constexpr int kRoundTripDigits = 17;
  char text[32];
  for (int digits = 1; digits < kRoundTripDigits; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) return text;
  }
  return decimal_text(value);
}

}  // namespace framecast
