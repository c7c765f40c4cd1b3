#include "wrapcast/rewrap.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "core/frame_data.h"
#include "testing/testing.h"

namespace framecast::wrapcast {
namespace {

using testing_support::Bytes;

// Re-wraps `input` with `frame` settings and header mode `mode`.
Bytes rewrap(const Bytes& input, FrameSettings frame, int16_t mode = 0) {
  CopyBuffer buffer;
  Bytes out(kNvrFileBytes);
  rewrap_frame(frame_data_of_file(input, frame), mode, buffer, out.data());
  return out;
}

Bytes header_for(int16_t mode) {
  Bytes nvr = rewrap(Bytes(), FrameSettings{}, mode);
  return Bytes(nvr.begin(), nvr.begin() + kNvrHeaderBytes);
}

TEST(WriteNvrHeader, MagicBlockAndZeros) {
  for (int16_t mode : {0, 1, 7, -1}) {
    Bytes h = header_for(mode);
    ASSERT_EQ(h.size(), 128u);
    EXPECT_EQ(std::memcmp(h.data(), "NIVOR", 5), 0);
    const uint8_t* block = mode == 0 ? kNvrPlainBlock : kNvrMacBlock;
    EXPECT_EQ(std::memcmp(h.data() + 5, block, 16), 0) << mode;
    for (int i = 21; i < 128; ++i) ASSERT_EQ(h[i], 0) << i;
  }
}

TEST(CopyFrameData, CopiesTheFrameDataFromItsStart) {
  FrameSettings frame{FrameKind::img, 1};
  Bytes input(5248 + 124928 + 300);
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * 13 + i / 512);
  Bytes out = rewrap(input, frame);
  ASSERT_EQ(out.size(), 125056u);
  EXPECT_TRUE(std::equal(out.begin() + 128, out.end(), input.begin() + 5248));
}

TEST(CopyFrameData, ShortInputRepeatsWhatTheBufferHeld) {
  // An IMG file of exactly its header: every block is the header bytes
  // built in the buffer followed by zeros.
  Bytes out = rewrap(Bytes(5120, 0x33), FrameSettings{});
  ASSERT_EQ(out.size(), 125056u);
  for (ptrdiff_t block = 0; block < 122; ++block) {
    const uint8_t* b = out.data() + 128 + 1024 * block;
    ASSERT_EQ(std::memcmp(b, out.data(), 128), 0) << block;
    for (int i = 128; i < 1024; ++i) ASSERT_EQ(b[i], 0) << block;
  }
  // A frame cut inside a block: the rest of that block and every later one
  // keeps the last full block's tail.
  Bytes input(128 + 2048 + 100);
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(1 + i % 250);
  Bytes cut = rewrap(input, FrameSettings{FrameKind::nvr, 0});
  const uint8_t* third = cut.data() + 128 + 2048;
  EXPECT_TRUE(std::equal(third, third + 100, input.begin() + 128 + 2048));
  EXPECT_TRUE(std::equal(third + 100, third + 1024, cut.begin() + 128 + 1024 + 100));
}

}  // namespace
}  // namespace framecast::wrapcast
