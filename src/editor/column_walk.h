#pragma once
// Finding chord columns again after a layout moved records: a column keeps its place among
// the staff's columns when an arpeggio before it is removed, though its offset changes.

#include <vector>

namespace vuvoze {

class CStoreContext;

// The bytes the row's current staff block uses; -1 without a staff.
int StaffBytesUsed(CStoreContext& context, int row);
// The offsets of the chord columns ("vrte" and "grcn") of the row's staff in record order:
// all of them, or (all false) only the selected ones.
std::vector<int> StaffColumns(CStoreContext& context, int row, bool all = true);
// How many chord columns stand before the record at `offset`.
int ColumnOrdinal(CStoreContext& context, int row, int offset);
// The offset of the column with that many columns before it; -1 when there is none.
int NthColumn(CStoreContext& context, int row, int ordinal);

}  // namespace vuvoze
