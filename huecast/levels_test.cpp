/*
 * Checks the automatic levels from end to end and the bin arithmetic on its own. The fixture
 * writes synthetic row records to a temporary file, and levels() runs determine_levels over it, so
 * the expected pairs cover reading, counting and both scans. The table tests then pin the rounding
 * of level_bin, build_bin_map and level_of_bin, which those pairs depend on. Two further tests
 * read past the last record, once from a file and once from memory.
 */
#include "huecast/levels.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "core/check.h"
#include "huecast/work_file_records.h"
#include "testing/testing.h"

namespace framecast::huecast {
namespace {

// A work file whose pixel p (0..120499, row by row) is pixel(p).
class WorkFileFixture : public ::testing::Test {
 protected:
  // Passing fewer records than kImageRows makes a file that ends early. The border triples of row
  // are never assigned and stay zero.
  void fill(const std::function<RgbTriple(int)>& pixel, int records = kImageRows) {
    fd_ = ::open(dir_.path("work").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd_, 0);
    RgbRow row;
    uint8_t record[kRecordBytes];
    for (int n = 0; n < records; ++n) {
      for (int k = kFirstPixelColumn; k <= kLastPixelColumn; ++k) {
        // Row 240, column 501 gives 240 * 500 + 501 - 2 = 120499, the last pixel.
        row.triples[k] = pixel(n * kImageWidth + k - kFirstPixelColumn);
      }
      record_from_row(row, record);
      // A fatal assertion returns from fill alone and needs it to be void; the calling test
      // carries on.
      ASSERT_EQ(::write(fd_, record, kRecordBytes), kRecordBytes);
    }
  }
  ~WorkFileFixture() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // Runs one levels pass and returns {low, high}. The default of -1 asks for an automatic point;
  // another value must come back unchanged. state_ is reused between calls, which works because
  // determine_levels clears the histograms itself.
  std::pair<int, int> levels(int16_t norm, int16_t peak, int16_t low = -1, int16_t high = -1) {
    Settings s;
    s.norm_percentage = norm;
    WorkFileRecords records(fd_);
    determine_levels(records, low, high, peak, s, state_);
    return {low, high};
  }

