#include "huecast/row_decoding.h"

#include "huecast/rgb.h"

namespace huecast {

namespace {


// 1000 x sample / estimate, 0 for a zero estimate.
int64_t ratio_term(uint8_t sample, int16_t estimate) {
  return estimate == 0 ? 0 : (1000 * static_cast<int64_t>(sample)) / estimate;
}

// Refines columns first, first + 2, ..., last in place.
void refine(const uint8_t* d, int16_t* e, int first, int last) {
  for (int j = first; j <= last; j += 2) {
    int64_t t = (ratio_term(d[j - 1], e[j - 1]) + ratio_term(d[j + 1], e[j + 1])) * d[j];
    t = (t * 2048 + 500) / 1000;
    e[j] = static_cast<int16_t>(t > kComponentMax ? kComponentMax : t);
  }
}

}  // namespace

void decode_sensor_row(const uint8_t* d, PartnerRow& partners) {
  int16_t* e = partners.e;
  e[kFirstPixelColumn] = static_cast<int16_t>(64 * d[3]);
  for (int k = 3; k <= 500; ++k) e[k] = static_cast<int16_t>(32 * (d[k - 1] + d[k + 1]));
  e[kLastPixelColumn] = static_cast<int16_t>(64 * d[500]);
  refine(d, e, 3, 499);  // the odd columns, from the plain means
  refine(d, e, 4, 500);  // the even columns, from the refined odd ones
}

}  // namespace huecast
