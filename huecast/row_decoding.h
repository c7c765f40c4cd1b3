// Partner estimates along one sensor row.
//
// The two photosite kinds of a row alternate, so each image column k (2..501)
// lacks the other kind; element k of a PartnerRow holds 64 x its estimate.
// Step 1 takes the mean of the two horizontal neighbours:
//   E[2] = 64 d[3],  E[k] = 32 (d[k-1] + d[k+1]) for k = 3..500,  E[501] = 64 d[500].
// Step 2 refines the odd columns 3..499, then the even columns 4..500, in
// place and in increasing order, by the neighbours' sample-to-estimate ratios:
//   a = (1000 d[j-1]) / E[j-1],  b = (1000 d[j+1]) / E[j+1]
//   E[j] = ((a + b) d[j] 2048 + 500) / 1000
// with truncating division; a term whose divisor is 0 counts as 0 and a
// result above 32767 is stored as 32767.
#pragma once

#include <cstdint>

#include "core/frame_file.h"

namespace framecast::huecast {

struct PartnerRow {
  int16_t e[kSensorRowBytes] = {};
};

// Fills elements 2..501 of `partners` from the 512 samples of `row`.
void decode_sensor_row(const uint8_t* row, PartnerRow& partners);

}  // namespace framecast::huecast
