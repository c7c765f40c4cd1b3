/*
 * Encodes a picture as a TIFF by letting libtiff write into a growing vector instead of a file.
 * encode_tiff checks its input, chooses the strip height and opens libtiff on a MemoryFile, whose
 * callbacks read, write and seek in that vector. The Exif directory is written first, because the
 * image's tags need its offset; then come the tags, the strips and the image's directory.
 * libtiff's messages collect in the same MemoryFile, and the result is judged only after
 * TIFFClose. The caller's buffer is filled only on success.
 */
#include "formats/tiff_file.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/photo_metadata.h"
#include "formats/srgb_profiles.h"

namespace framecast {

namespace {

// Compression, measured on natural 500x361 RGB pictures (mean of 8; libtiff
// compresses whole strips with libdeflate):
//   none:                          541778 bytes, 0.5 ms
//   deflate 1, no predictor:       267267 bytes, 3.4-4.4 ms
//   deflate 1, predictor, 16 rows: 231741 bytes, 4.0-4.6 ms
//   deflate 1, predictor, 64 rows: 227377 bytes, 4.2-4.9 ms
//   deflate 6, predictor, 64 rows: 213234 bytes, 9-11 ms
//   deflate 9, predictor, 64 rows: 203654 bytes, 50-55 ms
// Deflate at level 1 with the predictor makes files 42% of the uncompressed
// size for a few milliseconds, and every TIFF reader of note decodes it;
// higher levels gain little for much more time.
constexpr uint16_t kCompression = COMPRESSION_ADOBE_DEFLATE;
constexpr uint16_t kPredictor = PREDICTOR_HORIZONTAL;
constexpr int kDeflateLevel = 1;
// A row of 500 RGB bytes triples is 1500 bytes, so 131072 / 1500 gives 87 rows a strip, and 361
// rows make four full strips and one of 13 rows.
constexpr size_t kStripTargetBytes = size_t{128} * 1024;  // rows per strip: as many as fit

constexpr int32_t kGreyChannels = 1;
// Classic TIFF addresses its contents with 32-bit offsets.
constexpr uint64_t kLargestFile = std::numeric_limits<uint32_t>::max();
// Longer messages are cut to fit, with their terminating NUL.
constexpr size_t kMessageBytes = 256;
constexpr char kFileName[] = "picture";

// The file libtiff writes into, and libtiff's first error and warning.
struct MemoryFile {
  // Not owned: the vector must outlive the TIFF handle that writes through it.
  std::vector<uint8_t>* bytes = nullptr;
  // May lie beyond the end of the vector after a seek; reads there return nothing and a write
  // extends the vector.
  uint64_t position = 0;
  // Lets encode_tiff tell a failed allocation from other libtiff errors, since write_proc can only
  // answer -1 for both.
  bool out_of_memory = false;
  char error[kMessageBytes] = {};
  char warning[kMessageBytes] = {};
};

// The handle is the MemoryFile address that open_memory gives to libtiff as client data, so the
// object must stay in place until TIFFClose.
MemoryFile& file_of(thandle_t handle) {
  return *static_cast<MemoryFile*>(handle);
}

tmsize_t read_proc(thandle_t handle, void* buffer, tmsize_t count) {
  MemoryFile& file = file_of(handle);
  if (count < 0) return -1;
  uint64_t size = file.bytes->size();
  // Testing the position first keeps the unsigned subtraction from wrapping when it is past the
  // end; the read then yields 0 bytes.
  uint64_t available = file.position < size ? size - file.position : 0;
  uint64_t n = std::min<uint64_t>(available, static_cast<uint64_t>(count));
  if (n > 0) std::memcpy(buffer, file.bytes->data() + file.position, n);
  file.position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t write_proc(thandle_t handle, void* data, tmsize_t count) {
  MemoryFile& file = file_of(handle);
  if (count < 0) return -1;
  uint64_t end = file.position + static_cast<uint64_t>(count);
  // The first test catches a sum that wrapped. `end` is one past the last byte written, hence the
  // + 1: the last byte itself may still sit at offset 4294967295.
  if (end < file.position || end > kLargestFile + 1) return -1;
  // Only a write past the end enlarges the vector; one that goes back to patch an earlier offset
  // overwrites in place and keeps the size.
  if (end > file.bytes->size() && !grow(*file.bytes, static_cast<size_t>(end))) {
    file.out_of_memory = true;
    return -1;
  }
  if (count > 0) std::memcpy(file.bytes->data() + file.position, data, static_cast<size_t>(count));
  file.position = end;
  return count;
}

toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
  MemoryFile& file = file_of(handle);
  constexpr toff_t kFailed = static_cast<toff_t>(-1);
  uint64_t base = 0;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = file.position;
      break;
    case SEEK_END:
      base = file.bytes->size();
      break;
    default:
      return kFailed;
  }
  // Offsets from the current position or the end may be negative.
  int64_t delta = whence == SEEK_SET ? 0 : static_cast<int64_t>(offset);
  uint64_t target = 0;
  if (whence == SEEK_SET) {
    target = offset;
  } else if (delta < 0) {
    // Adding 1 before negating avoids overflow for the most negative value, whose magnitude
    // int64_t cannot hold. For -1 this gives -(0) + 1 = 1.
    uint64_t back = static_cast<uint64_t>(-(delta + 1)) + 1;
    if (back > base) return kFailed;
    target = base - back;
  } else {
    target = base + static_cast<uint64_t>(delta);
    if (target < base) return kFailed;
  }
  // Failing here leaves the position as it was.
  if (target > kLargestFile) return kFailed;
  file.position = target;
  return target;
}

// There is nothing to release, as encode_tiff owns the vector and still reads it after TIFFClose.
int close_proc(thandle_t) {
  return 0;
}

toff_t size_proc(thandle_t handle) {
  return file_of(handle).bytes->size();
}

// The bytes are never mapped: libtiff reads through read_proc.
int map_proc(thandle_t, void**, toff_t*) {
  return 0;
}
void unmap_proc(thandle_t, void*, toff_t) {}

void keep_message(char (&to)[kMessageBytes], const char* module, const char* format,
                  va_list arguments) {
  // The first message is the one kept, since later ones are often consequences of it.
  if (to[0] != '\0') return;
  int used = 0;
  if (module != nullptr && module[0] != '\0') {
    used = std::snprintf(to, kMessageBytes, "%s: ", module);
    // A module name that does not fit is given up, and the message itself is written from the
    // start of the buffer.
    if (used < 0 || static_cast<size_t>(used) >= kMessageBytes) used = 0;
  }
  std::vsnprintf(to + used, kMessageBytes - static_cast<size_t>(used), format, arguments);
}

// Return 1: handled, libtiff prints nothing.
int on_error(TIFF*, void* user, const char* module, const char* format, va_list arguments) {
  keep_message(static_cast<MemoryFile*>(user)->error, module, format, arguments);
  return 1;
}

int on_warning(TIFF*, void* user, const char* module, const char* format, va_list arguments) {
  keep_message(static_cast<MemoryFile*>(user)->warning, module, format, arguments);
  return 1;
}

TIFF* open_memory(MemoryFile& file) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  // The handlers are set in the options rather than afterwards, so that messages from the opening
  // itself are kept too. They belong to this handle alone, not to the whole process.
  TIFFOpenOptionsSetErrorHandlerExtR(options, on_error, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options, on_warning, &file);
  TIFF* tiff = TIFFClientOpenExt(kFileName, "w", &file, read_proc, write_proc, seek_proc,
                                 close_proc, size_proc, map_proc, unmap_proc, options);
  // libtiff has taken what it needs from the options by now, so they can go whether or not the
  // open succeeded.
  TIFFOpenOptionsFree(options);
  return tiff;
}

