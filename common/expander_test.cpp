#include "common/expander.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "common/file_io.h"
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
// into a file pre-filled with 0xEE, and returns the file.
testing_support::Bytes expand(int length, int32_t start, int rows, uint8_t (*row_value)(int)) {
  testing_support::TempDir dir;
  const int32_t size = start + 361 * length;
  testing_support::write_file(dir.path("bmp"), testing_support::Bytes(size, 0xEE));
  File out;
  out.name = dir.path("bmp");
  out.fd = ::open(out.name.c_str(), O_WRONLY);
  Expander expander;
  begin_bitmap_rows(expander, static_cast<int16_t>(length), start, 361);
  std::vector<uint8_t> row(length);
  for (int i = 0; i < rows; ++i) {
    std::fill(row.begin(), row.end(), row_value(i));
    put_bitmap_row(expander, out, row.data());
  }
  if (rows == 241) finish_bitmap_rows(expander, out);
  return testing_support::read_file(dir.path("bmp"));
}

// Row m (1..361, from the top of the image) of an expanded file.
uint8_t bitmap_row_value(const testing_support::Bytes& file, int length, int32_t start, int m) {
  return file[static_cast<size_t>(start + (361 - m) * length)];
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
