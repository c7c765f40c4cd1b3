// The picture file formats a converter can write, chosen with --format=F.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/buffer.h"
#include "core/raster.h"
#include "formats/picture_write.h"
#include "formats/provenance.h"

namespace framecast {

// png16, pnm16 and tiff16 are PNG, PNM and TIFF with 16-bit samples.
enum class PictureFormat : int16_t { bmp = 0, png, pnm, tiff, png16, pnm16, tiff16 };

// The long option that chooses it.
inline constexpr std::string_view kFormatOptionName = "format";

// A name of --format=F and the format it selects; each program has its own
// table (the PNM name says grey or colour: "pgm", "ppm").
struct FormatName {
  std::string_view name;
  PictureFormat format;
};

// The format `name` selects in `table`; false for a name not in it.
bool find_format(std::span<const FormatName> table, std::string_view name, PictureFormat& format);

// The option that chooses `format` by its name in `table` ("--format=png");
// the format is in the table.
std::string format_option(std::span<const FormatName> table, PictureFormat format);

// An output name's extension and the format it chooses where --format is not
// given: a format, or none for a format the program can't write, named by
// `unwritable`. Each program has its own table.
struct ExtensionFormat {
  std::string_view extension;  // with its dot, in any case of its letters
  std::optional<PictureFormat> format;
  std::string_view unwritable;
};

// The names of formats the programs don't write, as messages give them.
inline constexpr std::string_view kJpegName = "JPEG";
inline constexpr std::string_view kPgmName = "PGM";
inline constexpr std::string_view kPpmName = "PPM";

// The row of `table` whose extension ends `name`, or null.
const ExtensionFormat* find_extension_format(std::span<const ExtensionFormat> table,
                                             std::string_view name);

// The bits of a sample in the format: 8, or 16 for png16, pnm16, tiff16.
int32_t format_bits(PictureFormat format);

// The extension a derived output name takes: ".BMP", ".PNG", ".PGM" or
// ".PPM" (by the picture's channels), ".TIF"; the same at either depth.
std::string_view format_extension(PictureFormat format, int32_t channels);

// The file of `picture` in `format`, with `provenance` where the format
// carries it (not in BMP, whose bytes are the programs' classic output).
// The picture's samples must have the format's bits (else bad_depth).
template <class Sample>
WriteStatus encode_picture(const Raster<Sample>& picture, PictureFormat format,
                           const Provenance& provenance, ByteBuffer& bytes);

}  // namespace framecast
