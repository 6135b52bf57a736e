/*
 * Lists and counts the chord columns of one staff, so that a caller can find a column again after
 * its byte offset has changed. The other column functions run on ForEachColumn, which visits
 * columns in record order and stops at the staff end. Take ColumnOrdinal before an edit and pass
 * the result to NthColumn afterwards; this works as long as the number of columns before it is
 * unchanged.
 */
#include "editor/column_walk.h"

#include "store/staff_block.h"
#include "store/store_context.h"
#include "store/symbol_cursor.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

// Calls f(offset, record) for every chord column of the staff until f returns false.
template <typename F>
void ForEachColumn(CStoreContext& context, int row, F f) {
  CSymbolCursor walk(&context, row, -1);
  for (int at = walk.Next(); at >= 0; at = walk.Next()) {
    const SymbolRecord* r = walk.GetRecord();
    if (!r || r->m_dwTag == kTagStaffEnd) return;
    if (IsColumnTag(r->m_dwTag) && !f(at, r)) return;
  }
}

}  // namespace

int StaffBytesUsed(CStoreContext& context, int row) {
  ScoreHeader* h = context.GetScore();
  const StaffBlock* sb = h && row >= 0 && row < kCursorRows ? h->m_aRow[row].m_pStaff : nullptr;
  return sb ? sb->m_nUsed : -1;
}

std::vector<int> StaffColumns(CStoreContext& context, int row, bool all) {
  std::vector<int> columns;
  ForEachColumn(context, row, [&](int at, const SymbolRecord* r) {
    if (all || (r->m_bFlags & kRecordSelected)) columns.push_back(at);
    return true;
  });
  return columns;
}

int ColumnOrdinal(CStoreContext& context, int row, int offset) {
  int before = 0;
  // The increment yields a nonzero value, so the walk continues while columns lie before the
  // offset and stops at the first one at or past it. The offset need not be that of a column.
  ForEachColumn(context, row, [&](int at, const SymbolRecord*) { return at < offset && ++before; });
  return before;
}

int NthColumn(CStoreContext& context, int row, int ordinal) {
  int found = -1, seen = 0;
  ForEachColumn(context, row, [&](int at, const SymbolRecord*) {
    // Counting starts at 0, so ordinal 0 is the first column; a negative ordinal matches nothing
    // and gives -1.
    if (seen++ == ordinal) found = at;
    return found < 0;
  });
  return found;
}

}  // namespace vuvoze
