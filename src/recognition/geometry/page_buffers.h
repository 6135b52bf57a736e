#pragma once
// The page buffers of recognition: one memory block each, held as a handle and a locked
// address by the page being recognised (recog_page.h), from the page set-up to the end of the
// page.
//
// Fixed capacities so that detection allocates nothing while it runs: 36 staves a page,
// 150 barline records a staff, 198 long runs, 37 staff-candidate slots.

#include <cstddef>
#include <cstdint>

#include "platform/core/memory.h"
#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

// A barline found on a staff; record 0 of a staff's block holds the block's count in left.
struct BarlineRecord {
  int16_t left, top, right, bottom;
  int16_t flags;
};
static_assert(sizeof(BarlineRecord) == 10);

constexpr int kBarlinesPerStaff = 150;
// One staff's block of a barline table; records 1 .. count - 1 are barlines.
struct BarlineBlock {
  BarlineRecord rec[kBarlinesPerStaff];
  int count() const { return rec[0].left; }
  void setCount(int n) { rec[0].left = int16_t(n); }
};
struct BarlineTable {
  BarlineBlock staff[kMaxPageStaves];
};
static_assert(sizeof(BarlineTable) == 54000);

// Sizes of the detection work buffers.
constexpr size_t kStaffProfileBytes = 10000;  // profile buffer of the end search
constexpr int kStaffProfileWords = int(kStaffProfileBytes / 2);

// A held block: its handle and the address of its lock (null while not locked).
struct PageBlock {
  MemHandle handle = 0;
  void* p = nullptr;
};

// Allocates the block when none is held (movable, zero-filled) and locks it unless it is
// locked already; the address, or null (nothing held) when memory or the lock fails.
void* HoldPageBlock(PageBlock* block, size_t bytes);
// Unlocks (every lock) and frees a held block and forgets it; nothing when not held.
void ReleasePageBlock(PageBlock* block);

}  // namespace vuvoze
