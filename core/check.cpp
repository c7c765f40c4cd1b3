#include "core/check.h"

#include <cstdio>

#include "core/texts.h"

namespace framecast {

std::string check_failure_text(const CheckFailure& failure) {
  const int length =
      std::snprintf(nullptr, 0, kAssertionFailed, failure.expression, failure.file, failure.line);
  std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, kAssertionFailed, failure.expression, failure.file,
                failure.line);
  return text + kAbnormalTermination;
}

void fail_check(const char* expression, const char* file, int line) {
  throw CheckFailure{expression, file, line};
}

}  // namespace framecast
