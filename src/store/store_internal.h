#pragma once
// Helpers shared by the store's source files; not part of its interface.

#include <algorithm>

#include "platform/core/memory.h"
#include "store/score_blocks.h"

namespace vuvoze::detail {

// The row record; null for a null header or a row outside 0-3.
inline StoreCursor* Row(ScoreHeader* h, int row) {
  if (!h || row < 0 || row >= kCursorRows) return nullptr;
  return &h->m_aRow[row];
}

// A count read from a record, taken only up to its limit (negative counts as 0).
inline int ClampCount(int n, int limit) { return std::clamp(n, 0, limit); }

// The row's slot of its current staff; null when the row stands on no staff.
inline StaffCursorSlot* CurrentSlot(StoreCursor* c) {
  if (!c || c->m_nDepth < kDepthStaff || !c->m_pStaff || c->m_nStaff < 0 || c->m_nStaff >= kMaxStaves) return nullptr;
  return &c->m_aSlot[c->m_nStaff];
}

// The four levels below the header, for code that treats them alike.
enum class Level { Part, Page, System, Staff };
constexpr Level kLevels[] = {Level::Part, Level::Page, Level::System, Level::Staff};
int DepthOf(Level l);        // kDepthPart ... kDepthStaff
int ParentDepthOf(Level l);  // kDepthHeader ... kDepthSystem
int LimitOf(Level l);        // kMaxParts ... kMaxStaves
// The row's index field of that level.
int16_t& IndexOf(StoreCursor& c, Level l);
// The handle of the row's block of that level (0 when the row is not on one).
MemHandle HandleOf(const StoreCursor& c, Level l);
// The handle array of the row's block above that level and its item count; null when the
// row stands on no such block.
MemHandle* ChildHandles(ScoreHeader* h, StoreCursor& c, Level l, int16_t** count);
// The stepping rule of the GoTo functions for one level.
int GoToLevel(ScoreHeader* h, int row, Level l, int n);
// Leaves every level below `depth`; depth, or 0 when the row is above it.
int LeaveToDepth(StoreCursor& c, int depth);

// A new header block of the store, locked, with its four rows at header depth (*block its handle); null
// (message 24578 shown) when memory is exhausted.
ScoreHeader* NewHeaderBlock(CScoreStore* store, MemHandle* block);
// The row enters the part, page, system and staff indices in turn from header depth,
// stopping at the first negative index or failed step; true when all four were entered.
bool EnterIndices(ScoreHeader* h, int row, const int16_t (&indices)[4]);

// Inserts a block of level l at row 0 by the insertion rule of store_structure.h and enters
// it: `existing` when given (a staff block shared with another version), else a new block.
// Its index, or -1 (nothing changed, an existing block not taken) when refused.
int InsertLevel(ScoreHeader* h, Level l, int n, MemHandle existing = 0);
// Takes handle `index` out of an array of *count handles; later ones move down.
void CloseHandleGap(MemHandle* handles, int16_t* count, int index);
// Row 0's slots follow the staves of its system when staff `index` is taken out.
void CloseSlotGap(StoreCursor& c, int index);

// The staff a row stands on, for the record functions.
struct StaffPlace {
  StoreCursor* row = nullptr;
  StaffCursorSlot* slot = nullptr;
  StaffBlock* staff = nullptr;
  uint8_t* area = nullptr;  // the record stream

  // The tag word at offset; 0 when no whole tag lies inside the stream there.
  uint32_t TagAt(int off) const {
    if (off < 0 || off + 4 > staff->m_nUsed) return 0;
    return RecU32(area, off);
  }
  SymbolRecord* At(int off) const { return reinterpret_cast<SymbolRecord*>(area + off); }
  const uint8_t* End() const { return area + staff->m_nUsed; }
  void SetCurrent(int off) {
    slot->m_nCurrent = int16_t(off);
    slot->m_pCurrent = At(off);
  }
};

// True (p filled) when the row stands on a staff.
inline bool GetStaffPlace(ScoreHeader* h, int row, StaffPlace* p) {
  StoreCursor* c = Row(h, row);
  StaffCursorSlot* slot = CurrentSlot(c);
  if (!slot) return false;
  *p = {c, slot, c->m_pStaff, c->m_pStaff->RecordArea()};
  return true;
}

// Calls f(level, handle) for every part, page, system and staff-block handle of a header,
// walking its levels by handle (no row moves).
template <typename F>
void ForEachBlockHandle(const ScoreHeader* h, F f) {
  for (int p = 0; p < ClampCount(h->m_nPartCount, kMaxParts); ++p) {
    f(Level::Part, h->m_ahPart[p]);
    MemLockGuard part(h->m_ahPart[p]);
    if (!part) continue;
    const ScorePart* pp = part.as<ScorePart>();
    for (int g = 0; g < ClampCount(pp->m_nPageCount, kMaxPages); ++g) {
      f(Level::Page, pp->m_ahPage[g]);
      MemLockGuard page(pp->m_ahPage[g]);
      if (!page) continue;
      const ScorePage* pg = page.as<ScorePage>();
      for (int s = 0; s < ClampCount(pg->m_nSystemCount, kMaxSystems); ++s) {
        f(Level::System, pg->m_ahSystem[s]);
        MemLockGuard system(pg->m_ahSystem[s]);
        if (!system) continue;
        const ScoreSystem* sys = system.as<ScoreSystem>();
        for (int t = 0; t < ClampCount(sys->m_nStaffCount, kMaxStaves); ++t) f(Level::Staff, sys->m_ahStaff[t]);
      }
    }
  }
}

// Calls f(handle) for every staff-block handle of a header.
template <typename F>
void ForEachStaffHandle(const ScoreHeader* h, F f) {
  ForEachBlockHandle(h, [&](Level l, MemHandle block) {
    if (l == Level::Staff) f(block);
  });
}

// Frees a staff block that has left its system when nothing can reach it any more: no kept
// header version and no work copy of the store holds it, and no row stands on it. A header
// outside the store gives no way to know who else names the block, so it is kept.
void ReleaseUnreachableStaffBlock(CScoreStore* store, const ScoreHeader* h, MemHandle block);

}  // namespace vuvoze::detail
