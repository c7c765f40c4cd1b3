/*
 * Chooses the black and white points by counting pixels into bins and scanning inwards from both
 * ends. determine_levels clears the histograms, builds the value-to-bin map for the peak, counts
 * one pass over the records, and turns the bin where each scan stops back into a level through
 * level_of_bin. Both scans need the complete counts, so they follow the pass.
 */
#include "huecast/levels.h"

#include <cstring>

#include "core/bytes.h"
#include "huecast/progress.h"

namespace framecast::huecast {

namespace {

constexpr int32_t kTopBin = kHistogramBins - 1;                                   // 4096
constexpr int64_t kFramePixels = static_cast<int64_t>(kImageRows) * kImageWidth;  // 120500

}  // namespace

int16_t level_of_bin(int32_t i, int16_t peak) {
  // The largest product, 4097 * 32767 = 134246399, still fits int32_t.
  int32_t level = (i * peak + kTopBin / 2) / kTopBin;
  return static_cast<int16_t>(limit_to<int32_t>(level, 0, kComponentMax));
}

int32_t level_bin(int16_t value, int16_t peak) {
  if (peak <= 0) return 0;
  // Components lie in 0..peak; a work file changed behind the run's back
  // must still not index outside the histograms.
  int32_t v = limit_to<int32_t>(value, 0, peak);
  return (v * kTopBin) / peak;
}

void build_bin_map(int16_t peak, uint16_t bins[kComponentValues]) {
  std::memset(bins, 0, kComponentValues * sizeof bins[0]);  // negatives and peak <= 0
  if (peak <= 0) return;
  for (int32_t v = 1; v < peak; ++v) bins[v] = static_cast<uint16_t>((v * kTopBin) / peak);
  // v is wider than int16_t, so it can step past 32767 and end the loop.
  for (int32_t v = peak; v <= kComponentMax; ++v) bins[v] = kTopBin;
}

void determine_levels(RecordStore& records, int16_t& low_i, int16_t& high_i, int16_t peak,
                      const Settings& settings, LevelsState& state, ProgressObserver* progress) {
  const bool find_low = low_i == kLevelFound;
  const bool find_high = high_i == kLevelFound;
  // Widened before multiplying, as 32767 * 120500 exceeds int32_t. At 3 percent the tail is 3615
  // pixels.
  const int64_t tail = (static_cast<int64_t>(settings.norm_percentage) * kFramePixels) / 100;
  if (progress != nullptr) progress->pass_begun(Pass::determining);
  std::memset(state.minimum_histogram, 0, sizeof state.minimum_histogram);
  std::memset(state.maximum_histogram, 0, sizeof state.maximum_histogram);
  build_bin_map(peak, state.bins);
  records.rewind();
  for (int n = kImageRows; n >= 1; --n) {
    if (n % kRecordsPerStep == 0 && progress != nullptr) progress->step();
    const RgbRow& row = records.next_record();
    for (int k = kFirstPixelColumn; k <= kLastPixelColumn; ++k) {
      const RgbTriple& t = row.triples[k];
      // As uint16_t a negative component indexes the upper half of the map, which holds bin 0.
      ++state.minimum_histogram[state.bins[static_cast<uint16_t>(min_of_three(t.R, t.G, t.B))]];
      ++state.maximum_histogram[state.bins[static_cast<uint16_t>(max_of_three(t.R, t.G, t.B))]];
    }
  }
  if (find_low) {
    // i ends one past the bin that reaches the tail: minimums all in bin 100 leave 101. A tail of
    // 0 or less leaves 0.
    int32_t i = 0;
    int64_t sum = 0;
    while (i <= kTopBin && sum < tail) sum += state.minimum_histogram[i++];
    low_i = level_of_bin(i, peak);
  }
  if (find_high) {
    // The mirror scan ends one below its bin, or at -1 if the tail is never reached.
    int32_t i = kTopBin;
    int64_t sum = 0;
    while (i >= 0 && sum < tail) sum += state.maximum_histogram[i--];
    high_i = level_of_bin(i, peak);
  }
  if (progress != nullptr) progress->pass_ended();
}

}  // namespace framecast::huecast
