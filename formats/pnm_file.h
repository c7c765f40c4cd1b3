// Binary Netpbm files: PGM (P5) for grey pictures, PPM (P6) for RGB.
//
//   "P5\n" or "P6\n"
//   "# Software: <software>\n"        the provenance as comment lines, each
//   "# Source: <source>\n"             left out when its text is empty; a
//   "# Command: <command>\n"           line break (LF, CR or CR LF) within a
//   "# Created: YYYY-MM-DD HH:MM:SS\n" text continues on a further "# " line
//   "<width> <height>\n"              decimal
//   "<maxval>\n"                      255 (8-bit samples) or 65535 (16-bit)
//   samples: top row first, pixels left to right, R G B in a PPM pixel;
//   16-bit samples big-endian
#pragma once

#include <cstdint>
#include <vector>

#include "core/raster.h"
#include "formats/picture_write.h"
#include "formats/provenance.h"

namespace framecast {

// Encodes `picture` into `bytes` (replacing their contents).
WriteStatus encode_pnm(const Picture& picture, const Provenance& provenance,
                       std::vector<uint8_t>& bytes);
WriteStatus encode_pnm(const Picture16& picture, const Provenance& provenance,
                       std::vector<uint8_t>& bytes);

}  // namespace framecast
