#include "core/bitmap.h"

#include <cstddef>
#include <cstring>

#include "core/bytes.h"
#include "core/vector_clones.h"

namespace framecast {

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

// Colour pixels are stored blue, green, red.
VECTOR_CLONES
void reverse_channel_order(const uint8_t* __restrict rgb, uint8_t* __restrict bgr, int32_t pixels) {
  for (ptrdiff_t i = 0; i < pixels; ++i) {
    bgr[3 * i] = rgb[3 * i + 2];
    bgr[3 * i + 1] = rgb[3 * i + 1];
    bgr[3 * i + 2] = rgb[3 * i];
  }
}

}  // namespace

void make_bitmap_header(const BitmapLayout& layout, uint8_t header[kBitmapHeaderBytes]) {
  std::memset(header, 0, kBitmapHeaderBytes);
  header[0] = 'B';
  header[1] = 'M';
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

void store_bitmap_rows(const Picture& picture, int32_t first, int32_t count, uint8_t* stored) {
  const BitmapLayout layout = bitmap_layout_of(picture);
  const size_t row_samples = picture.row_samples();
  const size_t padding = static_cast<size_t>(layout.row_bytes) - row_samples;
  for (int32_t y = first + count - 1; y >= first; --y) {
    if (picture.channels == 3) {
      reverse_channel_order(picture.row(y), stored, picture.width);
    } else {
      std::memcpy(stored, picture.row(y), row_samples);
    }
    std::memset(stored + row_samples, 0, padding);
    stored += layout.row_bytes;
  }
}

int64_t stored_rows_offset(const BitmapLayout& layout, int32_t first, int32_t count) {
  return layout.pixel_data_start +
         static_cast<int64_t>(layout.row_bytes) * (layout.height - first - count);
}

void make_bitmap_head(const BitmapLayout& layout, uint8_t* head) {
  make_bitmap_header(layout, head);
  for (ptrdiff_t i = 0; i < layout.colours; ++i) {
    uint8_t* entry = head + kBitmapHeaderBytes + kPaletteEntryBytes * i;
    entry[0] = entry[1] = entry[2] = static_cast<uint8_t>(i);  // blue, green, red
    entry[3] = 0;
  }
}

ByteBuffer encode_bitmap(const Picture& picture) {
  const BitmapLayout layout = bitmap_layout_of(picture);
  ByteBuffer file(static_cast<size_t>(bitmap_file_bytes(layout)));
  make_bitmap_head(layout, file.data());
  store_bitmap_rows(picture, 0, picture.height, file.data() + layout.pixel_data_start);
  return file;
}

}  // namespace framecast
