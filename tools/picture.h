// Pictures for makeframe: 8-bit RGB images, the built-in test chart, binary
// PPM reading and resampling to the frame's picture size.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace framecast::makeframe {

// The picture that one frame carries: 500 columns by 241 rows.
inline constexpr int kPictureWidth = 500;
inline constexpr int kPictureHeight = 241;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A row-major RGB image, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  Picture() = default;
  Picture(int w, int h, Rgb fill = {}) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}

  Rgb& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  const Rgb& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Thrown for input that makeframe refuses; what() is the message to print.
struct MakeframeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The built-in test chart, 500 x 241, the same on every run: colour bars,
// a stepped and a smooth grey ramp, hue gradients towards white and black,
// and a band of fine detail (one- and two-pixel lines in both directions,
// checkers, alternating colour stripes and a zone plate).
Picture make_test_chart();

// Parses a binary PPM (P6) image. The header may hold comments ("#" to the
// end of the line) between its fields. maxval must be 1..255; samples are
// scaled to 0..255. Bytes after the pixel data are ignored. Throws
// MakeframeError for anything else.
Picture parse_ppm(std::span<const uint8_t> file);

// Resamples `source` to width x height by area averaging: each output pixel
// is the mean of the source area it covers, every source pixel weighted by
// the exact overlap. All arithmetic is integer (sums in 64 bits, the mean
// rounded half up), so the result is the same on every machine. Scaling up
// repeats source pixels and blends them only at the seams.
Picture resample_picture(const Picture& source, int width, int height);

}  // namespace framecast::makeframe
