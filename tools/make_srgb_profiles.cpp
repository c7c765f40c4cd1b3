// Build-time tool: writes a C++ source defining the ICC profiles that the
// TIFF writer embeds, made by Little CMS, so that the programs themselves
// need no colour management library.
//
//   make_srgb_profiles OUTPUT.cpp
//
// Two profiles: sRGB (for RGB pictures) and a grey display profile whose
// tone curve is sRGB's (an RGB profile cannot describe a grey picture). The
// creation date in each profile's header is fixed, so that every build
// embeds the same bytes.
#include <lcms2.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// ICC header: dateTimeNumber at offset 24, six big-endian 16-bit numbers
// (year, month, day, hour, minute, second).
constexpr size_t kIccDateOffset = 24;
constexpr uint16_t kFixedDate[6] = {2000, 1, 1, 0, 0, 0};
constexpr size_t kIccHeaderBytes = 128;

// sRGB's transfer function as an ICC parametric curve of type 4:
// Y = (a X + b)^g for X >= d, else c X.
constexpr int kParametricType4 = 4;
constexpr double kSrgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
constexpr char kGreyDescription[] = "Grey, sRGB tone curve";

bool save(cmsHPROFILE profile, std::vector<uint8_t>& bytes) {
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(profile, nullptr, &size) || size < kIccHeaderBytes) return false;
  bytes.resize(size);
  if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) return false;
  for (size_t i = 0; i < 6; ++i) {
    bytes[kIccDateOffset + 2 * i] = static_cast<uint8_t>(kFixedDate[i] >> 8);
    bytes[kIccDateOffset + 2 * i + 1] = static_cast<uint8_t>(kFixedDate[i]);
  }
  return true;
}

bool make_rgb(std::vector<uint8_t>& bytes) {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  if (profile == nullptr) return false;
  bool ok = save(profile, bytes);
  cmsCloseProfile(profile);
  return ok;
}

bool make_grey(std::vector<uint8_t>& bytes) {
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, kParametricType4, kSrgbCurve);
  if (curve == nullptr) return false;
  cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  if (profile == nullptr) return false;
  bool ok = false;
  cmsMLU* description = cmsMLUalloc(nullptr, 1);
  if (description != nullptr && cmsMLUsetASCII(description, "en", "US", kGreyDescription) &&
      cmsWriteTag(profile, cmsSigProfileDescriptionTag, description)) {
    ok = save(profile, bytes);
  }
  if (description != nullptr) cmsMLUfree(description);
  cmsCloseProfile(profile);
  return ok;
}

bool write_array(FILE* out, const char* name, const std::vector<uint8_t>& bytes) {
  if (std::fprintf(out, "extern const uint8_t %s[] = {", name) < 0) return false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (std::fprintf(out, "%s%u,", i % 16 == 0 ? "\n    " : " ", bytes[i]) < 0) return false;
  }
  return std::fprintf(out, "\n};\nextern const size_t %sBytes = %zu;\n\n", name, bytes.size()) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> grey;
  if (!make_rgb(rgb) || !make_grey(grey)) {
    std::fprintf(stderr, "%s: Little CMS could not make the profiles\n", argv[0]);
    return 1;
  }
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fprintf(out,
                         "// Made by make_srgb_profiles at build time.\n"
                         "#include \"formats/srgb_profiles.h\"\n\n"
                         "namespace framecast {\n\n") >= 0 &&
            write_array(out, "kSrgbRgbProfile", rgb) &&
            write_array(out, "kSrgbGreyProfile", grey) &&
            std::fputs("}  // namespace framecast\n", out) >= 0;
  if (std::fclose(out) != 0 || !ok) {
    std::perror(argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
