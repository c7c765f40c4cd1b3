#include "common/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "common/check.h"
#include "common/testing.h"

namespace {

using testing_support::Bytes;

Bytes pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// Reads of any size, across the read-ahead's refills, give the file's bytes
// in order and stop short only at its end.
TEST(ReadInput, ChunksOfAnySizeReadTheWholeFile) {
  testing_support::TempDir dir;
  const Bytes content = pattern(300000);  // more than two read-aheads
  testing_support::write_file(dir.path("f"), content);
  for (size_t chunk : {size_t{1}, size_t{512}, size_t{1000}, size_t{131072}, size_t{200000}}) {
    SCOPED_TRACE(chunk);
    File file;
    ASSERT_EQ(open_input(file, dir.path("f")), 0);
    Bytes got;
    Bytes buffer(chunk);
    size_t n;
    while ((n = read_input(file, buffer.data(), chunk)) == chunk) got.insert(got.end(), buffer.begin(), buffer.end());
    got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<long>(n));
    EXPECT_EQ(got, content);
    EXPECT_EQ(read_input(file, buffer.data(), chunk), 0u);
  }
}

TEST(ReadInput, PositioningDropsWhatWasReadAhead) {
  testing_support::TempDir dir;
  const Bytes content = pattern(10000);
  testing_support::write_file(dir.path("f"), content);
  File file;
  ASSERT_EQ(open_input(file, dir.path("f")), 0);
  uint8_t bytes[16];
  ASSERT_EQ(read_input(file, bytes, sizeof bytes), sizeof bytes);
  ASSERT_TRUE(seek_input(file, 5000));
  ASSERT_EQ(read_input(file, bytes, sizeof bytes), sizeof bytes);
  EXPECT_EQ(Bytes(bytes, bytes + 16), Bytes(content.begin() + 5000, content.begin() + 5016));
  ASSERT_TRUE(seek_input(file, 20000));  // past the end: nothing to read
  EXPECT_EQ(read_input(file, bytes, sizeof bytes), 0u);
}

// A pipe cannot be positioned: the reads go on from where they were, and
// nothing already read ahead is lost.
TEST(ReadInput, UnpositionableInputReadsOn) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const Bytes content = pattern(3000);
  std::thread writer([&] {
    ASSERT_EQ(::write(fds[1], content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fds[1]);
  });
  File file;
  file.fd = fds[0];
  file.name = "pipe";
  uint8_t bytes[1000];
  ASSERT_EQ(read_input(file, bytes, 1000), 1000u);
  EXPECT_FALSE(seek_input(file, 0));
  Bytes rest(2000);
  EXPECT_EQ(read_input(file, rest.data(), rest.size()), 2000u);
  EXPECT_EQ(rest, Bytes(content.begin() + 1000, content.end()));
  writer.join();
}

TEST(ReadInput, ReadErrorThrowsIoFailure) {
  testing_support::TempDir dir;
  File file;
  file.fd = ::open(dir.path("").c_str(), O_RDONLY | O_DIRECTORY);  // reads fail with EISDIR
  ASSERT_GE(file.fd, 0);
  file.name = "dir";
  uint8_t byte;
  try {
    read_input(file, &byte, 1);
    FAIL() << "no IoFailure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.file, &file);
    EXPECT_EQ(failure.error, EISDIR);
  }
}

}  // namespace
