#include "recognition/geometry/barline_measure.h"

#include <algorithm>
#include <cstdlib>

namespace vuvoze {

namespace {

// The extension threshold lies this fraction (1/16) below the core threshold; at low
// resolution it is divided by 16 again.
constexpr int kExtensionShift = 4;
// A dark object shorter than half the window plus this many units is measured as a blob.
constexpr int kShortObjectUnits = 4;
// Widths (units) of a thin bar (below 2u) and a thick one (below 4u).
constexpr int kThinBelowUnits = 2;
constexpr int kThickBelowUnits = 4;
// A thick bar's columns reach the window height less this many units.
constexpr int kThickColumnSlackUnits = 3;
// The core of MeasureBarCore lies this many units below the window's maximum and in its right
// three quarters.
constexpr int kCoreDropUnits = 2;
constexpr int kCoreLeftQuarter = 4;

// The first column from the centre out whose value reaches thr: right indices below
// rightLimit, left indices not below leftLimit; -1 when none.
int CentreOut(const int16_t* P, int n, int thr, int leftLimit, int rightLimit) {
  const int centre = n / 2;
  for (int k = 0; centre + k < rightLimit || centre - k >= leftLimit; ++k) {
    const int r = centre + k, l = centre - k;
    if (r < rightLimit && P[r] >= thr) return r;
    if (k > 0 && l >= leftLimit && l < n && P[l] >= thr) return l;
  }
  return -1;
}

// The run of columns at or above thr around column at (at itself included): [*s, *e).
void RunAround(const int16_t* P, int n, int at, int thr, int* s, int* e) {
  *s = at;
  *e = at + 1;
  while (*s > 0 && P[*s - 1] >= thr) --*s;
  while (*e < n && P[*e] >= thr) ++*e;
}

int CountAtLeast(const int16_t* P, int from, int to, int thr) {
  int count = 0;
  for (int k = from; k < to; ++k) count += P[k] >= thr;
  return count;
}

int Measure(const BarlineContext& c, const BarWindow& win, int thr, BarSpan* bar, int nothing) {
  const int u = c.u, n = win.n;
  const int16_t* P = win.P;
  if (n <= 0) return nothing;
  int at;
  if (n <= 2) {
    at = n / 2;
  } else {
    at = CentreOut(P, n, thr, 0, n - 1);
    if (at < 0) return nothing;
  }
  int cs = at, ce = at + 1;
  if (P[at] >= thr) RunAround(P, n, at, thr, &cs, &ce);
  if (win.max < win.h / 2 + kShortObjectUnits * u) {
    const int c1 = CountAtLeast(P, 0, n, win.max - u / 2);
    const int c2 = CountAtLeast(P, 0, n, win.mean + u);
    if (c2 - c1 > u / 2) {
      *bar = {win.left + cs, c2};
      return 0;
    }
  }
  int t2 = thr - (thr >> kExtensionShift);
  if (c.dpi <= kLowResolutionDpi) t2 >>= kExtensionShift;
  while (cs > 0 && P[cs - 1] >= t2) --cs;
  while (ce < n && P[ce] >= t2) ++ce;
  const int width = ce - cs;
  *bar = {win.left + cs, width};
  if (width < kThinBelowUnits * u) return kBarThin;
  if (width < kThickBelowUnits * u) {
    const int m = CountAtLeast(P, cs, ce, win.h - kThickColumnSlackUnits * u);
    return std::abs(width - m) <= u && m > 2 * u - u / 2 ? kBarThick : 0;
  }
  return 0;
}

// The class of a width by the thin and thick limits.
int WidthClass(int width, int u) {
  if (width < kThinBelowUnits * u) return kBarThin;
  if (width < kThickBelowUnits * u) return kBarThick;
  return 0;
}

// The core of MeasureBarCore and its full width at thr; false when no core is found.
bool CoreAndFull(const BarlineContext& c, const BarWindow& win, int thr, int* cs, int* coreWidth, int* fullWidth) {
  const int n = win.n;
  if (n <= 0) return false;
  const int coreThr = win.max - kCoreDropUnits * c.u;
  const int at = CentreOut(win.P, n, coreThr, n / kCoreLeftQuarter, n - 1);
  if (at < 0) return false;
  int ce;
  RunAround(win.P, n, at, coreThr, cs, &ce);
  *coreWidth = ce - *cs;
  int fs = *cs, fe = ce;
  while (fs > 0 && win.P[fs - 1] >= thr) --fs;
  while (fe < n && win.P[fe] >= thr) ++fe;
  *fullWidth = fe - fs;
  return true;
}

}  // namespace

int MeasureBar(const BarlineContext& c, const BarWindow& win, int thr, BarSpan* bar) {
  return Measure(c, win, thr, bar, -1);
}

int MeasureBarLenient(const BarlineContext& c, const BarWindow& win, int thr, BarSpan* bar) {
  return Measure(c, win, thr, bar, 0);
}

int MeasureBarCore(const BarlineContext& c, const BarWindow& win, int thr, BarSpan* bar) {
  int cs, core, full;
  if (!CoreAndFull(c, win, thr, &cs, &core, &full)) return 0;
  // A core that widens much at the lower threshold is the side of a larger shape.
  if (full - core >= c.u + c.u / 2) return 0;
  const int width = (full + core) / 2;
  *bar = {win.left + cs, width};
  return WidthClass(width, c.u);
}

int ClassifyBarCore(BarlineContext& c, const Box& rect, int thr) {
  ProfileStats st;
  Box used;
  const int n = c.ColumnProfile(rect, c.profile, kProfileWords, &st, &used);
  if (n <= 0) return 0;
  const BarWindow win{c.profile, n, used.left, used.height(), st.max, st.mean};
  int cs, core, full;
  if (!CoreAndFull(c, win, thr, &cs, &core, &full)) return 0;
  return WidthClass(full, c.u);
}

int MeasureSpaceBar(const BarlineContext& c, const BarWindow& win, int thr, BarSpan* bar) {
  const int u = c.u, n = win.n;
  const int at = n > 0 ? CentreOut(win.P, n, thr, 0, n) : -1;
  if (at < 0) {
    *bar = {win.left + n / 2, 0};
    return 0;
  }
  const int ext = c.dpi <= kLowResolutionDpi ? thr - (thr >> kExtensionShift) : thr;
  int s, e;
  RunAround(win.P, n, at, std::min(thr, ext), &s, &e);
  *bar = {win.left + s, e - s};
  const int u2 = std::max(2 * u, 4);
  if (e - s <= u2) return kBarThin;
  if (e - s <= 2 * u2 + std::max(u, 3)) return kBarThick;
  return kBarLeftOfStaff;
}

Box CandidateColumns(const BarlineContext& c, int i, int half) {
  const int x = c.RunX(i), w = c.RunW(i);
  Box b;
  b.left = std::max(0, x - half);
  if (i > 2) b.left = std::max(b.left, c.RunX(i - 2) + c.RunW(i - 2));
  b.right = std::min(c.W, x + w + half);
  if (i + 2 <= c.RunEnd()) b.right = std::min(b.right, c.RunX(i + 2));
  if (b.right - b.left < 1) {
    const int h = std::max(1, c.u / 2);
    const int oldLeft = b.left;
    b.left = std::max(0, b.right - h);
    b.right = std::min(c.W, oldLeft + h);
  }
  return b;
}

}  // namespace vuvoze
