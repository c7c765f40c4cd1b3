#include "greycast/greycast_run.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/names.h"
#include "core/texts.h"
#include "formats/picture_format.h"
#include "greycast/grey_convert.h"
#include "greycast/reproducing_command.h"
#include "greycast/texts.h"
#include "probecast/content_check.h"
#include "shell/command_line.h"
#include "shell/frame_job.h"
#include "shell/paths.h"
#include "shell/picture_output.h"

namespace framecast::greycast {

namespace {

int usage(const char* program, const Settings& settings, std::FILE* out = stderr) {
  std::fprintf(out, kUsageSynopsis, display_name(program).c_str());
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
  std::fprintf(stderr, kReportConverting, display_name(job.input_name).c_str(),
               display_name(job.output_name).c_str());
  std::fprintf(stderr, kReportSmallImage, true_false(settings.small_image));
  std::fprintf(stderr, kReportBrightness, settings.brightness);
  std::fprintf(stderr, kReportSharpen, true_false(settings.sharpen));
  std::fprintf(stderr, kReportMacBinary, true_false(settings.frame.mac_binary));
}

// The formats an output name's extension chooses without --format.
constexpr ExtensionFormat kExtensionFormats[] = {
    {".bmp", PictureFormat::bmp, ""},  {".png", PictureFormat::png, ""},
    {".pgm", PictureFormat::pnm, ""},  {".pnm", PictureFormat::pnm, ""},
    {".tif", PictureFormat::tiff, ""}, {".tiff", PictureFormat::tiff, ""},
    {".ppm", std::nullopt, kPpmName},  {".jpg", PictureFormat::jpeg, ""},
    {".jpeg", PictureFormat::jpeg, ""}};

bool apply_long_option(Settings& settings, const std::string& name, const char* value) {
  if (name == kQualityOptionName) return parse_quality(value, settings.format_choice.quality);
  return name == kFormatOptionName && value != nullptr &&
         find_format(kFormats, value, settings.format);
}

// A bitmap's headers and palette go out before the frame is read, as they
// always have: a failing output is reported before a failing input.
void write_bitmap_head(Job& job, const Settings& settings) {
  const BitmapLayout layout = settings.small_image ? bitmap_layout(kSmallWidth, kImageRows, 1)
                                                   : bitmap_layout(kFullWidth, kExpandedRows, 1);
  uint8_t head[kBitmapHeaderBytes + kPaletteEntryBytes * kGreyPaletteEntries];
  make_bitmap_head(layout, head);
  write_output(job.output, head, static_cast<size_t>(layout.pixel_data_start));
}

void write_picture(Job& job, const Settings& settings, const Picture& picture) {
  if (settings.format == PictureFormat::bmp) {
    const ByteBuffer bitmap = encode_bitmap(picture);
    const size_t head = static_cast<size_t>(bitmap_layout_of(picture).pixel_data_start);
    write_output(job.output, bitmap.data() + head, bitmap.size() - head);
    return;
  }
  Provenance provenance = job_provenance(
      job, kSoftware, [&](const std::string& source, const std::optional<std::string>& output) {
        Settings as_run = settings;
        as_run.frame = job.frame;  // this input's kind
        return reproducing_command(as_run, source, output);
      });
  provenance.settings = recorded_settings(settings);
  write_picture_file(job, picture, settings.format, provenance,
                     encode_options(settings.format_choice));
}

}  // namespace

int run(int argc, char** argv) {
  Settings settings;
  const char* program = argc > 0 ? argv[0] : kProgramName;
  FileNames names;
  auto apply = [&](char letter, const char* value) {
    return apply_option(settings, letter, value);
  };
  bool format_given = false;
  auto apply_long = [&](const std::string& name, const char* value) {
    format_given = format_given || name == kFormatOptionName;
    return apply_long_option(settings, name, value);
  };
  const int command_line = read_command_line(argc, argv, apply, apply_long, names);
  auto print_usage = [&](std::FILE* out) { usage(program, settings, out); };
  const std::string long_options = kLongOptionFormat + quality_option_help();
  if (const int answered =
          answer_help_or_version(command_line, kProgramName, program, kPosixLineEnd,
                                 LongOptions::converter, long_options.c_str(), print_usage);
      answered != kNoHelpAsked) {
    return answered;
  }
  if (command_line != kCommandLineRead) {
    return usage(program, settings);
  }
  if (!format_given &&
      !format_from_output_name(kProgramName, names, kExtensionFormats, settings.format)) {
    return kExitFailure;
  }
  if (!quality_fits(settings.format_choice, settings.format)) return usage(program, settings);

  const std::string suffix(format_extension(settings.format, 1));
  JobPlan plan{Wording::posix, settings.frame, nullptr, nullptr, suffix, nullptr};
  plan.content_judge = &probecast::kContentJudge;
  return run_jobs(plan, names, [&](Job& job) {
    GreyState state;  // each frame's own, clean as a run's only frame's
    if (settings.verbose) report_settings(job, settings);
    if (settings.format == PictureFormat::bmp) write_bitmap_head(job, settings);
    Picture picture;
    convert_grey(read_frame_input(job), settings, state, picture);
    write_picture(job, settings, picture);
  });
}

}  // namespace framecast::greycast
