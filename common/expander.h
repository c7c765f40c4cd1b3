// Row expander: stretches 241 image rows to 361 bitmap rows and writes them
// bottom-up into a bitmap file, from the end of its pixel data towards the
// start.
//
// Rows are handed in from the top of the image. Of each pair of rows a, b
// the expander writes, counted from the top, the sixths blend
//   upper = (5a) div 6 + b div 6,   lower = a + b - upper   (each 0..255)
// and between pairs the half blend (a + b) div 2, byte by byte; finishing
// writes the last row once more, unchanged, at the pixel data start:
//
//   bitmap row 3k+1  upper of r(2k), r(2k+1)     k = 0..119
//   bitmap row 3k+2  lower of r(2k), r(2k+1)
//   bitmap row 3k+3  half of r(2k+1), r(2k+2)
//   bitmap row 361   r240
#pragma once

#include <cstdint>

struct File;

inline constexpr int kExpanderMaxRowBytes = 1500;

struct Expander {
  int16_t row_length = 0;
  int32_t pixel_data_start = 0;
  int32_t BmpPos = 0;  // where the most recently written block of rows begins
  int16_t phase = 0;   // 0: no row held; 1: next row completes a pair; 2: next row gives an average
  uint8_t held[kExpanderMaxRowBytes] = {};
  // Lower row followed by upper row, as they lie in the file.
  uint8_t pair[2 * kExpanderMaxRowBytes] = {};
};

// The two blends of one byte a of the held row and b of the new row.
struct SixthsPair {
  uint8_t upper;
  uint8_t lower;
};
SixthsPair sixths_blend(uint8_t a, uint8_t b);
inline uint8_t half_blend(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b) / 2); }

// Sets up for `declared_rows` rows of `row_length` bytes (at most
// kExpanderMaxRowBytes) from file position `pixel_data_start`.
void begin_bitmap_rows(Expander& expander, int16_t row_length, int32_t pixel_data_start,
                       int16_t declared_rows);

// Hands in the next image row of row_length bytes; writes none, two or one
// bitmap rows.
void put_bitmap_row(Expander& expander, File& output, const uint8_t* row);

// Writes the last row handed in at the pixel data start.
void finish_bitmap_rows(Expander& expander, File& output);
