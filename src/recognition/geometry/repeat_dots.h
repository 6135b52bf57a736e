#pragma once
// The barline blocks cleaned of rejected candidates, and the repeat dots beside close pairs
// of bars (double barlines and repeat signs).

#include "recognition/geometry/barline_context.h"

namespace vuvoze {

// Every staff's block keeps its accepted records (flags not 0) in order; close pairs of bars
// are searched for their dots: thick then thin (a repeat's start) on the thin bar's right,
// thin then thick (its end) on the thin bar's left, two thick or two close thin bars on
// both sides. A thick bar between two thin ones is shared by both pairs.
void PairBarlines(BarlineContext& c);
// Two dots in the second and third spaces of the current staff beside record k of block
// (dir +1 right of it, -1 left of it), the first and fourth spaces empty: 1, and flag 0x10 is
// set; else 0. pairClass is 6 (thin and thick), 4 (two thick) or 2 (two thin).
int FindRepeatDots(BarlineContext& c, BarlineBlock& block, int k, int dir, int pairClass);

}  // namespace vuvoze
