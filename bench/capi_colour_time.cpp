// Times the C interface's colour conversion (fc_colour_picture, default
// settings) of one frame file: prints the fastest of `rounds` rounds of
// `calls` calls, in microseconds per call. bench/python_bench.py sets it
// beside the Python module's frame.colour() on the same frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "capi/framecast.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s frame.IMG calls rounds\n", argv[0]);
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  const long calls = std::strtol(argv[2], nullptr, 10);
  const long rounds = std::strtol(argv[3], nullptr, 10);
  fc_colour_settings settings;
  fc_colour_settings_default(&settings);
  settings.frame.kind = static_cast<int16_t>(fc_frame_kind_from_name(argv[1]));
  if (settings.frame.kind < 0 || calls < 1 || rounds < 1) return 1;
  std::vector<uint8_t> rgb(fc_colour_picture_bytes());
  double best = 0;
  for (long r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (long c = 0; c < calls; ++c) {
      if (fc_colour_picture(file.data(), file.size(), &settings, rgb.data(), rgb.size(), nullptr) !=
          FC_OK) {
        return 1;
      }
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    const double per_call = took.count() / static_cast<double>(calls);
    best = r == 0 ? per_call : std::min(best, per_call);
  }
  std::printf("%.1f\n", best);
  return 0;
}
