// The bytes of a frame file that the conversions read, held in memory.
//
// Counted from the first byte of the frame data, the conversions read at
// most kFrameReadBytes: the 124928 bytes of frame data and the 512 bytes
// after it, where sensor row 243 begins (see frame_file.h). A conversion
// reads them as it would read a file: each read fills what it can and
// leaves the rest of its buffer as it was, and a read past the end finds
// nothing. `held` is how many of the 124928 frame data bytes the file really
// had, for the short-frame warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/frame_file.h"

namespace framecast {

inline constexpr int32_t kFrameReadBytes = kFrameDataBytes + kSensorRowBytes;  // 125440

struct FrameData {
  std::span<const uint8_t> bytes;  // from the frame data start, at most kFrameReadBytes
  int32_t held = 0;                // 0..kFrameDataBytes
};

// The frame data of a whole frame file of `frame`'s kind and prefix.
FrameData frame_data_of_file(std::span<const uint8_t> file, const FrameSettings& frame);

// The frame data from bytes that begin at the frame data start.
FrameData frame_data_of(std::span<const uint8_t> from_data_start);

// A read position in the frame data.
struct FrameReader {
  std::span<const uint8_t> bytes;
  size_t position = 0;
};

inline FrameReader reader_at(const FrameData& data, size_t position) {
  return FrameReader{data.bytes, position};
}

// Offset of sensor row r from the frame data start.
inline constexpr size_t sensor_row_start(int r) {
  return static_cast<size_t>(kSensorRowBytes) * static_cast<size_t>(r + 1);
}

// Copies up to `count` bytes from the read position into `buffer` and moves
// on; returns how many there were.
size_t read_frame(FrameReader& reader, void* buffer, size_t count);

}  // namespace framecast
