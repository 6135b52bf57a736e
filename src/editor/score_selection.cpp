/*
 * Keeps a selection as bits in the score's own blocks: a record carries its own bit, the staff
 * above it says it holds selected records, and system and page say there is something below them.
 * SelectInRect drives the main path: it clears the old selection, asks whether the band covers
 * systems or records, then runs the matching selector and works out the area to redraw.
 * ClearSelection descends only where the page and system bits lead it, so a selector that sets
 * record bits has to set those too. Functions that step through pages or systems move kWalkRow and
 * put it back; the others read the staff of the caller's row.
 */
#include "editor/score_selection.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "editor/page_rects.h"
#include "scorecontext/score_context.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/line_groups.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/row_guards.h"
#include "store/store.h"
#include "store/symbol_cursor.h"

namespace vuvoze {

namespace {

constexpr uint8_t kWhole = 0x80;     // page, system: selected as a whole; staff: holds selected
constexpr uint8_t kBelow = 0x40;     // page, system: holds a selection below
constexpr int kBarNumber = 20;       // barline: signed bar number
constexpr int kTupletId = 16;        // "tupl": group id
constexpr int kTupletContId = 8;     // "tup~": group id
constexpr int kSelectMargin = 100;   // the changed area of a band grows by this much

// The line marks selected as whole groups.
bool IsLineMarkTag(uint32_t tag) {
  return tag == kTagOttava || tag == kTagRitardando || tag == kTagAccelerando || tag == kTagCrescendo;
}

// The union of rectangles added one by one; empty while none was.
struct RectUnion {
  // Tells an empty union from one whose rectangle happens to be all zero; without it the first Add
  // would stretch from the origin.
  bool any = false;
  Rect r;
  void Add(const Rect& x) {
    if (!any) {
      r = x;
      any = true;
      return;
    }
    r.left = std::min(r.left, x.left);
    r.top = std::min(r.top, x.top);
    r.right = std::max(r.right, x.right);
    r.bottom = std::max(r.bottom, x.bottom);
  }
  Rect Get() const { return any ? r : Rect{}; }
};

Rect RecordRect(const SymbolRecord* r) { return WidenedRect(r->m_rcBounds); }

// Every staff of every system of the row's page, with row 3 on it: visit(system block,
// staff block, staff left, staff top). Row 3 is put back.
template <typename F>
void ForEachStaffOfPage(CScoreContext& context, int row, F visit) {
  ScoreHeader* h = context.GetScore();
  // Has to stand before CopyRowPosition, which overwrites the walk row; its destructor restores
  // the row on every way out, the early return included.
  CRowPosition keep(&context, kWalkRow, true);
  if (context.CopyRowPosition(kWalkRow, row, kDepthPage) != kDepthPage) return;
  const int systems = GetSystemCount(h, kWalkRow);
  for (int s = 0; s < systems; ++s) {
    if (!GoToSystem(h, kWalkRow, s)) continue;
    const int staves = GetStaffCount(h, kWalkRow);
    for (int t = 0; t < staves; ++t) {
      if (!GoToStaff(h, kWalkRow, t)) continue;
      const Rect16* staff = GetStaffRect(h, kWalkRow);
      visit(s, t, context.GetSystemBlock(kWalkRow), context.GetStaffBlock(kWalkRow), staff ? staff->left : 0,
            staff ? staff->top : 0);
    }
  }
}

// The first record of a block (the staff-begin record) is never a symbol of its own.
int FirstAfterBegin(StaffBlock* block) {
  // Offsets count from the block's start, so the length of the record at 0 is the offset of the
  // second record. -1 when the block has no first record.
  const SymbolRecord* first = RecordAt(block, 0);
  return first ? first->m_nLength : -1;
}

}  // namespace

// The result is 1 plus the number of deselected records, leaving out continuations and chord
// columns, so 1 means nothing was counted. 0 comes back only when the row has no score-part, and
// then *redraw is not written.
int ClearSelection(CScoreContext& context, int row, Rect* redraw) {
  RectUnion area;
  int result = 1;
  ScoreHeader* h = context.GetScore();
  if (context.IsScorePartSelected(row)) context.SelectScorePart(row, false);
  CRowPosition keep(&context, kWalkRow, true);
  if (context.CopyRowPosition(kWalkRow, row, kDepthPart) != kDepthPart) return 0;
  const int pages = GetPageCount(h, kWalkRow);
  for (int p = 0; p < pages; ++p) {
    if (!GoToPage(h, kWalkRow, p)) continue;
    ScorePage* page = context.GetPageBlock(kWalkRow);
    // Pages without the bit are passed over unread, which keeps clearing a long part cheap.
    if (page && (page->m_bFlags & kBelow)) {
      const int systems = GetSystemCount(h, kWalkRow);
      for (int s = 0; s < systems; ++s) {
        if (!GoToSystem(h, kWalkRow, s)) continue;
        ScoreSystem* system = context.GetSystemBlock(kWalkRow);
        if (!system) continue;
        // A system selected as a whole adds its full rectangle to the area but nothing to the
        // result, and its staves are not visited.
        if (system->m_bFlags & kWhole) {
          Rect r;
          context.GetSystemRect(kWalkRow, &r);
          area.Add(r);
          system->m_bFlags &= ~kWhole;
        } else if (system->m_bFlags & kBelow) {
          const int staves = GetStaffCount(h, kWalkRow);
          for (int t = 0; t < staves; ++t) {
            if (!GoToStaff(h, kWalkRow, t)) continue;
            StaffBlock* block = context.GetStaffBlock(kWalkRow);
            if (!block) continue;
            block->m_bFlags &= ~kWhole;
            RectUnion staffUnion;
            WalkRecords(block, FirstAfterBegin(block), [&](int, SymbolRecord* r) {
              if (r->m_bFlags & kRecordSelected) {
                r->m_bFlags &= ~kRecordSelected;
                // Chord columns and continuations lose their bit like the rest but add neither
                // area nor count.
                if (!IsContinuationTag(r->m_dwTag) && r->m_dwTag != kTagChordColumn) {
                  staffUnion.Add(RecordRect(r));
                  ++result;
                }
              }
              return true;
            });
            // Record rectangles are relative to the staff, while the area is in page coordinates
            // as system rectangles are. The test of any keeps a staff without cleared records from
            // adding a zero rectangle at its corner.
            if (staffUnion.any) area.Add(Offset(staffUnion.r, block->m_rcStaff.left, block->m_rcStaff.top));
          }
        }
        system->m_bFlags &= ~kBelow;
      }
    }
    if (page) page->m_bFlags &= ~kBelow;
  }
  context.m_nSelectedCount = 0;
  if (redraw) *redraw = area.Get();
  return result;
}

// Decides whether a band selects systems or records. It does so when the band meets two systems,
// or when it reaches past the left, top and bottom of the first system it meets.
bool RectSpansSystems(CScoreContext& context, int row, const Rect& rect) {
  ScoreHeader* h = context.GetScore();
  CRowPosition keep(&context, kWalkRow, true);
  if (context.CopyRowPosition(kWalkRow, row, kDepthPage) != kDepthPage) return false;
  bool earlier = false;
  const int systems = GetSystemCount(h, kWalkRow);
  for (int s = 0; s < systems; ++s) {
    if (!GoToSystem(h, kWalkRow, s)) continue;
    Rect r;
    if (!context.GetSystemRect(kWalkRow, &r)) continue;
    // Strict comparisons: a band that only touches a system's edge does not meet it.
    const bool meets = rect.left < r.right && r.left < rect.right && rect.top < r.bottom && r.top < rect.bottom;
    if (!meets) continue;
    if (earlier) return true;
    // The right edge is left out. With a system from 100 to 500 across and 200 to 400 down, a band
    // starting at 50, 150 and ending at 300, 450 counts as covering it although it stops halfway
    // across.
    if (rect.left < r.left && rect.top < r.top && rect.bottom > r.bottom) return true;
    earlier = true;
  }
  return false;
}

// Replaces *rect by the union of the systems met, empty when there is none. The result is 1
// whatever was found; the number of systems goes to m_nSelectedCount.
int SelectSystemsInRect(CScoreContext& context, int row, Rect* rect) {
  ScoreHeader* h = context.GetScore();
  context.m_nSelectedCount = 0;
  RectUnion area;
  const Rect band = rect ? *rect : Rect{};
  CRowPosition keep(&context, kWalkRow, true);
  if (context.CopyRowPosition(kWalkRow, row, kDepthPage) == kDepthPage) {
    ScorePage* page = context.GetPageBlock(kWalkRow);
    const int systems = GetSystemCount(h, kWalkRow);
    for (int s = 0; s < systems; ++s) {
      if (!GoToSystem(h, kWalkRow, s)) continue;
      Rect r;
      if (!context.GetSystemRect(kWalkRow, &r)) continue;
      if (!(band.left < r.right && r.left < band.right && band.top < r.bottom && r.top < band.bottom)) continue;
      area.Add(r);
      if (ScoreSystem* system = context.GetSystemBlock(kWalkRow)) system->m_bFlags |= kWhole;
      ++context.m_nSelectedCount;
      // Without this bit ClearSelection would pass over the page and leave its systems selected.
      if (page) page->m_bFlags |= kBelow;
    }
  }
  if (rect) *rect = area.Get();
  return 1;
}

// The band comes in and the area goes out through *rect, both in page coordinates. The result
// starts at 1, as in ClearSelection, so that SelectInRect can compare the two.
int SelectRecordsInRect(CScoreContext& context, int row, Rect* rect, bool recordsOnly, int voice) {
  int result = 1;
  RectUnion area;
  context.m_nSelectedCount = 0;
  const Rect band = rect ? *rect : Rect{};
  ScoreHeader* h = context.GetScore();
  bool pageHolds = false;
  {
    CRowPosition keep(&context, kWalkRow, true);
    if (context.CopyRowPosition(kWalkRow, row, kDepthPage) != kDepthPage) {
      if (rect) *rect = area.Get();
      return result;
    }
    const int systems = GetSystemCount(h, kWalkRow);
    for (int s = 0; s < systems; ++s) {
      if (!GoToSystem(h, kWalkRow, s)) continue;
      bool systemHolds = false;
      const int staves = GetStaffCount(h, kWalkRow);
      for (int t = 0; t < staves; ++t) {
        if (!GoToStaff(h, kWalkRow, t)) continue;
        StaffBlock* block = context.GetStaffBlock(kWalkRow);
        if (!block) continue;
        const int ox = block->m_rcStaff.left, oy = block->m_rcStaff.top;
        // Brings the band into staff coordinates once, so records are compared without converting
        // each. For a staff at 200, 1000 a band starting at 250, 1040 starts at 50, 40.
        const Rect sel = Offset(band, -ox, -oy);
        block->m_bFlags &= ~kWhole;
        SymbolRecord* column = nullptr;
        RectUnion staffUnion;
        std::vector<int> groups;  // pedal and line marks selected as groups, after the walk
        WalkRecords(block, FirstAfterBegin(block), [&](int offset, SymbolRecord* r) {
          if (IsContinuationTag(r->m_dwTag) || r->m_dwTag == kTagStaffEnd) return true;
          const Rect16 b = r->m_rcBounds;
          // Touching edges count as meeting here, unlike the strict test for systems.
          if (b.right < sel.left || b.left > sel.right || b.bottom < sel.top || b.top > sel.bottom) return true;
          const uint32_t tag = r->m_dwTag;
          // The column is only remembered at this point; it gets its bit when a stem of the wanted
          // voice follows, so filtering by voice does not select columns of other voices.
          if (tag == kTagChordColumn) {
            column = r;
            return true;
          }
          // A band never selects a beam directly, though its rectangle may lie across it.
          if (tag == kTagBeam) return true;
          bool select = true;
          // With recordsOnly just the record under the band is selected; otherwise its offset is
          // kept so that the rest of its group can follow.
          if ((tag == kTagPedalLine || IsLineMarkTag(tag)) && !recordsOnly) groups.push_back(offset);
          if (tag == kTagStem) {
            // The voice sits in the low six bits of the byte, hence the mask. Only stems are
            // filtered; records with other tags are selected whatever voice was asked for.
            const bool voiceMatches = voice == kAllVoices || (RecU8(r, kStemVoiceOffset) & 0x3F) == voice;
            if (voiceMatches && column) column->m_bFlags |= kRecordSelected;
            select = voiceMatches;
          }
          staffUnion.Add(RecordRect(r));
          if (select) r->m_bFlags |= kRecordSelected;
          block->m_bFlags |= kWhole;
          ++result;
          ++context.m_nSelectedCount;
          systemHolds = true;
          return true;
        });
        for (int offset : groups) {
          const SymbolRecord* r = RecordAt(block, offset);
          if (!r) continue;
          if (r->m_dwTag == kTagPedalLine)
            CPedalGroup(&context, kWalkRow, offset).SelectAll(true);
          else
            CLineGroup(r->m_dwTag, &context, kWalkRow, offset).SelectAll(true);
        }
        if (staffUnion.any) area.Add(Offset(staffUnion.r, ox, oy));
      }
      if (systemHolds) {
        if (ScoreSystem* system = context.GetSystemBlock(kWalkRow)) system->m_bFlags |= kBelow;
        pageHolds = true;
      }
      // Records are selected in the first system of the page that has any.
      if (context.m_nSelectedCount != 0) break;
    }
    if (pageHolds)
      if (ScorePage* page = context.GetPageBlock(kWalkRow)) page->m_bFlags |= kBelow;
  }
  if (rect) *rect = area.Get();
  return result;
}

// On entry *rect is the band and must not be null; on return it is the area to redraw, empty when
// the selection came out as it was.
bool SelectInRect(CScoreContext& context, int row, Rect* rect, bool clearFirst, int voice) {
  const Rect band = *rect;
  Rect old = *rect;
  int n = 0;
  if (clearFirst) {
    // Emptied beforehand because ClearSelection leaves it unwritten when the row has no
    // score-part. Clearing comes before selecting since the selectors set record bits without
    // removing those outside the band.
    old = Rect{};
    n = ClearSelection(context, row, &old);
  }
  Rect now = band;
  int m;
  if (RectSpansSystems(context, row, band))
    m = SelectSystemsInRect(context, row, &now);
  else
    m = SelectRecordsInRect(context, row, &now, false, voice);
  // Same area and same count are taken as no change. Clicking on an empty spot with nothing
  // selected gives two empty rectangles and 1 on both sides, so nothing is redrawn; selecting the
  // same single record again gives 2 and 2.
  if (old.left == now.left && old.top == now.top && old.right == now.right && old.bottom == now.bottom && n == m) {
    *rect = Rect{};
  } else {
    RectUnion both;
    both.Add(old);
    both.Add(now);
    // Old and new areas are redrawn together, so that records losing their highlight are painted
    // too. A union from 300 to 500 across is handed back as 200 to 600.
    const Rect u = both.Get();
    *rect = {u.left - kSelectMargin, u.top - kSelectMargin, u.right + kSelectMargin, u.bottom + kSelectMargin};
  }
  return m != 0;
}

// Makes tuplet records follow their stems on the row's page: a selected tuplet whose stem is not
// selected is dropped, and the continuations of a kept one are selected under selected stems. It
// relies on a stem coming before its tuplet records and on a tuplet coming before its
// continuations.
int FixTupletSelection(CScoreContext& context, int row) {
  ForEachStaffOfPage(context, row, [&](int, int, ScoreSystem*, StaffBlock* block, int, int) {
    if (!block || !(block->m_bFlags & kWhole)) return;
    bool stemSelected = false;
    // Group ids are gathered afresh for each staff, so equal ids on two staves do not mix.
    std::vector<uint16_t> ids;
    WalkRecords(block, FirstAfterBegin(block), [&](int, SymbolRecord* r) {
      if (r->m_dwTag == kTagStem) {
        // Holds for the records up to the next stem; tuplet records before the first stem count as
        // having none selected.
        stemSelected = r->m_bFlags & kRecordSelected;
      } else if (r->m_dwTag == kTagTuplet && (r->m_bFlags & kRecordSelected)) {
        if (stemSelected) {
          ids.push_back(RecU16(r, kTupletId));
        } else {
          r->m_bFlags &= ~kRecordSelected;
          // The count moves with the bit here and below, so m_nSelectedCount stays in step with
          // the changes made.
          --context.m_nSelectedCount;
        }
      } else if (r->m_dwTag == kTagTupletCont && stemSelected) {
        // With group 5 kept at a first stem, an unselected second stem leaves its continuation
        // alone, and a selected third stem gets its continuation selected.
        if (std::find(ids.begin(), ids.end(), RecU16(r, kTupletContId)) != ids.end() &&
            !(r->m_bFlags & kRecordSelected)) {
          r->m_bFlags |= kRecordSelected;
          ++context.m_nSelectedCount;
        }
      }
      return true;
    });
  });
  return 1;
}

// Packs the highest selected measure into the upper 16 bits and the lowest into the lower 16; 0
// when nothing is selected. Measures 3 to 7 give 7 * 65536 + 3 = 458755.
uint32_t GetSelectedMeasureRange(CScoreContext& context, int row) {
  int lowest = INT_MAX, highest = -1, carried = 1;
  int lastSystem = -1, running = 1;
  bool systemSelected = false;
  auto closeSystem = [&]() {
    if (lastSystem < 0) return;
    // In a system selected as a whole the closing barline has already raised the highest number by
    // one. Starting in measure 1 with barlines numbered 2, 3 and 4, the highest reaches 4 and is
    // taken back to 3.
    if (systemSelected) --highest;
    carried = running;
  };
  ForEachStaffOfPage(context, row, [&](int s, int, ScoreSystem* system, StaffBlock* block, int, int) {
    if (s != lastSystem) {
      // Must run before the two assignments below, as it still needs the state of the system just
      // left.
      closeSystem();
      lastSystem = s;
      systemSelected = system && (system->m_bFlags & kWhole);
    }
    // Every staff of a system covers the same measures, so each starts again from the number the
    // previous system ended with.
    running = carried;
    WalkRecords(block, 0, [&](int, SymbolRecord* r) {
      // The barline's number is signed and only its size counts here. It is taken before the
      // selection test, so a selected barline counts under its own number.
      if (r->m_dwTag == kTagBarline) running = std::abs(int(RecI16(r, kBarNumber)));
      if ((r->m_bFlags & kRecordSelected) || systemSelected) {
        lowest = std::min(lowest, running);
        highest = std::max(highest, running);
      }
      return true;
    });
  });
  closeSystem();
  if (highest < lowest) return 0;
  return uint32_t(highest) << 16 | uint32_t(lowest & 0xFFFF);
}

// Same packing as GetSelectedMeasureRange, for the row's staff alone. Before the staff's first
// barline the number is 1.
uint32_t GetSelectedMeasureRangeInStaff(CScoreContext& context, int row) {
  StaffBlock* block = context.GetStaffBlock(row);
  ScoreSystem* system = context.GetSystemBlock(row);
  if (!block) return 0;
  const bool systemSelected = system && (system->m_bFlags & kWhole);
  int lowest = INT_MAX, highest = -1, running = 1;
  WalkRecords(block, 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagBarline) {
      running = std::abs(int(RecI16(r, kBarNumber)));
      // Leaves before the selection test, so a selected barline alone does not make a range,
      // unlike in GetSelectedMeasureRange.
      return true;
    }
    if ((r->m_bFlags & kRecordSelected) || systemSelected) {
      lowest = std::min(lowest, running);
      highest = std::max(highest, running);
    }
    return true;
  });
  if (highest < lowest) return 0;
  return uint32_t(highest) << 16 | uint32_t(lowest & 0xFFFF);
}

