/*
 * Gives the picture encoders their shared checks and error texts. The checks report the first
 * problem as a WriteError and touch no output, so an encoder can run them before it does any work;
 * the status functions later turn that value into a message through one table. The buffer helper
 * turns allocation exceptions into a plain false.
 */
#include "formats/picture_write.h"

#include <array>
#include <new>
#include <stdexcept>
#include <string_view>

namespace framecast {

namespace {

constexpr int32_t kGreyChannels = 1;
constexpr int32_t kRgbChannels = 3;
constexpr int32_t kLastYear = 9999;
constexpr int32_t kHours = 24;
constexpr int32_t kMinutes = 60;
constexpr int32_t kSeconds = 60;

struct ErrorText {
  WriteError error;
  const char* text;
};

constexpr std::array kErrorTexts = {
    ErrorText{WriteError::none, "no error"},
    ErrorText{WriteError::empty_picture, "picture has no pixels"},
    ErrorText{WriteError::bad_channels, "picture must have 1 (grey) or 3 (RGB) channels"},
    ErrorText{WriteError::too_large, "picture too large for the file format"},
    ErrorText{WriteError::sample_count, "picture samples do not match its size"},
    ErrorText{WriteError::bad_time, "creation time is not a valid date and time"},
    ErrorText{WriteError::text_has_nul, "file description text contains a NUL byte"},
    ErrorText{WriteError::no_memory, "out of memory for the picture file"},
    ErrorText{WriteError::png_library, "PNG library error"},
    ErrorText{WriteError::tiff_library, "TIFF library error"},
    ErrorText{WriteError::bad_depth, "picture sample depth does not suit the file format"},
    ErrorText{WriteError::jpeg_library, "JPEG library error"},
    ErrorText{WriteError::bad_quality, "JPEG quality must be 1 to 100"},
};

bool valid_time(const CreationTime& t) {
  // The month is tested before days_in_month runs, so that call sees only years 1 to 9999 and
  // months 1 to 12. Second 60 is refused, so a leap second does not pass.
  return t.year >= 1 && t.year <= kLastYear && t.month >= 1 && t.month <= kMonthsPerYear &&
         t.day >= 1 && t.day <= days_in_month(t.year, t.month) && t.hour >= 0 && t.hour < kHours &&
         t.minute >= 0 && t.minute < kMinutes && t.second >= 0 && t.second < kSeconds;
}

// The view carries its length, so a NUL in the middle is found where a C string would simply end.
bool has_nul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

}  // namespace

const char* write_error_text(WriteError error) {
  for (const ErrorText& entry : kErrorTexts) {
    // An error without a row in the table falls through to "unknown error", so a new enumerator
    // needs a row too.
    if (entry.error == error) return entry.text;
  }
  return "unknown error";
}

std::string write_status_text(const WriteStatus& status) {
  std::string text = write_error_text(status.error);
  if (!status.detail.empty()) text += ": " + status.detail;
  return text;
}

PictureBytes checked_picture_bytes(int32_t width, int32_t height, int32_t channels,
                                   size_t sample_count, size_t sample_bytes) {
  // This must come before the casts below, which would turn a negative size into a huge positive
  // one.
  if (width <= 0 || height <= 0) return {WriteError::empty_picture, 0};
  if (channels != kGreyChannels && channels != kRgbChannels) return {WriteError::bad_channels, 0};
  size_t samples = 0;
  size_t bytes = 0;
  // Each product is checked before the next uses it: 333 x 7 x 3 gives 6993 samples, and at 2
  // bytes each 13986 bytes.
  if (__builtin_mul_overflow(static_cast<size_t>(width), static_cast<size_t>(height), &samples) ||
      __builtin_mul_overflow(samples, static_cast<size_t>(channels), &samples) ||
      __builtin_mul_overflow(samples, sample_bytes, &bytes)) {
    return {WriteError::too_large, 0};
  }
  if (sample_count != samples) return {WriteError::sample_count, 0};
  return {WriteError::none, bytes};
}

WriteError check_provenance(const Provenance& provenance) {
  if (has_nul(provenance.software) || has_nul(provenance.source) || has_nul(provenance.command)) {
    return WriteError::text_has_nul;
  }
  // A missing creation time is valid; only one that is present is checked.
  if (provenance.created && !valid_time(*provenance.created)) return WriteError::bad_time;
  return WriteError::none;
}

bool grow(std::vector<uint8_t>& bytes, size_t size) noexcept {
  try {
    // A size beyond max_size() throws length_error rather than bad_alloc, so both are caught;
    // anything escaping this noexcept function would end the program.
    bytes.resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

}  // namespace framecast
