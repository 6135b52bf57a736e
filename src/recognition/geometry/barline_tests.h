#pragma once
// Whether a dark column run of a staff band is a barline: the geometric tests of a candidate.
//
// A barline spans the staff from its top line to its bottom line, stands clear of its
// neighbourhood (a stem carries a head and sticks out of the staff; a letter or an accidental
// is short) and is one or two line thicknesses wide (thin) or more (thick). The tests check
// these on column and row profiles of small rectangles around the candidate.
//
// Classes (answer and record flags): 0 rejected, 1 uncertain weight, 2 thin, 4 thick. The
// tests read the table's current staff; c.why names the step that rejected a candidate.

#include "recognition/geometry/barline_context.h"

namespace vuvoze {

// Run i of the run list (pair index) on the current staff, for the staves of a system of two
// or more staves. r is the record's index in the staff's block (record r - 1 is the previous
// bar when r > 1); tol the width allowance (sp + lvl / 8); *rec receives the bar found. A bar
// within u of the previous record answers 0 and leaves the flags alone (the same bar again).
int TestBarlineInSystem(BarlineContext& c, int i, int r, int tol, BarlineRecord* rec);
// The same for a staff that forms a system alone.
int TestBarlineSingleStaff(BarlineContext& c, int i, int r, int tol, BarlineRecord* rec);

// The later checks of the tests on a bar rectangle already known (the system barlines):
// -1 the bar continues beyond the staff, 0 rejected, else a positive class.
int VerifyBarline(BarlineContext& c, const StaveEntry& staff, const Box& rect, int tol);
// The surroundings of a bar: 1 accepted, 0 rejected, -1 and -2 rejected because they are dark.
int TestBarNeighbourhood(BarlineContext& c, const StaveEntry& staff, const Box& rect, int tol);

}  // namespace vuvoze
