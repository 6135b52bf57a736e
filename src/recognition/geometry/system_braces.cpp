#include "recognition/geometry/system_braces.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "recognition/geometry/run_measure.h"

namespace vuvoze {

namespace {

// A stroke list holds four strokes: the scan stops with fewer than three free entries.
constexpr int kMinFreeEntries = 3;
// The second scan is tried when the first found a stroke farther than this many columns from
// the strip's left edge.
constexpr int kFarStrokeColumns = 3;

// Shape limits of the fits (rows against columns of a stroke's height profile).
struct BraceShape {
  double slopeLow, slopeHigh;    // straight-line slope
  double linearLow, linearHigh;  // parabola: coefficient of k
  double constLow, constHigh;    // parabola: constant
};
constexpr BraceShape kArcShape{-0.55, -0.1, -1.2, -0.2, 10, 30};
constexpr BraceShape kJoinShape{-0.5, -0.1, -1.2, -0.12, 10, 40};
// A straight fit is good when its intercept lies within 4 columns of Q(1) and its mean
// squared residual below 4, or both add up to less than 8.
constexpr double kFitNear = 4, kFitSum = 8;
// The parabola's coefficient of k squared lies in (0, 0.05).
constexpr double kCurvatureHigh = 0.05;

int BraceFit(int u, int n, const int16_t* Q, const BraceShape& shape) {
  float s = 0, c = 0, e1 = 0;
  const int b = FitLine(u, Q, n, &s, &c, &e1);
  if (b > n / 4 && s > shape.slopeLow && s < shape.slopeHigh) {
    const double f = std::fabs(c - Q[1]);
    if ((f < kFitNear && e1 < kFitNear) || f + e1 < kFitSum) return 1;
  }
  float a2 = 0, a1 = 0, a0 = 0, e2 = 0;
  const int m = FitParabola(u, Q, n, &a2, &a1, &a0, &e2);
  if (m <= n / 4 || e2 >= e1) return 0;
  return a2 > 0 && a2 < kCurvatureHigh && a1 > shape.linearLow && a1 < shape.linearHigh && a0 > shape.constLow &&
                 a0 < shape.constHigh
             ? 1
             : 0;
}

int Height(const StaveEntry& e) { return e.sample[0].y[4] - e.sample[0].y[0]; }

// One strip's strokes and the brace test on them (the left strip or the gap strip).
struct StripScan {
  StrokeList list;
  int pos = kFreshStrokeList;
};

// The test of a strip: the first scan, the height profiles of its strokes from the farthest
// to the nearest, then the second chance at the lower threshold. `join`: the gap strip's
// rules (a stroke that passes leaves the list; no clearing when nothing was found).
int ScanStrip(BarlineContext& c, const Box& strip, StripScan* scan, bool join) {
  const int16_t* P = c.profile;
  int16_t* Q = c.heights;
  auto test = [&](int n, const int16_t* q) { return join ? IsBraceJoin(c.u, n, q) : IsBraceArc(c.u, n, q); };
  ProfileStats st;
  Box used;
  const int n = c.ColumnProfile(strip, c.profile, kProfileWords, &st, &used);
  if (n <= 0 || used.height() > kProfileWords) return 0;
  const Box& r = used;
  const int h = r.height();
  StrokeList& L = scan->list;
  FindStrokeEdges(&L, P, &scan->pos, r, r.right - 1, h - (h + 4) / 8);
  if (scan->pos < kFreshStrokeList && L.e[scan->pos + 1] == r.left) scan->pos += 2;  // the empty stroke
  if (scan->pos < kFreshStrokeList) L.e[0] = int16_t(scan->pos);
  int found = 0;
  for (int j = scan->pos; j < kFreshStrokeList && !found; j += 2) {
    BuildHeightProfile(Rect16(r.left, r.top, r.right, r.bottom), L.e[j] + 1, L.e[j + 1] + 1, P, Q);
    if (test(h, Q)) {
      found = 1;
      if (join) {
        L.e[j] = L.e[j + 1] = 0;
        L.e[0] = int16_t(j + 2);
      }
    }
  }
  if (found) return 1;
  const int c1 = scan->pos;
  const int strokes1 = (kFreshStrokeList - c1) / 2;
  if (strokes1 >= 4 || (strokes1 > 0 && L.e[c1] <= r.left + kFarStrokeColumns)) return 0;
  const int from = strokes1 > 0 ? L.e[c1] : r.right - 1;
  int pos = c1;
  FindStrokeEdges(&L, P, &pos, r, from, (h + 2) / 4);
  if (pos < c1 && L.e[pos + 1] <= r.left) pos += 2;
  const int c2 = pos;
  const int strokes2 = (c1 - c2) / 2;
  int spanLeft = r.left, spanRight = r.right;  // the columns kept, [spanLeft, spanRight)
  bool clear = true;
  if (strokes1 > 0) {
    if (strokes2 == 0) {
      spanLeft = spanRight = r.left;
    } else {
      spanLeft = L.e[c1 - 2];
      spanRight = L.e[c1];
    }
  } else if (strokes2 > 0) {
    spanLeft = L.e[8];
    if (strokes2 >= 2 && c.Cur().left <= L.e[8] + 2 * c.u) {
      spanLeft = L.e[6];
      spanRight = L.e[8];
    }
  } else {
    clear = !join;  // the whole strip
  }
  if (join && strokes1 == 0) clear = false;
  int16_t* work = c.profile;
  if (clear)
    for (int x = r.left; x < r.right; ++x)
      if (x < spanLeft || x >= spanRight) work[x - r.left] = 0;
  BuildHeightProfile(Rect16(r.left, r.top, r.right, r.bottom), r.left, r.right, work, Q);
  return test(h, Q);
}

}  // namespace

int IsBraceArc(int u, int n, const int16_t* Q) { return BraceFit(u, n, Q, kArcShape); }
int IsBraceJoin(int u, int n, const int16_t* Q) { return BraceFit(u, n, Q, kJoinShape); }

int FindStrokeEdges(StrokeList* list, const int16_t* P, int* pos, const Box& rect, int start, int threshold) {
  auto inside = [&](int x) { return x >= rect.left && x < rect.right; };
  auto at = [&](int x) { return int(P[x - rect.left]); };
  // P falls at x towards the right (left) when it is below the mean of the two columns
  // before it on that side.
  auto fallsRight = [&](int x) { return inside(x) && inside(x - 2) && 2 * at(x) < at(x - 1) + at(x - 2); };
  auto fallsLeft = [&](int x) { return inside(x) && inside(x + 2) && 2 * at(x) < at(x + 1) + at(x + 2); };
  int c = start;
  while (inside(c) && *pos >= kMinFreeEntries) {
    while (c >= rect.left && at(c) < threshold) --c;
    if (c < rect.left) {
      list->e[--*pos] = int16_t(rect.left);
      list->e[--*pos] = int16_t(rect.left);
      return 1;
    }
    int right = c;
    int m = c + 2, steps = 0;
    while (inside(m) && (fallsRight(m) || fallsRight(m + 1) || fallsRight(m + 2))) {
      ++m;
      ++steps;
    }
    if (steps > 0) {
      right = m - 1;
      if (!(at(m - 1) < at(m - 2))) --right;
    }
    list->e[--*pos] = int16_t(right);
    while (c >= rect.left && at(c) >= threshold) --c;
    if (c < rect.left) break;  // the stroke runs to the strip's edge: closed below
    int left = c;
    m = c - 2;
    steps = 0;
    while (m >= rect.left && (fallsLeft(m) || fallsLeft(m - 1) || fallsLeft(m - 2))) {
      --m;
      ++steps;
    }
    if (steps > 0) {
      left = m + 1;
      if (!(at(m + 1) < at(m + 2))) ++left;
    }
    list->e[--*pos] = int16_t(left);
    c = left;
  }
  if (*pos % 2 == 1) list->e[--*pos] = int16_t(rect.left);
  return 1;
}

int FindSystemBraces(BarlineContext& c) {
  const int u = c.u, n = c.staves->staffCount;
  bool A[kMaxPageStaves] = {}, B[kMaxPageStaves] = {};
  StrokeList gap[kMaxPageStaves];
  for (int i = 0; i < n; ++i) {
    StaveEntry& e = c.Select(i);
    e.bracketFlags = e.braceFlags = e.bracketMarks = e.word6 = 0;
    const StaveSample& f = e.sample[0];
    StripScan left;
    A[i] = ScanStrip(c, c.Clip({f.x - (f.y[4] - f.y[0]), f.y[0], f.x + u, f.y[4]}), &left, false) != 0;
    if (i > 0 && (e.systemFlags & kStaffJoinedPrev)) {
      const StaveEntry& p = c.staves->entries[i - 1];
      const int X = std::max(p.sample[0].x, f.x);
      const int hgap = std::max(Height(p), Height(e));
      StripScan g;
      B[i] = ScanStrip(c, c.Clip({X - hgap, p.sample[0].y[4] + u, X + u, f.y[0] - u}), &g, true) != 0;
      gap[i] = g.list;
    }
  }
  for (int i = 1; i < n; ++i) {
    StaveEntry& e = c.staves->entries[i];
    StaveEntry& p = c.staves->entries[i - 1];
    if (!(e.systemFlags & kStaffJoinedPrev)) continue;
    const int start = gap[i].e[0];
    if (start == 0 || start > 8) continue;
    const int q = std::max((Height(p) + 2) / 4, (Height(e) + 2) / 4);
    const int e8 = gap[i].e[8], e9 = gap[i].e[9];
    auto near = [&](int x) { return std::abs(x - p.left) < u || std::abs(x - e.left) < u; };
    bool bracketed;
    if (near(e8) || near(e9)) {
      const int e6 = gap[i].e[6], e7 = gap[i].e[7];
      bracketed = start <= 6 && e8 - e7 <= q && e7 - e6 > 0 && e7 - e6 <= q;
    } else {
      bracketed = e9 < p.left && e9 < e.left && e9 - e8 > 0 && e9 - e8 <= q;
    }
    if (bracketed) {
      p.bracketFlags |= kGroupWithBelow;
      e.bracketFlags |= kGroupWithAbove;
    }
  }
  for (int i = 1; i < n; ++i)
    if (A[i - 1] && A[i] && B[i]) {
      c.staves->entries[i - 1].braceFlags |= kGroupWithBelow;
      c.staves->entries[i].braceFlags |= kGroupWithAbove;
    }
  return 1;
}

}  // namespace vuvoze
