#include "huecast/interpolation.h"

#include <algorithm>
#include <cstring>

#include "common/vector_clones.h"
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
  compute_shares(slot);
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

VECTOR_CLONES
void compute_shares(WindowSlot& slot) {
  const uint8_t* samples = slot.samples;
  const int16_t* e = slot.partners.e;
  int32_t* shares = slot.shares;
  for (int k = kFirstPixelColumn; k <= kLastPixelColumn; ++k) {
    const int32_t own = kSampleScale * samples[k];
    const int32_t total = static_cast<uint16_t>(own + e[k]);
    const double quotient = static_cast<double>(100 * own) / (total == 0 ? 1.0 : total);
    shares[k] = total == 0 ? 0 : static_cast<int32_t>(quotient);
  }
}

namespace {

// One photosite of the kind the parities give. `weighted_shares` is the sum
// of the neighbours' shares, each side counted twice in the first and last
// rows where only one side has a neighbour, so that
//   Z = (weighted_shares Sc / 2 + 50) / 100
// covers all three cases of interpolate_pixel (every term is non-negative).
template <bool kOddRow, bool kOddColumn>
ALWAYS_INLINE void interpolate_site(int32_t sample, int32_t partner, uint32_t weighted_shares,
                                    int32_t& R_out, int32_t& G_out, int32_t& B_out) {
  const int32_t X = kSampleScale * sample;
  const int32_t Y = partner;
  const uint32_t Sc = static_cast<uint16_t>(X + Y);
  const int32_t Z = static_cast<int32_t>(((weighted_shares * Sc) / 2 + 50) / 100);
  int32_t R, G, B, t;
  if constexpr (kOddRow && kOddColumn) {
    R = (2 * (X - Y) + Z) / 5;
    t = Z - R;
    G = t / 2;
    B = Y - t;
  } else if constexpr (kOddRow) {
    R = (3 * Y - X - Z) / 5;
    G = 2 * R - Y + X;
    B = X - 2 * G;
  } else if constexpr (kOddColumn) {
    B = (3 * Y - Z - X) / 5;
    t = Y - Z + X - B;
    G = t / 2;
    R = X - t;
  } else {
    B = (Z - 2 * (Y - X)) / 5;
    t = Z - B;
    G = t / 2;
    R = Y - t;
  }
  R_out = std::clamp(R, 0, kComponentMax);
  G_out = std::clamp(G, 0, kComponentMax);
  B_out = std::clamp(B, 0, kComponentMax);
}

// Columns 2k + 2 (even) and 2k + 3 (odd) of the row, pixels 2k and 2k + 1.
template <bool kOddRow>
ALWAYS_INLINE void interpolate_columns(const WindowSlot& above, const WindowSlot& centre,
                                       const WindowSlot& below, uint32_t above_weight,
                                       uint32_t below_weight, RowComponents& out) {
  constexpr int kPairs = kImageWidth / 2;
  const uint8_t* samples = centre.samples + kFirstPixelColumn;
  const int16_t* partners = centre.partners.e + kFirstPixelColumn;
  const int32_t* up = above.shares + kFirstPixelColumn;
  const int32_t* down = below.shares + kFirstPixelColumn;
  for (int k = 0; k < kPairs; ++k) {
    const int even = 2 * k;
    const int odd = 2 * k + 1;
    interpolate_site<kOddRow, false>(samples[even], partners[even],
                                     above_weight * up[even] + below_weight * down[even],
                                     out.R[even], out.G[even], out.B[even]);
    interpolate_site<kOddRow, true>(samples[odd], partners[odd],
                                    above_weight * up[odd] + below_weight * down[odd],
                                    out.R[odd], out.G[odd], out.B[odd]);
  }
}

VECTOR_CLONES
void interpolate_odd_row(const WindowSlot& above, const WindowSlot& centre,
                         const WindowSlot& below, uint32_t above_weight, uint32_t below_weight,
                         RowComponents& out) {
  interpolate_columns<true>(above, centre, below, above_weight, below_weight, out);
}

VECTOR_CLONES
void interpolate_even_row(const WindowSlot& above, const WindowSlot& centre,
                          const WindowSlot& below, uint32_t above_weight, uint32_t below_weight,
                          RowComponents& out) {
  interpolate_columns<false>(above, centre, below, above_weight, below_weight, out);
}

}  // namespace

void interpolate_row(const WindowSlot& above, const WindowSlot& centre, const WindowSlot& below,
                     int r, RowComponents& out) {
  const uint32_t above_weight = r == 1 ? 0 : (r == kLastRow ? 2 : 1);
  const uint32_t below_weight = 2 - above_weight;
  if (r & 1) {
    interpolate_odd_row(above, centre, below, above_weight, below_weight, out);
  } else {
    interpolate_even_row(above, centre, below, above_weight, below_weight, out);
  }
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
  RowComponents& c = state.components;
  for (int r = 1; r <= kLastRow; ++r) {
    if (settings.verbose && r % kRecordsPerStar == 0) progress_star();
    interpolate_row(*above, *centre, *below, r, c);
    int16_t largest = balance_row(c.R, c.G, c.B, kImageWidth, settings,
                                  state.row.triples + kFirstPixelColumn);
    if (largest > state.peak) state.peak = largest;
    int ignored = 0;  // a record lost here is caught when it is read back
    write_fully(rgbfp, record_bytes(state.row, state.record), kRecordBytes, ignored);

    WindowSlot* oldest = above;
    above = centre;
    centre = below;
    below = oldest;
    read_slot(input, *below, centre->samples);
  }
  if (settings.verbose) progress_end();
}

}  // namespace huecast
