// greycast's conversions (convert_full, convert_small) on arbitrary frame
// bytes.
//
// Words after LENGTH, each defaulting to the program's default:
//   kind (odd: NVR) mac_binary verbose brightness small_image sharpen
#include "common/bitmap.h"
#include "common/check.h"
#include "fuzz/fuzz_support.h"
#include "greycast/grey_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzz_support;
  begin_case();
  FuzzCase c = parse_case(data, size);
  greycast::Settings s;
  s.frame = case_frame(c);
  s.verbose = word_int16(c, 2, s.verbose);
  s.brightness = word_int16(c, 3, s.brightness);
  s.small_image = word_int16(c, 4, s.small_image);
  s.sharpen = word_int16(c, 5, s.sharpen);

  File input, output;
  open_case_files(c, input, "frame.raw", output, "frame.bmp");
  greycast::GreyState state;
  try {
    if (s.small_image) {
      greycast::convert_small(input, output, s, state);
    } else {
      greycast::convert_full(input, output, s, state);
    }
    require(file_size("frame.bmp") ==
                bitmap_file_bytes(s.small_image ? greycast::kSmallLayout : greycast::kFullLayout),
            "bitmap of the wrong size");
  } catch (const IoFailure&) {
  } catch (const RunStop&) {
  }
  return 0;
}
