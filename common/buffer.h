// Byte and sample buffers that a conversion fills completely: their storage
// is not zeroed first, which would otherwise cost as much as filling them.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

// std::allocator, but elements made without a value are left uninitialised.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

template <class T>
using Buffer = std::vector<T, UninitialisedAllocator<T>>;

using ByteBuffer = Buffer<uint8_t>;
