#pragma once
// Square brackets and curly braces at the start of a system: the strokes of the strip left
// of each staff and of the gap strip between two staves of a system, told apart by the shape
// of their height profiles, into the staves' bracket and brace flags (4: grouped with the
// staff below, 8: with the staff above).

#include "recognition/geometry/barline_context.h"

namespace vuvoze {

// A stroke list: up to four strokes as (left entry, right entry) pairs written from the end
// towards the start (the stroke found first in entries 8 and 9, the next in 6 and 7, ...).
// Entry 0 is the list's start, the first entry that counts as a stroke (0 while none does).
// A left entry is the column just left of its stroke, a right entry its rightmost column.
struct StrokeList {
  int16_t e[10] = {};
};
constexpr int kFreshStrokeList = 10;

// Clears and sets the bracket and brace flags of every staff; 1.
int FindSystemBraces(BarlineContext& c);
// Scans the profile P of rect (page columns rect.left ..) leftwards from page column start
// for strokes of at least threshold, into the list from position *pos on (kFreshStrokeList
// for a fresh list); *pos becomes the first used entry. Returns 1.
int FindStrokeEdges(StrokeList* list, const int16_t* P, int* pos, const Box& rect, int start, int threshold);
// Whether the height profile Q of a stroke in a rectangle of height n has the shape of a
// brace half (the strip beside a staff) or of a brace's middle (the gap between two staves).
int IsBraceArc(int u, int n, const int16_t* Q);
int IsBraceJoin(int u, int n, const int16_t* Q);

}  // namespace vuvoze
