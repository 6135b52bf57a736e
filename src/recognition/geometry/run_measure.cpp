// Run measurements: runs at a point, bars, fits and histograms.

#include "recognition/geometry/run_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"

namespace vuvoze {

namespace {

// Iterations after which the level estimate settles for the value it has: with a reference
// count below 8 its level never falls and its answer could alternate between two columns.
constexpr int kLevelEstimateMaxRounds = 8192;

struct Run {
  int start, end;
};

// The black runs of a record, the trailing empty pair of a line that ends white left out.
int RunsOf(int16_t* rec, int16_t** bounds) {
  *bounds = RecBounds(rec);
  int pairs = RecBoundCount(rec) / 2;
  if (pairs > 0 && (*bounds)[2 * pairs - 2] == (*bounds)[2 * pairs - 1]) --pairs;
  return pairs;
}

// Index of the run holding x (*inRun true) or of the run after the gap holding x.
int LocateRun(const int16_t* bounds, int pairs, int x, bool* inRun) {
  int lo = 0, hi = pairs;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (bounds[2 * mid + 1] > x)
      hi = mid;
    else
      lo = mid + 1;
  }
  *inRun = lo < pairs && x >= bounds[2 * lo];
  return lo;
}

// Cuts run i at the page width, in the record too; its end.
int ClipRunEnd(int16_t* bounds, int i, int width) {
  if (bounds[2 * i + 1] > width) bounds[2 * i + 1] = int16_t(width);
  return bounds[2 * i + 1];
}

}  // namespace

int16_t BlackRunAt(const CRecogPage& page, int16_t* rec, int x, int16_t* pEnd) {
  int16_t* b;
  const int pairs = RunsOf(rec, &b);
  if (pairs == 0 || x < b[0] || x >= page.Width()) return 0;
  bool inRun;
  const int i = LocateRun(b, pairs, x, &inRun);
  if (!inRun) return 0;
  const int end = ClipRunEnd(b, i, page.Width());
  *pEnd = int16_t(end);
  return int16_t(std::max(0, end - b[2 * i]));
}

int16_t BridgedBlackRunAt(const CRecogPage& page, int16_t* rec, int x, int16_t* pEnd) {
  int16_t* b;
  const int n = RunsOf(rec, &b);
  if (n == 0 || x < b[0] || x >= page.Width()) return 0;
  const int o = page.m_nRecogDpi / 8;  // runs longer than this are never joined
  auto start = [b](int i) { return int(b[2 * i]); };
  auto end = [b](int i) { return int(b[2 * i + 1]); };
  auto len = [&](int i) { return end(i) - start(i); };
  bool inRun;
  const int i = LocateRun(b, n, x, &inRun);
  if (inRun) {
    const int plainEnd = ClipRunEnd(b, i, page.Width());
    const int plain = std::max(0, plainEnd - start(i));
    if (i <= 1 || i >= n - 2 || len(i) > o) {
      *pEnd = int16_t(plainEnd);
      return int16_t(plain);
    }
    const int L = len(i);
    int first = i, last = i, gaps = 0, runs = L;
    const int g1 = start(i) - end(i - 1), l1 = len(i - 1);
    if (g1 < o / 2 && 2 * L > g1 && 2 * l1 > g1) {
      first = i - 1;
      gaps += g1;
      runs += l1;
      const int g0 = start(i - 1) - end(i - 2), l0 = len(i - 2);
      if (l1 >= o / 2 && g0 < o / 2 && 2 * l1 > g0) {
        first = i - 2;
        gaps += g0;
        runs += l0;
      }
    }
    const int g2 = start(i + 1) - end(i), l2 = len(i + 1);
    if (g2 < o / 4 && 2 * L > g2 && 2 * l2 > g2) {
      last = i + 1;
      gaps += g2;
      runs += l2;
      const int g3 = start(i + 2) - end(i + 1), l3 = len(i + 2);
      if (l3 >= o / 2 && g3 < o / 2 && 2 * l2 > g3 && 2 * l3 > g3) {
        last = i + 2;
        gaps += g3;
        runs += l3;
      }
    }
    if (gaps >= runs) {
      *pEnd = int16_t(plainEnd);
      return int16_t(plain);
    }
    const int joinedEnd = ClipRunEnd(b, last, page.Width());
    *pEnd = int16_t(joinedEnd);
    return int16_t(std::max(0, joinedEnd - start(first)));
  }
  // x lies in the gap before run i (i >= 1 since x >= b0); after the last run it is white.
  if (i >= n || i - 1 == 0 || i >= n - 2 || i - 1 >= n - 2) return 0;
  const int g = start(i) - end(i - 1), lp = len(i - 1), ln = len(i);
  if (g >= o / 4 || 2 * g > lp || 2 * g > ln) return 0;
  const int S = lp + ln;
  if (S - 2 * g < g) return 0;
  const int joinedEnd = ClipRunEnd(b, i, page.Width());
  *pEnd = int16_t(joinedEnd);
  return int16_t(std::max(0, joinedEnd - start(i - 1)));
}

