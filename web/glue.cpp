// The page's entry points into the C interface: each takes the settings as
// plain numbers, so that the worker's JavaScript needs no knowledge of the
// C structs' layout, and returns the interface's status.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "capi/framecast.h"
#include "core/frame_file.h"
#include "core/names.h"
#include "probecast/report.h"

using namespace framecast;

namespace {

fc_frame_settings frame_of(int kind, int mac_binary) {
  return fc_frame_settings{static_cast<int16_t>(kind), static_cast<int16_t>(mac_binary != 0)};
}

// The colour settings, in the order of `values`: red, green and blue
// factors, saturation, norm percentage, black point, white point,
// brightness; then the gamma.
fc_colour_settings colour_of(int kind, int mac_binary, const int32_t* values, double gamma) {
  fc_colour_settings s;
  fc_colour_settings_default(&s);
  s.frame = frame_of(kind, mac_binary);
  s.rfactor = static_cast<int16_t>(values[0]);
  s.gfactor = static_cast<int16_t>(values[1]);
  s.bfactor = static_cast<int16_t>(values[2]);
  s.saturation = static_cast<int16_t>(values[3]);
  s.norm_percentage = static_cast<int16_t>(values[4]);
  s.low = static_cast<int16_t>(values[5]);
  s.high = static_cast<int16_t>(values[6]);
  s.brightness = static_cast<int16_t>(values[7]);
  s.gamma = gamma;
  return s;
}

// Writes the colour result into `result`: frame data bytes held, black
// point, white point.
void put_colour_result(const fc_colour_result& r, int32_t* result) {
  result[0] = r.frame_bytes_held;
  result[1] = r.low;
  result[2] = r.high;
}

}  // namespace

extern "C" {

// huecast --balance's choice of factors, over the whole picture (`area`
// null) or the rectangle `area` holds (x, y, width, height); `chosen` gets
// the red, green and blue factors and the pixels counted.
EMSCRIPTEN_KEEPALIVE int web_balance(const uint8_t* file, size_t file_bytes, int kind,
                                     int mac_binary, const int32_t* values, double gamma,
                                     const int32_t* area, int32_t* chosen) {
  const fc_colour_settings s = colour_of(kind, mac_binary, values, gamma);
  const fc_area rectangle =
      area == nullptr ? fc_area{} : fc_area{area[0], area[1], area[2], area[3]};
  fc_balance_result r{};
  const fc_status status =
      fc_colour_balance(file, file_bytes, &s, area == nullptr ? nullptr : &rectangle, &r);
  if (status != FC_OK) return status;
  chosen[0] = r.rfactor;
  chosen[1] = r.gfactor;
  chosen[2] = r.bfactor;
  chosen[3] = r.pixels_counted;
  return FC_OK;
}

// huecast's defaults into `values` (in colour_of's order) and `gamma`.
EMSCRIPTEN_KEEPALIVE void web_colour_defaults(int32_t* values, double* gamma) {
  fc_colour_settings s;
  fc_colour_settings_default(&s);
  const int16_t in_order[] = {s.rfactor,         s.gfactor, s.bfactor, s.saturation,
                              s.norm_percentage, s.low,     s.high,    s.brightness};
  for (size_t i = 0; i < sizeof in_order / sizeof in_order[0]; ++i) values[i] = in_order[i];
  *gamma = s.gamma;
}

// `what`: 0 the RGB picture, 1 its BMP file.
EMSCRIPTEN_KEEPALIVE int web_colour(const uint8_t* file, size_t file_bytes, int kind,
                                    int mac_binary, const int32_t* values, double gamma, int what,
                                    uint8_t* out, size_t capacity, int32_t* result) {
  const fc_colour_settings s = colour_of(kind, mac_binary, values, gamma);
  fc_colour_result r{};
  const fc_status status = what == 0 ? fc_colour_picture(file, file_bytes, &s, out, capacity, &r)
                                     : fc_colour_bmp(file, file_bytes, &s, out, capacity, &r);
  if (status == FC_OK) put_colour_result(r, result);
  return status;
}

// The grey picture's or BMP's size for full size (small 0) or small.
EMSCRIPTEN_KEEPALIVE size_t web_grey_bytes(int small_image, int bmp) {
  fc_grey_settings s;
  fc_grey_settings_default(&s);
  s.small_image = static_cast<int16_t>(small_image != 0);
  return bmp ? fc_grey_bmp_bytes(&s) : fc_grey_picture_bytes(&s);
}

// greycast's default conversion, full size or small; `what` 0 the picture,
// 1 the BMP file.
EMSCRIPTEN_KEEPALIVE int web_grey(const uint8_t* file, size_t file_bytes, int kind, int mac_binary,
                                  int small_image, int what, uint8_t* out, size_t capacity,
                                  int32_t* held) {
  fc_grey_settings s;
  fc_grey_settings_default(&s);
  s.frame = frame_of(kind, mac_binary);
  s.small_image = static_cast<int16_t>(small_image != 0);
  return what == 0 ? fc_grey_picture(file, file_bytes, &s, out, capacity, held)
                   : fc_grey_bmp(file, file_bytes, &s, out, capacity, held);
}

// wrapcast's default re-wrap.
EMSCRIPTEN_KEEPALIVE int web_rewrap(const uint8_t* file, size_t file_bytes, int kind,
                                    int mac_binary, uint8_t* out, size_t capacity, int32_t* held) {
  fc_rewrap_settings s;
  fc_rewrap_settings_default(&s);
  s.frame = frame_of(kind, mac_binary);
  return fc_rewrap(file, file_bytes, &s, out, capacity, held);
}

// The verdict on a file: `result` gets kind, needs -m, truncated, name
// agrees, needs attention, frame data bytes held.
EMSCRIPTEN_KEEPALIVE int web_probe(const uint8_t* file, size_t file_bytes, const char* name,
                                   int32_t* result, char* line, size_t capacity,
                                   size_t* line_bytes) {
  fc_probe_result r{};
  const fc_status status = fc_probe(file, file_bytes, name, &r, line, capacity, line_bytes);
  if (status != FC_OK) return status;
  result[0] = r.kind;
  result[1] = r.mac_binary;
  result[2] = r.truncated;
  result[3] = r.name_agrees;
  result[4] = r.needs_attention;
  result[5] = r.frame_bytes_held;
  return FC_OK;
}

// `name` as one word of a shell command line, as probecast advises it,
// into `text` with its NUL when it fits; returns its length.
EMSCRIPTEN_KEEPALIVE size_t web_shell_word(const char* name, char* text, size_t capacity) {
  const std::string word = shell_word(name);
  if (word.size() < capacity) std::memcpy(text, word.c_str(), word.size() + 1);
  return word.size();
}

// `name` as the converters take it for the frame kind `kind`, as
// probecast advises a rename, into `text` with its NUL when it fits;
// returns its length.
EMSCRIPTEN_KEEPALIVE size_t web_name_for_kind(const char* name, int kind, char* text,
                                              size_t capacity) {
  const std::string renamed =
      name_for_kind(name, kind == FC_FRAME_NVR ? FrameKind::nvr : FrameKind::img);
  if (renamed.size() < capacity) std::memcpy(text, renamed.c_str(), renamed.size() + 1);
  return renamed.size();
}

}  // extern "C"
