// The G clef scorer: the body's place and proportions, how its ink fills the staff's spaces,
// the stem that runs down through it and the round loop around the second line.

#include <algorithm>
#include <cmath>
#include <vector>

#include "recognition/classifiers/clef_shape.h"
#include "recognition/classifiers/clefs.h"
#include "recognition/geometry/recog_page.h"

namespace vuvoze {

namespace {

constexpr int kTrebleItems = 9;
// Item 0 inside the staff; at the staff start the full clef rises higher above the top line.
constexpr ClefItem kTreble[kTrebleItems] = {
    {1.0, -0.5, -0.25, 0.05, 0.25},   // body top above the top line, in staff heights
    {1.0, 0.85, 1.0, 1.5, 1.75},      // body height / staff height
    {1.0, 1.7, 2.1, 3.0, 3.66},       // body height / width
    {1.0, -0.25, -0.125, 0.1, 0.24},  // right-half ink minus left-half ink in the spaces
    {1.0, 0.01, 0.165, 0.27, 0.52},   // ink across the top space / width
    {1.0, 0.22, 0.5, 0.8, 0.95},      // ink across the third space / width
    {1.25, 0.0, 0.1, 0.33, 0.5},      // the stem's drift to the left going down
    {1.5, 0.05, 0.25, 0.8, 1.1},      // the loop below the middle
    {1.5, 0.1, 0.75, 8.0, 8.0},       // the loop's roundness
};
constexpr ClefItem kTrebleTopAtStart = {1.0, -0.4, -0.4, -0.2, 0.05};

// Rows of white in a row that end a body walk.
constexpr int kBodyWhiteRows = 2;

// A G clef's stem runs down through the bottom line and curls below it, in its small form
// too (a fifth of the staff height below it); a time signature's two digits, which can score
// as a small clef (the 3 over the 2), end on the bottom line. Staff heights below the bottom
// line the body of a clef change must reach.
constexpr double kSmallTrebleMinDescent = 0.1;

// The black runs of row y between x0 and x1, as (start, end) pairs.
std::vector<std::pair<int, int>> BlackRuns(const CRecogPage& page, int x0, int x1, int y) {
  std::vector<std::pair<int, int>> runs;
  for (int x = x0; x < x1;) {
    const PageRun r = RunAt(page, x, y);
    if (r.end <= x) break;
    if (r.black) runs.push_back({std::max(r.start, x0), std::min(r.end, x1)});
    x = r.end;
  }
  return runs;
}

// The stem: from an eighth of the staff height below its top line, the thin stroke nearest
// the body's middle is followed down. A G clef's stem leans: going down it drifts left by a
// small share of its length. Rows where it moves left count in c, right in f.
double StemDrift(const CRecogPage& page, int bl, int br, int y0, int y1, int bodyHeight) {
  const int bw = br - bl, mid = (bl + br) / 2, thin = std::max(bw / 3, 3);
  const auto runs = BlackRuns(page, bl, br, y0);
  int best = -1, bestDist = 1 << 30;
  for (size_t i = 0; i < runs.size(); ++i) {
    const int len = runs[i].second - runs[i].first;
    const int d = std::abs((runs[i].first + runs[i].second) / 2 - mid);
    if (len <= thin && d < bestDist) best = int(i), bestDist = d;
  }
  if (best < 0 || bodyHeight <= 0) return 0;
  int prevStart = runs[size_t(best)].first, prevEnd = runs[size_t(best)].second;
  int c = 0, f = 0;
  for (int y = y0 + 1; y < y1; ++y) {
    // The run of this row that touches the stroke's columns in the row above.
    PageRun r;
    for (int t = prevStart - 1; t <= prevEnd && !r.black; t = std::max(t + 1, r.end)) r = RunAt(page, t, y);
    if (!r.black) break;
    if (r.end - r.start <= thin) {
      const int moved = (r.start + r.end) - (prevStart + prevEnd);
      if (moved < 0) c -= moved;
      if (moved > 0) f += moved;
      prevStart = r.start;
      prevEnd = r.end;
    }
    // A trace that drifts into the body's left quarter has left the stem.
    if ((prevStart + prevEnd) / 2 < bl + bw / 4) return -1.0 / bodyHeight;
  }
  return double(c - f) / bodyHeight;
}

struct LoopRow {
  int y, left, right, innerLeft, innerRight;
};

// The rows of the loop below the body's middle: rows whose outer strokes enclose white.
std::vector<LoopRow> LoopRows(const CRecogPage& page, int bl, int br, int y0, int y1) {
  std::vector<LoopRow> rows;
  for (int y = y0; y < y1; ++y) {
    const auto runs = BlackRuns(page, bl, br, y);
    if (runs.size() < 2) {
      if (!rows.empty()) break;
      continue;
    }
    // The widest white gap between two black runs is the loop's inside.
    size_t g = 0;
    for (size_t i = 1; i < runs.size(); ++i)
      if (runs[i].first - runs[i - 1].second > runs[g + 1].first - runs[g].second) g = i - 1;
    rows.push_back({y, runs.front().first, runs.back().second, runs[g].second, runs[g + 1].first});
  }
  return rows;
}

}  // namespace

double ScoreTrebleClef(const SignProbe& p, Rect16* rect, int mode) {
  const CRecogPage& page = p.page;
  const int h = rect->bottom - rect->top, w = rect->right - rect->left;
  if (h <= 0 || w <= 0) return 0;
  // 1-2: rows of the candidate and a quarter staff above and below; the staff lines' rows.
  const int ext = h / 4, wt = rect->top - ext, R = h + 2 * ext;
  const int split = (rect->left + rect->right) / 2;
  const SignProfile lp = RowProfileOf(page, Rect16(rect->left, wt, split, wt + R), p.Slot(0));
  const SignProfile rp = RowProfileOf(page, Rect16(split, wt, rect->right, wt + R), p.Slot(1));
  std::vector<int> sum(static_cast<size_t>(R));
  for (int i = 0; i < R; ++i) sum[size_t(i)] = lp[i] + rp[i];
  const std::vector<char> line = MarkStaffLineRows(sum, (5 * w + 3) / 6);
  auto isWhite = [&](int i) { return !line[size_t(i)] && sum[size_t(i)] == 0; };
  // 3: the body's top and bottom, walking out from the middle row.
  const int farLine = (h + 3) / 6;
  auto walk = [&](int dir) {
    int r = R / 2, lastUnmarked = r, white = 0;
    for (;;) {
      const int n = r + dir;
      if (n < 0 || n >= R) return r - dir * white;
      if (isWhite(n)) {
        if (++white == kBodyWhiteRows) return n - dir * kBodyWhiteRows;
      } else {
        white = 0;
      }
      const int y = wt + n;
      const bool outside = dir < 0 ? y < rect->top : y > rect->bottom;
      if (line[size_t(n)]) {
        if (outside && std::abs(n - lastUnmarked) >= farLine) return lastUnmarked;
      } else if (sum[size_t(n)] > 0) {
        lastUnmarked = n;
      }
      r = n;
    }
  };
  int bodyTop = wt + walk(-1), bodyBottom = wt + walk(1) + 1;
  if (bodyBottom - bodyTop < h / 4 || w < h / 4 || w > 2 * h) return 0;
  // 4: barlines and brackets touching the clef's ends are cut off.
  int bl = rect->left, br = rect->right;
  {
    const int bh = bodyBottom - bodyTop, bmid = (bodyTop + bodyBottom) / 2;
    const SignProfile up = ColumnProfileOf(page, Rect16(rect->left, bodyTop, rect->right, bmid), p.Slot(2));
    const SignProfile lo = ColumnProfileOf(page, Rect16(rect->left, bmid, rect->right, bodyBottom), p.Slot(3));
    const int M = 7 * bh / 8 + 1, N = (M + 1) / 2, k = std::min((w + 3) / 6, w - 1);
    for (int i = 0; i <= k; ++i)
      if (up[i] + lo[i] >= M || up[i] > N || lo[i] > N) bl = rect->left + i + 2;
    for (int j = 0; j <= k; ++j) {
      const int col = w - 1 - j;
      if (up[col] + lo[col] >= M || up[col] >= (15 * N + 8) / 16 || lo[col] > N) br = rect->left + col - 1;
    }
  }
  if (br - bl < 2) return 0;
  // 5: white rows at the body's ends go.
  {
    const int bh = bodyBottom - bodyTop;
    const SignProfile rows = RowProfileOf(page, Rect16(bl, bodyTop, br, bodyBottom), p.Slot(4));
    int a = 0, b = bh;
    while (a < bh / 2 && rows[a] == 0) ++a;
    while (b > bh - bh / 2 && b > a + 1 && rows[b - 1] == 0) --b;
    bodyBottom = bodyTop + b;
    bodyTop += a;
  }
  const int bh = bodyBottom - bodyTop, bw = br - bl;
  if (bh < h / 4) return 0;
  if (mode == kClefInStaff && bodyBottom - rect->bottom < kSmallTrebleMinDescent * h) return 0;
  double v[kTrebleItems];
  v[0] = double(bodyTop - rect->top) / h;
  v[1] = double(bh) / h;
  v[2] = double(bh) / bw;
  // 6: the mean ink of each staff space in the body's two halves.
  {
    const int cm = (bl + br) / 2;
    const SignProfile L = RowProfileOf(page, Rect16(bl, bodyTop, cm, bodyBottom), p.Slot(5));
    const SignProfile Rr = RowProfileOf(page, Rect16(cm, bodyTop, br, bodyBottom), p.Slot(6));
    int lm[4], rm[4];
    for (int k = 0; k < 4; ++k) {
      long ls = 0, rs = 0;
      int n = 0;
      for (int y = std::max(rect->top + k * h / 4, bodyTop); y < std::min(rect->top + (k + 1) * h / 4, bodyBottom);
           ++y) {
        if (line[size_t(y - wt)]) continue;
        ls += L[y - bodyTop];
        rs += Rr[y - bodyTop];
        ++n;
      }
      lm[k] = RoundedMean(ls, n);
      rm[k] = RoundedMean(rs, n);
    }
    v[3] = double((rm[0] + rm[1] + rm[2] + rm[3] + 2) / 4 - (lm[0] + lm[1] + lm[2] + lm[3] + 2) / 4) / bw;
    v[4] = double(lm[0] + rm[0]) / bw;
    v[5] = double(lm[2] + rm[2]) / bw;
  }
  // 7: the stem, the loop below the middle and its roundness.
  const int bmid = (bodyTop + bodyBottom) / 2;
  v[6] = StemDrift(page, bl, br, rect->top + h / 8, bodyBottom, bh);
  const std::vector<LoopRow> loop = LoopRows(page, bl, br, bmid, bodyBottom);
  {
    int c = 0, f = 0;
    bool wide = false;
    const int wideGap = std::max(bw / 7, 7);
    for (size_t i = 0; i < loop.size(); ++i) {
      const int gap = loop[i].innerRight - loop[i].innerLeft;
      if (gap >= 2)
        ++c;
      else
        ++f;
      if (!wide && gap >= wideGap) {
        wide = true;
        c += (bw + 10) / 20;
      }
    }
    v[7] = double(c - f) / bw;
  }
  v[8] = 0.1 - 1;
  if (bw > 4 && loop.size() >= 3) {
    size_t widest = 0;
    for (size_t i = 1; i < loop.size(); ++i)
      if (loop[i].right - loop[i].left > loop[widest].right - loop[widest].left) widest = i;
    const double cx = (loop[widest].left + loop[widest].right) / 2.0, cy = loop[widest].y;
    const double r = (loop[widest].right - loop[widest].left) / 2.0, r2 = r * r;
    const double L = (bw + 2) / 4, L2 = L * L;
    int c = 0, f = 0;
    for (size_t i = 0; i < loop.size(); ++i) {
      for (const int x : {loop[i].left, loop[i].right}) {
        const double d = std::abs((x - cx) * (x - cx) + (loop[i].y - cy) * (loop[i].y - cy) - r2);
        if (d <= L2)
          ++c;
        else if (d >= 1.5 * L2)
          ++f;
      }
      if (i == 0) continue;
      // Below its widest row a round loop narrows, above it widens.
      const int sign = i <= widest ? 1 : -1;
      const int dl = (loop[i - 1].left - loop[i].left) * sign, dr = (loop[i].right - loop[i - 1].right) * sign;
      if (dl > 0) ++c;
      if (dl < 0) ++f;
      if (dr > 0) ++c;
      if (dr < 0) ++f;
    }
    v[8] = double(c - f) / (double(loop.size()) / 2);
  }
  ClefItem items[kTrebleItems];
  std::copy(kTreble, kTreble + kTrebleItems, items);
  if (mode == kClefAtStart) items[0] = kTrebleTopAtStart;
  const double score = ScoreClefItems(items, v, kTrebleItems);
  *rect = Rect16(bl, bodyTop, br, bodyBottom);
  return score;
}

}  // namespace vuvoze
