/*
 * Turns tone settings into lookup tables in two stages. The first computes one curve entry per
 * component step between the level points, through tone_step and tone_entry; the second spreads
 * that table over a map with a slot for every int16 value. Both depths share the same templates
 * and curve code. A caller builds the table with n = high_i - low_i and passes the same points to
 * build_tone_map, which relies on that length without checking it.
 */
#include "huecast/gamma.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "core/bytes.h"

namespace framecast::huecast {

namespace {

constexpr int16_t kUnitBrightness = 10;  // tenths

// 1 / x, with the infinity of IEEE arithmetic for a zero x.
double reciprocal(double x) {
  if (x == 0.0) return std::copysign(std::numeric_limits<double>::infinity(), x);
  return 1.0 / x;
}

// A table of n > 0 entries entry(i).
template <class Sample>
bool build_table(int32_t n, std::unique_ptr<Sample[]>& table, auto entry) {
  table.reset(new (std::nothrow) Sample[static_cast<size_t>(n)]);
  if (!table) return false;
  for (int32_t i = 0; i < n; ++i) table[i] = entry(i);
  return true;
}

// Entry 0 of the table is not read, since low_i itself maps to 0. With low_i = 900 and high_i =
// 70, low is 33668 and high becomes 33669: nothing is copied, so a null table is fine here.
template <class Sample>
void build_map(int16_t low_i, int16_t high_i, const Sample* table, Sample top, Sample* map) {
  const int32_t low = low_i + kToneZero;  // values up to here give 0
  int32_t high = high_i + kToneZero;      // values from here give the top value
  if (high <= low) high = low + 1;        // everything above low_i is at or beyond high_i
  std::fill_n(map, low + 1, Sample{0});
  if (high - low > 1) std::copy_n(table + 1, high - low - 1, map + low + 1);
  // Writes nothing when high is 65536, which happens when low_i is 32767.
  std::fill_n(map + high, kToneValues - high, top);
}

}  // namespace

double tone_step(int32_t n, double gamma_value, const ToneDepth& depth) {
  const double scale = std::pow(depth.full_scale, reciprocal(gamma_value));
  return scale / static_cast<double>(n);
}

int32_t tone_entry(int32_t i, double step, double gamma_value, int16_t brightness,
                   const ToneDepth& depth) {
  double x = static_cast<double>(i) * step;
  double v = std::pow(x, gamma_value) + 0.5;
  // Must come before the clamp, which would pass a NaN through to the integer cast, where it is
  // undefined.
  if (std::isnan(v)) v = 0.0;
  v = std::clamp(v, 0.0, static_cast<double>(depth.power_limit));
  auto e = static_cast<int64_t>(v);
  // The product needs 64 bits: 8388352 * 32767 is far beyond int32. Division follows the
  // multiplication to keep the tenths: 81 at brightness 15 gives 1215 / 10 = 121.
  if (brightness != kUnitBrightness) e = (e * brightness) / kUnitBrightness;
  return static_cast<int32_t>(limit_to<int64_t>(e, 0, depth.top));
}

uint8_t gamma_entry(int32_t i, double step, double gamma_value, int16_t brightness) {
  return static_cast<uint8_t>(tone_entry(i, step, gamma_value, brightness, kTone8));
}

uint16_t gamma_entry16(int32_t i, const DeepSteps& steps, double gamma_value, int16_t brightness) {
  const int32_t e8 = tone_entry(i, steps.step8, gamma_value, brightness, kTone8);
  const int32_t e16 = tone_entry(i, steps.step16, gamma_value, brightness, kTone16);
  return within_one_step(e16, e8);
}

bool build_gamma_table(int32_t n, double gamma_value, int16_t brightness,
                       std::unique_ptr<uint8_t[]>& table) {
  // Drops the old table first, so a caller is left with null, not stale entries, when n <= 0.
  table.reset();
  if (n <= 0) return true;  // every value is then at or beyond a level point
  const double step = tone_step(n, gamma_value, kTone8);
  return build_table(n, table,
                     [&](int32_t i) { return gamma_entry(i, step, gamma_value, brightness); });
}

bool build_gamma_table(int32_t n, double gamma_value, int16_t brightness,
                       std::unique_ptr<uint16_t[]>& table) {
  table.reset();
  if (n <= 0) return true;
  const DeepSteps steps{tone_step(n, gamma_value, kTone8), tone_step(n, gamma_value, kTone16)};
  return build_table(n, table,
                     [&](int32_t i) { return gamma_entry16(i, steps, gamma_value, brightness); });
}

void build_tone_map(int16_t low_i, int16_t high_i, const uint8_t* table, uint8_t map[kToneValues]) {
  build_map(low_i, high_i, table, static_cast<uint8_t>(kTone8.top), map);
}

void build_tone_map(int16_t low_i, int16_t high_i, const uint16_t* table,
                    uint16_t map[kToneValues]) {
  build_map(low_i, high_i, table, static_cast<uint16_t>(kTone16.top), map);
}

}  // namespace framecast::huecast
