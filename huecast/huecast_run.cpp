#include "huecast/huecast_run.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "common/check.h"
#include "common/command_line.h"
#include "common/frame_job.h"
#include "common/zeroed.h"
#include "huecast/work_file.h"

namespace huecast {

namespace {

int usage(const char* program, const Settings& s) {
  std::fprintf(stderr, "usage: %s [options] img_file [bmp_file]\n", program);
  std::fputs("\nOptions:\n", stderr);
  std::fputs("\t -v \t verbose flag\n", stderr);
  std::fprintf(stderr, "\t -r??? \t Red factor  (default=%d)\n", s.rfactor);
  std::fprintf(stderr, "\t -g??? \t Green factor  (default=%d)\n", s.gfactor);
  std::fprintf(stderr, "\t -b??? \t Blue factor  (default=%d)\n", s.bfactor);
  std::fprintf(stderr, "\t -s??? \t Saturation  (default=%d)\n", s.saturation);
  std::fprintf(stderr, "\t -G??? \t Gamma value  (default=%f)\n", s.gamma_value);
  std::fprintf(stderr, "\t -n??? \t Norm percentage  (default=%d)\n", s.norm_percentage);
  std::fprintf(stderr, "\t -l??? \t Low intensity  (default=%d)\n", s.low_i);
  std::fprintf(stderr, "\t -h??? \t High intensity  (default=%d)\n", s.high_i);
  std::fprintf(stderr, "\t -B??? \t Brightness  (default=%d)\n", s.brightness);
  std::fputs("\t -m \t use (m)ac-Binary for input\n", stderr);
  return kExitFailure;
}

bool apply_option(Settings& s, char letter, const char* value) {
  switch (letter) {
    case 'v': s.verbose = 1; return true;
    case 'r': s.rfactor = parse_int16(value); return true;
    case 'g': s.gfactor = parse_int16(value); return true;
    case 'b': s.bfactor = parse_int16(value); return true;
    case 's':
      s.saturation = parse_int16(value);
      s.sat_root = sat_root_of(s.saturation);
      return true;
    case 'G': s.gamma_value = parse_decimal_double(value); return true;
    case 'n': s.norm_percentage = parse_int16(value); return true;
    case 'l': s.low_i = parse_int16(value); return true;
    case 'h': s.high_i = parse_int16(value); return true;
    case 'B': s.brightness = parse_int16(value); return true;
    case 'm': s.frame.mac_binary = 1; return true;
    default: return false;
  }
}

void report_settings(const Job& job, const Settings& s) {
  std::fprintf(stderr, "Convering from %s to %s.\n", job.input_name.c_str(),
               job.output_name.c_str());
  std::fprintf(stderr, "  (r)factor=%d/100, (g)factor=%d/100, (b)factor=%d/100\n", s.rfactor,
               s.gfactor, s.bfactor);
  std::fprintf(stderr, "  (n)orm_percentage=%d/100\n", s.norm_percentage);
  std::fprintf(stderr, "  (s)aturation=%d/100\n", s.saturation);
  std::fprintf(stderr, "  (G)amma_value=%f\n", s.gamma_value);
  std::fprintf(stderr, "  (B)rightness=%d/10\n", s.brightness);
  std::fprintf(stderr, "  (l)ow_i=%d, (h)igh_i=%d\n", s.low_i, s.high_i);
  std::fprintf(stderr, "  (m)ac-Binary=%s\n", true_false(s.frame.mac_binary));
}

// An input or output that is the work file under another name would be
// emptied by the run itself, and so would an output that names it.
bool names_input_or_work_file(const std::string& input, const std::string& output) {
  return names_work_file(output) || denotes_work_file(output) || denotes_work_file(input);
}

}  // namespace

int16_t sat_root_of(int16_t saturation) {
  double product = 100.0 * saturation;
  return product < 0 ? 0 : static_cast<int16_t>(std::sqrt(product));
}

void convert_colour(File& input, File& bitmap, Settings& settings, HueState& state,
                    const char* program) {
  WorkFile work;
  CHECK_AS(create_work_file(work, program), "rgbfp != NULL", "huecast");
  try {
    interpolate_frame(input, work.fd, settings, state.interpolation);
    if (settings.low_i == -1 || settings.high_i == -1) {
      determine_levels(work.fd, settings.low_i, settings.high_i, state.interpolation.peak,
                       settings, state.levels);
    }
    write_colour_header(bitmap);
    write_colour_bitmap(work.fd, settings.low_i, settings.high_i, bitmap, settings,
                        state.output, program);
  } catch (const IoFailure&) {
    remove_work_file(work);  // the run ends with a message, not an assertion
    throw;
  }
  remove_work_file(work);
}

int run(int argc, char** argv) {
  Settings settings;
  const char* program = argc > 0 ? argv[0] : "huecast";
  const char* input = nullptr;
  const char* output = nullptr;
  auto apply = [&](char letter, const char* value) { return apply_option(settings, letter, value); };
  if (!read_command_line(argc, argv, apply, settings.frame, input, output)) return usage(program, settings);

  JobPlan plan{Wording::posix, settings.frame, input, output, ".BMP", names_input_or_work_file};
  Zeroed<HueState> state = make_zeroed<HueState>();
  return run_job(plan, [&](Job& job) {
    if (settings.verbose) report_settings(job, settings);
    convert_colour(job.input, job.output, settings, *state, program);
  });
}

}  // namespace huecast
