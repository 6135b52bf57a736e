#pragma once
// Large tables that start all zero and are written only where used (a key table of every
// port, channel and key; a ring of messages). They are mapped from the system, whose fresh
// pages read zero and cost nothing until written: new T[n]() would write every byte at once,
// and even calloc clears whatever part of its block the heap had held before (the program
// keeps buffers of up to 32 MiB in its heap, see memory_start.h). Small tables take calloc.

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace vuvoze {

// From this size on a table gets a mapping of its own.
constexpr size_t kZeroedMappingBytes = size_t(64) << 10;

// Whether T may live in storage that was zero-filled and never constructed.
template <typename T>
inline constexpr bool kZeroStorable = std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> &&
                                      alignof(T) <= alignof(std::max_align_t);

// Zeroed storage of `bytes` bytes (throws std::bad_alloc when memory runs out); given back
// with ReleaseZeroed and the same size.
inline void* AllocateZeroed(size_t bytes) {
  void* storage = nullptr;
  if (bytes >= kZeroedMappingBytes) {
    storage = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (storage == MAP_FAILED) storage = nullptr;
  } else {
    storage = std::calloc(1, bytes ? bytes : 1);
  }
  if (!storage) throw std::bad_alloc();
  return storage;
}

inline void ReleaseZeroed(void* storage, size_t bytes) {
  if (!storage) return;
  if (bytes >= kZeroedMappingBytes)
    ::munmap(storage, bytes);
  else
    std::free(storage);
}

struct ZeroedRelease {
  size_t bytes = 0;
  void operator()(void* storage) const { ReleaseZeroed(storage, bytes); }
};

template <typename T>
using ZeroedArray = std::unique_ptr<T[], ZeroedRelease>;

// n zeroed items of T.
template <typename T>
ZeroedArray<T> MakeZeroedArray(size_t n) {
  static_assert(kZeroStorable<T>);
  const size_t bytes = n * sizeof(T);
  return ZeroedArray<T>(static_cast<T*>(AllocateZeroed(bytes)), ZeroedRelease{bytes});
}

}  // namespace vuvoze
