// The part of a run that all programs share once their options are read:
// open the input, name and create the output, convert, close both, and
// report every failure in the program's own wording.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/buffer.h"
#include "common/command_line.h"
#include "common/exit_status.h"
#include "common/file_io.h"
#include "common/frame_data.h"
#include "common/frame_file.h"

// How a program words its messages: "name: text\n" with the system's text
// for the error, or its own texts ending in CR LF.
enum class Wording { posix, dos };

struct Job {
  Wording wording = Wording::posix;
  FrameSettings frame;
  std::string input_name;   // as on the command line
  std::string output_name;  // as given or derived
  File input;
  File output;
  ByteBuffer input_bytes;  // what was read of the input
  FrameData frame_data;              // in input_bytes
};

struct JobPlan {
  Wording wording;
  FrameSettings frame;
  const char* input_name;
  const char* output_name;         // nullptr: derived from the input name
  std::string_view output_suffix;  // ".BMP" or ".NVR"
  // A further rule by which an output name denotes the input (or a file the
  // program needs); nullptr for none.
  bool (*same_file_by_name)(const std::string& input, const std::string& output);
};

// Reads a command line: the options with `apply` (as parse_options), then
// one or two file names, the first of a frame kind, which goes into
// `frame`. False for a usage error; otherwise `input` and `output` (null
// when not given) point into argv.
template <class Apply>
bool read_command_line(int argc, char** argv, Apply apply, FrameSettings& frame,
                       const char*& input, const char*& output) {
  const int first = parse_options(argc, argv, apply);
  if (!file_count_ok(argc, first)) return false;
  std::optional<FrameKind> kind = frame_kind_from_name(argv[first]);
  if (!kind) return false;
  frame.frame_kind = *kind;
  input = argv[first];
  output = argc - first == 2 ? argv[first + 1] : nullptr;
  return true;
}

// Runs the job: opens the input (a directory cannot be opened), derives the
// output name, refuses an output that is the input, creates the output and
// calls `convert`, which reads the frame with read_frame_input and writes
// the output. A failed read of the input or write of the output is reported
// and the incomplete output removed (status 1); a RunStop from `convert`
// ends the run with its status, the incomplete output removed too.
// Otherwise closes the output (putting it in place), then the input, and
// warns when the frame data read was incomplete.
int run_job(const JobPlan& plan, const std::function<void(Job&)>& convert);

// Reports the input and output as the same file and stops the run (status 1).
[[noreturn]] void refuse_same_file(Job& job);

// Reads the input from its first byte up to the end of what a conversion
// reads (see frame_data.h), or to its end, into the job; throws IoFailure
// when a read fails.
const FrameData& read_frame_input(Job& job);
