/*
 * Keeps straight beam bands as two ends, a slope and a thickness, and extends, joins and recounts
 * them. JoinSegments checks columns, rows, thickness, slope and distance first, reads page pixels
 * through FillTest only for a gap, and changes the segment once every check has passed. The slope
 * is stored apart from the ends: after a join it is the blended value, not the slope through the
 * ends, until SlopeFromEnds runs.
 */
#include "recognition/driver/beam_segment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "recognition/driver/recog_rect.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze {

// Not symmetric about zero: 2.5 gives 3, but -2.5 gives -2 and -2.0 gives -1.
int RoundUp(double v) { return int(std::trunc(v + 0.5)); }

int YAtLine(int x, int x0, int y0, double slope) { return y0 + RoundUp((x - x0) * slope); }

int BeamSegment::YAt(int x) const { return YAtLine(x, x0, y0, slope); }

// Both rows are computed from the saved old left end, so the rounding of the new y0 does not carry
// into y1. An end whose column stays keeps its row, even one off the line.
void BeamSegment::ExtendTo(int newX0, int newX1) {
  const int oldX0 = x0, oldY0 = y0;
  if (newX0 != oldX0) y0 = YAtLine(newX0, oldX0, oldY0, slope);
  if (newX1 != x1) y1 = YAtLine(newX1, oldX0, oldY0, slope);
  x0 = newX0;
  x1 = newX1;
}

void BeamSegment::SlopeFromEnds() {
  if (x1 != x0) slope = double(y1 - y0) / double(x1 - x0);
}

bool SlopesClose(double a, double b) { return std::fabs(a - b) < kCloseSlopeDifference; }

int Distance(int x, int y, const BeamSegment& s, double m) { return std::abs(YAtLine(x, s.x0, s.y0, m) - y); }

int BeamSegment::Blend(const BeamSegment& other) {
  const int a = std::abs(x1 - x0), r = std::abs(other.x1 - other.x0);
  // The longer segment counts more: lengths 30 and 10 give w = 0.75, so slopes 0.1 and 0.3 blend
  // to 0.15.
  const double w = a <= 0 ? 0.0 : r > 0 ? double(a) / double(r + a) : 1.0;
  slope = (1 - w) * other.slope + w * slope;
  intercept = (1 - w) * other.intercept + w * intercept;
  return r > 0 ? r + a : r;
}

namespace {

// The one-column rectangle of a band's edge at column x, from row y over thickness t.
Rect EdgeColumn(int x, int y, int t) { return {x, std::min(y, y + t), x + 1, std::max(y, y + t)}; }

}  // namespace

int BeamSegment::JoinSegments(const BeamSegment& b, int reach, const CStaveParams& params) {
  BeamSegment& a = *this;
  const int tA = a.thickness, tB = b.thickness;
  if (b.x1 + reach < a.x0 || a.x1 + reach < b.x0) return 0;
  if (std::max(a.y0, a.y1) + tA < std::min(b.y0, b.y1) || std::max(b.y0, b.y1) + tB < std::min(a.y0, a.y1)) return 0;
  if (tA < tB / 2 || tB < tA / 2 || !SlopesClose(a.slope, b.slope)) return 0;
  const int limit = 3 * tA / 4 + 1;
  if (Distance(b.x0, b.y0, a, a.slope) > limit || Distance(b.x1, b.y1, a, a.slope) > limit ||
      Distance(a.x0, a.y0, b, b.slope) > limit || Distance(a.x1, a.y1, b, b.slope) > limit)
    return 0;
  // Stays null when the segments share a column, as there is then no gap to test.
  const BeamSegment* leftSeg = b.x1 < a.x0 ? &b : a.x1 < b.x0 ? &a : nullptr;
  if (leftSeg) {
    const BeamSegment& rightSeg = leftSeg == &b ? a : b;
    Rect gap = UnionRect(EdgeColumn(leftSeg->x1, leftSeg->y1, leftSeg->thickness),
                         EdgeColumn(rightSeg.x0 - 1, rightSeg.y0, rightSeg.thickness));
    // FillTest passes anything under 3 pixels wide unread, so a narrow gap is widened to 4 or 5
    // columns to have its ink counted.
    if (gap.Width() <= 3) {
      const int widen = (5 - gap.Width()) / 2;
      gap.left -= widen;
      gap.right += widen;
    }
    if (!FillTest(*params.page, gap)) return 0;
  }
  // Must come before the ends move, because Blend weighs by the current lengths.
  a.Blend(b);
  if (b.x0 < a.x0) {
    a.x0 = b.x0;
    a.y0 = b.y0;
  }
  if (a.x1 < b.x1) {
    a.x1 = b.x1;
    a.y1 = b.y1;
  }
  a.thickness = (tA + tB + 1) / 2;
  return 1;
}

// With a mean of 8, two lines of 12 make 24, over 16 by more than 4, so they become three lines of
// 8.
void BeamSegment::RecountLines(const CStaveParams& params) {
  if (!found || lineCount < 2 || thickness == 0) return;
  const int tm = params.beamThickness.mean, n = lineCount, b = n * std::abs(thickness);
  int m = n;
  if (b + tm / 2 < n * tm)
    m = n - 1;
  else if (n * tm < b - tm / 2)
    m = n + 1;
  if (m == n) return;
  lineCount = m;
  thickness = (b + m / 2) / m;
}

void LeastSquares(int x0, int step, int count, const int* values, double* slope, double* intercept) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int j = 0; j < count; ++j) {
    const double x = x0 + double(j) * step, y = values[j];
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double den = count * sxx - sx * sx;
  // Zero for fewer than two points or a zero step.
  if (std::fabs(den) < kLeastSquaresEpsilon) {
    *slope = *intercept = 0;
    return;
  }
  *slope = (count * sxy - sx * sy) / den;
  *intercept = (sy * sxx - sxy * sx) / den;
}

bool FillTest(const CRecogPage& page, const Rect& rect) {
  const int w = rect.Width(), h = rect.Height();
  if (w < 3 || h < 3) return true;
  // Pixels off the page count as white.
  const Rect on{std::max(0, rect.left), std::max(0, rect.top), std::min(page.Width(), rect.right),
                std::min(page.Height(), rect.bottom)};
  long black = 0;
  if (!on.IsEmpty()) {
    std::vector<int16_t> rows(size_t(on.Height()));
    int16_t lo, hi, mean;
    GetRowProfile(page, Rect16(on), &lo, &hi, &mean, rows.data());
    for (int16_t c : rows) black += c;
  }
  // The threshold is rounded and uses the unclipped area: 4 x 3 pixels need 8 black.
  return black >= (long(w) * h * kFillEighths + 4) / 8;
}

}  // namespace vuvoze