// An empty text counts as success without setting the tag, which lets set_tags chain these calls
// with &&.
bool set_text(TIFF* tiff, uint32_t tag, const std::string& text) {
  return text.empty() || TIFFSetField(tiff, tag, text.c_str()) == 1;
}

// A view of the picture in libtiff's types. `samples` points into the caller's picture, in the
// machine's byte order, which is also the order libtiff writes by default; 16-bit samples
// therefore need no swapping here.
struct TiffImage {
  const uint8_t* samples;
  uint32_t width;
  uint32_t height;
  uint16_t channels;
  uint16_t bits;
  size_t row_bytes;
};

// The Exif IFD, written before the image's own directory, which points to
// it; libtiff then starts that directory afresh.
bool write_exif_directory(TIFF* tiff, const Provenance& provenance, uint64_t& offset) {
  // The success values differ: the two directory-creating calls return 0, while TIFFSetField and
  // TIFFWriteCustomDirectory return 1.
  bool ok = TIFFCreateEXIFDirectory(tiff) == 0 &&
            TIFFSetField(tiff, EXIFTAG_EXIFVERSION, kExifVersion) == 1 &&
            TIFFSetField(tiff, EXIFTAG_FLASHPIXVERSION, kFlashpixVersion) == 1 &&
            TIFFSetField(tiff, EXIFTAG_COLORSPACE, kColorSpaceSrgb) == 1;
  if (ok && provenance.created) {
    const std::string date = exif_date(*provenance.created);
    ok = TIFFSetField(tiff, EXIFTAG_DATETIMEORIGINAL, date.c_str()) == 1 &&
         TIFFSetField(tiff, EXIFTAG_DATETIMEDIGITIZED, date.c_str()) == 1;
  }
  if (!ok || TIFFWriteCustomDirectory(tiff, &offset) != 1) return false;
  // Drops the Exif fields from the handle before the image's directory is begun, so that they do
  // not carry over into it.
  TIFFFreeDirectory(tiff);
  return TIFFCreateDirectory(tiff) == 0;
}

