// Times whole-process runs of programs over a batch of frames.
//
//   batch_run [--rounds N] [--warmup N] FRAME_DIR OUT_DIR
//             -- LABEL SUFFIX PROGRAM [ARG...] [-- LABEL SUFFIX PROGRAM [ARG...]]...
//
// The frames are the files of FRAME_DIR whose names end in ".IMG" (any
// case), in name order. A batch of a command runs, one after the other,
//   PROGRAM ARG... FRAME OUT_DIR/LABEL/STEM SUFFIX
// for every frame (STEM the frame's name without its extension), each child
// waited for before the next starts, in the current directory. A SUFFIX of
// "/" runs the batch as one process instead:
//   PROGRAM [ARG...] --output-dir=OUT_DIR/LABEL FRAME... A round runs
// the batch of every command in turn, so that a slow spell of the machine
// falls on all of them; the warm-up rounds (default 1) are not counted.
// For each command one line is printed:
//   label=LABEL frames=F rounds=R median_us=M min_us=M max_us=M peak_rss_kib=K
//   parent_rss_kib=P
// the batch wall time per frame over the counted rounds, the largest peak
// resident memory (wait4's ru_maxrss) of any child, and this process's own
// peak (VmHWM), below which no child's figure can go. Exit status 1 when
// a child can't be started or doesn't exit with status 0.
//
// A child's ru_maxrss includes the memory of the process it was started
// from; this program is linked statically and keeps little memory so that
// the figure is the child's own.
#include <dirent.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kUsage =
    "usage: batch_run [--rounds N] [--warmup N] FRAME_DIR OUT_DIR\n"
    "                 -- LABEL SUFFIX PROGRAM [ARG...] [-- LABEL SUFFIX PROGRAM [ARG...]]...\n";
constexpr const char* kFrameExtension = ".IMG";
constexpr const char* kFolderSuffix = "/";  // the batch as one run into a folder

struct Command {
  std::string label;
  std::string suffix;
  std::vector<std::string> argv;     // program and its options
  std::vector<double> per_frame_us;  // one per counted round
  long peak_rss_kib = 0;
};

struct Options {
  int rounds = 5;
  int warmup = 1;
  std::string frame_dir;
  std::string out_dir;
  std::vector<Command> commands;
};

bool parse_count(const char* text, int& value) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > 1000000) return false;
  value = static_cast<int>(v);
  return true;
}

bool parse_options(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      if (!parse_count(argv[++i], options.rounds) || options.rounds == 0) return false;
    } else if (std::strcmp(argv[i], "--warmup") == 0 && i + 1 < argc) {
      if (!parse_count(argv[++i], options.warmup)) return false;
    } else {
      break;
    }
  }
  if (argc - i < 2) return false;
  options.frame_dir = argv[i++];
  options.out_dir = argv[i++];
  while (i < argc) {
    if (std::strcmp(argv[i], "--") != 0 || argc - i < 4) return false;
    Command command;
    command.label = argv[i + 1];
    command.suffix = argv[i + 2];
    for (i += 3; i < argc && std::strcmp(argv[i], "--") != 0; ++i) command.argv.push_back(argv[i]);
    options.commands.push_back(command);
  }
  return !options.commands.empty();
}

bool has_frame_extension(const std::string& name) {
  size_t n = std::strlen(kFrameExtension);
  return name.size() > n && strcasecmp(name.c_str() + name.size() - n, kFrameExtension) == 0;
}

// The names of the frames in `directory`, sorted; false if it can't be read.
bool list_frames(const std::string& directory, std::vector<std::string>& names) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return false;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (has_frame_extension(name)) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return true;
}

double now_us() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The argument vectors of a command's batch, built before the clock starts.
std::vector<std::vector<std::string>> batch_arguments(const Options& options,
                                                      const Command& command,
                                                      const std::vector<std::string>& frames) {
  std::vector<std::vector<std::string>> batch;
  if (command.suffix == kFolderSuffix) {
    std::vector<std::string> args = command.argv;
    args.push_back("--output-dir=" + options.out_dir + "/" + command.label);
    for (const std::string& frame : frames) args.push_back(options.frame_dir + "/" + frame);
    batch.push_back(args);
    return batch;
  }
  for (const std::string& frame : frames) {
    std::vector<std::string> args = command.argv;
    args.push_back(options.frame_dir + "/" + frame);
    std::string stem = frame.substr(0, frame.size() - std::strlen(kFrameExtension));
    args.push_back(options.out_dir + "/" + command.label + "/" + stem + command.suffix);
    batch.push_back(args);
  }
  return batch;
}

// Runs one batch; returns false, with a message, if a child fails.
bool run_batch(const std::vector<std::vector<std::string>>& batch, Command& command,
               double& elapsed_us) {
  std::vector<std::vector<char*>> pointers;
  for (const auto& args : batch) {
    std::vector<char*> p;
    p.reserve(args.size() + 1);
    for (const std::string& a : args) p.push_back(const_cast<char*>(a.c_str()));
    p.push_back(nullptr);
    pointers.push_back(p);
  }
  double start = now_us();
  for (auto& p : pointers) {
    pid_t pid = 0;
    int error = ::posix_spawn(&pid, p[0], nullptr, nullptr, p.data(), environ);
    if (error != 0) {
      std::fprintf(stderr, "batch_run: can't start %s: %s\n", p[0], std::strerror(error));
      return false;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) {
      std::perror("batch_run: wait4");
      return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "batch_run: %s %s failed (status %d)\n", command.label.c_str(),
                   p[p.size() - 3], status);
      return false;
    }
    command.peak_rss_kib = std::max(command.peak_rss_kib, usage.ru_maxrss);
  }
  elapsed_us = now_us() - start;
  return true;
}

// The peak resident memory of this process's own address space, the part a
// child inherits, or -1 when the system doesn't tell it.
long own_peak_rss_kib() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  std::vector<std::string> frames;
  if (!list_frames(options.frame_dir, frames) || frames.empty()) {
    std::fprintf(stderr, "batch_run: no frames in %s\n", options.frame_dir.c_str());
    return 1;
  }
  std::vector<std::vector<std::vector<std::string>>> batches;
  for (const Command& command : options.commands) {
    std::string dir = options.out_dir + "/" + command.label;
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
      std::perror(dir.c_str());
      return 1;
    }
    batches.push_back(batch_arguments(options, command, frames));
  }

  for (int round = 0; round < options.warmup + options.rounds; ++round) {
    for (size_t c = 0; c < options.commands.size(); ++c) {
      double elapsed_us = 0;
      if (!run_batch(batches[c], options.commands[c], elapsed_us)) return 1;
      if (round >= options.warmup) {
        options.commands[c].per_frame_us.push_back(elapsed_us / static_cast<double>(frames.size()));
      }
    }
  }

  const long own_peak_kib = own_peak_rss_kib();
  for (Command& command : options.commands) {
    std::vector<double>& t = command.per_frame_us;
    std::sort(t.begin(), t.end());
    size_t n = t.size();
    double median = n % 2 == 1 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    std::printf(
        "label=%s frames=%zu rounds=%zu median_us=%.1f min_us=%.1f max_us=%.1f "
        "peak_rss_kib=%ld parent_rss_kib=%ld\n",
        command.label.c_str(), frames.size(), n, median, t.front(), t.back(), command.peak_rss_kib,
        own_peak_kib);
  }
  return 0;
}
