// Automatic black and white points from the row records.
//
// Two histograms of 4097 bins, of each pixel's smallest and of its largest
// component, bin (v * 4096) / peak. With T = norm_percentage * 120500 / 100
// pixels, the black point is the upper edge of the bin where the dark tail
// reaches T, the white point the lower edge of the bin below the one where
// the bright tail reaches T: (i * peak + 2048) / 4096, limited to 0..32767.
// A peak of 0 sends every value to bin 0.
#pragma once

#include <cstdint>

#include "huecast/progress.h"
#include "huecast/record_store.h"
#include "huecast/rgb.h"
#include "huecast/settings.h"

namespace framecast::huecast {

inline constexpr int kHistogramBins = 4097;
inline constexpr int kComponentValues = 65536;  // every int16 value

struct LevelsState {
  uint32_t minimum_histogram[kHistogramBins] = {};
  uint32_t maximum_histogram[kHistogramBins] = {};
  uint16_t bins[kComponentValues] = {};  // level_bin of each value, by its uint16 image
};

// The histogram bin of a component value for `peak`.
int32_t level_bin(int16_t value, int16_t peak);

// The level at bin edge i (-1..4097) for `peak`, rounded, limited to 0..32767.
int16_t level_of_bin(int32_t i, int16_t peak);

// Fills `bins` with level_bin(v, peak) for every value v, indexed by the
// value's 16-bit image, so the histogram pass divides nothing.
void build_bin_map(int16_t peak, uint16_t bins[kComponentValues]);

// Replaces whichever of low_i and high_i is kLevelFound.
void determine_levels(RecordStore& records, int16_t& low_i, int16_t& high_i, int16_t peak,
                      const Settings& settings, LevelsState& state,
                      ProgressObserver* progress = nullptr);

}  // namespace framecast::huecast
