// Undo and redo: walking the history back and forth, restoring staff copies, cursor sets,
// whole-score files and header versions.
//
// The undo ring holds states, not commands: current is always the last entry that describes
// the score as it stands. A block edit is [before group][cursor set][after group]; undo
// writes the before group back, redo the after group. An edit whose end was not recorded
// ends at its cursor set: undoing it writes its before group back and goes on to undo the
// edit before it, since on its own it would change nothing that the user can see.
//
// Every step checks that the entries, copies, cursor sets and files it needs are there and
// reads what it must read before it moves any ring, so a refused or failed step changes
// nothing.

#include <algorithm>
#include <cstring>
#include <vector>

#include "scoremidi/score_midi_api.h"
#include "store/barlines.h"
#include "store/chord_insertion.h"
#include "store/header_versions.h"
#include "store/measure_numbers.h"
#include "store/record_stream.h"
#include "store/record_walk.h"
#include "store/selection.h"
#include "store/store_blocks.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"
#include "store/undo_files.h"
#include "store/undo_history.h"
#include "store/undo_internal.h"

namespace vuvoze {

using namespace detail;

namespace {

constexpr int kRebuildRow = kWalkRow;  // the row the MIDI rebuild walks with
constexpr int kRebuildProgress = 256;  // its progress setting

bool IsMarker(int16_t kind) { return kind == kUndoOneSystem || kind == kUndoTwoSystems; }

// One block edit's group of copies in the undo ring.
struct BlockGroup {
  bool ok = false;
  int first = -1;  // undo indices of its first and last entries
  int last = -1;
  int16_t kind = 0;  // kUndoStaffCopy for a single copy, else the marker
  int copies = 0;
};

// The subgroup count of a marker kind: one system or two.
int Subgroups(int16_t marker) { return marker == kUndoOneSystem ? 1 : 2; }

// The group that ends (step -1) or begins (step +1) at undo index `from`, walking without
// leaving the ring: a single copy, or one or two subgroups of copies between markers.
BlockGroup GroupAt(CScoreStore* s, int from, int step) {
  RingView u = UndoRing(s);
  BlockGroup g;
  if (!u.Holds(from)) return g;
  const int16_t* kinds = s->m_aUndoKind;
  g.kind = kinds[from];
  g.first = g.last = from;
  if (g.kind == kUndoStaffCopy) {
    g.copies = 1;
    g.ok = true;
    return g;
  }
  if (!IsMarker(g.kind)) return g;
  // Walking on from `from` (never round the ring past it).
  auto inside = [&](int i) { return u.Holds(i) && (step > 0 ? u.Pos(i) >= u.Pos(from) : u.Pos(i) <= u.Pos(from)); };
  int i = from;
  int end = from;
  for (int sub = Subgroups(g.kind); sub > 0; --sub) {
    if (!inside(i) || kinds[i] != g.kind) return g;  // the marker that opens the walk
    i = u.Step(i, step);
    while (inside(i) && kinds[i] == kUndoStaffCopy) ++g.copies, i = u.Step(i, step);
    if (!inside(i) || kinds[i] != g.kind) return g;  // the marker that ends it
    end = i;
    i = u.Step(i, step);
  }
  (step > 0 ? g.last : g.first) = end;
  g.ok = true;
  return g;
}

BlockGroup GroupEndingAt(CScoreStore* s, int last) { return GroupAt(s, last, -1); }
BlockGroup GroupStartingAt(CScoreStore* s, int first) { return GroupAt(s, first, +1); }

// Clears the slot of row 0's staff in every row that stands in row 0's system, so that no
// row keeps a record offset from before a restore.
void RestartStaffSlots(ScoreHeader* h) {
  const StoreCursor& e = h->m_aRow[kEditRow];
  for (int r = 0; r < kCursorRows; ++r) {
    StoreCursor& c = h->m_aRow[r];
    if (c.m_nDepth < kDepthSystem || c.m_nPart != e.m_nPart || c.m_nPage != e.m_nPage || c.m_nSystem != e.m_nSystem)
      continue;
    StaffCursorSlot& slot = c.m_aSlot[e.m_nStaff];
    slot = {};
    if (c.m_nDepth >= kDepthStaff && c.m_nStaff == e.m_nStaff)
      slot.m_pCurrent = reinterpret_cast<SymbolRecord*>(c.m_pStaff->RecordArea());
  }
}

// A restored staff sounds none of its notes: the mark asking for an entered note to be heard
// belongs to the moment it was entered, and the copy taken at the end of that edit still holds
// it (the conversion that sounds the note and clears the mark comes after).
constexpr uint8_t kNoteSoundOnce = 0x01;  // the bit of kNoteSoundOffset
void ClearSoundMarks(StaffBlock* block) {
  WalkRecords(block, 0, [](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagNote)
      SetRecU8(r, kNoteSoundOffset, uint8_t(RecU8(r, kNoteSoundOffset) & ~kNoteSoundOnce));
    return r->m_dwTag != kTagStaffEnd;
  });
}

// The capacity recorded in a staff copy; 0 when the copy is missing or damaged.
int CopyCapacity(MemHandle copy) {
  MemLockGuard block(copy);
  if (!block) return 0;
  const int capacity = block.as<StaffBlock>()->m_nCapacity;
  return capacity >= kStaffBlockHeaderBytes && size_t(capacity) <= MemSize(copy) ? capacity : 0;
}

// Writes the copies of the given copy-ring slots back, in that order, each into the staff
// block at its saved position. First every target staff is found and grown to take its copy;
// when that fails for any of them nothing is written. Row 0 is left on the last staff.
bool WriteBackCopies(CScoreStore* s, const std::vector<int>& slots) {
  ScoreHeader* h = LiveHeader(s);
  if (!h) return false;
  SnapshotRing& ring = s->m_aSnapshot;
  for (int slot : slots) {
    const int capacity = CopyCapacity(ring.m_ahCopy[slot]);
    if (!capacity || ring.m_anVersion[slot] != s->m_nHeaderCurrent) return false;
    if (!GoToRowPosition(h, kEditRow, &KeptCopyRow(s, slot))) return false;
    while (MemSize(h->m_aRow[kEditRow].m_hStaff) < size_t(capacity))
      if (!GrowStaffBlock(h, kEditRow)) return false;
  }
  for (int slot : slots) {
    GoToRowPosition(h, kEditRow, &KeptCopyRow(s, slot));
    StoreCursor& c = h->m_aRow[kEditRow];
    MemLockGuard copy(ring.m_ahCopy[slot]);
    const int capacity = copy.as<StaffBlock>()->m_nCapacity;
    uint8_t* live = c.m_pStaff->Bytes();
    std::memcpy(live, copy.get(), size_t(capacity));
    std::memset(live + capacity, 0, MemSize(c.m_hStaff) - size_t(capacity));
    ClearSoundMarks(c.m_pStaff);
    RestartStaffSlots(h);
  }
  return true;
}

// The copy-ring slots n1 .. n2 steps from slot p (n1 <= n2, negative: back), from the
// farthest to the nearest when newestFirst.
std::vector<int> CopySlots(CScoreStore* s, int p, int n1, int n2, bool newestFirst) {
  RingView c = CopyRing(s);
  std::vector<int> slots;
  for (int n = n1; n <= n2; ++n) slots.push_back(c.Step(p, n));
  if (newestFirst) std::reverse(slots.begin(), slots.end());
  return slots;
}

void UpdateRestoredStaff(ScoreHeader* h) {
  const StoreCursor& c = h->m_aRow[kEditRow];
  ScoreMidi().UpdateMidiForStaff(h, kEditRow, c.m_nStaff, c.m_nSystem, c.m_nPage, c.m_nPart, 0);
}

// The measure count of the part through the system that the one-system group in copy slots
// `slots` restores; -1 for another group.
int MeasuresThroughGroup(CScoreStore* s, const std::vector<int>& slots, int16_t kind) {
  if (kind != kUndoOneSystem || slots.empty()) return -1;
  const StoreCursor& at = KeptCopyRow(s, slots.back());
  return CountMeasuresThrough(LiveHeader(s), at.m_nPart, at.m_nPage, at.m_nSystem);
}

// What follows a restore of system groups: the MIDI sequence and the measure numbers of row
// 0's part. A restored system keeps its barlines as the copies bring them back, numbers
// included: tidying or numbering them again would change a score that was not tidy before the
// edit, and Undo and Redo give back the score as it was. The systems after it are numbered
// again only when the restore changed how many measures lie up to them (`measuresBefore`,
// counted before the copies went back): numbering them otherwise would rewrite what an untidy
// score holds there.
void AfterSystemRestore(ScoreHeader* h, int16_t kind, bool undo, int measuresBefore) {
  ScoreMidi().RebuildScoreMidi(h, kRebuildRow, kRebuildProgress);
  const int part = GetPartIndex(h, kEditRow);
  if (kind == kUndoOneSystem) {
    const int page = GetPageIndex(h, kEditRow);
    const int system = GetSystemIndex(h, kEditRow);
    if (measuresBefore < 0 || CountMeasuresThrough(h, part, page, system) != measuresBefore)
      RenumberMeasuresAfter(h, part, page, system);
  } else if (!undo) {
    RenumberMeasures(h, part);
  }
  if (undo) SetLevelSelection(h, kDepthHeader, false);
}

// Moves the rows to the positions of cursor set `set`, each at the start of its staff.
void MoveRowsToSet(CScoreStore* s, int set, int rows) {
  ScoreHeader* h = LiveHeader(s);
  for (int r = 0; r < rows; ++r) {
    const StoreCursor& saved = KeptCursorSet(s, set)[r];
    if (saved.m_nDepth < kDepthHeader) continue;
    GoToRowPosition(h, r, &saved);
    FirstRecord(h, r);
  }
}

// ---- undo -------------------------------------------------------------------------------

int UndoStaffEdit(CScoreStore* s) {
  RingView u = UndoRing(s);
  RingView copies = CopyRing(s);
  RingView sets = CursorRing(s);
  const int set = u.Prev(*u.current);
  const int before = u.Prev(set);
  if (s->m_aUndoKind[set] != kUndoCursorSet || s->m_aUndoKind[before] != kUndoStaffCopy || u.Pos(before) < 2) return 0;
  if (copies.Depth() < 2 || sets.Depth() < 1) return 0;
  const int slot = copies.Prev(*copies.current);
  if (!WriteBackCopies(s, {slot})) return 0;
  UpdateRestoredStaff(LiveHeader(s));
  *copies.current = int16_t(copies.Prev(slot));
  *sets.current = int16_t(sets.Prev(*sets.current));
  *u.current = int16_t(u.Prev(before));
  return kUndoStaffCopy;
}

int UndoSystemEdit(CScoreStore* s) {
  RingView u = UndoRing(s);
  RingView copies = CopyRing(s);
  RingView sets = CursorRing(s);
  const BlockGroup after = GroupEndingAt(s, *u.current);
  if (!after.ok) return 0;
  const int set = u.Prev(after.first);
  if (!u.Holds(set) || s->m_aUndoKind[set] != kUndoCursorSet) {
    // A group without the beginning of its edit restores nothing: it is only walked back.
    if (u.Pos(after.first) < 2 || copies.Depth() < after.copies) return 0;
    *copies.current = int16_t(copies.Step(*copies.current, -after.copies));
    *u.current = int16_t(u.Prev(after.first));
    return after.kind;
  }
  const BlockGroup before = GroupEndingAt(s, u.Prev(set));
  if (!before.ok || before.kind != after.kind || u.Pos(before.first) < 2) return 0;
  if (copies.Depth() < after.copies + before.copies || sets.Depth() < 1) return 0;
  const int p = *copies.current;
  const std::vector<int> slots = CopySlots(s, p, -after.copies - before.copies + 1, -after.copies, true);
  const int measures = MeasuresThroughGroup(s, slots, after.kind);
  if (!WriteBackCopies(s, slots)) return 0;
  *copies.current = int16_t(copies.Step(p, -after.copies - before.copies));
  *sets.current = int16_t(sets.Prev(*sets.current));
  *u.current = int16_t(u.Prev(before.first));
  AfterSystemRestore(LiveHeader(s), after.kind, true, measures);
  return after.kind;
}

int UndoEntry(CScoreStore* s, ScoreHeader** header, bool throughOpenEdit);

// An edit whose end was not recorded: its before group goes back, the rows go to the cursor
// set before it, and the edit before it is undone as well.
int UndoOpenEdit(CScoreStore* s, ScoreHeader** header) {
  RingView u = UndoRing(s);
  RingView copies = CopyRing(s);
  RingView sets = CursorRing(s);
  const BlockGroup before = GroupEndingAt(s, u.Prev(*u.current));
  if (!before.ok || u.Pos(before.first) < 2 || copies.Depth() < before.copies || sets.Depth() < 2) return 0;
  const int p = *copies.current;
  const std::vector<int> slots = CopySlots(s, p, -before.copies + 1, 0, true);
  const int measures = MeasuresThroughGroup(s, slots, before.kind);
  if (!WriteBackCopies(s, slots)) return 0;
  *copies.current = int16_t(copies.Step(p, -before.copies));
  *sets.current = int16_t(sets.Prev(*sets.current));
  *u.current = int16_t(u.Prev(before.first));
  ScoreHeader* h = LiveHeader(s);
  if (before.kind == kUndoStaffCopy)
    UpdateRestoredStaff(h);
  else
    AfterSystemRestore(h, before.kind, true, measures);
  MoveRowsToSet(s, *sets.current, kCursorRows);
  if (u.Depth() >= 2) UndoEntry(s, header, false);
  return kUndoCursorSet;
}

// A whole-score pair (perhaps around a header version): the file written before the edit is
// read back.
int UndoScoreFiles(CScoreStore* s, ScoreHeader** header) {
  RingView u = UndoRing(s);
  RingView files = FileRing(s);
  const int a = u.Prev(*u.current);
  const bool version = u.Holds(a) && s->m_aUndoKind[a] == kUndoHeaderVersion;
  const int before = version ? u.Prev(a) : a;
  if (!u.Holds(before) || s->m_aUndoKind[before] != kUndoScoreFile || u.Pos(before) < 2) return 0;
  if (files.Depth() < 2) return 0;
  const int file = files.Prev(*files.current);
  ScoreHeader* target = version ? GetPreviousScoreHeader(s) : LiveHeader(s);
  if (version && VersionRing(s).Depth() < 2) return 0;
  ScoreSnapshot snapshot;
  if (!LoadScoreUndoFile(s, target, s->m_aScoreFile.m_aName[file], snapshot)) {
    ReportUndoReadFailed();
    return 0;
  }
  if (version && !StepVersionBack(s, header)) return 0;
  RestoreScoreSnapshot(snapshot);
  ScoreMidi().RebuildScoreMidi(target, kRebuildRow, kRebuildProgress);
  *files.current = int16_t(files.Prev(file));
  *u.current = int16_t(u.Prev(before));
  return kUndoScoreFile;
}

int UndoEntry(CScoreStore* s, ScoreHeader** header, bool throughOpenEdit) {
  RingView u = UndoRing(s);
  if (u.Depth() < 2) return 0;
  switch (s->m_aUndoKind[*u.current]) {
    case kUndoHeaderVersion:
      return UndoHeaderVersion(s, header) ? kUndoHeaderVersion : 0;
    case kUndoScoreFile:
      return UndoScoreFiles(s, header);
    case kUndoCursorSet:
      return throughOpenEdit ? UndoOpenEdit(s, header) : 0;
    case kUndoOneSystem:
    case kUndoTwoSystems:
      return UndoSystemEdit(s);
    case kUndoStaffCopy:
      return UndoStaffEdit(s);
    default:
      return 0;
  }
}

// ---- redo -------------------------------------------------------------------------------

int RedoEntryAt(CScoreStore* s, ScoreHeader** header, int n, bool throughOpenEdit);

// The block edit whose before group starts at n (or, when n is its cursor set, whose before
// group is already in effect).
int RedoBlockEdit(CScoreStore* s, ScoreHeader** header, int n, bool throughOpenEdit) {
  RingView u = UndoRing(s);
  RingView copies = CopyRing(s);
  RingView sets = CursorRing(s);
  BlockGroup before;
  int set = n;
  if (s->m_aUndoKind[n] != kUndoCursorSet) {
    before = GroupStartingAt(s, n);
    if (!before.ok) return 0;
    set = u.Next(before.last);
  }
  if (!u.Holds(set) || s->m_aUndoKind[set] != kUndoCursorSet) return 0;
  if (sets.Length() - sets.Depth() < 1) return 0;
  const int nextSet = sets.Next(*sets.current);
  BlockGroup after = u.Holds(u.Next(set)) ? GroupStartingAt(s, u.Next(set)) : BlockGroup{};
  // A group followed by a cursor set begins the next edit: this one's end was not recorded.
  if (after.ok && u.Holds(u.Next(after.last)) && s->m_aUndoKind[u.Next(after.last)] == kUndoCursorSet) after.ok = false;
  const int p = *copies.current;
  const int left = copies.Length() - copies.Depth();
  if (!after.ok || (before.ok && after.kind != before.kind)) {
    // An edit whose end was not recorded: its before group is the state; go on to the next.
    if (left < before.copies) return 0;
    *copies.current = int16_t(copies.Step(p, before.copies));
    *sets.current = int16_t(nextSet);
    *u.current = int16_t(set);
    if (throughOpenEdit && u.CanRedo()) RedoEntryAt(s, header, u.Next(set), false);
    return kUndoCursorSet;
  }
  if (left < before.copies + after.copies) return 0;
  ScoreHeader* h = LiveHeader(s);
  if (after.kind == kUndoStaffCopy) MoveRowsToSet(s, nextSet, kCursorRows - 1);
  const std::vector<int> slots = CopySlots(s, p, before.copies + 1, before.copies + after.copies, false);
  const int measures = MeasuresThroughGroup(s, slots, after.kind);
  if (!WriteBackCopies(s, slots)) return 0;
  *copies.current = int16_t(copies.Step(p, before.copies + after.copies));
  *sets.current = int16_t(nextSet);
  *u.current = int16_t(after.last);
  if (after.kind == kUndoStaffCopy)
    UpdateRestoredStaff(h);
  else
    AfterSystemRestore(h, after.kind, false, measures);
  return after.kind;
}

int RedoScoreFiles(CScoreStore* s, ScoreHeader** header, int n) {
  RingView u = UndoRing(s);
  RingView files = FileRing(s);
  const int a = u.Next(n);
  const bool version = u.Holds(a) && s->m_aUndoKind[a] == kUndoHeaderVersion;
  const int after = version ? u.Next(a) : a;
  if (!u.Holds(after) || s->m_aUndoKind[after] != kUndoScoreFile || u.Pos(after) < u.Pos(n)) return 0;
  if (files.Length() - files.Depth() < 2) return 0;
  const int file = files.Step(*files.current, 2);
  RingView versions = VersionRing(s);
  if (version && !versions.CanRedo()) return 0;
  ScoreHeader* target = version ? s->m_aHeader[versions.Next(*versions.current)].m_pHeader : LiveHeader(s);
  ScoreSnapshot snapshot;
  if (!LoadScoreUndoFile(s, target, s->m_aScoreFile.m_aName[file], snapshot)) {
    ReportUndoReadFailed();
    return 0;
  }
  if (version && !StepVersionForward(s, header)) return 0;
  RestoreScoreSnapshot(snapshot);
  ScoreMidi().RebuildScoreMidi(target, kRebuildRow, kRebuildProgress);
  *files.current = int16_t(file);
  *u.current = int16_t(after);
  return kUndoScoreFile;
}

int RedoEntryAt(CScoreStore* s, ScoreHeader** header, int n, bool throughOpenEdit) {
  switch (s->m_aUndoKind[n]) {
    case kUndoHeaderVersion:
      return RedoHeaderVersion(s, header) ? kUndoHeaderVersion : 0;
    case kUndoScoreFile:
      return RedoScoreFiles(s, header, n);
    case kUndoCursorSet:
    case kUndoStaffCopy:
    case kUndoOneSystem:
    case kUndoTwoSystems:
      return RedoBlockEdit(s, header, n, throughOpenEdit);
    default:
      return 0;
  }
}

}  // namespace

int UndoStep(CScoreStore* s, ScoreHeader** header) {
  if (!s) return 0;
  ScoreHeader* scratch = nullptr;
  const int kind = UndoEntry(s, header ? header : &scratch, true);
  UpdateUndoFlags(s);
  return kind;
}

int RedoStep(CScoreStore* s, ScoreHeader** header) {
  if (!s) return 0;
  RingView u = UndoRing(s);
  if (!u.CanRedo()) return 0;
  ScoreHeader* scratch = nullptr;
  const int kind = RedoEntryAt(s, header ? header : &scratch, u.Next(*u.current), true);
  UpdateUndoFlags(s);
  return kind;
}

}  // namespace vuvoze
