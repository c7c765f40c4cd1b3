#include "greycast/greycast_run.h"

#include <cstdio>

#include "common/bitmap.h"
#include "common/command_line.h"
#include "common/texts.h"
#include "common/frame_job.h"
#include "greycast/grey_convert.h"
#include "greycast/texts.h"

namespace greycast {

namespace {

int usage(const char* program, const Settings& settings, std::FILE* out = stderr) {
  std::fprintf(out, kUsageSynopsis, program);
  std::fputs(kUsageOptionsHeading, out);
  std::fputs(kUsageVerbose, out);
  std::fputs(kUsageSmallImage, out);
  std::fprintf(out, kUsageBrightness, settings.brightness);
  std::fputs(kUsageSharpen, out);
  std::fputs(kUsageMacBinary, out);
  return kExitFailure;
}

bool apply_option(Settings& settings, char letter, const char* value) {
  switch (letter) {
    case 'v':
      settings.verbose = 1;
      return true;
    case 's':
      settings.small_image = 1;
      return true;
    case 'B':
      settings.brightness = parse_int16(value);
      return true;
    case 'S':
      settings.sharpen = 1;
      return true;
    case 'm':
      settings.frame.mac_binary = 1;
      return true;
    default:
      return false;
  }
}

void report_settings(const Job& job, const Settings& settings) {
  std::fprintf(stderr, kReportConverting, job.input_name.c_str(), job.output_name.c_str());
  std::fprintf(stderr, kReportSmallImage, true_false(settings.small_image));
  std::fprintf(stderr, kReportBrightness, settings.brightness);
  std::fprintf(stderr, kReportSharpen, true_false(settings.sharpen));
  std::fprintf(stderr, kReportMacBinary, true_false(settings.frame.mac_binary));
}

}  // namespace

int run(int argc, char** argv) {
  Settings settings;
  const char* program = argc > 0 ? argv[0] : kProgramName;
  const char* input = nullptr;
  const char* output = nullptr;
  auto apply = [&](char letter, const char* value) {
    return apply_option(settings, letter, value);
  };
  const int command_line = read_command_line(argc, argv, apply, settings.frame, input, output);
  if (command_line == kHelpAsked) {
    usage(program, settings, stdout);
    print_long_options(stdout, kPosixLineEnd);
    return kExitSuccess;
  }
  if (command_line == kVersionAsked) {
    print_version(kProgramName);
    return kExitSuccess;
  }
  if (command_line != kCommandLineRead) {
    return usage(program, settings);
  }

  JobPlan plan{Wording::posix, settings.frame, input, output, ".BMP", nullptr};
  GreyState state;
  return run_job(plan, [&](Job& job) {
    if (settings.verbose) report_settings(job, settings);
    Picture picture;
    convert_grey(read_frame_input(job), settings, state, picture);
    const ByteBuffer bitmap = encode_bitmap(picture);
    write_output(job.output, bitmap.data(), bitmap.size());
  });
}

}  // namespace greycast
