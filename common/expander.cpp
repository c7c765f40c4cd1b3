#include "common/expander.h"

#include <cstring>

#include "common/check.h"
#include "common/file_io.h"

namespace {

constexpr const char* kThisFile = source_base_name(__FILE__);

uint8_t clamp_byte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

SixthsPair sixths_blend(uint8_t a, uint8_t b) {
  int upper = (5 * a) / 6 + b / 6;
  int lower = a + b - upper;
  return {clamp_byte(upper), clamp_byte(lower)};
}

void begin_bitmap_rows(Expander& expander, int16_t row_length, int32_t pixel_data_start,
                       int16_t declared_rows) {
  expander.row_length = row_length;
  expander.pixel_data_start = pixel_data_start;
  expander.BmpPos = pixel_data_start + static_cast<int32_t>(declared_rows) * row_length;
  expander.phase = 0;
}

void put_bitmap_row(Expander& expander, File& output, const uint8_t* row) {
  const int n = expander.row_length;
  uint8_t* held = expander.held;
  if (expander.phase == 0) {
    expander.phase = 1;
  } else if (expander.phase == 1) {
    expander.phase = 2;
    uint8_t* lower = expander.pair;
    uint8_t* upper = expander.pair + n;
    for (int j = 0; j < n; ++j) {
      SixthsPair p = sixths_blend(held[j], row[j]);
      upper[j] = p.upper;
      lower[j] = p.lower;
    }
    expander.BmpPos -= 2 * n;
    CHECK_AS(expander.BmpPos > 0, "BmpPos > 0L", kThisFile);
    // The lower row lies first in the file, the upper row one row higher.
    write_output_at(output, expander.BmpPos, expander.pair, 2 * static_cast<size_t>(n));
  } else {
    expander.phase = 1;
    uint8_t* average = expander.pair;
    for (int j = 0; j < n; ++j) average[j] = half_blend(held[j], row[j]);
    expander.BmpPos -= n;
    CHECK_AS(expander.BmpPos > 0, "BmpPos > 0L", kThisFile);
    write_output_at(output, expander.BmpPos, average, static_cast<size_t>(n));
  }
  std::memcpy(held, row, static_cast<size_t>(n));
}

void finish_bitmap_rows(Expander& expander, File& output) {
  expander.BmpPos = expander.pixel_data_start;
  write_output_at(output, expander.BmpPos, expander.held,
                  static_cast<size_t>(expander.row_length));
}
