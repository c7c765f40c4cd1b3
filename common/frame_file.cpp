/*
 * Tells a frame's kind from the end of its file name, finds where the frame data begins for that
 * kind, and fills in the header of an NVR file.
 */
#include "common/frame_file.h"

#include <cstring>

#include "common/command_line.h"

namespace {

constexpr std::string_view kImgExtension = ".IMG";
constexpr std::string_view kNvrExtension = ".NVR";

bool ends_with_ignoring_case(std::string_view name, std::string_view suffix) {
  // The length test must come first: for a name shorter than the suffix the subtraction would wrap
  // around and substr would throw.
  return name.size() >= suffix.size() &&
         equal_ignoring_case(name.substr(name.size() - suffix.size()), suffix);
}

}  // namespace

int32_t frame_header_bytes(FrameKind kind) {
  return kind == FrameKind::img ? kImgHeaderBytes : kNvrHeaderBytes;
}

std::optional<FrameKind> frame_kind_from_name(std::string_view name) {
  if (ends_with_ignoring_case(name, kImgExtension)) return FrameKind::img;
  if (ends_with_ignoring_case(name, kNvrExtension)) return FrameKind::nvr;
  return std::nullopt;
}

int32_t frame_data_start(const FrameSettings& frame) {
  int32_t start = frame.mac_binary ? kMacBinaryPrefixBytes : 0;
  return start + frame_header_bytes(frame.frame_kind);
}

void make_nvr_header(bool mac_block, uint8_t header[kNvrHeaderBytes]) {
  // Zeroed first, so that bytes outside the magic and the block are 0 whatever the caller's array
  // held.
  std::memset(header, 0, kNvrHeaderBytes);
  std::memcpy(header, kNvrMagic, kNvrMagicBytes);
  std::memcpy(header + kNvrBlockOffset, mac_block ? kNvrMacBlock : kNvrPlainBlock, kNvrBlockBytes);
}