// Finds the chord that an offset belongs to by walking from the staff's start. A part not met is
// 0, which cannot be mistaken for a real one because the staff-begin record lies there.
int GetChordParts(CScoreContext& context, int row, int offset, int* column, int* stem, int* note) {
  *column = *stem = *note = 0;
  StaffBlock* block = context.GetStaffBlock(row);
  if (!block) return -1;
  return WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    // A new column drops the stem and note of the one before, and a new stem drops the note, so
    // the three always belong together. Other records change nothing, so an offset on one of them
    // gives the chord parts last passed.
    if (IsColumnTag(r->m_dwTag)) {
      *column = at;
      *stem = *note = 0;
    } else if (r->m_dwTag == kTagStem) {
      *stem = at;
      *note = 0;
    } else if (r->m_dwTag == kTagNote) {
      *note = at;
    }
    // The record at the offset is taken in before the walk stops. With a column at 40, a stem at
    // 60 and notes at 80 and 100, offset 80 gives 40, 60 and 80.
    return at < offset;
  });
}

// The result is the offset of the column's first note, or 0 when the offset is no column or the
// next column comes first. If the staff ends first it is the end record's offset negated, such as
// -400 for an end at 400. Without a note both outputs are 0, even when a stem was passed.
int GetFirstStemAndNote(CScoreContext& context, int row, int column, int* stem, int* note) {
  *stem = *note = 0;
  StaffBlock* block = context.GetStaffBlock(row);
  const SymbolRecord* c = RecordAt(block, column);
  if (!c || !IsColumnTag(c->m_dwTag)) return 0;
  int result = 0;
  const int stopped = WalkRecords(block, NextRecordOffset(block, column), [&](int at, SymbolRecord* r) {
    if (IsColumnTag(r->m_dwTag) || r->m_dwTag == kTagStaffEnd) {
      if (r->m_dwTag == kTagStaffEnd) result = -at;
      *stem = *note = 0;
      return false;
    }
    if (r->m_dwTag == kTagStem) {
      *stem = at;
      *note = 0;
    } else if (r->m_dwTag == kTagNote) {
      *note = at;
      result = at;
      return false;
    }
    return true;
  });
  // A walk that ended with a negative offset overrides whatever was found.
  if (stopped < 0) return -1;
  return result;
}

