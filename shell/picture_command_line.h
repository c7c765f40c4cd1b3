// The command line of a converter that writes pictures (huecast, greycast):
// its usage text, and its reading up to the conversion. The program's
// Options hold `format`, `format_given` and `format_choice`.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "core/exit_status.h"
#include "core/names.h"
#include "shell/command_line.h"
#include "shell/frame_job.h"
#include "shell/option_table.h"
#include "shell/picture_output.h"

namespace framecast {

template <class Options>
struct PictureProgram {
  const char* name;             // as --version names it
  const char* usage_synopsis;   // printf format of the invoked name
  const char* options_heading;  // above the options' usage lines
  std::span<const OptionEntry<Options>> table;
  std::span<const ExtensionFormat> extensions;  // the output names' formats
};

// Prints the usage text; kExitFailure, a usage error's status.
template <class Options>
int picture_usage(const PictureProgram<Options>& program, const char* invoked_as,
                  const Options& options, std::FILE* out = stderr) {
  std::fprintf(out, program.usage_synopsis, display_name(invoked_as).c_str());
  std::fputs(program.options_heading, out);
  print_option_usage<Options>(out, program.table, options);
  return kExitFailure;
}

// Reads the options, answers --help and --version, prints the usage text
// for a usage error, then settles the format (from the output name's
// extension where --format is not given) and checks --quality against it.
// Nothing when the run goes on; else the status to end with.
template <class Options>
std::optional<int> read_picture_command_line(const PictureProgram<Options>& program, int argc,
                                             char** argv, const char* invoked_as, Options& options,
                                             FileNames& names) {
  const int command_line = read_options<Options>(argc, argv, program.table, options, names);
  auto print_usage = [&](std::FILE* out) { picture_usage(program, invoked_as, options, out); };
  const std::string long_options = long_option_lines<Options>(program.table);
  if (const int answered =
          answer_help_or_version(command_line, program.name, invoked_as, kPosixLineEnd,
                                 LongOptions::converter, long_options.c_str(), print_usage);
      answered != kNoHelpAsked) {
    return answered;
  }
  if (command_line != kCommandLineRead) return picture_usage(program, invoked_as, options);
  if (!options.format_given &&
      !format_from_output_name(program.name, names, program.extensions, options.format)) {
    return kExitFailure;
  }
  if (!quality_fits(options.format_choice, options.format)) {
    return picture_usage(program, invoked_as, options);
  }
  return std::nullopt;
}

}  // namespace framecast
