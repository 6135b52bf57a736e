#include "editor/score_layout.h"

#include <vector>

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
  // The columns are found first: a column's layout may remove its arpeggio, which moves the
  // records after it, so the walk goes from the last column back to the first.
  std::vector<int> columns;
  CSymbolCursor walk(&context, row, -1);
  for (int at = walk.Next(); at >= 0; at = walk.Next()) {
    const SymbolRecord* r = walk.GetRecord();
    if (!r || r->m_dwTag == kTagStaffEnd) break;
    if (IsColumnTag(r->m_dwTag) && (all || (r->m_bFlags & kRecordSelected))) columns.push_back(at);
  }
  int count = 0;
  for (auto it = columns.rbegin(); it != columns.rend(); ++it) {
    if (LayoutChord(context, *it, mode, row, arrangement, options) < 0) return -1;
    ++count;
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
