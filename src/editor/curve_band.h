#pragma once
// Cubic Bezier curves drawn as bands: ties, slurs and curved tuplet brackets are thickest in
// the middle and taper toward both ends. Also the curve's y at an x, a hit test, and the
// rounding that carries its error from step to step.
//
// A curve is four points: P0 and P3 its ends, P1 and P2 its inner control points (device
// coordinates of the page when drawing; any one system otherwise). Its inner points are made
// from the ends by CalcBezierControlPoints (default_curve.h).

#include <QColor>

#include "platform/core/geometry.h"

namespace vuvoze {

class CDrawContext;

// The integer nearest to value + *carried (0 without it), chosen between the truncation of
// value and that plus one; *carried becomes chosen - value, so that consecutive calls spread
// the rounding.
int RoundToNearest(double value, double* carried);
// -1, 0 or 1.
int SignOf(double value);

// The number of steps a curve is evaluated in for a thickness or tolerance: 20 per unit, at
// least 100.
int CurveSteps(int thickness);

// Draws the band in the colour: thickness 1 is a hairline along the curve; a thicker band is
// 0.3125 x thickness wide at its start, grows to the full thickness over the middle fifth and
// closes to a point at P3. fill: a filled band; otherwise its two edges only (a curve being
// reshaped). 1 when drawn; 0 without a context or points, for a thickness below 1, or when the
// ends coincide.
int DrawCurveBand(CDrawContext* dc, const Point* points, int thickness, bool fill, QColor colour);

// The curve's y at x: the mean of the two samples around x when they are at most one unit
// apart in x, else the interpolation between them; P0's y when the ends coincide or x lies
// outside the curve.
int CurveYAtX(int x, const Point* points, int thickness);

// 1 when the point lies within the tolerance of the curve (vertically, at its x), else 0; 0
// for no points, a tolerance below 1 or coinciding ends.
int HitTestCurve(Point point, const Point* points, int tolerance);

}  // namespace vuvoze
