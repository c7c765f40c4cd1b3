// What the fuzz targets share: the private working directory, the layout of
// a fuzz input, and the whole-run driver with its checks.
//
// A fuzz input is one text line and then the frame bytes:
//
//   LENGTH WORD WORD ...\n<frame pattern>
//
// The words are separated by single spaces. LENGTH is the number of frame
// bytes (at most kMaxFrameBytes): the pattern is cut or repeated to that
// length, an empty pattern gives zero bytes. A LENGTH that is not all digits
// (for example "-") takes the pattern as it is. An input without a line
// break is all line and no frame. The remaining words mean what each target
// says.
//
// The targets work in a private directory made under TMPDIR when the first
// input arrives and removed at exit; the current directory changes to it, so
// path arguments of the fuzzer (corpus, artifact prefix) must be absolute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/frame_file.h"
#include "shell/file_io.h"

namespace framecast::fuzz_support {

inline constexpr size_t kMaxFrameBytes = 1 << 18;

struct FuzzCase {
  std::vector<std::string> words;  // after LENGTH
  std::vector<uint8_t> frame;
};

FuzzCase parse_case(const uint8_t* data, size_t size);

// Enters the private directory (made on the first call) and removes every
// file left in it.
void begin_case();

// The bytes of the file `name`; none if it cannot be read.
std::vector<uint8_t> read_whole_file(const std::string& name);

// Writes `bytes` to `name` in the current directory, or aborts.
void write_whole_file(const std::string& name, const std::vector<uint8_t>& bytes);

// Size of the file `name`, or -1.
int64_t file_size(const std::string& name);

// Stops the fuzzer with `what` when `condition` is false.
void require(bool condition, const char* what);

// Word i as a 16-bit value read the way the programs read option values, or
// `fallback` when there is no word i.
int16_t word_int16(const FuzzCase& fuzz_case, size_t i, int16_t fallback);
double word_double(const FuzzCase& fuzz_case, size_t i, double fallback);

// The frame settings of a core target's case: word 0 the kind (odd: NVR),
// word 1 mac_binary (default 0).
FrameSettings case_frame(const FuzzCase& fuzz_case);

// A whole run of a program on the input. The first word selects the fixed
// input and output names (see fuzz_support.cpp); each further word is an
// option argument, with "-" put in front unless it begins with one. After
// the run it checks what every run must keep: a status of 0, 1 or 3, the
// input byte for byte as it was, and no file besides the input and the
// output after a success, nor besides the input after a failure.
int fuzz_whole_run(int (*run)(int, char**), const char* program, const uint8_t* data, size_t size);

}  // namespace framecast::fuzz_support
