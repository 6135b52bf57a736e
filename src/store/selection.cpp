// Selection marks, selection tests and the level navigation of the selection commands.

#include "store/selection.h"

#include <algorithm>

#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/record_walk.h"
#include "store/store_internal.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"
#include "store/voice_structure.h"

namespace vuvoze {
namespace {

// Keeps the selection as flag bits inside the store's blocks and records, and moves row cursors
// through part, page, system and staff to set, test or clear them. Marking runs on the edit row:
// nested helpers each start with the row at the parent level, mark a block and go down to its
// records. Operations that borrow the edit row note its four indices, walk, return to the header
// and enter the indices again. FindSelectionKind and ClearAllSelectionMarks use the walk row
// instead, so the edit row stays put. Staff marks matter to record marks, because
// FindSelectionKind looks for records only in marked staves.
constexpr uint8_t kVoiceFlagMask = 3;  // a stem's voice byte: the voice whose flag is asked

// Changes only the whole-block bit, so the other flags in the same byte survive both marking and
// clearing.
void Mark(uint8_t& flags, bool on) { flags = on ? uint8_t(flags | kLevelSelected) : uint8_t(flags & ~kLevelSelected); }
void MarkRecord(uint8_t* record, bool on) {
  uint8_t& flags = reinterpret_cast<SymbolRecord*>(record)->m_bFlags;
  flags = on ? uint8_t(flags | kRecordSelected) : uint8_t(flags & ~kRecordSelected);
}

// The staff row 0 stands on, with all its records.
void MarkStaff(StoreCursor& c, bool on) {
  Mark(c.m_pStaff->m_bFlags, on);
  SetBlockRecordsSelected(c.m_pStaff, on);
}

// Needs the row at system depth. It steps from staff to staff and leaves only once at the end,
// which puts the row back at system depth for the caller.
void MarkStaves(ScoreHeader* h, StoreCursor& c, bool on) {
  for (int t = 0; t < GetStaffCount(h, kEditRow); ++t)
    if (GoToStaff(h, kEditRow, t)) MarkStaff(c, on);
  LeaveStaff(h, kEditRow);
}

// The systems of row 0's page from `first`, marked with their staves.
void MarkSystems(ScoreHeader* h, StoreCursor& c, int first, bool on) {
  // Callers pass 0 for a whole page; kLevelToPartEnd passes row 0's own system, so the systems
  // above it keep their marks.
  for (int s = first; s < GetSystemCount(h, kEditRow); ++s) {
    if (!GoToSystem(h, kEditRow, s)) continue;
    Mark(c.m_pSystem->m_bFlags, on);
    MarkStaves(h, c, on);
    LeaveSystem(h, kEditRow);
  }
}

void MarkPages(ScoreHeader* h, StoreCursor& c, bool on) {
  for (int g = 0; g < GetPageCount(h, kEditRow); ++g) {
    if (!GoToPage(h, kEditRow, g)) continue;
    Mark(c.m_pPage->m_bFlags, on);
    MarkSystems(h, c, 0, on);
    LeavePage(h, kEditRow);
  }
}

// Kinds listed here can carry a selected mark but do not make a selection by themselves in
// FirstSelectedRecord. A kind that is not listed counts as a symbol.
bool IsOwnSymbolKind(int kind) {
  switch (kind) {
    case SK_BARLINE:
    case SK_KEY_SIG:
    case SK_STAFF_BEGIN:
    case SK_STAFF_END:
    case SK_REPEAT_MARK:
    case SK_REPT:
    case SK_REPT_END:
      return false;
    default:
      return true;
  }
}

// Records with these tags take the choice made for the stem before them in SelectVoiceRange. A tag
// missing here, other than stems and columns, is handled as an "other" record and changes only
// when others is set.
bool FollowsStem(uint32_t tag) {
  return tag == kTagBeam || tag == kTagBeamCont || tag == kTagNote || tag == kTagTuplet || tag == kTagTupletCont ||
         tag == kTagTie || tag == kTagTieEnd;
}

}  // namespace

void SetLevelSelection(ScoreHeader* h, int level, bool on) {
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  if (!c) return;
  const int depth = c->m_nDepth;
  // Depth codes grow downwards, so a level greater than the row's depth has no current item: with
  // the row on a page (64), level 256 is refused. kLevelToPartEnd is 4, below the header's 16, and
  // therefore needs its own test.
  if (level == kLevelToPartEnd ? depth < kDepthSystem : (level > depth || level < kDepthHeader)) return;
  const int16_t saved[4] = {c->m_nPart, c->m_nPage, c->m_nSystem, c->m_nStaff};
  switch (level) {
    case kLevelToPartEnd: {
      // Read before the walk, because MarkSystems moves this same cursor and changes its indices.
      const int system = c->m_nSystem, page = c->m_nPage;
      LeaveSystem(h, kEditRow);
      MarkSystems(h, *c, system, on);
      const int pages = GetPageCount(h, kEditRow);
      // Later pages are taken from their system 0. With row 0 on page 1, system 2 of a four-page
      // part, page 1 is marked from system 2 on, then all systems of pages 2 and 3. The page
      // blocks' own flags are not touched.
      for (int g = page + 1; g < pages; ++g) {
        LeavePage(h, kEditRow);
        if (GoToPage(h, kEditRow, g)) MarkSystems(h, *c, 0, on);
      }
      break;
    }
    case kDepthHeader:
      LeaveToHeader(h, kEditRow);
      for (int p = 0; p < GetPartCount(h); ++p) {
        if (!GoToPart(h, kEditRow, p)) continue;
        Mark(c->m_pPart->m_bFlags, on);
        MarkPages(h, *c, on);
        LeavePart(h, kEditRow);
      }
      break;
    case kDepthPart:
      // Lifts the row to part depth from wherever it stands below, since MarkPages enters the
      // pages from there.
      LeavePage(h, kEditRow);
      Mark(c->m_pPart->m_bFlags, on);
      MarkPages(h, *c, on);
      break;
    case kDepthPage:
      LeaveSystem(h, kEditRow);
      Mark(c->m_pPage->m_bFlags, on);
      MarkSystems(h, *c, 0, on);
      break;
    case kDepthSystem:
      LeaveStaff(h, kEditRow);
      Mark(c->m_pSystem->m_bFlags, on);
      MarkStaves(h, *c, on);
      break;
    case kDepthStaff:
      // No leave call here: MarkStaff works on the staff block the row stands on.
      MarkStaff(*c, on);
      break;
    default:
      break;
  }
  // The saved indices are entered from the top down, so the row must be at the header first.
  LeaveToHeader(h, kEditRow);
  detail::EnterIndices(h, kEditRow, saved);
}

int FirstSelectedRecord(const StaffBlock* block) {
  if (!block) return -1;
  const uint8_t* area = block->RecordArea();
  // A record is read only if its whole header lies within the used bytes; the walk also ends after
  // the last record's offset.
  for (int at = 0; at <= block->m_nLastRecord && at + kRecordHeaderBytes <= block->m_nUsed;) {
    const auto* r = reinterpret_cast<const SymbolRecord*>(area + at);
    if ((r->m_bFlags & kRecordSelected) && IsOwnSymbolKind(GetKindOfTag(r))) return at;
    // A zero length would keep the walk on the same record for ever.
    if (r->m_nLength == 0) break;
    at += r->m_nLength;
  }
  return -1;
}

// Searches depth first and stops at the first hit, testing a block's own mark before anything
// below it. A marked system on page 0 is therefore found before a marked page 1.
int FindSelectionKind(ScoreHeader* h, int16_t* x, int16_t* y) {
  int16_t sx = -1, sy = -1;
  auto done = [&](int kind) {
    if (x) *x = sx;
    if (y) *y = sy;
    return kind;
  };
  // The copy serves as a test that row 0 reaches a staff; the position is then dropped, as the
  // search starts from the header.
  if (!CopyRowToRow(h, kWalkRow, kEditRow) || GetCursorDepth(h, kWalkRow) < kDepthStaff) return done(kSelectNothing);
  StoreCursor& c = h->m_aRow[kWalkRow];
  LeaveToHeader(h, kWalkRow);
  for (int p = 0; p < GetPartCount(h); ++p) {
    if (!GoToPart(h, kWalkRow, p)) continue;
    if (c.m_pPart->m_bFlags & kLevelSelected) return done(kSelectPart);
    for (int g = 0; g < GetPageCount(h, kWalkRow); ++g) {
      if (!GoToPage(h, kWalkRow, g)) continue;
      if (c.m_pPage->m_bFlags & kLevelSelected) return done(kSelectPage);
      for (int s = 0; s < GetSystemCount(h, kWalkRow); ++s) {
        if (!GoToSystem(h, kWalkRow, s)) continue;
        if (c.m_pSystem->m_bFlags & kLevelSelected) {
          sx = c.m_pSystem->m_rcSystem.left;
          sy = c.m_pSystem->m_rcSystem.top;
          return done(kSelectSystems);
        }
        int remembered = -1;
        for (int t = 0; t < GetStaffCount(h, kWalkRow); ++t) {
          // Records are looked at only in staves whose block is marked; a selected record in an
          // unmarked staff is passed over.
          if (!GoToStaff(h, kWalkRow, t) || !(c.m_pStaff->m_bFlags & kLevelSelected)) continue;
          const Rect16 staff = c.m_pStaff->m_rcStaff;
          // The middle is rounded up: top 100 and bottom 141 give 121. It is taken from the first
          // marked staff even if that staff has no symbol of its own selected, and is not replaced
          // later.
          if (sy == -1) sy = int16_t((staff.top + staff.bottom + 1) / 2);
          const int first = FirstSelectedRecord(c.m_pStaff);
          if (first < 0) continue;
          const auto* r = reinterpret_cast<const SymbolRecord*>(c.m_pStaff->RecordArea() + first);
          // Record bounds are relative to the staff, so the staff's left edge is added to get a
          // page x.
          const int left = staff.left + r->m_rcBounds.left;
          // -1 means no x yet; after that the smaller wins, so first records at 300 and 260 in two
          // staves give 260.
          sx = int16_t(sx == -1 ? left : std::min<int>(sx, left));
          remembered = t;
        }
        // The search ends with the first system that holds selected symbols. The loop may have
        // moved past the last such staff, so the row enters it again for the caller.
        if (remembered >= 0) {
          GoToStaff(h, kWalkRow, remembered);
          return done(kSelectSymbols);
        }
        LeaveSystem(h, kWalkRow);
      }
      LeavePage(h, kWalkRow);
    }
    LeavePart(h, kWalkRow);
  }
  return done(kSelectNothing);
}

int PeekSelectionKind(ScoreHeader* h) {
  if (!h) return kSelectNothing;
  // The search can end at any depth of the walk row, so its position is kept here and restored
  // from the header afterwards.
  StorePosition kept{};
  SavePosition(h, kWalkRow, &kept);
  int16_t x = -1, y = -1;
  const int kind = FindSelectionKind(h, &x, &y);
  LeaveToHeader(h, kWalkRow);
  RestorePosition(h, kWalkRow, &kept);
  return kind;
}

int SelectVoiceRange(StaffBlock* block, int first, int last, const int* voices, bool others, bool on) {
  if (!block) return 0;
  uint8_t* area = block->RecordArea();
  int changed = 0;
  // The walk carries two things forward: the latest column record in the range, and whether the
  // latest stem was chosen. Notes or beams met before any stem in the range are left alone.
  uint8_t* column = nullptr;
  bool chosen = false;
  // Starts at offset 0 even when first is larger, stepping by record lengths, so that it lands on
  // record starts. A record that starts exactly at last is included.
  for (int at = 0; at < block->m_nUsed && at <= last;) {
    SymbolRecord* r = reinterpret_cast<SymbolRecord*>(area + at);
    if (r->m_nLength == 0) return 0;
    if (at >= first) {
      const uint32_t tag = r->m_dwTag;
      if (IsColumnTag(tag)) {
        column = r->Bytes();
        // A new column has no stem yet, so the choice of the previous chord must not carry over.
        chosen = false;
      } else if (tag == kTagStem) {
        chosen = !voices || voices[RecU8(r, kStemVoiceOffset) & kVoiceFlagMask] != 0;
        if (chosen) {
          MarkRecord(r->Bytes(), on);
          // The column is marked but not counted: a chosen stem with one beam and two notes adds
          // 4, although five records change.
          ++changed;
          if (column) MarkRecord(column, on);
        }
      } else if (FollowsStem(tag)) {
        if (chosen) {
          MarkRecord(r->Bytes(), on);
          ++changed;
        }
      } else if (others) {
        MarkRecord(r->Bytes(), on);
        ++changed;
      }
    }
    at += r->m_nLength;
  }
  Mark(block->m_bFlags, on && changed > 0);
  return changed;
}

void SelectColumnsInRange(StaffBlock* block, const Rect16& page) {
  if (!block) return;
  Rect16 range = page;
  // Moves the page rectangle into staff coordinates to match the record bounds: with the staff's
  // left at 50, a range of 200 to 300 becomes 150 to 250.
  range.Offset(-block->m_rcStaff.left, -block->m_rcStaff.top);
  uint8_t* area = block->RecordArea();
  for (int at = 0; at <= block->m_nLastRecord && at + kRecordHeaderBytes <= block->m_nUsed;) {
    SymbolRecord* r = reinterpret_cast<SymbolRecord*>(area + at);
    const Rect16 box = r->m_rcBounds;
    // Only horizontal extent is compared, and touching edges do not overlap: a box ending at 120
    // misses a range starting at 120. An empty box or range matches nothing.
    const bool overlaps = !IsRectEmpty16(box) && !IsRectEmpty16(range) &&
                          std::max(box.left, range.left) < std::min(box.right, range.right);
    // Only the record's flag is set. The block's own mark, which FindSelectionKind requires before
    // it looks at records, stays as it was.
    if (IsColumnTag(r->m_dwTag) && overlaps) r->m_bFlags |= kRecordSelected;
    if (r->m_nLength == 0) break;
    at += r->m_nLength;
  }
}

bool HasSelectedStems(ScoreHeader* h) {
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  if (!c || c->m_nDepth < kDepthPart) return false;
  const int16_t saved[4] = {c->m_nPart, c->m_nPage, c->m_nSystem, c->m_nStaff};
  LeavePage(h, kEditRow);
  // found and ended each stop all three loops; a staff that merely has no selected stem stops only
  // its own record walk.
  bool found = false, ended = false;
  for (int g = 0; !found && !ended && g < GetPageCount(h, kEditRow); ++g) {
    if (!GoToPage(h, kEditRow, g)) continue;
    for (int s = 0; !found && !ended && s < GetSystemCount(h, kEditRow); ++s) {
      if (!GoToSystem(h, kEditRow, s)) continue;
      const bool system = c->m_pSystem->m_bFlags & kLevelSelected;
      for (int t = 0; !found && !ended && t < GetStaffCount(h, kEditRow); ++t) {
        if (!GoToStaff(h, kEditRow, t) || !(system || (c->m_pStaff->m_bFlags & kLevelSelected))) continue;
        const StaffBlock* sb = c->m_pStaff;
        const uint8_t* area = sb->RecordArea();
        // The first record's length is the offset of the second, so the first record itself is not
        // examined.
        int at = RecU8(area, kRecordLengthOffset);
        for (;;) {
          if (at + kRecordHeaderBytes > sb->m_nUsed) {
            ended = true;  // the records ran out without a staff-end record
            break;
          }
          const auto* r = reinterpret_cast<const SymbolRecord*>(area + at);
          const int kind = GetKindOfTag(r);
          // An unknown kind or the staff-end record finishes this staff, and the search goes on
          // with the next one.
          if (kind < 0 || kind == SK_STAFF_END) break;
          // In a system selected as a whole a stem counts without a mark of its own.
          if (kind == SK_STEM && ((r->m_bFlags & kRecordSelected) || system)) {
            found = true;
            break;
          }
          if (r->m_nLength == 0) break;
          at += r->m_nLength;
        }
      }
      LeaveSystem(h, kEditRow);
    }
    LeavePage(h, kEditRow);
  }
  LeaveToHeader(h, kEditRow);
  detail::EnterIndices(h, kEditRow, saved);
  return found;
}

bool HasSelectedChords(ScoreHeader* h) {
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  if (!c || c->m_nDepth < kDepthPart) return false;
  if (!(c->m_pPart->m_bFlags & kLevelSelected)) return HasSelectedStems(h);
  const int16_t saved[4] = {c->m_nPart, c->m_nPage, c->m_nSystem, c->m_nStaff};
  bool found = false;
  for (int g = 0; !found && g < GetPageCount(h, kEditRow); ++g) {
    LeavePage(h, kEditRow);
    // HasSelectedStems needs a part position and puts row 0 back where it found it, so this loop
    // can go on to the next page.
    if (GoToPage(h, kEditRow, g) && GoToSystem(h, kEditRow, 0) && GoToStaff(h, kEditRow, 0))
      found = HasSelectedStems(h);
  }
  LeaveToHeader(h, kEditRow);
  detail::EnterIndices(h, kEditRow, saved);
  return found;
}

int GetSystemNumber(ScoreHeader* h) {
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  if (!c || c->m_nDepth < kDepthSystem) return -1;
  const int part = c->m_nPart, page = c->m_nPage;
  // Starts from the index within the page and adds the systems of each earlier page. If part 0 has
  // pages of 5 and 4 systems and page 0 of part 1 has 3, system 2 on page 1 of part 1 is 2 + 5 + 4
  // + 3 = 14.
  int n = c->m_nSystem;
  LeaveToHeader(h, kWalkRow);
  for (int p = 0; p <= part; ++p) {
    if (!GoToPart(h, kWalkRow, p)) break;
    // Earlier parts count with all their pages, row 0's part only with the pages before its own.
    const int pages = p < part ? GetPageCount(h, kWalkRow) : page;
    for (int g = 0; g < pages; ++g)
      if (GoToPage(h, kWalkRow, g)) {
        n += GetSystemCount(h, kWalkRow);
        LeavePage(h, kWalkRow);
      }
    LeavePart(h, kWalkRow);
  }
  // Leaves the walk row at row 0's position, not where the count ended.
  CopyRowToRow(h, kWalkRow, kEditRow);
  return n;
}

int GoToSystemNumber(ScoreHeader* h, int n) {
  if (n < 0 || GetCursorDepth(h, kEditRow) < kDepthHeader) return 0;
  LeaveToHeader(h, kEditRow);
  for (int p = 0; p < GetPartCount(h); ++p) {
    LeaveToHeader(h, kEditRow);
    if (!GoToPart(h, kEditRow, p)) continue;
    for (int g = 0; g < GetPageCount(h, kEditRow); ++g) {
      LeavePage(h, kEditRow);
      if (!GoToPage(h, kEditRow, g)) continue;
      const int systems = GetSystemCount(h, kEditRow);
      // Here n is what remains after the earlier pages. With pages of 5, 4 and 3 systems, 14 falls
      // to 9, 5 and 2, so system 2 of the next page is entered.
      if (n < systems) return GoToSystem(h, kEditRow, n) && GoToStaff(h, kEditRow, 0) ? 1 : 0;
      n -= systems;
    }
  }
  return 0;
}

int FindStaffAtY(ScoreHeader* h, Point page) {
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  if (!c || c->m_nDepth < kDepthPage) return 0;
  const int y = page.y;
  LeaveSystem(h, kEditRow);
  const int systems = GetSystemCount(h, kEditRow);
  if (systems <= 0) return 0;
  // Used when the loop finds no system that reaches down to y. The loop relies on systems being
  // stored from top to bottom.
  int chosen = systems - 1;
  bool lastStaff = true;  // below every system: its last staff
  int previousBottom = 0;
  for (int s = 0; s < systems; ++s) {
    if (!GoToSystem(h, kEditRow, s)) return 0;
    const Rect16 r = c->m_pSystem->m_rcSystem;
    LeaveSystem(h, kEditRow);
    if (r.top > y) {
      // Between two systems: the nearer, ties going to the lower one.
      const bool previous = s > 0 && y - previousBottom < r.top - y;
      chosen = previous ? s - 1 : s;
      // Takes the staff that borders the gap: the last staff of the upper system or the first of
      // the lower.
      lastStaff = previous;
      break;
    }
    if (y <= r.bottom) {
      chosen = s;
      lastStaff = false;
      if (!GoToSystem(h, kEditRow, s)) return 0;
      const int staves = GetStaffCount(h, kEditRow);
      // Stands when y is below every staff of the system; it is -1 for a system without staves,
      // which the final test turns into 0.
      int take = staves - 1;
      int staffBottom = 0;
      for (int t = 0; t < staves; ++t) {
        if (!GoToStaff(h, kEditRow, t)) return 0;
        const Rect16 st = c->m_pStaff->m_rcStaff;
        LeaveStaff(h, kEditRow);
        if (st.top <= y && y <= st.bottom) {
          take = t;
          break;
        }
        if (st.top > y) {
          // Above the first staff there is nothing to compare with. Otherwise a tie goes down:
          // between a bottom of 140 and a top of 200, y 170 is 30 from both and takes staff t.
          take = t == 0 || st.top - y <= y - staffBottom ? t : t - 1;
          break;
        }
        staffBottom = st.bottom;
      }
      return take >= 0 && GoToStaff(h, kEditRow, take) ? 1 : 0;
    }
    previousBottom = r.bottom;
  }
  if (!GoToSystem(h, kEditRow, chosen)) return 0;
  const int staff = lastStaff ? GetStaffCount(h, kEditRow) - 1 : 0;
  return staff >= 0 && GoToStaff(h, kEditRow, staff) ? 1 : 0;
}

bool CopyRowToRow(ScoreHeader* h, int target, int source) {
  StoreCursor* from = GetStoreCursor(h, source);
  if (!from || !GetStoreCursor(h, target)) return false;
  // The indices are copied before the target moves, so target and source may be the same row.
  const int16_t at[4] = {from->m_nPart, from->m_nPage, from->m_nSystem, from->m_nStaff};
  LeaveToHeader(h, target);
  return detail::EnterIndices(h, target, at);
}

void DescendToStaff(ScoreHeader* h, int row) {
  // The depth is read once, so each step below runs only for a level the row lacked at the start.
  // A row on a page keeps its part and page and enters system 0, then staff 0.
  const int depth = GetCursorDepth(h, row);
  if (depth < kDepthHeader) return;
  if (depth < kDepthPart && !GoToPart(h, row, 0)) return;
  if (depth < kDepthPage && !GoToPage(h, row, 0)) return;
  if (depth < kDepthSystem && !GoToSystem(h, row, 0)) return;
  if (depth < kDepthStaff) GoToStaff(h, row, 0);
}

void ClearAllSelectionMarks(ScoreHeader* h) {
  constexpr uint8_t kSelectionBits = 0xC0;  // selected as a whole, holds a selection below
  constexpr uint8_t kSelectedWhole = 0x80;  // parts and staves have only this bit
  if (!h) return;
  LeaveToHeader(h, kWalkRow);
  for (int p = 0; p < GetPartCount(h); ++p) {
    if (!GoToPart(h, kWalkRow, p)) continue;
    StoreCursor* c = GetStoreCursor(h, kWalkRow);
    c->m_pPart->m_bFlags &= uint8_t(~kSelectedWhole);
    for (int g = 0; g < GetPageCount(h, kWalkRow); ++g) {
      if (!GoToPage(h, kWalkRow, g)) continue;
      // Clears bit 6 as well as bit 7, unlike Mark, which changes only the whole-block bit.
      c->m_pPage->m_bFlags &= uint8_t(~kSelectionBits);
      for (int s = 0; s < GetSystemCount(h, kWalkRow); ++s) {
        if (!GoToSystem(h, kWalkRow, s)) continue;
        c->m_pSystem->m_bFlags &= uint8_t(~kSelectionBits);
        for (int t = 0; t < GetStaffCount(h, kWalkRow); ++t) {
          if (!GoToStaff(h, kWalkRow, t)) continue;
          StaffBlock* block = c->m_pStaff;
          block->m_bFlags &= uint8_t(~kSelectedWhole);
          // Runs for every staff entered, marked or not, so record marks in an unmarked staff are
          // cleared too.
          WalkRecords(block, 0, [](int, SymbolRecord* r) {
            r->m_bFlags &= uint8_t(~kRecordSelected);
            return true;
          });
        }
      }
    }
  }
  LeaveToHeader(h, kWalkRow);
}

}  // namespace vuvoze
