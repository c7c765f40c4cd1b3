/*
 * Turns option values into numbers and writes the texts and the final output check that the
 * programs share. The number readers take the longest valid prefix of a value and report no error,
 * so unusable text gives 0. The output functions pass along one error number, in which the first
 * failure is kept.
 */
#include "shell/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/exit_status.h"
#include "core/names.h"
#include "core/texts.h"
#include "shell/process_setup.h"

namespace framecast {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Length of the run of digits at p.
size_t digits_at(const char* p) {
  size_t n = 0;
  while (is_digit(p[n])) ++n;
  return n;
}

}  // namespace

int16_t parse_int16(const char* text) {
  const char* p = text;
  while (is_space(*p)) ++p;
  bool negative = false;
  // One sign at most, with the digits directly after it: "- 3" stops at the space and gives 0.
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  uint32_t value = 0;
  for (; is_digit(*p); ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
  // Unsigned arithmetic wraps where signed would overflow. 70000 keeps 70000 - 65536 = 4464, and
  // 32768 becomes -32768.
  if (negative) value = 0u - value;
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

double parse_decimal_double(const char* text) {
  const char* start = text;
  while (is_space(*start)) ++start;
  const char* p = start;
  if (*p == '+' || *p == '-') ++p;
  size_t whole = digits_at(p);
  p += whole;
  size_t fraction = 0;
  if (*p == '.') {
    fraction = digits_at(p + 1);
    // The point counts only with a digit on either side: "5." and "-.5" are numbers, "." is not.
    if (whole + fraction > 0) p += 1 + fraction;
  }
  if (whole + fraction == 0) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    size_t exponent = digits_at(q);
    // An exponent without digits is left out, so "1e+" reads as 1.
    if (exponent > 0) p = q + exponent;
  }
  // strtod reads exactly the validated prefix (the C locale is never changed).
  std::string number(start, p);
  // The copy ends where the scan stopped; given the whole text, strtod would also accept "inf",
  // "nan" and hexadecimal.
  return std::strtod(number.c_str(), nullptr);
}

void print_long_options(std::FILE* stream, const char* line_end, LongOptions shared,
                        const char* own) {
  std::fprintf(stream, kLongOptionsHeading, line_end, line_end);
  std::fprintf(stream, kLongOptionHelp, line_end);
  std::fprintf(stream, kLongOptionVersion, line_end);
  if (shared == LongOptions::converter) {
    std::fprintf(stream, kLongOptionOutputDir, line_end);
    std::fprintf(stream, kLongOptionKind, line_end);
  }
  std::fputs(own, stream);
}

void print_version(const char* program_name) {
  std::printf(kVersionLine, program_name, FRAMECAST_VERSION);
}

void flush_standard_output(int& error) {
  // Cleared so that a stale errno is not taken for the reason of a failed flush.
  errno = 0;
  if (std::fflush(stdout) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  // Catches a write that failed earlier, whose errno may be lost by now; hence EIO.
  if (std::ferror(stdout) && error == 0) error = EIO;
}

bool standard_output_written(const char* invoked_as, const char* line_end, int error) {
  flush_standard_output(error);
  // A standard output closed at the start takes nothing in: no fault of the
  // run (on Windows its stream then fails every write).
  if (error == 0 || standard_output_was_closed()) return true;
  std::fprintf(stderr, kStandardOutputError, display_name(invoked_as).c_str(), std::strerror(error),
               line_end);
  return false;
}

}  // namespace framecast
