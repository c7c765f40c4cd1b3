/*
 * Pins the CRC routine to known results and shows which header bytes the header's CRC depends on.
 */
#include "common/macbinary.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace macbinary {
namespace {

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(Crc16Xmodem, CheckValues) {
  EXPECT_EQ(crc16_xmodem(bytes_of("123456789")), 0x31C3);
  EXPECT_EQ(crc16_xmodem(bytes_of("A")), 0x58E5);
  // With no bytes the CRC stays at its starting value, 0.
  EXPECT_EQ(crc16_xmodem({}), 0);
}

TEST(HeaderCrc, CoversBytes0To123Only) {
  std::array<uint8_t, 128> header{};
  header[kNameLength] = 1;
  header[kName] = 'f';
  uint16_t crc = header_crc(header);
  EXPECT_EQ(crc, crc16_xmodem(std::span(header).first(124)));
  header[124] = 0xAB;  // the CRC itself and the two bytes after it
  header[127] = 0xCD;
  EXPECT_EQ(header_crc(header), crc);
  // Byte 123 is the last one covered; changing it from 0 must show, while the changes at 124 and
  // 127 did not.
  header[123] = kVersionII;
  EXPECT_NE(header_crc(header), crc);
}

}  // namespace
}  // namespace macbinary