bool set_tags(TIFF* tiff, const TiffImage& image, uint32_t rows_per_strip,
              const Provenance& provenance, uint64_t exif_offset, const std::string& xmp) {
  std::span<const uint8_t> profile = srgb_profile(image.channels);
  uint16_t photometric = image.channels == kGreyChannels ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
  // Order matters here: the predictor and the deflate level are tags of the codec, which libtiff
  // knows only once the compression is set. TIFFSetField is variadic, so nothing converts its
  // arguments: the counts must be uint32_t, the resolutions double and the Exif offset 64 bits
  // wide. The first failure stops the chain.
  bool ok =
      TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.width) == 1 &&
      TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.height) == 1 &&
      TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, image.channels) == 1 &&
      TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, image.bits) == 1 &&
      TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT) == 1 &&
      TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric) == 1 &&
      TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
      TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1 &&
      TIFFSetField(tiff, TIFFTAG_COMPRESSION, kCompression) == 1 &&
      TIFFSetField(tiff, TIFFTAG_PREDICTOR, kPredictor) == 1 &&
      TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, kDeflateLevel) == 1 &&
      TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows_per_strip) == 1 &&
      TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(profile.size()),
                   profile.data()) == 1 &&
      set_text(tiff, TIFFTAG_SOFTWARE, provenance.software) &&
      set_text(tiff, TIFFTAG_DOCUMENTNAME, provenance.source) &&
      set_text(tiff, TIFFTAG_IMAGEDESCRIPTION, provenance.command) &&
      TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<double>(kPixelsPerInch)) == 1 &&
      TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<double>(kPixelsPerInch)) == 1 &&
      TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, kResolutionUnitInch) == 1 &&
      TIFFSetField(tiff, TIFFTAG_XMLPACKET, static_cast<uint32_t>(xmp.size()), xmp.data()) == 1 &&
      TIFFSetField(tiff, TIFFTAG_EXIFIFD, exif_offset) == 1;
  if (ok && provenance.created) {
    // The temporary string may end with this statement, because libtiff copies the text.
    ok = TIFFSetField(tiff, TIFFTAG_DATETIME, exif_date(*provenance.created).c_str()) == 1;
  }
  return ok;
}