int SetChordPositionAt(CScoreContext& context, int row, int offset) {
  int column, stem, note;
  const int result = GetChordParts(context, row, offset, &column, &stem, &note);
  // Stored even when GetChordParts fails; the position then becomes 0, 0, 0.
  SetChordPosition(context.GetScore(), row, column, stem, note);
  return result;
}

// Counts the columns with a selected stem over the whole score-part of kEditRow. It is no pure
// query: SelectStems is called on each such column on the way. One system selected as a whole ends
// the count at once with INT_MAX.
int CountSelectedColumns(CScoreContext& context) {
  ScoreHeader* h = context.GetScore();
  CRowPosition keep(&context, kWalkRow, true);
  if (context.CopyRowPosition(kWalkRow, kEditRow, kDepthPart) != kDepthPart) return 0;
  int count = 0;
  const int pages = GetPageCount(h, kWalkRow);
  for (int p = 0; p < pages; ++p) {
    if (!GoToPage(h, kWalkRow, p)) continue;
    const int systems = GetSystemCount(h, kWalkRow);
    for (int s = 0; s < systems; ++s) {
      if (!GoToSystem(h, kWalkRow, s)) continue;
      if (ScoreSystem* system = context.GetSystemBlock(kWalkRow); system && (system->m_bFlags & kWhole))
        return INT_MAX;
      const int staves = GetStaffCount(h, kWalkRow);
      for (int t = 0; t < staves; ++t) {
        if (!GoToStaff(h, kWalkRow, t)) continue;
        StaffBlock* block = context.GetStaffBlock(kWalkRow);
        // Both start again at -1 for each staff, because offsets are only unique within a block.
        int column = -1, counted = -1;
        WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
          if (IsColumnTag(r->m_dwTag)) column = at;
          if (r->m_dwTag == kTagStem && (r->m_bFlags & kRecordSelected) && column >= 0) {
            CVrteCursor columnCursor(&context, kWalkRow, column);
            columnCursor.SelectStems();
            // A column with two selected stems is met twice; remembering the last one counted
            // makes it add one.
            if (column != counted) {
              ++count;
              counted = column;
            }
          }
          return true;
        });
      }
    }
  }
  return count;
}

