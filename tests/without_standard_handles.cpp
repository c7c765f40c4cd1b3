// Runs a command line without some of the standard handles, as a program
// started from a window or by a service is started:
//
//   without_standard_handles WHICH COMMAND-LINE
//
// WHICH names the handles left out: "i" the input, "o" the output, "e" the
// error stream, in any combination. The others are this process's own; the
// status is the command's.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

HANDLE kept_or_none(const char* which, char letter, DWORD standard) {
  return std::strchr(which, letter) != nullptr ? nullptr : GetStdHandle(standard);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: without_standard_handles WHICH COMMAND-LINE\n", stderr);
    return 2;
  }
  const char* which = argv[1];
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = kept_or_none(which, 'i', STD_INPUT_HANDLE);
  startup.hStdOutput = kept_or_none(which, 'o', STD_OUTPUT_HANDLE);
  startup.hStdError = kept_or_none(which, 'e', STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, argv[2], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "without_standard_handles: cannot start %s (error %lu)\n", argv[2],
                 GetLastError());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
