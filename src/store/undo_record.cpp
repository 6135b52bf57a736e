// Recording the undo history: its base, the groups of block edits, whole-score files, and
// taking back the beginning of an abandoned edit.

#include <cstring>

#include "store/store_blocks.h"
#include "store/store_internal.h"
#include "store/store_rows.h"
#include "store/undo_files.h"
#include "store/undo_history.h"
#include "store/undo_internal.h"
#include "store/voice_structure.h"

namespace vuvoze {

using namespace detail;

namespace {

constexpr int16_t kBaseSlot = 1;  // the slot of each ring's base after BeginUndoHistory

// Takes back every undo entry added after `mark` (the newest index before a recording call).
void RollBackTo(CScoreStore* s, int mark) {
  RingView u = UndoRing(s);
  while (*u.newest != mark && u.Length() > 0)
    if (!DropNewestUndoEntry(s)) break;
}

// Row 0 of the live header when it stands on a staff, else null.
StoreCursor* EditRowOnStaff(CScoreStore* s) {
  ScoreHeader* h = LiveHeader(s);
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  return c && c->m_nDepth >= kDepthStaff && c->m_pStaff ? c : nullptr;
}

// Moves row 0 to the system after its own: the next system of its page, else the first
// system of the next page of its part; false (row 0 back on its system) when there is none.
bool StepToNextSystem(ScoreHeader* h) {
  const StoreCursor& c = h->m_aRow[kEditRow];
  const int16_t at[4] = {c.m_nPart, c.m_nPage, c.m_nSystem, -1};
  if (StepSystemInPart(h, kEditRow, kStepNext)) return true;
  detail::EnterIndices(h, kEditRow, at);
  return false;
}

// Resets the rings to hold only their bases, with the live version as the base entry.
void ResetRingsToBase(CScoreStore* s) {
  ClearUndoHistory(s);
  s->m_nUndoOldest = 0;
  s->m_nUndoCurrent = s->m_nUndoNewest = kBaseSlot;
  s->m_aUndoKind[kBaseSlot] = kUndoHeaderVersion;
  s->m_aScoreFile.m_Ring = {0, kBaseSlot, kBaseSlot};
  s->m_aCursorSet.m_Ring = {0, kBaseSlot, kBaseSlot};
  s->m_aSnapshot.m_Ring = {0, kBaseSlot, kBaseSlot};
}

// A new block holding the bytes of `staff`; 0 (message 24578 shown) when memory is exhausted.
MemHandle CopyStaffBlock(const StaffBlock* staff) {
  const int capacity = staff->m_nCapacity;
  if (capacity < kStaffBlockHeaderBytes) return 0;
  MemHandle block = MemAlloc(kMemMovableZero, size_t(capacity));
  if (!block) {
    ReportStoreOutOfMemory();
    return 0;
  }
  MemLockGuard copy(block);
  std::memcpy(copy.get(), staff->Bytes(), size_t(capacity));
  return block;
}

// False when memory for the history's cursors is exhausted.
bool SaveRows(CScoreStore* s, int set, const ScoreHeader* h) {
  StoreCursor* kept = CursorSetToKeep(s, set);
  if (!kept) return false;
  ClearCursorSet(s, set);
  for (int r = 0; r < kCursorRows - 1; ++r) kept[r] = h->m_aRow[r];
  return true;
}

}  // namespace

int BeginUndoHistory(CScoreStore* s) {
  ScoreHeader* h = LiveHeader(s);
  if (!h) return 0;
  ResetRingsToBase(s);
  LeaveToHeader(h, kEditRow);
  const bool onStaff =
      GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) && GoToSystem(h, kEditRow, 0) && GoToStaff(h, kEditRow, 0);
  ScoreFileRing& files = s->m_aScoreFile;
  WriteScoreUndoFile(h, files.m_aName[kBaseSlot]);
  WriteScoreUndoFile(h, files.m_aName[kBaseSlot + 1]);
  files.m_Ring.m_nCurrent = files.m_Ring.m_nNewest = kBaseSlot + 1;
  if (onStaff) {
    StoreCursor* row = CopyRowToKeep(s, kBaseSlot);
    if (!row) return 0;
    MemHandle copy = CopyStaffBlock(h->m_aRow[kEditRow].m_pStaff);
    if (!copy) return 0;
    s->m_aSnapshot.m_ahCopy[kBaseSlot] = copy;
    s->m_aSnapshot.m_anVersion[kBaseSlot] = s->m_nHeaderCurrent;
    *row = h->m_aRow[kEditRow];
  }
  if (!SaveRows(s, kBaseSlot, h)) return 0;
  s->m_bCanUndo = s->m_bCanRedo = 0;
  s->m_bUndoRecording = 1;
  s->m_bUndoEnabled = 1;
  return 1;
}

int PushStaffCopy(CScoreStore* s, const StaffBlock* staff) {
  if (!s || !staff || !LiveHeader(s)) return 0;
  RingView c = CopyRing(s);
  if (!DropRedoEntries(s) || c.CanRedo() || !MakeRoom(s, c)) return 0;
  const int previous = *c.current;
  const int next = c.Next(previous);
  StoreCursor* row = CopyRowToKeep(s, next);
  if (!row) return 0;
  MemHandle copy = CopyStaffBlock(staff);
  if (!copy) return 0;
  s->m_aSnapshot.m_ahCopy[next] = copy;
  s->m_aSnapshot.m_anVersion[next] = s->m_nHeaderCurrent;
  *row = LiveHeader(s)->m_aRow[kEditRow];
  *c.current = *c.newest = int16_t(next);
  if (!AddUndoEntry(s, kUndoStaffCopy)) {
    FreeCopySlot(s, next);
    *c.current = *c.newest = int16_t(previous);
    return 0;
  }
  return 1;
}

