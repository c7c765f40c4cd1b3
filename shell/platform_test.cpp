#include "shell/platform.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "testing/testing.h"

namespace framecast {

namespace {

using testing_support::TempDir;

std::string read_all(const std::string& name) {
  int fd = -1;
  if (platform::open_for_reading(name, fd) != 0) return "<cannot open>";
  std::string text;
  char buffer[64];
  size_t done = 0;
  while (platform::read_some(fd, buffer, sizeof buffer, done) == 0 && done > 0) {
    text.append(buffer, done);
  }
  platform::close_file(fd);
  return text;
}

void write_all(const std::string& name, const std::string& text) {
  int fd = -1;
  ASSERT_EQ(platform::open_for_writing(name, fd), 0) << name;
  size_t done = 0;
  ASSERT_EQ(platform::write_some(fd, text.data(), text.size(), done), 0);
  ASSERT_EQ(done, text.size());
  ASSERT_EQ(platform::close_file(fd), 0);
}

// Names outside ASCII (and with spaces) reach the system intact: a file made
// under one is found again under it, and only under it.
TEST(Platform, NamesOutsideAsciiNameOneFile) {
  TempDir dir;
  const std::vector<std::string> names = {"plain.bin", "with space.nvr", "gr\xc3\xbcn.img",
                                          "\xe2\x9c\x93 \xe6\x9e\xa0.bmp"};
  for (const std::string& name : names) write_all(dir.path(name), "bytes of " + name);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_all(dir.path(name)), "bytes of " + name);
    platform::FileStatus status;
    ASSERT_EQ(platform::status_of(dir.path(name).c_str(), status), 0);
    EXPECT_EQ(status.kind, platform::FileKind::regular);
    EXPECT_EQ(status.size, static_cast<int64_t>(("bytes of " + name).size()));
  }
  platform::FileStatus first, second;
  ASSERT_EQ(platform::status_of(dir.path(names[2]).c_str(), first), 0);
  ASSERT_EQ(platform::status_of(dir.path(names[3]).c_str(), second), 0);
  EXPECT_FALSE(platform::same_file(first, second));
}

// A file's identity by name and by descriptor agree; a missing name is the
// one error the same-file logic tells apart.
TEST(Platform, IdentityByNameAndDescriptor) {
  TempDir dir;
  write_all(dir.path("a"), "a");
  int fd = -1;
  ASSERT_EQ(platform::open_for_reading(dir.path("a"), fd), 0);
  platform::FileStatus by_name, by_fd, missing;
  ASSERT_EQ(platform::status_of(dir.path("a").c_str(), by_name), 0);
  ASSERT_EQ(platform::status_of(fd, by_fd), 0);
  EXPECT_TRUE(platform::same_file(by_name, by_fd));
  EXPECT_EQ(by_fd.links, 1u);
  EXPECT_EQ(platform::status_of(dir.path("none").c_str(), missing), platform::kErrorNoEntry);
  int none = -1;
  EXPECT_EQ(platform::open_for_reading(dir.path("none"), none), platform::kErrorNoEntry);
  EXPECT_FALSE(platform::error_text(platform::kErrorNoEntry).empty());
  platform::close_file(fd);
}

#ifdef _WIN32
// Windows takes names that differ only in letter case for one file.
TEST(Platform, LetterCaseNamesTheSameFile) {
  TempDir dir;
  write_all(dir.path("Frame.NVR"), "x");
  platform::FileStatus upper, lower;
  ASSERT_EQ(platform::status_of(dir.path("FRAME.nvr").c_str(), upper), 0);
  ASSERT_EQ(platform::status_of(dir.path("frame.nvr").c_str(), lower), 0);
  EXPECT_TRUE(platform::same_file(upper, lower));
  std::string upper_dir = dir.path("");
  for (char& c : upper_dir) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(platform::resolved_directory(dir.path("")).empty());
  EXPECT_EQ(platform::resolved_directory(dir.path("")), platform::resolved_directory(upper_dir));
}
#endif

