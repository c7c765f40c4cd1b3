// greycast's conversion (convert_grey) on arbitrary frame bytes, in memory.
//
// Words after LENGTH, each defaulting to the program's default:
//   kind (odd: NVR) mac_binary verbose brightness small_image sharpen
#include "core/bitmap.h"
#include "fuzz/fuzz_support.h"
#include "greycast/grey_convert.h"

using namespace framecast;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzz_support;
  FuzzCase c = parse_case(data, size);
  greycast::Settings s;
  s.frame = case_frame(c);
  s.verbose = word_int16(c, 2, s.verbose);
  s.brightness = word_int16(c, 3, s.brightness);
  s.small_image = word_int16(c, 4, s.small_image);
  s.sharpen = word_int16(c, 5, s.sharpen);

  greycast::GreyState state;
  Picture picture;
  greycast::convert_grey(frame_data_of_file(c.frame, s.frame), s, state, picture);
  const int32_t width = s.small_image ? greycast::kSmallWidth : greycast::kFullWidth;
  const int32_t height = s.small_image ? kImageRows : kExpandedRows;
  require(picture.width == width && picture.height == height && picture.channels == 1 &&
              picture.samples.size() == static_cast<size_t>(width) * height,
          "picture of the wrong size");
  require(encode_bitmap(picture).size() ==
              static_cast<size_t>(bitmap_file_bytes(bitmap_layout(width, height, 1))),
          "bitmap of the wrong size");
  return 0;
}
