// Re-wrapping a raw frame as an NVR file: the constant 128-byte NVR header,
// then the 124928 bytes of frame data copied in 1024-byte blocks.
#pragma once

#include <cstdint>

#include "core/frame_data.h"
#include "core/frame_file.h"

namespace framecast::wrapcast {

inline constexpr int kCopyBlockBytes = 1024;

// The block buffer, zero at the start of a run: the header is built in its
// first 128 bytes and then the frame data passes through it. A short read
// leaves the rest of the buffer as the block before (or the header) left it.
struct CopyBuffer {
  uint8_t bytes[kCopyBlockBytes] = {};
};

// Builds the NVR file of the frame in `nvr` (kNvrFileBytes): the header for
// `header_mode` (0: plain, any other: Mac), then the frame data.
void rewrap_frame(const FrameData& frame, int16_t header_mode, CopyBuffer& buffer, uint8_t* nvr);

}  // namespace framecast::wrapcast
