#include "scorecontext/default_curve.h"

#include <cmath>

namespace vuvoze {
namespace {

constexpr double kApexRise = 0.4;      // apex distance from the chord, as a part of it
constexpr double kRoundReach = 130.0;  // units over which a slur's arc rises
constexpr double kFlatReach = 140.0;   // the same for the flatter ties
constexpr double kRoundLimit = 0.5;    // largest fraction of the way to the apex
constexpr double kFlatLimit = 0.6;
constexpr double kFlatFloor = 0.1;  // flat curves: fractions above this are compressed
constexpr double kFlatSlope = 0.4444444444444445;

// The truncation of v, plus one when v lies at least as near to the next integer up; so
// positive values round half up and negative ones are truncated, as the design computes it.
int RoundTowardNext(double v) {
  const double t = std::trunc(v);
  return int(v - t >= std::fabs(v - (t + 1)) ? t + 1 : t);
}

}  // namespace

int CalcBezierControlPoints(Point points[4], int flag) {
  const Point p0 = points[0];
  const Point p3 = points[3];
  if (p0.x == p3.x && p0.y == p3.y) return 0;
  const int dx = p3.x - p0.x;
  const int dy = p3.y - p0.y;
  const int hx = (p0.x + p3.x) / 2 + RoundTowardNext(kApexRise * dy);
  const int hy = (p0.y + p3.y) / 2 - RoundTowardNext(kApexRise * dx);
  const double chord = std::sqrt(double(dx) * dx + double(dy) * dy);
  double t = (flag ? kFlatReach : kRoundReach) / chord;
  double limit = kRoundLimit;
  if (flag) {
    if (t > kFlatFloor && t < 1) t = (t - kFlatFloor) * kFlatSlope + kFlatFloor;
    limit = kFlatLimit;
  }
  if (t >= limit) t = limit;
  points[1] = {int(p0.x + t * (hx - p0.x)), int(p0.y + t * (hy - p0.y))};
  points[2] = {int(p3.x + t * (hx - p3.x)), int(p3.y + t * (hy - p3.y))};
  return 1;
}

bool ComputeDefaultCurve(Point e1, Point e2, bool below, bool tie, Point* k1, Point* k2) {
  *k1 = e1;
  *k2 = e2;
  // The apex lies to the left of the direction of travel, which is above it in page
  // coordinates when travelling right: a curve below its ends is computed leftwards.
  const bool reverse = (below && e1.x < e2.x) || (!below && e2.x < e1.x);
  Point p[4] = {reverse ? e2 : e1, {}, {}, reverse ? e1 : e2};
  if (!CalcBezierControlPoints(p, tie ? kCurveFlat : kCurveRound)) return false;
  *k1 = reverse ? p[2] : p[1];
  *k2 = reverse ? p[1] : p[2];
  return true;
}

}  // namespace vuvoze
