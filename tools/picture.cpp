#include "tools/picture.h"

#include <algorithm>
#include <string>

namespace framecast::makeframe {

namespace {

// --- Test chart -------------------------------------------------------------

// Bands of the chart, by picture row.
constexpr int kBarsEnd = 48;         // rows 0..47: eight colour bars
constexpr int kSteppedRampEnd = 72;  // rows 48..71: grey ramp in 16 steps
constexpr int kSmoothRampEnd = 96;   // rows 72..95: smooth grey ramp
constexpr int kTintEnd = 132;        // rows 96..131: hues, from white to full colour
constexpr int kShadeEnd = 168;       // rows 132..167: hues, from full colour to black
                                     // rows 168..240: fine detail
constexpr int kGradientRows = kTintEnd - kSmoothRampEnd;
static_assert(kShadeEnd - kTintEnd == kGradientRows);

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

constexpr Rgb kBars[8] = {
    {255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
    {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0},
};

constexpr Rgb grey(int v) {
  return Rgb{uint8_t(v), uint8_t(v), uint8_t(v)};
}

// The fully saturated hue at column x: red, yellow, green, cyan, blue,
// magenta and almost back to red across the width, in 1530 linear steps.
Rgb hue_at(int x) {
  int h = x * 1530 / kPictureWidth;
  auto f = uint8_t(h % 255);
  auto g = uint8_t(255 - f);
  switch (h / 255) {
    case 0:
      return {255, f, 0};
    case 1:
      return {g, 255, 0};
    case 2:
      return {0, 255, f};
    case 3:
      return {0, g, 255};
    case 4:
      return {f, 0, 255};
    default:
      return {255, 0, g};
  }
}

// a * (n - t) / n + b * t / n per component, rounded.
Rgb blend(Rgb a, Rgb b, int t, int n) {
  auto mix = [&](int u, int v) { return uint8_t((u * (n - t) + v * t + n / 2) / n); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

Rgb on_off(bool on) {
  return on ? kWhite : kBlack;
}

// The detail band, rows 168..240, in vertical strips.
Rgb detail_at(int x, int y) {
  if (x < 50) return on_off(x % 2 == 1);                          // one-pixel vertical lines
  if (x < 100) return on_off((x / 2) % 2 == 1);                   // two-pixel vertical lines
  if (x < 150) return on_off(y % 2 == 1);                         // one-pixel horizontal lines
  if (x < 200) return on_off((y / 2) % 2 == 1);                   // two-pixel horizontal lines
  if (x < 250) return on_off((x + y) % 2 == 1);                   // one-pixel checker
  if (x < 300) return on_off((x / 4 + y / 4) % 2 == 1);           // four-pixel checker
  if (x < 340) return x % 2 ? Rgb{0, 255, 255} : Rgb{255, 0, 0};  // red / cyan columns
  if (x < 380) return y % 2 ? Rgb{255, 255, 0} : Rgb{0, 0, 255};  // blue / yellow rows
  // Zone plate: rings whose spatial frequency grows with the distance from
  // the centre, reaching one cycle in two pixels at radius 64. The phase
  // runs over 512 steps and a triangle wave turns it into a grey value.
  int dx = x - 440;
  int dy = y - 204;
  int phase = (2 * (dx * dx + dy * dy)) % 512;
  return grey(phase < 256 ? phase : 511 - phase);
}

Rgb chart_at(int x, int y) {
  if (y < kBarsEnd) return kBars[x * 8 / kPictureWidth];
  if (y < kSteppedRampEnd) return grey((x * 16 / kPictureWidth) * 17);
  if (y < kSmoothRampEnd) return grey((x * 255 + (kPictureWidth - 1) / 2) / (kPictureWidth - 1));
  if (y < kTintEnd) return blend(kWhite, hue_at(x), y - kSmoothRampEnd, kGradientRows - 1);
  if (y < kShadeEnd) return blend(hue_at(x), kBlack, y - kTintEnd, kGradientRows - 1);
  return detail_at(x, y);
}

// --- PPM reading ------------------------------------------------------------

constexpr uint32_t kMaxPpmDimension = 1u << 20;

class PpmHeader {
 public:
  explicit PpmHeader(std::span<const uint8_t> file) : file_(file) {}

  // Skips white space and comments, then reads one decimal field.
  uint32_t number(const char* field) {
    skip_space_and_comments();
    if (pos_ >= file_.size() || !is_digit(file_[pos_])) {
      throw MakeframeError(std::string("bad PPM header: ") + field + " missing");
    }
    uint32_t value = 0;
    while (pos_ < file_.size() && is_digit(file_[pos_])) {
      value = value * 10 + uint32_t(file_[pos_++] - '0');
      if (value > kMaxPpmDimension) {
        throw MakeframeError(std::string("bad PPM header: ") + field + " too large");
      }
    }
    return value;
  }

  // The single white-space byte that ends the header.
  void end_of_header() {
    if (pos_ >= file_.size() || !is_space(file_[pos_])) {
      throw MakeframeError("bad PPM header: no white space after maxval");
    }
    ++pos_;
  }

  size_t position() const { return pos_; }

 private:
  static bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
  static bool is_space(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  }

  void skip_space_and_comments() {
    while (pos_ < file_.size()) {
      if (is_space(file_[pos_])) {
        ++pos_;
      } else if (file_[pos_] == '#') {
        while (pos_ < file_.size() && file_[pos_] != '\n' && file_[pos_] != '\r') ++pos_;
      } else {
        break;
      }
    }
  }

  std::span<const uint8_t> file_;
  size_t pos_ = 2;  // after the magic number
};

// Overlap of each output cell with the source cells, along one axis. In units
// of 1/(out * in) of the whole length, source cell j covers [j*out, (j+1)*out)
// and output cell i covers [i*in, (i+1)*in), so every overlap is an integer
// and the weights of one output cell add up to `in`.
struct Span {
  int first = 0;                 // first source cell
  std::vector<uint64_t> weight;  // overlap with source cells first, first+1, ...
};

std::vector<Span> overlaps(int in, int out) {
  std::vector<Span> spans(static_cast<size_t>(out));
  for (int i = 0; i < out; ++i) {
    uint64_t lo = uint64_t(i) * uint64_t(in);
    uint64_t hi = lo + uint64_t(in);
    auto cell = uint64_t(out);
    Span& span = spans[size_t(i)];
    span.first = int(lo / cell);
    for (uint64_t j = lo / cell; j * cell < hi; ++j) {
      span.weight.push_back(std::min(hi, (j + 1) * cell) - std::max(lo, j * cell));
    }
  }
  return spans;
}

}  // namespace

Picture make_test_chart() {
  Picture chart(kPictureWidth, kPictureHeight);
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) chart.at(x, y) = chart_at(x, y);
  }
  return chart;
}

Picture parse_ppm(std::span<const uint8_t> file) {
  if (file.size() < 2 || file[0] != 'P' || file[1] != '6') {
    throw MakeframeError("not a binary PPM image (no \"P6\" at the start)");
  }
  PpmHeader header(file);
  uint32_t width = header.number("width");
  uint32_t height = header.number("height");
  uint32_t maxval = header.number("maxval");
  if (width == 0 || height == 0) throw MakeframeError("bad PPM header: empty image");
  if (maxval == 0 || maxval > 255) {
    throw MakeframeError("PPM maxval " + std::to_string(maxval) +
                         " not supported (only 1 to 255, one byte per sample)");
  }
  header.end_of_header();

  uint64_t bytes = uint64_t(width) * uint64_t(height) * 3;
  size_t start = header.position();
  if (file.size() - start < bytes) {
    throw MakeframeError("PPM pixel data truncated: " + std::to_string(file.size() - start) +
                         " of " + std::to_string(bytes) + " bytes");
  }
  auto scale = [maxval](uint8_t v) {
    if (v > maxval) throw MakeframeError("PPM sample " + std::to_string(v) + " above maxval");
    return uint8_t((uint32_t(v) * 255 + maxval / 2) / maxval);
  };
  Picture picture(static_cast<int>(width), static_cast<int>(height));
  const uint8_t* p = file.data() + start;
  for (Rgb& px : picture.pixels) {
    px = {scale(p[0]), scale(p[1]), scale(p[2])};
    p += 3;
  }
  return picture;
}

Picture resample_picture(const Picture& source, int width, int height) {
  std::vector<Span> columns = overlaps(source.width, width);
  std::vector<Span> rows = overlaps(source.height, height);
  uint64_t total = uint64_t(source.width) * uint64_t(source.height);
  Picture result(width, height);
  std::vector<uint64_t> sum(size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    std::fill(sum.begin(), sum.end(), 0);
    const Span& row = rows[size_t(y)];
    for (size_t dy = 0; dy < row.weight.size(); ++dy) {
      int sy = row.first + int(dy);
      for (int x = 0; x < width; ++x) {
        const Span& column = columns[size_t(x)];
        uint64_t* s = &sum[size_t(x) * 3];
        for (size_t dx = 0; dx < column.weight.size(); ++dx) {
          const Rgb& px = source.at(column.first + int(dx), sy);
          uint64_t w = row.weight[dy] * column.weight[dx];
          s[0] += w * px.r;
          s[1] += w * px.g;
          s[2] += w * px.b;
        }
      }
    }
    for (int x = 0; x < width; ++x) {
      const uint64_t* s = &sum[size_t(x) * 3];
      auto mean = [total](uint64_t v) { return uint8_t((v + total / 2) / total); };
      result.at(x, y) = {mean(s[0]), mean(s[1]), mean(s[2])};
    }
  }
  return result;
}

}  // namespace framecast::makeframe
