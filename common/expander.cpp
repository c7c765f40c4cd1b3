/*
 * Stretches a picture vertically, turning each two input rows after the first into three output
 * rows. After begin_expanded_rows, put_expanded_row blends each row with the one held before it,
 * and finish_expanded_rows adds the last row unblended. The write position counts down from the
 * picture size while addresses climb from the top, so 241 rows give 120 * 3 + 1 = 361.
 */
#include "common/expander.h"

#include <cstring>

#include "common/bytes.h"
#include "common/check.h"
#include "common/texts.h"

namespace {

constexpr const char* kThisFile = source_base_name(__FILE__);

// The top-first address of the block of `block_bytes` that begins at the
// current write position.
uint8_t* block_at_write_position(Expander& expander, int32_t block_bytes) {
  return expander.picture + (expander.picture_bytes - expander.write_position - block_bytes);
}

void tell_block_written(Expander& expander, int32_t rows) {
  if (expander.block_written == nullptr) return;
  // Needs the write position already lowered: after the first pair it is two rows below the size,
  // so this gives 2 - 2 = 0.
  const int32_t first =
      (expander.picture_bytes - expander.write_position) / expander.row_length - rows;
  expander.block_written(expander.context, first, rows);
}

}  // namespace

SixthsPair sixths_blend(uint8_t a, uint8_t b) {
  // Rounding down can push lower past a byte: 255 and 255 give upper 212 + 42 = 254 and lower 256,
  // hence the limit.
  int upper = (5 * a) / 6 + b / 6;
  int lower = a + b - upper;
  return {limit_to_byte(upper), limit_to_byte(lower)};
}

void begin_expanded_rows(Expander& expander, uint8_t* picture, int16_t row_length,
                         int16_t declared_rows) {
  expander.row_length = row_length;
  expander.picture = picture;
  expander.picture_bytes = static_cast<int32_t>(declared_rows) * row_length;
  expander.write_position = expander.picture_bytes;
  expander.phase = 0;
}

void put_expanded_row(Expander& expander, const uint8_t* row) {
  const int n = expander.row_length;
  uint8_t* held = expander.held;
  int32_t rows_written = 0;
  if (expander.phase == 0) {
    expander.phase = 1;
  } else if (expander.phase == 1) {
    expander.phase = 2;
    expander.write_position -= 2 * n;
    // A block wholly inside the picture; with 241 rows for 361 it always is.
    CHECK_AT(expander.write_position >= 0, kBlockInPictureExpression, kThisFile,
             kBlockAfterPairLine);
    uint8_t* upper = block_at_write_position(expander, 2 * n);
    uint8_t* lower = upper + n;
    for (int j = 0; j < n; ++j) {
      SixthsPair p = sixths_blend(held[j], row[j]);
      upper[j] = p.upper;
      lower[j] = p.lower;
    }
    rows_written = 2;
  } else {
    expander.phase = 1;
    expander.write_position -= n;
    CHECK_AT(expander.write_position >= 0, kBlockInPictureExpression, kThisFile,
             kBlockAfterHalfLine);
    uint8_t* average = block_at_write_position(expander, n);
    for (int j = 0; j < n; ++j) average[j] = half_blend(held[j], row[j]);
    rows_written = 1;
  }
  // Must follow the blending, which still reads the previous row from held.
  std::memcpy(held, row, static_cast<size_t>(n));
  if (rows_written > 0) tell_block_written(expander, rows_written);
}

void finish_expanded_rows(Expander& expander) {
  // Position 0 puts the held row in the picture's bottom row, however many rows came before.
  expander.write_position = 0;
  std::memcpy(block_at_write_position(expander, expander.row_length), expander.held,
              static_cast<size_t>(expander.row_length));
  tell_block_written(expander, 1);
}