  testing_support::TempDir dir_;
  int fd_ = -1;
  LevelsState state_;
};

TEST_F(WorkFileFixture, UniformFrames) {
  fill([](int) { return RgbTriple{100, 4096, 2000}; });
  // All minimums share bin 100, so the dark scan stops at 101; all maximums share bin 4096, so the
  // bright scan stops at 4095. At this peak a bin is exactly one level.
  EXPECT_EQ(levels(3, 4096), std::make_pair(101, 4095));
  fill([](int) { return RgbTriple{100, 3000, 2000}; });
  // 100 falls in bin 409600 / 3000 = 136; edge 137 gives 413048 / 4096 = 100. The bright edge 4095
  // gives 2999.
  EXPECT_EQ(levels(3, 3000), std::make_pair(100, 2999));
  fill([](int) { return RgbTriple{1000, 1000, 1000}; });
  // Minimum and maximum both equal the peak: edges 4097 and 4095 each round to 1000.
  EXPECT_EQ(levels(3, 1000), std::make_pair(1000, 1000));
}

TEST_F(WorkFileFixture, TwoHalvesByNormPercentage) {
  fill([](int p) { return p < 60250 ? RgbTriple{50, 60, 70} : RgbTriple{900, 1000, 1100}; });
  // The tail of 3615 pixels is reached within one half of the frame: 50 lies in bin 186, and edge
  // 187 gives 50.
  EXPECT_EQ(levels(3, 1100), std::make_pair(50, 1100));
  // With a tail of 0 neither scan moves: i stays 0 and 4096, the two ends of the range.
  EXPECT_EQ(levels(0, 1100), std::make_pair(0, 1100));
  // The tail is the whole frame, so each scan must cross both halves. The dark one stops after bin
  // 3351, which holds 900, the bright one below bin 260, which holds 70; the black point ends
  // above the white one.
  EXPECT_EQ(levels(100, 1100), std::make_pair(900, 70));
  // A tail never reached: the scans run off both ends, no overflow in T.
  EXPECT_EQ(levels(32767, 1100), std::make_pair(1100, 0));
  // A negative percentage gives a negative tail and behaves like 0.
  EXPECT_EQ(levels(-5, 1100), std::make_pair(0, 1100));
}

TEST_F(WorkFileFixture, OnlyAutomaticPointsChange) {
  fill([](int p) { return p < 60250 ? RgbTriple{50, 60, 70} : RgbTriple{900, 1000, 1100}; });
  // The same frame and percentage give 50 and 1100 when both points are automatic, so a given 200
  // or 700 that was overwritten would show.
  EXPECT_EQ(levels(3, 1100, 200, -1), std::make_pair(200, 1100));
  EXPECT_EQ(levels(3, 1100, -1, 700), std::make_pair(50, 700));
}

TEST_F(WorkFileFixture, FullScalePeakIsLimitedToComponentRange) {
  fill([](int) { return RgbTriple{32767, 32767, 32767}; });
  // The scans end at 4097 and -1, which give 32775 and -7 before limiting.
  EXPECT_EQ(levels(32767, 32767), std::make_pair(32767, 0));
}

TEST_F(WorkFileFixture, ZeroPeakPutsEverythingInBinZero) {
  fill([](int) { return RgbTriple{0, 0, 0}; });
  // The dark scan stops at edge 1 and the bright one at -1; with a peak of 0 each edge is level 0.
  EXPECT_EQ(levels(3, 0), std::make_pair(0, 0));
}

TEST_F(WorkFileFixture, ShortWorkFileStopsWithTheReadBackAssertion) {
  fill([](int) { return RgbTriple{1, 2, 3}; }, 10);
  std::string err;
  try {
    // The eleventh read fails, so the pair is never returned.
    levels(3, 3);
    ADD_FAILURE() << "no assertion";
  } catch (const CheckFailure& failure) {
    err = check_failure_text(failure);
  }
  // Only the text up to the line number is compared here; the ending is checked separately.
  EXPECT_THAT(err, testing::StartsWith(
                       "Assertion failed: fread( RGBbase, sizeof RGBbase, 1, rgbfp ) == 1, file "
                       "huecast, line "));
  EXPECT_THAT(err, testing::EndsWith("\nAbnormal program termination\n"));
}

TEST(MemoryRecords, ReadingPastTheLastRecordStopsWithTheReadBackAssertion) {
  MemoryRecords records;
  RgbRow row;
  row.triples[kFirstPixelColumn] = {1, 2, 3};
  records.append(row);
  records.rewind();
  EXPECT_EQ(records.next_record().triples[kFirstPixelColumn].B, 3);
  try {
    // One record was appended, so this second read is past the end although the store has room for
    // 241.
    records.next_record();
    ADD_FAILURE() << "no assertion";
  } catch (const CheckFailure& failure) {
    EXPECT_THAT(
        check_failure_text(failure),
        testing::StartsWith("Assertion failed: fread( RGBbase, sizeof RGBbase, 1, rgbfp ) == 1"));
  }
}

struct BinCase {
  int16_t value, peak;
  int32_t bin;
};

// The bin is (v * 4096) / peak truncated, the same in level_bin and the map.
TEST(LevelBin, TruncatesAndTheMapAgrees) {
  const BinCase cases[] = {
      {1, 3, 1365},          // 4096 / 3 = 1365.3
      {2, 3, 2730},          // 8192 / 3 = 2730.7, truncated
      {1099, 1100, 4092},    // 4501504 / 1100 = 4092.3
      {7, 8, 3584},          // 28672 / 8, exact
      {1, 32767, 0},         // 4096 / 32767
      {8, 32767, 1},         // 32768 / 32767
      {32766, 32767, 4095},  // 134209536 / 32767 = 4095.9
      {1100, 1100, 4096},    // the peak: the top bin
      {-7, 1100, 0},         // below 0: the first bin
      {32767, 1100, 4096},   // above the peak: the top bin
      {5, 0, 0},             // no peak: bin 0
  };
  auto bins = std::make_unique<uint16_t[]>(kComponentValues);
  for (const BinCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "v=" << c.value << " peak=" << c.peak);
    EXPECT_EQ(level_bin(c.value, c.peak), c.bin);
    // The map is reused from case to case; build_bin_map rewrites every entry, so none survives
    // from an earlier peak.
    build_bin_map(c.peak, bins.get());
    // The value -7 is looked up at index 65529.
    EXPECT_EQ(bins[static_cast<uint16_t>(c.value)], c.bin);
  }
}

struct LevelCase {
  int32_t bin;
  int16_t peak;
  int16_t level;
};

// The level of a bin edge is (i * peak + 2048) / 4096, half rounding up.
TEST(LevelOfBin, RoundsToNearestAndLimits) {
  const LevelCase cases[] = {
      {0, 1100, 0},          // 2048 / 4096
      {1, 2048, 1},          // 4096 / 4096: exactly half a level rounds up
      {1, 2047, 0},          // 4095 / 4096: just under half
      {3, 1100, 1},          // 5348 / 4096 = 1.3 (0.8 unrounded)
      {5, 1234, 2},          // 8218 / 4096 = 2.006 (1.5 unrounded)
      {4096, 32767, 32767},  // the top edge is the peak
      {4097, 32767, 32767},  // 32775 past the end of a dark scan, limited
      {-1, 32767, 0},        // -7 past the end of a bright scan, limited
      {-1, 1100, 0},         // 948 / 4096
  };
  for (const LevelCase& c : cases) {
    EXPECT_EQ(level_of_bin(c.bin, c.peak), c.level) << "i=" << c.bin << " peak=" << c.peak;
  }
}

TEST(LevelBin, OutOfRangeValuesStayInsideTheHistogram) {
  EXPECT_EQ(level_bin(1100, 1100), 4096);
  EXPECT_EQ(level_bin(550, 1100), 2048);
  EXPECT_EQ(level_bin(-7, 1100), 0);
  EXPECT_EQ(level_bin(32767, 1100), 4096);
  EXPECT_EQ(level_bin(5, 0), 0);
}

}  // namespace
}  // namespace framecast::huecast