// Sets the stems' selection on the row's staff from the first trill that meets the band. Stems
// outside lose their bit, and when no trill is met every stem does. The result is 0 in all cases.
int MarkTrillStems(CScoreContext& context, int row, Rect* rect) {
  Rect band = *rect;
  // A band dragged leftwards or upwards arrives with its edges swapped; the comparisons need them
  // in order, and the caller gets the ordered band back.
  if (band.left > band.right) std::swap(band.left, band.right);
  if (band.top > band.bottom) std::swap(band.top, band.bottom);
  *rect = band;
  StaffBlock* block = context.GetStaffBlock(row);
  if (!block) return 0;
  const int ox = block->m_rcStaff.left, oy = block->m_rcStaff.top;
  bool found = false;
  int voice = -1;
  WalkRecords(block, 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag != kTagTrill) return true;
    const Rect page = Offset(RecordRect(r), ox, oy);
    if (page.left <= band.right && band.left <= page.right && page.top <= band.bottom && band.top <= page.bottom) {
      found = true;
      voice = RecI16(r, 20);
      return false;
    }
    return true;
  });
  // A second walk is needed because the trill's voice has to be known before any stem is judged,
  // including stems stored ahead of the trill.
  WalkRecords(block, 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag != kTagStem) return true;
    const int left = r->m_rcBounds.left + ox;
    // Only the stem's left edge counts, strictly inside the band; its height plays no part. On a
    // staff at 200 a stem at 50 lies at 250, inside a band from 240 to 300. Voice -1 accepts every
    // voice.
    const bool inside = found && left > band.left && left < band.right &&
                        (voice == -1 || voice == (RecU8(r, kStemVoiceOffset) & 0x3F));
    if (inside)
      r->m_bFlags |= kRecordSelected;
    else
      r->m_bFlags &= ~kRecordSelected;
    return true;
  });
  return 0;
}

