#include "core/system_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstring>
#endif

namespace framecast {

#ifdef _WIN32

std::string system_error_text(int error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string result;
  if (length > 0) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    result.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(), size, nullptr,
                        nullptr);
  }
  if (text != nullptr) LocalFree(text);
  // The system's texts end in a full stop and a line end; messages add their own.
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                             result.back() == ' ' || result.back() == '.')) {
    result.pop_back();
  }
  if (result.empty()) result = "Unknown error " + std::to_string(error);
  return result;
}

#else

std::string system_error_text(int error) {
  return std::strerror(error);
}

#endif

}  // namespace framecast
