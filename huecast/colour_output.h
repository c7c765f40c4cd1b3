// The output pass and the 24-bit bitmap: 500 x 361 pixels of blue, green,
// red, rows of 1500 bytes stored bottom-up from offset 54, 541554 bytes in
// all; the 241 rows of the work file stretched to 361 by the row expander.
#pragma once

#include <cstdint>

#include "common/bitmap.h"
#include "common/expander.h"
#include "common/file_io.h"
#include "huecast/gamma.h"
#include "huecast/levels.h"
#include "huecast/settings.h"

namespace huecast {

inline constexpr int kBitmapRows = 361;
inline constexpr int kBitmapRowBytes = 3 * kImageWidth;  // 1500
inline constexpr BitmapLayout kColourLayout = {kImageWidth, kBitmapRows, 24, 0,
                                               kBitmapHeaderBytes, kBitmapRowBytes};

struct OutputState {
  RGBbase row;
  uint8_t record[kRecordBytes] = {};
  uint8_t bitmap_row[kBitmapRowBytes] = {};
  uint8_t tone[kToneValues] = {};  // the tone curve for every value
  Expander expander;
};

// Writes the constant 54-byte header at the start of the bitmap.
void write_colour_header(File& bitmap);

// Maps the work file through the tone curve into the bitmap's pixel rows.
// `program` names the program in the allocation failure message.
void write_colour_bitmap(int rgbfp, int16_t low_i, int16_t high_i, File& bitmap,
                         const Settings& settings, OutputState& state, const char* program);

}  // namespace huecast
