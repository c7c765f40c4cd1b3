/*
 * Turns fuzzer bytes into a frame and a list of words, and can drive a whole program over them on
 * disk, aborting through require when a check fails. For a whole run, begin_case empties the
 * private directory, parse_case splits the input, the frame is written under a chosen name, and
 * the directory is inspected once the program returns. File names here are relative, so the file
 * helpers depend on begin_case having changed the current directory first. parse_case, the word
 * readers and case_frame touch no files and work without it.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "shell/command_line.h"

namespace framecast::fuzz_support {

namespace {

namespace fs = std::filesystem;

// Input names, chosen by the low three bits of the selector word: both kinds
// in several cases, a bare extension, a name without one, a blank inside.
constexpr const char* kInputNames[8] = {"frame.IMG", "frame.NVR", "frame.img", "frame.nvr",
                                        "FRAME.Img", ".IMG",      "frame",     "a frame.NVR"};

// Output names, chosen by the next three bits: derived from the input name
// (also for 7), a plain one, the input's, huecast's work file, one longer
// than 63 characters, the input's in swapped case, one in a missing directory.
enum OutputChoice { derived, plain, same_as_input, work_file, long_name, other_case, no_dir };

// Empty until begin_case has made and entered the directory, so it also serves as the "already set
// up" flag.
std::string private_dir;

// Runs from atexit, where an escaping exception would end in std::terminate, hence the error_code
// overload. A failed require aborts, which skips atexit handlers and leaves the directory in
// place.
void remove_private_dir() {
  std::error_code ignored;
  fs::remove_all(private_dir, ignored);
}

std::string swap_case(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return name;
}

// Counts entries of any kind, subdirectories and dot names such as ".IMG" included, without
// descending.
size_t count_files() {
  size_t count = 0;
  for (auto it = fs::directory_iterator("."); it != fs::directory_iterator(); ++it) ++count;
  return count;
}

}  // namespace

FuzzCase parse_case(const uint8_t* data, size_t size) {
  const uint8_t* end = data + size;
  const uint8_t* line_end = std::find(data, end, '\n');
  std::string line(data, line_end);
  const uint8_t* pattern = line_end == end ? end : line_end + 1;

  FuzzCase fuzz_case;
  std::string length_word;
  size_t start = 0;
  // Runs one step past the end so that the last word is closed without a trailing space. Repeated
  // spaces yield no empty words.
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != ' ') continue;
    if (i > start) {
      if (length_word.empty() && fuzz_case.words.empty()) {
        length_word = line.substr(start, i - start);
      } else {
        fuzz_case.words.push_back(line.substr(start, i - start));
      }
    }
    start = i + 1;
  }

  fuzz_case.frame.assign(pattern, end);
  // all_of is true for an empty range, so without the first test a blank line would cut the frame
  // to zero bytes.
  bool digits = !length_word.empty() && std::all_of(length_word.begin(), length_word.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
  if (digits) {
    size_t length = 0;
    for (char c : length_word) {
      // Clamping at every digit keeps the product from overflowing however long the word is:
      // "999999" goes from 99999 to 262144 and stays there.
      length = std::min(kMaxFrameBytes, length * 10 + static_cast<size_t>(c - '0'));
    }
    // Taken before resize, which cuts a longer pattern or pads a shorter one with zeros.
    const size_t period = fuzz_case.frame.size();
    fuzz_case.frame.resize(length);
    // Repeats the pattern by copying what is already filled, a whole number
    // of periods, so the frame fills in a few copies instead of byte by byte.
    for (size_t filled = period; period != 0 && filled < length;) {
      // With a period of 3 and a length of 10, filled goes 3, 6, 10. As n never exceeds filled,
      // source and target don't overlap.
      const size_t n = std::min(filled, length - filled);
      std::memcpy(fuzz_case.frame.data() + filled, fuzz_case.frame.data(), n);
      filled += n;
    }
  }
  return fuzz_case;
}

void begin_case() {
  if (private_dir.empty()) {
    std::string pattern = (fs::temp_directory_path() / "framecast-fuzz-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "cannot make the private directory");
    // Must succeed before the loop below, which deletes everything in the current directory.
    require(::chdir(pattern.c_str()) == 0, "cannot enter the private directory");
    private_dir = pattern;
    std::atexit(remove_private_dir);
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    fs::remove_all(entry.path());
  }
}

std::vector<uint8_t> read_whole_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  // Opened at the end, so tellg gives the size. If opening failed, the vector stays empty and the
  // read does nothing.
  std::vector<uint8_t> bytes(in ? static_cast<size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void write_whole_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing first flushes the buffer, so a late write error also shows in the stream state.
  out.close();
  require(static_cast<bool>(out), "cannot write the input file");
}

int64_t file_size(const std::string& name) {
  std::error_code error;
  auto size = fs::file_size(name, error);
  return error ? -1 : static_cast<int64_t>(size);
}

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

int16_t word_int16(const FuzzCase& fuzz_case, size_t i, int16_t fallback) {
  return i < fuzz_case.words.size() ? parse_int16(fuzz_case.words[i].c_str()) : fallback;
}

double word_double(const FuzzCase& fuzz_case, size_t i, double fallback) {
  return i < fuzz_case.words.size() ? parse_decimal_double(fuzz_case.words[i].c_str()) : fallback;
}

int fuzz_whole_run(int (*run)(int, char**), const char* program, const uint8_t* data, size_t size) {
  begin_case();
  FuzzCase fuzz_case = parse_case(data, size);
  // The cast keeps the bit pattern of negative words. A selector of 41 (binary 101001) picks name
  // 1, "frame.NVR", and output choice 5, "FRAME.nvr".
  auto selector = static_cast<uint16_t>(word_int16(fuzz_case, 0, 0));
  std::string input = kInputNames[selector & 7];
  std::string output;
  switch ((selector >> 3) & 7) {
    case plain:
      output = "out.bmp";
      break;
    case same_as_input:
      output = input;
      break;
    case work_file:
      output = "huecast.000";
      break;
    case long_name:
      output = std::string(96, 'o') + ".BMP";
      break;
    case other_case:
      output = swap_case(input);
      break;
    case no_dir:
      output = "missing/out.bmp";
      break;
    // Choices 0 and 7 leave the output empty, and no output argument is passed.
    default:
      break;
  }
  write_whole_file(input, fuzz_case.frame);

  std::vector<std::string> args{program};
  for (size_t i = 1; i < fuzz_case.words.size(); ++i) {
    const std::string& word = fuzz_case.words[i];
    // Indexing the first character relies on parse_case never storing an empty word.
    args.push_back(word[0] == '-' ? word : "-" + word);
  }
  args.push_back(input);
  if (!output.empty()) args.push_back(output);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // These pointers refer into the strings of args, which must not grow or change from here until
  // run returns.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int status = run(static_cast<int>(args.size()), argv.data());
  require(status == 0 || status == 1 || status == 3, "exit status other than 0, 1 or 3");
  // The size comes first because read_whole_file gives no bytes for a missing file too, which
  // would pass for an empty frame; file_size gives -1 there.
  require(file_size(input) == static_cast<int64_t>(fuzz_case.frame.size()) &&
              read_whole_file(input) == fuzz_case.frame,
          "input changed");
  if (status == 0) {
    // --help and --version succeed without an output (as the program sees
    // an argument: up to its first NUL byte).
    const bool asked = std::any_of(args.begin(), args.end(), [](const std::string& arg) {
      return std::strcmp(arg.c_str(), "--help") == 0 || std::strcmp(arg.c_str(), "--version") == 0;
    });
    // Two entries means the output must be a file of its own: a success that leaves just the input
    // fails here unless help or version was asked for.
    require(count_files() == 2 || (asked && count_files() == 1),
            "not exactly the input and the output after success");
  }
  // Status 3 carries no check on the number of files.
  if (status == 1) require(count_files() == 1, "files besides the input after failure");
  return 0;
}

FrameSettings case_frame(const FuzzCase& fuzz_case) {
  FrameSettings frame;
  // Only the lowest bit counts, so negative odd words select NVR as well.
  frame.frame_kind = (word_int16(fuzz_case, 0, 0) & 1) ? FrameKind::nvr : FrameKind::img;
  frame.mac_binary = word_int16(fuzz_case, 1, frame.mac_binary);
  return frame;
}

}  // namespace framecast::fuzz_support
