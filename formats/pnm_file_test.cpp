/*
 * Encodes tiny pictures and compares the header text and the sample bytes with values written out
 * by hand. Each test asserts the total size first, so the indexing and iterator arithmetic after
 * the header stay within the buffer.
 */
#include "formats/pnm_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/buffer.h"

namespace framecast {

namespace {

std::string as_text(const ByteBuffer& bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST(EncodePnm, GreyWithProvenance) {
  Picture picture(3, 1, 1);
  picture.samples = {0, 128, 255};
  Provenance provenance{
      "greycast 1.1", "A.IMG", "greycast A.IMG", CreationTime{1996, 2, 9, 7, 5, 3}, {}};
  ByteBuffer bytes;
  ASSERT_TRUE(encode_pnm(picture, provenance, bytes).ok());
  const std::string header =
      "P5\n# Software: greycast 1.1\n# Source: A.IMG\n# Command: greycast A.IMG\n"
      "# Created: 1996-02-09 07:05:03\n3 1\n255\n";
  ASSERT_EQ(bytes.size(), header.size() + 3);
  EXPECT_EQ(as_text(bytes).substr(0, header.size()), header);
  EXPECT_EQ(bytes[header.size()], 0);
  EXPECT_EQ(bytes[header.size() + 1], 128);
  EXPECT_EQ(bytes[header.size() + 2], 255);
}

// Six samples of two bytes make the 12 bytes after the header. Values such as 0x00FF and 0xFF00
// would show swapped bytes, and with no texts and no time the size line follows the magic
// directly.
TEST(EncodePnm, Rgb16IsBigEndianAndEmptyTextsAreLeftOut) {
  Picture16 picture(1, 2, 3);
  picture.samples = {0x0102, 0xA0B0, 0xFFFF, 0, 0x00FF, 0xFF00};
  ByteBuffer bytes;
  ASSERT_TRUE(encode_pnm(picture, {"", "", "", {}, {}}, bytes).ok());
  const std::string header = "P6\n1 2\n65535\n";
  ASSERT_EQ(bytes.size(), header.size() + 12);
  EXPECT_EQ(as_text(bytes).substr(0, header.size()), header);
  const std::vector<uint8_t> samples(bytes.begin() + static_cast<long>(header.size()), bytes.end());
  EXPECT_EQ(samples, (std::vector<uint8_t>{0x01, 0x02, 0xA0, 0xB0, 0xFF, 0xFF, 0x00, 0x00, 0x00,
                                           0xFF, 0xFF, 0x00}));
}

// Covers both a lone LF and a CR LF pair; the pair must give one new comment line, not two.
TEST(EncodePnm, LineBreaksInATextStartNewCommentLines) {
  Picture picture(1, 1, 3);
  Provenance provenance{"", "two\nlines", "a\r\nb", {}, {}};
  ByteBuffer bytes;
  ASSERT_TRUE(encode_pnm(picture, provenance, bytes).ok());
  const std::string header = "P6\n# Source: two\n# lines\n# Command: a\n# b\n1 1\n255\n";
  ASSERT_EQ(bytes.size(), header.size() + 3);
  EXPECT_EQ(as_text(bytes).substr(0, header.size()), header);
}

}  // namespace

}  // namespace framecast
