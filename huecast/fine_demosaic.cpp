#include "huecast/fine_demosaic.h"

#include <algorithm>

#include "core/vector_clones.h"

namespace framecast::huecast {

namespace {

constexpr int kSide = 2 * kFineRadius + 1;
constexpr int32_t kRounding = int32_t{1} << (kFineShift - 1);
constexpr int kLastRow = kImageRows - 1;
constexpr int kLastColumn = kImageWidth - 1;
constexpr int kPairs = kImageWidth / 2;
constexpr int32_t kSampleMax = 255;

// No filter's sum can leave 32 bits: its coefficients' absolute values times
// the largest sample, plus the rounding, stay below 2^31.
constexpr bool sums_fit() {
  for (const auto& channels : kFineFilters) {
    for (const auto& taps : channels) {
      int64_t bound = kRounding;
      for (const int16_t c : taps) bound += kSampleMax * (c < 0 ? -int64_t{c} : int64_t{c});
      if (bound > INT32_MAX) return false;
    }
  }
  return true;
}
static_assert(sums_fit());

// A coordinate beyond 0..last mirrored about the edge, which keeps its parity.
constexpr int mirrored(int v, int last) {
  return v < 0 ? -v : (v > last ? 2 * last - v : v);
}

// Where picture column `column` (-kFineRadius..kImageWidth + kFineRadius - 1)
// lies in its half plane.
constexpr int half_index(int column) {
  const int parity = column & 1;
  return (column - parity) / 2 + kFineHalfMargin;
}

const int32_t* half_row(const FinePlanes& p, int column_parity, int plane_row) {
  return p.half[column_parity][plane_row];
}

// The one formula of a component from its filter's sum.
ALWAYS_INLINE int32_t fine_component(int32_t sum) {
  return std::clamp((sum + kRounding) >> kFineShift, int32_t{0}, int32_t{kComponentMax});
}

// The photosites of one row of pixels of one column parity: tap (dy, dx) of
// pixel 2j + parity is at(dy, dx)[j].
struct RowTaps {
  const FinePlanes& planes;
  int y;
  int parity;
  const int32_t* at(int dy, int dx) const {
    const int column = parity + dx;
    return half_row(planes, column & 1, y + kFineRadius + dy) + half_index(column);
  }
};

// The components of the pixels 2j + parity of a row, j = 0..249, and of
// the padding up to a whole number of blocks.
using HalfRow = int32_t[3][kFineBlockedPairs];

VECTOR_CLONES
void reconstruct_half_row(const RowTaps& taps, HalfRow& out) {
  const int phase = 2 * (taps.y & 1) + taps.parity;
  const int32_t* rows[kFineTaps];
  for (int t = 0; t < kFineTaps; ++t) {
    rows[t] = taps.at(t / kSide - kFineRadius, t % kSide - kFineRadius);
  }
  for (int c = 0; c < 3; ++c) {
    const int16_t* coefficients = kFineFilters[phase][c];
    // A block of pixels at a time, its sums kept in registers.
    for (int first = 0; first < kFineBlockedPairs; first += kFineBlock) {
      int32_t sums[kFineBlock] = {};
      for (int t = 0; t < kFineTaps; ++t) {
        const int32_t* s = rows[t] + first;
        const int32_t coefficient = coefficients[t];
        for (int i = 0; i < kFineBlock; ++i) sums[i] += coefficient * s[i];
      }
      for (int i = 0; i < kFineBlock; ++i) out[c][first + i] = fine_component(sums[i]);
    }
  }
}

}  // namespace

FineReconstruction::FineReconstruction(const FrameData& frame, WindowSlot (&slots)[3])
    : planes_(make_zeroed<FinePlanes>()) {
  FinePlanes& p = *planes_;
  RowWindow window = open_row_window(frame, slots);
  for (int y = -kFineRadius; y <= kLastRow + kFineRadius; ++y) {
    const int plane_row = y + kFineRadius;
    const int source = mirrored(y, kLastRow);
    if (source != y) continue;  // filled below, from the row it mirrors
    const uint8_t* samples = window.centre->samples + kFirstPixelColumn;
    for (int x = -kFineRadius; x <= kLastColumn + kFineRadius; ++x) {
      const int32_t s = samples[mirrored(x, kLastColumn)];
      p.half[x & 1][plane_row][half_index(x)] = s;
    }
    if (y < kLastRow) move_row_window(window);
  }
  for (int y = -kFineRadius; y <= kLastRow + kFineRadius; ++y) {
    const int source = mirrored(y, kLastRow);
    if (source == y) continue;
    for (auto& half : p.half) {
      std::copy_n(half[source + kFineRadius], kFineHalfWidth, half[y + kFineRadius]);
    }
  }
}

RgbTriple FineReconstruction::pixel(int y, int x) const {
  const FinePlanes& p = *planes_;
  auto site = [&](int dy, int dx) {
    const int column = x + dx;
    return half_row(p, column & 1, y + kFineRadius + dy)[half_index(column)];
  };
  const int phase = 2 * (y & 1) + (x & 1);
  int32_t components[3];
  for (int c = 0; c < 3; ++c) {
    int32_t sum = 0;
    for (int t = 0; t < kFineTaps; ++t) {
      sum += kFineFilters[phase][c][t] * site(t / kSide - kFineRadius, t % kSide - kFineRadius);
    }
    components[c] = fine_component(sum);
  }
  return {static_cast<int16_t>(components[0]), static_cast<int16_t>(components[1]),
          static_cast<int16_t>(components[2])};
}

void FineReconstruction::row(int y, RowComponents& out) const {
#ifdef FRAMECAST_SCALAR
  for (int x = 0; x < kImageWidth; ++x) {
    const RgbTriple t = pixel(y, x);
    out.R[x] = t.R;
    out.G[x] = t.G;
    out.B[x] = t.B;
  }
#else
  HalfRow half;
  for (int parity = 0; parity < 2; ++parity) {
    reconstruct_half_row(RowTaps{*planes_, y, parity}, half);
    for (int j = 0; j < kPairs; ++j) {
      out.R[2 * j + parity] = half[0][j];
      out.G[2 * j + parity] = half[1][j];
      out.B[2 * j + parity] = half[2][j];
    }
  }
#endif
}

}  // namespace framecast::huecast
