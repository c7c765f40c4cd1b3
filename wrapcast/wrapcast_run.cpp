#include "wrapcast/wrapcast_run.h"

#include <cstdio>
#include <string>

#include "core/buffer.h"
#include "core/names.h"
#include "core/texts.h"
#include "probecast/content_check.h"
#include "shell/command_line.h"
#include "shell/frame_job.h"
#include "wrapcast/rewrap.h"
#include "wrapcast/settings.h"
#include "wrapcast/texts.h"

namespace framecast::wrapcast {

namespace {

constexpr int kDigitZero = 48;

int usage(const char* program, std::FILE* out = stderr) {
  std::fputs(kUsageStart, out);
  std::fputs(display_name(program).c_str(), out);
  std::fputs(kUsageSynopsisEnd, out);
  std::fputs(kUsageOptionsHeading, out);
  std::fputs(kUsageVerbose, out);
  std::fputs(kUsageMacBinary, out);
  std::fputs(kUsageHeaderMode, out);
  return kExitFailure;
}

bool apply_option(Settings& settings, char letter, const char* value) {
  switch (letter) {
    case 'v':
      settings.verbose = 1;
      return true;
    case 'm':
      settings.frame.mac_binary = 1;
      return true;
    case 'h':
      settings.header_mode = parse_int16(value);
      return true;
    default:
      return false;
  }
}

void report_settings(const Job& job, const Settings& settings) {
  std::fputs(kReportConvertingFrom, stderr);
  std::fputs(display_name(job.input_name).c_str(), stderr);
  std::fputs(kReportConvertingTo, stderr);
  std::fputs(display_name(job.output_name).c_str(), stderr);
  std::fputs(kReportNamesEnd, stderr);
  std::fputs(kReportMacBinary, stderr);
  std::fputs(true_false(settings.frame.mac_binary), stderr);
  std::fputs(kDosLineEnd, stderr);
  std::fputs(kReportHeaderMode, stderr);
  // The character whose code is header_mode + 48, modulo 256.
  std::fputc(static_cast<unsigned char>(settings.header_mode + kDigitZero), stderr);
  std::fputs(kDosLineEnd, stderr);
}

// Names equal apart from the case of letters denote the same file.
bool same_name(const std::string& input, const std::string& output) {
  return equal_ignoring_case(input, output);
}

}  // namespace

int run(int argc, char** argv) {
  Settings settings;
  const char* program = argc > 0 ? argv[0] : kProgramName;
  FileNames names;
  auto apply = [&](char letter, const char* value) {
    return apply_option(settings, letter, value);
  };
  const int command_line = read_command_line(argc, argv, apply, names);
  auto print_usage = [&](std::FILE* out) { usage(program, out); };
  if (const int answered = answer_help_or_version(command_line, kProgramName, program, kDosLineEnd,
                                                  LongOptions::converter, "", print_usage);
      answered != kNoHelpAsked) {
    return answered;
  }
  if (command_line != kCommandLineRead) return usage(program);

  JobPlan plan{Wording::dos, settings.frame, nullptr, nullptr, ".NVR", same_name};
  plan.content_judge = &probecast::kContentJudge;
  return run_jobs(plan, names, [&](Job& job) {
    // Each frame's state is its own, zero at the start as a run's only
    // frame's is: a short frame's missing bytes must not come from the frame
    // before.
    CopyBuffer buffer;
    if (settings.verbose) report_settings(job, settings);
    // The header goes out before the frame is read, as it always has: a
    // failing output is reported before a failing input.
    uint8_t header[kNvrHeaderBytes];
    make_nvr_header(settings.header_mode != 0, header);
    write_output(job.output, header, sizeof header);
    ByteBuffer nvr(kNvrFileBytes);
    rewrap_frame(read_frame_input(job), settings.header_mode, buffer, nvr.data());
    write_output(job.output, nvr.data() + kNvrHeaderBytes, nvr.size() - kNvrHeaderBytes);
  });
}

}  // namespace framecast::wrapcast
