#pragma once
// Space-barlines: the strokes in the white gap between two staves of a system that tell
// which staves their barlines join, and the merge of a system's strokes into one list in the
// frame of its first staff.
//
// Block s of the space-barline table holds the strokes of the gap above staff s (records
// 1 .. count-1 by x) with a code in the flags: 1 narrow partial stroke, 2 full-height thin
// stroke or broad partial one, 3 partial stroke on a wide run, 4 full-height thick stroke,
// 5 partial stroke of inconsistent widths, 6 partial stroke of another shape, 0x20 a
// bracket or brace stroke left of the staff start. After the merge the block of a system's
// first staff holds the system's merged list (flags 4).

#include "recognition/geometry/barline_context.h"

namespace vuvoze {

// Codes of TestSpaceBarline.
constexpr int kSpaceNarrowPartial = 1;
constexpr int kSpaceThin = 2;
constexpr int kSpaceWidePartial = 3;
constexpr int kSpaceThick = 4;
constexpr int kSpaceUneven = 5;
constexpr int kSpaceOtherShape = 6;

// The search of the gap above staff s (s >= 1), into block s of the space-barline table;
// marks the staves joined when two or more records are kept. Uses the band buffer.
void FindSpaceBarlines(BarlineContext& c, int s);
// Run i of the run list in the gap above the current staff: its code, the stroke into *rec
// (when it gets past the first checks). sp is the current staff's line spacing.
int TestSpaceBarline(BarlineContext& c, int i, int r, int sp, BarlineRecord* rec);
// Merges every system's space-barlines into the block of its first staff and writes the
// staves' alignment words (drift in columns per row, offsets, mode).
void MergeSystemSpaceBarlines(BarlineContext& c);

// Where page x at row y of staff t lies in the frame of its system's first staff (x0, y0 of
// its first sample's top line less a unit = yRef), by the system's alignment mode. Never
// divides by zero: a level staff (drift 0) or a staff of no width maps x to itself.
int MapToSystemFrame(const StaveEntry& t, int mode, int x, int y, int yRef);
// The inverse direction: where a bar at page x of the first staff's frame is predicted on
// staff t, whose lines there have top line y1 and x xl (the lines' x).
int PredictOnStaff(const StaveEntry& t, int mode, int x, int y1, int xl, int yRef);

}  // namespace vuvoze
