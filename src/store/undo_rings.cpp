// The rings of the undo history: views, room, adding and dropping entries, clearing.

#include <cstring>
#include <new>

#include "platform/core/ui.h"
#include "store/store_blocks.h"
#include "store/undo_files.h"
#include "store/undo_history.h"
#include "store/undo_internal.h"

namespace vuvoze {

using detail::RingView;

namespace detail {

namespace {

// These tests tell a full ring from an empty one when its oldest and newest indices coincide, so
// whatever frees a slot must also clear the field tested here.
bool KindUsed(const CScoreStore* s, int i) { return s->m_aUndoKind[i] != 0; }
bool FileUsed(const CScoreStore* s, int i) { return s->m_aScoreFile.m_aName[i][0] != '\0'; }
// A set saved with row 0 at depth 0 cannot be told from a cleared one.
bool CursorUsed(const CScoreStore* s, int i) { return KeptCursorSet(s, i)[kEditRow].m_nDepth != 0; }
bool CopyUsed(const CScoreStore* s, int i) { return s->m_aSnapshot.m_ahCopy[i] != 0; }
bool VersionUsed(const CScoreStore* s, int i) { return s->m_aHeader[i].m_pHeader != nullptr; }

// The view points at the store's own indices, so one taken before an add or a drop still reads the
// moved values afterwards.
RingView SubRing(CScoreStore* s, RingIndices& r, int size, bool (*used)(const CScoreStore*, int)) {
  return {s, &r.m_nOldest, &r.m_nCurrent, &r.m_nNewest, size, used};
}

}  // namespace

RingView UndoRing(CScoreStore* s) {
  return {s, &s->m_nUndoOldest, &s->m_nUndoCurrent, &s->m_nUndoNewest, kUndoEntries, KindUsed};
}
RingView FileRing(CScoreStore* s) { return SubRing(s, s->m_aScoreFile.m_Ring, kScoreFileSlots, FileUsed); }
RingView CursorRing(CScoreStore* s) { return SubRing(s, s->m_aCursorSet.m_Ring, kCursorSetSlots, CursorUsed); }
RingView CopyRing(CScoreStore* s) { return SubRing(s, s->m_aSnapshot.m_Ring, kSnapshotSlots, CopyUsed); }
RingView VersionRing(CScoreStore* s) {
  return {s, &s->m_nHeaderOldest, &s->m_nHeaderCurrent, &s->m_nHeaderNewest, kHeaderVersions, VersionUsed};
}

bool MakeRoom(CScoreStore* s, const RingView& ring) {
  while (ring.Full()) {
    // Progress is measured by the oldest index because DropOldestUndoEntry returns 0 for a dropped
    // marker as well as for a refusal. Several entries may have to go before one frees a thing of
    // this ring.
    const int before = s->m_nUndoOldest;
    DropOldestUndoEntry(s);
    if (s->m_nUndoOldest == before) return false;
  }
  return true;
}

bool AddUndoEntry(CScoreStore* s, int16_t kind) {
  RingView u = UndoRing(s);
  // The new entry goes right after current and becomes newest, so entries left to redo would be
  // overwritten or cut off from their sub-ring things.
  if (u.CanRedo() && !DropRedoEntries(s)) return false;
  // With 150 slots, oldest 0 and current 149, the next slot is 0: the drop moves oldest to 1 and
  // the new entry then takes slot 0.
  if (u.Next(*u.current) == *u.oldest) {
    const int before = *u.oldest;
    DropOldestUndoEntry(s);
    if (*u.oldest == before) return false;
  }
  const int next = u.Next(*u.current);
  s->m_aUndoKind[next] = kind;
  *u.current = *u.newest = int16_t(next);
  UpdateUndoFlags(s);
  return true;
}

void UpdateUndoFlags(CScoreStore* s) {
  RingView u = UndoRing(s);
  // Depth 1 is the first entry, which serves as the base even after older entries have been
  // dropped, so undo needs a second one.
  s->m_bCanUndo = u.Depth() >= 2;
  s->m_bCanRedo = u.CanRedo();
}

ScoreHeader* LiveHeader(CScoreStore* s) { return GetCurrentScoreHeader(s); }

void FreeCopySlot(CScoreStore* s, int i) {
  SnapshotRing& r = s->m_aSnapshot;
  if (r.m_ahCopy[i]) MemFree(r.m_ahCopy[i]);
  r.m_ahCopy[i] = 0;
  r.m_anVersion[i] = -1;
  // Clearing never allocates: while no cursors are kept, the row already reads as zero.
  if (s->m_pUndoCursors) s->m_pUndoCursors->m_aRow[i] = StoreCursor{};
}

void ClearCursorSet(CScoreStore* s, int i) {
  if (s->m_pUndoCursors)
    for (StoreCursor& c : s->m_pUndoCursors->m_aSet[i]) c = StoreCursor{};
}

namespace {

// Readers get these shared cursors while the store has none of its own, so they need no null test
// and CursorUsed finds every slot empty.
const StoreCursor kNoCursors[kCursorRows] = {};

// The history's cursors, made (all clear) when it first keeps one; null when memory is
// exhausted.
UndoCursors* KeepUndoCursors(CScoreStore* s) {
  // After a failed allocation the pointer stays null, so the next call tries again.
  if (!s->m_pUndoCursors) s->m_pUndoCursors = new (std::nothrow) UndoCursors{};
  if (!s->m_pUndoCursors) ReportStoreOutOfMemory();
  return s->m_pUndoCursors;
}

}  // namespace

void FreeUndoCursors(CScoreStore* s) {
  delete s->m_pUndoCursors;
  s->m_pUndoCursors = nullptr;
}

const StoreCursor* KeptCursorSet(const CScoreStore* s, int i) {
  return s->m_pUndoCursors ? s->m_pUndoCursors->m_aSet[i] : kNoCursors;
}

const StoreCursor& KeptCopyRow(const CScoreStore* s, int i) {
  return s->m_pUndoCursors ? s->m_pUndoCursors->m_aRow[i] : kNoCursors[0];
}

StoreCursor* CursorSetToKeep(CScoreStore* s, int i) {
  UndoCursors* kept = KeepUndoCursors(s);
  return kept ? kept->m_aSet[i] : nullptr;
}

StoreCursor* CopyRowToKeep(CScoreStore* s, int i) {
  UndoCursors* kept = KeepUndoCursors(s);
  return kept ? &kept->m_aRow[i] : nullptr;
}

void ReportUndoReadFailed() { MessageBoxId(kStrUndoReadFailed, kMbOk | kMbIconWarning, kStrMessageCaption); }

}  // namespace detail

namespace {

using namespace detail;

// Deletes the file of slot i of the file ring.
void DeleteFileSlot(CScoreStore* s, int i) { DeleteScoreUndoFile(s->m_aScoreFile.m_aName[i]); }

// Frees the newest thing of a sub-ring (free(store, slot)) and steps its newest index back,
// its current index with it when that was the newest.
void PopNewest(const RingView& r, void (*free)(CScoreStore*, int)) {
  // In a full ring newest equals oldest but Length is the ring's size, so the newest thing is
  // still found and freed.
  if (r.Length() == 0) return;
  // This is compared before newest moves; a current index further back stays where it is.
  const bool wasCurrent = *r.current == *r.newest;
  free(r.store, *r.newest);
  *r.newest = int16_t(r.Prev(*r.newest));
  if (wasCurrent) *r.current = *r.newest;
}

// Frees the oldest thing of a sub-ring (the one after its oldest index), which becomes oldest.
void PopOldest(const RingView& r, void (*free)(CScoreStore*, int)) {
  if (r.Length() == 0) return;
  const int oldest = r.Next(*r.oldest);
  // Clearing this slot before it becomes oldest is what stops the ring from counting as full.
  free(r.store, oldest);
  *r.oldest = int16_t(oldest);
}

// The entries of a whole-score pair starting at undo index e going forward (a kind-32 entry,
// perhaps a version entry, the closing kind-32 entry), bounded by newest; 1 when unpaired.
int PairLengthForward(CScoreStore* s, int e) {
  RingView u = UndoRing(s);
  // Kinds 32, 32 give 2; 32, 16, 32 give 3; 32 followed by 512, or by nothing, gives 1.
  const int a = u.Next(e);
  if (!u.Holds(a)) return 1;
  if (s->m_aUndoKind[a] == kUndoScoreFile) return 2;
  const int b = u.Next(a);
  if (s->m_aUndoKind[a] == kUndoHeaderVersion && u.Holds(b) && s->m_aUndoKind[b] == kUndoScoreFile) return 3;
  return 1;
}

}  // namespace

void SetUndoEnabled(CScoreStore* store, int flag) {
  if (store) store->m_bUndoEnabled = flag != 0;
}

void SetUndoRecording(CScoreStore* store, int flag) {
  if (store) store->m_bUndoRecording = flag != 0;
}

int CanUndo(CScoreStore* store) { return store ? store->m_bCanUndo : 0; }
int CanRedo(CScoreStore* store) { return store ? store->m_bCanRedo : 0; }

int DropOldestUndoEntry(CScoreStore* s) {
  if (!s) return 0;
  RingView u = UndoRing(s);
  // Dropping from the old end while current lies before newest could carry oldest past current.
  if (u.CanRedo() || u.Length() == 0) return 0;
  const int e = u.Next(*u.oldest);
  const int16_t kind = s->m_aUndoKind[e];
  int dropped = 1;
  switch (kind) {
    case kUndoStaffCopy:
      if (CopyRing(s).CanRedo()) return 0;
      // The thing freed is the state before the entry's own. With the base copy in slot 1 and this
      // entry's copy in slot 2, slot 1 is freed and slot 2 becomes the new base.
      PopOldest(CopyRing(s), FreeCopySlot);
      break;
    case kUndoHeaderVersion:
      DropOldestVersion(s);
      break;
    case kUndoScoreFile: {
      // A pair goes as a whole, so the files keep a complete pair as base: with base files 1 and 2
      // and the edit's files 3 and 4, the first two are deleted.
      dropped = PairLengthForward(s, e);
      if (dropped == 3) DropOldestVersion(s);
      for (int files = dropped == 1 ? 1 : 2; files > 0; --files) PopOldest(FileRing(s), DeleteFileSlot);
      break;
    }
    case kUndoCursorSet:
      PopOldest(CursorRing(s), ClearCursorSet);
      break;
    default:  // markers hold nothing
      break;
  }
  for (int i = 0; i < dropped; ++i) {
    const int slot = u.Next(*u.oldest);
    s->m_aUndoKind[slot] = 0;
    *u.oldest = int16_t(slot);
  }
  s->m_wStoreFlags = uint16_t((s->m_wStoreFlags | kStoreDroppedOldest) & ~kStoreDroppedNewest);
  UpdateUndoFlags(s);
  return kind == kUndoOneSystem || kind == kUndoTwoSystems ? 0 : kind;
}

int DropNewestUndoEntry(CScoreStore* s) {
  if (!s) return 0;
  RingView u = UndoRing(s);
  if (u.Length() == 0) return 0;
  const int e = *u.newest;
  int dropped = 1;
  switch (s->m_aUndoKind[e]) {
    case kUndoStaffCopy:
      PopNewest(CopyRing(s), FreeCopySlot);
      break;
    case kUndoHeaderVersion:
      if (!DropNewestVersion(s)) return 0;
      break;
    case kUndoScoreFile: {
      // Looking back from the closing file, only 32, 16, 32 is taken as one group. A plain 32, 32
      // pair loses just its closing entry here and needs a second call for the other.
      const int a = u.Prev(e);
      const int b = u.Prev(a);
      const bool withVersion =
          u.Holds(a) && u.Holds(b) && s->m_aUndoKind[a] == kUndoHeaderVersion && s->m_aUndoKind[b] == kUndoScoreFile;
      // The version goes first because it alone can refuse, and at this point no file or entry has
      // changed.
      if (withVersion && !DropNewestVersion(s)) return 0;
      for (int files = withVersion ? 2 : 1; files > 0; --files) PopNewest(FileRing(s), DeleteFileSlot);
      dropped = withVersion ? 3 : 1;
      break;
    }
    case kUndoCursorSet:
      PopNewest(CursorRing(s), ClearCursorSet);
      break;
    default:
      break;
  }
  for (int i = 0; i < dropped; ++i) {
    // Tested on each pass: with current two slots behind newest and three entries to drop, current
    // stays for two passes and steps back on the third.
    const bool wasCurrent = *u.current == *u.newest;
    s->m_aUndoKind[*u.newest] = 0;
    *u.newest = int16_t(u.Prev(*u.newest));
    if (wasCurrent) *u.current = *u.newest;
  }
  s->m_wStoreFlags |= kStoreDroppedNewest;
  UpdateUndoFlags(s);
  return 1;
}

int DropRedoEntries(CScoreStore* s) {
  if (!s) return 0;
  RingView u = UndoRing(s);
  // Each successful drop moves newest back towards current. After a refusal the entries already
  // dropped stay dropped.
  while (u.CanRedo())
    if (!DropNewestUndoEntry(s)) return 0;
  return 1;
}

void ClearUndoHistory(CScoreStore* s) {
  if (!s) return;
  // Every slot is visited whatever the ring indices say, so things outside the current range are
  // released too.
  for (int i = 0; i < kScoreFileSlots; ++i) DeleteFileSlot(s, i);
  for (int i = 0; i < kHeaderVersions; ++i) DeleteScoreUndoFile(s->m_aHeaderFile[i]);
  for (int i = 0; i < kSnapshotSlots; ++i) FreeCopySlot(s, i);
  for (int i = 0; i < kCursorSetSlots; ++i) ClearCursorSet(s, i);
  const int live = s->m_nHeaderCurrent;
  for (int i = 0; i < kHeaderVersions; ++i)
    if (i != live && s->m_aHeader[i].m_hHeader) FreeHeaderSlot(s, i);
  std::memset(s->m_aUndoKind, 0, sizeof s->m_aUndoKind);
  s->m_nUndoOldest = s->m_nUndoCurrent = s->m_nUndoNewest = 0;
  s->m_aScoreFile.m_Ring = {};
  s->m_aCursorSet.m_Ring = {};
  s->m_aSnapshot.m_Ring = {};
  // This leaves the live version as the only entry: with eight slots and live 0, oldest becomes 7
  // and Pos(0) is 1.
  RingView v = VersionRing(s);
  *v.oldest = int16_t(v.Prev(live));
  *v.newest = int16_t(live);
  s->m_nHeaderBase = int16_t(live);
  // Only the availability flags are reset; m_bUndoEnabled and m_bUndoRecording keep their values.
  s->m_bCanUndo = s->m_bCanRedo = 0;
}

}  // namespace vuvoze
