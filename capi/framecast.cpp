// The C interface: checks the arguments, turns the C settings into the
// programs' settings, runs the conversion core on the file's bytes with
// state of its own, and copies the output into the caller's buffer. Every
// exception ends at the guard of the call and becomes a status.
#include "capi/framecast.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>

#include "core/bitmap.h"
#include "core/buffer.h"
#include "core/check.h"
#include "core/frame_data.h"
#include "core/frame_file.h"
#include "core/names.h"
#include "core/raster.h"
#include "core/texts.h"
#include "core/zeroed.h"
#include "greycast/grey_convert.h"
#include "greycast/settings.h"
#include "huecast/auto_balance.h"
#include "huecast/colour_convert.h"
#include "huecast/record_store.h"
#include "huecast/settings.h"
#include "probecast/probe.h"
#include "probecast/report.h"
#include "wrapcast/rewrap.h"
#include "wrapcast/settings.h"

using namespace framecast;

namespace {

constexpr int32_t kColourChannels = 3;
constexpr int32_t kGreyChannels = 1;
constexpr int kNoFrameKind = -1;

static_assert(FC_FRAME_IMG == static_cast<int>(FrameKind::img));
static_assert(FC_FRAME_NVR == static_cast<int>(FrameKind::nvr));
static_assert(FC_FRAME_DATA_BYTES == kFrameDataBytes);
static_assert(FC_COLOUR_WIDTH == kImageWidth && FC_COLOUR_HEIGHT == kExpandedRows);
static_assert(FC_GREY_WIDTH == greycast::kFullWidth && FC_GREY_HEIGHT == kExpandedRows);
static_assert(FC_GREY_SMALL_WIDTH == greycast::kSmallWidth && FC_GREY_SMALL_HEIGHT == kImageRows);

const char* const kStatusTexts[] = {
    "ok",                     // FC_OK
    "bad argument",           // FC_BAD_ARGUMENT
    "buffer too small",       // FC_BUFFER_TOO_SMALL
    "out of memory",          // FC_OUT_OF_MEMORY
    "internal check failed",  // FC_INTERNAL_CHECK_FAILED
};
constexpr int kStatusCount = sizeof kStatusTexts / sizeof kStatusTexts[0];
static_assert(kStatusCount == FC_INTERNAL_CHECK_FAILED + 1);
constexpr const char* kUnknownStatusText = "unknown status";

// The width and height of a picture.
struct Shape {
  int32_t width;
  int32_t height;
};

constexpr Shape kColourShape = {FC_COLOUR_WIDTH, FC_COLOUR_HEIGHT};

Shape grey_shape(const fc_grey_settings& settings) {
  return settings.small_image ? Shape{FC_GREY_SMALL_WIDTH, FC_GREY_SMALL_HEIGHT}
                              : Shape{FC_GREY_WIDTH, FC_GREY_HEIGHT};
}

size_t picture_bytes(Shape shape, int32_t channels) {
  return static_cast<size_t>(shape.width) * static_cast<size_t>(shape.height) *
         static_cast<size_t>(channels);
}

size_t bmp_bytes(Shape shape, int32_t channels) {
  return static_cast<size_t>(bitmap_file_bytes(bitmap_layout(shape.width, shape.height, channels)));
}

// Runs `work`, whose exceptions become statuses: none may leave a C call.
template <class Work>
fc_status guarded(Work&& work) noexcept {
  try {
    return work();
  } catch (const CheckFailure&) {
    return FC_INTERNAL_CHECK_FAILED;
  } catch (const RunStop&) {
    return FC_INTERNAL_CHECK_FAILED;
  } catch (const std::bad_alloc&) {
    return FC_OUT_OF_MEMORY;
  } catch (...) {
    return FC_INTERNAL_CHECK_FAILED;
  }
}

// The checks every conversion makes before it starts.
fc_status check_call(const uint8_t* file, size_t file_bytes, const fc_frame_settings* frame,
                     const uint8_t* output, size_t capacity, size_t needed) {
  if (file == nullptr && file_bytes != 0) return FC_BAD_ARGUMENT;
  if (frame == nullptr || output == nullptr) return FC_BAD_ARGUMENT;
  if (frame->kind != FC_FRAME_IMG && frame->kind != FC_FRAME_NVR) return FC_BAD_ARGUMENT;
  if (capacity < needed) return FC_BUFFER_TOO_SMALL;
  return FC_OK;
}

// The frame settings inside a call's settings, if any.
template <class CallSettings>
const fc_frame_settings* frame_of(const CallSettings* settings) {
  return settings == nullptr ? nullptr : &settings->frame;
}

// The frame data of the file, of a kind already checked.
FrameData frame_data(const uint8_t* file, size_t file_bytes, const FrameSettings& frame) {
  if (file == nullptr) return frame_data_of(std::span<const uint8_t>());
  return frame_data_of_file(std::span<const uint8_t>(file, file_bytes), frame);
}

FrameSettings frame_settings_of(const fc_frame_settings& frame) {
  FrameSettings out;
  out.frame_kind = static_cast<FrameKind>(frame.kind);
  out.mac_binary = frame.mac_binary;
  return out;
}

fc_frame_settings c_frame_settings_of(const FrameSettings& frame) {
  return fc_frame_settings{static_cast<int16_t>(frame.frame_kind), frame.mac_binary};
}

huecast::Settings colour_settings_of(const fc_colour_settings& in) {
  huecast::Settings s;
  s.frame = frame_settings_of(in.frame);
  s.rfactor = in.rfactor;
  s.gfactor = in.gfactor;
  s.bfactor = in.bfactor;
  s.saturation = in.saturation;
  s.sat_root = huecast::sat_root_of(in.saturation);
  s.gamma_value = in.gamma;
  s.norm_percentage = in.norm_percentage;
  s.low_i = in.low;
  s.high_i = in.high;
  s.brightness = in.brightness;
  s.demosaic =
      in.demosaic == FC_DEMOSAIC_FINE ? huecast::Demosaic::fine : huecast::Demosaic::classic;
  return s;
}

bool demosaic_known(const fc_colour_settings* settings) {
  return settings == nullptr || settings->demosaic == FC_DEMOSAIC_CLASSIC ||
         settings->demosaic == FC_DEMOSAIC_FINE;
}

greycast::Settings grey_settings_of(const fc_grey_settings& in) {
  greycast::Settings s;
  s.frame = frame_settings_of(in.frame);
  s.small_image = in.small_image;
  s.sharpen = in.sharpen;
  s.brightness = in.brightness;
  return s;
}

// Copies the `size` bytes made into the caller's buffer, which holds the
// `needed` bytes checked for before the conversion.
fc_status deliver(const uint8_t* made, size_t size, size_t needed, uint8_t* output) {
  if (size != needed || made == nullptr) return FC_INTERNAL_CHECK_FAILED;
  std::memcpy(output, made, size);
  return FC_OK;
}

// A colour conversion's picture and what it tells the caller.
struct ColourRun {
  Picture picture;
  fc_colour_result result = {};
};

fc_status run_colour(const uint8_t* file, size_t file_bytes, const fc_colour_settings& settings,
                     ColourRun& run) {
  const huecast::Settings s = colour_settings_of(settings);
  const FrameData data = frame_data(file, file_bytes, s.frame);
  huecast::MemoryRecords records;
  Zeroed<huecast::HueState> state = make_zeroed<huecast::HueState>();
  const huecast::ColourResult levels = convert_colour(data, s, records, *state, run.picture);
  if (levels.status == huecast::ColourStatus::no_gamma_memory) return FC_OUT_OF_MEMORY;
  run.result = fc_colour_result{data.held, levels.low_i, levels.high_i};
  return FC_OK;
}

void report_colour(const fc_colour_result& made, fc_colour_result* result) {
  if (result != nullptr) *result = made;
}

void report_held(int32_t held, int32_t* frame_bytes_held) {
  if (frame_bytes_held != nullptr) *frame_bytes_held = held;
}

// Converts into `picture`; returns the frame data bytes the file held.
int32_t run_grey(const uint8_t* file, size_t file_bytes, const fc_grey_settings& settings,
                 Picture& picture) {
  const greycast::Settings s = grey_settings_of(settings);
  const FrameData data = frame_data(file, file_bytes, s.frame);
  auto state = std::make_unique<greycast::GreyState>();
  convert_grey(data, s, *state, picture);
  return data.held;
}

}  // namespace

