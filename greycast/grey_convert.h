// Grey conversions of a raw frame into 8-bit bitmaps with a grey palette.
//
// Full size: 500 x 361. Each sensor row becomes 500 grey values, value k the
// mean of sensor bytes k+1 and k+2 plus the brightness offset; the row
// expander stretches the 241 rows (centres sensor rows 1..241) to 361.
//
// Small: 332 x 241. Each sensor row is resampled from bytes 0..498 to 332
// values (two per group of three samples); the rows are written bottom-up
// without stretching; brightness has no effect.
//
// Either file: 54-byte header, 256 palette entries (i, i, i, 0) at 54, pixel
// rows from 1078, the bottom row of the image first. Sharpening applies
//   5 c[j] - c[j-1] - c[j+1] - p[j-1] - n[j-1]
// (p, c, n the previous, centre and next grey rows), first and last value
// unchanged.
#pragma once

#include <cstdint>

#include "common/bitmap.h"
#include "common/expander.h"
#include "common/file_io.h"
#include "greycast/settings.h"

namespace greycast {

inline constexpr int kFullWidth = 500;
inline constexpr int kSmallWidth = 332;
inline constexpr int kImageRows = 241;
inline constexpr int kFullRows = 361;
inline constexpr int kPaletteEntries = 256;
inline constexpr int kPaletteBytes = 4 * kPaletteEntries;
inline constexpr int32_t kGreyPixelDataStart = kBitmapHeaderBytes + kPaletteBytes;  // 1078
inline constexpr int kSmallStride = ((kSmallWidth + 3) / 4) * 4;

inline constexpr BitmapLayout kFullLayout = {kFullWidth, kFullRows, 8, kPaletteEntries,
                                             kGreyPixelDataStart, kFullWidth};
inline constexpr BitmapLayout kSmallLayout = {kSmallWidth, kImageRows, 8, kPaletteEntries,
                                              kGreyPixelDataStart, kSmallStride};

inline constexpr int kGreyRowBytes = 512;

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

// Writes the 256 palette entries after the header.
void write_grey_palette(File& output);

void convert_full(File& input, File& output, const Settings& settings, GreyState& state);
void convert_small(File& input, File& output, const Settings& settings, GreyState& state);

}  // namespace greycast
