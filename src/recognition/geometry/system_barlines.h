#pragma once
// Barlines of systems whose staves are joined by barlines, found once for the whole system
// from its merged space-barlines, and the thin or thick weight of every barline of a system
// by a vote over its staves.
//
// A merged space-barline becomes record r of every staff of the system at the same index r
// when it is found as a bar on the staves, agrees across them and ends or goes on into the
// gaps as the staves' connections say. Those staves are then marked as built, and the
// per-staff search passes them over.

#include "recognition/geometry/barline_context.h"

namespace vuvoze {

// Every staff's block count becomes 1 (on a page of two staves or more) and the systems
// joined by space-barlines get their barlines.
void BuildConnectedSystems(BarlineContext& c);
// The barlines of the staves first .. end - 1 from the merged list of the first staff. mode
// 0 marks the staves as built; mode 1 does not (the per-staff search rewrites them).
void BuildSystemBarlines(BarlineContext& c, int first, int end, int mode);
// Merged space-barline k of the first staff as record r of every staff of the system, when it
// holds (yRef: the first staff's top line at the first merged space-barline's x).
void BuildBarlineFromSpaceBarline(BarlineContext& c, int k, int first, int end, int yRef, int mode);
// Whether the bar rectangle of the current staff ends at its top (bottom) as it should, or
// runs on into the joined gap; 1 or 0.
int CheckBarTop(BarlineContext& c, const Box& rect);
int CheckBarBottom(BarlineContext& c, const Box& rect);
// Every barline of the staves first .. end - 1 gets class 2 or 4 by a vote over the widths.
void ClassifyBarlineWeights(BarlineContext& c, int first, int end);

}  // namespace vuvoze
