#include "core/expander.h"

#include <cstring>

#include "core/check.h"
#include "core/texts.h"

namespace framecast {

namespace {

constexpr const char* kThisFile = source_base_name(__FILE__);

// The top-first address of the block of `block_samples` that begins at the
// current write position.
template <class Sample>
Sample* block_at_write_position(RowExpander<Sample>& expander, int32_t block_samples) {
  return expander.picture + (expander.picture_samples - expander.write_position - block_samples);
}

template <class Sample>
void tell_block_written(RowExpander<Sample>& expander, int32_t rows) {
  if (expander.block_written == nullptr) return;
  const int32_t first =
      (expander.picture_samples - expander.write_position) / expander.row_length - rows;
  expander.block_written(expander.context, first, rows);
}

template <class Sample>
void begin_rows(RowExpander<Sample>& expander, Sample* picture, int16_t row_length,
                int16_t declared_rows) {
  expander.row_length = row_length;
  expander.picture = picture;
  expander.picture_samples = static_cast<int32_t>(declared_rows) * row_length;
  expander.write_position = expander.picture_samples;
  expander.phase = 0;
}

template <class Sample>
void put_row(RowExpander<Sample>& expander, const Sample* row) {
  const int n = expander.row_length;
  Sample* held = expander.held;
  int32_t rows_written = 0;
  if (expander.phase == 0) {
    expander.phase = 1;
  } else if (expander.phase == 1) {
    expander.phase = 2;
    expander.write_position -= 2 * n;
    // A block wholly inside the picture; with 241 rows for 361 it always is.
    CHECK_AT(expander.write_position >= 0, kBlockInPictureExpression, kThisFile,
             kBlockAfterPairLine);
    Sample* upper = block_at_write_position(expander, 2 * n);
    Sample* lower = upper + n;
    for (int j = 0; j < n; ++j) {
      const Sixths<Sample> p = sixths_of(held[j], row[j]);
      upper[j] = p.upper;
      lower[j] = p.lower;
    }
    rows_written = 2;
  } else {
    expander.phase = 1;
    expander.write_position -= n;
    CHECK_AT(expander.write_position >= 0, kBlockInPictureExpression, kThisFile,
             kBlockAfterHalfLine);
    Sample* average = block_at_write_position(expander, n);
    for (int j = 0; j < n; ++j) average[j] = half_of(held[j], row[j]);
    rows_written = 1;
  }
  std::memcpy(held, row, static_cast<size_t>(n) * sizeof(Sample));
  if (rows_written > 0) tell_block_written(expander, rows_written);
}

template <class Sample>
void finish_rows(RowExpander<Sample>& expander) {
  expander.write_position = 0;
  std::memcpy(block_at_write_position(expander, expander.row_length), expander.held,
              static_cast<size_t>(expander.row_length) * sizeof(Sample));
  tell_block_written(expander, 1);
}

}  // namespace

SixthsPair sixths_blend(uint8_t a, uint8_t b) {
  return sixths_of(a, b);
}

void begin_expanded_rows(Expander& expander, uint8_t* picture, int16_t row_length,
                         int16_t declared_rows) {
  begin_rows(expander, picture, row_length, declared_rows);
}

void begin_expanded_rows(Expander16& expander, uint16_t* picture, int16_t row_length,
                         int16_t declared_rows) {
  begin_rows(expander, picture, row_length, declared_rows);
}

void put_expanded_row(Expander& expander, const uint8_t* row) {
  put_row(expander, row);
}

void put_expanded_row(Expander16& expander, const uint16_t* row) {
  put_row(expander, row);
}

void finish_expanded_rows(Expander& expander) {
  finish_rows(expander);
}

void finish_expanded_rows(Expander16& expander) {
  finish_rows(expander);
}

}  // namespace framecast
