#include "huecast/balance.h"

#include <algorithm>

#include "common/vector_clones.h"

namespace huecast {

void balance_pixel(RgbTriple& triple, const Settings& settings) {
  int64_t r = (static_cast<int64_t>(triple.R) * settings.rfactor) / kBalancePerCent;
  int64_t g = (static_cast<int64_t>(triple.G) * settings.gfactor) / kBalancePerCent;
  int64_t b = (static_cast<int64_t>(triple.B) * settings.bfactor) / kBalancePerCent;
  if (triple.R == 0 && triple.G == 0 && triple.B == 0) return;
  const int64_t l1 = balance_luminance(r, g, b);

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
  *middle = *smallest + ((*middle - *smallest) * settings.sat_root) / kBalancePerCent;
  *largest = *smallest + ((*largest - *smallest) * settings.saturation) / kBalancePerCent;

  const int64_t l2 = balance_luminance(r, g, b);
  if (l2 != 0) {
    r = (r * l1) / l2;
    g = (g * l1) / l2;
    b = (b * l1) / l2;
  }
  triple = {balance_component(r), balance_component(g), balance_component(b)};
}

namespace {

constexpr int32_t kFastFormLimit = 1000;

// The balance in 32-bit unsigned lanes, for balance_fits_fast_form settings.
// The smallest component s stays, every other one becomes
// s + (v - s) sat_root / 100 and the largest s + (v - s) saturation / 100
// (for the smallest either gives s), which is balance_pixel's ranking
// without branches: ties rank r below g below b.
VECTOR_CLONES
int32_t balance_fast(const int32_t* __restrict R, const int32_t* __restrict G,
                     const int32_t* __restrict B, int n, uint32_t rf, uint32_t gf, uint32_t bf,
                     uint32_t sat_root, uint32_t saturation, RgbTriple* __restrict out) {
  constexpr uint32_t kPerCent = kBalancePerCent;
  constexpr uint32_t kMille = kPerMille;
  constexpr uint32_t kRed = kRedWeight, kGreen = kGreenWeight, kBlue = kBlueWeight;
  int32_t largest = 0;
  for (int k = 0; k < n; ++k) {
    const uint32_t r = (static_cast<uint32_t>(R[k]) * rf) / kPerCent;
    const uint32_t g = (static_cast<uint32_t>(G[k]) * gf) / kPerCent;
    const uint32_t b = (static_cast<uint32_t>(B[k]) * bf) / kPerCent;
    const uint32_t l1 = (kRed * r) / kMille + (kGreen * g) / kMille + (kBlue * b) / kMille;
    const uint32_t s = std::min(std::min(r, g), b);
    const bool b_largest = (b >= r) & (b >= g);
    const bool g_largest = !b_largest & (g >= r);
    const bool r_largest = !b_largest & !g_largest;
    const uint32_t r2 = s + ((r - s) * (r_largest ? saturation : sat_root)) / kPerCent;
    const uint32_t g2 = s + ((g - s) * (g_largest ? saturation : sat_root)) / kPerCent;
    const uint32_t b2 = s + ((b - s) * (b_largest ? saturation : sat_root)) / kPerCent;
    const uint32_t l2 = (kRed * r2) / kMille + (kGreen * g2) / kMille + (kBlue * b2) / kMille;
    // r2 l1 / l2 with the luminance restore, r2 itself without (l2 = 0).
    const double numerator = l2 == 0 ? 1.0 : static_cast<double>(l1);
    const double divisor = l2 == 0 ? 1.0 : static_cast<double>(l2);
    const double top = kComponentMax;
    const int32_t r3 = static_cast<int32_t>(std::min(static_cast<double>(r2) * numerator / divisor, top));
    const int32_t g3 = static_cast<int32_t>(std::min(static_cast<double>(g2) * numerator / divisor, top));
    const int32_t b3 = static_cast<int32_t>(std::min(static_cast<double>(b2) * numerator / divisor, top));
    const bool black = (R[k] | G[k] | B[k]) == 0;  // stays black
    out[k].R = static_cast<int16_t>(black ? 0 : r3);
    out[k].G = static_cast<int16_t>(black ? 0 : g3);
    out[k].B = static_cast<int16_t>(black ? 0 : b3);
    largest = std::max(largest, black ? 0 : std::max(std::max(r3, g3), b3));
  }
  return largest;
}

bool within_fast_form(int16_t v) { return v >= 0 && v <= kFastFormLimit; }

}  // namespace

bool balance_fits_fast_form(const Settings& s) {
  return within_fast_form(s.rfactor) && within_fast_form(s.gfactor) &&
         within_fast_form(s.bfactor) && within_fast_form(s.sat_root) &&
         within_fast_form(s.saturation);
}

int16_t balance_row(const int32_t* R, const int32_t* G, const int32_t* B, int n,
                    const Settings& settings, RgbTriple* out) {
  if (balance_fits_fast_form(settings)) {
    return static_cast<int16_t>(balance_fast(
        R, G, B, n, static_cast<uint32_t>(settings.rfactor), static_cast<uint32_t>(settings.gfactor),
        static_cast<uint32_t>(settings.bfactor), static_cast<uint32_t>(settings.sat_root),
        static_cast<uint32_t>(settings.saturation), out));
  }
  int16_t largest = 0;
  for (int k = 0; k < n; ++k) {
    RgbTriple t{static_cast<int16_t>(R[k]), static_cast<int16_t>(G[k]), static_cast<int16_t>(B[k])};
    balance_pixel(t, settings);
    largest = std::max(largest, max_of_three(t.R, t.G, t.B));
    out[k] = t;
  }
  return largest;
}

}  // namespace huecast
