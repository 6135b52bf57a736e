#pragma once
// The editor's default curve of slurs and ties: the two inner control points of a cubic
// Bezier curve computed from its two end points.
//
// Coordinates are integers in any one system (staff units in records, device pixels when
// drawing); the rules below keep the arithmetic of the design exactly, including its
// truncations, so that curves come out the same wherever they are computed.

#include "platform/core/geometry.h"

namespace vuvoze {

// Control-point rules: 0 for slurs and tuplet curves, 1 for the flatter curves of ties.
constexpr int kCurveRound = 0;
constexpr int kCurveFlat = 1;

// Fills points[1] and points[2] from the ends points[0] and points[3]: each inner point lies
// on the way from its end towards the apex, the midpoint of the ends moved across the chord
// by 0.4 of its length (to the left of the direction from points[0] to points[3]), at a
// fraction that shrinks with the chord's length. 1; 0 (nothing written) when the ends are
// the same point.
int CalcBezierControlPoints(Point points[4], int flag);

// The control points of the default curve between the end points e1 and e2 of a slur (tie:
// false) or tie (true) that bends below (below: true) or above its ends: *k1 is the control
// point next to e1, *k2 the one next to e2. The curve is computed in the direction that
// bends it to the asked side. False, with *k1 = e1 and *k2 = e2, when the ends coincide.
bool ComputeDefaultCurve(Point e1, Point e2, bool below, bool tie, Point* k1, Point* k2);

}  // namespace vuvoze