int RecordSystemCopies(CScoreStore* s, int marker) {
  ScoreHeader* h = LiveHeader(s);
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  if (!c || c->m_nDepth < kDepthSystem || (marker != kUndoOneSystem && marker != kUndoTwoSystems)) return 0;
  const int mark = s->m_nUndoNewest;
  const int staff = c->m_nDepth >= kDepthStaff ? c->m_nStaff : -1;
  bool ok = AddUndoEntry(s, int16_t(marker));
  for (int i = 0; ok && i < GetStaffCount(h, kEditRow); ++i)
    ok = GoToStaff(h, kEditRow, i) && PushStaffCopy(s, c->m_pStaff);
  const bool back = staff >= 0 ? GoToStaff(h, kEditRow, staff) != 0 : LeaveStaff(h, kEditRow) != 0;
  ok = ok && AddUndoEntry(s, int16_t(marker));
  if (!ok) {
    RollBackTo(s, mark);
    return 0;
  }
  return back ? 1 : -1;
}

int RecordScopeCopies(CScoreStore* s, int scope) {
  if (!s || !EditRowOnStaff(s)) return 0;
  ScoreHeader* h = LiveHeader(s);
  const int mark = s->m_nUndoNewest;
  bool ok = false;
  if (scope == kScopeSystem) {
    ok = RecordSystemCopies(s, kUndoOneSystem) > 0;
  } else if (scope == kScopeSystemPair) {
    StorePosition pos;
    SavePosition(h, kEditRow, &pos);
    ok = RecordSystemCopies(s, kUndoTwoSystems) > 0;
    // At the end of the score the system is saved a second time in place of the next one.
    if (ok && StepToNextSystem(h)) ok = GoToStaff(h, kEditRow, 0) != 0;
    ok = ok && RecordSystemCopies(s, kUndoTwoSystems) > 0;
    RestorePosition(h, kEditRow, &pos);
  }
  if (!ok) RollBackTo(s, mark);
  return ok ? 1 : 0;
}

int BeginBlockUndo(CScoreStore* s, int scope) {
  if (!s || !s->m_bUndoEnabled || !s->m_bUndoRecording) return 0;
  if (scope != kScopeSystem && scope != kScopeSystemPair && scope != kScopeStaff) return 0;
  StoreCursor* row = EditRowOnStaff(s);
  RingView sets = CursorRing(s);
  if (!row || !DropRedoEntries(s) || sets.CanRedo() || !MakeRoom(s, sets)) return 0;
  const int mark = s->m_nUndoNewest;
  const bool copied = scope == kScopeStaff ? PushStaffCopy(s, row->m_pStaff) : RecordScopeCopies(s, scope);
  if (!copied) return 0;
  const int previous = *sets.current;
  const int next = sets.Next(previous);
  if (!SaveRows(s, next, LiveHeader(s))) {
    RollBackTo(s, mark);
    return 0;
  }
  *sets.current = *sets.newest = int16_t(next);
  if (!AddUndoEntry(s, kUndoCursorSet)) {
    ClearCursorSet(s, next);
    *sets.current = *sets.newest = int16_t(previous);
    RollBackTo(s, mark);
    return 0;
  }
  return 1;
}

int RecordStaffAfter(CScoreStore* s) {
  if (!s || !s->m_bUndoEnabled || !s->m_bUndoRecording) return 0;
  StoreCursor* row = EditRowOnStaff(s);
  return row ? PushStaffCopy(s, row->m_pStaff) : 0;
}

int RecordScoreFile(CScoreStore* s) {
  if (!s || !s->m_bUndoEnabled) return 0;
  ScoreHeader* h = LiveHeader(s);
  RingView f = FileRing(s);
  if (!h || !DropRedoEntries(s) || f.CanRedo() || !MakeRoom(s, f)) return 0;
  const int previous = *f.current;
  const int next = f.Next(previous);
  char* name = s->m_aScoreFile.m_aName[next];
  DeleteScoreUndoFile(name);
  if (!WriteScoreUndoFile(h, name)) return 0;
  *f.current = *f.newest = int16_t(next);
  if (!AddUndoEntry(s, kUndoScoreFile)) {
    DeleteScoreUndoFile(name);
    *f.current = *f.newest = int16_t(previous);
    return 0;
  }
  return 1;
}

int CancelUndoEntry(CScoreStore* s) {
  if (!s) return 0;
  RingView u = UndoRing(s);
  // The base of the history is never taken back.
  if (u.CanRedo() || u.Depth() < 2) return 0;
  const int16_t kind = s->m_aUndoKind[*u.current];
  if (kind == kUndoScoreFile) return DropNewestUndoEntry(s);
  if (kind == kUndoStaffCopy) return 1;
  if (kind != kUndoCursorSet) return 0;
  DropNewestUndoEntry(s);
  auto newest = [&] { return u.Depth() >= 2 ? s->m_aUndoKind[*u.newest] : 0; };
  const int16_t group = newest();
  if (group == kUndoStaffCopy) {
    DropNewestUndoEntry(s);
  } else if (group == kUndoOneSystem || group == kUndoTwoSystems) {
    for (int subgroups = group == kUndoOneSystem ? 1 : 2; subgroups > 0 && newest() == group; --subgroups) {
      DropNewestUndoEntry(s);  // the closing marker
      while (newest() == kUndoStaffCopy) DropNewestUndoEntry(s);
      if (newest() == group) DropNewestUndoEntry(s);  // the opening marker
    }
  }
  return 1;
}

}  // namespace vuvoze
