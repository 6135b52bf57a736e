// Cursor rows: levels, the stepping rule, leaving, positions and page accessors.

#include "store/store_rows.h"

#include <cstring>

#include "store/store_blocks.h"
#include "store/store_units.h"
#include "store/store_internal.h"

namespace vuvoze {

using detail::ClampCount;
using detail::Level;
using detail::Row;

namespace {

// Handle and address change as a pair, with no lock taken or released here: GoToLevel passes a
// block it has just locked, and ReleaseLevel passes 0 and null once it has unlocked. Index and
// depth are left to the caller.
void SetLevel(StoreCursor& c, Level l, MemHandle block, void* address) {
  switch (l) {
    case Level::Staff:
      c.m_hStaff = block;
      c.m_pStaff = static_cast<StaffBlock*>(address);
      break;
    case Level::System:
      c.m_hSystem = block;
      c.m_pSystem = static_cast<ScoreSystem*>(address);
      break;
    case Level::Page:
      c.m_hPage = block;
      c.m_pPage = static_cast<ScorePage*>(address);
      break;
    case Level::Part:
      c.m_hPart = block;
      c.m_pPart = static_cast<ScorePart*>(address);
      break;
  }
}

// Unlocks the block of one level the row stands on and clears that level's fields.
void ReleaseLevel(StoreCursor& c, Level l) {
  if (MemHandle block = detail::HandleOf(c, l)) MemUnlock(block);
  // The slot's address pointed into the staff block just unlocked, which may now move, so only the
  // offset m_nCurrent is kept for the next visit. This has to run before the staff index becomes
  // -1 below.
  if (l == Level::Staff && c.m_nStaff >= 0 && c.m_nStaff < kMaxStaves) c.m_aSlot[c.m_nStaff].m_pCurrent = nullptr;
  SetLevel(c, l, 0, nullptr);
  detail::IndexOf(c, l) = -1;
}

// Rebuilds the slot's record address from its stored byte offset, because a staff block can lie
// elsewhere each time it is locked. The row must stand on a staff; a zeroed slot gives the start
// of the record area.
void PointSlotAtRecord(StoreCursor& c) {
  StaffCursorSlot& slot = c.m_aSlot[c.m_nStaff];
  slot.m_pCurrent = reinterpret_cast<SymbolRecord*>(c.m_pStaff->RecordArea() + slot.m_nCurrent);
}

// The page image takes its geometry from the PageFormat in force when that format says so.
void SetPageImageGeometry(ScoreHeader* h, int row) {
  const PageFormat* pf = GetPageFormat(h, row);
  CScoreStore* store = StoreOf(h);
  if (!pf || !pf->m_nSetup1 || !store) return;
  PageImageHeader& page = store->m_PageImage;
  page.width = uint16_t(pf->m_nWidth);
  page.height = uint16_t(pf->m_nHeight);
  page.bytesPerRow = BilevelBytesPerRow(pf->m_nWidth);
}

int Leave(ScoreHeader* h, int row, int depth) {
  StoreCursor* c = Row(h, row);
  return c ? detail::LeaveToDepth(*c, depth) : 0;
}

int IndexAtDepth(ScoreHeader* h, int row, Level l) {
  StoreCursor* c = Row(h, row);
  return c && c->m_nDepth >= detail::DepthOf(l) ? detail::IndexOf(*c, l) : -1;
}

// Counts the items of level l in the row's parent block. A count above the level's limit is
// reported as that limit, so loops over the result stay inside the handle array.
int CountBelow(ScoreHeader* h, int row, Level l) {
  StoreCursor* c = Row(h, row);
  int16_t* count = nullptr;
  if (!c || c->m_nDepth < detail::ParentDepthOf(l) || !detail::ChildHandles(h, *c, l, &count)) return -1;
  return ClampCount(*count, detail::LimitOf(l));
}

}  // namespace

// ---- levels -----------------------------------------------------------------------------

int detail::DepthOf(Level l) {
  constexpr int kDepths[] = {kDepthPart, kDepthPage, kDepthSystem, kDepthStaff};
  return kDepths[int(l)];
}

// Depth codes double from one level to the next, so half a level's code is its parent's: page 64
// gives part 32, and part 32 gives header 16.
int detail::ParentDepthOf(Level l) { return DepthOf(l) / 2; }

int detail::LimitOf(Level l) {
  constexpr int kLimits[] = {kMaxParts, kMaxPages, kMaxSystems, kMaxStaves};
  return kLimits[int(l)];
}

MemHandle detail::HandleOf(const StoreCursor& c, Level l) {
  switch (l) {
    case Level::Part:
      return c.m_hPart;
    case Level::Page:
      return c.m_hPage;
    case Level::System:
      return c.m_hSystem;
    default:
      return c.m_hStaff;
  }
}

int16_t& detail::IndexOf(StoreCursor& c, Level l) {
  switch (l) {
    case Level::Part:
      return c.m_nPart;
    case Level::Page:
      return c.m_nPage;
    case Level::System:
      return c.m_nSystem;
    default:
      return c.m_nStaff;
  }
}

// Both results point into the parent block itself, so callers write through them, and they hold
// only while the row keeps that block locked. *count is set only when an array is returned.
MemHandle* detail::ChildHandles(ScoreHeader* h, StoreCursor& c, Level l, int16_t** count) {
  switch (l) {
    case Level::Part:
      *count = &h->m_nPartCount;
      return h->m_ahPart;
    case Level::Page:
      if (!c.m_pPart) return nullptr;
      *count = &c.m_pPart->m_nPageCount;
      return c.m_pPart->m_ahPage;
    case Level::System:
      if (!c.m_pPage) return nullptr;
      *count = &c.m_pPage->m_nSystemCount;
      return c.m_pPage->m_ahSystem;
    default:
      if (!c.m_pSystem) return nullptr;
      *count = &c.m_pSystem->m_nStaffCount;
      return c.m_pSystem->m_ahStaff;
  }
}

int detail::LeaveToDepth(StoreCursor& c, int depth) {
  if (c.m_nDepth < depth) return 0;
  // Depth 64, for example, releases staff and system but leaves page and part locked. A level that
  // was not entered has handle 0, so no unlock is made for it.
  for (Level l : {Level::Staff, Level::System, Level::Page, Level::Part})
    if (DepthOf(l) > depth) ReleaseLevel(c, l);
  // The slots describe the staves of one system, so they survive down to depth 128 and are wiped
  // once the system is left.
  if (depth < kDepthSystem) std::memset(c.m_aSlot, 0, sizeof c.m_aSlot);
  c.m_nDepth = int16_t(depth);
  return depth;
}

int detail::GoToLevel(ScoreHeader* h, int row, Level l, int n) {
  StoreCursor* c = Row(h, row);
  const int depth = DepthOf(l);
  const int parent = ParentDepthOf(l);
  if (!c || c->m_nDepth < parent) return 0;
  // -1 stands in when no item is entered, so a relative step from the parent's depth stays
  // negative and is refused below.
  const int current = c->m_nDepth >= depth ? IndexOf(*c, l) : -1;
  if (c->m_nDepth == parent && n == kStepNext) {
    n = 0;
  } else {
    // On page 3, n = -1 gives page 2 and kStepNext gives page 4, while n = 5 is taken as it is.
    if (n < 0) n += current;
    if (n == kStepNext) n = current + 1;
  }
  int16_t* count = nullptr;
  MemHandle* handles = ChildHandles(h, *c, l, &count);
  // Tested before anything is left, so a refused step keeps the row's position and locks.
  if (!handles || n < 0 || n >= ClampCount(*count, LimitOf(l))) return 0;

  // The old item must be unlocked before SetLevel overwrites its handle, or its lock could no
  // longer be released. The parent stays locked, which keeps handles valid.
  LeaveToDepth(*c, parent);
  IndexOf(*c, l) = int16_t(n);
  void* address = LockScoreBlock(handles[n]);
  if (!address) return 0;
  SetLevel(*c, l, handles[n], address);
  c->m_nDepth = int16_t(depth);
  // Needs the staff address and index stored above. The slot's offset outlived the visits to other
  // staves, so the row returns to the record it last held there.
  if (l == Level::Staff) PointSlotAtRecord(*c);
  if (l == Level::Page) SetPageImageGeometry(h, row);
  return depth;
}

// ---- reading a row ----------------------------------------------------------------------

StoreCursor* GetStoreCursor(ScoreHeader* h, int row) { return Row(h, row); }

int GetCursorDepth(ScoreHeader* h, int row) {
  StoreCursor* c = Row(h, row);
  return c ? c->m_nDepth : -1;
}

int GetPartCount(ScoreHeader* h) { return h ? ClampCount(h->m_nPartCount, kMaxParts) : -1; }
int GetPageCount(ScoreHeader* h, int row) { return CountBelow(h, row, Level::Page); }
int GetSystemCount(ScoreHeader* h, int row) { return CountBelow(h, row, Level::System); }
int GetStaffCount(ScoreHeader* h, int row) { return CountBelow(h, row, Level::Staff); }
int GetPartIndex(ScoreHeader* h, int row) { return IndexAtDepth(h, row, Level::Part); }
int GetPageIndex(ScoreHeader* h, int row) { return IndexAtDepth(h, row, Level::Page); }
int GetSystemIndex(ScoreHeader* h, int row) { return IndexAtDepth(h, row, Level::System); }
int GetStaffIndex(ScoreHeader* h, int row) { return IndexAtDepth(h, row, Level::Staff); }

// ---- stepping and leaving ---------------------------------------------------------------

int GoToPart(ScoreHeader* h, int row, int n) { return detail::GoToLevel(h, row, Level::Part, n); }
int GoToPage(ScoreHeader* h, int row, int n) { return detail::GoToLevel(h, row, Level::Page, n); }
int GoToSystem(ScoreHeader* h, int row, int n) { return detail::GoToLevel(h, row, Level::System, n); }
int GoToStaff(ScoreHeader* h, int row, int n) { return detail::GoToLevel(h, row, Level::Staff, n); }

int LeavePart(ScoreHeader* h, int row) { return Leave(h, row, kDepthHeader); }
int LeavePage(ScoreHeader* h, int row) { return Leave(h, row, kDepthPart); }
int LeaveSystem(ScoreHeader* h, int row) { return Leave(h, row, kDepthPage); }
int LeaveStaff(ScoreHeader* h, int row) { return Leave(h, row, kDepthSystem); }

int LeaveToHeader(ScoreHeader* h, int row) {
  StoreCursor* c = Row(h, row);
  if (!c) return 0;
  if (c->m_nDepth >= kDepthHeader) return LeavePart(h, row);
  std::memset(c, 0, sizeof *c);  // a zeroed row holds no locks
  c->m_nDepth = kDepthHeader;
  c->m_nPart = c->m_nPage = c->m_nSystem = c->m_nStaff = -1;
  return kDepthHeader;
}

// ---- positions --------------------------------------------------------------------------

bool detail::EnterIndices(ScoreHeader* h, int row, const int16_t (&indices)[4]) {
  if (!LeaveToHeader(h, row)) return false;
  // An index of -1 ends the walk: a position saved on a system, with staff -1, leaves the row on
  // that system and returns false.
  for (Level l : detail::kLevels)
    if (indices[int(l)] < 0 || !detail::GoToLevel(h, row, l, indices[int(l)])) return false;
  return true;
}

using detail::EnterIndices;

bool GoToPartSystem(ScoreHeader* h, int row, int part, int n) {
  if (!LeaveToHeader(h, row) || !GoToPart(h, row, part)) return false;
  for (int g = 0; g < GetPageCount(h, row); ++g) {
    LeavePage(h, row);
    if (!GoToPage(h, row, g)) return false;
    // With pages of 3 and 4 systems, n = 5 passes page 0, becomes 2 and enters system 2 of page 1.
    if (n < GetSystemCount(h, row)) return GoToSystem(h, row, n);
    n -= GetSystemCount(h, row);
  }
  return false;
}

int GoToRowPosition(ScoreHeader* h, int row, const StoreCursor* saved) {
  if (!saved) return 0;
  // The indices are copied into a temporary array before the row moves, so saved may be the row
  // itself.
  return EnterIndices(h, row, {saved->m_nPart, saved->m_nPage, saved->m_nSystem, saved->m_nStaff}) ? 1 : 0;
}

int SavePosition(ScoreHeader* h, int row, StorePosition* pos) {
  StoreCursor* c = Row(h, row);
  if (!c || !pos) return 0;
  *pos = {};
  pos->m_nPart = int16_t(GetPartIndex(h, row));
  pos->m_nPage = int16_t(GetPageIndex(h, row));
  pos->m_nSystem = int16_t(GetSystemIndex(h, row));
  pos->m_nStaff = int16_t(GetStaffIndex(h, row));
  if (const StaffCursorSlot* slot = detail::CurrentSlot(c)) {
    pos->m_nPrevTop = slot->m_nPrevTop;
    pos->m_nColumn = slot->m_nColumn;
    pos->m_nStem = slot->m_nStem;
    pos->m_nNote = slot->m_nNote;
    pos->m_nPrev = slot->m_nPrev;
    pos->m_nCurrent = pos->m_nCurrentAgain = slot->m_nCurrent;
  }
  return 1;
}

int RestorePosition(ScoreHeader* h, int row, const StorePosition* pos) {
  StoreCursor* c = Row(h, row);
  if (!c || !pos) return 0;
  // The result is ignored because a partly restored row is accepted; CurrentSlot then tells
  // whether the staff was reached.
  EnterIndices(h, row, {pos->m_nPart, pos->m_nPage, pos->m_nSystem, pos->m_nStaff});
  if (StaffCursorSlot* slot = detail::CurrentSlot(c)) {
    slot->m_nPrevTop = pos->m_nPrevTop;
    slot->m_nColumn = pos->m_nColumn;
    slot->m_nStem = pos->m_nStem;
    slot->m_nNote = pos->m_nNote;
    slot->m_nPrev = pos->m_nPrev;
    slot->m_nCurrent = pos->m_nCurrentAgain;
    PointSlotAtRecord(*c);
  }
  return 1;
}

int CopyCursorPosition(ScoreHeader* h, int source, int destination) {
  StoreCursor* src = Row(h, source);
  StoreCursor* dst = Row(h, destination);
  if (!src || !dst) return -1;
  const StoreCursor from = *src;  // the source may be the destination
  // A source above staff depth holds -1 for its staff, so the copy fails with -1.
  if (!EnterIndices(h, destination, {from.m_nPart, from.m_nPage, from.m_nSystem, from.m_nStaff})) return -1;
  dst->m_aSlot[from.m_nStaff] = from.m_aSlot[from.m_nStaff];
  return 1;
}

// ---- page accessors ---------------------------------------------------------------------

char* GetPageImageName(ScoreHeader* h, int row) {
  StoreCursor* c = Row(h, row);
  // The name lies inside the page block, so the pointer holds only while the row keeps that page
  // locked.
  return c && c->m_nDepth >= kDepthPage ? c->m_pPage->m_szImageFile : nullptr;
}

int GetPageImageNumber(ScoreHeader* h, int row) {
  StoreCursor* c = Row(h, row);
  return c && c->m_nDepth >= kDepthPage ? c->m_pPage->m_nImageNumber : 0;
}

int SetPageImageNumber(ScoreHeader* h, int row, int number) {
  StoreCursor* c = Row(h, row);
  if (!c || c->m_nDepth < kDepthPage) return 0;
  int old = c->m_pPage->m_nImageNumber;
  c->m_pPage->m_nImageNumber = int16_t(number);
  return old;
}

bool IsFirstPage(ScoreHeader* h, int row) { return GetPartIndex(h, row) == 0 && GetPageIndex(h, row) == 0; }

bool IsLastPage(ScoreHeader* h, int row) {
  int page = GetPageIndex(h, row);
  // The test page >= 0 is needed because a row on a part without pages has page index -1, which
  // equals the count 0 minus 1.
  return page >= 0 && GetPartIndex(h, row) == GetPartCount(h) - 1 && page == GetPageCount(h, row) - 1;
}

}  // namespace vuvoze
