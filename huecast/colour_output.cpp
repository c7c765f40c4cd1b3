#include "huecast/colour_output.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "common/check.h"
#include "huecast/gamma.h"
#include "huecast/progress.h"

namespace huecast {

void write_colour_header(File& bitmap) {
  uint8_t header[kBitmapHeaderBytes];
  make_bitmap_header(kColourLayout, header);
  write_output_at(bitmap, 0, header, sizeof header);
}

void write_colour_bitmap(int rgbfp, int16_t low_i, int16_t high_i, File& bitmap,
                         const Settings& settings, OutputState& state, const char* program) {
  std::unique_ptr<uint8_t[]> table;
  const int32_t n = static_cast<int32_t>(high_i) - low_i;
  if (!build_gamma_table(n, settings.gamma_value, settings.brightness, table)) {
    std::fprintf(stderr, "%s: can't allocate memory for gamma table\n", program);
    throw RunStop{kExitFailure};
  }
  if (settings.verbose) progress_begin("      Writing:[");
  ::lseek(rgbfp, 0, SEEK_SET);
  begin_bitmap_rows(state.expander, kBitmapRowBytes, kBitmapHeaderBytes, kBitmapRows);
  build_tone_map(low_i, high_i, table.get(), state.tone);
  table.reset();
  const uint8_t* tone = state.tone + kToneZero;
  for (int n_left = kImageRows; n_left >= 1; --n_left) {
    if (n_left % kRecordsPerStar == 0 && settings.verbose) progress_star();
    read_record(rgbfp, state.record, state.row);
    uint8_t* out = state.bitmap_row;
    for (int k = kFirstPixelColumn; k <= kLastPixelColumn; ++k) {
      const RgbTriple& t = state.row.triples[k];
      *out++ = tone[t.B];
      *out++ = tone[t.G];
      *out++ = tone[t.R];
    }
    put_bitmap_row(state.expander, bitmap, state.bitmap_row);
  }
  finish_bitmap_rows(state.expander, bitmap);
  if (settings.verbose) progress_end();
}

}  // namespace huecast
