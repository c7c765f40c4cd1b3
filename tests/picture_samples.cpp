// Writes sample pictures in every picture file format, for the process test
// that decodes them with independent readers (picture_files_test.py).
//
//   picture_samples DIRECTORY
//
// For each case NAME it writes NAME.png, NAME.tif, NAME.pnm, for 8-bit
// samples NAME.jpg (at quality 100), NAME.raw (the samples, 16-bit ones
// big-endian) and a line of DIRECTORY/cases.txt:
//
//   NAME WIDTH HEIGHT CHANNELS BITS SOFTWARE SOURCE COMMAND CREATED
//
// the texts as hexadecimal bytes ("-" when empty) and CREATED as
// YYYY-MM-DDTHH:MM:SS or "-".
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "formats/jpeg_file.h"
#include "formats/picture_write.h"
#include "formats/png_file.h"
#include "formats/pnm_file.h"
#include "formats/tiff_file.h"

using namespace framecast;

namespace {

// Fixed, so that every run draws the same noise; the sequence of std::mt19937 is set by the C++
// standard.
constexpr uint32_t kSeed = 20240611;

// One row of the table: `bits` selects 8-bit or 16-bit samples, and `sample` is called once per
// sample in index order, so a function that draws from the generator advances it for the cases
// that follow.
struct Case {
  std::string name;
  int32_t width;
  int32_t height;
  int32_t channels;
  int bits;
  // The sample at index i of `count`, from a shared generator.
  std::function<uint16_t(size_t i, std::mt19937& random)> sample;
  Provenance provenance;
};

const Provenance kPlain{"huecast 1.1", "SCENE.IMG", "huecast -r64 -g58 -b100 SCENE.IMG", {}, {}};
// A leap day late in the evening, and a source name with a space, which would split the field in
// cases.txt if it were not written as hexadecimal.
const Provenance kDated{"greycast 1.1",
                        "MAC FRAME.IMG",
                        "greycast -m \"MAC FRAME.IMG\"",
                        CreationTime{1996, 2, 29, 23, 59, 58},
                        {}};
const Provenance kUtf8{"huecast 1.1",
                       "Bücher é.NVR",
                       "huecast \"Bücher é.NVR\" -s200",
                       CreationTime{2001, 12, 1, 0, 0, 0},
                       {}};
// The single byte E9 followed by a dot is not valid UTF-8, unlike the two-byte é in kUtf8.
const Provenance kLatin1{"huecast 1.1", "caf\xe9.IMG", "huecast caf\xe9.IMG", {}, {}};
// The line break inside the command becomes 0a in the list, so the case still takes one line
// there.
const Provenance kMultiLine{"wrapcast 1.1", "A.IMG", "huecast 'two\nlines.IMG'", {}, {}};
const Provenance kEmpty{};

uint16_t zero(size_t, std::mt19937&) {
  return 0;
}
uint16_t full(size_t, std::mt19937&) {
  return 0xFFFF;
}
uint16_t noise(size_t, std::mt19937& random) {
  return static_cast<uint16_t>(random());
}
uint16_t alternate(size_t i, std::mt19937&) {
  return i % 2 == 0 ? 0 : 0xFFFF;
}
// Every byte pair differs in order, so a swapped byte order shows.
uint16_t ramp(size_t i, std::mt19937&) {
  // Index 1 gives 0x0102 and index 2 gives 0x0203. The largest 16-bit ramp here has 192 samples
  // and ends at 0xBFC0, short of index 255, where the value would wrap to 0. In 8-bit pictures
  // only the low byte remains, so they count 1, 2, 3.
  return static_cast<uint16_t>(i * 0x0101 + 1);
}

// Order matters: the noise cases share one generator, so inserting, resizing or moving one changes
// the samples of the noise cases after it. The names become file names and the first field of a
// list line, so they must be unique and free of spaces.
std::vector<Case> cases() {
  return {
      {"grey8_1x1_zero", 1, 1, 1, 8, zero, kPlain},
      {"grey8_1x1_max", 1, 1, 1, 8, full, kDated},
      {"rgb8_1x1_max", 1, 1, 3, 8, full, kPlain},
      {"rgb8_1x1_zero", 1, 1, 3, 8, zero, kDated},
      {"grey8_333x7_noise", 333, 7, 1, 8, noise, kDated},
      {"rgb8_333x7_noise", 333, 7, 3, 8, noise, kPlain},
      {"rgb8_500x361_noise", 500, 361, 3, 8, noise, kDated},
      {"grey16_1x1_max", 1, 1, 1, 16, full, kPlain},
      {"rgb16_1x1_max", 1, 1, 3, 16, full, kDated},
      {"grey16_333x7_noise", 333, 7, 1, 16, noise, kPlain},
      {"rgb16_333x7_noise", 333, 7, 3, 16, noise, kDated},
      {"rgb16_7x333_extremes", 7, 333, 3, 16, alternate, kPlain},
      {"grey16_64x3_ramp", 64, 3, 1, 16, ramp, kDated},
      {"rgb8_9x4_utf8", 9, 4, 3, 8, ramp, kUtf8},
      {"grey8_9x4_latin1", 9, 4, 1, 8, ramp, kLatin1},
      {"rgb8_5x5_multiline", 5, 5, 3, 8, noise, kMultiLine},
      {"grey16_3x2_no_texts", 3, 2, 1, 16, alternate, kEmpty},
  };
}

std::string hex(const std::string& text) {
  // The dash keeps the field present when a line is split at spaces; it cannot be confused with a
  // text, whose hexadecimal form has at least two digits.
  if (text.empty()) return "-";
  std::string out;
  char pair[3];
  // Unsigned, because a negative char would be widened with its sign: E9 would print as ffffffe9
  // and be cut to "ff".
  for (unsigned char c : text) {
    std::snprintf(pair, sizeof pair, "%02x", c);
    out += pair;
  }
  return out;
}

std::string created_text(const Provenance& provenance) {
  if (!provenance.created) return "-";
  const CreationTime& t = *provenance.created;
  char text[32];
  // The date in kDated gives 1996-02-29T23:59:58.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

template <class Bytes>
bool save(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a write that fails only at this point still shows in
  // the state tested next.
  out.close();
  return out.good();
}

// Encodes one picture in each format and saves it beside the others under `base`. The first
// failure ends the work and returns false, leaving the files already saved in place.
template <class Sample>
bool write_all(const std::string& base, const Raster<Sample>& picture,
               const Provenance& provenance) {
  using Encoder = WriteStatus (*)(const Raster<Sample>&, const Provenance&, ByteBuffer&);
  struct Format {
    const char* suffix;
    Encoder encode;
  };
  // The Encoder type selects the form of each function that matches Sample.
  const Format formats[] = {{".png", encode_png}, {".tif", encode_tiff}, {".pnm", encode_pnm}};
  ByteBuffer bytes;
  for (const Format& format : formats) {
    WriteStatus status = format.encode(picture, provenance, bytes);
    // A status that is ok but carries a detail also counts as a failure: a sample must be written
    // with nothing to remark.
    if (!status.ok() || !status.detail.empty()) {
      std::fprintf(stderr, "%s%s: %s\n", base.c_str(), format.suffix,
                   write_status_text(status).c_str());
      return false;
    }
    if (!save(base + format.suffix, bytes)) return false;
  }
  // Decided at compile time, so encode_jpeg is never instantiated for 16-bit samples.
  if constexpr (sizeof(Sample) == 1) {
    const WriteStatus status = encode_jpeg(picture, provenance, kGreatestJpegQuality, bytes);
    if (!status.ok() || !status.detail.empty()) {
      std::fprintf(stderr, "%s.jpg: %s\n", base.c_str(), write_status_text(status).c_str());
      return false;
    }
    if (!save(base + ".jpg", bytes)) return false;
  }
  std::vector<uint8_t> raw;
  for (Sample sample : picture.samples) {
    // High byte first: 0x0102 is stored as 01 02, whatever the byte order of the machine.
    if (sizeof(Sample) == 2) raw.push_back(static_cast<uint8_t>(sample >> 8));
    raw.push_back(static_cast<uint8_t>(sample));
  }
  return save(base + ".raw", raw);
}

template <class Sample>
Raster<Sample> make_picture(const Case& c, std::mt19937& random) {
  Raster<Sample> picture(c.width, c.height, c.channels);
  for (size_t i = 0; i < picture.samples.size(); ++i) {
    uint16_t value = c.sample(i, random);
    // An 8-bit picture takes the low byte, so 0xFFFF from `full` becomes 0xFF, the greatest value
    // at either depth.
    picture.samples[i] = static_cast<Sample>(sizeof(Sample) == 1 ? (value & 0xFF) : value);
  }
  return picture;
}

}  // namespace

// Exits with 2 for a wrong call, 1 when a picture or the list cannot be written, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  std::string directory = argv[1];
  std::ofstream list(directory + "/cases.txt");
  std::mt19937 random(kSeed);
  for (const Case& c : cases()) {
    std::string base = directory + "/" + c.name;
    bool ok = c.bits == 8 ? write_all(base, make_picture<uint8_t>(c, random), c.provenance)
                          : write_all(base, make_picture<uint16_t>(c, random), c.provenance);
    // A case is listed only after all its files are saved, so a reader of the list finds each one
    // named there.
    if (!ok) return 1;
    const Provenance& p = c.provenance;
    list << c.name << ' ' << c.width << ' ' << c.height << ' ' << c.channels << ' ' << c.bits << ' '
         << hex(p.software) << ' ' << hex(p.source) << ' ' << hex(p.command) << ' '
         << created_text(p) << '\n';
  }
  list.close();
  // A list that could not be opened is noticed only here, since output to a failed stream does
  // nothing and the state persists.
  return list.good() ? 0 : 1;
}
