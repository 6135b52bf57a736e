/*
 * Holds and frees one movable memory block through its PageBlock; a failed hold leaves the handle
 * and the address both empty.
 */
#include "recognition/geometry/page_buffers.h"

namespace vuvoze {

void* HoldPageBlock(PageBlock* block, size_t bytes) {
  // A block too small is dropped with its contents; one large enough keeps its old contents
  // unzeroed.
  if (block->handle && MemSize(block->handle) < bytes) ReleasePageBlock(block);
  if (!block->handle) {
    block->handle = MemAlloc(kMemMovableZero, bytes);
    if (!block->handle) return nullptr;
  }
  if (!block->p) block->p = MemLock(block->handle);
  if (!block->p) {
    MemFree(block->handle);
    block->handle = 0;
  }
  return block->p;
}

void ReleasePageBlock(PageBlock* block) {
  if (block->handle) {
    while (MemUnlock(block->handle)) {
    }
    MemFree(block->handle);
  }
  *block = PageBlock{};
}

}  // namespace vuvoze
