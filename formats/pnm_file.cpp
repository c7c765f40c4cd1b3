/*
 * Builds a whole PGM or PPM file in memory: a text header, then the raw samples. Both encode_pnm
 * overloads go through the encode template, which checks the picture and its provenance before it
 * allocates, builds the header and sizes the output once for header and samples together. The
 * put_samples overload for the sample type then fills the part after the header. An error return
 * leaves the output vector empty.
 */
#include "formats/pnm_file.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

namespace framecast {

namespace {

constexpr const char* kGreyMagic = "P5";
constexpr const char* kRgbMagic = "P6";
constexpr int32_t kGreyChannels = 1;
constexpr unsigned kMaxval8 = 255;
constexpr unsigned kMaxval16 = 65535;
constexpr const char* kCommentStart = "# ";

// "# <label>: <text>\n", a line break in the text starting a new "# " line.
void append_comment(std::string& header, std::string_view label, std::string_view text) {
  if (text.empty()) return;
  header += kCommentStart;
  header += label;
  header += ": ";
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;  // CR LF: one break
      header += '\n';
      // A break at the very end of a text still opens a line: "x\n" gives "# Source: x" and then a
      // bare "# " line.
      header += kCommentStart;
    } else {
      header += c;
    }
  }
  header += '\n';
}

std::string make_header(int32_t width, int32_t height, int32_t channels, unsigned maxval,
                        const Provenance& provenance) {
  std::string header = channels == kGreyChannels ? kGreyMagic : kRgbMagic;
  header += '\n';
  append_comment(header, "Software", provenance.software);
  append_comment(header, "Source", provenance.source);
  append_comment(header, "Command", provenance.command);
  if (provenance.created) {
    const CreationTime& t = *provenance.created;
    // sizeof counts the literal's terminating NUL, so the 20 bytes hold the 19 characters of a
    // time whose fields keep to CreationTime's ranges.
    char text[sizeof "9999-12-31 23:59:59"];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    append_comment(header, "Created", text);
  }
  header += std::to_string(width) + ' ' + std::to_string(height) + '\n';
  // Exactly one whitespace byte may stand between the maxval and the samples; a second one would
  // be read as the first sample.
  header += std::to_string(maxval) + '\n';
  return header;
}

void put_samples(const Picture& picture, uint8_t* out) {
  for (uint8_t sample : picture.samples) *out++ = sample;
}

// Shifting makes the high byte come first on any machine: 0x0102 becomes 01 02. `out` needs room
// for two bytes a sample.
void put_samples(const Picture16& picture, uint8_t* out) {
  for (uint16_t sample : picture.samples) {
    *out++ = static_cast<uint8_t>(sample >> 8);
    *out++ = static_cast<uint8_t>(sample);
  }
}

template <class Sample>
WriteStatus encode(const Raster<Sample>& picture, const Provenance& provenance,
                   std::vector<uint8_t>& bytes) {
  bytes.clear();
  PictureBytes size = checked_picture_bytes(picture);
  if (size.error != WriteError::none) return {size.error, {}};
  if (WriteError error = check_provenance(provenance); error != WriteError::none) {
    return {error, {}};
  }
  try {
    unsigned maxval = sizeof(Sample) == 1 ? kMaxval8 : kMaxval16;
    std::string header =
        make_header(picture.width, picture.height, picture.channels, maxval, provenance);
    // Subtracting from max_size keeps the test free of the overflow that adding the two sizes
    // could cause.
    if (size.bytes > bytes.max_size() - header.size()) return {WriteError::too_large, {}};
    bytes.resize(header.size() + size.bytes);
    std::copy(header.begin(), header.end(), bytes.begin());
    put_samples(picture, bytes.data() + header.size());
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return {WriteError::no_memory, {}};
  }
  return {};
}

}  // namespace

WriteStatus encode_pnm(const Picture& picture, const Provenance& provenance,
                       std::vector<uint8_t>& bytes) {
  return encode(picture, provenance, bytes);
}

WriteStatus encode_pnm(const Picture16& picture, const Provenance& provenance,
                       std::vector<uint8_t>& bytes) {
  return encode(picture, provenance, bytes);
}

}  // namespace framecast
