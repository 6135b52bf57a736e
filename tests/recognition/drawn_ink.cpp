/*
 * Keeps a drawing as two lists of pixel predicates, ink and erasures, which the chained drawing
 * calls append to and which run only when a pixel is queried. DrawInk passes that query to the
 * page builder.
 */
#include "drawn_ink.h"

#include <algorithm>
#include <cmath>

#include "recog_test_util.h"

namespace vuvoze::test {

Ink& Ink::Box(int x0, int y0, int x1, int y1) {
  m_shapes.push_back([=](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
  return *this;
}

Ink& Ink::Band(int x0, int y0, int x1, double slope, int thickness) {
  m_shapes.push_back([=](int x, int y) {
    if (x < x0 || x >= x1) return false;
    // Floor keeps the rounding even below zero: at slope -0.25, three columns in, -0.25 floors to
    // -1, where a bare int cast would give 0.
    const int top = y0 + int(std::floor((x - x0) * slope + 0.5));
    return y >= top && y < top + thickness;
  });
  return *this;
}

Ink& Ink::Stroke(int xa, int ya, int xb, int yb, double width) {
  m_shapes.push_back([=](int x, int y) {
    const double dx = xb - xa, dy = yb - ya, len2 = dx * dx + dy * dy;
    // A segment of zero length keeps t at 0, avoiding a division by zero, and draws a disc.
    double t = len2 > 0 ? ((x - xa) * dx + (y - ya) * dy) / len2 : 0;
    // Clamping to the end points rounds the stroke's ends.
    t = std::clamp(t, 0.0, 1.0);
    const double ex = xa + t * dx - x, ey = ya + t * dy - y;
    return ex * ex + ey * ey <= width * width / 4;
  });
  return *this;
}

Ink& Ink::Disc(int cx, int cy, double r) {
  m_shapes.push_back([=](int x, int y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
  return *this;
}

Ink& Ink::HalfRing(int cx, int cy, double r0, double r1, bool upper) {
  m_shapes.push_back([=](int x, int y) {
    // The centre row belongs to both halves.
    if (upper ? y > cy : y < cy) return false;
    const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return d2 >= r0 * r0 && d2 <= r1 * r1;
  });
  return *this;
}

Ink& Ink::Erase(int x0, int y0, int x1, int y1) {
  m_erased.push_back([=](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
  return *this;
}

bool Ink::operator()(int x, int y) const {
  // Erasures are tested first, so they win even over shapes added later.
  for (const auto& s : m_erased)
    if (s(x, y)) return false;
  for (const auto& s : m_shapes)
    if (s(x, y)) return true;
  return false;
}

bool DrawInk(int width, int height, const Ink& ink) {
  return BuildRunsOnly(DrawnPage(width, height, [&](int x, int y) { return ink(x, y); }));
}

}  // namespace vuvoze::test
