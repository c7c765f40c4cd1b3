// A converted picture in memory: `height` rows of `width` pixels, top row
// first, each pixel `channels` samples (1: grey; 3: red, green, blue), rows
// packed without padding. The file writers (BMP, PNG, TIFF, PNM) turn a
// raster into the bytes of their format. A new raster's samples are not
// set: the conversions write every one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/buffer.h"

namespace framecast {

template <class Sample>
struct Raster {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 1;
  Buffer<Sample> samples;

  Raster() = default;
  Raster(int32_t w, int32_t h, int32_t c)
      : width(w), height(h), channels(c), samples(static_cast<size_t>(w) * h * c) {}

  size_t row_samples() const { return static_cast<size_t>(width) * channels; }
  Sample* row(int32_t y) { return samples.data() + static_cast<size_t>(y) * row_samples(); }
  const Sample* row(int32_t y) const {
    return samples.data() + static_cast<size_t>(y) * row_samples();
  }
};

using Picture = Raster<uint8_t>;     // 8-bit samples
using Picture16 = Raster<uint16_t>;  // 16-bit samples, 0..65535

}  // namespace framecast