namespace {

// One direction of the bar finders: lines are rows (horizontal) or columns (vertical),
// positions run along a line.
struct Axis {
  const CRecogPage& page;
  bool horizontal;
  // The run of `line` holding pos: true when black; [start, end) of it.
  bool RunAt(int line, int pos, int* start, int* end) const {
    int16_t s = int16_t(pos), e = 0;
    const int16_t white = horizontal ? GetRowRun(page, &s, &e, line) : GetColumnRun(page, line, &s, &e);
    *start = s;
    *end = e;
    return white == 0 && e > s;
  }
};

struct Bar {
  int start = 0, end = 0, line = 0;
  int len() const { return end - start; }
};

// Bridges one short gap at each end of the bar (step 2 of the finders).
void BridgeBar(const Axis& axis, Bar* bar, int gap) {
  const int minPiece = std::max(bar->len(), 2 * int(axis.page.m_nRecogUnit)) / 4;
  int s, e;
  if (bar->start > 0 && !axis.RunAt(bar->line, bar->start - 1, &s, &e) && e - s < gap && s > 0) {
    int rs, re;
    if (axis.RunAt(bar->line, s - 1, &rs, &re) && re - rs > minPiece) bar->start = rs;
  }
  if (!axis.RunAt(bar->line, bar->end, &s, &e) && e - s > 0 && e - s < gap) {
    int rs, re;
    if (axis.RunAt(bar->line, e, &rs, &re) && re - rs > minPiece) bar->end = re;
  }
}

// Follows the start (toStart) or the end of the bar over neighbouring lines (steps 3 and 4);
// bar->line ends on the line where that end was found.
void FollowEnd(const Axis& axis, Bar* bar, bool toStart) {
  const int sixth = axis.page.m_nRecogSixthInch, t = sixth - sixth / 4;
  for (;;) {
    const int x = toStart ? bar->start : bar->end - 1;
    struct Cand {
      bool ok = false;
      int s = 0, e = 0, steps = 0;
    } side[2];  // 0 above (lower line numbers), 1 below
    for (int k = 0; k < 2; ++k) {
      const int dir = k == 0 ? -1 : 1;
      int s1, e1, s2, e2;
      if (!axis.RunAt(bar->line + dir, x, &s1, &e1)) continue;
      side[k] = {true, s1, e1, 1};
      if (axis.RunAt(bar->line + 2 * dir, x, &s2, &e2) && (toStart ? s2 < s1 - t : e2 > e1 + t))
        side[k] = {true, s2, e2, 2};
    }
    int k;
    if (side[0].ok && side[1].ok)
      k = side[1].e - side[1].s > side[0].e - side[0].s ? 1 : 0;
    else if (side[0].ok)
      k = 0;
    else if (side[1].ok)
      k = 1;
    else
      return;
    const Cand& c = side[k];
    const int need = c.steps * t;
    if (c.e - c.s <= need) return;
    if (toStart) {
      if (!(c.s < x) || !(c.e - x > need / 4)) return;
      bar->start = c.s;
    } else {
      if (!(c.e > bar->end) || !(bar->end - c.s > need / 4)) return;
      bar->end = c.e;
    }
    bar->line += (k == 0 ? -1 : 1) * c.steps;
  }
}

int16_t FinishBar(const Axis& axis, Bar bar, int gap, Point16* pA, Point16* pB, bool found) {
  if (!found) {
    *pA = *pB = Point16{};
    return 1;
  }
  if (gap > 0) BridgeBar(axis, &bar, gap);
  Bar startBar = bar, endBar = bar;
  FollowEnd(axis, &startBar, true);
  FollowEnd(axis, &endBar, false);
  if (axis.horizontal) {
    *pA = Point16{int16_t(startBar.start), int16_t(startBar.line)};
    *pB = Point16{int16_t(endBar.end), int16_t(endBar.line)};
  } else {
    *pA = Point16{int16_t(startBar.line), int16_t(startBar.start)};
    *pB = Point16{int16_t(endBar.line), int16_t(endBar.end)};
  }
  return 1;
}

}  // namespace

