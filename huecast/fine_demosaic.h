// The fine colour reconstruction (--demosaic=fine).
//
// Each pixel's R, G and B are linear filters of the 11 x 11 photosites around
// it, one filter per mosaic phase (picture row and column parity), trained
// by least squares on photographs (bench/train_demosaic.py, coefficients in
// fine_filters.h):
//   C = (sum over taps of coefficient x sample + 2^(shift-1)) >> shift
// limited to 0..32767, in exact 32-bit integers (no sum can overflow: the
// coefficients' absolute sums are bounded, see fine_demosaic.cpp). A flat
// field comes back flat: every filter's coefficients over the photosites of
// one kind add up to the same share, at every phase.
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

struct FinePlanes {
  int32_t half[2][kFinePlaneRows][kFineHalfWidth];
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
