#include "huecast/colour_output.h"

#include <memory>

#include "huecast/progress.h"

namespace huecast {

namespace {

struct FollowedPicture {
  PictureFollower* follower;
  const Picture* picture;
};

void tell_follower(void* context, int32_t first_row, int32_t rows) {
  const auto* followed = static_cast<const FollowedPicture*>(context);
  followed->follower->rows_made(*followed->picture, first_row, rows);
}

}  // namespace

bool make_colour_picture(RecordStore& records, int16_t low_i, int16_t high_i,
                         const Settings& settings, OutputState& state, Picture& picture,
                         PictureFollower* follower) {
  picture = Picture(kImageWidth, kExpandedRows, 3);
  FollowedPicture followed{follower, &picture};
  if (follower != nullptr) follower->starting(picture);
  std::unique_ptr<uint8_t[]> table;
  const int32_t n = static_cast<int32_t>(high_i) - low_i;
  if (!build_gamma_table(n, settings.gamma_value, settings.brightness, table)) return false;
  if (settings.verbose) progress_begin("      Writing:[");
  records.rewind();
  state.expander.block_written = follower != nullptr ? tell_follower : nullptr;
  state.expander.context = &followed;
  begin_expanded_rows(state.expander, picture.samples.data(), kPictureRowBytes, kExpandedRows);
  build_tone_map(low_i, high_i, table.get(), state.tone);
  table.reset();
  const uint8_t* tone = state.tone + kToneZero;
  for (int n_left = kImageRows; n_left >= 1; --n_left) {
    if (n_left % kRecordsPerStar == 0 && settings.verbose) progress_star();
    const RgbRow& row = records.next_record();
    uint8_t* out = state.picture_row;
    for (int k = kFirstPixelColumn; k <= kLastPixelColumn; ++k) {
      const RgbTriple& t = row.triples[k];
      *out++ = tone[t.R];
      *out++ = tone[t.G];
      *out++ = tone[t.B];
    }
    put_expanded_row(state.expander, state.picture_row);
  }
  finish_expanded_rows(state.expander);
  state.expander.block_written = nullptr;
  state.expander.context = nullptr;
  if (settings.verbose) progress_end();
  return true;
}

}  // namespace huecast
