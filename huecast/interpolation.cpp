#include "huecast/interpolation.h"

#include <cstring>

#include "huecast/balance.h"
#include "huecast/progress.h"

namespace huecast {

namespace {

constexpr int32_t kSampleScale = 64;
constexpr int kLastRow = kImageRows;  // rows 1..241

// Whole percentage of `own` in the site total, 0 for a zero total.
int32_t share(int32_t own, int32_t total) { return total == 0 ? 0 : (100 * own) / total; }

int16_t to_component(int32_t v) {
  return static_cast<int16_t>(v < 0 ? 0 : (v > kComponentMax ? kComponentMax : v));
}

// Reads the next sensor row into `slot` and decodes it. A short read keeps
// the rest of `previous`, the row the slot held before the window moved.
void read_slot(File& input, WindowSlot& slot, const uint8_t* previous) {
  size_t n = read_input(input, slot.samples, kSensorRowBytes);
  if (n < static_cast<size_t>(kSensorRowBytes) && previous != slot.samples) {
    std::memcpy(slot.samples + n, previous + n, kSensorRowBytes - n);
  }
  decode_sensor_row(slot.samples, slot.partners);
}

}  // namespace

RgbTriple interpolate_pixel(const WindowSlot& above, const WindowSlot& centre,
                            const WindowSlot& below, int r, int k) {
  const int32_t X = kSampleScale * centre.samples[k];
  const int32_t Y = centre.partners.e[k];
  const int32_t U = kSampleScale * above.samples[k];
  const int32_t D = kSampleScale * below.samples[k];
  // Site totals as unsigned 16-bit sums.
  const int32_t Sc = static_cast<uint16_t>(X + Y);
  const int32_t Su = static_cast<uint16_t>(U + above.partners.e[k]);
  const int32_t Sd = static_cast<uint16_t>(D + below.partners.e[k]);

  int32_t Z;
  if (r == 1) {
    Z = (share(D, Sd) * Sc + 50) / 100;
  } else if (r == kLastRow) {
    Z = (share(U, Su) * Sc + 50) / 100;
  } else {
    Z = (((share(U, Su) + share(D, Sd)) * Sc) / 2 + 50) / 100;
  }

  int32_t R, G, B, t;
  const bool odd_row = (r & 1) != 0;
  const bool odd_column = (k & 1) != 0;
  if (odd_row && odd_column) {  // 2R+G+B
    R = (2 * (X - Y) + Z) / 5;
    t = Z - R;
    G = t / 2;
    B = Y - t;
  } else if (odd_row) {  // B+2G
    R = (3 * Y - X - Z) / 5;
    G = 2 * R - Y + X;
    B = X - 2 * G;
  } else if (odd_column) {  // R+2G
    B = (3 * Y - Z - X) / 5;
    t = Y - Z + X - B;
    G = t / 2;
    R = X - t;
  } else {  // R+G+2B
    B = (Z - 2 * (Y - X)) / 5;
    t = Z - B;
    G = t / 2;
    R = Y - t;
  }
  return {to_component(R), to_component(G), to_component(B)};
}

void interpolate_frame(File& input, int rgbfp, const Settings& settings,
                       InterpolationState& state) {
  if (settings.verbose) progress_begin("Interpolating:[");
  WindowSlot* above = &state.slots[0];
  WindowSlot* centre = &state.slots[1];
  WindowSlot* below = &state.slots[2];
  seek_sensor_row(input, settings.frame, 0);
  read_slot(input, *above, above->samples);
  read_slot(input, *centre, centre->samples);
  read_slot(input, *below, below->samples);

  // Triples 0, 1 and 502..511 stay zero; the pixels are rewritten every row.
  state.row = RGBbase{};
  for (int r = 1; r <= kLastRow; ++r) {
    if (settings.verbose && r % kRecordsPerStar == 0) progress_star();
    for (int k = kFirstPixelColumn; k <= kLastPixelColumn; ++k) {
      RgbTriple triple = interpolate_pixel(*above, *centre, *below, r, k);
      balance_pixel(triple, settings);
      int16_t largest = max_of_three(triple.R, triple.G, triple.B);
      if (largest > state.peak) state.peak = largest;
      state.row.triples[k] = triple;
    }
    record_from_row(state.row, state.record);
    int ignored = 0;  // a record lost here is caught when it is read back
    write_fully(rgbfp, state.record, kRecordBytes, ignored);

    WindowSlot* oldest = above;
    above = centre;
    centre = below;
    below = oldest;
    read_slot(input, *below, centre->samples);
  }
  if (settings.verbose) progress_end();
}

}  // namespace huecast
