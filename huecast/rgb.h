// Colour triples and the RGB row records of the colour passes.
//
// 241 records, record n holding image row n + 1. A record is 512 triples,
// triple k (column k); its record image, as the work file keeps it, has
// triple k at byte 6k:
// R at +0, G at +2, B at +4, signed 16-bit, low byte first. Triples 2..501
// are the 500 pixels; triples 0, 1 and 502..511 are zero. Every component
// lies in 0..32767.
#pragma once

#include <cstdint>

#include "core/frame_file.h"

namespace framecast::huecast {

struct RgbTriple {
  int16_t R = 0;
  int16_t G = 0;
  int16_t B = 0;
};

inline constexpr int kRowTriples = 512;
inline constexpr int kFirstPixelColumn = kFirstImageColumn;
inline constexpr int kLastPixelColumn = kFirstImageColumn + kImageWidth - 1;  // 501
inline constexpr int kRecordBytes = 6 * kRowTriples;                          // 3072
inline constexpr int kComponentMax = 32767;

// One RGB row record.
struct RgbRow {
  RgbTriple triples[kRowTriples];
};

// The record image of a row, and back.
void record_from_row(const RgbRow& row, uint8_t record[kRecordBytes]);
void row_from_record(const uint8_t record[kRecordBytes], RgbRow& row);

// The record image of a row: on a little-endian machine the row's own bytes,
// elsewhere `scratch` filled by record_from_row.
const uint8_t* record_bytes(const RgbRow& row, uint8_t scratch[kRecordBytes]);

inline int16_t min_of_three(int16_t a, int16_t b, int16_t c) {
  int16_t m = a < b ? a : b;
  return m < c ? m : c;
}

inline int16_t max_of_three(int16_t a, int16_t b, int16_t c) {
  int16_t m = a > b ? a : b;
  return m > c ? m : c;
}

}  // namespace framecast::huecast
