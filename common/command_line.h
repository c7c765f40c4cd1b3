// The command-line pattern shared by the programs of the suite.
//
// Options come first; each begins with "-" and its second character selects
// it, case-sensitively. A value is written directly after the letter;
// characters after a flag letter are ignored. Parsing stops at the first
// argument that does not begin with "-"; one or two file names must follow.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Reads a decimal integer as the programs do: leading white space, an
// optional sign, digits up to the first other character (none gives 0). The
// digits are accumulated with 32-bit wrap-around and the low 16 bits kept.
int16_t parse_int16(const char* text);

// Reads a decimal floating-point number (optional sign, digits, optional
// fraction, optional exponent) after optional white space; any other text
// gives 0, a value too large gives an infinity.
double parse_decimal_double(const char* text);

// Applies the options of argv[1..]; `apply(letter, value)` returns false for
// an unknown letter. Returns the index of the first file name, or -1 when an
// unknown option ends parsing (the caller prints its usage text).
template <typename Apply>
int parse_options(int argc, char* const* argv, Apply apply) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (!apply(argv[i][1], argv[i][1] == '\0' ? argv[i] + 1 : argv[i] + 2)) return -1;
  }
  return i;
}

// True when the arguments from `first` on are one or two file names.
inline bool file_count_ok(int argc, int first) {
  return first >= 1 && (argc - first == 1 || argc - first == 2);
}

// The input name with its last four characters replaced by `suffix`
// (".BMP", ".NVR"); the name has at least four characters.
std::string derive_output_name(std::string_view input, std::string_view suffix);

// Whole-string comparison in which only the letters a to z and A to Z are
// equal to each other.
bool equal_ignoring_case(std::string_view a, std::string_view b);

inline const char* true_false(int16_t flag) {
  return flag ? "true" : "false";
}