const char* fc_status_text(int status) {
  if (status < 0 || status >= kStatusCount) return kUnknownStatusText;
  return kStatusTexts[status];
}

int fc_frame_kind_from_name(const char* name) {
  if (name == nullptr) return kNoFrameKind;
  const std::optional<FrameKind> kind = frame_kind_from_name(std::string_view(name));
  return kind ? static_cast<int>(*kind) : kNoFrameKind;
}

void fc_colour_settings_default(fc_colour_settings* settings) {
  if (settings == nullptr) return;
  const huecast::Settings s;
  settings->frame = c_frame_settings_of(s.frame);
  settings->rfactor = s.rfactor;
  settings->gfactor = s.gfactor;
  settings->bfactor = s.bfactor;
  settings->saturation = s.saturation;
  settings->gamma = s.gamma_value;
  settings->norm_percentage = s.norm_percentage;
  settings->low = s.low_i;
  settings->high = s.high_i;
  settings->brightness = s.brightness;
  settings->demosaic =
      s.demosaic == huecast::Demosaic::fine ? FC_DEMOSAIC_FINE : FC_DEMOSAIC_CLASSIC;
}

size_t fc_colour_picture_bytes(void) {
  return picture_bytes(kColourShape, kColourChannels);
}

size_t fc_colour_bmp_bytes(void) {
  return bmp_bytes(kColourShape, kColourChannels);
}

