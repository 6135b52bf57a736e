// Structure changes at row 0: insertion and removal of levels, staff lists of systems.

#include "store/store_structure.h"

#include <algorithm>
#include <cstring>

#include "scoremidi/score_midi_api.h"
#include "store/store_blocks.h"
#include "store/store_internal.h"
#include "store/store_rows.h"
#include "store/undo_history.h"
#include "store/undo_internal.h"

namespace vuvoze {

using detail::ClampCount;
using detail::CloseHandleGap;
using detail::CloseSlotGap;
using detail::InsertLevel;
using detail::Level;
using detail::Row;

namespace {

constexpr size_t kPartNameChars = sizeof(ScorePart::m_szName);
constexpr size_t kPartAbbreviationChars = sizeof(ScorePart::m_szAbbreviation);

// Staff blocks may leave a system only while redo cannot bring back copies of them.
bool StaffDetachAllowed(const CScoreStore* store) {
  return !store || store->m_aSnapshot.m_Ring.m_nCurrent == store->m_aSnapshot.m_Ring.m_nNewest;
}

void CopyText(char* to, size_t size, const char* from) {
  // Zeroing the whole field and copying at most size - 1 characters keeps the text terminated; a
  // longer one is cut, and null gives an empty text.
  std::memset(to, 0, size);
  if (from) std::strncpy(to, from, size - 1);
}

// Row 0's slots follow the staves of its system when one is inserted at or removed from
// `index`.
void MakeSlotRoom(StoreCursor& c, int index) {
  // For index 2, the 33 slots 2 to 34 move to 3 to 35. Slot 35 drops out, which loses nothing
  // because InsertLevel refuses a system that already has 36 staves.
  std::memmove(&c.m_aSlot[index + 1], &c.m_aSlot[index], sizeof(StaffCursorSlot) * size_t(kMaxStaves - 1 - index));
  c.m_aSlot[index] = {};
}

}  // namespace

void detail::CloseSlotGap(StoreCursor& c, int index) {
  std::memmove(&c.m_aSlot[index], &c.m_aSlot[index + 1], sizeof(StaffCursorSlot) * size_t(kMaxStaves - 1 - index));
  c.m_aSlot[kMaxStaves - 1] = {};
}

int detail::InsertLevel(ScoreHeader* h, Level l, int n, MemHandle existing) {
  StoreCursor* c = Row(h, kEditRow);
  const int parent = detail::ParentDepthOf(l);
  if (!c || c->m_nDepth < parent) return -1;
  int16_t* count = nullptr;
  MemHandle* handles = detail::ChildHandles(h, *c, l, &count);
  if (!handles) return -1;
  const int items = ClampCount(*count, detail::LimitOf(l));
  if (items == 0) n = 0;
  if (c->m_nDepth == parent && n != 0) return -1;
  if (items >= detail::LimitOf(l)) return -1;
  // On item 3, a positive n gives index 4, after it; a negative n gives 3, pushing item 3 to 4; 0
  // puts the new one first. From the parent's depth only 0 gets here, as no current item exists.
  const int index = n == 0 ? 0 : n > 0 ? detail::IndexOf(*c, l) + 1 : detail::IndexOf(*c, l);

  // Created before any handle moves, so running out of memory changes nothing.
  MemHandle block = existing ? existing : CreateScoreBlock(detail::DepthOf(l));
  if (!block) return -1;
  // Row 0 leaves first, since the shift below would make its index name a different item. Leaving
  // a staff keeps the slots, which MakeSlotRoom then shifts in step with the handles.
  detail::LeaveToDepth(*c, parent);
  std::memmove(handles + index + 1, handles + index, sizeof(MemHandle) * size_t(items - index));
  handles[index] = block;
  *count = int16_t(items + 1);
  if (l == Level::Staff) MakeSlotRoom(*c, index);
  return detail::GoToLevel(h, kEditRow, l, index) ? index : -1;
}

// Requires 0 <= index < *count. It neither unlocks nor frees the block, so the caller must have
// saved its handle beforehand.
void detail::CloseHandleGap(MemHandle* handles, int16_t* count, int index) {
  const int items = *count;
  std::memmove(handles + index, handles + index + 1, sizeof(MemHandle) * size_t(items - 1 - index));
  handles[items - 1] = 0;
  *count = int16_t(items - 1);
}

namespace {

// Row `row`, standing on the parent of level l, enters item `saved` of that level (the last
// one when it no longer exists) and the first item of every level below.
void ReenterAfterRemoval(ScoreHeader* h, int row, Level l, int saved) {
  StoreCursor& c = h->m_aRow[row];
  int16_t* count = nullptr;
  if (!detail::ChildHandles(h, c, l, &count)) return;
  const int items = ClampCount(*count, detail::LimitOf(l));
  // Re-entry goes by number, not by block: saved 4 with six items left enters whatever now has
  // number 4, and with four left it enters item 3.
  if (items == 0 || !detail::GoToLevel(h, row, l, std::min(saved, items - 1))) return;
  for (int below = int(l) + 1; below <= int(Level::Staff); ++below)
    if (!detail::GoToLevel(h, row, Level(below), 0)) return;
}

// Removes what lies below row 0's current item of level l (row 0 stands on that item).
bool RemoveChildren(CScoreStore* store, ScoreHeader* h, Level l) {
  StoreCursor& c = h->m_aRow[kEditRow];
  if (l == Level::System) {
    // Each detach drops row 0 back to system depth, where kStepNext means staff 0 again, so the
    // loop takes the first staff until none can be entered.
    while (GoToStaff(h, kEditRow, kStepNext))
      if (!DetachStaffBlock(store, h)) return false;
    return true;
  }
  const Level child = Level(int(l) + 1);
  int16_t* count = nullptr;
  while (detail::ChildHandles(h, c, child, &count) && *count > 0) {
    if (!detail::GoToLevel(h, kEditRow, child, 0)) return false;
    if (!(child == Level::Page ? RemovePage(store, h) : RemoveSystem(store, h))) return false;
    detail::LeaveToDepth(c, detail::DepthOf(l));
  }
  return true;
}

// Removes row 0's current item of level l with everything below it and puts the rows back.
int RemoveLevel(CScoreStore* store, ScoreHeader* h, Level l) {
  StoreCursor* c = Row(h, kEditRow);
  const int depth = detail::DepthOf(l);
  const int parent = detail::ParentDepthOf(l);
  if (!c || c->m_nDepth < depth || !StaffDetachAllowed(store)) return 0;
  int saved[kCursorRows];
  // No row may hold a lock on a block about to be freed, so the other rows step up to the parent
  // level, even those under a different parent; re-entry brings them back by their saved index.
  for (int r = 0; r < kCursorRows; ++r) {
    StoreCursor& o = h->m_aRow[r];
    saved[r] = o.m_nDepth >= depth ? detail::IndexOf(o, l) : -1;
    if (r != kEditRow) detail::LeaveToDepth(o, parent);
  }
  detail::LeaveToDepth(*c, depth);
  if (!RemoveChildren(store, h, l)) return 0;

  const int index = detail::IndexOf(*c, l);
  detail::LeaveToDepth(*c, depth);
  // The handle and index have to be read before the row leaves, which clears them, and the lock
  // must be gone before MemFree.
  const MemHandle block = detail::HandleOf(*c, l);
  detail::LeaveToDepth(*c, parent);
  int16_t* count = nullptr;
  MemHandle* handles = detail::ChildHandles(h, *c, l, &count);
  MemFree(block);
  CloseHandleGap(handles, count, index);
  for (int r = 0; r < kCursorRows; ++r)
    if (saved[r] >= 0) ReenterAfterRemoval(h, r, l, saved[r]);
  return 1;
}

}  // namespace

int InsertPart(CScoreStore*, ScoreHeader* h, int n, const char* name, const char* abbreviation) {
  if (InsertLevel(h, Level::Part, n) < 0) return 0;
  ScorePart* part = h->m_aRow[kEditRow].m_pPart;
  ScoreMidi().InitPartVoiceSettings(h, kEditRow);
  CopyText(part->m_szName, kPartNameChars, name);
  CopyText(part->m_szAbbreviation, kPartAbbreviationChars, abbreviation);
  SetPageFormat(h, kEditRow, GetPageFormat(h, kEditRow));
  return 1;
}

int InsertPage(CScoreStore*, ScoreHeader* h, int n) {
  if (InsertLevel(h, Level::Page, n) < 0) return 0;
  if (const PageFormat* pf = GetPageFormat(h, kEditRow)) h->m_aRow[kEditRow].m_pPage->m_PageFormat = *pf;
  return 1;
}

int InsertSystem(CScoreStore* store, ScoreHeader* h, int n, const Rect16& rect) {
  if (InsertLevel(h, Level::System, n) < 0) return 0;
  h->m_aRow[kEditRow].m_pSystem->m_rcSystem = rect;
  ApplySystemStaffList(store, h, kEditRow, GetStaffList(h, kEditRow));
  return 1;
}

int InsertStaffBlock(ScoreHeader* h, int n, const Rect16& rect) {
  if (InsertLevel(h, Level::Staff, n) < 0) return 0;
  StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
  sb->m_rcStaff = rect;
  sb->m_nCapacity = kNewStaffBlockBytes;
  return InitStaffBlock(h);
}

int RemovePart(CScoreStore* store, ScoreHeader* h) {
  // The last part cannot be removed; pages and systems have no such minimum.
  if (GetPartCount(h) <= 1) return 0;
  return RemoveLevel(store, h, Level::Part);
}

int RemovePage(CScoreStore* store, ScoreHeader* h) { return RemoveLevel(store, h, Level::Page); }

int RemoveSystem(CScoreStore* store, ScoreHeader* h) { return RemoveLevel(store, h, Level::System); }

int DetachStaffBlock(CScoreStore* store, ScoreHeader* h) {
  StoreCursor* c = Row(h, kEditRow);
  if (!detail::CurrentSlot(c) || !StaffDetachAllowed(store)) return 0;
  // These are read while row 0 still stands on the staff, because LeaveStaff clears the index and
  // handle. The system pointer stays usable, as the system remains locked.
  const int index = c->m_nStaff;
  const MemHandle block = c->m_hStaff;
  ScoreSystem* system = c->m_pSystem;
  LeaveStaff(h, kEditRow);
  if (store) {
    // Room in the history first: the detached block may have to stay for a kept version.
    if (store->m_nUndoOldest == store->m_nUndoCurrent) DropOldestUndoEntry(store);
    detail::MakeRoom(store, detail::CopyRing(store));
  }
  CloseHandleGap(system->m_ahStaff, &system->m_nStaffCount, index);
  CloseSlotGap(*c, index);
  // Comes after the system has dropped the handle, since it frees the block only if nothing else
  // holds it.
  detail::ReleaseUnreachableStaffBlock(store, h, block);
  return 1;
}

int ApplySystemStaffList(CScoreStore* store, ScoreHeader* h, int row, StaffList* list) {
  StoreCursor* c = Row(h, row);
  if (!c || c->m_nDepth != kDepthSystem || !list) return 0;
  StaffList& own = c->m_pSystem->m_OwnList;
  if (own.m_nSystemsPerPage == 0) own = *list;
  SyncSystemStaves(store, h, &own, list);
  return 1;
}

// Merges two lists ordered by ascending m_nPartStaff, where entry i of current describes staff i
// of row 0's system. For current 1, 2, 4 and target 2, 3, the first pass detaches 1 and 4, and the
// second inserts 3 after 2.
int SyncSystemStaves(CScoreStore* store, ScoreHeader* h, StaffList* current, StaffList* target) {
  StoreCursor* c = Row(h, kEditRow);
  if (!c || c->m_nDepth < kDepthSystem || !current || !target) return 0;
  // The bottom entry's spacing is remembered because another entry may end up last; it is written
  // back to both lists at the end, as 0 if current started empty.
  const int keepSpacing = current->Count() > 0 ? current->m_aEntry[current->Count() - 1].m_nSpacing : 0;
  // Staves no longer wanted go first, so the system never holds more than either list.
  for (int i = 0, j = 0; i < current->Count();) {
    const int have = current->m_aEntry[i].m_nPartStaff;
    if (j < target->Count() && target->m_aEntry[j].m_nPartStaff == have) {
      ++i, ++j;
    } else if (j < target->Count() && target->m_aEntry[j].m_nPartStaff < have) {
      ++j;
    } else {
      if (!GoToStaff(h, kEditRow, i) || !DetachStaffBlock(store, h)) return 0;
      // The index i stays put, because the next entry slides into its place.
      current->Remove(i);
    }
  }
  for (int i = 0, j = 0; j < target->Count(); ++j) {
    if (i < current->Count() && current->m_aEntry[i].m_nPartStaff == target->m_aEntry[j].m_nPartStaff) {
      ++i;
      continue;
    }
    // The entry goes in first, so that the new staff block finds its template there.
    const int staves = current->Count();
    // With no staff i to insert before, the new one goes after the last staff by a positive n;
    // otherwise -1 puts it before staff i.
    const bool append = i >= staves;
    const bool entered = append ? (staves == 0 || GoToStaff(h, kEditRow, staves - 1)) : GoToStaff(h, kEditRow, i);
    if (!entered || current->Insert(i, target, j) < 0) return 0;
    if (!InsertStaffBlock(h, append ? kStepNext : -1, Rect16(0, 0, 0, 0))) {
      current->Remove(i);
      return 0;
    }
    ++i;
  }
  if (current->Count() > 0) current->m_aEntry[current->Count() - 1].m_nSpacing = int16_t(keepSpacing);
  if (target->Count() > 0) target->m_aEntry[target->Count() - 1].m_nSpacing = int16_t(keepSpacing);
  if (current != target) *current = *target;
  // From system depth this enters the first staff; its result is ignored because a system may have
  // ended with none.
  GoToStaff(h, kEditRow, kStepNext);
  return 1;
}

}  // namespace vuvoze
