/*
 * Builds an NVR file in memory, passing header and frame data through one caller-owned buffer.
 */
#include "wrapcast/rewrap.h"

#include <algorithm>
#include <cstring>

namespace framecast::wrapcast {

void rewrap_frame(const FrameData& frame, int16_t header_mode, CopyBuffer& buffer, uint8_t* nvr) {
  make_nvr_header(header_mode != 0, buffer.bytes);
  // The header must be copied out now, since the first read_frame reuses the same buffer from its
  // start.
  std::memcpy(nvr, buffer.bytes, kNvrHeaderBytes);
  uint8_t* data = nvr + kNvrHeaderBytes;
  FrameReader input = reader_at(frame, 0);
  for (int32_t done = 0; done != kFrameDataBytes;) {
    const int32_t n = std::min(kFrameDataBytes - done, kCopyBlockBytes);
    read_frame(input, buffer.bytes, static_cast<size_t>(n));
    std::memcpy(data + done, buffer.bytes, static_cast<size_t>(n));
    done += n;
  }
}

}  // namespace framecast::wrapcast
