// The interpolation pass: full colour at every photosite of rows 1..241.
//
// The mosaic repeats every two rows and columns; by (row, column) parity a
// photosite measures
//   odd/odd 2R+G+B,  odd/even B+2G,  even/odd R+2G,  even/even R+G+2B,
// samples entering as 64 x their byte. At row r, column k, X is the own
// kind, Y the row's partner estimate, and Z, the kind of the rows above and
// below, comes from the neighbours' share of their site totals (U + E):
//   Z = ((100 U / Su + 100 D / Sd) Sc / 2 + 50) / 100     (rows 2..240)
// from one side only in rows 1 and 241. A zero site total gives a share of 0.
// The primaries follow by parity in 32 bits and are limited to 0..32767,
// then balanced. Each row goes to the record store as one record.
#pragma once

#include <cstdint>

#include "core/frame_data.h"
#include "huecast/balance.h"
#include "huecast/record_store.h"
#include "huecast/rgb.h"
#include "huecast/row_decoding.h"
#include "huecast/settings.h"

namespace framecast::huecast {

struct WindowSlot {
  uint8_t samples[kSensorRowBytes] = {};
  PartnerRow partners;
  // 100 X / (X + E) of each column's own sample, as its neighbours above and
  // below use it; 0 for a zero site total.
  int32_t shares[kSensorRowBytes] = {};
};

// The components of a row's pixels before balance, one array each.
struct RowComponents {
  int32_t R[kImageWidth] = {};
  int32_t G[kImageWidth] = {};
  int32_t B[kImageWidth] = {};
};

// The window of three sensor rows around row r as it moves down the frame.
struct RowWindow {
  FrameReader input;
  WindowSlot* above;
  WindowSlot* centre;
  WindowSlot* below;
};

// The row window and the record buffer, zero at the start of a run.
struct InterpolationState {
  WindowSlot slots[3];
  RowComponents components;
  RgbRow row;
  int16_t peak = 0;  // largest component of any stored triple
};

// The scale of a sample byte in the interpolated components.
inline constexpr int32_t kSampleScale = 64;

// Fills `slot.shares` from its samples and partner estimates.
void compute_shares(WindowSlot& slot);

// The components of sensor row r (1..241), columns 2..501, before balance,
// exactly as interpolate_pixel gives them.
void interpolate_row(const WindowSlot& above, const WindowSlot& centre, const WindowSlot& below,
                     int r, RowComponents& out);

// The triple of sensor row r (1..241), column k (2..501), before balance.
RgbTriple interpolate_pixel(const WindowSlot& above, const WindowSlot& centre,
                            const WindowSlot& below, int r, int k);

// Reads sensor rows 0..2 into `slots`: the window around row 1. A short read
// keeps the rest of what a slot held, so the slots begin zero in every pass.
RowWindow open_row_window(const FrameData& frame, WindowSlot (&slots)[3]);

// Moves the window one row down and reads the next sensor row; a short read
// keeps the rest of the row above it.
void move_row_window(RowWindow& window);

// Reads sensor rows 0..243 of the frame and appends the 241 balanced
// records to `records`; raises `state.peak`.
void interpolate_frame(const FrameData& frame, RecordStore& records, const Settings& settings,
                       InterpolationState& state);

}  // namespace framecast::huecast
