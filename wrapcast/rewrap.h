// Re-wrapping a raw frame as an NVR file: the constant 128-byte NVR header,
// then the 124928 bytes of frame data copied in 1024-byte blocks. The blocks
// are gathered and written together, so a run costs two writes.
#pragma once

#include <cstdint>

#include "common/file_io.h"
#include "common/frame_file.h"
#include "wrapcast/settings.h"

namespace wrapcast {

inline constexpr int kCopyBlockBytes = 1024;

// One buffer, zero at the start of a run: the header is built in its first
// 128 bytes and then the frame data passes through it. A short read leaves
// the rest of the buffer as the block before (or the header) left it.
struct CopyBuffer {
  uint8_t bytes[kCopyBlockBytes] = {};
  uint8_t frame_data[kFrameDataBytes];  // the blocks as copied, each byte set before use
};

// Builds the NVR header for `header_mode` in the buffer and writes it.
void write_nvr_header(File& output, int16_t header_mode, CopyBuffer& buffer);

// Copies the frame data from the input's current position.
void copy_frame_data(File& input, File& output, CopyBuffer& buffer);

}  // namespace wrapcast
