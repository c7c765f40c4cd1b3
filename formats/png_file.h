// PNG files, written with libpng: 8- or 16-bit samples, grey or RGB, not
// interlaced. The picture is tagged sRGB (an sRGB chunk with the gAMA and
// cHRM chunks that PNG readers expect beside it). Text
// chunks: "Software", "Title" (the source file's name), "Comment" (the
// command line), and when the creation time is known "Creation Time" in
// RFC 1123 form plus a tIME chunk. A text all ASCII goes in a tEXt chunk,
// other valid UTF-8 in an uncompressed iTXt chunk, any other bytes in a tEXt
// chunk as Latin-1. The EXIF block goes in an eXIf chunk and the XMP packet
// in an uncompressed iTXt chunk "XML:com.adobe.xmp" (photo_metadata.h).
#pragma once

#include <cstdint>

#include "core/buffer.h"
#include "core/raster.h"
#include "formats/picture_write.h"
#include "formats/provenance.h"

namespace framecast {

// Encodes `picture` into `bytes` (replacing their contents).
template <class Sample>
WriteStatus encode_png(const Raster<Sample>& picture, const Provenance& provenance,
                       ByteBuffer& bytes);

}  // namespace framecast
