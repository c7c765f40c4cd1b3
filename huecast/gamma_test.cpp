#include "huecast/gamma.h"

#include <gtest/gtest.h>

namespace huecast {
namespace {

std::unique_ptr<uint8_t[]> table_of(int32_t n, double gamma, int16_t brightness) {
  std::unique_ptr<uint8_t[]> table;
  EXPECT_TRUE(build_gamma_table(n, gamma, brightness, table));
  return table;
}

struct EntryCase {
  int32_t n;
  int16_t brightness;
  int32_t index;
  int entry;
};

TEST(GammaTable, EntriesFollowTheCurve) {
  const EntryCase cases[] = {
      {1000, 10, 0, 0},
      {1000, 10, 1, 8},
      {1000, 10, 2, 11},
      {1000, 10, 3, 14},
      {1000, 10, 4, 16},
      {1000, 10, 5, 18},
      {1000, 10, 250, 128},
      {1000, 10, 500, 181},
      {1000, 10, 997, 255},
      {1000, 10, 999, 255},
      {100, 10, 97, 252},
      {100, 10, 98, 253},
      {100, 10, 99, 255},
      {1000, 5, 500, 90},
      {1000, 15, 500, 255},
      {1000, 15, 100, 121},
      {1000, 20, 1, 16},
      {1000, 20, 2, 22},
      {1000, 20, 3, 28},
      {1000, 20, 4, 32},
      // A negative brightness darkens instead of wrapping to bright values.
      {1000, -10, 500, 0},
      {1000, -300, 999, 0},
      // A large brightness caps at 255, its product computed wide.
      {1000, 32767, 999, 255},
      {60000, 10, 59999, 255},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "N=" << c.n << " B=" << c.brightness << " i=" << c.index);
    auto table = table_of(c.n, 0.5, c.brightness);
    EXPECT_EQ(table[c.index], c.entry);
  }
}

struct RoundingCase {
  int32_t index;
  double step, gamma;
  int16_t brightness;
  int entry;
};

// The power is rounded half up, to a whole value, before brightness scales it.
TEST(GammaEntry, RoundsHalfUpBeforeBrightness) {
  const RoundingCase cases[] = {
      {0, 0.25, 1.0, 10, 0},       // 0 + 0.5
      {1, 0.25, 1.0, 10, 0},       // 0.25 + 0.5
      {2, 0.25, 1.0, 10, 1},       // 0.5 + 0.5: half rounds up
      {3, 0.25, 1.0, 10, 1},       // 0.75 + 0.5
      {10, 0.25, 1.0, 10, 3},      // 2.5 + 0.5: up, not to the even 2
      {1, 0.75, 2.0, 10, 1},       // 0.5625 + 0.5
      {3, 0.5, 2.0, 10, 2},        // 2.25 + 0.5
      {100, 65.536, 0.5, 10, 81},  // sqrt(6553.6) = 80.95
      {6, 0.25, 1.0, 15, 3},       // 1.5 rounds to 2, 2 * 15 / 10 (2.25 if scaled first)
      {6, 0.25, 1.0, 5, 1},        // 2 * 5 / 10
      {5, 0.25, 1.0, 20, 2},       // 1.25 rounds to 1, 1 * 20 / 10 (2.5 if scaled first)
  };
  for (const RoundingCase& c : cases) {
    EXPECT_EQ(gamma_entry(c.index, c.step, c.gamma, c.brightness), c.entry)
        << "i=" << c.index << " step=" << c.step << " gamma=" << c.gamma << " B=" << c.brightness;
  }
}

TEST(GammaTable, NoTableForEmptyOrNegativeLength) {
  for (int32_t n : {0, -1, -65535}) {
    auto table = table_of(n, 0.5, 10);
    EXPECT_EQ(table, nullptr) << n;
  }
}

TEST(GammaTable, DegenerateExponentsGiveDefinedEntries) {
  // 1/0 is infinite: every power of exponent 0 is 1, rounded to 1.
  auto flat = table_of(10, 0.0, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(flat[i], 1) << i;
  // Negative and huge exponents meet 0 and infinity; entries stay bytes.
  for (double gamma : {-1.0, -0.5, 1e308, -1e308, 1e-300}) {
    auto table = table_of(100, gamma, 10);
    ASSERT_NE(table, nullptr);
  }
  auto negative = table_of(100, -1.0, 10);
  EXPECT_EQ(negative[0], 255);  // 0 to a negative power is infinite
}

TEST(ToneLookup, LevelPointsAndTable) {
  const int16_t low = 100, high = 1100;
  auto table = table_of(high - low, 0.5, 10);
  EXPECT_EQ(tone_lookup(low, low, high, table.get()), 0);
  EXPECT_EQ(tone_lookup(-5, low, high, table.get()), 0);
  EXPECT_EQ(tone_lookup(low + 1, low, high, table.get()), table[1]);
  EXPECT_EQ(tone_lookup(high - 1, low, high, table.get()), table[999]);
  EXPECT_EQ(tone_lookup(high, low, high, table.get()), 255);
  EXPECT_EQ(tone_lookup(32767, low, high, table.get()), 255);
  // Crossed points never read a table.
  EXPECT_EQ(tone_lookup(500, 900, 70, nullptr), 0);
  EXPECT_EQ(tone_lookup(950, 900, 70, nullptr), 255);
}

}  // namespace
}  // namespace huecast
