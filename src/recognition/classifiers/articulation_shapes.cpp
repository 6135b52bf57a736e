#include "recognition/classifiers/articulation_shapes.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/classifiers/filled_block.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "store/rect16.h"

namespace vuvoze {

namespace {

// Scores of a leg's steady opening (per pixel outward, per pixel inward, per row kept) and of
// an accent's strokes; a leg must score twice its rows, a stroke three times its columns.
constexpr int kLegOutward = 8, kLegInward = -10, kLegKept = 1;
constexpr int kUpperRise = 12, kUpperFall = -14, kLowerFall = 11, kLowerRise = -12, kStrokeKept = 2;

// A search region: columns left .. right - 1, rows top .. bottom - 1, clipped to the page.
struct Region {
  int left, top, right, bottom;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
};

Region Clip(const CRecogPage& page, int left, int top, int right, int bottom) {
  return {std::max(0, left), std::max(0, top), std::min(page.Width(), right), std::min(page.Height(), bottom)};
}

void Out(int* rect, int left, int top, int right, int bottom) {
  rect[0] = left;
  rect[1] = top;
  rect[2] = right;
  rect[3] = bottom;
}

// The run stored for one row of a leg or one column of a stroke.
struct Span {
  int start, end;
  int Middle() const { return (start + end) / 2; }
};

// The black column runs of column x from the region's top down; f is tried on every run that
// begins inside the region, ends at most `below` rows under it and whose row run at its first
// row is at most twice the region's width; the first run f accepts ends the walk.
template <typename F>
bool ForEachStartRun(const CRecogPage& page, const Region& r, int x, int below, F&& f) {
  for (int y = r.top; y < r.bottom;) {
    const LineRun run = ColumnRunThrough(page, x, y);
    if (run.end <= y) break;
    y = run.end;
    if (!run.black || run.start < r.top || run.end > r.bottom + below) continue;
    const LineRun row = RowRunThrough(page, x, run.start);
    if (row.end - row.start > 2 * r.Width()) continue;
    if (f(run.start, run.end)) return true;
  }
  return false;
}

// A wedge or arc traced from its tip: the tip row and middle, and the runs of its two legs row
// by row away from the tip.
struct Legs {
  int tipRow = 0, xm = 0;
  std::vector<Span> left, right;
};

// Steps of a leg away from the tip: up for a tip at the bottom (direction 1), else down.
int AwayStep(int direction) { return direction == 1 ? -1 : 1; }

// One leg from the tip: the row runs through x, x moving to the column of the run's outer third
// that reaches farthest from the tip. false when the leg outgrows the region.
bool TraceLeg(const CRecogPage& page, const Region& r, int w, int direction, int tipRow, int xm, bool leftLeg,
              std::vector<Span>& leg) {
  const int step = AwayStep(direction);
  int x = xm;
  for (int i = 0;; ++i) {
    const int y = tipRow + step * i;
    const LineRun run = RowRunThrough(page, x, y);
    if (!run.black) break;
    Span s{run.start, run.end};
    if (s.end - s.start > 2 * w) {
      if (i == 0) break;
      s = leg.back();
    }
    leg.push_back(s);
    if (int(leg.size()) > r.Height()) return false;
    const int len = s.end - s.start;
    const int x0 = leftLeg ? s.start : s.start + 2 * len / 3, x1 = leftLeg ? s.start + len / 3 : s.end - 1;
    const int c = direction == 1 ? ColumnOfDeepestRunAbove(page, x0, x1, y, 3 * w, leftLeg ? -1 : 1)
                                 : ColumnOfDeepestRunBelow(page, x0, x1, y, 3 * w, leftLeg ? -1 : 1);
    if (c >= 0) x = c;
  }
  return true;
}

// Steps 1 to 3 of a legged trace from one start run: false when it fails.
bool TraceFromRun(const CRecogPage& page, const Region& r, int w, int direction, int tipLimit, int xc, int s, int e,
                  Legs& legs) {
  const int toTip = -AwayStep(direction);
  // From the run's end facing the tip back to where the shape narrows below 3w.
  int y = direction == 1 ? e - 1 : s;
  LineRun row = RowRunThrough(page, xc, y);
  while (true) {
    if (!row.black) return false;
    if (row.end - row.start < 3 * w) break;
    y -= toTip;
    if (y < 0 || y >= page.Height()) return false;
    row = RowRunThrough(page, xc, y);
  }
  // Toward the tip along the deepest columns.
  int col = xc;
  for (int guard = 0; guard <= r.Height() + 3 * w; ++guard) {
    const int c = direction == 1 ? ColumnOfDeepestRunBelow(page, row.start, row.end - 1, y, 3 * w, 0)
                                 : ColumnOfDeepestRunAbove(page, row.start, row.end - 1, y, 3 * w, 0);
    if (c < 0) return false;
    col = c;
    const LineRun next = RowRunThrough(page, col, y + toTip);
    if (!next.black || next.end - next.start > 3 * w) break;
    y += toTip;
    row = next;
  }
  const LineRun tip = RowRunThrough(page, col, y);
  if (!tip.black || tip.end - tip.start > tipLimit) return false;
  legs.tipRow = y;
  legs.xm = (tip.start + tip.end - 1) / 2;
  if (legs.xm < r.left || legs.xm > r.right) return false;
  legs.left.clear();
  legs.right.clear();
  return TraceLeg(page, r, w, direction, y, legs.xm, true, legs.left) &&
         TraceLeg(page, r, w, direction, y, legs.xm, false, legs.right);
}

// Both legs open steadily: each step outward scores, each step inward costs.
bool LegsSteady(const Legs& g, int n) {
  int left = 0, right = 0;
  for (int k = 1; k < n; ++k) {
    const int dl = g.left[size_t(k - 1)].start - g.left[size_t(k)].start;  // > 0 outward
    const int dr = g.right[size_t(k)].end - g.right[size_t(k - 1)].end;
    left += dl > 0 ? kLegOutward * dl : dl < 0 ? kLegInward * -dl : kLegKept;
    right += dr > 0 ? kLegOutward * dr : dr < 0 ? kLegInward * -dr : kLegKept;
  }
  return left >= 2 * n && right >= 2 * n;
}

// The rows (of the first n) in which both half-widths around x are within a factor of two.
int BalancedRows(const Legs& g, int n, int x) {
  int rows = 0;
  for (int k = 0; k < n; ++k) {
    const int l = x - g.left[size_t(k)].start, r = g.right[size_t(k)].end - x;
    if (2 * r > l && 2 * l > r) ++rows;
  }
  return rows;
}

// Stored values (starts and ends of the first n rows) that differ between the legs.
int DifferingValues(const Legs& g, int n) {
  int d = 0;
  for (int k = 0; k < n; ++k)
    d += (g.left[size_t(k)].start != g.right[size_t(k)].start) + (g.left[size_t(k)].end != g.right[size_t(k)].end);
  return d;
}

// The rounded mean run length of a leg's rows q .. n - 1, q being half the leading stored
// values both legs share.
void LegWidths(const Legs& g, int n, int* leftWidth, int* rightWidth) {
  int shared = 0;
  for (int k = 0; k < n; ++k) {
    if (g.left[size_t(k)].start != g.right[size_t(k)].start) break;
    ++shared;
    if (g.left[size_t(k)].end != g.right[size_t(k)].end) break;
    ++shared;
  }
  const int q = std::min(shared / 2, n - 1);
  long sl = 0, sr = 0;
  for (int k = q; k < n; ++k) {
    sl += g.left[size_t(k)].end - g.left[size_t(k)].start;
    sr += g.right[size_t(k)].end - g.right[size_t(k)].start;
  }
  *leftWidth = int((2 * sl + 1) / (2 * (n - q)));
  *rightWidth = int((2 * sr + 1) / (2 * (n - q)));
}

// The legs' common row count, made even: 0 when their counts differ by more than half.
int CommonRows(const Legs& g) {
  const int na = int(g.left.size()), nb = int(g.right.size());
  if (3 * nb < 2 * na || 3 * na < 2 * nb) return 0;
  return std::min(na, nb) & ~1;
}

// The rectangle of a traced wedge over its first n rows.
void WedgeRect(const Legs& g, int n, int direction, int* rect) {
  const int top = direction == 1 ? g.tipRow - n : g.tipRow, bottom = direction == 1 ? g.tipRow : g.tipRow + n;
  Out(rect, g.left[size_t(n - 1)].start, top, g.right[size_t(n - 1)].end, bottom);
}

bool MiddleRowInside(const Legs& g, int n, int direction, const Region& r) {
  const int mid = g.tipRow + AwayStep(direction) * (n / 2);
  return mid >= r.top && mid < r.bottom;
}

// Each leg runs straight from the tip toward the middle of its last two rows in two thirds of
// its rows.
bool LegsStraight(const Legs& g, int n) {
  const int el = (g.left[size_t(n - 2)].Middle() + g.left[size_t(n - 1)].Middle()) / 2;
  const int er = (g.right[size_t(n - 2)].Middle() + g.right[size_t(n - 1)].Middle()) / 2;
  int hitsL = 0, hitsR = 0;
  for (int k = 0; k < n; ++k) {
    const int xl = g.xm - k * (g.xm - el) / n, xr = g.xm + k * (er - g.xm) / n;
    hitsL += xl >= g.left[size_t(k)].start && xl < g.left[size_t(k)].end;
    hitsR += xr >= g.right[size_t(k)].start && xr < g.right[size_t(k)].end;
  }
  return 3 * hitsL >= 2 * n && 3 * hitsR >= 2 * n;
}

// A wedge with a tip and two legs in the region (the soft accent, the up bow): true when a
// trace succeeds; its widths are -1 when the two legs followed one stroke.
bool TraceLeggedWedge(const CRecogPage& page, const Region& r, int d, int w, int direction, int* rect, int* leftWidth,
                      int* rightWidth) {
  if (r.Empty() || w <= 0) return false;
  const int xc = (r.left + r.right) / 2;
  Legs g;
  return ForEachStartRun(page, r, xc, d, [&](int s, int e) {
    if (!TraceFromRun(page, r, w, direction, w / 2, xc, s, e, g)) return false;
    const int n = CommonRows(g);
    if (n < std::max(d, 2)) return false;
    const int span = g.right[size_t(n - 1)].end - g.left[size_t(n - 1)].start;
    if (span < w / 2 || span > 3 * w) return false;
    if (g.xm <= g.left[size_t(n - 1)].start || g.xm >= g.right[size_t(n - 1)].end) return false;
    if (!MiddleRowInside(g, n, direction, r) || 2 * BalancedRows(g, n, g.xm) <= n) return false;
    if (!LegsSteady(g, n) || !LegsStraight(g, n)) return false;
    WedgeRect(g, n, direction, rect);
    if (rect[2] - rect[0] > r.Width() + r.Width() / 2) return false;
    if (5 * DifferingValues(g, n) < 3 * n) {
      *leftWidth = *rightWidth = -1;  // one stroke traced twice
      return true;
    }
    LegWidths(g, n, leftWidth, rightWidth);
    return true;
  });
}

// The arc of a fermata with its dot, traced from the arc's top (direction 0) or bottom.
bool TraceFermata(const CRecogPage& page, const Region& r, int d, int w, int direction, int* rect) {
  if (r.Empty() || w <= 0) return false;
  const int xc = (r.left + r.right) / 2;
  Legs g;
  return ForEachStartRun(page, r, xc, d, [&](int s, int e) {
    if (!TraceFromRun(page, r, w, direction, w, xc, s, e, g)) return false;
    const int n = CommonRows(g);
    if (n < std::max(d / 2, 2)) return false;
    const int l0 = g.left[size_t(n - 1)].start, r0 = g.right[size_t(n - 1)].end, span = r0 - l0;
    if (span < w || span > 4 * w || g.xm <= l0 || g.xm >= r0) return false;
    if (!MiddleRowInside(g, n, direction, r) || 2 * BalancedRows(g, n, (l0 + r0) / 2) <= n) return false;
    if (!LegsSteady(g, n) || 5 * DifferingValues(g, n) < 3 * n) return false;
    int lw = 0, rw = 0;
    LegWidths(g, n, &lw, &rw);
    if (lw <= 0 || 2 * lw < rw || lw > 2 * rw) return false;
    int arc[4];
    WedgeRect(g, n, direction, arc);
    // The dot inside the arc, in the rows from the arc's middle away from its top.
    const int m = ((n / 2) + 1) & ~1, k = (m + n) / 2 - 1;
    const int mid = (arc[1] + arc[3]) / 2;
    const int dotTop = direction == 0 ? mid : mid - n, dotBottom = direction == 0 ? mid + n : mid;
    const int region[4] = {g.left[size_t(k)].end, dotTop, g.right[size_t(k)].start, dotBottom};
    int dot[4] = {};
    if (FindFilledBlock(page, region, 2, arc[2] - arc[0], 0, dot) == 0) return false;
    // A fermata's dot stands free inside its arc. Ink that runs on past the rows searched is
    // the edge of something larger, such as the note head under a wedge-shaped accent.
    const LineRun through = ColumnRunThrough(page, (dot[0] + dot[2]) / 2, direction == 0 ? dot[3] - 1 : dot[1]);
    if (through.black && (direction == 0 ? through.end > dotBottom : through.start < dotTop)) return false;
    arc[3] = std::max(arc[3], dot[3]);
    std::copy(arc, arc + 4, rect);
    return true;
  });
}

// The accent's wedge, open to the left with its tip on the right.
bool TraceAccent(const CRecogPage& page, const Region& r, int d, int w, int* rect) {
  if (r.Empty()) return false;
  const int x0 = (r.left + r.right) / 2, wide = 2 * r.Width(), tall = 2 * r.Height();
  return ForEachStartRun(page, r, x0, d, [&](int s, int e) {
    // Toward the tip: right along the row where the runs reach farthest right.
    int g = (s + e) / 2, t = -1, h = 0;
    for (int x = x0; x < page.Width(); ++x) {
      const LineRun col = ColumnRunThrough(page, x, g);
      if (!col.black) break;
      const LineRun row = RowRunThrough(page, x, g);
      if (row.end - row.start > wide) break;
      const int mid = (col.start + col.end) / 2;
      const int first = RowOfWidestRunRight(page, col.start, col.end - 1, x, tall, 0);
      const int last = RowOfWidestRunRight(page, col.start, col.end - 1, x, tall, 1);
      t = x;
      h = mid;
      if (first < 0) break;
      g = std::abs(first - mid) <= std::abs(last - mid) ? first : last;
    }
    if (t < 0) return false;
    // The two strokes leftward from the tip: upper from the top half of each column's run,
    // lower from the bottom half.
    std::vector<Span> strokes[2];
    for (int which = 0; which < 2; ++which) {
      int y0 = h, y1 = h;
      for (int i = 0;; ++i) {
        if (i > wide) return false;
        const int x = t - i, half = (y0 + y1) / 2;
        const int rr = which == 0 ? RowOfWidestRunLeft(page, y0, half, x, tall, 0)
                                  : RowOfWidestRunLeft(page, half, y1, x, tall, 1);
        if (rr < 0) break;
        const LineRun col = ColumnRunThrough(page, x, rr);
        if (!col.black || col.end - col.start >= r.Height() / 2) break;
        strokes[which].push_back({col.start, col.end});
        y0 = col.start;
        y1 = col.end;
      }
    }
    const std::vector<Span>&up = strokes[0], &low = strokes[1];
    const int nu = int(up.size()), nl = int(low.size());
    if (nu == nl) {
      int differing = 0;
      for (int k = 0; k < nu; ++k)
        differing += (up[size_t(k)].start != low[size_t(k)].start) + (up[size_t(k)].end != low[size_t(k)].end);
      if (3 * differing < 2 * nu) return false;
    }
    if (nl > 2 * nu || nu > 2 * nl) return false;
    const int n = std::min(nu, nl) & ~1;
    if (n < w - w / 4 || n > 3 * w || n < 2) return false;
    if (t - n > r.right || t - n / 2 < r.left || t - n / 2 > r.right) return false;
    const size_t mid = size_t(n / 2), lastK = size_t(n - 1);
    if (!(up[0].start > up[mid].start && up[mid].start > up[lastK].start)) return false;
    if (!(low[0].end < low[mid].end && low[mid].end < low[lastK].end)) return false;
    int su = 0, sl = 0;
    for (int k = 1; k < n; ++k) {
      const int du = up[size_t(k - 1)].start - up[size_t(k)].start;  // > 0 rising
      const int dl = low[size_t(k)].end - low[size_t(k - 1)].end;    // > 0 falling
      su += du > 0 ? kUpperRise * du : du < 0 ? kUpperFall * -du : kStrokeKept;
      sl += dl > 0 ? kLowerFall * dl : dl < 0 ? kLowerRise * -dl : kStrokeKept;
    }
    if (su <= 3 * n || sl <= 3 * n) return false;
    const int eu = (up[size_t(n - 2)].Middle() + up[lastK].Middle()) / 2;
    const int el = (low[size_t(n - 2)].Middle() + low[lastK].Middle()) / 2;
    int hitsU = 0, hitsL = 0;
    for (int k = 0; k < n; ++k) {
      const int yu = h - k * (h - eu) / n, yl = h + k * (el - h) / n;
      hitsU += yu >= up[size_t(k)].start && yu < up[size_t(k)].end;
      hitsL += yl >= low[size_t(k)].start && yl < low[size_t(k)].end;
    }
    if (4 * hitsU < 3 * n || 4 * hitsL < 3 * n) return false;
    Out(rect, t - n, up[lastK].start, t, low[lastK].end);
    return true;
  });
}

// The down bow: a bar with a leg hanging from each end, found from the bottom of the region up.
bool TraceDownBow(const CRecogPage& page, const Region& r, int w, int* rect) {
  if (r.Empty() || r.Height() < 2) return false;
  std::vector<int16_t> rows(size_t(r.Height()));
  int16_t lo, hi, mean;
  GetRowProfile(page, Rect16(r.left, r.top, r.right, r.bottom), &lo, &hi, &mean, rows.data());
  const int least = r.Width() / 2;
  const int wl = std::max(0, r.left - r.Width() / 3), wr = std::min(page.Width(), r.right + r.Width() / 3);
  std::vector<int16_t> cols(size_t(std::max(0, wr - wl)));
  for (int i = r.Height() - 1; i >= 1;) {
    if (rows[size_t(i)] < least) {
      --i;
      continue;
    }
    int j = i;
    while (j - 1 >= 1 && rows[size_t(j - 1)] >= least) --j;
    const int bandTop = r.top + j, bandLast = r.top + i, H = i - j + 1;
    i = j - 1;
    // The bar: from the row above the band over H rows.
    const int pTop = bandTop - 1;
    if (pTop < 0 || cols.empty()) continue;
    GetColumnProfile(page, Rect16(wl, pTop, wr, pTop + H), &lo, &hi, &mean, cols.data());
    (void)bandLast;
    const int last = int(cols.size()) - 1, middle = last / 2;
    if (2 * cols[size_t(middle)] < H) continue;
    int bl = middle, br = middle;
    while (bl > 0 && 2 * cols[size_t(bl - 1)] >= H) --bl;
    while (br < last && 2 * cols[size_t(br + 1)] >= H) ++br;
    if (bl == 0 || br == last || br - bl < w) continue;
    const int left = wl + bl, right = wl + br, length = br - bl, midRow = pTop + H / 2;
    auto hangs = [&](int x) {
      const LineRun run = ColumnRunThrough(page, x, midRow);
      return run.black && run.end - pTop > 2 * H ? run.end : -1;
    };
    int leftLeg = -1, leftEnd = -1, rightLeg = -1, rightEnd = -1;
    for (int x = left + length / 4; x >= left && leftLeg < 0; --x)
      if ((leftEnd = hangs(x)) >= 0) leftLeg = x;
    for (int x = left + length - length / 4; x <= right && rightLeg < 0; ++x)
      if ((rightEnd = hangs(x)) >= 0) rightLeg = x;
    if (leftLeg < 0 || rightLeg < 0) continue;
    bool clear = true;
    for (int x = leftLeg + 1; x < rightLeg && clear; ++x) {
      const LineRun run = ColumnRunThrough(page, x, midRow);
      clear = !run.black || (run.end - pTop <= 2 * H && pTop - run.start <= H);
    }
    if (!clear) continue;
    Out(rect, left, pTop, right, std::max(leftEnd, rightEnd));
    return true;
  }
  return false;
}

// The regions of the marks over and under the stem (rows from the stem or the staff's outer
// line outward), in the stem's columns.
struct MarkRegions {
  Region nearAbove, farAbove, nearBelow, farBelow;
};

MarkRegions Regions(const CRecogPage& page, const int s[4], int d, int top, int bottom) {
  const int reach = kMarkReachDistances * d;
  const int over = std::min(s[1], top), under = std::max(s[3], bottom);
  return {Clip(page, s[0], over - reach, s[2], over), Clip(page, s[0], std::min(s[1], top) - reach, s[2], s[1]),
          Clip(page, s[0], under, s[2], under + reach), Clip(page, s[0], s[3], s[2], under + reach)};
}

}  // namespace

int DetectFermata(const CRecogPage& page, const int stem[4], int d, int w, int top, int bottom, int above[4],
                  int below[4]) {
  const MarkRegions m = Regions(page, stem, d, top, bottom);
  int flags = 0;
  if (TraceFermata(page, m.nearAbove, d, w, 0, above)) flags |= kFermataAbove;
  if (TraceFermata(page, m.nearBelow, d, w, 1, below)) flags |= kFermataBelow;
  return flags;
}

int DetectBowing(const CRecogPage& page, const int stem[4], int d, int w, int top, int bottom, int down[4], int up[4]) {
  const MarkRegions m = Regions(page, stem, d, top, bottom);
  int flags = 0;
  if (TraceDownBow(page, m.nearAbove, w, down)) flags |= kBowingDown;
  int lw = 0, rw = 0;
  if (TraceLeggedWedge(page, m.farAbove, d, w, 1, up, &lw, &rw) && lw > 0) flags |= kBowingUp;
  return flags;
}

int DetectAccent(const CRecogPage& page, const int stem[4], int d, int w, int top, int bottom, int above[4],
                 int below[4]) {
  const MarkRegions m = Regions(page, stem, d, top, bottom);
  int flags = 0;
  if (TraceAccent(page, m.farAbove, d, w, above)) flags |= kAccentAbove;
  if (TraceAccent(page, m.farBelow, d, w, below)) flags |= kAccentBelow;
  return flags;
}

int DetectSoftAccent(const CRecogPage& page, const int stem[4], int d, int w, int top, int bottom, int above[4],
                     int below[4]) {
  const MarkRegions m = Regions(page, stem, d, top, bottom);
  int flags = 0, lw = 0, rw = 0;
  if (TraceLeggedWedge(page, m.farBelow, d, w, 1, below, &lw, &rw) && lw > 0) flags |= kSoftAccentBelow;
  if (TraceLeggedWedge(page, m.farAbove, d, w, 0, above, &lw, &rw) && lw > 0) flags |= kSoftAccentAbove;
  return flags;
}

namespace {

// The extreme of f over a range: mode -1 / 0 the first, +1 / 1 the last of the maximum.
template <typename F>
int Extreme(int from, int to, bool last, F&& reach) {
  int best = -1, bestReach = -1;
  for (int v = from; v <= to; ++v) {
    const int k = reach(v);
    if (k < 0) continue;
    if (k > bestReach || (last && k == bestReach)) {
      best = v;
      bestReach = k;
    }
  }
  return best;
}

// From the middle of x0 .. x1 outward (middle - k, then middle + k), the first maximum.
template <typename F>
int ExtremeFromMiddle(int x0, int x1, F&& reach) {
  const int middle = (x0 + x1) / 2;
  int best = -1, bestReach = -1;
  auto visit = [&](int x) {
    const int r = reach(x);
    if (r > bestReach) {
      best = x;
      bestReach = r;
    }
  };
  if (x0 <= x1) visit(middle);
  for (int k = 1; middle - k >= x0 || middle + k <= x1; ++k) {
    if (middle - k >= x0) visit(middle - k);
    if (middle + k <= x1) visit(middle + k);
  }
  return best;
}

}  // namespace

int RowOfWidestRunLeft(const CRecogPage& page, int y0, int y1, int c, int limit, int mode) {
  return Extreme(y0, y1, mode == 1, [&](int y) {
    const LineRun r = RowRunThrough(page, c, y);
    return r.black && r.end - r.start < limit ? c - r.start : -1;
  });
}

int RowOfWidestRunRight(const CRecogPage& page, int y0, int y1, int c, int limit, int mode) {
  return Extreme(y0, y1, mode == 1, [&](int y) {
    const LineRun r = RowRunThrough(page, c, y);
    return r.black && r.end - r.start < limit ? r.end - 1 - c : -1;
  });
}

int ColumnOfDeepestRunBelow(const CRecogPage& page, int x0, int x1, int c, int limit, int mode) {
  auto depth = [&](int x) {
    const LineRun r = ColumnRunThrough(page, x, c);
    return r.black && r.end - r.start < limit ? r.end - 1 - c : -1;
  };
  return mode == 0 ? ExtremeFromMiddle(x0, x1, depth) : Extreme(x0, x1, mode > 0, depth);
}

int ColumnOfDeepestRunAbove(const CRecogPage& page, int x0, int x1, int c, int limit, int mode) {
  auto height = [&](int x) {
    const LineRun r = ColumnRunThrough(page, x, c);
    return r.black && r.end - r.start < limit ? c - r.start : -1;
  };
  return mode == 0 ? ExtremeFromMiddle(x0, x1, height) : Extreme(x0, x1, mode > 0, height);
}

}  // namespace vuvoze
