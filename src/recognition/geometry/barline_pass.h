#pragma once
// Barline detection of a page: the barlines of every staff into the barline table and the
// connecting strokes between the staves of a system into the space-barline table, the last
// step of the page set-up.
//
// The stages, in order (each in its own file):
//   1. the staff's column level            here              lvl of every staff
//   2. space-barline search                space_barlines.h  strokes in the gaps of systems
//   3. MergeSystemSpaceBarlines            space_barlines.h  one list per system
//   4. BuildConnectedSystems               system_barlines.h the barlines of joined systems
//   5. per-staff search                    here, barline_tests.h  candidates of each band,
//      then per system AlignSystemBarlines (score_barlines.h) and ClassifyBarlineWeights
//   6. PairBarlines                        repeat_dots.h     rejected records dropped, dots
//   7. FindSystemBraces                    system_braces.h   brackets and braces
//
// Afterwards record k of a block is the k-th barline of its staff from the left (flags 1
// uncertain, 2 thin, 4 thick, 8 system start, 0x10 repeat dots beside it).

#include "recognition/geometry/barline_context.h"

namespace vuvoze {

// Fills c's barline tables for c's staves. 1 when they were filled; 0 when the band profile
// buffer cannot be had (message 24646 "Get barlines: Not enough memory", caption "ERROR"),
// or when it cannot be given back at the end (message "Memory"; the tables are filled all
// the same).
int GetBarlines(BarlineContext& c);

// The column level of staff s (the usual black count of a column that crosses only the five
// lines), from the histogram of its band's column profile; the band profile goes to c.band.
int EstimateBandLevel(BarlineContext& c, int s);

}  // namespace vuvoze
