#include "huecast/interpolation.h"

#include <algorithm>
#include <cstring>

#include "core/vector_clones.h"
#include "huecast/balance.h"
#include "huecast/fine_demosaic.h"
#include "huecast/progress.h"

namespace framecast::huecast {

namespace {

constexpr int kLastRow = kImageRows;  // rows 1..241
constexpr int32_t kPerCent = 100;

// Whole percentage of `own` in the site total, 0 for a zero total. The
// quotient goes through doubles so that the row loop vectorises; it is exact
// (see vector_clones.h).
ALWAYS_INLINE int32_t site_share(int32_t own, int32_t total) {
  const double quotient = static_cast<double>(kPerCent * own) / (total == 0 ? 1.0 : total);
  return total == 0 ? 0 : static_cast<int32_t>(quotient);
}

// A site total: own and partner as an unsigned 16-bit sum.
ALWAYS_INLINE int32_t site_total(int32_t own, int32_t partner) {
  return static_cast<uint16_t>(own + partner);
}

// The weights of the rows above and below in `weighted_shares`: each side
// counts twice in the first and last rows, where only one side has a
// neighbour, so that one formula for Z covers all rows.
ALWAYS_INLINE uint32_t above_weight(int r) {
  return r == 1 ? 0 : (r == kLastRow ? 2 : 1);
}
ALWAYS_INLINE uint32_t below_weight(int r) {
  return 2 - above_weight(r);
}

// The one formula of a photosite of the kind the parities give:
//   Z = (weighted_shares Sc / 2 + 50) / 100
// and the primaries by parity, limited to 0..32767 (every term of Z is
// non-negative).
template <bool kOddRow, bool kOddColumn>
ALWAYS_INLINE void interpolate_site(int32_t sample, int32_t partner, uint32_t weighted_shares,
                                    int32_t& R_out, int32_t& G_out, int32_t& B_out) {
  const int32_t X = kSampleScale * sample;
  const int32_t Y = partner;
  const uint32_t Sc = static_cast<uint32_t>(site_total(X, Y));
  const int32_t Z = static_cast<int32_t>(((weighted_shares * Sc) / 2 + 50) / kPerCent);
  int32_t R, G, B, t;
  if constexpr (kOddRow && kOddColumn) {  // 2R+G+B
    R = (2 * (X - Y) + Z) / 5;
    t = Z - R;
    G = t / 2;
    B = Y - t;
  } else if constexpr (kOddRow) {  // B+2G
    R = (3 * Y - X - Z) / 5;
    G = 2 * R - Y + X;
    B = X - 2 * G;
  } else if constexpr (kOddColumn) {  // R+2G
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
  R_out = std::clamp(R, 0, kComponentMax);
  G_out = std::clamp(G, 0, kComponentMax);
  B_out = std::clamp(B, 0, kComponentMax);
}

// Reads the next sensor row into `slot` and decodes it. A short read keeps
// the rest of `previous`, the row the slot held before the window moved.
void read_slot(FrameReader& input, WindowSlot& slot, const uint8_t* previous) {
  size_t n = read_frame(input, slot.samples, kSensorRowBytes);
  if (n < static_cast<size_t>(kSensorRowBytes) && previous != slot.samples) {
    std::memcpy(slot.samples + n, previous + n, kSensorRowBytes - n);
  }
  decode_sensor_row(slot.samples, slot.partners);
  compute_shares(slot);
}

}  // namespace

RgbTriple interpolate_pixel(const WindowSlot& above, const WindowSlot& centre,
                            const WindowSlot& below, int r, int k) {
  const int32_t U = kSampleScale * above.samples[k];
  const int32_t D = kSampleScale * below.samples[k];
  const uint32_t weighted =
      above_weight(r) * static_cast<uint32_t>(site_share(U, site_total(U, above.partners.e[k]))) +
      below_weight(r) * static_cast<uint32_t>(site_share(D, site_total(D, below.partners.e[k])));
  int32_t R, G, B;
  const int32_t sample = centre.samples[k];
  const int32_t partner = centre.partners.e[k];
  if (r & 1) {
    if (k & 1) {
      interpolate_site<true, true>(sample, partner, weighted, R, G, B);
    } else {
      interpolate_site<true, false>(sample, partner, weighted, R, G, B);
    }
  } else if (k & 1) {
    interpolate_site<false, true>(sample, partner, weighted, R, G, B);
  } else {
    interpolate_site<false, false>(sample, partner, weighted, R, G, B);
  }
  return {static_cast<int16_t>(R), static_cast<int16_t>(G), static_cast<int16_t>(B)};
}

VECTOR_CLONES
void compute_shares(WindowSlot& slot) {
  const uint8_t* samples = slot.samples;
  const int16_t* e = slot.partners.e;
  int32_t* shares = slot.shares;
  for (int k = kFirstPixelColumn; k <= kLastPixelColumn; ++k) {
    const int32_t own = kSampleScale * samples[k];
    shares[k] = site_share(own, site_total(own, e[k]));
  }
}

namespace {

// Columns 2k + 2 (even) and 2k + 3 (odd) of the row, pixels 2k and 2k + 1.
template <bool kOddRow>
ALWAYS_INLINE void interpolate_columns(const WindowSlot& above, const WindowSlot& centre,
                                       const WindowSlot& below, uint32_t up_weight,
                                       uint32_t down_weight, RowComponents& out) {
  constexpr int kPairs = kImageWidth / 2;
  const uint8_t* samples = centre.samples + kFirstPixelColumn;
  const int16_t* partners = centre.partners.e + kFirstPixelColumn;
  const int32_t* up = above.shares + kFirstPixelColumn;
  const int32_t* down = below.shares + kFirstPixelColumn;
  for (int k = 0; k < kPairs; ++k) {
    const int even = 2 * k;
    const int odd = 2 * k + 1;
    interpolate_site<kOddRow, false>(samples[even], partners[even],
                                     up_weight * up[even] + down_weight * down[even], out.R[even],
                                     out.G[even], out.B[even]);
    interpolate_site<kOddRow, true>(samples[odd], partners[odd],
                                    up_weight * up[odd] + down_weight * down[odd], out.R[odd],
                                    out.G[odd], out.B[odd]);
  }
}

VECTOR_CLONES
void interpolate_odd_row(const WindowSlot& above, const WindowSlot& centre, const WindowSlot& below,
                         uint32_t up_weight, uint32_t down_weight, RowComponents& out) {
  interpolate_columns<true>(above, centre, below, up_weight, down_weight, out);
}

VECTOR_CLONES
void interpolate_even_row(const WindowSlot& above, const WindowSlot& centre,
                          const WindowSlot& below, uint32_t up_weight, uint32_t down_weight,
                          RowComponents& out) {
  interpolate_columns<false>(above, centre, below, up_weight, down_weight, out);
}

}  // namespace

void interpolate_row(const WindowSlot& above, const WindowSlot& centre, const WindowSlot& below,
                     int r, RowComponents& out) {
#ifdef FRAMECAST_SCALAR
  for (int k = kFirstPixelColumn; k <= kLastPixelColumn; ++k) {
    const RgbTriple t = interpolate_pixel(above, centre, below, r, k);
    out.R[k - kFirstPixelColumn] = t.R;
    out.G[k - kFirstPixelColumn] = t.G;
    out.B[k - kFirstPixelColumn] = t.B;
  }
#else
  if (r & 1) {
    interpolate_odd_row(above, centre, below, above_weight(r), below_weight(r), out);
  } else {
    interpolate_even_row(above, centre, below, above_weight(r), below_weight(r), out);
  }
#endif
}

RowWindow open_row_window(const FrameData& frame, WindowSlot (&slots)[3]) {
  RowWindow window{reader_at(frame, sensor_row_start(0)), &slots[0], &slots[1], &slots[2]};
  read_slot(window.input, *window.above, window.above->samples);
  read_slot(window.input, *window.centre, window.centre->samples);
  read_slot(window.input, *window.below, window.below->samples);
  return window;
}

void move_row_window(RowWindow& window) {
  WindowSlot* oldest = window.above;
  window.above = window.centre;
  window.centre = window.below;
  window.below = oldest;
  read_slot(window.input, *window.below, window.centre->samples);
}

void interpolate_frame(const FrameData& frame, RecordStore& records, const Settings& settings,
                       InterpolationState& state) {
  if (settings.verbose) progress_begin("Interpolating:[");

  // Triples 0, 1 and 502..511 stay zero; the pixels are rewritten every row.
  state.row = RgbRow{};
  RowComponents& c = state.components;
  auto store_row = [&](int r) {
    if (settings.verbose && r % kRecordsPerStar == 0) progress_star();
    int16_t largest =
        balance_row(c.R, c.G, c.B, kImageWidth, settings, state.row.triples + kFirstPixelColumn);
    if (largest > state.peak) state.peak = largest;
    records.append(state.row);
  };
  if (settings.demosaic == Demosaic::fine) {
    const FineReconstruction fine(frame, state.slots);
    for (int r = 1; r <= kLastRow; ++r) {
      fine.row(r - 1, c);
      store_row(r);
    }
  } else {
    RowWindow window = open_row_window(frame, state.slots);
    for (int r = 1; r <= kLastRow; ++r) {
      interpolate_row(*window.above, *window.centre, *window.below, r, c);
      store_row(r);
      move_row_window(window);
    }
  }
  if (settings.verbose) progress_end();
}

}  // namespace framecast::huecast