int16_t FindHorizontalBar(const CRecogPage& page, const Rect16& rect, int gap, Point16* pLeft, Point16* pRight) {
  const Axis axis{page, true};
  Bar best;
  bool found = false;
  for (int y = rect.top; y < rect.bottom; ++y) {
    int x = rect.left;
    while (x < rect.right) {
      int s, e;
      const bool black = axis.RunAt(y, x, &s, &e);
      if (black && e - s > best.len()) {
        best = {s, e, y};
        found = true;
      }
      if (e <= x) break;
      x = e;
    }
  }
  return FinishBar(axis, best, gap, pLeft, pRight, found);
}

int16_t FindVerticalBar(const CRecogPage& page, const Rect16& rect, int gap, Point16* pTop, Point16* pBottom) {
  const Axis axis{page, false};
  const int top = rect.top, bottom = rect.bottom;
  Bar best;
  bool found = false;
  for (int x = rect.left; x < rect.right; ++x) {
    int y = top;
    while (y < bottom) {
      int s, e;
      const bool black = axis.RunAt(x, y, &s, &e);
      if (e <= s) break;
      if (s > top && e > bottom) e = (bottom + e) / 2;  // a run reaching far below is cut
      const bool mostlyInside = (s <= top && e >= bottom) || (top < s && s < bottom && bottom - s > e - bottom) ||
                                (top < e && e < bottom && top - s < e - top);
      if (black && e - s > best.len() && mostlyInside) {
        best = {s, e, x};
        found = true;
      }
      if (e <= y) break;
      y = e;
    }
  }
  return FinishBar(axis, best, gap, pTop, pBottom, found);
}

int16_t FitLine(int u, const int16_t* values, int n, float* pSlope, float* pIntercept, float* pResidual) {
  *pResidual = 0;
  int m = 1;
  while (m < n && values[m] != 0) ++m;
  if (m < std::max(n / 4, 2 * u)) return 0;
  long double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int x = 1; x < m; ++x) {
    sx += x;
    sy += values[x];
    sxx += (long double)x * x;
    sxy += (long double)x * values[x];
  }
  const long double d = m * sxx - sx * sx;
  if (std::fabs(double(d)) < 1e-10) return 0;
  const float slope = float((m * sxy - sx * sy) / d);
  const float intercept = float((sxx * sy - sx * sxy) / d);
  long double r = 0;
  for (int x = 1; x < m; ++x) {
    const long double diff = values[x] - ((long double)slope * x + intercept);
    r += diff * diff;
  }
  *pSlope = slope;
  *pIntercept = intercept;
  *pResidual = float(r / m);
  return int16_t(m);
}

int16_t FitParabola(int u, const int16_t* values, int n, float* pA, float* pB, float* pC, float* pResidual) {
  *pResidual = 0;
  int m = 1;
  while (m < n && values[m] != 0) ++m;
  if (m < std::max(n / 4, 2 * u)) return 0;
  long double s1 = 0, s2 = 0, s3 = 0, s4 = 0, sy = 0, sxy = 0, sxxy = 0;
  for (int x = 1; x < m; ++x) {
    const long double v = values[x], xx = (long double)x * x;
    s1 += x;
    s2 += xx;
    s3 += xx * x;
    s4 += xx * xx;
    sy += v;
    sxy += x * v;
    sxxy += xx * v;
  }
  // Normal equations: [s4 s3 s2; s3 s2 s1; s2 s1 m] (a b c) = (sxxy sxy sy).
  auto det3 = [](long double a, long double b, long double c, long double d, long double e, long double f,
                 long double g, long double h,
                 long double i) { return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g); };
  const long double cnt = m;
  const long double d = det3(s4, s3, s2, s3, s2, s1, s2, s1, cnt);
  if (std::fabs(double(d)) < 1e-10) return 0;
  const float a = float(det3(sxxy, s3, s2, sxy, s2, s1, sy, s1, cnt) / d);
  const float b = float(det3(s4, sxxy, s2, s3, sxy, s1, s2, sy, cnt) / d);
  const float c = float(det3(s4, s3, sxxy, s3, s2, sxy, s2, s1, sy) / d);
  long double r = 0;
  for (int x = 1; x < m; ++x) {
    const long double diff = values[x] - ((long double)a * x * x + (long double)b * x + c);
    r += diff * diff;
  }
  *pA = a;
  *pB = b;
  *pC = c;
  *pResidual = float(r / m);
  return int16_t(m);
}

