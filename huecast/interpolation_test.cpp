#include "huecast/interpolation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <random>

#include "common/testing.h"
#include "huecast/work_file_records.h"

namespace huecast {
namespace {

using testing_support::Bytes;

// The sensor model with R = 40, G = 60, B = 30.
uint8_t model_sample(int r, int k) {
  if (r % 2 != 0) return (k % 2 != 0) ? 170 : 150;
  return 160;
}

Settings neutral() {
  Settings s;
  s.rfactor = s.gfactor = s.bfactor = s.saturation = s.sat_root = 100;
  return s;
}

struct Result {
  Bytes work;
  int16_t peak;
  RgbTriple triple(int record, int k) const {
    RgbTriple t;
    const uint8_t* p = work.data() + record * kRecordBytes + 6 * k;
    t.R = static_cast<int16_t>(p[0] | (p[1] << 8));
    t.G = static_cast<int16_t>(p[2] | (p[3] << 8));
    t.B = static_cast<int16_t>(p[4] | (p[5] << 8));
    return t;
  }
};

// Interpolates through the work file's store, so the records come back as
// their record images.
Result interpolate(const Bytes& frame_bytes, const Settings& settings) {
  testing_support::TempDir dir;
  int work = ::open(dir.path("work").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  auto state = std::make_unique<InterpolationState>();
  WorkFileRecords records(work);
  interpolate_frame(frame_data_of_file(frame_bytes, settings.frame), records, settings, *state);
  ::close(work);
  return {testing_support::read_file(dir.path("work")), state->peak};
}

void expect_triple(const RgbTriple& t, int R, int G, int B) {
  EXPECT_EQ(t.R, R);
  EXPECT_EQ(t.G, G);
  EXPECT_EQ(t.B, B);
}

TEST(InterpolateFrame, ModelFrameRecoversTheModelColour) {
  Result result = interpolate(testing_support::make_frame({}, model_sample), neutral());
  ASSERT_EQ(result.work.size(), 740352u);
  expect_triple(result.triple(0, 2), 2560, 3840, 1920);
  expect_triple(result.triple(0, 501), 2560, 3840, 1920);
  expect_triple(result.triple(240, 2), 2560, 3840, 1920);
  expect_triple(result.triple(0, 3), 2764, 3700, 1651);
}

TEST(InterpolateFrame, DefaultSettingsBalanceTheTriples) {
  Result model = interpolate(testing_support::make_frame({}, model_sample), Settings{});
  expect_triple(model.triple(0, 2), 1552, 2389, 1878);

  Result white = interpolate(testing_support::make_frame({}, [](int, int) { return 255; }),
                             neutral());
  Result white_default = interpolate(
      testing_support::make_frame({}, [](int, int) { return 255; }), Settings{});
  for (int record = 0; record < kImageRows; ++record) {
    SCOPED_TRACE(record);
    expect_triple(white.triple(record, 2), 3264, 6528, 3264);
    expect_triple(white_default.triple(record, 2), 1880, 4173, 3171);
  }
}

TEST(InterpolateFrame, RecordsHoldZeroOutsideThePixelsAndPeakIsTheLargest) {
  auto noise = [](int r, int k) { return static_cast<uint8_t>((r * 131 + k * 71 + r * k) % 256); };
  Result result = interpolate(testing_support::make_frame({}, noise), Settings{});
  int16_t largest = 0;
  for (int record = 0; record < kImageRows; ++record) {
    for (int k : {0, 1, 502, 511}) expect_triple(result.triple(record, k), 0, 0, 0);
    for (int k = kFirstPixelColumn; k <= kLastPixelColumn; ++k) {
      RgbTriple t = result.triple(record, k);
      ASSERT_TRUE(t.R >= 0 && t.G >= 0 && t.B >= 0);
      largest = std::max({largest, t.R, t.G, t.B});
    }
  }
  EXPECT_EQ(result.peak, largest);
}

TEST(InterpolateFrame, RowsOutsideTheImageChangeNothing) {
  auto noise = [](int r, int k) { return static_cast<uint8_t>((r * 37 + k * 11) % 251); };
  Bytes frame = testing_support::make_frame({}, noise);
  Result expected = interpolate(frame, Settings{});
  // Header, the block before row 0, rows 0 and 242, and bytes past the end.
  for (size_t i = 0; i < 5632 + 512; ++i) frame[i] = static_cast<uint8_t>(~frame[i]);
  for (size_t i = 5632 + 242 * 512; i < frame.size(); ++i) frame[i] = 0;
  frame.resize(frame.size() + 512, 0x5A);
  Result changed = interpolate(frame, Settings{});
  EXPECT_EQ(changed.work, expected.work);
  EXPECT_EQ(changed.peak, expected.peak);
}

TEST(InterpolateFrame, BlackAndHarshFramesStayInRange) {
  // Zero site totals, and full-scale red photosites whose formulas leave 16 bits.
  Result black = interpolate(testing_support::make_frame({}, [](int, int) { return 0; }), Settings{});
  EXPECT_EQ(black.peak, 0);
  auto harsh = [](int r, int k) -> uint8_t { return ((r + k / 2) % 3 == 0) ? 255 : ((r * k) % 2); };
  Result result = interpolate(testing_support::make_frame({}, harsh), neutral());
  for (int record = 0; record < kImageRows; ++record) {
    for (int k = kFirstPixelColumn; k <= kLastPixelColumn; ++k) {
      RgbTriple t = result.triple(record, k);
      ASSERT_TRUE(t.R >= 0 && t.G >= 0 && t.B >= 0) << record << " " << k;
    }
  }
}

// interpolate_row is the vectorised form of interpolate_pixel.
TEST(InterpolateRow, MatchesInterpolatePixel) {
  std::mt19937 random(7);
  auto fill = [&](WindowSlot& slot, int kind) {
    for (int k = 0; k < kSensorRowBytes; ++k) {
      switch (kind) {
        case 0: slot.samples[k] = static_cast<uint8_t>(random()); break;
        case 1: slot.samples[k] = (random() % 4 == 0) ? 0 : 255; break;  // zero totals, extremes
        default: slot.samples[k] = static_cast<uint8_t>(k % 2 ? 255 : random() % 3); break;
      }
    }
    decode_sensor_row(slot.samples, slot.partners);
    compute_shares(slot);
  };
  auto state = std::make_unique<InterpolationState>();
  WindowSlot& above = state->slots[0];
  WindowSlot& centre = state->slots[1];
  WindowSlot& below = state->slots[2];
  for (int round = 0; round < 60; ++round) {
    fill(above, round % 3);
    fill(centre, (round / 3) % 3);
    fill(below, (round + 1) % 3);
    for (int r : {1, 2, 3, 4, 240, 241}) {
      interpolate_row(above, centre, below, r, state->components);
      for (int k = kFirstPixelColumn; k <= kLastPixelColumn; ++k) {
        const RgbTriple t = interpolate_pixel(above, centre, below, r, k);
        const int i = k - kFirstPixelColumn;
        ASSERT_TRUE(state->components.R[i] == t.R && state->components.G[i] == t.G &&
                    state->components.B[i] == t.B)
            << "round " << round << " row " << r << " column " << k;
      }
    }
  }
}

TEST(InterpolatePixel, FullScaleRedStaysRed) {
  // An odd-row, odd-column photosite measuring 2R+G+B of a pure red 255:
  // X = 16320, Y = 0, Z = 8160 makes 2(X - Y) + Z leave 16 bits.
  WindowSlot above, centre, below;
  centre.samples[3] = 255;
  centre.partners.e[3] = 0;
  above.samples[3] = below.samples[3] = 128;
  above.partners.e[3] = below.partners.e[3] = 8192;
  RgbTriple t = interpolate_pixel(above, centre, below, 1, 3);
  EXPECT_GT(t.R, t.G);
  EXPECT_GT(t.R, t.B);
}

}  // namespace
}  // namespace huecast
