#include "greycast/grey_convert.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "core/bitmap.h"
#include "core/bytes.h"
#include "testing/testing.h"

namespace framecast::greycast {
namespace {

using testing_support::Bytes;

struct PairCase {
  uint8_t a, b;
  int16_t brightness;
  uint8_t grey;
};

TEST(AveragePairs, MeanPlusBrightnessLimited) {
  const PairCase cases[] = {
      {0, 200, 0, 100}, {250, 255, 10, 255}, {250, 255, 0, 252},    {7, 8, -255, 0},
      {0, 0, 255, 255}, {3, 4, 32767, 255},  {255, 255, -32768, 0}, {100, 101, -20, 80},
  };
  for (const PairCase& c : cases) {
    const uint8_t source[2] = {c.a, c.b};
    uint8_t grey = 0;
    average_pairs(source, &grey, 1, c.brightness);
    EXPECT_EQ(grey, c.grey) << int(c.a) << "," << int(c.b) << " B" << c.brightness;
  }
}

TEST(ResampleRow, TwoValuesPerThreeSamples) {
  std::array<uint8_t, 512> row{};
  row[0] = 10, row[1] = 20, row[2] = 30, row[3] = 40;
  std::array<uint8_t, 332> out{};
  resample_row(row.data(), out.data(), 500);
  EXPECT_EQ(out[0], 15);
  EXPECT_EQ(out[1], 30);
  for (uint8_t v : {255, 1, 100}) {
    row.fill(v);
    resample_row(row.data(), out.data(), 500);
    for (int i = 0; i < 332; ++i) {
      const uint8_t expected = v == 255 ? (i % 2 ? 253 : 255) : v == 1 ? (i % 2 ? 0 : 1) : 100;
      ASSERT_EQ(out[i], expected) << int(v) << " at " << i;
    }
  }
}

TEST(SharpenRow, FivePointsWithVerticalNeighboursOneColumnLeft) {
  std::array<uint8_t, 500> previous, centre, next, out;
  previous.fill(100), centre.fill(100), next.fill(100);
  previous[10] = 200;
  sharpen_row(previous.data(), centre.data(), next.data(), out.data(), 500);
  EXPECT_EQ(out[11], 0);
  EXPECT_EQ(out[10], 100);
  EXPECT_EQ(out[12], 100);

  previous.fill(0), centre.fill(0), next.fill(0);
  centre[20] = 255;
  sharpen_row(previous.data(), centre.data(), next.data(), out.data(), 500);
  EXPECT_EQ(out[20], 255);
  previous.fill(255), centre.fill(255), next.fill(255);
  centre[20] = 0;
  centre[0] = 3, centre[499] = 4;
  sharpen_row(previous.data(), centre.data(), next.data(), out.data(), 500);
  EXPECT_EQ(out[20], 0);
  EXPECT_EQ(out[0], 3);  // the first and last values pass unchanged
  EXPECT_EQ(out[499], 4);
}

enum class Row { previous, centre, next };

struct TapCase {
  Row row;
  int offset;  // column of the raised value, relative to the output column
  uint8_t value;
};

// Raising one value of a flat 100 by 10 moves output j by the tap's
// coefficient times 10: 5 c[j] - c[j-1] - c[j+1] - p[j-1] - n[j-1].
TEST(SharpenRow, EachTapWithItsCoefficient) {
  const TapCase cases[] = {
      {Row::centre, 0, 150},  // 5 * 110 - 400
      {Row::centre, -1, 90},  // 500 - 110 - 300
      {Row::centre, 1, 90},    {Row::previous, -1, 90}, {Row::next, -1, 90},
      {Row::previous, 0, 100},  // the rest of the 3 x 3 block is not a tap
      {Row::previous, 1, 100}, {Row::next, 0, 100},     {Row::next, 1, 100},
  };
  constexpr int kWidth = 500;
  constexpr uint8_t kFlat = 100;
  constexpr uint8_t kRaised = 110;
  for (const TapCase& c : cases) {
    for (int j : {1, 250, kWidth - 2}) {  // the first, a middle and the last filtered value
      SCOPED_TRACE(testing::Message() << "row " << static_cast<int>(c.row) << " offset " << c.offset
                                      << " column " << j);
      std::array<uint8_t, kWidth> rows[3], out;
      for (auto& row : rows) row.fill(kFlat);
      rows[static_cast<int>(c.row)][j + c.offset] = kRaised;
      sharpen_row(rows[0].data(), rows[1].data(), rows[2].data(), out.data(), kWidth);
      EXPECT_EQ(out[j], c.value);
    }
  }
}

// Converts `frame` (an IMG file's bytes) and returns the bitmap.
Bytes convert(const Bytes& frame, Settings settings) {
  auto state = std::make_unique<GreyState>();
  Picture picture;
  convert_grey(frame_data_of_file(frame, settings.frame), settings, *state, picture);
  const ByteBuffer bitmap = encode_bitmap(picture);
  return Bytes(bitmap.begin(), bitmap.end());
}

Bytes flat_frame(uint8_t v) {
  return testing_support::make_frame({}, [v](int, int) { return v; });
}

TEST(ConvertFull, HeaderPaletteAndFlatPattern) {
  for (int16_t sharpen : {0, 1}) {
    Settings s;
    s.sharpen = sharpen;
    Bytes bmp = convert(flat_frame(100), s);
    ASSERT_EQ(bmp.size(), 181578u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(get_le32(&bmp[2]), 181578u);
    EXPECT_EQ(get_le32(&bmp[10]), 1078u);
    EXPECT_EQ(get_le32(&bmp[18]), 500u);
    EXPECT_EQ(get_le32(&bmp[22]), 361u);
    EXPECT_EQ(get_le16(&bmp[28]), 8);
    EXPECT_EQ(get_le32(&bmp[34]), 180500u);
    EXPECT_EQ(get_le32(&bmp[46]), 256u);
    EXPECT_EQ(get_le32(&bmp[50]), 256u);
    for (int i = 0; i < 256; ++i) {
      const uint8_t entry[4] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
      ASSERT_TRUE(std::equal(entry, entry + 4, &bmp[54 + 4 * i])) << i;
    }
    const uint8_t pattern[3] = {99, 101, 100};
    for (int m = 1; m <= 360; ++m) {
      const uint8_t* row = &bmp[1078 + (361 - m) * 500];
      for (int j = 0; j < 500; ++j) ASSERT_EQ(row[j], pattern[(m - 1) % 3]) << m << "," << j;
    }
    for (int j = 0; j < 500; ++j) ASSERT_EQ(bmp[1078 + j], 100);
  }
}

TEST(ConvertFull, OnlyCentreRowsAndBytesOneTo501Matter) {
  auto noise = [](int r, int k) { return static_cast<uint8_t>((r * 29 + k * 13 + r * k) % 256); };
  Bytes frame = testing_support::make_frame({}, noise);
  const Bytes expected = convert(frame, Settings{});
  for (int r = -1; r < 243; ++r) {
    uint8_t* row = &frame[5120 + 512 * (r + 1)];
    row[0] ^= 0xFF;
    for (int k = 502; k < 512; ++k) row[k] ^= 0x55;
  }
  for (int k = 0; k < 512; ++k) frame[5120 + 512 * 0 + k] ^= 0x0F;    // the block before row 0
  for (int k = 0; k < 512; ++k) frame[5120 + 512 * 243 + k] ^= 0x0F;  // sensor row 242
  EXPECT_EQ(convert(frame, Settings{}), expected);
}

TEST(ConvertFull, ShortFrameRepeatsTheLastRowRead) {
  auto rows = [](int r, int) { return static_cast<uint8_t>(r < 0 ? 0 : 10 + r); };
  Bytes frame = testing_support::make_frame({}, rows);
  // Keep sensor rows 0..99 and half of row 100.
  frame.resize(5632 + 100 * 512 + 256);
  Bytes bmp = convert(frame, Settings{});
  ASSERT_EQ(bmp.size(), 181578u);
  // The last image row (bottom of the file) comes from the buffer after the
  // last read: row 100's first half over row 99's second half.
  const uint8_t* last = &bmp[1078];
  EXPECT_EQ(last[0], 110);    // bytes 1 and 2: row 100
  EXPECT_EQ(last[499], 109);  // bytes 500 and 501: row 99
}

TEST(ConvertFull, FrameEndingBeforeRowZeroGivesBlack) {
  Bytes frame(1000, 0x77);  // not even the header: the buffer stays zero
  Bytes bmp = convert(frame, Settings{});
  ASSERT_EQ(bmp.size(), 181578u);
  for (size_t i = 1078; i < bmp.size(); ++i) ASSERT_EQ(bmp[i], 0) << i;
}

TEST(ConvertSmall, LayoutAndBrightnessIgnored) {
  auto noise = [](int r, int k) { return static_cast<uint8_t>((r * 7 + k * 3) % 256); };
  Bytes frame = testing_support::make_frame({}, noise);
  Settings s;
  s.small_image = 1;
  Bytes plain = convert(frame, s);
  ASSERT_EQ(plain.size(), 81090u);
  EXPECT_EQ(get_le32(&plain[2]), 81090u);
  EXPECT_EQ(get_le32(&plain[18]), 332u);
  EXPECT_EQ(get_le32(&plain[22]), 241u);
  EXPECT_EQ(get_le32(&plain[34]), 80012u);
  s.brightness = 77;
  EXPECT_EQ(convert(frame, s), plain);
  // The top row (sensor row 1) is stored last; byte 0 of the centre rows
  // enters the first column.
  EXPECT_EQ(plain[80758], (noise(1, 0) + noise(1, 1)) / 2);
  EXPECT_EQ(plain[1078], (noise(241, 0) + noise(241, 1)) / 2);
}

}  // namespace
}  // namespace framecast::greycast
