#pragma once

#include <cstdint>
#include <string_view>

#include "core/frame_file.h"
#include "formats/picture_format.h"

namespace framecast::huecast {

// A rectangle of the 500 x 361 output picture in its pixels: x from the
// left edge, y from the top edge, width by height.
struct PictureArea {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Where the red and blue factors come from: the options (-r, -b), or the
// frame over the whole picture or over an area of it (--balance).
enum class BalanceSource : int16_t { given, whole_picture, area };

// How the colours are rebuilt from the mosaic (--demosaic): the original
// interpolation pass, or the trained filters of fine_demosaic.h.
enum class Demosaic : int16_t { classic, fine };

struct BalanceChoice {
  BalanceSource source = BalanceSource::given;
  PictureArea area;  // with BalanceSource::area
};

struct Settings {
  FrameSettings frame;                        // FrameKind from the name, mac_binary from -m
  int16_t verbose = 0;                        // -v: settings report and progress bars
  int16_t low_i = -1;                         // -lN: black point; -1 finds it from the frame
  int16_t high_i = -1;                        // -hN: white point; -1 finds it from the frame
  int16_t norm_percentage = 3;                // -nN: per cent of pixels beyond each automatic level
  int16_t rfactor = 64;                       // -rN: red factor in per cent
  int16_t gfactor = 58;                       // -gN: green factor in per cent
  int16_t bfactor = 100;                      // -bN: blue factor in per cent
  int16_t saturation = 150;                   // -sN: stretch of the largest component, per cent
  int16_t sat_root = 122;                     // from -s: integer part of sqrt(100 * saturation)
  double gamma_value = 0.5;                   // -GX: exponent of the gamma curve
  int16_t brightness = 10;                    // -BN: brightness in tenths
  PictureFormat format = PictureFormat::bmp;  // --format=F: the output file's format
  FormatChoice format_choice;                 // --format given, --quality=Q
  BalanceChoice balance;                      // --balance=auto|X,Y,W,H: factors from the frame
  Demosaic demosaic = Demosaic::classic;      // --demosaic=classic|fine
};

// The name of a reconstruction as --demosaic takes it.
const char* demosaic_name(Demosaic demosaic);

// Reads the value of --demosaic; false for a name it doesn't know, and
// `demosaic` is then left as it was.
bool parse_demosaic(std::string_view text, Demosaic& demosaic);

// The names of --format=F and the formats they select.
inline constexpr FormatName kFormats[] = {
    {"bmp", PictureFormat::bmp},       {"png", PictureFormat::png},
    {"png16", PictureFormat::png16},   {"ppm", PictureFormat::pnm},
    {"ppm16", PictureFormat::pnm16},   {"tiff", PictureFormat::tiff},
    {"tiff16", PictureFormat::tiff16}, {kJpegFormatName, PictureFormat::jpeg}};

// sat_root for a saturation: the integer part of sqrt(100.0 * saturation),
// 0 when that product is negative.
int16_t sat_root_of(int16_t saturation);

}  // namespace framecast::huecast
