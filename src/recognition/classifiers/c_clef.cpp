// The C clef scorer: the body's place and proportions, the thick bar at its left, the two
// lobes right of the bars (each traced along its right outline) and the ink of its middle.

#include <algorithm>
#include <cmath>
#include <vector>

#include "recognition/classifiers/clef_shape.h"
#include "recognition/classifiers/clefs.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"

namespace vuvoze {

namespace {

constexpr int kCItems = 10;
constexpr ClefItem kC[kCItems] = {
    {1.0, -0.625, -0.375, 0.375, 0.625},  // body top against the top line, in staff heights
    {1.0, 0.6, 0.75, 1.2, 1.4},           // body height / staff height
    {1.0, 1.0, 1.5, 2.0, 2.5},            // body height / width
    {1.5, 0.8, 0.93, 1.0, 1.0},           // longest bar run at the left / body height
    {1.5, 0.2, 0.4, 0.8, 1.0},            // the thick bar's width
    {1.25, 0.0, 0.2, 1.0, 1.0},           // upper lobe, left outline
    {1.25, 0.0, 0.3, 1.0, 1.0},           // upper lobe, right outline
    {1.25, 0.0, 0.2, 1.0, 1.0},           // lower lobe, left outline
    {1.25, 0.0, 0.3, 1.0, 1.0},           // lower lobe, right outline
    {1.0, 0.25, 0.45, 0.7, 0.9},          // ink of the middle third / its width
};
// Below this body height (in staff heights) the shape is no C clef at all.
constexpr double kMinBodyHeight = 0.575;
// A shape at least this many times taller than wide, and no wider than half the staff, is a
// barline.
constexpr double kBarlineRatio = 2.75;

// The black run of row y ending where the white run holding x starts (or holding x when black).
PageRun BlackRunLeftOf(const CRecogPage& page, int x, int y) {
  PageRun r = RunAt(page, x, y);
  if (r.black) return r;
  if (r.start <= 0) return PageRun{};
  return RunAt(page, r.start - 1, y);
}

struct Lobe {
  bool found = false;
  double left = 0, right = 0;
};

Lobe TraceLobe(const CRecogPage& page, const Rect16& c, int first, int last, const std::vector<char>& line, int wt) {
  const int w = c.right - c.left, g = (w + 8) / 16, xs = c.right + 2, cmid = (c.left + c.right) / 2;
  const int N = c.bottom - c.top;  // body height (c holds the body's rows)
  auto isLine = [&](int y) { return y - wt >= 0 && y - wt < int(line.size()) && line[size_t(y - wt)]; };
  auto contourRun = [&](int y) {
    PageRun r = RunAt(page, xs, y);
    if (r.black && r.end - r.start < g) {
      r = RunAt(page, r.start - 1, y);  // the white before it
      r = BlackRunLeftOf(page, r.start - 1, y);
    } else if (!r.black) {
      r = BlackRunLeftOf(page, r.start - 1, y);
    }
    return r;
  };
  // a: a start row near the half's middle whose contour run lies in the right half.
  const int r0 = (first + last) / 2;
  int start = -1;
  PageRun run;
  for (int d = 0; r0 - d >= first && r0 + d < last && start < 0; ++d)
    for (const int y : {r0 - d, r0 + d}) {
      if (isLine(y)) continue;
      const PageRun r = contourRun(y);
      if (r.black && r.start > cmid && r.end < c.right + w / 4 && r.end - r.start >= g) {
        start = y;
        run = r;
        break;
      }
    }
  Lobe lobe;
  if (start < 0) return lobe;
  // b: the outline followed up, then down.
  int Lm = 0, Lp = 0, Rm = 0, Rp = 0, hollow = 0, gaps = 0, reached[2] = {start, start};
  for (int dir = -1; dir <= 1; dir += 2) {
    PageRun prev = run;
    for (int y = start + dir; y >= first && y < last; y += dir) {
      if (isLine(y)) continue;
      const int x = (prev.start + prev.end) / 2;
      PageRun r = RunAt(page, x, y);
      if (!r.black) {
        ++gaps;
        r = BlackRunLeftOf(page, r.start - 1, y);
        if (!r.black || r.start < c.right - w / 3) break;
      }
      if (r.start < c.right - w / 3) break;
      const PageRun white = RunAt(page, r.start - 1, y);
      const int wl = white.black ? 0 : white.end - white.start;
      if (!white.black && wl >= (w + 4) / 8 && white.start < c.left + w / 4) {
        ++hollow;
      } else if (!white.black && wl < (w + 4) / 8 && white.start > 0) {
        const PageRun further = RunAt(page, BlackRunLeftOf(page, white.start - 1, y).start - 1, y);
        if (!further.black && further.end - further.start > 2) ++hollow;
      }
      const int s0 = std::max<int>(prev.start, c.right - w / 3), s1 = std::max<int>(r.start, c.right - w / 3);
      const int e0 = std::min(prev.end, xs), e1 = std::min(r.end, xs);
      if (s1 < s0) ++Lm;
      if (s1 > s0) ++Lp;
      if (e1 < e0) ++Rm;
      if (e1 > e0) ++Rp;
      prev = r;
      reached[dir > 0] = y;
    }
  }
  // c: a lobe whose both outlines recede is rewarded for its length.
  if (Lp < Lm && Rp < Rm) {
    const int bonus = (reached[1] - reached[0] + 3) / 6;
    Lm += bonus;
    Rm += bonus;
  }
  const double half = N / 2.0;
  if (half <= 0) return lobe;
  lobe.found = true;
  lobe.left = (Lm - (hollow - 1) - Lp) / half;
  lobe.right = (Rm - (gaps - 1) - Rp) / half;
  return lobe;
}

}  // namespace

double ScoreCClef(const SignProbe& p, Rect16* rect) {
  const CRecogPage& page = p.page;
  const int h = rect->bottom - rect->top, w = rect->right - rect->left;
  if (h <= 0 || w <= 0) return 0;
  // 1-2: rows of the candidate and a third of a staff above and below; the staff lines' rows.
  const int ext = h / 3, wt = rect->top - ext, R = h + 2 * ext;
  const SignProfile prof = RowProfileOf(page, Rect16(rect->left, wt, rect->right, wt + R), p.Slot(0));
  const std::vector<int> P(prof.v, prof.v + prof.n);
  const std::vector<char> line = MarkStaffLineRows(P, (7 * w + 4) / 8 + 1);
  // 3: the body's top and bottom, walking out from the middle row.
  const int farLine = (h + 4) / 8;
  auto walk = [&](int dir) {
    int r = R / 2, lastUnmarked = r, marked = 0;
    for (;;) {
      const int n = r + dir;
      if (n < 0 || n >= R) return r;
      if (!line[size_t(n)] && P[size_t(n)] == 0) return marked > 1 ? lastUnmarked : r;
      const int y = wt + n;
      const bool outside = dir < 0 ? y < rect->top : y > rect->bottom;
      if (line[size_t(n)]) {
        ++marked;
        if (outside && std::abs(n - lastUnmarked) > farLine) return lastUnmarked;
      } else {
        lastUnmarked = n;
        marked = 0;
      }
      r = n;
    }
  };
  const int bodyTop = wt + walk(-1), bodyBottom = wt + walk(1) + 1, bh = bodyBottom - bodyTop;
  double v[kCItems];
  v[1] = double(bh) / h;
  // 4: too short for a C clef, or a barline.
  if (v[1] < kMinBodyHeight) return 0;
  if (double(bh) / w >= kBarlineRatio && w <= h / 2) return 0;
  v[0] = double(bodyTop - rect->top) / h;
  v[2] = double(bh) / w;
  // 5: the bars at the left: the longest run through the middle row, the thick bar's width.
  {
    const int ym = (bodyTop + bodyBottom) / 2, barRun = (3 * bh + 2) / 4, first = (w + 3) / 6;
    int longest = 0, group = 0, widest = 0;
    for (int i = 0; i <= w / 3; ++i) {
      int16_t y0 = int16_t(ym), y1 = 0;
      const bool black = GetColumnRun(page, rect->left + i, &y0, &y1) == 0;
      const int run = black ? std::max(0, std::min<int>(y1, bodyBottom) - std::max<int>(y0, bodyTop)) : 0;
      if (i < first) longest = std::max(longest, run);
      if (run > barRun) {
        if (group == 0 && i >= first) break;
        widest = std::max(widest, ++group);
      } else {
        group = 0;
      }
    }
    v[3] = double(longest) / bh;
    const int m = std::min(h, bh);
    v[4] = m <= 3 ? kC[4].lo - 1 : double(widest - 1) / (m / 4);
  }
  // 6: the lobes.
  {
    const Rect16 body(rect->left, bodyTop, rect->right, bodyBottom);
    const int mid = (bodyTop + bodyBottom) / 2;
    const Lobe up = TraceLobe(page, body, bodyTop, mid, line, wt);
    const Lobe down = TraceLobe(page, body, mid, bodyBottom, line, wt);
    v[5] = up.found ? up.left : kC[5].lo - 1;
    v[6] = up.found ? up.right : kC[6].lo - 1;
    v[7] = down.found ? down.left : kC[7].lo - 1;
    v[8] = down.found ? down.right : kC[8].lo - 1;
  }
  // 7: the middle third's ink.
  {
    const Rect16 third(rect->left + w / 3, bodyTop, rect->right - w / 3, bodyBottom);
    const int tw = third.right - third.left;
    if (tw <= 0) {
      v[9] = kC[9].lo - 1;
    } else {
      const SignProfile rows = RowProfileOf(page, third, p.Slot(1));
      v[9] = double(rows.mean) / tw;
    }
  }
  const double score = ScoreClefItems(kC, v, kCItems);
  *rect = Rect16(rect->left, bodyTop, rect->right, bodyBottom);
  return score;
}

}  // namespace vuvoze
