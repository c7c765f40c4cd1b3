#include "wrapcast/rewrap.h"

#include <cstring>


namespace wrapcast {

void write_nvr_header(File& output, int16_t header_mode, CopyBuffer& buffer) {
  std::memset(buffer.bytes, 0, kNvrHeaderBytes);
  std::memcpy(buffer.bytes, kNvrMagic, kNvrMagicBytes);
  std::memcpy(buffer.bytes + kNvrBlockOffset, header_mode == 0 ? kNvrPlainBlock : kNvrMacBlock,
              kNvrBlockBytes);
  write_output(output, buffer.bytes, kNvrHeaderBytes);
}

void copy_frame_data(File& input, File& output, CopyBuffer& buffer) {
  int32_t done = 0;
  while (done != kFrameDataBytes) {
    int32_t n = kFrameDataBytes - done < kCopyBlockBytes ? kFrameDataBytes - done : kCopyBlockBytes;
    read_input(input, buffer.bytes, static_cast<size_t>(n));
    std::memcpy(buffer.frame_data + done, buffer.bytes, static_cast<size_t>(n));
    done += n;
  }
  write_output(output, buffer.frame_data, kFrameDataBytes);
}

}  // namespace wrapcast
