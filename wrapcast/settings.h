#pragma once

#include <cstdint>

#include "core/frame_file.h"

namespace framecast::wrapcast {

struct Settings {
  FrameSettings frame;      // FrameKind from the name, mac_binary from -m
  int16_t header_mode = 0;  // -hN: 0 the plain header block, otherwise the Mac block
  int16_t verbose = 0;      // -v: print the settings report
};

}  // namespace framecast::wrapcast
