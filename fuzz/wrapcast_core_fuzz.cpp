// wrapcast's re-wrap (header and frame data) on arbitrary frame bytes, in
// memory.
//
// Words after LENGTH, each defaulting to the program's default:
//   kind (odd: NVR) mac_binary header_mode
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/frame_data.h"
#include "fuzz/fuzz_support.h"
#include "wrapcast/rewrap.h"
#include "wrapcast/settings.h"

using namespace framecast;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzz_support;
  FuzzCase c = parse_case(data, size);
  wrapcast::Settings s;
  s.frame = case_frame(c);
  s.header_mode = word_int16(c, 2, s.header_mode);

  const FrameData frame = frame_data_of_file(c.frame, s.frame);
  wrapcast::CopyBuffer buffer;
  std::vector<uint8_t> nvr(kNvrFileBytes);
  wrapcast::rewrap_frame(frame, s.header_mode, buffer, nvr.data());
  require(std::memcmp(nvr.data(), kNvrMagic, kNvrMagicBytes) == 0, "no NVR magic");
  require(std::equal(frame.bytes.begin(), frame.bytes.begin() + frame.held,
                     nvr.begin() + kNvrHeaderBytes),
          "frame data not copied unchanged");
  return 0;
}
