#pragma once
// Movable memory blocks named by 32-bit handles.
//
// The score store, the event index lists, page bitmaps and recognition buffers keep their
// large data in blocks that other blocks refer to by handle, never by address: a fixed record
// keeps a 4-byte slot for a handle. A block is locked while it is worked on; locks count, and
// a block is never moved behind a caller's back (re-allocation makes a new block, see
// MemReAlloc). Handles are never 0 and carry a generation, so a stale handle is refused
// instead of naming a block that was allocated later in the same slot.
//
// All functions are safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vuvoze {

using MemHandle = uint32_t;  // 0 is never a valid handle

// Allocation flags.
constexpr uint32_t kMemFixed = 0x0000;
constexpr uint32_t kMemMovable = 0x0002;
constexpr uint32_t kMemZeroInit = 0x0040;
constexpr uint32_t kMemMovableZero = kMemMovable | kMemZeroInit;  // the usual store flags

// Largest block the layer hands out; bigger requests fail like exhausted memory.
constexpr size_t kMemMaxBlock = size_t(1) << 31;

// A new block of `bytes` bytes (at least 1 is allocated), zero-filled when kMemZeroInit is
// set. 0 when memory is exhausted, the size is over kMemMaxBlock, or a failure was injected.
MemHandle MemAlloc(uint32_t flags, size_t bytes);

// Grows or shrinks the block in place of its handle, keeping its contents up to the smaller
// size and zero-filling new bytes when kMemZeroInit is set. Refused (0, block unchanged)
// while the block is locked. Returns the handle, or 0 on failure.
MemHandle MemReAlloc(MemHandle h, size_t bytes, uint32_t flags);

// The block's address, counting one more lock; nullptr for an invalid handle.
void* MemLock(MemHandle h);

// Drops one lock; returns true while locks remain. Unlocking an unlocked block does nothing.
bool MemUnlock(MemHandle h);

// The block's size in bytes, 0 for an invalid handle.
size_t MemSize(MemHandle h);

// The current lock count, 0 for an invalid handle.
int MemLockCount(MemHandle h);

// The address without counting a lock (for the holder of a lock that needs it again);
// nullptr for an invalid handle.
void* MemAddress(MemHandle h);

// True when h names a live block.
bool MemIsValid(MemHandle h);

// Frees the block whatever its lock count. Returns 0 on success, h when h is invalid.
MemHandle MemFree(MemHandle h);

// Number of live blocks (for tests and leak checks).
size_t MemLiveBlocks();

// Makes a new block of `bytes` bytes allocated with `flags`, holding the old block's bytes up
// to the smaller size; both blocks are left unlocked and the old block is not released, since
// earlier versions of a score may still name it. When the old block already has that size its
// own handle is returned. 0 when the new block cannot be made (nothing changes then).
MemHandle ReallocGlobalBlock(MemHandle h, size_t bytes, uint32_t flags);

// Test support: after `count` more successful allocations, every further allocation fails
// until reset with -1. Applies to MemAlloc and MemReAlloc.
void MemFailAfter(long count);

// A lock held for one scope.
class MemLockGuard {
 public:
  explicit MemLockGuard(MemHandle h) : m_h(h), m_p(MemLock(h)) {}
  ~MemLockGuard() {
    if (m_p) MemUnlock(m_h);
  }
  MemLockGuard(const MemLockGuard&) = delete;
  MemLockGuard& operator=(const MemLockGuard&) = delete;
  void* get() const { return m_p; }
  template <typename T>
  T* as() const {
    return static_cast<T*>(m_p);
  }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  MemHandle m_h;
  void* m_p;
};

}  // namespace vuvoze
