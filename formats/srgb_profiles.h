// ICC profiles embedded in colour-managed outputs, made at build time by
// Little CMS (make_srgb_profiles.cpp): sRGB for RGB pictures, and a grey
// display profile with sRGB's tone curve for grey pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace framecast {

extern const uint8_t kSrgbRgbProfile[];
extern const size_t kSrgbRgbProfileBytes;
extern const uint8_t kSrgbGreyProfile[];
extern const size_t kSrgbGreyProfileBytes;

// The profile for a picture of `channels` samples a pixel (1 or 3).
inline std::span<const uint8_t> srgb_profile(int channels) {
  return channels == 1 ? std::span(kSrgbGreyProfile, kSrgbGreyProfileBytes)
                       : std::span(kSrgbRgbProfile, kSrgbRgbProfileBytes);
}

}  // namespace framecast
