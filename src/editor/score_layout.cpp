#include "editor/score_layout.h"

#include <algorithm>
#include <vector>

#include "editor/column_walk.h"
#include "editor/curve_layout.h"
#include "editor/system_walk.h"
#include "store/row_guards.h"
#include "store/staff_block.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/symbol_cursor.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

constexpr int kSlurIdByte = 16;
constexpr int kCurvePointsByte = 22;

// A slur of the staff being laid out: its two records, the columns under it and whether one of
// them was laid out.
struct TrackedSlur {
  uint16_t id = 0;
  int begin = -1;
  int end = -1;
  int side = 0;  // 1 below, -1 above
  Rect chords{};
  bool spanned = false;
  bool reshape = false;
};

// The side a stored slur bends to, from its control points P0, P1 and P3: below when P1 lies
// on the clockwise side of the chord P0-P3.
int StoredSide(const SymbolRecord* r) {
  auto coord = [r](int i) { return int(RecI16(r, kCurvePointsByte + 2 * i)); };
  const int x0 = coord(0), y0 = coord(1), x1 = coord(2), y1 = coord(3), x3 = coord(6), y3 = coord(7);
  return (y3 - y0) * (x1 - x0) - (y1 - y0) * (x3 - x0) < 0 ? 1 : -1;
}

}  // namespace

int ReshapeSlursOver(CStoreContext& context, int row, const std::function<bool(int, const SymbolRecord*)>& laid) {
  std::vector<TrackedSlur> slurs;
  CSymbolCursor walk(&context, row, -1);
  for (int at = walk.Next(); at >= 0; at = walk.Next()) {
    const SymbolRecord* r = walk.GetRecord();
    if (!r || r->m_dwTag == kTagStaffEnd) break;
    if (r->m_dwTag == kTagSlur && r->m_nLength > kCurvePointsByte + 16) {
      TrackedSlur t;
      t.id = RecU16(r, kSlurIdByte);
      t.begin = at;
      t.side = StoredSide(r);
      slurs.push_back(t);
    } else if (r->m_dwTag == kTagSlurEnd && r->m_nLength > kSlurIdByte + 1) {
      for (TrackedSlur& t : slurs)
        if (t.end < 0 && t.id == RecU16(r, kSlurIdByte)) {
          t.end = at;
          break;
        }
    } else if (IsColumnTag(r->m_dwTag)) {
      Rect box;
      r->m_rcBounds.ToRect(&box);
      const bool laidOut = laid(at, r);
      for (TrackedSlur& t : slurs) {
        if (t.end >= 0) continue;
        if (!t.spanned) t.chords = box;
        t.chords = {std::min(t.chords.left, box.left), std::min(t.chords.top, box.top),
                    std::max(t.chords.right, box.right), std::max(t.chords.bottom, box.bottom)};
        t.spanned = true;
        t.reshape |= laidOut;
      }
    }
  }
  for (const TrackedSlur& t : slurs)
    if (t.reshape && t.end >= 0 && ShapeSlur(context, row, t.begin, t.end, t.chords, t.side, nullptr, nullptr) < 0)
      return -1;
  return 0;
}

namespace {

// Shapes again every slur over a column that was laid out: every column when `all`, else the
// selected ones.
int ReshapeSlurs(CStoreContext& context, int row, bool all) {
  return ReshapeSlursOver(context, row,
                          [all](int, const SymbolRecord* r) { return all || (r->m_bFlags & kRecordSelected); });
}

}  // namespace

int LayoutStaffChords(CStoreContext& context, int row, bool all, int mode, int arrangement,
                      const ChordLayoutOptions& options) {
  context.GetScore();
  // The columns are found first and laid out from the last to the first: a column's layout
  // may remove its arpeggio, which moves the records after it. A beam group laid out with a
  // column lays out its other columns too, earlier ones among them: when the staff's size
  // changed, the columns are found again (a layout never adds or removes a column).
  std::vector<int> columns = StaffColumns(context, row, all);
  int count = 0;
  for (size_t i = columns.size(); i-- > 0;) {
    const int used = StaffBytesUsed(context, row);
    // A group is laid out once, from its first column (the last one the walk reaches), when
    // every column is laid out: its layout lays out all of its columns again anyway.
    int column = all ? LayoutChordColumn(context, columns[i], mode, row, arrangement, options)
                     : LayoutChord(context, columns[i], mode, row, arrangement, options);
    if (column < 0) return -1;
    if (all && mode != kChordModeMeasureOnly && LayoutColumnGroups(context, row, column, mode, true, options) < 0)
      return -1;
    ++count;
    if (StaffBytesUsed(context, row) != used) columns = StaffColumns(context, row, all);
  }
  if (count > 0 && ReshapeSlurs(context, row, all) < 0) return -1;
  return count;
}

int LayoutScoreChords(CStoreContext& context, int mode, const ChordLayoutOptions& options) {
  ScoreHeader* h = context.GetScore();
  if (!h) return -1;
  CRowPosition keep(&context, kEditRow, true);
  int staves = 0;
  bool failed = false;
  const int parts = GetPartCount(h);
  for (int part = 0; part < parts && !failed; ++part) {
    ForEachStaffOfPart(context, kEditRow, part, [&] {
      if (failed) return;
      if (LayoutStaffChords(context, kEditRow, true, mode, 0, options) < 0)
        failed = true;
      else
        ++staves;
    });
  }
  return failed ? -1 : staves;
}

}  // namespace vuvoze