fc_status fc_colour_picture(const uint8_t* file, size_t file_bytes,
                            const fc_colour_settings* settings, uint8_t* rgb, size_t capacity,
                            fc_colour_result* result) {
  const size_t needed = fc_colour_picture_bytes();
  const fc_status checked = check_call(file, file_bytes, frame_of(settings), rgb, capacity, needed);
  if (checked != FC_OK) return checked;
  if (!demosaic_known(settings)) return FC_BAD_ARGUMENT;
  return guarded([&] {
    ColourRun run;
    if (fc_status s = run_colour(file, file_bytes, *settings, run); s != FC_OK) return s;
    const Buffer<uint8_t>& samples = run.picture.samples;
    if (fc_status s = deliver(samples.data(), samples.size(), needed, rgb); s != FC_OK) return s;
    report_colour(run.result, result);
    return FC_OK;
  });
}

fc_status fc_colour_bmp(const uint8_t* file, size_t file_bytes, const fc_colour_settings* settings,
                        uint8_t* bmp, size_t capacity, fc_colour_result* result) {
  const size_t needed = fc_colour_bmp_bytes();
  const fc_status checked = check_call(file, file_bytes, frame_of(settings), bmp, capacity, needed);
  if (checked != FC_OK) return checked;
  if (!demosaic_known(settings)) return FC_BAD_ARGUMENT;
  return guarded([&] {
    ColourRun run;
    if (fc_status s = run_colour(file, file_bytes, *settings, run); s != FC_OK) return s;
    const ByteBuffer bitmap = encode_bitmap(run.picture);
    if (fc_status s = deliver(bitmap.data(), bitmap.size(), needed, bmp); s != FC_OK) return s;
    report_colour(run.result, result);
    return FC_OK;
  });
}

fc_status fc_colour_balance(const uint8_t* file, size_t file_bytes,
                            const fc_colour_settings* settings, const fc_area* area,
                            fc_balance_result* chosen) {
  if (file == nullptr && file_bytes != 0) return FC_BAD_ARGUMENT;
  if (settings == nullptr || chosen == nullptr) return FC_BAD_ARGUMENT;
  const fc_frame_settings& frame = settings->frame;
  if (frame.kind != FC_FRAME_IMG && frame.kind != FC_FRAME_NVR) return FC_BAD_ARGUMENT;
  if (!demosaic_known(settings)) return FC_BAD_ARGUMENT;
  huecast::Settings s = colour_settings_of(*settings);
  if (area == nullptr) {
    s.balance = {huecast::BalanceSource::whole_picture, huecast::kWholePicture};
  } else {
    s.balance = {huecast::BalanceSource::area, {area->x, area->y, area->width, area->height}};
    if (!huecast::area_inside_picture(s.balance.area)) return FC_BAD_ARGUMENT;
  }
  return guarded([&] {
    const huecast::ChosenBalance made =
        huecast::choose_balance(frame_data(file, file_bytes, s.frame), s);
    *chosen = fc_balance_result{made.rfactor, made.gfactor, made.bfactor, made.pixels};
    return FC_OK;
  });
}

void fc_grey_settings_default(fc_grey_settings* settings) {
  if (settings == nullptr) return;
  const greycast::Settings s;
  settings->frame = c_frame_settings_of(s.frame);
  settings->small_image = s.small_image;
  settings->sharpen = s.sharpen;
  settings->brightness = s.brightness;
}

size_t fc_grey_picture_bytes(const fc_grey_settings* settings) {
  return settings == nullptr ? 0 : picture_bytes(grey_shape(*settings), kGreyChannels);
}

size_t fc_grey_bmp_bytes(const fc_grey_settings* settings) {
  return settings == nullptr ? 0 : bmp_bytes(grey_shape(*settings), kGreyChannels);
}

