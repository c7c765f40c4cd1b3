#include "core/macbinary.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace framecast {

namespace macbinary {
namespace {

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(Crc16Xmodem, CheckValues) {
  EXPECT_EQ(crc16_xmodem(bytes_of("123456789")), 0x31C3);
  EXPECT_EQ(crc16_xmodem(bytes_of("A")), 0x58E5);
  EXPECT_EQ(crc16_xmodem({}), 0);
}

TEST(HeaderCrc, CoversBytes0To123Only) {
  std::array<uint8_t, 128> header{};
  header[kNameLength] = 1;
  header[kName] = 'f';
  uint16_t crc = header_crc(header);
  EXPECT_EQ(crc, crc16_xmodem(std::span(header).first(124)));
  header[124] = 0xAB;  // the CRC itself and the two bytes after it
  header[127] = 0xCD;
  EXPECT_EQ(header_crc(header), crc);
  header[123] = kVersionII;
  EXPECT_NE(header_crc(header), crc);
}

struct DateCase {
  uint32_t seconds;
  CreationTime expected;
};

void expect_time(const CreationTime& got, const CreationTime& expected, uint32_t seconds) {
  EXPECT_EQ(got.year, expected.year) << seconds;
  EXPECT_EQ(got.month, expected.month) << seconds;
  EXPECT_EQ(got.day, expected.day) << seconds;
  EXPECT_EQ(got.hour, expected.hour) << seconds;
  EXPECT_EQ(got.minute, expected.minute) << seconds;
  EXPECT_EQ(got.second, expected.second) << seconds;
}

TEST(CalendarTime, Edges) {
  const DateCase cases[] = {
      {0, {1904, 1, 1, 0, 0, 0}},
      {2678399, {1904, 1, 31, 23, 59, 59}},
      {5097599, {1904, 2, 28, 23, 59, 59}},
      {5097600, {1904, 2, 29, 0, 0, 0}},  // the epoch year is a leap year
      {5184000, {1904, 3, 1, 0, 0, 0}},
      {31622399, {1904, 12, 31, 23, 59, 59}},
      {31622400, {1905, 1, 1, 0, 0, 0}},
      {2082844800, {1970, 1, 1, 0, 0, 0}},
      {0x7FFFFFFF, {1972, 1, 19, 3, 14, 7}},  // a signed count would turn here
      {0x80000000, {1972, 1, 19, 3, 14, 8}},
      {3029529599, {1999, 12, 31, 23, 59, 59}},
      {3034672496, {2000, 2, 29, 12, 34, 56}},  // 2000 is a leap year, a 400th
      {3034713600, {2000, 3, 1, 0, 0, 0}},
      {3880621110, {2026, 12, 20, 14, 18, 30}},
      {0xFFFFFFFF, {2040, 2, 6, 6, 28, 15}},
  };
  for (const DateCase& c : cases) expect_time(calendar_time(c.seconds), c.expected, c.seconds);
}

// Every day of the range against the standard library's calendar.
TEST(CalendarTime, EveryDayAgreesWithStdChrono) {
  using namespace std::chrono;
  constexpr uint32_t kDay = 86400;
  const sys_days epoch = year{1904} / January / 1;
  for (uint32_t day = 0; day <= 0xFFFFFFFFu / kDay; ++day) {
    const year_month_day date{epoch + days{day}};
    // The day's last second, so that the time of day is checked as well.
    const uint32_t seconds = day == 0xFFFFFFFFu / kDay ? 0xFFFFFFFFu : day * kDay + kDay - 1;
    const CreationTime t = calendar_time(seconds);
    ASSERT_EQ(t.year, static_cast<int>(date.year())) << day;
    ASSERT_EQ(t.month, static_cast<int32_t>(static_cast<unsigned>(date.month()))) << day;
    ASSERT_EQ(t.day, static_cast<int32_t>(static_cast<unsigned>(date.day()))) << day;
    if (day != 0xFFFFFFFFu / kDay) {
      ASSERT_EQ(t.hour * 3600 + t.minute * 60 + t.second, 86399) << day;
    }
  }
}

TEST(HeaderDates, ReadBigEndianAtTheirOffsets) {
  std::array<uint8_t, 128> header{};
  header.fill(0xEE);  // neighbours that would show in a misplaced read
  put_be32(&header[kCreationDate], 3034672496);
  put_be32(&header[kModificationDate], 0xFFFFFFFF);
  expect_time(creation_time(header), {2000, 2, 29, 12, 34, 56}, 3034672496);
  expect_time(modification_time(header), {2040, 2, 6, 6, 28, 15}, 0xFFFFFFFF);
  put_be32(&header[kModificationDate], 0);
  expect_time(modification_time(header), {1904, 1, 1, 0, 0, 0}, 0);
}

// The date a picture records: a valid header's, when the settings say there
// is one and its date is set; a stored 0 means none was.
TEST(PrefixCreationTime, OnlyASetDateOfAValidHeader) {
  struct Case {
    uint32_t stored;
    bool mac_binary;
    bool spoilt_crc;
    bool dated;
  };
  const Case cases[] = {{3034672496, true, false, true},
                        {1, true, false, true},
                        {0, true, false, false},
                        {3034672496, false, false, false},
                        {3034672496, true, true, false}};
  for (const Case& c : cases) {
    std::array<uint8_t, 128> header{};
    put_header_fields(header, "Frame", "RAWF", "CAM1", 130048);
    put_be32(&header[kCreationDate], c.stored);
    put_header_crc(header);
    if (c.spoilt_crc) header[kCrc] ^= 1;
    const std::optional<CreationTime> time = prefix_creation_time(header, c.mac_binary);
    EXPECT_EQ(time.has_value(), c.dated) << c.stored;
  }
}

// A creation date of 0 was never set: nothing is recorded from it. The
// first second after it is a date like any other.
TEST(HeaderDates, UnsetCreationDateRecordsNone) {
  std::array<uint8_t, 128> header{};
  header.fill(0xEE);
  put_be32(&header[kCreationDate], kUnsetDate);
  EXPECT_FALSE(recorded_creation_time(header).has_value());
  put_be32(&header[kCreationDate], 1);
  const std::optional<CreationTime> first = recorded_creation_time(header);
  ASSERT_TRUE(first.has_value());
  expect_time(*first, {1904, 1, 1, 0, 0, 1}, 1);
}

}  // namespace
}  // namespace macbinary

}  // namespace framecast
