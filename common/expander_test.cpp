#include "common/expander.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/testing.h"

namespace {

struct BlendCase {
  uint8_t a, b, upper, lower, half;
};

TEST(Blends, SixthsAndHalf) {
  const BlendCase cases[] = {
      {100, 100, 99, 101, 100}, {255, 255, 254, 255, 255}, {1, 1, 0, 2, 1},
      {6, 6, 6, 6, 6},          {200, 50, 174, 76, 125},   {253, 255, 252, 255, 254},
      {0, 255, 42, 213, 127},   {255, 0, 212, 43, 127},
  };
  for (const BlendCase& c : cases) {
    SixthsPair p = sixths_blend(c.a, c.b);
    EXPECT_EQ(p.upper, c.upper) << int(c.a) << "," << int(c.b);
    EXPECT_EQ(p.lower, c.lower) << int(c.a) << "," << int(c.b);
    EXPECT_EQ(half_blend(c.a, c.b), c.half);
  }
}

// Expands `rows` image rows of `length` bytes (row i filled with row_value(i))
// into a picture pre-filled with 0xEE, laid out as a bottom-up bitmap file's
// pixel rows after `start` bytes of 0xEE, and returns that file image.
testing_support::Bytes expand(int length, int32_t start, int rows, uint8_t (*row_value)(int)) {
  std::vector<uint8_t> picture(361 * static_cast<size_t>(length), 0xEE);
  Expander expander;
  begin_expanded_rows(expander, picture.data(), static_cast<int16_t>(length), 361);
  std::vector<uint8_t> row(length);
  for (int i = 0; i < rows; ++i) {
    std::fill(row.begin(), row.end(), row_value(i));
    put_expanded_row(expander, row.data());
  }
  if (rows == 241) finish_expanded_rows(expander);
  testing_support::Bytes file(static_cast<size_t>(start), 0xEE);
  for (int m = 361; m >= 1; --m) {
    const auto top = picture.begin() + static_cast<ptrdiff_t>(m - 1) * length;
    file.insert(file.end(), top, top + length);
  }
  return file;
}

// Row m (1..361, from the top of the image) of an expanded file.
uint8_t bitmap_row_value(const testing_support::Bytes& file, int length, int32_t start, int m) {
  return file[static_cast<size_t>(start) +
              static_cast<size_t>(361 - m) * static_cast<size_t>(length)];
}

TEST(RowExpander, FlatImageGivesTheRepeatingPattern) {
  auto file = expand(500, 1078, 241, [](int) -> uint8_t { return 100; });
  ASSERT_EQ(file.size(), 1078u + 361 * 500);
  for (int m = 1; m <= 360; ++m) {
    const uint8_t expected[] = {99, 101, 100};
    ASSERT_EQ(bitmap_row_value(file, 500, 1078, m), expected[(m - 1) % 3]) << m;
  }
  EXPECT_EQ(bitmap_row_value(file, 500, 1078, 361), 100);
  // Nothing before the pixel data is written; every pixel byte is.
  for (int i = 0; i < 1078; ++i) ASSERT_EQ(file[i], 0xEE) << i;
  for (size_t i = 1078; i < file.size(); ++i) ASSERT_NE(file[i], 0xEE) << i;
}

TEST(RowExpander, RowsLandAtTheirPositions) {
  // Row i holds 2i: each bitmap row reveals which rows it blends.
  auto file = expand(1500, 54, 241, [](int i) { return static_cast<uint8_t>(i); });
  for (int k = 0; k < 120; ++k) {
    SixthsPair p = sixths_blend(static_cast<uint8_t>(2 * k), static_cast<uint8_t>(2 * k + 1));
    ASSERT_EQ(bitmap_row_value(file, 1500, 54, 3 * k + 1), p.upper) << k;
    ASSERT_EQ(bitmap_row_value(file, 1500, 54, 3 * k + 2), p.lower) << k;
    ASSERT_EQ(bitmap_row_value(file, 1500, 54, 3 * k + 3),
              half_blend(static_cast<uint8_t>(2 * k + 1), static_cast<uint8_t>(2 * k + 2)))
        << k;
  }
  EXPECT_EQ(bitmap_row_value(file, 1500, 54, 361), 240);
  // The first pair lies at the end of the file, the upper row last.
  EXPECT_EQ(file[540054], sixths_blend(0, 1).upper);
  EXPECT_EQ(file[538554], sixths_blend(0, 1).lower);
  EXPECT_EQ(file[1554], half_blend(239, 240));
}

TEST(RowExpander, WritesNothingForTheFirstRowThenTwoRows) {
  auto one = expand(500, 1078, 1, [](int) -> uint8_t { return 7; });
  for (uint8_t b : one) ASSERT_EQ(b, 0xEE);
  auto two = expand(500, 1078, 2, [](int) -> uint8_t { return 7; });
  const size_t end = 1078 + 361 * 500;
  for (size_t i = 0; i < end - 1000; ++i) ASSERT_EQ(two[i], 0xEE) << i;
  for (size_t i = end - 1000; i < end; ++i) ASSERT_NE(two[i], 0xEE) << i;
}

}  // namespace