fc_status fc_grey_picture(const uint8_t* file, size_t file_bytes, const fc_grey_settings* settings,
                          uint8_t* grey, size_t capacity, int32_t* frame_bytes_held) {
  const size_t needed = fc_grey_picture_bytes(settings);
  const fc_status checked =
      check_call(file, file_bytes, frame_of(settings), grey, capacity, needed);
  if (checked != FC_OK) return checked;
  return guarded([&] {
    Picture picture;
    const int32_t held = run_grey(file, file_bytes, *settings, picture);
    const Buffer<uint8_t>& samples = picture.samples;
    if (fc_status s = deliver(samples.data(), samples.size(), needed, grey); s != FC_OK) return s;
    report_held(held, frame_bytes_held);
    return FC_OK;
  });
}

fc_status fc_grey_bmp(const uint8_t* file, size_t file_bytes, const fc_grey_settings* settings,
                      uint8_t* bmp, size_t capacity, int32_t* frame_bytes_held) {
  const size_t needed = fc_grey_bmp_bytes(settings);
  const fc_status checked = check_call(file, file_bytes, frame_of(settings), bmp, capacity, needed);
  if (checked != FC_OK) return checked;
  return guarded([&] {
    Picture picture;
    const int32_t held = run_grey(file, file_bytes, *settings, picture);
    const ByteBuffer bitmap = encode_bitmap(picture);
    if (fc_status s = deliver(bitmap.data(), bitmap.size(), needed, bmp); s != FC_OK) return s;
    report_held(held, frame_bytes_held);
    return FC_OK;
  });
}

void fc_rewrap_settings_default(fc_rewrap_settings* settings) {
  if (settings == nullptr) return;
  const wrapcast::Settings s;
  settings->frame = c_frame_settings_of(s.frame);
  settings->header_mode = s.header_mode;
}

size_t fc_nvr_bytes(void) {
  return static_cast<size_t>(kNvrFileBytes);
}

fc_status fc_rewrap(const uint8_t* file, size_t file_bytes, const fc_rewrap_settings* settings,
                    uint8_t* nvr, size_t capacity, int32_t* frame_bytes_held) {
  const size_t needed = fc_nvr_bytes();
  const fc_status checked = check_call(file, file_bytes, frame_of(settings), nvr, capacity, needed);
  if (checked != FC_OK) return checked;
  return guarded([&] {
    const FrameData data = frame_data(file, file_bytes, frame_settings_of(settings->frame));
    auto buffer = std::make_unique<wrapcast::CopyBuffer>();
    ByteBuffer made(needed);
    wrapcast::rewrap_frame(data, settings->header_mode, *buffer, made.data());
    if (fc_status s = deliver(made.data(), made.size(), needed, nvr); s != FC_OK) return s;
    report_held(data.held, frame_bytes_held);
    return FC_OK;
  });
}

fc_status fc_probe(const uint8_t* file, size_t file_bytes, const char* name,
                   fc_probe_result* result, char* line, size_t capacity, size_t* line_bytes) {
  if (file == nullptr && file_bytes != 0) return FC_BAD_ARGUMENT;
  if (name == nullptr || result == nullptr || line == nullptr) return FC_BAD_ARGUMENT;
  return guarded([&] {
    const size_t head_bytes = std::min(file_bytes, static_cast<size_t>(probecast::kHeadBytes));
    const std::span<const uint8_t> head =
        file == nullptr ? std::span<const uint8_t>() : std::span<const uint8_t>(file, head_bytes);
    const probecast::Verdict v = probecast::probe(head, static_cast<int64_t>(file_bytes), name);
    const std::string text = probecast::verdict_line(v, name);
    if (line_bytes != nullptr) *line_bytes = text.size();
    if (capacity <= text.size()) return FC_BUFFER_TOO_SMALL;
    std::memcpy(line, text.c_str(), text.size() + 1);
    result->kind = static_cast<int16_t>(
        !v.known() ? kNoFrameKind
                   : static_cast<int>(v.container == probecast::Container::img ? FrameKind::img
                                                                               : FrameKind::nvr));
    result->mac_binary = static_cast<int16_t>(v.needs_m());
    result->truncated = static_cast<int16_t>(v.truncated());
    result->name_agrees = static_cast<int16_t>(v.known() && v.name_agrees);
    result->needs_attention = static_cast<int16_t>(v.needs_attention);
    result->frame_bytes_held = static_cast<int32_t>(v.frame_bytes);
    return FC_OK;
  });
}

size_t fc_short_frame_warning(const char* name, int32_t held, char* text, size_t capacity) {
  if (name == nullptr || held >= FC_FRAME_DATA_BYTES) return 0;
  if (text == nullptr) capacity = 0;
  // The warning as the converters print it, without their line end.
  const int n = std::snprintf(text, capacity, kShortFrameWarning, name,
                              static_cast<long long>(held), FC_FRAME_DATA_BYTES, "");
  return n < 0 ? 0 : static_cast<size_t>(n);
}