// A directory is never read as a file: the system refuses it, or it shows
// as a directory to the check that follows.
TEST(Platform, DirectoryIsNoInput) {
  TempDir dir;
  int fd = -1;
  const int error = platform::open_for_reading(dir.path(""), fd);
  if (error == 0) {
    platform::FileStatus status;
    ASSERT_EQ(platform::status_of(fd, status), 0);
    EXPECT_EQ(status.kind, platform::FileKind::directory);
    platform::close_file(fd);
  } else {
    EXPECT_EQ(error, platform::kErrorIsDirectory);
  }
}

// A positioned write leaves the current position where it was, as the
// bitmap writer's header update expects.
TEST(Platform, PositionedWriteKeepsThePosition) {
  TempDir dir;
  int fd = -1;
  ASSERT_EQ(platform::open_for_writing(dir.path("f"), fd), 0);
  size_t done = 0;
  ASSERT_EQ(platform::write_some(fd, "abc", 3, done), 0);
  ASSERT_EQ(platform::write_some_at(fd, 0, "X", 1, done), 0);
  EXPECT_EQ(done, 1u);
  ASSERT_EQ(platform::write_some(fd, "d", 1, done), 0);
  ASSERT_EQ(platform::write_some_at(fd, 6, "Z", 1, done), 0);  // beyond the end: a gap of zeros
  ASSERT_EQ(platform::close_file(fd), 0);
  EXPECT_EQ(read_all(dir.path("f")), std::string("Xbcd\0\0Z", 7));
}

// The work file's calls: open without following, empty, rewind, and a lock
// that a second opening of the file can't take while the first holds it.
TEST(Platform, WorkFileOpenEmptyRewindAndLock) {
  TempDir dir;
  const std::string name = dir.path("work");
  write_all(name, "old contents");
  int first = -1, second = -1;
  ASSERT_EQ(platform::open_without_following(name.c_str(), first), 0);
  ASSERT_EQ(platform::open_without_following(name.c_str(), second), 0);
  ASSERT_EQ(platform::lock_file(first, false), 0);
  EXPECT_EQ(platform::lock_file(second, false), platform::kErrorWouldBlock);
  ASSERT_EQ(platform::empty_file(first), 0);
  size_t done = 0;
  ASSERT_EQ(platform::write_some(first, "rows", 4, done), 0);
  ASSERT_EQ(platform::rewind_file(first), 0);
  char back[8] = {};
  ASSERT_EQ(platform::read_some(first, back, sizeof back, done), 0);
  EXPECT_EQ(std::string(back, done), "rows");
  ASSERT_EQ(platform::close_file(first), 0);  // closing unlocks
  EXPECT_EQ(platform::lock_file(second, false), 0);
  ASSERT_EQ(platform::close_file(second), 0);
}

// A temporary file gets a fresh name beside its destination, and the rename
// replaces the destination whole; removing takes a file away.
TEST(Platform, UniqueFileRenamedOverTheDestination) {
  TempDir dir;
  write_all(dir.path("out.bmp"), "old");
  std::string first_name, second_name;
  int first = -1, second = -1;
  ASSERT_EQ(platform::create_unique(dir.path(".tmp-"), first_name, first), 0);
  ASSERT_EQ(platform::create_unique(dir.path(".tmp-"), second_name, second), 0);
  EXPECT_NE(first_name, second_name);
  EXPECT_EQ(first_name.rfind(dir.path(".tmp-"), 0), 0u);
  EXPECT_EQ(first_name.size(), dir.path(".tmp-").size() + 6);
  size_t done = 0;
  ASSERT_EQ(platform::write_some(first, "new", 3, done), 0);
  ASSERT_EQ(platform::close_file(first), 0);
  ASSERT_EQ(platform::close_file(second), 0);
  ASSERT_EQ(platform::rename_over(first_name, dir.path("out.bmp")), 0);
  EXPECT_EQ(read_all(dir.path("out.bmp")), "new");
  platform::FileStatus status;
  EXPECT_EQ(platform::status_of(first_name.c_str(), status), platform::kErrorNoEntry);
  ASSERT_EQ(platform::remove_file(second_name.c_str()), 0);
  EXPECT_EQ(platform::status_of(second_name.c_str(), status), platform::kErrorNoEntry);
}

}  // namespace

}  // namespace framecast
