// Windows bitmap headers (file header and 40-byte information header), all
// numbers little-endian:
//
//   offset  size  field
//   0       2     "BM"
//   2       4     file size
//   6       4     reserved, 0
//   10      4     offset of the pixel data
//   14      4     size of the information header, 40
//   18      4     width in pixels
//   22      4     height in pixels (positive: bottom row stored first)
//   26      2     colour planes, 1
//   28      2     bits per pixel
//   30      4     compression, 0
//   34      4     size of the pixel data
//   38      8     resolution, 0 and 0
//   46      4     colours used
//   50      4     important colours (= colours used)
#pragma once

#include <cstdint>

inline constexpr int kBitmapHeaderBytes = 54;

struct BitmapLayout {
  int32_t width;
  int32_t height;
  int16_t bits_per_pixel;
  int32_t colours;           // palette entries, 0 for none
  int32_t pixel_data_start;  // header plus palette
  int32_t row_bytes;         // stored bytes per row
};

inline constexpr int32_t bitmap_pixel_bytes(const BitmapLayout& l) { return l.row_bytes * l.height; }
inline constexpr int32_t bitmap_file_bytes(const BitmapLayout& l) {
  return l.pixel_data_start + bitmap_pixel_bytes(l);
}

void make_bitmap_header(const BitmapLayout& layout, uint8_t header[kBitmapHeaderBytes]);
