// The picture file formats greycast writes: the names of --format=F and the
// formats they select, for the program and the C interface's picture files.
#pragma once

#include "formats/picture_format.h"

namespace framecast::greycast {

inline constexpr FormatName kFormats[] = {{"bmp", PictureFormat::bmp},
                                          {"png", PictureFormat::png},
                                          {"pgm", PictureFormat::pnm},
                                          {"tiff", PictureFormat::tiff},
                                          {kJpegFormatName, PictureFormat::jpeg}};

}  // namespace framecast::greycast
