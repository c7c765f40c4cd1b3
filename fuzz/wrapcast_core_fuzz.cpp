// wrapcast's copy (header and frame data) on arbitrary frame bytes.
//
// Words after LENGTH, each defaulting to the program's default:
//   kind (odd: NVR) mac_binary header_mode
#include "common/check.h"
#include "fuzz/fuzz_support.h"
#include "common/frame_file.h"
#include "wrapcast/rewrap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzz_support;
  begin_case();
  FuzzCase c = parse_case(data, size);
  wrapcast::Settings s;
  s.frame = case_frame(c);
  s.header_mode = word_int16(c, 2, s.header_mode);

  File input, output;
  open_case_files(c, input, "frame.raw", output, "frame.nvr");
  wrapcast::CopyBuffer buffer;
  try {
    seek_frame_data(input, s.frame);
    wrapcast::write_nvr_header(output, s.header_mode, buffer);
    wrapcast::copy_frame_data(input, output, buffer);
    require(file_size("frame.nvr") == kNvrHeaderBytes + kFrameDataBytes, "NVR file of the wrong size");
  } catch (const IoFailure&) {
  } catch (const RunStop&) {
  }
  return 0;
}
