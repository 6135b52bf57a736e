#include "platform/core/memory.h"
#include "platform/core/memory_start.h"
#include "platform/core/zeroed_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vuvoze {
namespace {

class MemoryTest : public ::testing::Test {
 protected:
  void TearDown() override { MemFailAfter(-1); }
};

TEST_F(MemoryTest, ZeroInitBlockIsZeroAndLocksCount) {
  MemHandle h = MemAlloc(kMemMovableZero, 1000);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(MemSize(h), 1000u);
  auto* p = static_cast<unsigned char*>(MemLock(h));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(MemLock(h), p);  // a second lock gives the same address
  EXPECT_EQ(MemLockCount(h), 2);
  EXPECT_TRUE(MemUnlock(h));   // one lock left
  EXPECT_FALSE(MemUnlock(h));  // none left
  EXPECT_FALSE(MemUnlock(h));  // unlocking an unlocked block does nothing
  EXPECT_EQ(MemLockCount(h), 0);
  EXPECT_EQ(MemFree(h), 0u);
}

TEST_F(MemoryTest, FreedHandleStaysInvalidWhenItsSlotIsReused) {
  MemHandle a = MemAlloc(kMemMovableZero, 16);
  ASSERT_EQ(MemFree(a), 0u);
  MemHandle b = MemAlloc(kMemMovableZero, 16);  // takes the freed slot
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_FALSE(MemIsValid(a));
  EXPECT_EQ(MemLock(a), nullptr);
  EXPECT_EQ(MemSize(a), 0u);
  EXPECT_EQ(MemFree(a), a);  // freeing a stale handle is refused
  EXPECT_TRUE(MemIsValid(b));
  MemFree(b);
}

TEST_F(MemoryTest, ReAllocIsRefusedWhileLockedAndZeroFillsGrowth) {
  MemHandle h = MemAlloc(kMemMovableZero, 8);
  std::memcpy(MemLock(h), "abcdefgh", 8);
  EXPECT_EQ(MemReAlloc(h, 64, kMemMovableZero), 0u);
  EXPECT_EQ(MemSize(h), 8u);
  MemUnlock(h);
  ASSERT_EQ(MemReAlloc(h, 64, kMemMovableZero), h);
  EXPECT_EQ(MemSize(h), 64u);
  auto* p = static_cast<char*>(MemLock(h));
  EXPECT_EQ(std::memcmp(p, "abcdefgh", 8), 0);
  for (int i = 8; i < 64; ++i) ASSERT_EQ(p[i], 0) << i;
  MemUnlock(h);
  MemFree(h);
}

TEST_F(MemoryTest, ReallocGlobalBlockCopiesIntoANewBlockAndKeepsTheOld) {
  MemHandle old = MemAlloc(kMemMovableZero, 4);
  std::memcpy(MemLock(old), "wxyz", 4);
  MemUnlock(old);

  EXPECT_EQ(ReallocGlobalBlock(old, 4, kMemMovableZero), old);  // same size: the same block

  MemHandle grown = ReallocGlobalBlock(old, 12, kMemMovableZero);
  ASSERT_NE(grown, 0u);
  ASSERT_NE(grown, old);
  EXPECT_TRUE(MemIsValid(old));  // earlier holders may still name it
  EXPECT_EQ(MemLockCount(old), 0);
  EXPECT_EQ(MemLockCount(grown), 0);
  const char* p = static_cast<const char*>(MemAddress(grown));
  EXPECT_EQ(std::memcmp(p, "wxyz\0\0\0\0\0\0\0\0", 12), 0);

  MemHandle shrunk = ReallocGlobalBlock(old, 2, kMemMovableZero);
  ASSERT_NE(shrunk, 0u);
  EXPECT_EQ(MemSize(shrunk), 2u);
  EXPECT_EQ(std::memcmp(MemAddress(shrunk), "wx", 2), 0);
  MemFree(old);
  MemFree(grown);
  MemFree(shrunk);
}

TEST_F(MemoryTest, InjectedFailuresRefuseAllocationsUntilReset) {
  size_t live = MemLiveBlocks();
  MemFailAfter(1);
  MemHandle first = MemAlloc(kMemMovableZero, 10);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(MemAlloc(kMemMovableZero, 10), 0u);
  EXPECT_EQ(MemReAlloc(first, 100, kMemMovableZero), 0u);
  EXPECT_EQ(MemSize(first), 10u);  // a refused re-allocation leaves the block as it was
  EXPECT_EQ(ReallocGlobalBlock(first, 100, kMemMovableZero), 0u);
  EXPECT_EQ(MemLiveBlocks(), live + 1);  // nothing half-made stays behind
  MemFailAfter(-1);
  MemHandle second = MemAlloc(kMemMovableZero, 10);
  EXPECT_NE(second, 0u);
  MemFree(first);
  MemFree(second);
  EXPECT_EQ(MemLiveBlocks(), live);
}

TEST_F(MemoryTest, OversizedRequestsFailLikeExhaustedMemory) {
  EXPECT_EQ(MemAlloc(kMemMovableZero, kMemMaxBlock + 1), 0u);
  MemHandle h = MemAlloc(kMemMovable, 0);  // an empty block is still a block
  ASSERT_NE(h, 0u);
  EXPECT_EQ(MemSize(h), 0u);
  EXPECT_NE(MemLock(h), nullptr);
  MemUnlock(h);
  EXPECT_EQ(MemReAlloc(h, kMemMaxBlock + 1, kMemMovable), 0u);
  MemFree(h);
}

TEST_F(MemoryTest, LockGuardUnlocksAtScopeEnd) {
  MemHandle h = MemAlloc(kMemMovableZero, 4);
  {
    MemLockGuard g(h);
    ASSERT_TRUE(g);
    g.as<char>()[0] = 'q';
    EXPECT_EQ(MemLockCount(h), 1);
  }
  EXPECT_EQ(MemLockCount(h), 0);
  EXPECT_EQ(static_cast<char*>(MemAddress(h))[0], 'q');
  MemFree(h);
  MemLockGuard stale(h);
  EXPECT_FALSE(stale);
}

#if defined(__GLIBC__)
// The address sanitizer brings its own allocator, which refuses malloc settings and keeps no
// malloc statistics: there only the zero fill of a reused buffer can be checked.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcAllocator = false;
#else
constexpr bool kGlibcAllocator = true;
#endif

// After the start-up setting a page-sized buffer comes from the heap, not from a mapping of
// its own, and freeing it keeps the memory for the next page, which gets it zero-filled again.
TEST_F(MemoryTest, LargeBuffersAreKeptForTheNextPageAfterTheStartUpSetting) {
  const bool kept = KeepLargeBuffersForReuse();
  if (kGlibcAllocator) {
    ASSERT_TRUE(kept);
  }
  constexpr size_t kPageBuffer = 16u << 20;
  static_assert(kPageBuffer < size_t(kMmapThresholdBytes));
  const size_t mappedBefore = mallinfo2().hblkhd;
  MemHandle first = MemAlloc(kMemMovableZero, kPageBuffer);
  ASSERT_NE(first, 0u);
  if (kGlibcAllocator) {
    EXPECT_LT(mallinfo2().hblkhd, mappedBefore + kPageBuffer) << "the buffer was mapped on its own";
  }
  std::memset(MemLock(first), 0x5a, kPageBuffer);
  MemUnlock(first);
  const size_t heapInUse = mallinfo2().arena;
  EXPECT_EQ(MemFree(first), 0u);
  if (kGlibcAllocator) {
    EXPECT_GE(mallinfo2().arena, heapInUse) << "freed heap memory was given back at once";
  }
  MemHandle second = MemAlloc(kMemMovableZero, kPageBuffer);
  ASSERT_NE(second, 0u);
  const auto* bytes = static_cast<const unsigned char*>(MemLock(second));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::count(bytes, bytes + kPageBuffer, 0), std::ptrdiff_t(kPageBuffer));
  MemFree(second);
}
#endif

