// Score-header versions: copying structure between headers, the work copy, committing and
// releasing versions, and their undo and redo.

#include "store/header_versions.h"

#include <array>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "scoremidi/score_midi_api.h"
#include "store/barlines.h"
#include "store/selection.h"
#include "store/store_blocks.h"
#include "store/store_internal.h"
#include "store/store_rows.h"
#include "store/store_structure.h"
#include "store/undo_files.h"
#include "store/undo_history.h"
#include "store/undo_internal.h"

namespace vuvoze {

using detail::Level;
using detail::RingView;

namespace {

using StaffIndices = std::array<int16_t, 4>;  // part, page, system, staff

// The handle identifies the staff across headers, since versions share staff blocks; the indices
// say where one particular header keeps it.
struct StaffPlaceOf {
  MemHandle handle;
  StaffIndices at;
};

// Every staff of h with its indices, in walk order (no row moves).
std::vector<StaffPlaceOf> StaffPlaces(const ScoreHeader* h) {
  std::vector<StaffPlaceOf> out;
  StaffIndices at{-1, -1, -1, -1};
  detail::ForEachBlockHandle(h, [&](Level l, MemHandle block) {
    const int i = int(l);
    // Entering a block counts up its own level and resets the deeper ones to -1, so their next
    // block becomes 0. After staff {0,0,0,1}, the next system gives {0,0,1,-1} and its first staff
    // {0,0,1,0}. This needs parents visited before their children.
    ++at[i];
    for (int below = i + 1; below < 4; ++below) at[below] = -1;
    if (l == Level::Staff) out.push_back({block, at});
  });
  return out;
}

// Staff handles held by every header of the store except the one in `skip`.
std::unordered_set<MemHandle> StavesHeldElsewhere(CScoreStore* s, const ScoreHeader* skip) {
  std::unordered_set<MemHandle> held;
  // The loop runs over all header slots, so staves named by the work copy count as held too. With
  // a null `skip` no header is left out.
  for (const HeaderSlot& slot : s->m_aHeader)
    if (slot.m_pHeader && slot.m_pHeader != skip)
      detail::ForEachStaffHandle(slot.m_pHeader, [&](MemHandle b) { held.insert(b); });
  return held;
}

// Calls f(level, handle) for `root` (a block of level l) and every block below it.
template <typename F>
void VisitSubtree(Level l, MemHandle root, F& f) {
  f(l, root);
  if (l == Level::Staff) return;
  // The guard keeps the block locked through the recursion, because the child handles are read
  // from it one by one. f must therefore collect handles and not free them.
  MemLockGuard block(root);
  if (!block) return;
  using detail::ClampCount;
  if (l == Level::Part) {
    const ScorePart* part = block.as<ScorePart>();
    for (int g = 0; g < ClampCount(part->m_nPageCount, kMaxPages); ++g) VisitSubtree(Level::Page, part->m_ahPage[g], f);
  } else if (l == Level::Page) {
    const ScorePage* page = block.as<ScorePage>();
    for (int i = 0; i < ClampCount(page->m_nSystemCount, kMaxSystems); ++i)
      VisitSubtree(Level::System, page->m_ahSystem[i], f);
  } else {
    const ScoreSystem* system = block.as<ScoreSystem>();
    for (int t = 0; t < ClampCount(system->m_nStaffCount, kMaxStaves); ++t)
      VisitSubtree(Level::Staff, system->m_ahStaff[t], f);
  }
}

// Frees `root` (a block of level l already taken out of its header) and everything below
// it: part, page and system blocks always, staff blocks that no header of the store holds
// and no row stands on.
void FreeSubtree(CScoreStore* s, Level l, MemHandle root) {
  // Handles are gathered first and freed afterwards, because the walk reads each child handle out
  // of its parent block. The set makes sure a staff met twice is freed once.
  std::vector<MemHandle> blocks;
  std::unordered_set<MemHandle> staves;
  auto collect = [&](Level level, MemHandle block) {
    if (level == Level::Staff)
      staves.insert(block);
    else
      blocks.push_back(block);
  };
  VisitSubtree(l, root, collect);
  // No header is skipped here: the root is already out of its parent's handle list, so a staff
  // still found is really in use, perhaps elsewhere in the same header.
  const std::unordered_set<MemHandle> held = StavesHeldElsewhere(s, nullptr);
  for (MemHandle b : blocks) MemFree(b);
  for (MemHandle st : staves)
    if (!held.count(st) && MemLockCount(st) == 0) MemFree(st);
}

// Releases row 0's current item of level l (see FreePartBlocks).
int FreeLevelBlocks(CScoreStore* s, ScoreHeader* h, Level l) {
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  const int depth = detail::DepthOf(l);
  const int parent = detail::ParentDepthOf(l);
  // A system may be released from a staff inside it, and the next step brings row 0 up to the
  // system. At the other levels row 0 must stand exactly on the item.
  if (!s || !c || (l == Level::System ? c->m_nDepth < depth : c->m_nDepth != depth)) return 0;
  detail::LeaveToDepth(*c, depth);
  StoreCursor edit = *c;
  for (int r = 1; r < kCursorRows; ++r) {
    StoreCursor& o = h->m_aRow[r];
    // A row stands inside the block when it is deep enough and agrees with row 0 on every index
    // from the part down to l. When page 2 of part 1 goes, a row in part 1, page 2, system 0 is
    // moved up to the part, while one in part 0, page 2 stays, since its part differs.
    bool inside = o.m_nDepth >= depth;
    for (Level up : detail::kLevels)
      if (int(up) <= int(l)) inside = inside && detail::IndexOf(o, up) == detail::IndexOf(edit, up);
    if (inside) detail::LeaveToDepth(o, parent);
  }
  // Index and handle must be read while row 0 still stands on the item; the step to the parent's
  // depth below takes it off.
  const int index = detail::IndexOf(*c, l);
  const MemHandle block = detail::HandleOf(*c, l);
  detail::LeaveToDepth(*c, parent);
  int16_t* count = nullptr;
  MemHandle* handles = detail::ChildHandles(h, *c, l, &count);
  if (!handles) return 0;
  detail::CloseHandleGap(handles, count, index);
  // The cursor keeps a slot for each staff beside the handle list. Both close up at the same
  // index, so that the staves after the gap keep their own slots.
  if (l == Level::Staff) detail::CloseSlotGap(*c, index);
  // This comes after the handle has left its parent; otherwise the search for holders would find
  // these staves through this very header and keep them all.
  FreeSubtree(s, l, block);
  return 1;
}

// Row `row` enters the indices in turn, as far as they go.
void EnterIndices(ScoreHeader* h, int row, const StaffIndices& at) {
  detail::EnterIndices(h, row, {at[0], at[1], at[2], at[3]});
}

// Rows 0 and 1 go to row 0's part, page and system and its staff 0.
void RowsToSystemStart(ScoreHeader* h, const StaffIndices& system) {
  StaffIndices at = system;
  // Without a system there is no staff to enter, so the staff index stays -1 and the rows stop at
  // the last level that is named.
  if (at[2] >= 0) at[3] = 0;
  EnterIndices(h, kEditRow, at);
  EnterIndices(h, 1, at);
}

// Levels below the row's depth become -1, whatever index the cursor still stores for them. A row
// at page depth on part 0, page 2 gives {0,2,-1,-1}.
StaffIndices SystemOfRow(const ScoreHeader* h, int row) {
  const StoreCursor& c = h->m_aRow[row];
  return {c.m_nDepth >= kDepthPart ? c.m_nPart : int16_t(-1), c.m_nDepth >= kDepthPage ? c.m_nPage : int16_t(-1),
          c.m_nDepth >= kDepthSystem ? c.m_nSystem : int16_t(-1), -1};
}

// Frees the version in ring slot `slot` and deletes its version file.
void FreeVersionAt(CScoreStore* s, int slot) {
  // FreeHeaderVersion takes its slot from m_nHeaderBase and has no slot parameter, so the field
  // must be set first.
  s->m_nHeaderBase = int16_t(slot);
  FreeHeaderVersion(s);
  DeleteScoreUndoFile(s->m_aHeaderFile[slot]);
}

// Copies the whole array and forces a terminator into its last byte, so a full source loses its
// last character. Both arrays must have at least `size` bytes, and size must not be 0.
void CopyText(char* to, const char* from, size_t size) {
  std::memcpy(to, from, size);
  to[size - 1] = '\0';
}

}  // namespace

// ---- copying structure ------------------------------------------------------------------

int CopyScorePart(CScoreStore* store, ScoreHeader* target, int n, ScoreHeader* source) {
  StoreCursor* src = GetStoreCursor(source, kWalkRow);
  if (!src || !target || src->m_nDepth != kDepthPart) return 0;
  const ScorePart* from = src->m_pPart;
  if (!InsertPart(store, target, n, from->m_szName, from->m_szAbbreviation)) return 0;
  // InsertPart leaves the target's row 0 on the new part, which is how the new block is reached.
  ScorePart* to = target->m_aRow[kEditRow].m_pPart;
  // Fields are copied one at a time because the page count and page handles must remain the new
  // part's own; copying the whole block would make two parts name the same pages.
  to->m_bFlags = from->m_bFlags;
  to->m_bKept1 = from->m_bKept1;
  to->m_bKept2 = from->m_bKept2;
  to->m_bSwitches = from->m_bSwitches;
  to->m_PageFormat = from->m_PageFormat;
  to->m_Staves = from->m_Staves;
  to->m_nSetting = from->m_nSetting;
  std::memcpy(to->m_aSettingBytes, from->m_aSettingBytes, sizeof to->m_aSettingBytes);
  CopyText(target->m_szTitle, source->m_szTitle, sizeof target->m_szTitle);
  CopyText(target->m_szComposer, source->m_szComposer, sizeof target->m_szComposer);
  return 1;
}

int CopyScorePage(CScoreStore* store, ScoreHeader* target, int n, ScoreHeader* source) {
  StoreCursor* src = GetStoreCursor(source, kWalkRow);
  if (!src || !target || src->m_nDepth < kDepthPage) return 0;
  const ScorePage* from = src->m_pPage;
  if (!InsertPage(store, target, n)) return 0;
  ScorePage* to = target->m_aRow[kEditRow].m_pPage;
  // The system count and handles are not copied, so the new page starts without systems;
  // CopyPageWithSystems adds them.
  to->m_PageFormat = from->m_PageFormat;
  std::memcpy(to->m_szImageFile, from->m_szImageFile, sizeof to->m_szImageFile);
  to->m_nImageNumber = from->m_nImageNumber;
  to->m_bFlags = from->m_bFlags;
  return 1;
}

int CopySystemInto(CScoreStore*, ScoreHeader* target, int n, ScoreHeader* source) {
  StoreCursor* src = GetStoreCursor(source, kWalkRow);
  if (!src || !target || src->m_nDepth != kDepthSystem) return 0;
  const ScoreSystem* from = src->m_pSystem;
  // Called without a handle, InsertLevel makes a new block. ShareStaffInto passes one, and then
  // the existing block is entered in the list instead.
  if (detail::InsertLevel(target, Level::System, n) < 0) return 0;
  ScoreSystem* to = target->m_aRow[kEditRow].m_pSystem;
  to->m_rcSystem = from->m_rcSystem;
  to->m_OwnList = from->m_OwnList;
  to->m_bFlags = from->m_bFlags;
  return 1;
}

int ShareStaffInto(CScoreStore*, ScoreHeader* target, int n, ScoreHeader* source) {
  StoreCursor* src = GetStoreCursor(source, kWalkRow);
  StoreCursor* dst = GetStoreCursor(target, kEditRow);
  if (!src || !dst || src->m_nDepth != kDepthStaff || dst->m_nDepth < kDepthSystem) return 0;
  if (GetStaffCount(target, kEditRow) >= kMaxStaves) return 0;
  // Both headers now name the same memory, so a later change to the staff's records shows in each
  // of them. That is why undoing a version needs its file and not only its header.
  return detail::InsertLevel(target, Level::Staff, n, src->m_hStaff) >= 0 ? 1 : 0;
}

int CopyScoreSystem(CScoreStore* store, ScoreHeader* target, int n, ScoreHeader* source) {
  if (!CopySystemInto(store, target, n, source)) return 0;
  bool ok = true;
  // The first staff goes in with n = 0, as target row 0 stands on no staff yet; each later one
  // goes after the staff just entered. Staves A, B, C thus arrive as A, AB, ABC. A failure ends
  // the loop and leaves what was already inserted.
  for (int t = 0; ok && t < GetStaffCount(source, kWalkRow); ++t)
    ok = GoToStaff(source, kWalkRow, t) && ShareStaffInto(store, target, t == 0 ? 0 : 1, source);
  LeaveStaff(source, kWalkRow);
  return ok ? 1 : 0;
}

int CopyPageWithSystems(CScoreStore* store, ScoreHeader* target, int n, ScoreHeader* source) {
  if (!CopyScorePage(store, target, n, source)) return 0;
  // CopyScorePage also accepts a row below page depth, so row 3 is brought up to the page before
  // its systems are walked.
  LeaveSystem(source, kWalkRow);
  bool ok = true;
  for (int s = 0; ok && s < GetSystemCount(source, kWalkRow); ++s)
    ok = GoToSystem(source, kWalkRow, s) && CopyScoreSystem(store, target, s == 0 ? 0 : 1, source);
  LeaveSystem(source, kWalkRow);
  return ok ? 1 : 0;
}

int CopyPartWithPages(CScoreStore* store, ScoreHeader* target, int n, ScoreHeader* source) {
  if (!CopyScorePart(store, target, n, source)) return 0;
  bool ok = true;
  // After a page is copied, target row 0 stands somewhere inside it, so n = 1 puts the next page
  // directly after it and keeps the source order.
  for (int g = 0; ok && g < GetPageCount(source, kWalkRow); ++g)
    ok = GoToPage(source, kWalkRow, g) && CopyPageWithSystems(store, target, g == 0 ? 0 : 1, source);
  LeavePage(source, kWalkRow);
  return ok ? 1 : 0;
}

// ---- score-wide fields ------------------------------------------------------------------

int DuplicateGlobalBlock(MemHandle* block, void** address, MemHandle source, const void* sourceAddress, int size) {
  // Both outputs are cleared before anything can fail, so the caller finds either a complete pair
  // or a null handle and address.
  if (!block || !address) return 0;
  *block = 0;
  *address = nullptr;
  if (size <= 0 || (!source && !sourceAddress)) return 1;
  MemHandle copy = MemAlloc(kMemMovableZero, size_t(size));
  if (!copy) {
    ReportStoreOutOfMemory();
    return 0;
  }
  void* to = MemLock(copy);
  if (sourceAddress) {
    // This branch reads `size` bytes unchecked, so the address must cover that many.
    std::memcpy(to, sourceAddress, size_t(size));
  } else {
    MemLockGuard from(source);
    // A source block shorter than `size` is copied as far as it goes, and the rest stays zero from
    // the allocation: with size 64 and a 40-byte source, the last 24 bytes are 0.
    if (from) std::memcpy(to, from.get(), std::min(size_t(size), MemSize(source)));
  }
  *block = copy;
  *address = to;
  return 1;
}

// Clears handle, address and size together so that they never disagree. A second call finds no
// handle and changes nothing.
void FreeTempoBlock(ScoreHeader* h) {
  if (!h) return;
  if (h->m_hTempoCurve) MemFree(h->m_hTempoCurve);
  h->m_hTempoCurve = 0;
  h->m_pTempoCurve = nullptr;
  h->m_nTempoCurveSize = 0;
}

int CopyScoreHeaderFields(ScoreHeader* target, ScoreHeader* source) {
  // Copying a header onto itself must be refused, because the target's tempo curve is freed before
  // the source's is duplicated.
  if (!target || !source || target == source) return 0;
  for (int r = 0; r < kCursorRows; ++r) LeaveToHeader(target, r);
  LeaveToHeader(source, kWalkRow);
  target->m_Instruments = source->m_Instruments;
  target->m_StaveTemplates = source->m_StaveTemplates;
  target->m_PageFormat = source->m_PageFormat;
  CopyText(target->m_szTitle, source->m_szTitle, sizeof target->m_szTitle);
  CopyText(target->m_szComposer, source->m_szComposer, sizeof target->m_szComposer);
  target->m_nTempo = source->m_nTempo;
  target->m_nMeasureOffset = source->m_nMeasureOffset;
  target->m_nTempoNote = source->m_nTempoNote;
  // The old curve has to go first, since the duplicate overwrites the handle and address. If
  // duplication then fails, the target has no curve and size 0, but the fields above are already
  // replaced.
  FreeTempoBlock(target);
  if (!DuplicateGlobalBlock(&target->m_hTempoCurve, &target->m_pTempoCurve, source->m_hTempoCurve,
                            source->m_pTempoCurve, source->m_nTempoCurveSize))
    return 0;
  // The size is taken over only when a block exists, so a nonzero size implies a curve.
  target->m_nTempoCurveSize = target->m_hTempoCurve ? source->m_nTempoCurveSize : int16_t(0);
  target->m_Playback = source->m_Playback;
  return 1;
}

// ---- versions and the work copy ---------------------------------------------------------

void detail::FreeHeaderSlot(CScoreStore* s, int slot) {
  HeaderSlot& hs = s->m_aHeader[slot];
  if (ScoreHeader* h = hs.m_pHeader) {
    // Rows standing on staves keep them locked. They must leave first, or the lock-count test
    // below would spare this header's own staves.
    for (int r = 0; r < kCursorRows; ++r) LeaveToHeader(h, r);
    // This header still lists its staves, so it is left out of the search; otherwise each staff
    // would count as held by the header being freed.
    const std::unordered_set<MemHandle> held = StavesHeldElsewhere(s, h);
    std::vector<MemHandle> blocks;
    std::unordered_set<MemHandle> staves;
    ForEachBlockHandle(h, [&](Level l, MemHandle block) {
      if (l == Level::Staff)
        staves.insert(block);
      else
        blocks.push_back(block);
    });
    for (MemHandle b : blocks) MemFree(b);
    for (MemHandle st : staves)
      if (!held.count(st) && MemLockCount(st) == 0) MemFree(st);
    // Each header has its own duplicate of the tempo curve, so it is freed without asking whether
    // another version uses it.
    FreeTempoBlock(h);
  }
  if (hs.m_hHeader) MemFree(hs.m_hHeader);
  hs = {};
}

void detail::DropOldestVersion(CScoreStore* s) {
  RingView v = VersionRing(s);
  const bool destroying = s->m_wStoreFlags & kStoreDestroying;
  if (v.Length() < 2 && !destroying) return;
  // The `oldest` marker stands one slot before the first kept version. With the marker at 2 and
  // versions in 3, 4 and 5, slot 3 is freed and the marker moves to 3.
  const int slot = v.Next(*v.oldest);
  if (slot == *v.current && !destroying) return;
  FreeVersionAt(s, slot);
  *v.oldest = int16_t(slot);
}

bool detail::DropNewestVersion(CScoreStore* s) {
  RingView v = VersionRing(s);
  const bool destroying = s->m_wStoreFlags & kStoreDestroying;
  // The newest version can be dropped only when undo has moved the live one behind it. With newest
  // 5 and current 4, slot 5 is freed and newest becomes 4. While the store is being destroyed,
  // even the live version may go.
  if (!destroying && (*v.newest == *v.current || v.Length() < 2)) return false;
  const int slot = *v.newest;
  FreeVersionAt(s, slot);
  *v.newest = int16_t(v.Prev(slot));
  return true;
}

int CopyAllParts(CScoreStore* store, ScoreHeader* target, ScoreHeader* source) {
  if (!source) return 0;
  bool ok = true;
  for (int p = 0; ok && p < GetPartCount(source); ++p) {
    // CopyPartWithPages leaves row 3 on the part it copied, so it returns to the header before
    // entering the next one.
    LeaveToHeader(source, kWalkRow);
    ok = GoToPart(source, kWalkRow, p) && CopyPartWithPages(store, target, p == 0 ? 0 : 1, source);
  }
  LeaveToHeader(source, kWalkRow);
  return ok ? 1 : 0;
}

ScoreHeader* CreateWorkHeader(CScoreStore* store) {
  if (!store) return nullptr;
  // The old work copy is freed before its slot is overwritten below, or its blocks would no longer
  // be reachable.
  FreeWorkHeader(store);
  MemHandle block = 0;
  ScoreHeader* h = detail::NewHeaderBlock(store, &block);
  if (!h) return nullptr;
  store->m_aHeader[kWorkHeaderSlot] = {block, h};
  return h;
}

int BuildWorkHeader(CScoreStore* store) {
  ScoreHeader* work = GetWorkScoreHeader(store);
  ScoreHeader* live = GetCurrentScoreHeader(store);
  // The fields come first because copying them puts the work copy's rows at header depth, where
  // CopyAllParts needs row 0 to insert the first part.
  if (!work || !live || !CopyScoreHeaderFields(work, live)) return 0;
  return CopyAllParts(store, work, live);
}

int CopyWorkHeaderFields(CScoreStore* store) {
  // The direction is opposite to BuildWorkHeader: the committed live header receives the work
  // copy's fields. No parts are copied, and the live rows end at header depth.
  return CopyScoreHeaderFields(GetCurrentScoreHeader(store), GetWorkScoreHeader(store));
}

ScoreHeader* CommitHeaderVersion(CScoreStore* store) {
  // Redo entries are dropped first so that the live version becomes the newest; the CanRedo test
  // below refuses the commit if it is not.
  if (!store || !DropRedoEntries(store)) return nullptr;
  ScoreHeader* live = GetCurrentScoreHeader(store);
  RingView v = detail::VersionRing(store);
  if (!live || live->m_aRow[kEditRow].m_nDepth < kDepthHeader || v.CanRedo()) return nullptr;
  if (!detail::MakeRoom(store, v)) return nullptr;
  MemHandle block = 0;
  ScoreHeader* h = detail::NewHeaderBlock(store, &block);
  if (!h) return nullptr;
  // The slots are read only after MakeRoom, which may have dropped versions from the ring.
  const int previous = *v.current;
  const int next = v.Next(previous);
  char* file = store->m_aHeaderFile[previous];
  DeleteScoreUndoFile(file);
  WriteScoreUndoFile(live, file);  // without it this version cannot be undone to (refused, reported)
  // The next slot may still have a file from a version that used it earlier; the new version gets
  // its own when it is left.
  DeleteScoreUndoFile(store->m_aHeaderFile[next]);
  store->m_aHeader[next] = {block, h};
  *v.current = *v.newest = int16_t(next);
  // The version is already installed when the entry is added, so a failure takes it back: with
  // slots 3 and 4, current and newest return to 3 and slot 4 is emptied. Freeing the header block
  // is enough, as it has no parts yet.
  if (!detail::AddUndoEntry(store, kUndoHeaderVersion)) {
    store->m_aHeader[next] = {};
    MemFree(block);
    *v.current = *v.newest = int16_t(previous);
    return nullptr;
  }
  return h;
}

int FreeWorkHeader(CScoreStore* store) {
  if (!store) return 1;
  // The flag is up only while the slot is being freed, and the mask afterwards leaves the store's
  // other flags alone. An empty slot passes through without effect.
  store->m_wStoreFlags |= kStoreFreeingWorkCopy;
  detail::FreeHeaderSlot(store, kWorkHeaderSlot);
  store->m_wStoreFlags &= uint16_t(~kStoreFreeingWorkCopy);
  return 1;
}

int FreeHeaderVersion(CScoreStore* store) {
  if (!store) return 0;
  const int slot = store->m_nHeaderBase;
  // The slot is the one FreeVersionAt stored. Ring markers are not touched here; DropOldestVersion
  // and DropNewestVersion move them after the call.
  if (slot < 0 || slot >= kHeaderVersions || !store->m_aHeader[slot].m_hHeader) return 0;
  if (slot == store->m_nHeaderCurrent && !(store->m_wStoreFlags & kStoreDestroying)) return 0;
  detail::FreeHeaderSlot(store, slot);
  return 1;
}

// ---- releasing --------------------------------------------------------------------------

int FreePartBlocks(CScoreStore* store, ScoreHeader* h) { return FreeLevelBlocks(store, h, Level::Part); }
int FreePageBlocks(CScoreStore* store, ScoreHeader* h) { return FreeLevelBlocks(store, h, Level::Page); }
int FreeSystemBlocks(CScoreStore* store, ScoreHeader* h) { return FreeLevelBlocks(store, h, Level::System); }

int ReleaseStaffBlock(CScoreStore* store, ScoreHeader* h) {
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  if (!store || !c || c->m_nDepth < kDepthStaff) return 0;
  // With two or more users the staff also stays in this system, and the caller gets 0. With one,
  // taking it out leaves no holder, so FreeSubtree can free the block.
  if (CountStaffBlockUsers(store, c->m_hStaff) != 1) return 0;
  return FreeLevelBlocks(store, h, Level::Staff);
}

// ---- rows after an edit -----------------------------------------------------------------

int RepositionRowsByStaff(ScoreHeader* target, ScoreHeader* source) {
  if (!target || !source) return 0;
  const std::vector<StaffPlaceOf> from = StaffPlaces(source);
  const std::vector<StaffPlaceOf> to = StaffPlaces(target);
  const StoreCursor& row = source->m_aRow[kEditRow];
  // The search starts at the staff under source row 0. A row above staff depth, or one whose staff
  // is not in the list, starts from the first staff.
  size_t start = 0;
  if (row.m_nDepth >= kDepthStaff) {
    const StaffIndices at{row.m_nPart, row.m_nPage, row.m_nSystem, row.m_nStaff};
    while (start < from.size() && from[start].at != at) ++start;
    if (start == from.size()) start = 0;
  }
  StaffIndices found{0, 0, 0, 0};
  bool matched = false;
  for (size_t k = 0; k < from.size() && !matched; ++k) {
    // The index wraps around: with 5 staves and start 3 the order is 3, 4, 0, 1, 2. When the
    // source has no staves the loop never runs, so there is no division by zero, and `found` stays
    // all zeros.
    const MemHandle wanted = from[(start + k) % from.size()].handle;
    for (const StaffPlaceOf& place : to) {
      if (place.handle == wanted) {
        found = place.at;
        matched = true;
        break;
      }
    }
  }
  // The last row is left out: it is the walk row that the copy functions use on a source header.
  for (int r = 0; r < kCursorRows - 1; ++r) EnterIndices(target, r, found);
  return 1;
}

int RepositionWorkRows(CScoreStore* store) {
  // Building the work copy leaves its row 0 on the last item inserted, while the live version's
  // row 0 has not moved, so the live row shows where editing was.
  return RepositionRowsByStaff(GetWorkScoreHeader(store), GetCurrentScoreHeader(store));
}

int RepositionAfterCommit(CScoreStore* store) {
  // After a commit the previous version is the one that was being edited, and its row 0 still
  // marks the place to find again in the new live header.
  return RepositionRowsByStaff(GetCurrentScoreHeader(store), GetPreviousScoreHeader(store));
}

// ---- undo and redo ----------------------------------------------------------------------

bool detail::StepVersionBack(CScoreStore* s, ScoreHeader** header) {
  RingView v = VersionRing(s);
  if (v.Depth() < 2) return false;
  const int live = *v.current;
  const int previous = v.Prev(live);
  ScoreHeader* liveHeader = s->m_aHeader[live].m_pHeader;
  ScoreHeader* target = s->m_aHeader[previous].m_pHeader;
  if (!liveHeader || !target) return false;
  // The newest version may have changed since it became live, so its state is saved now for a
  // later redo. An older version has the file written when it was last left.
  if (live == *v.newest) {
    DeleteScoreUndoFile(s->m_aHeaderFile[live]);
    if (!WriteScoreUndoFile(liveHeader, s->m_aHeaderFile[live])) {
      ReportUndoReadFailed();
      return false;
    }
  }
  ScoreSnapshot snapshot;
  // The snapshot is read completely before the ring moves, so a missing or unreadable file leaves
  // the live version as it was.
  if (!LoadScoreUndoFile(s, target, s->m_aHeaderFile[previous], snapshot)) {
    ReportUndoReadFailed();
    return false;
  }
  *v.current = int16_t(previous);
  if (header) *header = target;
  // Row 0's place is noted before the restore and the MIDI rebuild, so the rows return to that
  // system whatever those steps do to them.
  const StaffIndices system = SystemOfRow(target, kEditRow);
  RestoreScoreSnapshot(snapshot);
  // The rebuild has to follow the restore, since the shared staff blocks may hold later edits
  // until then.
  ScoreMidi().RebuildScoreMidi(target, kEditRow, 0);
  RowsToSystemStart(target, system);
  SetLevelSelection(target, kDepthHeader, false);
  return true;
}

bool detail::StepVersionForward(CScoreStore* s, ScoreHeader** header) {
  RingView v = VersionRing(s);
  // CanRedo means the version being left is not the newest, so unlike StepVersionBack no file is
  // written for it here.
  if (!v.CanRedo()) return false;
  const int next = v.Next(*v.current);
  ScoreHeader* target = s->m_aHeader[next].m_pHeader;
  ScoreSnapshot snapshot;
  if (!target || !LoadScoreUndoFile(s, target, s->m_aHeaderFile[next], snapshot)) {
    ReportUndoReadFailed();
    return false;
  }
  *v.current = int16_t(next);
  if (header) *header = target;
  RestoreScoreSnapshot(snapshot);
  UpdateBarlines(target, kDepthPage, true);
  // Here the system is read after the restore and the barline update, and the rows are placed
  // before the MIDI rebuild.
  RowsToSystemStart(target, SystemOfRow(target, kEditRow));
  ScoreMidi().RebuildScoreMidi(target, kEditRow, 0);
  return true;
}

bool UndoHeaderVersion(CScoreStore* store, ScoreHeader** header) {
  if (!store) return false;
  RingView u = detail::UndoRing(store);
  // An entry describes the step that led to it, so undo looks at the current entry and redo at the
  // next one. With a version entry at 4, undo tests 4 and moves to 3; redo from 3 tests 4 and
  // moves back.
  if (u.Depth() < 2 || store->m_aUndoKind[*u.current] != kUndoHeaderVersion) return false;
  if (!detail::StepVersionBack(store, header)) return false;
  *u.current = int16_t(u.Prev(*u.current));
  detail::UpdateUndoFlags(store);
  return true;
}

bool RedoHeaderVersion(CScoreStore* store, ScoreHeader** header) {
  if (!store) return false;
  RingView u = detail::UndoRing(store);
  if (!u.CanRedo() || store->m_aUndoKind[u.Next(*u.current)] != kUndoHeaderVersion) return false;
  // The undo ring moves only after the version ring has, so a failed step leaves both where they
  // were and still matching.
  if (!detail::StepVersionForward(store, header)) return false;
  *u.current = int16_t(u.Next(*u.current));
  detail::UpdateUndoFlags(store);
  return true;
}

}  // namespace vuvoze
