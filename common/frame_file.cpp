#include "common/frame_file.h"

#include "common/command_line.h"
#include "common/file_io.h"

namespace {

constexpr std::string_view kImgExtension = ".IMG";
constexpr std::string_view kNvrExtension = ".NVR";

bool ends_with_ignoring_case(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() &&
         equal_ignoring_case(name.substr(name.size() - suffix.size()), suffix);
}

int32_t header_bytes(FrameKind kind) {
  return kind == FrameKind::img ? kImgHeaderBytes : kNvrHeaderBytes;
}

}  // namespace

std::optional<FrameKind> frame_kind_from_name(std::string_view name) {
  if (ends_with_ignoring_case(name, kImgExtension)) return FrameKind::img;
  if (ends_with_ignoring_case(name, kNvrExtension)) return FrameKind::nvr;
  return std::nullopt;
}

int32_t frame_data_start(const FrameSettings& frame) {
  int32_t start = frame.mac_binary ? kMacBinaryPrefixBytes : 0;
  return start + header_bytes(frame.frame_kind);
}

int32_t sensor_row_offset(const FrameSettings& frame, int16_t r) {
  // r is widened to 32 bits before the multiplication; the first block of
  // the frame data lies before row 0.
  return frame_data_start(frame) + kSensorRowBytes + kSensorRowBytes * static_cast<int32_t>(r);
}

bool seek_sensor_row(File& input, const FrameSettings& frame, int16_t r) {
  return seek_input(input, sensor_row_offset(frame, r));
}

bool seek_frame_data(File& input, const FrameSettings& frame) {
  return seek_input(input, frame_data_start(frame));
}
