// Tone mapping: components at or below low_i give 0, at or above high_i
// 255, and between them entry (value - low_i) of the gamma table of
// N = high_i - low_i entries:
//   scale = pow(256, 1 / gamma_value),  step = scale / N,
//   entry i = int(pow(i * step, gamma_value) + 0.5) * brightness / 10
// i.e. 256 (i / N)^gamma rounded, scaled by brightness in tenths and limited
// to 0..255. Every step is defined for any gamma_value and brightness.
#pragma once

#include <cstdint>
#include <memory>

namespace huecast {

// Entry i of a table whose entries are `step` apart.
uint8_t gamma_entry(int32_t i, double step, double gamma_value, int16_t brightness);

// Builds the table of n entries into `table`; none when n <= 0. Returns
// false when the memory can't be allocated.
bool build_gamma_table(int32_t n, double gamma_value, int16_t brightness,
                       std::unique_ptr<uint8_t[]>& table);

inline uint8_t tone_lookup(int16_t value, int16_t low_i, int16_t high_i, const uint8_t* table) {
  if (value <= low_i) return 0;
  if (value >= high_i) return 255;
  return table[value - low_i];
}

inline constexpr int kToneValues = 65536;  // every int16 value
inline constexpr int kToneZero = 32768;    // index of value 0

// Fills `map` with tone_lookup(v, low_i, high_i, table) for every value v,
// indexed by v + kToneZero. `table` holds high_i - low_i entries.
void build_tone_map(int16_t low_i, int16_t high_i, const uint8_t* table, uint8_t map[kToneValues]);

}  // namespace huecast
