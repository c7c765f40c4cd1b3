// Each pass of the programs on its own, on one natural frame: huecast's row
// decoding, interpolation with balance, levels and output; greycast's full
// and small conversions; wrapcast's re-wrap. One iteration is one frame.
//
//   passes_bench --frame=FRAME.IMG [benchmark options]
//
// The frame (an IMG file without prefix, e.g. made by bench/natural_picture.py
// and tools/makeframe --ppm) is copied into a temporary directory, where the
// work file and the outputs are written too; the page cache holds them, so
// the figures are the passes' own cost plus that of the system calls they
// make, without the process start of a whole run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "common/frame_file.h"
#include "greycast/grey_convert.h"
#include "huecast/colour_output.h"
#include "huecast/interpolation.h"
#include "huecast/levels.h"
#include "huecast/row_decoding.h"
#include "wrapcast/rewrap.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFrameFlag = "--frame=";
constexpr const char* kProgram = "passes_bench";

// The temporary directory, the frame copied into it and the frame's bytes.
struct Workspace {
  fs::path directory;
  fs::path frame;
  std::vector<uint8_t> frame_bytes;
};

Workspace workspace;

// Opens `name` in the workspace for reading and writing, emptied.
int open_scratch(const char* name) {
  fs::path path = workspace.directory / name;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  return fd;
}

void open_frame(File& input) {
  if (open_input(input, workspace.frame.string()) != 0) {
    std::perror(workspace.frame.c_str());
    std::exit(1);
  }
}

void open_output(File& output, const char* name) {
  fs::path path = workspace.directory / name;
  if (create_output(output, path.string()) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

huecast::Settings hue_settings() {
  huecast::Settings settings;
  settings.frame.frame_kind = FrameKind::img;
  return settings;
}

// huecast: the work file of a whole interpolation, for the passes after it.
struct Interpolated {
  int work_fd = -1;
  int16_t peak = 0;
  int16_t low_i = -1;
  int16_t high_i = -1;
};

Interpolated interpolated_frame() {
  Interpolated result;
  huecast::Settings settings = hue_settings();
  auto state = std::make_unique<huecast::InterpolationState>();
  File input;
  open_frame(input);
  result.work_fd = open_scratch("levels.000");
  huecast::interpolate_frame(input, result.work_fd, settings, *state);
  result.peak = state->peak;
  auto levels = std::make_unique<huecast::LevelsState>();
  huecast::determine_levels(result.work_fd, result.low_i, result.high_i, result.peak, settings,
                            *levels);
  return result;
}

void BM_huecast_row_decoding(benchmark::State& bench) {
  FrameSettings frame;  // IMG, no prefix
  const uint8_t* rows = workspace.frame_bytes.data() + sensor_row_offset(frame, 0);
  constexpr int kRows = kFrameBlocks - 1;  // rows 0..242, each decoded once per frame
  huecast::PartnerRow partners;
  for (auto _ : bench) {
    for (int r = 0; r < kRows; ++r) {
      huecast::decode_sensor_row(rows + static_cast<size_t>(r) * kSensorRowBytes, partners);
      benchmark::DoNotOptimize(partners);
    }
    benchmark::ClobberMemory();
  }
  bench.SetItemsProcessed(bench.iterations() * kRows);
}

void BM_huecast_interpolation(benchmark::State& bench) {
  huecast::Settings settings = hue_settings();
  auto state = std::make_unique<huecast::InterpolationState>();
  File input;
  open_frame(input);
  int work_fd = open_scratch("interpolation.000");
  for (auto _ : bench) {
    bench.PauseTiming();
    if (::ftruncate(work_fd, 0) != 0 || ::lseek(work_fd, 0, SEEK_SET) != 0) {
      bench.SkipWithError("can't empty the work file");
      break;
    }
    state->peak = 0;
    bench.ResumeTiming();
    huecast::interpolate_frame(input, work_fd, settings, *state);
  }
  ::close(work_fd);
  bench.SetBytesProcessed(bench.iterations() * int64_t{huecast::kImageRows} * huecast::kRecordBytes);
}

void BM_huecast_levels(benchmark::State& bench) {
  huecast::Settings settings = hue_settings();
  Interpolated work = interpolated_frame();
  auto state = std::make_unique<huecast::LevelsState>();
  for (auto _ : bench) {
    int16_t low_i = -1;
    int16_t high_i = -1;
    huecast::determine_levels(work.work_fd, low_i, high_i, work.peak, settings, *state);
    benchmark::DoNotOptimize(low_i);
    benchmark::DoNotOptimize(high_i);
  }
  ::close(work.work_fd);
  bench.SetBytesProcessed(bench.iterations() * int64_t{huecast::kImageRows} * huecast::kRecordBytes);
}

void BM_huecast_output(benchmark::State& bench) {
  huecast::Settings settings = hue_settings();
  Interpolated work = interpolated_frame();
  auto state = std::make_unique<huecast::OutputState>();
  File bitmap;
  open_output(bitmap, "colour.BMP");
  for (auto _ : bench) {
    huecast::write_colour_header(bitmap);
    huecast::write_colour_bitmap(work.work_fd, work.low_i, work.high_i, bitmap, settings, *state,
                                 kProgram);
  }
  ::close(work.work_fd);
  bench.SetBytesProcessed(bench.iterations() * bitmap_file_bytes(huecast::kColourLayout));
}

template <bool kSmall>
void BM_greycast(benchmark::State& bench) {
  greycast::Settings settings;
  settings.frame.frame_kind = FrameKind::img;
  settings.small_image = kSmall ? 1 : 0;
  auto state = std::make_unique<greycast::GreyState>();
  File input;
  open_frame(input);
  File output;
  open_output(output, kSmall ? "small.BMP" : "full.BMP");
  for (auto _ : bench) {
    if (kSmall) {
      greycast::convert_small(input, output, settings, *state);
    } else {
      greycast::convert_full(input, output, settings, *state);
    }
  }
  bench.SetBytesProcessed(bench.iterations() *
                          bitmap_file_bytes(kSmall ? greycast::kSmallLayout : greycast::kFullLayout));
}

void BM_wrapcast_rewrap(benchmark::State& bench) {
  wrapcast::Settings settings;
  settings.frame.frame_kind = FrameKind::img;
  wrapcast::CopyBuffer buffer;
  File input;
  open_frame(input);
  File output;
  open_output(output, "rewrapped.NVR");
  for (auto _ : bench) {
    seek_frame_data(input, settings.frame);
    if (::lseek(output.fd, 0, SEEK_SET) != 0) {
      bench.SkipWithError("can't position the output");
      break;
    }
    wrapcast::write_nvr_header(output, settings.header_mode, buffer);
    wrapcast::copy_frame_data(input, output, buffer);
  }
  bench.SetBytesProcessed(bench.iterations() * (int64_t{kNvrHeaderBytes} + kFrameDataBytes));
}

BENCHMARK(BM_huecast_row_decoding)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_huecast_interpolation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_huecast_levels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_huecast_output)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_greycast<false>)->Name("BM_greycast_full")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_greycast<true>)->Name("BM_greycast_small")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_wrapcast_rewrap)->Unit(benchmark::kMicrosecond);

