/*
 * Builds test input in memory and moves it through real files. A frame is assembled as one byte
 * vector, header area first and samples after it, then written out and opened as a program would
 * open it. Failures in setup throw, so a test stops there instead of going on with bad input,
 * while reading back a file and removing the directory report nothing.
 */
#include "testing/testing.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <stdexcept>

#include "core/macbinary.h"

namespace framecast {

namespace {

// The MacBinary header of a made frame.
constexpr char kMadeFrameName[] = "frame";
constexpr char kMadeFrameType[] = "BINA";
constexpr char kMadeFrameCreator[] = "????";

}  // namespace

namespace testing_support {

TempDir::TempDir() {
  // A name no other directory has, made on the spot (mkdtemp is POSIX only).
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("framecast-" + std::to_string(random() % 1000000000));
    std::error_code error;
    // False also when the name already exists, without an error; the loop then draws another name,
    // so an existing directory is never adopted and later deleted.
    if (std::filesystem::create_directory(path, error)) {
      dir_ = path.generic_string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of a destructor,
  // which would end the process.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

Bytes make_frame(const FrameSettings& frame, const std::function<uint8_t(int r, int k)>& sample) {
  // The whole area before the samples starts as zeros, so an IMG header needs no further step.
  Bytes bytes(static_cast<size_t>(frame_data_start(frame)), 0);
  const size_t header = frame.mac_binary ? kMacBinaryPrefixBytes : 0;
  if (frame.mac_binary) {
    const std::span<uint8_t> prefix(bytes.data(), kMacBinaryPrefixBytes);
    const int32_t fork = frame.frame_kind == FrameKind::img ? kImgFileBytes : kNvrFileBytes;
    macbinary::put_header_fields(prefix, kMadeFrameName, kMadeFrameType, kMadeFrameCreator,
                                 static_cast<uint32_t>(fork));
    // Must follow the header fields, because the checksum is computed over them.
    macbinary::put_header_crc(prefix);
  }
  if (frame.frame_kind == FrameKind::nvr) {
    make_nvr_header(false, bytes.data() + header);
  }
  for (int block = 0; block < kFrameBlocks; ++block) {
    // Block 0 is passed to `sample` as row -1, block 1 as row 0.
    for (int k = 0; k < kSensorRowBytes; ++k) bytes.push_back(sample(block - 1, k));
  }
  return bytes;
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open is caught here too, since the stream then stays in a failed state through the
  // write.
  if (!out) throw std::runtime_error("cannot write " + path);
}

void open_bytes_as_input(const std::string& path, const Bytes& bytes, File& file) {
  write_file(path, bytes);
  if (open_input(file, path) != 0) throw std::runtime_error("cannot open " + path);
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty result, the same as an empty file.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support

}  // namespace framecast
