#include "huecast/settings.h"

#include <cmath>

#include "huecast/texts.h"

namespace framecast::huecast {

int16_t sat_root_of(int16_t saturation) {
  double product = 100.0 * saturation;
  return product < 0 ? 0 : static_cast<int16_t>(std::sqrt(product));
}

const char* demosaic_name(Demosaic demosaic) {
  return demosaic == Demosaic::fine ? kDemosaicFineValue : kDemosaicClassicValue;
}

bool parse_demosaic(std::string_view text, Demosaic& demosaic) {
  for (const Demosaic d : {Demosaic::classic, Demosaic::fine}) {
    if (text == demosaic_name(d)) {
      demosaic = d;
      return true;
    }
  }
  return false;
}

}  // namespace framecast::huecast
