#pragma once
// Long runs: the horizontal line pieces that cross the middle of the page, the first half of
// staff detection. Found from the row runs in a window around the page centre, followed out
// to their real ends, filtered by length, merged where several rows belong to one line and
// weeded of isolated pieces. The order of the calls is staff detection's (staff_detect.h).

#include <cstdint>

#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

class CRecogPage;

// The row-group test at row d: the rows d, d + 1, ... that hold a line in the window
// x0 .. x0 + 2m (with side windows m wide) open one long run in `table` (at most `maxRuns`),
// whose ends are then sought beyond the window. Returns the rows used; *pOpened tells whether
// a run was opened; -1 when the table would overflow (its count is then 0).
int RowGroupTest(const CRecogPage& page, int d, int x0, int m, LongRunTable* table, int maxRuns, bool* pOpened);

// The long runs of the page: the header count (> 0), 0 when none, -1 when more than
// kMaxLongRuns would be needed (the count is then 0).
int16_t FindLongRuns(const CRecogPage& page, LongRunTable* table);
// Follows the ends of every long run outwards: sides 1 right, 2 left, 3 both. 1 when an end
// moved (the mean length is then recomputed).
int16_t ReachEnds(const CRecogPage& page, LongRunTable* table, int sides);
// Keeps the long runs longer than limit, in order.
void DropShortRuns(LongRunTable* table, int limit);
// The line spacing suggested by the distances of long neighbouring runs, 0 when none.
int EstimateLineSpacing(const CRecogPage& page, const LongRunTable* table);
// Merges runs that lie on one line (keeping the longer); the new count.
int MergeLongRuns(const CRecogPage& page, LongRunTable* table);
// Estimates the spacings of the page and drops runs far from every other; the new count.
int GroupLongRuns(const CRecogPage& page, LongRunTable* table);

// The mean length: the sum of the runs' lengths divided by the count (header counted).
void UpdateMeanLength(LongRunTable* table);

}  // namespace vuvoze
