#include "huecast/balance.h"

#include <gtest/gtest.h>

namespace huecast {
namespace {

Settings neutral() {
  Settings s;
  s.rfactor = s.gfactor = s.bfactor = s.saturation = s.sat_root = 100;
  return s;
}

struct BalanceCase {
  const char* what;
  Settings settings;
  RgbTriple in;
  RgbTriple out;
};

TEST(BalancePixel, Examples) {
  Settings ties = neutral();
  ties.saturation = 150;
  ties.sat_root = 122;
  Settings zero_factors = Settings{};
  zero_factors.rfactor = zero_factors.gfactor = zero_factors.bfactor = 0;
  Settings negative = Settings{};
  negative.rfactor = -50;
  const BalanceCase cases[] = {
      {"black stays black", Settings{}, {0, 0, 0}, {0, 0, 0}},
      {"neutral leaves a triple", neutral(), {3000, 2000, 1000}, {3000, 2000, 1000}},
      {"defaults", Settings{}, {3000, 2000, 1000}, {2051, 1029, 861}},
      {"defaults on the model colour", Settings{}, {2560, 3840, 1920}, {1552, 2389, 1878}},
      {"equal r and g: g ranks larger", ties, {2000, 2000, 1000}, {1936, 2180, 872}},
      {"grey unchanged by saturation", [] { Settings s = neutral(); s.saturation = 400; s.sat_root = 200; return s; }(),
       {500, 500, 500}, {500, 500, 500}},
      {"zero new luminance skips the restore", Settings{}, {1, 0, 0}, {0, 0, 0}},
      {"zero factors", zero_factors, {3000, 2000, 1000}, {0, 0, 0}},
      {"overflowing blue is capped", Settings{}, {0, 32767, 32767}, {0, 17039, 32767}},
      {"negative factor gives no negative component", negative, {3000, 2000, 1000}, {961, 0, 0}},
  };
  for (const BalanceCase& c : cases) {
    SCOPED_TRACE(c.what);
    RgbTriple t = c.in;
    balance_pixel(t, c.settings);
    EXPECT_EQ(t.R, c.out.R);
    EXPECT_EQ(t.G, c.out.G);
    EXPECT_EQ(t.B, c.out.B);
  }
}

TEST(BalancePixel, ExtremeSettingsKeepComponentsInRange) {
  const int16_t extremes[] = {-32768, -1, 0, 1, 100, 32767};
  const RgbTriple inputs[] = {{32767, 32767, 32767}, {32767, 0, 1}, {1, 2, 3}, {0, 32767, 5}};
  for (int16_t factor : extremes) {
    for (int16_t saturation : extremes) {
      Settings s;
      s.rfactor = factor;
      s.gfactor = static_cast<int16_t>(-factor / 2);
      s.bfactor = 32767;
      s.saturation = saturation;
      s.sat_root = sat_root_of(saturation);
      for (RgbTriple t : inputs) {
        balance_pixel(t, s);
        for (int16_t v : {t.R, t.G, t.B}) ASSERT_TRUE(v >= 0 && v <= 32767);
      }
    }
  }
}

TEST(MinMaxOfThree, CompareSigned) {
  EXPECT_EQ(max_of_three(5, 9, 9), 9);
  EXPECT_EQ(max_of_three(-3, -7, -5), -3);
  EXPECT_EQ(min_of_three(4, 4, 6), 4);
  EXPECT_EQ(min_of_three(3, -2, 1), -2);
}

TEST(SatRoot, IntegerPartOfRoot) {
  const std::pair<int16_t, int16_t> cases[] = {
      {100, 100}, {150, 122}, {200, 141}, {1, 10}, {0, 0}, {4464, 668}, {-5, 0}};
  for (auto [saturation, root] : cases) EXPECT_EQ(sat_root_of(saturation), root) << saturation;
}

}  // namespace
}  // namespace huecast
