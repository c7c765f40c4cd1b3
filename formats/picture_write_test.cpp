/*
 * Tests the shared checks directly, then again through the PNG, TIFF and PNM encoders. The direct
 * tests are tables of inputs placed on either side of each limit, with the expected error beside
 * them. The encoder test sends the same set of bad pictures and provenance to each writer through
 * function pointers, reusing one output buffer, and finishes with a good picture that must
 * succeed.
 */
#include "formats/picture_write.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "core/buffer.h"
#include "formats/png_file.h"
#include "formats/pnm_file.h"
#include "formats/tiff_file.h"

namespace framecast {

namespace {

constexpr WriteError kAllErrors[] = {
    WriteError::none,         WriteError::empty_picture, WriteError::bad_channels,
    WriteError::too_large,    WriteError::sample_count,  WriteError::bad_time,
    WriteError::text_has_nul, WriteError::no_memory,     WriteError::png_library,
    WriteError::tiff_library, WriteError::bad_depth,
};

TEST(WriteErrorText, EveryErrorHasItsOwnText) {
  std::set<std::string> texts;
  for (WriteError error : kAllErrors) {
    std::string text = write_error_text(error);
    EXPECT_NE(text, "unknown error");
    // insert reports false when the text is already in the set, which exposes two errors sharing
    // one message.
    EXPECT_TRUE(texts.insert(text).second) << text;
  }
}

TEST(WriteStatusText, AddsTheLibraryDetail) {
  EXPECT_EQ(write_status_text({WriteError::png_library, "Invalid IHDR data"}),
            "PNG library error: Invalid IHDR data");
  EXPECT_EQ(write_status_text({WriteError::empty_picture, {}}), "picture has no pixels");
}

struct SizeCase {
  int32_t width, height, channels;
  size_t sample_count, sample_bytes;
  WriteError error;
  size_t bytes;
};

TEST(CheckedPictureBytes, SizesChannelsAndSampleCount) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // Each bad row is meant to fail one particular check. The rows with 2 and 4 channels have
  // matching sample counts (8 and 16), so only the channel count can be at fault, and 2 x 2 x 3
  // needs 12 samples, so 11 and 13 miss by one on either side. The kMax row passes 0 samples yet
  // expects too_large, which fixes the order: overflow is reported before a count mismatch.
  const SizeCase cases[] = {
      {1, 1, 1, 1, 1, WriteError::none, 1},
      {333, 7, 3, size_t{333} * 7 * 3, 2, WriteError::none, size_t{333} * 7 * 3 * 2},
      {0, 5, 1, 0, 1, WriteError::empty_picture, 0},
      {5, 0, 3, 0, 1, WriteError::empty_picture, 0},
      {-1, 5, 1, 0, 1, WriteError::empty_picture, 0},
      {5, -7, 1, 0, 1, WriteError::empty_picture, 0},
      {2, 2, 0, 0, 1, WriteError::bad_channels, 0},
      {2, 2, 2, 8, 1, WriteError::bad_channels, 0},
      {2, 2, 4, 16, 1, WriteError::bad_channels, 0},
      {kMax, kMax, 3, 0, 2, WriteError::too_large, 0},  // 2^62 * 6 bytes overflows
      {2, 2, 3, 11, 1, WriteError::sample_count, 0},
      {2, 2, 3, 13, 2, WriteError::sample_count, 0},
  };
  for (const SizeCase& c : cases) {
    PictureBytes result =
        checked_picture_bytes(c.width, c.height, c.channels, c.sample_count, c.sample_bytes);
    EXPECT_EQ(result.error, c.error) << c.width << "x" << c.height << "x" << c.channels;
    EXPECT_EQ(result.bytes, c.bytes) << c.width << "x" << c.height << "x" << c.channels;
  }
}

TEST(CheckProvenance, CalendarLimits) {
  struct TimeCase {
    CreationTime time;
    bool valid;
  };
  // 2000 is a leap year because 400 divides it, while 1900 is not, since 100 divides it but 400
  // does not. The other rows step just past a limit, such as hour 24, minute 60 or second 60.
  const TimeCase cases[] = {
      {{1904, 1, 1, 0, 0, 0}, true},    {{9999, 12, 31, 23, 59, 59}, true},
      {{2000, 2, 29, 12, 0, 0}, true},  {{1996, 2, 29, 12, 0, 0}, true},
      {{1900, 2, 29, 12, 0, 0}, false}, {{1997, 2, 29, 12, 0, 0}, false},
      {{1997, 4, 31, 0, 0, 0}, false},  {{1997, 4, 30, 0, 0, 0}, true},
      {{0, 1, 1, 0, 0, 0}, false},      {{10000, 1, 1, 0, 0, 0}, false},
      {{1997, 0, 1, 0, 0, 0}, false},   {{1997, 13, 1, 0, 0, 0}, false},
      {{1997, 1, 0, 0, 0, 0}, false},   {{1997, 1, 32, 0, 0, 0}, false},
      {{1997, 1, 1, 24, 0, 0}, false},  {{1997, 1, 1, -1, 0, 0}, false},
      {{1997, 1, 1, 0, 60, 0}, false},  {{1997, 1, 1, 0, 0, 60}, false},
  };
  for (const TimeCase& c : cases) {
    Provenance provenance{"huecast 1.1", "A.IMG", "huecast A.IMG", c.time, {}};
    EXPECT_EQ(check_provenance(provenance), c.valid ? WriteError::none : WriteError::bad_time)
        << c.time.year << "-" << c.time.month << "-" << c.time.day << " " << c.time.hour << ":"
        << c.time.minute << ":" << c.time.second;
  }
  // Empty texts and no creation time are acceptable provenance.
  EXPECT_EQ(check_provenance({}), WriteError::none);
}

TEST(CheckProvenance, RefusesNulInAnyText) {
  // The length is given because a string built from the literal alone would stop at the NUL and
  // hold just "a".
  const std::string nul("a\0b", 3);
  EXPECT_EQ(check_provenance({nul, "", "", {}, {}}), WriteError::text_has_nul);
  EXPECT_EQ(check_provenance({"", nul, "", {}, {}}), WriteError::text_has_nul);
  EXPECT_EQ(check_provenance({"", "", nul, {}, {}}), WriteError::text_has_nul);
}

// Every writer applies the shared checks, and leaves no partial output.
using Encoder8 = WriteStatus (*)(const Picture&, const Provenance&, ByteBuffer&);
using Encoder16 = WriteStatus (*)(const Picture16&, const Provenance&, ByteBuffer&);
struct Writer {
  const char* name;
  Encoder8 encode8;
  Encoder16 encode16;
};
// Each encoder is named twice; the type of the member it initialises selects the 8-bit or the
// 16-bit version.
const Writer kWriters[] = {{"png", encode_png, encode_png},
                           {"tiff", encode_tiff, encode_tiff},
                           {"pnm", encode_pnm, encode_pnm}};

TEST(PictureWriters, RefuseBadPicturesAndProvenance) {
  Picture no_rows(4, 0, 3);
  Picture two_channels(2, 2, 2);
  Picture short_samples(3, 3, 1);
  // One sample is dropped, leaving 8 where 3 x 3 x 1 needs 9.
  short_samples.samples.shrink_to(short_samples.samples.size() - 1);
  Picture16 four_channels(2, 2, 4);
  Picture good(2, 2, 3);
  Provenance bad_date{"x", "y", "z", CreationTime{2023, 2, 29, 0, 0, 0}, {}};
  Provenance nul_text{"x", std::string("y\0", 2), "z", {}, {}};
  for (const Writer& writer : kWriters) {
    // The stale bytes prove that the first refusal empties the buffer. The later calls share it,
    // and the check after the last refusal shows that none of them left output behind.
    ByteBuffer bytes = {1, 2, 3};
    EXPECT_EQ(writer.encode8(no_rows, {}, bytes).error, WriteError::empty_picture) << writer.name;
    EXPECT_TRUE(bytes.empty()) << writer.name;
    EXPECT_EQ(writer.encode8(two_channels, {}, bytes).error, WriteError::bad_channels)
        << writer.name;
    EXPECT_EQ(writer.encode8(short_samples, {}, bytes).error, WriteError::sample_count)
        << writer.name;
    EXPECT_EQ(writer.encode16(four_channels, {}, bytes).error, WriteError::bad_channels)
        << writer.name;
    // The picture is good from here on, so the refusal can come only from the provenance.
    EXPECT_EQ(writer.encode8(good, bad_date, bytes).error, WriteError::bad_time) << writer.name;
    EXPECT_EQ(writer.encode8(good, nul_text, bytes).error, WriteError::text_has_nul) << writer.name;
    EXPECT_TRUE(bytes.empty()) << writer.name;
    // The same buffer must still accept a good picture after the refusals. An empty detail also
    // means that the library gave no warning.
    WriteStatus status = writer.encode8(good, {}, bytes);
    EXPECT_TRUE(status.ok()) << writer.name << ": " << write_status_text(status);
    EXPECT_EQ(status.detail, "") << writer.name;
    EXPECT_FALSE(bytes.empty()) << writer.name;
  }
}

}  // namespace

}  // namespace framecast
