#include "huecast/gamma.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "common/bytes.h"
#include "huecast/rgb.h"

namespace huecast {

namespace {

constexpr double kFullScale = 256.0;
constexpr int16_t kUnitBrightness = 10;  // tenths

// 1 / x, with the infinity of IEEE arithmetic for a zero x.
double reciprocal(double x) {
  if (x == 0.0) return std::copysign(std::numeric_limits<double>::infinity(), x);
  return 1.0 / x;
}

}  // namespace

uint8_t gamma_entry(int32_t i, double step, double gamma_value, int16_t brightness) {
  double x = static_cast<double>(i) * step;
  double v = std::pow(x, gamma_value) + 0.5;
  if (std::isnan(v)) v = 0.0;
  if (v < 0.0) v = 0.0;
  if (v > kComponentMax) v = kComponentMax;
  int32_t e = static_cast<int32_t>(v);
  if (brightness != kUnitBrightness) e = (e * brightness) / kUnitBrightness;
  return limit_to_byte(e);
}

bool build_gamma_table(int32_t n, double gamma_value, int16_t brightness,
                       std::unique_ptr<uint8_t[]>& table) {
  table.reset();
  if (n <= 0) return true;  // every value is then at or beyond a level point
  const double scale = std::pow(kFullScale, reciprocal(gamma_value));
  const double step = scale / static_cast<double>(n);
  table.reset(new (std::nothrow) uint8_t[static_cast<size_t>(n)]);
  if (!table) return false;
  for (int32_t i = 0; i < n; ++i) table[i] = gamma_entry(i, step, gamma_value, brightness);
  return true;
}

void build_tone_map(int16_t low_i, int16_t high_i, const uint8_t* table, uint8_t map[kToneValues]) {
  const int32_t low = low_i + kToneZero;  // values up to here give 0
  int32_t high = high_i + kToneZero;      // values from here give 255
  if (high <= low) high = low + 1;        // everything above low_i is at or beyond high_i
  std::memset(map, 0, static_cast<size_t>(low) + 1);
  if (high - low > 1) std::memcpy(map + low + 1, table + 1, static_cast<size_t>(high - low - 1));
  std::memset(map + high, 255, static_cast<size_t>(kToneValues - high));
}

}  // namespace huecast
