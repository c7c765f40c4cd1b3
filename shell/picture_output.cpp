#include "shell/picture_output.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/names.h"

namespace framecast {

namespace {

template <class Sample>
void write_encoded(Job& job, const Raster<Sample>& picture, PictureFormat format,
                   const Provenance& provenance, const EncodeOptions& options) {
  std::vector<uint8_t> bytes;
  const WriteStatus status = encode_picture(picture, format, provenance, bytes, options);
  if (!status.ok()) fail_output(job, write_status_text(status));
  write_output(job.output, bytes.data(), bytes.size());
}

// The output names' extensions that choose JPEG.
constexpr std::string_view kJpegExtensions[] = {".jpg", ".jpeg"};
constexpr char kQualityHelp[] = "\t --quality=Q \t JPEG quality: %d to %d (default %d)\n";
constexpr size_t kQualityHelpBytes = 80;
constexpr int kDecimalBase = 10;

bool names_jpeg(std::string_view name) {
  for (std::string_view extension : kJpegExtensions) {
    if (name.size() >= extension.size() &&
        equal_ignoring_case(name.substr(name.size() - extension.size()), extension)) {
      return true;
    }
  }
  return false;
}

}  // namespace

void write_picture_file(Job& job, const Picture& picture, PictureFormat format,
                        const Provenance& provenance, const EncodeOptions& options) {
  write_encoded(job, picture, format, provenance, options);
}

void write_picture_file(Job& job, const Picture16& picture, PictureFormat format,
                        const Provenance& provenance, const EncodeOptions& options) {
  write_encoded(job, picture, format, provenance, options);
}

bool parse_quality(const char* value, int16_t& quality) {
  if (value == nullptr || *value == '\0') return false;
  int32_t number = 0;
  for (const char* c = value; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    number = number * kDecimalBase + (*c - '0');
    if (number > kGreatestJpegQuality) return false;
  }
  if (number < kLeastJpegQuality) return false;
  quality = static_cast<int16_t>(number);
  return true;
}

bool settle_format(const FileNames& names, const FormatChoice& choice, PictureFormat& format) {
  if (!choice.format_given && names.output != nullptr && names_jpeg(names.output)) {
    format = PictureFormat::jpeg;
  }
  return choice.quality == 0 || format == PictureFormat::jpeg;
}

std::string quality_option_help() {
  char text[kQualityHelpBytes];
  std::snprintf(text, sizeof text, kQualityHelp, kLeastJpegQuality, kGreatestJpegQuality,
                kDefaultJpegQuality);
  return text;
}

}  // namespace framecast
