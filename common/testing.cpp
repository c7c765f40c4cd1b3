/*
 * Gives tests a temporary directory that lasts as long as its object, synthetic frames, and
 * whole-file reads and writes; failed setup throws.
 */
#include "common/testing.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "framecast-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so `pattern` holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

TempDir::~TempDir() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

Bytes make_frame(const FrameSettings& frame, const std::function<uint8_t(int r, int k)>& sample) {
  Bytes bytes(static_cast<size_t>(frame_data_start(frame)), 0);
  for (int block = 0; block < kFrameBlocks; ++block) {
    // Rows are numbered from -1: block 0 asks `sample` for row -1, block 1 for row 0.
    for (int k = 0; k < kSensorRowBytes; ++k) bytes.push_back(sample(block - 1, k));
  }
  return bytes;
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void open_bytes_as_input(const std::string& path, const Bytes& bytes, File& file) {
  write_file(path, bytes);
  if (open_input(file, path) != 0) throw std::runtime_error("cannot open " + path);
}

Bytes read_file(const std::string& path) {
  // A file that cannot be opened reads as empty, with no exception.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
