// huecast's three passes (convert_colour) on arbitrary frame bytes.
//
// Words after LENGTH, each defaulting to the program's default:
//   kind (odd: NVR) mac_binary verbose low_i high_i norm_percentage
//   rfactor gfactor bfactor saturation gamma_value brightness
#include <unistd.h>

#include <memory>

#include "common/bitmap.h"
#include "common/check.h"
#include "fuzz/fuzz_support.h"
#include "huecast/colour_output.h"
#include "huecast/huecast_run.h"
#include "huecast/work_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzz_support;
  begin_case();
  FuzzCase c = parse_case(data, size);
  huecast::Settings s;
  s.frame = case_frame(c);
  s.verbose = word_int16(c, 2, s.verbose);
  s.low_i = word_int16(c, 3, s.low_i);
  s.high_i = word_int16(c, 4, s.high_i);
  s.norm_percentage = word_int16(c, 5, s.norm_percentage);
  s.rfactor = word_int16(c, 6, s.rfactor);
  s.gfactor = word_int16(c, 7, s.gfactor);
  s.bfactor = word_int16(c, 8, s.bfactor);
  s.saturation = word_int16(c, 9, s.saturation);
  s.sat_root = huecast::sat_root_of(s.saturation);
  s.gamma_value = word_double(c, 10, s.gamma_value);
  s.brightness = word_int16(c, 11, s.brightness);

  File input, bitmap;
  open_case_files(c, input, "frame.raw", bitmap, "frame.bmp");
  auto state = std::make_unique<huecast::HueState>();
  bool stopped = false;
  try {
    huecast::convert_colour(input, bitmap, s, *state, "huecast");
    require(file_size("frame.bmp") == bitmap_file_bytes(huecast::kColourLayout),
            "bitmap of the wrong size");
  } catch (const IoFailure&) {
  } catch (const RunStop&) {
    stopped = true;  // an assertion leaves the work file, as the program does
  }
  require(stopped || ::access(huecast::kWorkFileName, F_OK) != 0, "work file left behind");
  return 0;
}