// Writes the strips from copies of the rows: the predictor works in place.
bool write_strips(TIFF* tiff, const TiffImage& image, uint32_t rows_per_strip,
                  std::vector<uint8_t>& strip) {
  uint32_t strip_index = 0;
  // `y` cannot wrap: it stays below the height, which came from an int32_t, and a strip is never
  // taller than the picture.
  for (uint32_t y = 0; y < image.height; y += rows_per_strip, ++strip_index) {
    // The last strip holds what is left, which may be fewer rows than the others.
    uint32_t rows = std::min(rows_per_strip, image.height - y);
    size_t count = static_cast<size_t>(rows) * image.row_bytes;
    std::memcpy(strip.data(), image.samples + static_cast<size_t>(y) * image.row_bytes, count);
    if (TIFFWriteEncodedStrip(tiff, strip_index, strip.data(), static_cast<tmsize_t>(count)) < 0) {
      return false;
    }
  }
  // The strips' offsets and sizes are known only now, so the directory goes after the image data.
  return TIFFWriteDirectory(tiff) == 1;
}

}  // namespace

template <class Sample>
WriteStatus encode_tiff(const Raster<Sample>& picture, const Provenance& provenance,
                        ByteBuffer& bytes) {
  // Emptied before any check, so that an error return never leaves an earlier file's bytes behind.
  bytes = ByteBuffer();
  PictureBytes size = checked_picture_bytes(picture);
  if (size.error != WriteError::none) return {size.error, {}};
  // Rejects early what cannot fit uncompressed; for smaller pictures write_proc enforces the limit
  // on the file as it really grows.
  if (size.bytes > kLargestFile) return {WriteError::too_large, {}};
  if (WriteError error = check_provenance(provenance); error != WriteError::none) {
    return {error, {}};
  }

  TiffImage image{};
  image.samples = reinterpret_cast<const uint8_t*>(picture.samples.data());
  image.width = static_cast<uint32_t>(picture.width);
  image.height = static_cast<uint32_t>(picture.height);
  image.channels = static_cast<uint16_t>(picture.channels);
  image.bits = static_cast<uint16_t>(8 * sizeof(Sample));
  image.row_bytes = picture.row_samples() * sizeof(Sample);
  // At least one row, even when a single row is larger than the target. The division needs
  // row_bytes to be non-zero.
  size_t fitting_rows = std::max<size_t>(1, kStripTargetBytes / image.row_bytes);
  auto rows_per_strip = static_cast<uint32_t>(std::min<size_t>(fitting_rows, image.height));

  std::vector<uint8_t> strip;
  // One buffer of the tallest strip's size serves all strips. It is allocated before libtiff is
  // opened, so this return has no handle to close.
  if (!grow(strip, rows_per_strip * image.row_bytes)) return {WriteError::no_memory, {}};

  // libtiff writes and seeks in a file that grows as it goes.
  std::vector<uint8_t> grown;
  MemoryFile file;
  file.bytes = &grown;
  bool done = false;
  TIFF* tiff = open_memory(file);
  if (tiff != nullptr) {
    const std::string xmp = xmp_packet(provenance);
    uint64_t exif_offset = 0;
    done = write_exif_directory(tiff, provenance, exif_offset) &&
           set_tags(tiff, image, rows_per_strip, provenance, exif_offset, xmp) &&
           write_strips(tiff, image, rows_per_strip, strip);
    // Runs after a failure too, to free the handle. It may still write and has no return value, so
    // the recorded error is examined afterwards.
    TIFFClose(tiff);
  }
  if (!done || file.error[0] != '\0') {
    if (file.out_of_memory) return {WriteError::no_memory, {}};
    return {WriteError::tiff_library, file.error};
  }
  bytes = ByteBuffer(grown.data(), grown.size());
  // A warning does not fail the encoding; it is passed on as the status detail, empty when there
  // was none.
  return {WriteError::none, file.warning};
}

// The header only declares the template, so callers can link just the sample types instantiated
// here.
template WriteStatus encode_tiff(const Picture& picture, const Provenance& provenance,
                                 ByteBuffer& bytes);
template WriteStatus encode_tiff(const Picture16& picture, const Provenance& provenance,
                                 ByteBuffer& bytes);

}  // namespace framecast
