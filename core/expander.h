// Row expander: stretches 241 image rows to 361 picture rows.
//
// Rows are handed in from the top of the image. Of each pair of rows a, b
// the expander writes, counted from the top, the sixths blend
//   upper = (5a) div 6 + b div 6,   lower = a + b - upper   (each 0..max)
// and between pairs the half blend (a + b) div 2, sample by sample; finishing
// writes the last row once more, unchanged, as the bottom row:
//
//   picture row 3k+1  upper of r(2k), r(2k+1)     k = 0..119
//   picture row 3k+2  lower of r(2k), r(2k+1)
//   picture row 3k+3  half of r(2k+1), r(2k+2)
//   picture row 361   r240
//
// Samples are bytes (max 255) or 16-bit (max 65535), by the same rules. The
// picture is held top row first. The write position counts, as in a bitmap
// file whose rows are stored bottom-up, the picture samples below the block
// of rows most recently written; it must stay inside the picture.
#pragma once

#include <cstdint>

namespace framecast {

inline constexpr int kExpanderMaxRowSamples = 1500;
inline constexpr int kExpanderMaxRowBytes = kExpanderMaxRowSamples;  // of 8-bit rows

template <class Sample>
struct RowExpander {
  int16_t row_length = 0;  // samples
  int32_t picture_samples = 0;
  int32_t write_position = 0;
  int16_t phase = 0;  // 0: no row held; 1: next row completes a pair; 2: next row gives an average
  Sample* picture = nullptr;
  // Told of each block of rows once written: its first row from the top and
  // its number of rows (none when null).
  void (*block_written)(void* context, int32_t first_row, int32_t rows) = nullptr;
  void* context = nullptr;
  Sample held[kExpanderMaxRowSamples] = {};
};

using Expander = RowExpander<uint8_t>;
using Expander16 = RowExpander<uint16_t>;

// The two blends of one sample a of the held row and b of the new row.
template <class Sample>
struct Sixths {
  Sample upper;
  Sample lower;
};
using SixthsPair = Sixths<uint8_t>;

template <class Sample>
constexpr Sixths<Sample> sixths_of(Sample a, Sample b) {
  constexpr int32_t kMax = static_cast<Sample>(~Sample{0});
  const int32_t upper = (5 * int32_t{a}) / 6 + int32_t{b} / 6;
  const int32_t lower = int32_t{a} + b - upper;
  return {static_cast<Sample>(upper), static_cast<Sample>(lower > kMax ? kMax : lower)};
}

template <class Sample>
constexpr Sample half_of(Sample a, Sample b) {
  return static_cast<Sample>((int32_t{a} + b) / 2);
}

// The byte blends.
SixthsPair sixths_blend(uint8_t a, uint8_t b);
inline uint8_t half_blend(uint8_t a, uint8_t b) {
  return half_of(a, b);
}

// Sets up for a picture of `declared_rows` rows of `row_length` samples (at
// most kExpanderMaxRowSamples), top row first at `picture`; keeps
// block_written.
void begin_expanded_rows(Expander& expander, uint8_t* picture, int16_t row_length,
                         int16_t declared_rows);
void begin_expanded_rows(Expander16& expander, uint16_t* picture, int16_t row_length,
                         int16_t declared_rows);

// Hands in the next image row of row_length samples; writes none, two or one
// picture rows.
void put_expanded_row(Expander& expander, const uint8_t* row);
void put_expanded_row(Expander16& expander, const uint16_t* row);

// Writes the last row handed in as the bottom row of the picture.
void finish_expanded_rows(Expander& expander);
void finish_expanded_rows(Expander16& expander);

}  // namespace framecast
