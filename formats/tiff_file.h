// TIFF files, written with libtiff: classic TIFF in the machine's byte
// order, one image, 8- or 16-bit samples, grey (MinIsBlack) or RGB (pixels
// interleaved), in strips compressed with Adobe Deflate after horizontal
// differencing (Predictor 2). Tags besides the image structure:
//
//   269 DocumentName      the source file's name
//   270 ImageDescription  the command line
//   282, 283, 296         72 pixels per inch (no physical size is known)
//   305 Software          program name and suite version
//   306 DateTime          "YYYY:MM:DD HH:MM:SS", when the creation time is known
//   700 XMP               the XMP packet (photo_metadata.h)
//   34665 Exif IFD        ExifVersion, FlashpixVersion, ColorSpace sRGB and,
//                         when the creation time is known, DateTimeOriginal
//                         and DateTimeDigitized (not the pixel dimensions,
//                         which EXIF leaves to TIFF's own tags); written
//                         before the image's IFD
//   34675 ICC Profile     sRGB for RGB; for grey a grey profile with sRGB's
//                         tone curve (srgb_profiles.h)
//
// An empty text leaves its tag out; texts are stored as given (ASCII, or
// UTF-8 bytes as many readers accept).
#pragma once

#include <cstdint>

#include "core/buffer.h"
#include "core/raster.h"
#include "formats/picture_write.h"
#include "formats/provenance.h"

namespace framecast {

// Encodes `picture` into `bytes` (replacing their contents).
template <class Sample>
WriteStatus encode_tiff(const Raster<Sample>& picture, const Provenance& provenance,
                        ByteBuffer& bytes);

}  // namespace framecast
