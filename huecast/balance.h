// Colour balance and saturation of one interpolated triple.
//
// Factors scale each component (x factor / 100); the middle and largest
// components are stretched away from the smallest by sat_root and saturation
// per cent; then all three are rescaled so that the luminance
//   476 r / 1000 + 299 g / 1000 + 175 b / 1000
// is again what it was after the factors. Ties rank r below g below b.
// Arithmetic is 64-bit so nothing overflows; a zero new luminance skips the
// rescale; every stored component is limited to 0..32767.
#pragma once

#include "huecast/rgb.h"
#include "huecast/settings.h"

namespace huecast {

void balance_pixel(RgbTriple& triple, const Settings& settings);

}  // namespace huecast
