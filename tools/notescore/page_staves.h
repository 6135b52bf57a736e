#pragma once
// A walk over the staves of one page of a score, numbered over the page from 0 as the page
// generator numbers them, with each staff's origin (the page point its records are measured
// from).

#include <functional>

#include "store/rect16.h"
#include "store/score_blocks.h"

namespace vuvoze::notescore {

// Calls f(pageStaff, origin, row) with the row entered on each staff of the page in turn; the
// row is left at the header afterwards.
void ForEachPageStaff(ScoreHeader* h, int row, int part, int page,
                      const std::function<void(int pageStaff, const Rect16& origin)>& f);

}  // namespace vuvoze::notescore
