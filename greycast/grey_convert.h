// Grey conversions of a raw frame into 8-bit grey pictures.
//
// Full size: 500 x 361. Each sensor row becomes 500 grey values, value k the
// mean of sensor bytes k+1 and k+2 plus the brightness offset; the row
// expander stretches the 241 rows (centres sensor rows 1..241) to 361.
//
// Small: 332 x 241. Each sensor row is resampled from bytes 0..498 to 332
// values (two per group of three samples), one picture row per sensor row;
// brightness has no effect.
//
// Sharpening applies
//   5 c[j] - c[j-1] - c[j+1] - p[j-1] - n[j-1]
// (p, c, n the previous, centre and next grey rows), first and last value
// unchanged.
#pragma once

#include <cstdint>

#include "core/expander.h"
#include "core/frame_data.h"
#include "core/raster.h"
#include "greycast/settings.h"

namespace framecast::greycast {

inline constexpr int kFullWidth = kImageWidth;
inline constexpr int kSmallWidth = 332;

inline constexpr int kGreyRowBytes = kSensorRowBytes;

// Working storage of a conversion, zero at the start of a run.
struct GreyState {
  uint8_t sensor_row[kGreyRowBytes] = {};
  uint8_t window[3][kGreyRowBytes] = {};  // previous, centre, next (rotated)
  uint8_t output_row[kGreyRowBytes] = {};
  Expander expander;
};

// count grey values from count + 1 sensor bytes: the mean of each pair plus
// brightness, limited to 0..255.
void average_pairs(const uint8_t* source, uint8_t* destination, int count, int16_t brightness);

// 2 * (count div 3) values from source bytes 0 .. 3 * (count div 3).
void resample_row(const uint8_t* source, uint8_t* destination, int count);

// The 5-point sharpening filter over width values.
void sharpen_row(const uint8_t* previous, const uint8_t* centre, const uint8_t* next,
                 uint8_t* output, int width);

// Converts the frame into `picture`: full size, or small with -s.
void convert_grey(const FrameData& frame, const Settings& settings, GreyState& state,
                  Picture& picture);

}  // namespace framecast::greycast
