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
  s.frame.frame_kind = (word_int16(c, 0, 0) & 1) ? FrameKind::nvr : FrameKind::img;
  s.frame.mac_binary = word_int16(c, 1, s.frame.mac_binary);
  s.header_mode = word_int16(c, 2, s.header_mode);
  write_whole_file("frame.raw", c.frame);

  File input, output;
  require(open_input(input, "frame.raw") == 0 && create_output(output, "frame.nvr") == 0,
          "cannot open the case's files");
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
