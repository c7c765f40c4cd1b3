#include "huecast/balance.h"

namespace huecast {

namespace {

constexpr int64_t kRedWeight = 476;
constexpr int64_t kGreenWeight = 299;
constexpr int64_t kBlueWeight = 175;
constexpr int64_t kPerMille = 1000;
constexpr int64_t kPerCent = 100;

int64_t luminance(int64_t r, int64_t g, int64_t b) {
  return (kRedWeight * r) / kPerMille + (kGreenWeight * g) / kPerMille +
         (kBlueWeight * b) / kPerMille;
}

int16_t to_component(int64_t v) {
  return static_cast<int16_t>(v < 0 ? 0 : (v > kComponentMax ? kComponentMax : v));
}

}  // namespace

void balance_pixel(RgbTriple& triple, const Settings& settings) {
  int64_t r = (static_cast<int64_t>(triple.R) * settings.rfactor) / kPerCent;
  int64_t g = (static_cast<int64_t>(triple.G) * settings.gfactor) / kPerCent;
  int64_t b = (static_cast<int64_t>(triple.B) * settings.bfactor) / kPerCent;
  if (triple.R == 0 && triple.G == 0 && triple.B == 0) return;
  const int64_t l1 = luminance(r, g, b);

  int64_t* largest;
  int64_t* middle;
  int64_t* smallest;
  if (r > g) {
    if (r > b) {
      largest = &r;
      middle = g > b ? &g : &b;
      smallest = g > b ? &b : &g;
    } else {
      largest = &b;
      middle = &r;
      smallest = &g;
    }
  } else if (g > b) {
    largest = &g;
    middle = r > b ? &r : &b;
    smallest = r > b ? &b : &r;
  } else {
    largest = &b;
    middle = &g;
    smallest = &r;
  }
  *middle = *smallest + ((*middle - *smallest) * settings.sat_root) / kPerCent;
  *largest = *smallest + ((*largest - *smallest) * settings.saturation) / kPerCent;

  const int64_t l2 = luminance(r, g, b);
  if (l2 != 0) {
    r = (r * l1) / l2;
    g = (g * l1) / l2;
    b = (b * l1) / l2;
  }
  triple = {to_component(r), to_component(g), to_component(b)};
}

}  // namespace huecast
