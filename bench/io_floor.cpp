// The I/O floor of a run: the smallest process that reads a frame and writes
// an output of the same size as a program does, positioned as the program
// positions, and does nothing else (no conversion, no checks beyond the
// system calls' results). A whole run of the program is timed beside it.
//
//   io_floor MODE FRAME OUTPUT
//
// MODE is the program whose I/O is imitated:
//   huecast     reads sensor rows 0..242, writes the 241 records of the work
//               file huecast.000 (current directory) once, reads them back
//               twice from its start, writes the bitmap's header at 0 and its
//               pixel rows after it, removes the work file
//   grey-full   reads sensor rows 0..242, writes header, palette and the
//               500 x 361 pixel rows, each at its offset
//   grey-small  the same with the 332 x 241 pixel rows
//   wrapcast    reads the frame data, writes the NVR header and the frame
//               data after it
// The frame kind comes from the name: ".NVR" (any case) has the NVR header,
// any other name the IMG header; no MacBinary prefix.
//
// Only the C library is used, so the process loads nothing else.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/bitmap.h"
#include "core/frame_file.h"
#include "greycast/grey_convert.h"
#include "huecast/colour_output.h"
#include "huecast/rgb.h"
#include "huecast/work_file.h"

using namespace framecast;

namespace {

constexpr int32_t kSensorRowsRead = kFrameBlocks - 1;  // rows 0..242; row 243 is at the end
// The frame data starts behind the header; the block before sensor row 0 is
// not read.
int32_t frame_data_offset(bool nvr) {
  return nvr ? kNvrHeaderBytes : kImgHeaderBytes;
}
int32_t first_row_offset(bool nvr) {
  return frame_data_offset(nvr) + kSensorRowBytes;
}

constexpr int32_t kWorkFileBytes = kImageRows * huecast::kRecordBytes;  // 740352

// Large enough for the largest transfer, the work file.
uint8_t buffer[kWorkFileBytes];

int fail(const char* what) {
  std::perror(what);
  return 1;
}

bool read_all(int fd, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    ssize_t n = ::read(fd, buffer + done, static_cast<size_t>(count - done));
    if (n < 0) return false;
    if (n == 0) break;  // a short frame: the programs carry on too
    done += n;
  }
  return true;
}

bool write_all_at(int fd, int64_t position, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd, buffer + done, static_cast<size_t>(count - done),
                         static_cast<off_t>(position + done));
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

bool write_all(int fd, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd, buffer + done, static_cast<size_t>(count - done));
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

bool has_nvr_name(const char* name) {
  size_t length = std::strlen(name);
  return length >= 4 && strncasecmp(name + length - 4, ".NVR", 4) == 0;
}

// The regions of a bitmap: header at 0, palette (if any) after it, pixel rows.
bool write_bitmap(int out, const BitmapLayout& layout) {
  if (!write_all_at(out, 0, kBitmapHeaderBytes)) return false;
  int32_t palette = layout.pixel_data_start - kBitmapHeaderBytes;
  if (palette > 0 && !write_all_at(out, kBitmapHeaderBytes, palette)) return false;
  return write_all_at(out, layout.pixel_data_start, bitmap_pixel_bytes(layout));
}

int run_huecast(int in, int out, bool nvr) {
  int work = ::open(huecast::kWorkFileName, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (work < 0) return fail(huecast::kWorkFileName);
  if (::lseek(in, first_row_offset(nvr), SEEK_SET) < 0 ||
      !read_all(in, int64_t{kSensorRowsRead} * kSensorRowBytes)) {
    return fail("frame");
  }
  if (!write_all(work, kWorkFileBytes)) return fail(huecast::kWorkFileName);
  for (int pass = 0; pass < 2; ++pass) {
    if (::lseek(work, 0, SEEK_SET) != 0 || !read_all(work, kWorkFileBytes)) {
      return fail(huecast::kWorkFileName);
    }
  }
  if (!write_bitmap(out, bitmap_layout(kImageWidth, kExpandedRows, 3))) return fail("output");
  ::unlink(huecast::kWorkFileName);
  ::close(work);
  return 0;
}

int run_grey(int in, int out, bool nvr, const BitmapLayout& layout) {
  if (::lseek(in, first_row_offset(nvr), SEEK_SET) < 0 ||
      !read_all(in, int64_t{kSensorRowsRead} * kSensorRowBytes)) {
    return fail("frame");
  }
  return write_bitmap(out, layout) ? 0 : fail("output");
}

int run_wrapcast(int in, int out, bool nvr) {
  if (::lseek(in, frame_data_offset(nvr), SEEK_SET) < 0 || !read_all(in, kFrameDataBytes)) {
    return fail("frame");
  }
  if (!write_all(out, kNvrHeaderBytes) || !write_all(out, kFrameDataBytes)) return fail("output");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: io_floor huecast|grey-full|grey-small|wrapcast FRAME OUTPUT\n", stderr);
    return 1;
  }
  const char* mode = argv[1];
  bool nvr = has_nvr_name(argv[2]);
  int in = ::open(argv[2], O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(argv[2]);
  int out = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) return fail(argv[3]);

  int status;
  if (std::strcmp(mode, "huecast") == 0) {
    status = run_huecast(in, out, nvr);
  } else if (std::strcmp(mode, "grey-full") == 0) {
    status = run_grey(in, out, nvr, bitmap_layout(greycast::kFullWidth, kExpandedRows, 1));
  } else if (std::strcmp(mode, "grey-small") == 0) {
    status = run_grey(in, out, nvr, bitmap_layout(greycast::kSmallWidth, kImageRows, 1));
  } else if (std::strcmp(mode, "wrapcast") == 0) {
    status = run_wrapcast(in, out, nvr);
  } else {
    std::fprintf(stderr, "io_floor: unknown mode %s\n", mode);
    return 1;
  }
  if (::close(out) != 0) return fail(argv[3]);
  ::close(in);
  return status;
}