// Clears the row's whole staff, not one measure. The result is 1 plus the number of records
// cleared, columns and continuations included, although these add nothing to the area. The bits of
// system and page stay, since other staves may still hold a selection.
int ClearMeasureSelection(CScoreContext& context, int row, Rect* out) {
  StaffBlock* block = context.GetStaffBlock(row);
  RectUnion area;
  int cleared = 1;
  if (block) {
    WalkRecords(block, 0, [&](int, SymbolRecord* r) {
      if (!(r->m_bFlags & kRecordSelected)) return true;
      r->m_bFlags &= ~kRecordSelected;
      ++cleared;
      if (!IsContinuationTag(r->m_dwTag) && !IsColumnTag(r->m_dwTag)) area.Add(RecordRect(r));
      return true;
    });
    // The staff holds no selected record any more.
    block->m_bFlags &= uint8_t(~0x80);
  }
  // Testing any also covers a missing staff: nothing was added then, so block is not touched.
  if (out) *out = area.any ? Offset(area.r, block->m_rcStaff.left, block->m_rcStaff.top) : Rect{};
  return cleared;
}

// Selects column records, not the notes themselves, below or above a curve of the row's staff. The
// result is 1 plus the number of columns.
int SelectCurveNotes(CScoreContext& context, int row, int offset, Rect* out) {
  StaffBlock* block = context.GetStaffBlock(row);
  const SymbolRecord* curve = RecordAt(block, offset);
  RectUnion area;
  if (out) *out = Rect{};
  // The four points take bytes 22 to 37, so a record shorter than 38 would be read past its end.
  if (!curve || curve->m_nLength < 38) return 1;
  // The columns whose x range meets the curve's span from its first to its last point.
  int x0 = RecI16(curve, 22), x3 = RecI16(curve, 34);
  // A curve may be stored from right to left; the range test needs the smaller x first.
  if (x0 > x3) std::swap(x0, x3);
  int selected = 1;
  WalkRecords(block, 0, [&](int, SymbolRecord* r) {
    if (!IsColumnTag(r->m_dwTag)) return true;
    const Rect16 b = r->m_rcBounds;
    // Both sides are in staff coordinates, so nothing is shifted. For a curve from 120 to 260 a
    // column from 250 to 280 is selected and one starting at 261 is not.
    if (b.right < x0 || b.left > x3) return true;
    r->m_bFlags |= kRecordSelected;
    ++selected;
    area.Add(RecordRect(r));
    return true;
  });
  if (area.any) {
    // FixTupletSelection skips staves without this bit, so it has to go with the record bits.
    block->m_bFlags |= kWhole;
    if (out) *out = Offset(area.r, block->m_rcStaff.left, block->m_rcStaff.top);
  }
  return selected;
}

}  // namespace vuvoze
