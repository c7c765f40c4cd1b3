#include "core/frame_data.h"

#include <algorithm>
#include <cstring>

namespace framecast {

FrameData frame_data_of(std::span<const uint8_t> from_data_start) {
  FrameData data;
  data.bytes = from_data_start.first(std::min<size_t>(from_data_start.size(), kFrameReadBytes));
  data.held = static_cast<int32_t>(std::min<size_t>(data.bytes.size(), kFrameDataBytes));
  return data;
}

FrameData frame_data_of_file(std::span<const uint8_t> file, const FrameSettings& frame) {
  const size_t start = static_cast<size_t>(frame_data_start(frame));
  return frame_data_of(file.size() <= start ? std::span<const uint8_t>() : file.subspan(start));
}

size_t read_frame(FrameReader& reader, void* buffer, size_t count) {
  if (reader.position >= reader.bytes.size()) return 0;
  const size_t n = std::min(count, reader.bytes.size() - reader.position);
  std::memcpy(buffer, reader.bytes.data() + reader.position, n);
  reader.position += n;
  return n;
}

}  // namespace framecast
