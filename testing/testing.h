// Helpers for the unit tests: a private temporary directory and frames
// built in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/frame_file.h"
#include "shell/file_io.h"

namespace framecast {

namespace testing_support {

// A fresh directory, removed with its files when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

using Bytes = std::vector<uint8_t>;

// A complete frame file whose sample at sensor row r (-1 for the block
// before row 0), column k is sample(r, k): with a MacBinary header as its
// prefix, an IMG header of zeros or the plain NVR header, so that the
// converters' look at the content finds the kind and prefix of `frame`.
Bytes make_frame(const FrameSettings& frame, const std::function<uint8_t(int r, int k)>& sample);

void write_file(const std::string& path, const Bytes& bytes);

// Writes `bytes` to `path` and opens it as the input `file`; throws when
// either fails.
void open_bytes_as_input(const std::string& path, const Bytes& bytes, File& file);
Bytes read_file(const std::string& path);

}  // namespace testing_support

}  // namespace framecast
