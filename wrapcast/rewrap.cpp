#include "wrapcast/rewrap.h"

#include <cstring>

#include "common/frame_file.h"

namespace wrapcast {

void write_nvr_header(File& output, int16_t header_mode, CopyBuffer& buffer) {
  std::memset(buffer.bytes, 0, kNvrHeaderBytes);
  std::memcpy(buffer.bytes, kNvrMagic, kNvrMagicBytes);
  std::memcpy(buffer.bytes + kNvrBlockOffset, header_mode == 0 ? kNvrPlainBlock : kNvrMacBlock,
              kNvrBlockBytes);
  write_output(output, buffer.bytes, kNvrHeaderBytes);
}

void copy_frame_data(File& input, File& output, CopyBuffer& buffer) {
  int32_t remaining = kFrameDataBytes;
  while (remaining != 0) {
    int32_t n = remaining < kCopyBlockBytes ? remaining : kCopyBlockBytes;
    read_input(input, buffer.bytes, static_cast<size_t>(n));
    write_output(output, buffer.bytes, static_cast<size_t>(n));
    remaining -= n;
  }
}

}  // namespace wrapcast