// How many of the whole memory pages inside [p, p + bytes) are resident.
size_t ResidentPages(const void* p, size_t bytes) {
  const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (uintptr_t(p) + page - 1) / page * page, end = (uintptr_t(p) + bytes) / page * page;
  if (end <= begin) return 0;
  std::vector<unsigned char> resident((end - begin) / page);
  if (::mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()) != 0) return size_t(-1);
  return size_t(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
}

// A zeroed table as big as the timing library's key tables costs no memory pages until it is
// written, under the program's allocator setting too (where calloc would clear what the heap
// held before); writing one entry costs that entry's page. Tables of every size read zero.
TEST(ZeroedArray, ALargeTableCostsNoPagesUntilWrittenAndEveryTableReadsZero) {
#ifdef VUVOZE_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator replaces the C library's, whose thresholds this holds";
#endif
  ASSERT_TRUE(KeepLargeBuffersForReuse());
  // Memory that the heap then holds dirty, where a table could otherwise come from.
  std::vector<uint8_t> dirty(2u << 20, 0xA5);
  dirty = {};
  constexpr size_t kKeyTable = 128 * 16 * 128;
  ZeroedArray<uint8_t> keys = MakeZeroedArray<uint8_t>(kKeyTable);
  EXPECT_EQ(ResidentPages(keys.get(), kKeyTable), 0u);
  keys[kKeyTable / 2] = 1;
  EXPECT_EQ(ResidentPages(keys.get(), kKeyTable), 1u);

  for (size_t bytes : {size_t(1), size_t(4096), kZeroedMappingBytes - 1, kZeroedMappingBytes, size_t(512u << 10)}) {
    ZeroedArray<uint8_t> table = MakeZeroedArray<uint8_t>(bytes);
    ASSERT_NE(table.get(), nullptr);
    EXPECT_EQ(std::count(table.get(), table.get() + bytes, 0), std::ptrdiff_t(bytes)) << bytes;
  }
}

}  // namespace
}  // namespace vuvoze
