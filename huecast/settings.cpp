#include "huecast/settings.h"

#include <cmath>

namespace framecast::huecast {

int16_t sat_root_of(int16_t saturation) {
  double product = 100.0 * saturation;
  return product < 0 ? 0 : static_cast<int16_t>(std::sqrt(product));
}

}  // namespace framecast::huecast
