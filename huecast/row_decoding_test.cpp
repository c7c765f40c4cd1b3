#include "huecast/row_decoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

namespace framecast::huecast {
namespace {

using Row = std::array<uint8_t, kSensorRowBytes>;

PartnerRow decode(const Row& row) {
  PartnerRow partners;
  decode_sensor_row(row.data(), partners);
  return partners;
}

Row flat(uint8_t v) {
  Row row;
  row.fill(v);
  return row;
}

struct FlatCase {
  uint8_t value;
  int16_t first, odd, even, at500, last;
};

TEST(DecodeSensorRow, FlatRowsComeBackShiftedByTruncatedRatios) {
  const FlatCase cases[] = {
      {100, 6400, 6144, 6554, 6349, 6400},
      {255, 16320, 15667, 16712, 16189, 16320},
  };
  for (const FlatCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.value));
    PartnerRow e = decode(flat(c.value));
    EXPECT_EQ(e.e[2], c.first);
    for (int k = 3; k <= 499; k += 2) ASSERT_EQ(e.e[k], c.odd) << k;
    for (int k = 4; k <= 498; k += 2) ASSERT_EQ(e.e[k], c.even) << k;
    EXPECT_EQ(e.e[500], c.at500);
    EXPECT_EQ(e.e[501], c.last);
  }
}

TEST(DecodeSensorRow, TinyRatioTermsTruncateToZero) {
  Row row;
  for (int k = 0; k < kSensorRowBytes; ++k) row[k] = (k % 2 == 0) ? 255 : 8;
  PartnerRow e = decode(row);
  EXPECT_EQ(e.e[2], 512);
  for (int k = 3; k <= 499; k += 2) ASSERT_EQ(e.e[k], 16318) << k;
  for (int k = 4; k <= 500; k += 2) ASSERT_EQ(e.e[k], 0) << k;
  EXPECT_EQ(e.e[501], 16320);
}

TEST(DecodeSensorRow, ZeroDivisorsCountAsZeroAndLargeResultsAreCapped) {
  // A black row: every divisor is 0.
  PartnerRow black = decode(flat(0));
  for (int k = 2; k <= 501; ++k) ASSERT_EQ(black.e[k], 0) << k;

  // Bright odd columns between even columns alternating 255 and 0: the odd
  // estimates come out small beside their samples, and the bright even
  // columns refined from them (64 x 255 x 2.048 = 33423) are capped.
  Row row;
  for (int k = 0; k < kSensorRowBytes; ++k) row[k] = (k % 2 != 0 || k % 4 == 2) ? 255 : 0;
  row[3] = 0;  // and an odd estimate of exactly 0 as a divisor
  PartnerRow e = decode(row);
  for (int k = 2; k <= 501; ++k) {
    ASSERT_GE(e.e[k], 0) << k;
  }
  EXPECT_EQ(e.e[10], 32767);
}

TEST(DecodeSensorRow, OnlyBytesOneToFiveHundredAndOneMatter) {
  Row base = flat(90);
  for (int k = 0; k < kSensorRowBytes; ++k) base[k] = static_cast<uint8_t>(30 + (k * 7) % 200);
  PartnerRow expected = decode(base);
  Row changed = base;
  for (int k : {0, 1, 502, 503, 511}) changed[k] ^= 0xFF;
  PartnerRow e = decode(changed);
  for (int k = 2; k <= 501; ++k) ASSERT_EQ(e.e[k], expected.e[k]) << k;

  // Column 2 reaches only E[3] and E[4].
  changed = base;
  changed[2] = static_cast<uint8_t>(base[2] + 50);
  e = decode(changed);
  for (int k = 2; k <= 501; ++k) {
    if (k == 3 || k == 4) continue;
    ASSERT_EQ(e.e[k], expected.e[k]) << k;
  }
  EXPECT_NE(e.e[3], expected.e[3]);
}

// The decoding as the formulas state it, one column at a time in 64 bits.
PartnerRow decode_by_formula(const Row& d) {
  PartnerRow p;
  int16_t* e = p.e;
  e[2] = static_cast<int16_t>(64 * d[3]);
  for (int k = 3; k <= 500; ++k) e[k] = static_cast<int16_t>(32 * (d[k - 1] + d[k + 1]));
  e[501] = static_cast<int16_t>(64 * d[500]);
  auto term = [&](int j) -> int64_t { return e[j] == 0 ? 0 : (1000 * int64_t{d[j]}) / e[j]; };
  for (int first : {3, 4}) {
    for (int j = first; j <= first + 496; j += 2) {
      int64_t t = ((term(j - 1) + term(j + 1)) * d[j] * 2048 + 500) / 1000;
      e[j] = static_cast<int16_t>(std::min<int64_t>(t, 32767));
    }
  }
  return p;
}

TEST(DecodeSensorRow, MatchesTheFormulasOnRandomRows) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    Row row;
    for (uint8_t& v : row) {
      // Mixes of zeros (zero estimates), full scale and noise.
      switch (round % 3) {
        case 0:
          v = static_cast<uint8_t>(random());
          break;
        case 1:
          v = (random() % 3 == 0) ? 0 : static_cast<uint8_t>(random());
          break;
        default:
          v = (random() % 2) ? 255 : static_cast<uint8_t>(random() % 4);
          break;
      }
    }
    PartnerRow expected = decode_by_formula(row);
    PartnerRow e = decode(row);
    for (int k = 2; k <= 501; ++k) {
      ASSERT_EQ(e.e[k], expected.e[k]) << "round " << round << " column " << k;
    }
  }
}

}  // namespace
}  // namespace framecast::huecast
