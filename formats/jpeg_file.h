// JPEG files, written with libjpeg-turbo's libjpeg API: baseline, 8-bit
// samples, RGB as YCbCr without chroma subsampling (4:4:4: the pictures are
// small and their colour detail matters) or grey as one component, with
// Huffman tables optimised for the picture. After the SOI marker: APP1 with
// the EXIF block, APP1 with the XMP packet (photo_metadata.h), and the ICC
// profile in APP2 segments (sRGB, or the grey profile with sRGB's tone
// curve; srgb_profiles.h). No JFIF segment: EXIF takes its place.
#pragma once

#include <cstdint>
#include <vector>

#include "core/raster.h"
#include "formats/picture_format.h"
#include "formats/picture_write.h"
#include "formats/provenance.h"

namespace framecast {

// Encodes `picture` at `quality` (kLeastJpegQuality..kGreatestJpegQuality,
// else bad_quality) into `bytes` (replacing their contents).
WriteStatus encode_jpeg(const Picture& picture, const Provenance& provenance, int32_t quality,
                        ByteBuffer& bytes);

}  // namespace framecast
