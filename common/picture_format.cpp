/*
 * Maps format names to formats, and formats to file extensions and encoders. The bitmap case
 * leaves each switch and is handled after it, so those functions return a value on every path.
 */
#include "common/picture_format.h"

#include <span>

#include "common/bitmap.h"
#include "common/png_file.h"
#include "common/pnm_file.h"
#include "common/tiff_file.h"

// The match is exact, case included, and the first matching entry wins; without one, `format`
// keeps its old value.
bool find_format(std::span<const FormatName> table, std::string_view name, PictureFormat& format) {
  for (const FormatName& entry : table) {
    if (entry.name == name) {
      format = entry.format;
      return true;
    }
  }
  return false;
}

std::string_view format_extension(PictureFormat format, int32_t channels) {
  switch (format) {
    case PictureFormat::png:
      return ".PNG";
    case PictureFormat::pnm:
      return channels == 1 ? ".PGM" : ".PPM";
    case PictureFormat::tiff:
      return ".TIF";
    case PictureFormat::bmp:
      break;
  }
  return ".BMP";
}

WriteStatus encode_picture(const Picture& picture, PictureFormat format,
                           const Provenance& provenance, std::vector<uint8_t>& bytes) {
  switch (format) {
    case PictureFormat::png:
      return encode_png(picture, provenance, bytes);
    case PictureFormat::pnm:
      return encode_pnm(picture, provenance, bytes);
    case PictureFormat::tiff:
      return encode_tiff(picture, provenance, bytes);
    case PictureFormat::bmp:
      break;
  }
  const ByteBuffer bitmap = encode_bitmap(picture);
  // The other encoders fill `bytes` themselves; the bitmap arrives in its own buffer and is
  // copied, replacing what `bytes` held.
  bytes.assign(bitmap.begin(), bitmap.end());
  return {};
}