uint16_t BuildProfileHistogram(const Rect16& rect, const int16_t* profile, int16_t* record) {
  const int h = rect.bottom - rect.top;
  if (h < 0) return 0;
  std::fill(record, record + kHistogramBase + h + 1, 0);
  record[0] = rect.left;
  record[1] = rect.top;
  record[2] = rect.right;
  record[3] = rect.bottom;
  for (int k = 0; k < rect.right - rect.left; ++k)
    if (profile[k] >= 0 && profile[k] <= h) ++record[kHistogramBase + profile[k]];
  int best = 0;
  for (int v = 2; v <= h - 1; ++v) best = std::max(best, int(record[kHistogramBase + v]));
  return uint16_t(best);
}

int16_t EstimateStaffLevel(const int16_t* record) {
  const int r = record[kHistogramRefLength], k = record[kHistogramRefCount];
  const int limit = r + r / 4 + 8;
  if (limit >= 4095) return kLevelUnknown;
  const int end = kHistogramBase + (record[3] - record[1]);  // first index past the values 0 .. H - 1
  int level = k - k / 4, d = 4095;
  for (int round = 0; level >= k / 2 && round < kLevelEstimateMaxRounds; ++round) {
    level -= k / 8;
    int i = 10;
    while (i < end && record[i] <= level) ++i;
    if (i >= end || i + 1 >= end) {
      d -= 1;
    } else {
      int p = i + 1;
      for (int j = i + 1; j < end && record[j] > level; ++j)
        if (record[j] > record[p]) p = j;
      d = p == d ? d - 1 : p;
    }
    if (d <= limit) break;
  }
  return int16_t(d - kHistogramBase);
}

int BuildHeightProfile(const Rect16& rect, int x0, int x1, const int16_t* profile, int16_t* counts) {
  const int h = rect.bottom - rect.top;
  if (h < 0) return 0;
  std::fill(counts, counts + h, 0);
  const int last = std::min(x1, int(rect.right));
  for (int x = std::max(x0, int(rect.left)); x < last; ++x) {
    const int v = std::min(int(profile[x - rect.left]), h - 1);
    for (int k = 0; k <= v; ++k) ++counts[k];
  }
  return 0;
}

std::vector<Rect> InkPieceBoxes(const CRecogPage& page, const Rect& region) {
  // The row runs of the region, each a piece of its own at first, joined to the runs of the
  // row above that it touches. Pieces are numbered in the order their runs are met, and a
  // join keeps the lower number: a piece's number is that of its first run.
  struct Run {
    int start, end, piece;
  };
  std::vector<int> joined;  // the piece each piece was joined to (itself while not joined)
  std::vector<Rect> boxes;
  auto root = [&joined](int k) {
    while (joined[size_t(k)] != k) k = joined[size_t(k)] = joined[size_t(joined[size_t(k)])];
    return k;
  };
  const int left = std::max(region.left, 0), right = std::min(region.right, page.Width());
  std::vector<Run> above, row;
  for (int y = std::max(region.top, 0); y < std::min(region.bottom, page.Height()); ++y) {
    const int16_t* rec = GetRowRecord(page, y);
    if (!rec || left >= right) break;
    row.clear();
    const int16_t* b = RecBounds(rec);
    const int pairs = RecBoundCount(rec) / 2;
    size_t touch = 0;  // the first run above that may touch this row's next run
    for (int i = FirstRunEndingAfter(rec, left); i < pairs && b[2 * i] < right; ++i) {
      const int s = std::max<int>(b[2 * i], left), e = std::min<int>(b[2 * i + 1], right);
      if (s >= e) continue;
      const int piece = int(boxes.size());
      joined.push_back(piece);
      boxes.push_back({s, y, e, y + 1});
      while (touch < above.size() && above[touch].end < s) ++touch;
      for (size_t k = touch; k < above.size() && above[k].start <= e; ++k) {
        const int a = root(above[k].piece), c = root(piece);
        joined[size_t(std::max(a, c))] = std::min(a, c);
      }
      row.push_back({s, e, piece});
    }
    std::swap(above, row);
  }
  std::vector<Rect> out;
  for (size_t k = 0; k < boxes.size(); ++k) {
    const size_t r = size_t(root(int(k)));
    if (r == k) continue;
    Rect& box = boxes[r];
    box = {std::min(box.left, boxes[k].left), std::min(box.top, boxes[k].top), std::max(box.right, boxes[k].right),
           std::max(box.bottom, boxes[k].bottom)};
  }
  for (size_t k = 0; k < boxes.size(); ++k)
    if (root(int(k)) == int(k)) out.push_back(boxes[k]);
  return out;
}

}  // namespace vuvoze
