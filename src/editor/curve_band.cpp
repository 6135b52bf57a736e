/*
 * Draws a cubic curve as a tapering band and answers where it lies at an x and whether a point is
 * close to it. All three jobs run CurveSampler over the four points, with CurveSteps setting how
 * finely, except that a band of thickness 1 goes straight to the painter as a Bezier. Drawing
 * offsets each sample to both sides along the normal, while the two queries look for neighbouring
 * samples that enclose the x.
 */
#include "editor/curve_band.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gfx/draw_context.h"

namespace vuvoze {
namespace {

constexpr int kStepsPerUnit = 20;
constexpr int kMinSteps = 100;
constexpr double kWidthGrowth = 1.25;  // the band's width, in thicknesses, at its fullest before the cap
constexpr double kWidthCap = 0.8;      // the part of the growth reached over the middle fifth
constexpr double kShortestTangent = 0.0001;

// Samples of the cubic at N + 1 evenly spaced parameters by forward differences, with the
// tangent (the first difference) at each.
struct CurveSampler {
  // Turns the points into polynomial coefficients and derives the first, second and third
  // differences for a step of 1/n, after which a sample costs only additions. The step count must
  // be positive.
  CurveSampler(const Point* p, int steps) : n(steps) {
    const double h = 1.0 / n, h2 = h * h, h3 = h2 * h;
    double cx = 3.0 * (p[1].x - p[0].x), cy = 3.0 * (p[1].y - p[0].y);
    double bx = 3.0 * (p[2].x - 2.0 * p[1].x + p[0].x), by = 3.0 * (p[2].y - 2.0 * p[1].y + p[0].y);
    double ax = p[3].x - 3.0 * p[2].x + 3.0 * p[1].x - p[0].x, ay = p[3].y - 3.0 * p[2].y + 3.0 * p[1].y - p[0].y;
    x = p[0].x;
    y = p[0].y;
    d1x = ax * h3 + bx * h2 + cx * h;
    d1y = ay * h3 + by * h2 + cy * h;
    d2x = 6 * ax * h3 + 2 * bx * h2;
    d2y = 6 * ay * h3 + 2 * by * h2;
    d3x = 6 * ax * h3;
    d3y = 6 * ay * h3;
  }
  // Moves to the next sample; (tx, ty) is the step taken.
  void Step() {
    // The order matters: the position takes the current first difference before that is advanced
    // by the second, and the second before it is advanced by the third.
    tx = d1x;
    ty = d1y;
    x += d1x;
    y += d1y;
    d1x += d2x;
    d1y += d2y;
    d2x += d3x;
    d2y += d3y;
  }
  int n;
  double x, y, tx = 0, ty = 0;
  double d1x, d1y, d2x, d2y, d3x, d3y;
};

bool SameEnds(const Point* p) { return p[0].x == p[3].x && p[0].y == p[3].y; }

}  // namespace

int RoundToNearest(double value, double* carried) {
  const double t = std::trunc(value);
  const double sum = value + (carried ? *carried : 0.0);
  const double chosen = std::fabs(sum - (t + 1)) <= std::fabs(sum - t) ? t + 1 : t;
  if (carried) *carried = chosen - value;
  return int(chosen);
}

int SignOf(double value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

// Thicknesses up to 5 share the floor of 100 steps; 6 gives 120.
int CurveSteps(int thickness) { return std::max(kStepsPerUnit * thickness, kMinSteps); }

int DrawCurveBand(CDrawContext* dc, const Point* points, int thickness, bool fill, QColor colour) {
  if (!dc || !dc->Painter() || !points || thickness < 1 || SameEnds(points)) return 0;
  QPainter* painter = dc->Painter();
  if (thickness == 1) {
    CPenSelector pen(*dc, Qt::SolidLine, 0, colour);
    // The previous smoothing state is kept and put back after the curve is drawn.
    const bool smooth = dc->SetSmoothing(true);
    dc->PolyBezier(points, 4);
    dc->SetSmoothing(smooth);
    return 1;
  }
  const int n = CurveSteps(thickness);
  const double half = n / 2.0;
  CurveSampler c(points, n);
  std::vector<QPointF> left, right;
  left.reserve(size_t(n) + 1);
  right.reserve(size_t(n) + 1);
  for (int i = 0; i <= n; ++i) {
    if (i > 0) c.Step();
    // The tangent at the start is the first step's.
    double tx = i > 0 ? c.tx : c.d1x, ty = i > 0 ? c.ty : c.d1y;
    const double length = std::sqrt(tx * tx + ty * ty);
    // Both edges end on the exact P3, which closes the band and avoids the rounding the sampler
    // has added up. It comes before the tangent test, so neither edge list is ever empty when
    // front() is read.
    if (i == n) {
      left.emplace_back(points[3].x, points[3].y);
      right.emplace_back(points[3].x, points[3].y);
      break;
    }
    // A sample with almost no tangent has no usable normal and would lead to a division by about
    // zero, so it is left out.
    if (length < kShortestTangent) continue;
    // For thickness 8, n is 160 and half is 80. Up to i = 20 the factor is 20/80, giving a width
    // of 8 x 1.25 x 0.25 = 2.5; at i = 40 it is 5, and from i = 64 to 96 the cap of 0.8 holds it
    // at 8.
    const double w =
        thickness * kWidthGrowth * std::min(kWidthCap, std::max(n / 8.0, half - std::fabs(half - i)) / half);
    const double nx = -ty / length * w / 2, ny = tx / length * w / 2;
    left.emplace_back(c.x + nx, c.y + ny);
    right.emplace_back(c.x - nx, c.y - ny);
  }
  QPainterPath path;
  path.moveTo(left.front());
  for (size_t i = 1; i < left.size(); ++i) path.lineTo(left[i]);
  if (fill) {
    // Going back along the right edge from P3 makes one outline that closes at the start.
    for (size_t i = right.size(); i-- > 0;) path.lineTo(right[i]);
    path.closeSubpath();
  } else {
    QPainterPath other;
    other.moveTo(right.front());
    for (size_t i = 1; i < right.size(); ++i) other.lineTo(right[i]);
    path.addPath(other);
  }
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  if (fill)
    painter->fillPath(path, colour);
  else
    painter->strokePath(path, QPen(colour, 0));
  painter->restore();
  return 1;
}

// Returns the first crossing counted from P0 if the curve passes the x more than once. The
// thickness only sets the number of steps.
int CurveYAtX(int x, const Point* points, int thickness) {
  if (!points || SameEnds(points)) return points ? points[0].y : 0;
  CurveSampler c(points, CurveSteps(thickness));
  double px = c.x, py = c.y;
  for (int i = 1; i <= c.n; ++i) {
    c.Step();
    const int a = SignOf(x - px), b = SignOf(x - c.x);
    // Differing signs mean that x lies between the two samples, and a zero means that it falls on
    // one. Between (10,40) and (14,48), x = 11 gives 40 + 8 x 1/4 = 42.
    if (a != b || a == 0 || b == 0) {
      if (std::fabs(c.x - px) <= 1) return int(std::lround((py + c.y) / 2));
      return int(std::lround(py + (c.y - py) * (x - px) / (c.x - px)));
    }
    px = c.x;
    py = c.y;
  }
  return points[0].y;
}

// Unlike CurveYAtX, the search goes on after a crossing that misses, so another branch of the
// curve at the same x can still be hit. The tolerance also sets the number of steps.
int HitTestCurve(Point point, const Point* points, int tolerance) {
  if (!points || tolerance < 1 || SameEnds(points)) return 0;
  CurveSampler c(points, CurveSteps(tolerance));
  double px = c.x, py = c.y;
  for (int i = 1; i <= c.n; ++i) {
    c.Step();
    const int a = SignOf(point.x - px), b = SignOf(point.x - c.x);
    if (a != b || a == 0 || b == 0) {
      // On a steep stretch the interpolation would divide by almost nothing, so the point's y is
      // tested against the samples and the span between them.
      if (std::fabs(c.x - px) <= 1) {
        const double lo = std::min(py, c.y), hi = std::max(py, c.y);
        if (std::fabs(point.y - py) <= tolerance || std::fabs(point.y - c.y) <= tolerance ||
            (point.y >= lo && point.y <= hi))
          return 1;
      } else if (std::fabs(point.y - (py + (c.y - py) * (point.x - px) / (c.x - px))) <= tolerance) {
        return 1;
      }
    }
    px = c.x;
    py = c.y;
  }
  return 0;
}

}  // namespace vuvoze
