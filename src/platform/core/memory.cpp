/*
 * Hands out heap blocks under 32-bit handles through one process-wide table of slots. A handle
 * carries a slot number and that slot's generation; find checks both, and freeing a block advances
 * the generation, so the old handle stops matching. The public functions hold the table's mutex
 * while they touch a slot, except ReallocGlobalBlock, which is put together from the others. The
 * mutex covers the bookkeeping, not the bytes of a block, which callers reach through MemLock or
 * MemAddress.
 */
#include "platform/core/memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace vuvoze {
namespace {

// A handle is (generation << kIndexBits) | (slot index + 1).
constexpr int kIndexBits = 22;  // about four million live blocks
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerationMask = (1u << (32 - kIndexBits)) - 1;

struct Slot {
  void* data = nullptr;
  size_t size = 0;
  int locks = 0;
  uint32_t generation = 1;
  bool live = false;
};

struct Table {
  std::mutex mutex;
  std::vector<Slot> slots;
  std::vector<uint32_t> freeList;
  size_t live = 0;
  long failAfter = -1;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: blocks may be freed during static teardown
  return *t;
}

// The caller must hold the mutex, and the pointer is good only that long, since a growing slots
// vector moves its elements.
Slot* find(Table& t, MemHandle h) {
  uint32_t index = h & kIndexMask;
  if (index == 0 || index > t.slots.size()) return nullptr;
  Slot& s = t.slots[index - 1];
  if (!s.live || s.generation != (h >> kIndexBits)) return nullptr;
  return &s;
}

// A count of 2 lets two calls through, then stays at 0 and refuses until it is set again; a
// negative count never refuses.
bool allocationAllowed(Table& t) {
  if (t.failAfter < 0) return true;
  if (t.failAfter == 0) return false;
  --t.failAfter;
  return true;
}

}  // namespace

MemHandle MemAlloc(uint32_t flags, size_t bytes) {
  if (bytes > kMemMaxBlock) return 0;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  if (!allocationAllowed(t)) return 0;
  size_t n = bytes ? bytes : 1;
  void* p = (flags & kMemZeroInit) ? std::calloc(1, n) : std::malloc(n);
  if (!p) return 0;
  uint32_t index;
  if (!t.freeList.empty()) {
    index = t.freeList.back();
    t.freeList.pop_back();
  } else {
    if (t.slots.size() >= kIndexMask) {
      std::free(p);
      return 0;
    }
    t.slots.emplace_back();
    index = static_cast<uint32_t>(t.slots.size());
  }
  Slot& s = t.slots[index - 1];
  s.data = p;
  s.size = bytes;
  s.locks = 0;
  s.live = true;
  ++t.live;
  // The first block of the run, slot 1 with generation 1, gets (1 << 22) | 1 = 4194305.
  return (s.generation << kIndexBits) | index;
}

MemHandle MemReAlloc(MemHandle h, size_t bytes, uint32_t flags) {
  if (bytes > kMemMaxBlock) return 0;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Slot* s = find(t, h);
  // realloc may move the bytes, which would leave a lock holder with a dead address.
  if (!s || s->locks > 0) return 0;
  if (!allocationAllowed(t)) return 0;
  size_t n = bytes ? bytes : 1;
  void* p = std::realloc(s->data, n);
  if (!p) return 0;
  if ((flags & kMemZeroInit) && bytes > s->size) std::memset(static_cast<char*>(p) + s->size, 0, bytes - s->size);
  s->data = p;
  s->size = bytes;
  return h;
}

void* MemLock(MemHandle h) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Slot* s = find(t, h);
  if (!s) return nullptr;
  ++s->locks;
  return s->data;
}

bool MemUnlock(MemHandle h) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Slot* s = find(t, h);
  if (!s || s->locks == 0) return false;
  return --s->locks > 0;
}

size_t MemSize(MemHandle h) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Slot* s = find(t, h);
  return s ? s->size : 0;
}

int MemLockCount(MemHandle h) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Slot* s = find(t, h);
  return s ? s->locks : 0;
}

void* MemAddress(MemHandle h) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Slot* s = find(t, h);
  return s ? s->data : nullptr;
}

bool MemIsValid(MemHandle h) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  return find(t, h) != nullptr;
}

MemHandle MemFree(MemHandle h) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Slot* s = find(t, h);
  if (!s) return h;
  std::free(s->data);
  s->data = nullptr;
  s->size = 0;
  s->locks = 0;
  s->live = false;
  // Runs from 1 to 1023 and then back to 1: 1022 % 1023 + 1 = 1023, 1023 % 1023 + 1 = 1.
  s->generation = (s->generation % kGenerationMask) + 1;  // never 0
  t.freeList.push_back(h & kIndexMask);
  --t.live;
  return 0;
}

size_t MemLiveBlocks() {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  return t.live;
}

MemHandle ReallocGlobalBlock(MemHandle h, size_t bytes, uint32_t flags) {
  size_t oldSize = MemSize(h);
  // A size of 0 fits both an invalid handle and an empty block, so validity is asked separately.
  if (!MemIsValid(h)) return 0;
  if (oldSize == bytes) return h;
  MemHandle n = MemAlloc(flags, bytes);
  if (!n) return 0;
  void* dst = MemLock(n);
  void* src = MemLock(h);
  if (!dst || !src) {
    if (src) MemUnlock(h);
    MemFree(n);
    return 0;
  }
  // Going from 100 bytes to 60 copies 60; going from 60 to 100 also copies 60, and the other 40
  // are sure to be zero only with kMemZeroInit.
  std::memcpy(dst, src, oldSize < bytes ? oldSize : bytes);
  MemUnlock(h);
  MemUnlock(n);
  return n;
}

void MemFailAfter(long count) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.failAfter = count;
}

}  // namespace vuvoze
