/*
 * Edits and reads a curve held as a vector of points in ascending x. The lookups search by that
 * order and RemoveRange stops early because of it, so code that writes x through GetPointPtr or
 * m_Points must preserve it. The tolerance decides when two positions count as the same point.
 */
#include "scorecontext/controller_points.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vuvoze {

// Growing appends points with x 0, which can break the order until the caller fills them in.
void CGrCtPointList::SetSize(int n) { m_Points.resize(size_t(n < 0 ? 0 : n)); }

void CGrCtPointList::SetRanges(double minX, double maxX, int32_t minValue, int32_t maxValue) {
  m_dMinX = minX;
  m_dMaxX = maxX;
  m_nMinValue = minValue;
  m_nMaxValue = maxValue;
}

double CGrCtPointList::GetX(int i) const { return i >= 0 && i < GetSize() ? m_Points[size_t(i)].x : 0; }

bool CGrCtPointList::IsFixed(int i) const {
  return i >= 0 && i < GetSize() && (m_Points[size_t(i)].flags & kPointOriginMask) != 0;
}

GrCtPoint CGrCtPointList::GetPoint(int i) const { return i >= 0 && i < GetSize() ? m_Points[size_t(i)] : GrCtPoint{}; }

GrCtPoint* CGrCtPointList::GetPointPtr(int i) { return i >= 0 && i < GetSize() ? &m_Points[size_t(i)] : nullptr; }

int32_t CGrCtPointList::GetValueAt(double x, int32_t defaultValue, int index) const {
  if (index >= 0) return index < GetSize() ? m_Points[size_t(index)].value : defaultValue;
  // The last point at or before x (the points are sorted by x).
  auto after =
      std::upper_bound(m_Points.begin(), m_Points.end(), x, [](double v, const GrCtPoint& p) { return v < p.x; });
  return after == m_Points.begin() ? defaultValue : std::prev(after)->value;
}

int CGrCtPointList::AddPoint(double x, int32_t value, uint8_t flags) {
  // The first point that is not left of x by the tolerance or more: it is within the
  // tolerance of x, or the point the new one goes before.
  auto at = std::lower_bound(m_Points.begin(), m_Points.end(), x - m_dTolerance,
                             [](const GrCtPoint& p, double v) { return p.x <= v; });
  // The point found keeps its own x. With a tolerance of 1/256 and a point at 10, adding at 10.002
  // overwrites it, while 10.01 inserts a new point after it.
  if (at != m_Points.end() && std::fabs(at->x - x) < m_dTolerance) {
    at->value = value;
    at->flags = flags;
    return int(at - m_Points.begin());
  }
  GrCtPoint p;
  p.x = x;
  p.value = value;
  p.flags = flags;
  at = m_Points.insert(at, p);
  m_bModified = true;
  return int(at - m_Points.begin());
}

int CGrCtPointList::RemoveRange(double x1, double x2) {
  int removed = 0;
  for (size_t i = 0; i < m_Points.size();) {
    const double x = m_Points[i].x;
    if (x > x2) break;
    if (x >= x1) {
      // The next point moves into slot i, so i advances only when nothing is erased.
      m_Points.erase(m_Points.begin() + long(i));
      ++removed;
    } else {
      ++i;
    }
  }
  if (removed) m_bModified = true;
  return removed;
}

int CGrCtPointList::SetValuesInRange(double x1, double x2, int32_t startValue, int32_t endValue) {
  // A range narrower than the tolerance is widened by half of it on each side, which also keeps x2
  // - x1 off zero for the division below. A wider range must have x1 below x2, or no point
  // matches.
  if (std::fabs(x1 - x2) < m_dTolerance) {
    const double lo = std::fmin(x1, x2), hi = std::fmax(x1, x2);
    x1 = lo - m_dTolerance / 2;
    x2 = hi + m_dTolerance / 2;
  }
  for (GrCtPoint& p : m_Points) {
    if (p.x < x1 || p.x > x2) continue;
    // Sloped values round to the nearest integer, halves upward: from 0 to 127 over x 0 to 4, the
    // point at 2 gets 63.5 and so 64.
    if (startValue == endValue)
      p.value = startValue;
    else
      p.value = startValue + int32_t(std::floor((p.x - x1) * (endValue - startValue) / (x2 - x1) + 0.5));
  }
  m_bModified = true;
  return 0;
}

void CGrCtPointList::CopyPoints(const CGrCtPointList& source) {
  m_nMinValue = source.m_nMinValue;
  m_nMaxValue = source.m_nMaxValue;
  m_bModified = source.m_bModified;
  m_dTolerance = source.m_dTolerance;
  m_Points = source.m_Points;
  const double from = source.m_dMaxX - source.m_dMinX, to = m_dMaxX - m_dMinX;
  const bool differ = source.m_dMinX != m_dMinX || source.m_dMaxX != m_dMaxX;
  if (!differ || m_Points.size() < 2 || from == 0 || to == 0) return;
  // A point at 25 in a source range of 0 to 100 lands at 100 in a range of 0 to 400.
  for (GrCtPoint& p : m_Points) p.x = m_dMinX + (p.x - source.m_dMinX) * to / from;
  m_Points.front().x = m_dMinX;
  m_Points.back().x = m_dMaxX;
}

void CGrCtPointList::Copy(const CGrCtPointList& source) {
  // With the ranges made equal first, CopyPoints leaves the positions unscaled.
  m_dMinX = source.m_dMinX;
  m_dMaxX = source.m_dMaxX;
  CopyPoints(source);
}

}  // namespace vuvoze
