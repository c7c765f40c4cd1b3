// What the picture file writers (PNG, TIFF, PNM, JPEG) return, and the checks
// they share. Each writer encodes a whole file into a byte vector in memory;
// on failure the vector is left empty and the status says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/raster.h"
#include "formats/provenance.h"

namespace framecast {

enum class WriteError {
  none,
  empty_picture,  // width or height not positive
  bad_channels,   // channels neither 1 nor 3
  too_large,      // sizes overflow, or beyond what the format can hold
  sample_count,   // samples.size() differs from width * height * channels
  bad_time,       // creation time out of range
  text_has_nul,   // a provenance text holds a NUL byte
  no_memory,      // the output could not grow
  png_library,    // libpng failed; detail holds its message
  tiff_library,   // libtiff failed; detail holds its message
  bad_depth,      // the samples' bits are not the file format's
  jpeg_library,   // libjpeg failed; detail holds its message
  bad_quality,    // a JPEG quality outside 1..100
};

struct WriteStatus {
  WriteError error = WriteError::none;
  // The library's error message; on success its first warning, if any.
  std::string detail;

  bool ok() const { return error == WriteError::none; }
};

// The text for an error, e.g. "picture has no pixels".
const char* write_error_text(WriteError error);

// The text for a status: the error's text, then ": " and the detail if any.
std::string write_status_text(const WriteStatus& status);

// The byte count of a picture's samples, after checking its sizes, channel
// count and sample vector; `sample_bytes` is 1 or 2.
struct PictureBytes {
  WriteError error = WriteError::none;
  size_t bytes = 0;
};
PictureBytes checked_picture_bytes(int32_t width, int32_t height, int32_t channels,
                                   size_t sample_count, size_t sample_bytes);

template <class Sample>
PictureBytes checked_picture_bytes(const Raster<Sample>& picture) {
  return checked_picture_bytes(picture.width, picture.height, picture.channels,
                               picture.samples.size(), sizeof(Sample));
}

// none, bad_time or text_has_nul.
WriteError check_provenance(const Provenance& provenance);

// Resizes an encoder's output buffer to `size` bytes; false, the buffer as
// it was, when memory runs out (the encoders report no_memory, and the
// libraries' callbacks may not throw).
bool grow(std::vector<uint8_t>& bytes, size_t size) noexcept;

}  // namespace framecast
