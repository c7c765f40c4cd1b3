// Run state that starts as all zero bytes, as at program start.
//
// The state is taken from calloc, whose large blocks come from the system
// already zero, so a run does not spend time writing hundreds of kilobytes of
// zeros. T must be an aggregate (so calloc's bytes are a T) whose members are
// all zero by default, and trivially destructible.
#pragma once

#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace framecast {

template <class T>
struct FreeDeleter {
  void operator()(T* p) const { std::free(p); }
};

template <class T>
using Zeroed = std::unique_ptr<T, FreeDeleter<T>>;

template <class T>
Zeroed<T> make_zeroed() {
  static_assert(std::is_aggregate_v<T> && std::is_trivially_destructible_v<T>);
  void* bytes = std::calloc(1, sizeof(T));
  if (bytes == nullptr) throw std::bad_alloc();
  return Zeroed<T>(static_cast<T*>(bytes));
}

}  // namespace framecast
