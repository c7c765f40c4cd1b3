#include "core/frame_file.h"

#include <cstring>

namespace framecast {

int32_t frame_header_bytes(FrameKind kind) {
  return kind == FrameKind::img ? kImgHeaderBytes : kNvrHeaderBytes;
}

int32_t frame_data_start(const FrameSettings& frame) {
  int32_t start = frame.mac_binary ? kMacBinaryPrefixBytes : 0;
  return start + frame_header_bytes(frame.frame_kind);
}

void make_nvr_header(bool mac_block, uint8_t header[kNvrHeaderBytes]) {
  std::memset(header, 0, kNvrHeaderBytes);
  std::memcpy(header, kNvrMagic, kNvrMagicBytes);
  std::memcpy(header + kNvrBlockOffset, mac_block ? kNvrMacBlock : kNvrPlainBlock, kNvrBlockBytes);
}

}  // namespace framecast
