#include "editor/score_layout.h"

#include <vector>

#include "editor/column_walk.h"
#include "store/row_guards.h"
#include "store/staff_block.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/symbol_cursor.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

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
  return count;
}

int LayoutScoreChords(CStoreContext& context, const ChordLayoutOptions& options) {
  ScoreHeader* h = context.GetScore();
  if (!h) return -1;
  CRowPosition keep(&context, kEditRow, true);
  int staves = 0;
  const int parts = GetPartCount(h);
  for (int part = 0; part < parts; ++part) {
    LeaveToHeader(h, kEditRow);
    if (!GoToPart(h, kEditRow, part)) continue;
    const int pages = GetPageCount(h, kEditRow);
    for (int page = 0; page < pages; ++page) {
      LeavePage(h, kEditRow);
      if (!GoToPage(h, kEditRow, page)) continue;
      const int systems = GetSystemCount(h, kEditRow);
      for (int system = 0; system < systems; ++system) {
        LeaveSystem(h, kEditRow);
        if (!GoToSystem(h, kEditRow, system)) continue;
        const int count = GetStaffCount(h, kEditRow);
        for (int staff = 0; staff < count; ++staff) {
          LeaveStaff(h, kEditRow);
          if (!GoToStaff(h, kEditRow, staff)) continue;
          if (LayoutStaffChords(context, kEditRow, true, kChordModeAuto, 0, options) < 0) return -1;
          ++staves;
        }
      }
    }
  }
  return staves;
}

}  // namespace vuvoze
