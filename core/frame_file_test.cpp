#include "core/frame_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/frame_data.h"
#include "testing/testing.h"

namespace framecast {

namespace {

struct OffsetCase {
  FrameKind kind;
  int16_t mac_binary;
  int32_t data_start;
  int32_t row0;
};

TEST(FrameOffsets, DataStartAndSensorRows) {
  const OffsetCase cases[] = {
      {FrameKind::img, 0, 5120, 5632},
      {FrameKind::img, 1, 5248, 5760},
      {FrameKind::nvr, 0, 128, 640},
      {FrameKind::nvr, 1, 256, 768},
  };
  for (const OffsetCase& c : cases) {
    FrameSettings frame{c.kind, c.mac_binary};
    EXPECT_EQ(frame_data_start(frame), c.data_start);
    EXPECT_EQ(c.data_start + static_cast<int32_t>(sensor_row_start(0)), c.row0);
    EXPECT_EQ(c.data_start + static_cast<int32_t>(sensor_row_start(243)), c.row0 + 243 * 512);
    EXPECT_EQ(sensor_row_start(-1), 0u);
  }
  // The last row begins where a complete NVR file of 125056 bytes ends.
  EXPECT_EQ(kNvrHeaderBytes + sensor_row_start(243), 125056u);
}

TEST(FrameData, ReadsLikeAFileFromTheDataStart) {
  testing_support::Bytes bytes(6000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  const FrameData img = frame_data_of_file(bytes, {FrameKind::img, 1});
  EXPECT_EQ(img.held, 6000 - 5248);
  FrameReader reader = reader_at(img, sensor_row_start(0));
  uint8_t b = 0;
  ASSERT_EQ(read_frame(reader, &b, 1), 1u);
  EXPECT_EQ(b, static_cast<uint8_t>(5760 * 7));
  // A read fills what it can and leaves the rest of the buffer; past the
  // end it finds nothing.
  uint8_t row[512];
  std::fill(row, row + 512, 0xAB);
  reader = reader_at(img, 700);
  ASSERT_EQ(read_frame(reader, row, 512), 52u);
  EXPECT_EQ(row[51], static_cast<uint8_t>(5999 * 7));
  EXPECT_EQ(row[52], 0xAB);
  EXPECT_EQ(read_frame(reader, row, 512), 0u);
  // A file shorter than its headers holds no frame data; a long one holds
  // the whole frame data and is read no further than row 243's end.
  EXPECT_EQ(frame_data_of_file(bytes, {FrameKind::img, 1}).bytes.size(), 752u);
  EXPECT_EQ(frame_data_of_file(testing_support::Bytes(100), {FrameKind::nvr, 1}).held, 0);
  const FrameData whole = frame_data_of_file(testing_support::Bytes(200000), {FrameKind::nvr, 0});
  EXPECT_EQ(whole.held, kFrameDataBytes);
  EXPECT_EQ(whole.bytes.size(), sensor_row_start(244));
}

TEST(NvrHeaderBlocks, HoldTheSizesBigEndian) {
  auto be16 = [](const uint8_t* p) { return (p[0] << 8) | p[1]; };
  auto be32 = [](const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  };
  // Header bytes 8..9 and 10..13 are block bytes 3..4 and 5..8.
  EXPECT_EQ(be16(kNvrPlainBlock + 3), 128);
  EXPECT_EQ(be32(kNvrPlainBlock + 5), 124928u);
  EXPECT_EQ(be16(kNvrMacBlock + 3), 128);
  EXPECT_EQ(be32(kNvrMacBlock + 5), 125056u);
}

}  // namespace

}  // namespace framecast
