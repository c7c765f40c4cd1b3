#pragma once

#include <cstdint>

#include "core/frame_file.h"

namespace framecast::wrapcast {

// The settings a caller sets besides the frame, each as X(member, name in
// the C interface, option letter).
#define WRAPCAST_SETTINGS_FIELDS(X) X(header_mode, header_mode, 'h')

// The settings a re-wrap takes; the program's own option -v is in
// wrapcast/options.h.
struct Settings {
  FrameSettings frame;      // FrameKind from the name, mac_binary from -m
  int16_t header_mode = 0;  // -hN: 0 the plain header block, otherwise the Mac block
};

}  // namespace framecast::wrapcast
