// The command-line pattern shared by the programs of the suite.
//
// Options come first; each begins with "-" and its second character selects
// it, case-sensitively. A value is written directly after the letter;
// characters after a flag letter are ignored. Parsing stops at the first
// argument that does not begin with "-"; one or two file names must follow.
// A long option is "--name" or "--name=value" and may stand among the
// letters; "--help" and "--version" end the parsing. A lone "--" is the
// letter "-", unknown to every program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/exit_status.h"

namespace framecast {

// Reads a decimal integer as the programs do: leading white space, an
// optional sign, digits up to the first other character (none gives 0). The
// digits are accumulated with 32-bit wrap-around and the low 16 bits kept.
int16_t parse_int16(const char* text);

// Reads a decimal floating-point number (optional sign, digits, optional
// fraction, optional exponent) after optional white space; any other text
// gives 0, a value too large gives an infinity.
double parse_decimal_double(const char* text);

inline constexpr int kUsageError = -1;
inline constexpr int kHelpAsked = -2;
inline constexpr int kVersionAsked = -3;

// Whether an argument is a long option: "--" and a name.
inline bool is_long_option(const char* argument) {
  return argument[0] == '-' && argument[1] == '-' && argument[2] != '\0';
}

// Applies the options of argv[1..]: `apply(letter, value)` returns false for
// an unknown letter, `apply_long(name, value)` (value null without "=") for
// an unknown long option. Returns the index of the first file name,
// kUsageError when an unknown option ends parsing (the caller prints its
// usage text), or kHelpAsked / kVersionAsked.
template <typename Apply, typename ApplyLong>
int parse_options(int argc, char* const* argv, Apply apply, ApplyLong apply_long) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (is_long_option(argv[i])) {
      const std::string_view option(argv[i] + 2);
      if (option == "help") return kHelpAsked;
      if (option == "version") return kVersionAsked;
      const size_t equals = option.find('=');
      const std::string name(option.substr(0, equals));
      if (!apply_long(name, equals == std::string_view::npos ? nullptr : argv[i] + 3 + equals)) {
        return kUsageError;
      }
      continue;
    }
    if (!apply(argv[i][1], argv[i][1] == '\0' ? argv[i] + 1 : argv[i] + 2)) return kUsageError;
  }
  return i;
}

// The same for a program whose only long options are --help and --version.
template <typename Apply>
int parse_options(int argc, char* const* argv, Apply apply) {
  return parse_options(argc, argv, apply, [](const std::string&, const char*) { return false; });
}

// Which long options a program has besides its own: those of every program,
// or those of the converters as well (--output-dir, --kind).
enum class LongOptions { every_program, converter };

// Prints the long options, after the usage text, in the program's line
// ends, then the program's own (`own`, already ended); and the program's
// name and the suite's version.
void print_long_options(std::FILE* stream, const char* line_end, LongOptions shared,
                        const char* own = "");
void print_version(const char* program_name);

// Flushes the standard output stream. Keeps in `error`, while it is 0, the
// system's error number of a write to it that failed, now or before (EIO
// when the stream failed without saying why).
void flush_standard_output(int& error);

// After the standard output's last write: flushes it and, when something
// could not be written, prints "<invoked_as>: standard output: <system's
// text>"; false then. A standard output that was closed when the process
// started (process_setup.h) takes nothing in, and that is no failure.
bool standard_output_written(const char* invoked_as, const char* line_end, int error = 0);

inline constexpr int kNoHelpAsked = -1;

// Answers --help (`print_usage(stdout)`, then the long options) and
// --version when `parsed` asks for one, returning the run's status: 0, or
// 1 when the answer could not all be written (see standard_output_written).
// kNoHelpAsked when neither is asked for.
template <typename PrintUsage>
int answer_help_or_version(int parsed, const char* program_name, const char* invoked_as,
                           const char* line_end, LongOptions shared, const char* own_options,
                           PrintUsage print_usage) {
  if (parsed == kHelpAsked) {
    print_usage(stdout);
    print_long_options(stdout, line_end, shared, own_options);
  } else if (parsed == kVersionAsked) {
    print_version(program_name);
  } else {
    return kNoHelpAsked;
  }
  return standard_output_written(invoked_as, line_end) ? kExitSuccess : kExitFailure;
}

// True when the arguments from `first` on are one or two file names.
inline bool file_count_ok(int argc, int first) {
  return first >= 1 && (argc - first == 1 || argc - first == 2);
}

inline const char* true_false(int16_t flag) {
  return flag ? "true" : "false";
}

}  // namespace framecast
