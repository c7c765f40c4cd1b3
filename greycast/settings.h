#pragma once

#include <cstdint>

#include "core/frame_file.h"
#include "formats/picture_format.h"

namespace framecast::greycast {

struct Settings {
  FrameSettings frame;                        // FrameKind from the name, mac_binary from -m
  int16_t verbose = 0;                        // -v: print the settings report
  int16_t brightness = 0;                     // -Bn: offset added to every full-size grey value
  int16_t small_image = 0;                    // -s: write the 332 x 241 image
  int16_t sharpen = 0;                        // -S: apply the sharpening filter
  PictureFormat format = PictureFormat::bmp;  // --format=F: the output file's format
  FormatChoice format_choice;                 // --format given, --quality=Q
};

// The names of --format=F and the formats they select.
inline constexpr FormatName kFormats[] = {{"bmp", PictureFormat::bmp},
                                          {"png", PictureFormat::png},
                                          {"pgm", PictureFormat::pnm},
                                          {"tiff", PictureFormat::tiff},
                                          {kJpegFormatName, PictureFormat::jpeg}};

}  // namespace framecast::greycast
