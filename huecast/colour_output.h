// The output pass: the records through the tone curve into the 500 x 361
// colour picture, the 241 rows stretched to 361 by the row expander.
#pragma once

#include <cstdint>

#include "common/expander.h"
#include "common/raster.h"
#include "huecast/gamma.h"
#include "huecast/record_store.h"
#include "huecast/settings.h"

namespace huecast {

inline constexpr int kPictureRowBytes = 3 * kImageWidth;  // 1500

struct OutputState {
  uint8_t picture_row[kPictureRowBytes] = {};
  uint8_t tone[kToneValues] = {};  // the tone curve for every value
  Expander expander;
};

// Follows the output pass: told once before the tone curve is made, then of
// each block of picture rows as it is made, so that a file can be written
// as the pass goes.
class PictureFollower {
 public:
  virtual ~PictureFollower() = default;
  virtual void starting(const Picture& picture) = 0;
  virtual void rows_made(const Picture& picture, int32_t first_row, int32_t rows) = 0;
};

// Maps the records through the tone curve into `picture`, telling
// `follower` (none when null). False when the memory for the gamma table
// can't be had.
bool make_colour_picture(RecordStore& records, int16_t low_i, int16_t high_i,
                         const Settings& settings, OutputState& state, Picture& picture,
                         PictureFollower* follower);

}  // namespace huecast
