#pragma once

#include <cstdint>

#include "core/frame_file.h"

namespace framecast::greycast {

// The settings a caller sets besides the frame, in the option table's order,
// each as X(member, name in the C interface, option letter).
#define GREYCAST_SETTINGS_FIELDS(X) \
  X(small_image, small_image, 's')  \
  X(brightness, brightness, 'B')    \
  X(sharpen, sharpen, 'S')

// The settings a grey conversion takes; the program's own options (-v,
// --format) are in greycast/options.h.
struct Settings {
  FrameSettings frame;      // FrameKind from the name, mac_binary from -m
  int16_t brightness = 0;   // -Bn: offset added to every full-size grey value
  int16_t small_image = 0;  // -s: write the 332 x 241 image
  int16_t sharpen = 0;      // -S: apply the sharpening filter
};

}  // namespace framecast::greycast
