#include "huecast/fine_demosaic.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "core/vector_clones.h"

namespace framecast::huecast {

namespace {

constexpr int kSide = 2 * kFineRadius + 1;
constexpr int32_t kRounding = int32_t{1} << (kFineShift - 1);
constexpr int kLastRow = kImageRows - 1;
constexpr int kLastColumn = kImageWidth - 1;
constexpr int kPairs = kImageWidth / 2;
constexpr int32_t kSampleMax = 255;

constexpr int kCorrectionSide = 2 * kFineCorrectionRadius + 1;
static_assert(kFineCorrectionRadius <= kFineRadius);

template <size_t N>
constexpr int64_t absolute_sum(const int16_t (&taps)[N]) {
  int64_t sum = 0;
  for (const int16_t c : taps) sum += c < 0 ? -int64_t{c} : int64_t{c};
  return sum;
}

// No component's sum can leave 32 bits: the absolute values of its base
// filter's and of any one correction's coefficients times the largest
// sample, plus the rounding, stay below 2^31.
constexpr bool sums_fit() {
  for (int phase = 0; phase < 4; ++phase) {
    for (int c = 0; c < 3; ++c) {
      int64_t correction = 0;
      for (const auto& by_class : kFineCorrections[phase]) {
        correction = std::max(correction, absolute_sum(by_class[c]));
      }
      const int64_t bound =
          kRounding + kSampleMax * (absolute_sum(kFineFilters[phase][c]) + correction);
      if (bound > INT32_MAX) return false;
    }
  }
  return true;
}
static_assert(sums_fit());

// The structure tensor's reach: the products of the gradients are summed
// kBoxRadius pixels around, the gradients reach one pixel of luma further
// and the luma one photosite further still, within the planes' margin.
constexpr int kBoxRadius = 2;
constexpr int kBoxSide = 2 * kBoxRadius + 1;
constexpr int kLumaMargin = kBoxRadius + 1;
constexpr int kSiteMargin = kLumaMargin + 1;
static_assert(kSiteMargin <= kFineRadius);
constexpr int kSiteColumns = kImageWidth + 2 * kSiteMargin;
constexpr int kSiteRows = kImageRows + 2 * kSiteMargin;
constexpr int kLumaColumns = kImageWidth + 2 * kLumaMargin;
constexpr int kLumaRows = kImageRows + 2 * kLumaMargin;
constexpr int kProductColumns = kImageWidth + 2 * kBoxRadius;
constexpr int kProductRows = kImageRows + 2 * kBoxRadius;
// A luma is at most 16 x 255 and so a gradient too: every box sum of their
// products stays within 32 bits (structure_class squares them in 64).
constexpr int64_t kLargestGradient = int64_t{16} * kSampleMax;
static_assert(int64_t{kBoxSide} * kBoxSide * kLargestGradient * kLargestGradient <= INT32_MAX);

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

// The photosite of picture row y, column x, mirrored as the planes hold it.
int32_t site_at(const FinePlanes& p, int y, int x) {
  return half_row(p, x & 1, y + kFineRadius)[half_index(x)];
}

// The sums Sxx, Syy and Sxy of one row of pixels across kBoxSide pixels.
struct RowProducts {
  int32_t xx[kImageWidth];
  int32_t yy[kImageWidth];
  int32_t xy[kImageWidth];
};

// Every pixel's structure class into p.classes (fine_demosaic.h). The
// weighted sums are taken one direction at a time and the box sums row by
// row, the last kBoxSide rows' kept in a ring.
VECTOR_CLONES
void classify(FinePlanes& p) {
  std::vector<int32_t> sites(size_t{kSiteRows} * kSiteColumns);
  for (int y = 0; y < kSiteRows; ++y) {
    for (int x = 0; x < kSiteColumns; ++x) {
      sites[size_t(y) * kSiteColumns + size_t(x)] = site_at(p, y - kSiteMargin, x - kSiteMargin);
    }
  }
  // luma[y][x] of pixel (x - kLumaMargin, y - kLumaMargin): 1 2 1 down, then across.
  std::vector<int32_t> luma(size_t{kLumaRows} * kLumaColumns);
  int32_t down[kSiteColumns];
  for (int y = 0; y < kLumaRows; ++y) {
    const int32_t* above = &sites[size_t(y) * kSiteColumns];
    const int32_t* centre = above + kSiteColumns;
    const int32_t* below = centre + kSiteColumns;
    for (int x = 0; x < kSiteColumns; ++x) down[x] = above[x] + 2 * centre[x] + below[x];
    int32_t* out = &luma[size_t(y) * kLumaColumns];
    for (int x = 0; x < kLumaColumns; ++x) out[x] = down[x] + 2 * down[x + 1] + down[x + 2];
  }
  std::vector<RowProducts> ring(kBoxSide);
  int32_t xx[kProductColumns];
  int32_t yy[kProductColumns];
  int32_t xy[kProductColumns];
  for (int row = 0; row < kProductRows; ++row) {  // pixel row row - kBoxRadius
    const int32_t* centre = &luma[size_t(row + 1) * kLumaColumns + 1];
    const int32_t* above = centre - kLumaColumns;
    const int32_t* below = centre + kLumaColumns;
    for (int x = 0; x < kProductColumns; ++x) {  // pixel x - kBoxRadius
      const int32_t gx = centre[x + 1] - centre[x - 1];
      const int32_t gy = below[x] - above[x];
      xx[x] = gx * gx;
      yy[x] = gy * gy;
      xy[x] = gx * gy;
    }
    RowProducts& across = ring[size_t(row % kBoxSide)];
    for (int x = 0; x < kImageWidth; ++x) {
      int32_t sxx = 0;
      int32_t syy = 0;
      int32_t sxy = 0;
      for (int i = 0; i < kBoxSide; ++i) {
        sxx += xx[x + i];
        syy += yy[x + i];
        sxy += xy[x + i];
      }
      across.xx[x] = sxx;
      across.yy[x] = syy;
      across.xy[x] = sxy;
    }
    if (row < kBoxSide - 1) continue;
    const int y = row - 2 * kBoxRadius;  // the pixel row whose box is complete
    for (int x = 0; x < kImageWidth; ++x) {
      int32_t sxx = 0;
      int32_t syy = 0;
      int32_t sxy = 0;
      for (const RowProducts& r : ring) {
        sxx += r.xx[x];
        syy += r.yy[x];
        sxy += r.xy[x];
      }
      p.classes[y][x] = structure_class(sxx, syy, sxy);
    }
  }
}

// Adds the correction of class `cls` (1..) at `phase` to the sums of R, G
// and B, site(t) being the photosite under its tap t.
template <class Site>
ALWAYS_INLINE void add_correction(int phase, int cls, const Site& site, int32_t (&sums)[3]) {
  const auto& coefficients = kFineCorrections[phase][cls - 1];
  for (int t = 0; t < kFineCorrectionTaps; ++t) {
    const int32_t s = site(t);
    for (int c = 0; c < 3; ++c) sums[c] += coefficients[c][t] * s;
  }
}

// Tap t of a correction's window, as (dy, dx) from its centre.
constexpr int correction_dy(int t) {
  return t / kCorrectionSide - kFineCorrectionRadius;
}
constexpr int correction_dx(int t) {
  return t % kCorrectionSide - kFineCorrectionRadius;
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

// The base filters' sums of the pixels 2j + parity of a row, j = 0..249,
// and of the padding up to a whole number of blocks.
using HalfRow = int32_t[3][kFineBlockedPairs];

VECTOR_CLONES
void base_half_row(const RowTaps& taps, HalfRow& out) {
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
      for (int i = 0; i < kFineBlock; ++i) out[c][first + i] = sums[i];
    }
  }
}

// The corrections are taken in blocks of fewer pixels than the base
// filters: a block computes each class found in it for all its pixels, and
// smaller blocks find fewer classes that only some of their pixels have.
constexpr int kCorrectionBlock = 8;
static_assert(kFineBlockedPairs % kCorrectionBlock == 0);
// A block's sums as one vector of the compiler's (GCC's and clang's vector
// extension): the loop over the classes found keeps them in a register.
using CorrectionLanes = int32_t __attribute__((vector_size(kCorrectionBlock * sizeof(int32_t))));

// The corrections' coefficients as 32-bit values, which the block loop
// multiplies by without widening each.
struct WideCorrections {
  int32_t of[4][kFineClasses - 1][3][kFineCorrectionTaps];
};
constexpr WideCorrections widened() {
  WideCorrections wide{};
  for (int p = 0; p < 4; ++p) {
    for (int k = 0; k < kFineClasses - 1; ++k) {
      for (int c = 0; c < 3; ++c) {
        for (int t = 0; t < kFineCorrectionTaps; ++t) {
          wide.of[p][k][c][t] = kFineCorrections[p][k][c][t];
        }
      }
    }
  }
  return wide;
}
constexpr WideCorrections kWideCorrections = widened();

// The classes of the pixels 2j + parity of a row, 0 in the padding.
using HalfClasses = uint8_t[kFineBlockedPairs];
static_assert(kFineClasses <= 32);  // a block's classes are bits of a word

// Adds to each pixel's base sums its class's correction: a block of pixels
// at a time, each class found in the block for the whole block, taken where
// it is the pixel's.
VECTOR_CLONES
void correct_half_row(const RowTaps& taps, const HalfClasses& classes, HalfRow& sums) {
  const int phase = 2 * (taps.y & 1) + taps.parity;
  const int32_t* rows[kFineCorrectionTaps];
  for (int t = 0; t < kFineCorrectionTaps; ++t) {
    rows[t] = taps.at(correction_dy(t), correction_dx(t));
  }
  for (int first = 0; first < kFineBlockedPairs; first += kCorrectionBlock) {
    uint32_t found = 0;
    CorrectionLanes block_classes;
    for (int i = 0; i < kCorrectionBlock; ++i) {
      found |= uint32_t{1} << classes[first + i];
      block_classes[i] = classes[first + i];
    }
    found &= ~uint32_t{1};  // the flat class has no correction
    if (found == 0) continue;
    CorrectionLanes corrected[3];
    for (int c = 0; c < 3; ++c) std::memcpy(&corrected[c], &sums[c][first], sizeof corrected[c]);
    while (found != 0) {
      const int cls = std::countr_zero(found);
      found &= found - 1;
      const auto& coefficients = kWideCorrections.of[phase][cls - 1];
      CorrectionLanes block[3] = {};
      for (int t = 0; t < kFineCorrectionTaps; ++t) {
        CorrectionLanes s;
        std::memcpy(&s, rows[t] + first, sizeof s);
        for (int c = 0; c < 3; ++c) block[c] += coefficients[c][t] * s;
      }
      const CorrectionLanes taken = block_classes == cls;  // all ones where it is the pixel's
      for (int c = 0; c < 3; ++c) corrected[c] += block[c] & taken;
    }
    for (int c = 0; c < 3; ++c) std::memcpy(&sums[c][first], &corrected[c], sizeof corrected[c]);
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
  classify(p);
}

RgbTriple FineReconstruction::pixel(int y, int x) const {
  const FinePlanes& p = *planes_;
  auto site = [&](int dy, int dx) { return site_at(p, y + dy, x + dx); };
  const int phase = 2 * (y & 1) + (x & 1);
  int32_t sums[3] = {};
  for (int c = 0; c < 3; ++c) {
    for (int t = 0; t < kFineTaps; ++t) {
      sums[c] += kFineFilters[phase][c][t] * site(t / kSide - kFineRadius, t % kSide - kFineRadius);
    }
  }
  if (const int cls = p.classes[y][x]; cls != 0) {
    add_correction(
        phase, cls, [&](int t) { return site(correction_dy(t), correction_dx(t)); }, sums);
  }
  return {static_cast<int16_t>(fine_component(sums[0])),
          static_cast<int16_t>(fine_component(sums[1])),
          static_cast<int16_t>(fine_component(sums[2]))};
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
  const FinePlanes& p = *planes_;
  HalfRow half;
  HalfClasses classes = {};
  for (int parity = 0; parity < 2; ++parity) {
    const RowTaps taps{p, y, parity};
    base_half_row(taps, half);
    for (int j = 0; j < kPairs; ++j) classes[j] = p.classes[y][2 * j + parity];
    correct_half_row(taps, classes, half);
    for (int j = 0; j < kPairs; ++j) {
      out.R[2 * j + parity] = fine_component(half[0][j]);
      out.G[2 * j + parity] = fine_component(half[1][j]);
      out.B[2 * j + parity] = fine_component(half[2][j]);
    }
  }
#endif
}

}  // namespace framecast::huecast
