/*
 * Converts rows to and from their little-endian record image. Little-endian machines copy the
 * bytes whole, others go component by component, and both give the same image.
 */
#include "huecast/rgb.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "core/bytes.h"

namespace framecast::huecast {

// The whole-row copies need triples without padding: 6 * 512 = 3072 bytes.
static_assert(sizeof(RgbTriple) == 6 && sizeof(RgbRow) == kRecordBytes);

void record_from_row(const RgbRow& row, uint8_t record[kRecordBytes]) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(record, row.triples, kRecordBytes);
  } else {
    for (ptrdiff_t k = 0; k < kRowTriples; ++k) {
      const RgbTriple& t = row.triples[k];
      // Triple 2, the first pixel, has R at byte 12, G at 14 and B at 16.
      put_le16(record + 6 * k, static_cast<uint16_t>(t.R));
      put_le16(record + 6 * k + 2, static_cast<uint16_t>(t.G));
      put_le16(record + 6 * k + 4, static_cast<uint16_t>(t.B));
    }
  }
}

void row_from_record(const uint8_t record[kRecordBytes], RgbRow& row) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(row.triples, record, kRecordBytes);
  } else {
    for (ptrdiff_t k = 0; k < kRowTriples; ++k) {
      RgbTriple& t = row.triples[k];
      t.R = static_cast<int16_t>(get_le16(record + 6 * k));
      t.G = static_cast<int16_t>(get_le16(record + 6 * k + 2));
      t.B = static_cast<int16_t>(get_le16(record + 6 * k + 4));
    }
  }
}

const uint8_t* record_bytes(const RgbRow& row, uint8_t scratch[kRecordBytes]) {
  if constexpr (std::endian::native == std::endian::little) {
    // No copy is made: the pointer is valid only while row exists, and it shows later changes to
    // row.
    return reinterpret_cast<const uint8_t*>(row.triples);
  } else {
    record_from_row(row, scratch);
    return scratch;
  }
}

}  // namespace framecast::huecast
