#include "tools/raw_frame.h"

#include <algorithm>
#include <cstring>

#include "common/macbinary.h"

namespace makeframe {

namespace {

constexpr int kSensorRows = kFrameBlocks - 1;  // rows 0..242 follow the first block
constexpr int kPictureColumn0 = 2;             // sensor column of picture column 0
constexpr int kPictureRow0 = 1;                // sensor row of picture row 0

// File type and creator in the MacBinary header.
constexpr char kFileTypeCode[] = "RAWF";
constexpr char kCreatorCode[] = "FRMC";

void put_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

}  // namespace

uint8_t photosite_sample(int row, int column, Rgb colour) {
  int r = colour.r, g = colour.g, b = colour.b;
  int sum;
  if (row % 2 == 1) {
    sum = column % 2 == 1 ? 2 * r + g + b : b + 2 * g;
  } else {
    sum = column % 2 == 1 ? r + 2 * g : r + g + 2 * b;
  }
  return uint8_t((sum + 2) / 4);
}

std::vector<uint8_t> mosaic_frame(const Picture& picture) {
  if (picture.width != kPictureWidth || picture.height != kPictureHeight) {
    throw MakeframeError("picture is " + std::to_string(picture.width) + " x " +
                         std::to_string(picture.height) + ", not 500 x 241");
  }
  std::vector<uint8_t> frame(size_t(kFrameDataBytes), 0);
  for (int row = 0; row < kSensorRows; ++row) {
    int y = std::clamp(row - kPictureRow0, 0, kPictureHeight - 1);
    uint8_t* samples = &frame[size_t(kSensorRowBytes) * size_t(row + 1)];
    for (int column = 0; column < kSensorRowBytes; ++column) {
      int x = std::clamp(column - kPictureColumn0, 0, kPictureWidth - 1);
      samples[column] = photosite_sample(row, column, picture.at(x, y));
    }
  }
  return frame;
}

std::string mac_file_name(std::string_view path) {
  size_t slash = path.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (base.empty()) {
    throw MakeframeError("'" + std::string(path) + "' names no file for the MacBinary header");
  }
  return std::string(base.substr(0, macbinary::kMaxNameLength));
}

std::array<uint8_t, kMacBinaryPrefixBytes> macbinary_header(std::string_view name,
                                                            uint32_t data_fork_length) {
  if (name.empty() || name.size() > size_t(macbinary::kMaxNameLength)) {
    throw MakeframeError("MacBinary file name must have 1 to 63 bytes");
  }
  using namespace macbinary;
  std::array<uint8_t, kMacBinaryPrefixBytes> header{};
  header[kNameLength] = uint8_t(name.size());
  std::memcpy(&header[kName], name.data(), name.size());
  std::memcpy(&header[kFileType], kFileTypeCode, kFourCharCodeBytes);
  std::memcpy(&header[kCreator], kCreatorCode, kFourCharCodeBytes);
  put_be32(&header[kDataForkLength], data_fork_length);
  // Resource fork length, dates, Finder flags and the secondary header
  // length stay zero.
  header[kVersion] = kVersionII;
  header[kMinimumVersion] = kVersionII;
  uint16_t crc = header_crc(header);
  header[kCrc] = uint8_t(crc >> 8);
  header[kCrc + 1] = uint8_t(crc);
  return header;
}

std::vector<uint8_t> build_frame_file(std::span<const uint8_t> frame_data,
                                      const FrameFileOptions& options) {
  size_t header_bytes = size_t(options.kind == FrameKind::img ? kImgHeaderBytes : kNvrHeaderBytes);
  size_t fork_bytes = header_bytes + frame_data.size();
  std::vector<uint8_t> file;
  file.reserve(size_t(kMacBinaryPrefixBytes) + fork_bytes + options.pad);
  if (options.macbinary) {
    auto prefix = macbinary_header(options.mac_name, uint32_t(fork_bytes));
    file.insert(file.end(), prefix.begin(), prefix.end());
  }
  size_t header_start = file.size();
  file.resize(header_start + header_bytes, 0);
  if (options.kind == FrameKind::nvr) {
    std::memcpy(&file[header_start], kNvrMagic, kNvrMagicBytes);
    std::memcpy(&file[header_start + kNvrBlockOffset], kNvrPlainBlock, kNvrBlockBytes);
  }
  file.insert(file.end(), frame_data.begin(), frame_data.end());
  file.insert(file.end(), options.pad, kPadByte);
  if (options.truncate && options.truncate_to < file.size()) file.resize(options.truncate_to);
  return file;
}

}  // namespace makeframe
