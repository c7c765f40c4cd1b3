#include "huecast/colour_convert.h"

namespace framecast::huecast {

ColourResult convert_colour(const FrameData& frame, const Settings& settings, RecordStore& records,
                            HueState& state, Picture& picture, PictureFollower* follower,
                            Picture16* deep) {
  ColourResult result;
  result.low_i = settings.low_i;
  result.high_i = settings.high_i;
  interpolate_frame(frame, records, settings, state.interpolation);
  if (result.low_i == -1 || result.high_i == -1) {
    determine_levels(records, result.low_i, result.high_i, state.interpolation.peak, settings,
                     state.levels);
  }
  if (!make_colour_picture(records, result.low_i, result.high_i, settings, state.output, picture,
                           follower, deep)) {
    result.status = ColourStatus::no_gamma_memory;
  }
  return result;
}

}  // namespace framecast::huecast
