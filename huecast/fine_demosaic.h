// The fine colour reconstruction (--demosaic=fine).
//
// Each pixel's R, G and B are linear filters of the 11 x 11 photosites around
// it, one filter per mosaic phase (picture row and column parity), plus,
// where the neighbourhood holds structure, a correction over the 7 x 7
// photosites chosen by the structure's class; filters and corrections are
// trained together by least squares on photographs (bench/train_demosaic.py,
// coefficients in fine_filters.h):
//   C = (base sum + correction sum + 2^(shift-1)) >> shift
// each sum over its taps of coefficient x sample, C limited to 0..32767, in
// exact 32-bit integers (no sum can overflow: the coefficients' absolute
// sums are bounded, see fine_demosaic.cpp). A flat field comes back flat:
// every filter's coefficients over the photosites of one kind add up to the
// same share, at every phase, and every correction's to 0.
//
// The class of a pixel, 0..kFineClasses - 1, in exact integers: the luma L
// of a photosite is the sum of its 3 x 3 neighbourhood weighted 1 2 1 by
// 1 2 1 (every kind weighs 4 in it); gx = L(x + 1) - L(x - 1) and
// gy = L(y + 1) - L(y - 1); Sxx, Syy and Sxy are the sums of gx gx, gy gy and
// gx gy over the 5 x 5 pixels around. With d = Sxx - Syy, e = 2 Sxy and
// s = Sxx + Syy, the class is 0 (flat: no correction) when
// s < kFineFlatThreshold; else 1 + o, or 5 + o when 2 (d^2 + e^2) > s^2,
// with the orientation o = 0 when d >= |e|, 1 when -d >= |e|, 2 when e > 0,
// 3 otherwise.
//
// Photosites beyond the image (sensor rows 1..241, columns 2..501) are
// mirrored about the edge photosites, which keeps every photosite's kind:
// rows 0 and 242 and columns 0, 1 and 502..511 are never read. The rows are
// read as the classic pass's row window reads them, short reads included.
// Components come on the classic pass's scale, 64 per step of the model.
#pragma once

#include <cstdint>

#include "core/frame_data.h"
#include "core/zeroed.h"
#include "huecast/fine_filters.h"
#include "huecast/interpolation.h"

namespace framecast::huecast {

// The photosites of the image mirrored by kFineRadius on every side, each
// row split by picture column parity: half[0][y][i] is picture pixel
// x = 2 (i - kFineHalfMargin) of picture row y - kFineRadius (x and y mirrored
// into the image), half[1][y][i] pixel x + 1.
inline constexpr int kFineHalfMargin = (kFineRadius + 1) / 2;
inline constexpr int kFinePlaneRows = kImageRows + 2 * kFineRadius;
// The row loop works on blocks of kFineBlock pixels, the last one reading
// into the zero padding at the end of each half row.
inline constexpr int kFineBlock = 16;
inline constexpr int kFineBlockedPairs =
    (kImageWidth / 2 + kFineBlock - 1) / kFineBlock * kFineBlock;
inline constexpr int kFineHalfWidth = kFineBlockedPairs + 2 * kFineHalfMargin;

// The structure class of a pixel from its sums Sxx, Syy and Sxy (above).
constexpr uint8_t structure_class(int32_t sxx, int32_t syy, int32_t sxy) {
  constexpr int kOrientations = 4;
  const int64_t d = int64_t{sxx} - syy;
  const int64_t e = 2 * int64_t{sxy};
  const int64_t s = int64_t{sxx} + syy;
  if (s < kFineFlatThreshold) return 0;
  const int64_t abs_e = e < 0 ? -e : e;
  const int orientation = d >= abs_e ? 0 : (-d >= abs_e ? 1 : (e > 0 ? 2 : 3));
  const bool clear = 2 * (d * d + e * e) > s * s;
  return static_cast<uint8_t>(1 + orientation + (clear ? kOrientations : 0));
}

struct FinePlanes {
  int32_t half[2][kFinePlaneRows][kFineHalfWidth];
  uint8_t classes[kImageRows][kImageWidth];  // each pixel's structure class
};

class FineReconstruction {
 public:
  // Reads the frame's sensor rows 0..242 through a row window in `slots`.
  FineReconstruction(const FrameData& frame, WindowSlot (&slots)[3]);

  // The components of picture row y (0..240, sensor row y + 1), before balance.
  void row(int y, RowComponents& out) const;

  // The triple of picture row y, pixel x, before balance, as row() gives it.
  RgbTriple pixel(int y, int x) const;

 private:
  Zeroed<FinePlanes> planes_;
};

}  // namespace framecast::huecast
