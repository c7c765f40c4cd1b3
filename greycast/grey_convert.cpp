/*
 * Turns the sensor rows of a raw frame into an 8-bit grey picture while holding three converted
 * rows at a time. convert_grey chooses the row maker and the receiver of finished rows, and
 * run_grey_window drives both. GreyState must arrive zeroed, since a short frame leaves old bytes
 * in the sensor row buffer.
 */
#include "greycast/grey_convert.h"

#include <cstddef>
#include <cstring>

#include "core/bytes.h"
#include "core/vector_clones.h"

namespace framecast::greycast {

namespace {

using RowMaker = void (*)(const uint8_t* sensor_row, uint8_t* grey_row, int16_t brightness);

void make_full_row(const uint8_t* sensor_row, uint8_t* grey_row, int16_t brightness) {
  average_pairs(sensor_row + 1, grey_row, kFullWidth, brightness);
}

void make_small_row(const uint8_t* sensor_row, uint8_t* grey_row, int16_t) {
  resample_row(sensor_row, grey_row, kFullWidth);
}

// Reads the next sensor row into the sensor row buffer (a short read keeps
// the rest of the previous row) and turns it into a grey row.
void read_grey_row(FrameReader& input, GreyState& state, uint8_t* grey_row, RowMaker make,
                   int16_t brightness) {
  read_frame(input, state.sensor_row, kGreyRowBytes);
  make(state.sensor_row, grey_row, brightness);
}

// Runs the grey window over sensor rows 0..243 and hands each of the 241
// output rows to `emit`.
template <typename Emit>
void run_grey_window(const FrameData& frame, const Settings& settings, GreyState& state,
                     RowMaker make, int width, Emit emit) {
  FrameReader input = reader_at(frame, sensor_row_start(0));
  uint8_t* previous = state.window[0];
  uint8_t* centre = state.window[1];
  uint8_t* next = state.window[2];
  read_grey_row(input, state, previous, make, settings.brightness);
  read_grey_row(input, state, centre, make, settings.brightness);
  read_grey_row(input, state, next, make, settings.brightness);
  for (int row = 0; row < kImageRows; ++row) {
    if (settings.sharpen) {
      sharpen_row(previous, centre, next, state.output_row, width);
    } else {
      std::memcpy(state.output_row, centre, static_cast<size_t>(width));
    }
    emit(state.output_row);
    // The oldest buffer has to become next before the read, which overwrites it. After the last
    // output row this still reads sensor row 243, which no output uses.
    uint8_t* oldest = previous;
    previous = centre;
    centre = next;
    next = oldest;
    read_grey_row(input, state, next, make, settings.brightness);
  }
}

}  // namespace

VECTOR_CLONES
void average_pairs(const uint8_t* source, uint8_t* destination, int count, int16_t brightness) {
  for (int k = 0; k < count; ++k) {
    // The mean is rounded down before brightness is added, in 32 bits: 250 and 255 give 252, and
    // brightness 10 makes 262, limited to 255.
    int32_t v = (source[k] + source[k + 1]) / 2;
    destination[k] = limit_to_byte(v + brightness);
  }
}

VECTOR_CLONES
void resample_row(const uint8_t* source, uint8_t* destination, int count) {
  // A count of 500 gives 166 groups, so 332 values from bytes 0..498. Each quarter and half is
  // rounded down by itself, so a flat 255 yields 63 + 127 + 63 = 253 at odd positions.
  for (ptrdiff_t g = 0; g < count / 3; ++g) {
    const uint8_t* s = source + 3 * g;
    destination[2 * g] = static_cast<uint8_t>((s[0] + s[1]) / 2);
    destination[2 * g + 1] = static_cast<uint8_t>(s[1] / 4 + s[2] / 2 + s[3] / 4);
  }
}

VECTOR_CLONES
void sharpen_row(const uint8_t* previous, const uint8_t* centre, const uint8_t* next,
                 uint8_t* output, int width) {
  output[0] = centre[0];
  for (int j = 1; j <= width - 2; ++j) {
    // The weights sum to 1, so flat areas keep their value. The output must not be the centre row
    // itself, because centre[j - 1] is read after output[j - 1] has been written.
    int32_t v = 5 * centre[j] - centre[j - 1] - centre[j + 1] - previous[j - 1] - next[j - 1];
    output[j] = limit_to_byte(v);
  }
  output[width - 1] = centre[width - 1];
}

void convert_grey(const FrameData& frame, const Settings& settings, GreyState& state,
                  Picture& picture) {
  if (settings.small_image) {
    picture = Picture(kSmallWidth, kImageRows, 1);
    int32_t row = 0;
    run_grey_window(frame, settings, state, make_small_row, kSmallWidth, [&](const uint8_t* grey) {
      std::memcpy(picture.row(row++), grey, kSmallWidth);
    });
  } else {
    // The picture needs its final size before the expander is given its sample memory.
    picture = Picture(kFullWidth, kExpandedRows, 1);
    begin_expanded_rows(state.expander, picture.samples.data(), kFullWidth, kExpandedRows);
    run_grey_window(frame, settings, state, make_full_row, kFullWidth,
                    [&](const uint8_t* grey) { put_expanded_row(state.expander, grey); });
    finish_expanded_rows(state.expander);
  }
}

}  // namespace framecast::greycast