// Takes --frame=FILE out of the arguments; copies the frame into a new
// temporary directory. False, with a message, when that can't be done.
bool set_up(int& argc, char** argv) {
  std::string frame_name;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kFrameFlag, std::strlen(kFrameFlag)) == 0) {
      frame_name = argv[i] + std::strlen(kFrameFlag);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (frame_name.empty()) {
    std::fprintf(stderr, "usage: %s --frame=FRAME.IMG [benchmark options]\n", kProgram);
    return false;
  }
  std::ifstream in(frame_name, std::ios::binary);
  workspace.frame_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  FrameSettings frame;
  if (!in.is_open() || in.bad() || static_cast<int64_t>(workspace.frame_bytes.size()) <
                       int64_t{frame_data_start(frame)} + kFrameDataBytes) {
    std::fprintf(stderr, "%s: %s is not a complete IMG frame\n", kProgram, frame_name.c_str());
    return false;
  }
  std::string pattern = (fs::temp_directory_path() / "passes_bench.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return false;
  }
  workspace.directory = pattern;
  workspace.frame = workspace.directory / "natural.IMG";
  std::ofstream out(workspace.frame, std::ios::binary);
  out.write(reinterpret_cast<const char*>(workspace.frame_bytes.data()),
            static_cast<std::streamsize>(workspace.frame_bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: can't write %s\n", kProgram, workspace.frame.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!set_up(argc, argv)) return 1;
  benchmark::Initialize(&argc, argv);
  int status = 0;
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    status = 1;
  } else {
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(workspace.directory, ignored);
  return status;
}
