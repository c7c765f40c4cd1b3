#include "greycast/greycast_run.h"

#include <cstdio>

#include "common/bitmap.h"
#include "common/command_line.h"
#include "common/frame_job.h"
#include "greycast/grey_convert.h"

namespace greycast {

namespace {

int usage(const char* program, const Settings& settings) {
  std::fprintf(stderr, "usage: %s [options] img_file [bmp_file]\n", program);
  std::fputs("\nOptions:\n", stderr);
  std::fputs("\t -v \t (v)erbose flag\n", stderr);
  std::fputs("\t -s \t generate (s)mall image\n", stderr);
  std::fprintf(stderr, "\t -B??? \t Brightness(-255..255 default=%d)\n", settings.brightness);
  std::fputs("\t -S \t (S)harpen image\n", stderr);
  std::fputs("\t -m \t use (m)ac-Binary for input\n", stderr);
  return kExitFailure;
}

bool apply_option(Settings& settings, char letter, const char* value) {
  switch (letter) {
    case 'v': settings.verbose = 1; return true;
    case 's': settings.small_image = 1; return true;
    case 'B': settings.brightness = parse_int16(value); return true;
    case 'S': settings.sharpen = 1; return true;
    case 'm': settings.frame.mac_binary = 1; return true;
    default: return false;
  }
}

void report_settings(const Job& job, const Settings& settings) {
  std::fprintf(stderr, "Convering from %s to %s.\n", job.input_name.c_str(),
               job.output_name.c_str());
  std::fprintf(stderr, "  (s)mall image=%s\n", true_false(settings.small_image));
  std::fprintf(stderr, "  (B)rightness=%d\n", settings.brightness);
  std::fprintf(stderr, "  (S)harpen image=%s\n", true_false(settings.sharpen));
  std::fprintf(stderr, "  (m)ac-Binary=%s\n", true_false(settings.frame.mac_binary));
}

}  // namespace

int run(int argc, char** argv) {
  Settings settings;
  const char* program = argc > 0 ? argv[0] : "greycast";
  const char* input = nullptr;
  const char* output = nullptr;
  auto apply = [&](char letter, const char* value) { return apply_option(settings, letter, value); };
  if (!read_command_line(argc, argv, apply, settings.frame, input, output)) return usage(program, settings);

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
