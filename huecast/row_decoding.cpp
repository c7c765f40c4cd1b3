#include "huecast/row_decoding.h"

#include <algorithm>

#include "core/vector_clones.h"
#include "huecast/rgb.h"

namespace framecast::huecast {

namespace {

constexpr int kPairs = kImageWidth / 2;  // 250 columns of each parity

// 1000 x sample / estimate for `count` columns `first`, first + 2, ...; 0 for
// a zero estimate. Estimates are never negative.
ALWAYS_INLINE void ratio_terms(const uint8_t* d, const int16_t* e, int first, int count,
                               int32_t* terms) {
  for (int i = 0; i < count; ++i) {
    const int j = first + 2 * i;
    const double estimate = e[j] == 0 ? 1.0 : e[j];
    const int32_t term = static_cast<int32_t>((1000.0 * d[j]) / estimate);
    terms[i] = e[j] == 0 ? 0 : term;
  }
}

// Refines `count` columns first, first + 2, ... from the terms of the
// columns beside them: terms[i] left of column first + 2i, terms[i + 1]
// right of it. The numerator stays below 2^39.
ALWAYS_INLINE void refine(const uint8_t* d, int16_t* e, int first, int count,
                          const int32_t* terms) {
  for (int i = 0; i < count; ++i) {
    const int j = first + 2 * i;
    const double t = static_cast<double>(terms[i] + terms[i + 1]) * d[j];
    const double refined = std::min((t * 2048.0 + 500.0) / 1000.0, double{kComponentMax});
    e[j] = static_cast<int16_t>(refined);
  }
}

}  // namespace

VECTOR_CLONES
void decode_sensor_row(const uint8_t* d, PartnerRow& partners) {
  int16_t* e = partners.e;
  e[kFirstPixelColumn] = static_cast<int16_t>(64 * d[3]);
  for (int k = 3; k <= 500; ++k) e[k] = static_cast<int16_t>(32 * (d[k - 1] + d[k + 1]));
  e[kLastPixelColumn] = static_cast<int16_t>(64 * d[500]);
  int32_t terms[kPairs];
  ratio_terms(d, e, 2, kPairs, terms);  // even columns 2..500
  refine(d, e, 3, kPairs - 1, terms);   // the odd columns 3..499 from the plain means
  ratio_terms(d, e, 3, kPairs, terms);  // odd columns 3..501, refined but the last
  refine(d, e, 4, kPairs - 1, terms);   // the even columns 4..500
}

}  // namespace framecast::huecast
