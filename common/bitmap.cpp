/*
 * Serialises a BitmapLayout into the fixed 54-byte header, one field at a time at absolute file
 * offsets, with both size fields computed from the layout rather than stored in it.
 */
#include "common/bitmap.h"

#include <cstring>

#include "common/bytes.h"

namespace {

constexpr int kFileSizeOffset = 2;
constexpr int kPixelOffsetOffset = 10;
constexpr int kInfoSizeOffset = 14;
constexpr int kWidthOffset = 18;
constexpr int kHeightOffset = 22;
constexpr int kPlanesOffset = 26;
constexpr int kBitsOffset = 28;
constexpr int kImageSizeOffset = 34;
constexpr int kColoursUsedOffset = 46;
constexpr int kImportantColoursOffset = 50;
constexpr uint32_t kInfoHeaderBytes = 40;

}  // namespace

void make_bitmap_header(const BitmapLayout& layout, uint8_t header[kBitmapHeaderBytes]) {
  // Clearing first supplies the reserved, compression and resolution fields, which no later line
  // writes.
  std::memset(header, 0, kBitmapHeaderBytes);
  header[0] = 'B';
  header[1] = 'M';
  // With 12 row bytes, height 2 and pixel data at 54, this stores 54 + 24 = 78, and the image size
  // field below gets 24.
  put_le32(header + kFileSizeOffset, static_cast<uint32_t>(bitmap_file_bytes(layout)));
  put_le32(header + kPixelOffsetOffset, static_cast<uint32_t>(layout.pixel_data_start));
  put_le32(header + kInfoSizeOffset, kInfoHeaderBytes);
  put_le32(header + kWidthOffset, static_cast<uint32_t>(layout.width));
  put_le32(header + kHeightOffset, static_cast<uint32_t>(layout.height));
  put_le16(header + kPlanesOffset, 1);
  put_le16(header + kBitsOffset, static_cast<uint16_t>(layout.bits_per_pixel));
  put_le32(header + kImageSizeOffset, static_cast<uint32_t>(bitmap_pixel_bytes(layout)));
  put_le32(header + kColoursUsedOffset, static_cast<uint32_t>(layout.colours));
  put_le32(header + kImportantColoursOffset, static_cast<uint32_t>(layout.colours));
}
