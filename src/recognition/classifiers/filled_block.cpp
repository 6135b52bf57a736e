/*
 * Finds a compact filled blob by sampling the page's row runs, without labelling connected ink.
 * FindFilledBlock takes bands of rows with enough black, walks along each band's middle row and
 * hands the centre of each new black run to BlockTrace::Try. Try follows the blob up and down with
 * Trace, trims the ends, records the left and right edge of each row and scores how round the
 * outline is. The first candidate that passes ends the search; after a failed one, the edges Try
 * left in the trace tell the walk how far to skip.
 */
#include "recognition/classifiers/filled_block.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "store/rect16.h"

namespace vuvoze {

namespace {

struct Run {
  bool black = false;
  int start = 0, end = 0;  // end exclusive
  int length() const { return end - start; }
};

Run RowRunAt(const CRecogPage& page, int x, int y) {
  int16_t s = int16_t(x), e = 0;
  const int kind = GetRowRun(page, &s, &e, y);
  // An empty run counts as not black, whatever its kind.
  return {kind == 0 && e > s, s, e};
}

// One candidate column of a band: the block around it, or false.
class BlockTrace {
 public:
  BlockTrace(const CRecogPage& page, const int region[4], int n, int m, int margin)
      : m_Page(page), m_r(region), m_n(n), m_m(m), m_margin(margin) {}

  // Found L and R of the last candidate (whether or not it was filled).
  bool haveEdges = false;
  int L = 0, R = 0;

  // Writes out and *result just on success. L, R and haveEdges may be set on failure too, for the
  // caller's walk.
  bool Try(int xc, int mid, int out[4], int16_t* result) {
    haveEdges = false;
    int top0 = 0, bot0 = 0;
    if (!Trace(xc, mid, -1, &top0) || !Trace(xc, mid, +1, &bot0)) return false;
    // Trim rows at the column that are white, then rows whose run is too long (a line).
    auto white = [&](int y) { return !RowRunAt(m_Page, xc, y).black; };
    auto lineOrWhite = [&](int y) {
      const Run r = RowRunAt(m_Page, xc, y);
      return !r.black || r.length() > m_m;
    };
    int y = top0;
    while (y < mid && white(y)) ++y;
    const int top1 = y;
    while (y < mid && lineOrWhite(y)) ++y;
    const int top = y;
    y = bot0;
    while (y > mid && white(y)) --y;
    const int bot1 = y;
    while (y > mid && lineOrWhite(y)) --y;
    const int bot = y;
    const int bh = bot - top + 1;
    if (bh < m_n) return false;
    // White rows trimmed at an end count toward the blob's extent, while line rows trimmed alone
    // do not. The extent may exceed the height by a quarter: a height of 8 allows 10.
    const int topA = top1 != top0 ? top0 : top, botA = bot1 != bot0 ? bot0 : bot;
    if (botA - topA + 1 > bh + bh / 4) return false;

    // Row trace: each row's first and last black column at xc.
    const int M = top + (bot - top) / 2;
    // The last row, bot, counts in bh but its edges are not stored, so a one-row blob has no rows
    // and is refused below.
    const int rows = bot - top;  // rows top .. bot - 1 are stored
    std::vector<int> left(size_t(std::max(rows, 1))), right(size_t(std::max(rows, 1)));
    int prevL = xc, prevR = xc, tooWide = 0, V = 0, W = 0;
    for (int k = 0; k < rows; ++k) {
      const int row = top + k;
      const Run r = RowRunAt(m_Page, xc, row);
      if (!r.black) return false;
      int l = r.start, rr = r.end - 1;
      // A row running into a long line repeats the edges of the row before, so the line adds no
      // turn or defect. If such rows make up half the height, the candidate fails.
      if (rr - l > m_m) {
        ++tooWide;
        left[size_t(k)] = prevL;
        right[size_t(k)] = prevR;
        continue;
      }
      const bool upper = row <= M;
      // Above the middle the outline widens downward; below it, it narrows.
      const int outL = prevL - l, outR = rr - prevR;  // positive: outward
      // V counts each move toward a round shape once, whatever its size, while W adds up the
      // pixels of moves against it, so one deep notch costs more than one step earns.
      for (int move : {outL, outR}) {
        if (move == 0) continue;
        const bool outward = move > 0;
        if (outward == upper)
          ++V;
        else
          W += std::abs(move);
      }
      left[size_t(k)] = prevL = l;
      right[size_t(k)] = prevR = rr;
    }
    if (2 * tooWide >= bh || rows <= 0) return false;
    std::vector<int> ls(left), rs(right);
    std::sort(ls.begin(), ls.end());
    std::sort(rs.begin(), rs.end(), std::greater<int>());
    // The second outermost edge is taken, so a single protruding row does not set the width: lefts
    // 10, 12, 12 give L 12.
    L = ls.size() > 1 ? ls[1] : ls[0];
    R = rs.size() > 1 ? rs[1] : rs[0];
    haveEdges = true;
    const int bw = R - L + 1, Xm = L + (R - L) / 2;
    // The longer side must be less than twice the shorter: 7 by 12 passes, 6 by 12 does not.
    if (2 * std::min(bw, bh) <= std::max(bw, bh)) return false;
    const int mk = std::min(M - top, rows - 1);
    // Distances from the centre column to the edges of the middle row. One may be at most twice
    // the other, and their sum s bounds the width: s 8 allows 12 but not 13.
    const int a = Xm - left[size_t(mk)], b = right[size_t(mk)] - Xm, s = a + b;
    if (2 * std::min(a, b) < std::max(a, b)) return false;
    if (bw >= s + (s + 1) / 2 + 1) return false;
    if (bw < m_n || bw > m_m || bh < m_n || bh > m_m) return false;
    if (m_margin > 0 && R >= m_r[2] - m_margin) return false;

    // Column coverage: the outline's top and bottom over the columns, from the stored rows.
    int prevTop = M, prevBot = M;
    // The same scoring runs over columns, with the outline expected to open up to Xm and close
    // after it. A column that no row covers costs 2.
    for (int x = L; x <= R; ++x) {
      const bool leftHalf = x <= Xm;
      auto covers = [&](int k) { return leftHalf ? left[size_t(k)] <= x : right[size_t(k)] >= x; };
      int ct = -1, cb = -1;
      for (int k = 0; k <= mk; ++k)
        if (covers(k)) {
          ct = top + k;
          break;
        }
      for (int k = rows - 1; k >= mk; --k)
        if (covers(k)) {
          cb = top + k;
          break;
        }
      if (ct < 0 && cb < 0) {
        W += 2;
        continue;
      }
      if (ct < 0) ct = cb;
      if (cb < 0) cb = ct;
      const int up = prevTop - ct, down = cb - prevBot;  // positive: the outline opens
      for (int move : {up, down}) {
        if (move == 0) continue;
        if ((move > 0) == leftHalf)
          ++V;
        else
          W += std::abs(move);
      }
      prevTop = ct;
      prevBot = cb;
    }
    const double p = 2.0 * (bw + bh);
    // For an 8 by 8 block p is 32, so W may be at most 9, V must be at least 6, and V must lead W
    // by at least 2. An outline without defects passes whatever V is.
    const bool filled =
        W == 0 || (W / p <= kBlockMaxDefectShare && V / p >= kBlockMinTurnShare && (V - W) / p >= kBlockMinTurnLead);
    if (!filled) return false;
    out[0] = L;
    out[1] = top;
    out[2] = R;
    out[3] = bot + 1;
    *result = int16_t(*std::max_element(right.begin(), right.end()));
    return true;
  }

 private:
  // Follows the blob from the middle row up (dir -1) or down (+1); the last accepted row.
  bool Trace(int xc, int mid, int dir, int* last) {
    // The trace may leave the region by one region height: for rows 100 to 140 it can go up to row
    // 60 and down to row 179.
    const int limit = dir < 0 ? 2 * m_r[1] - m_r[3] : 2 * m_r[3] - m_r[1];
    int spanL = xc, spanR = xc + 1;
    bool any = false;
    for (int y = mid;; y += dir) {
      if (dir < 0 ? (y < limit || y < 0) : (y >= limit || y >= m_Page.Height())) break;
      bool accepted = false;
      int newL = spanL, newR = spanR;
      for (int x = spanL; x < spanR;) {
        const Run r = RowRunAt(m_Page, x, y);
        if (r.end <= x) break;
        if (r.black && r.length() > kBlockNoiseRun) {
          // Just runs of n to m pixels move the span searched in the next row. Shorter ones above
          // n / 2, or longer ones such as a line, keep the trace going with the old span.
          if (r.length() >= m_n && r.length() <= m_m) {
            newL = r.start;
            newR = r.end;
          }
          if (!accepted && 2 * r.length() > m_n) accepted = true;
        }
        x = r.end;
      }
      if (!accepted) break;
      spanL = newL;
      spanR = newR;
      *last = y;
      any = true;
    }
    return any;
  }

  const CRecogPage& m_Page;
  const int* m_r;
  int m_n, m_m, m_margin;
};

}  // namespace

int16_t FindFilledBlock(const CRecogPage& page, const int region[4], int n, int m, int margin, int out[4]) {
  // The trace keeps a pointer to this clipped copy, which has to outlive it.
  const int r[4] = {std::max(region[0], 0), std::max(region[1], 0), std::min(region[2], page.Width()),
                    std::min(region[3], page.Height())};
  const int h = r[3] - r[1];
  if (n <= 0 || r[2] <= r[0] || h <= 0) return 0;
  std::vector<int16_t> profile(size_t(h), 0);
  int16_t lo, hi, mean;
  GetRowProfile(page, Rect16(r[0], r[1], r[2], r[3]), &lo, &hi, &mean, profile.data());
  BlockTrace trace(page, r, n, m, margin);
  for (int i = 0; i < h;) {
    if (profile[size_t(i)] < n) {
      ++i;
      continue;
    }
    int j = i;
    while (j < h && profile[size_t(j)] >= n) ++j;
    const int bandFirst = i, count = j - i;
    i = j;
    if (count < n) continue;
    const int mid = r[1] + bandFirst + count / 2;
    int prevRunStart = -1;
    // Steps of n cannot jump over a run at least n wide between the sampled columns. The
    // remembered start keeps one run from being tried twice in a row.
    for (int x = r[0] + n - 1; x < r[2] - n;) {
      const Run run = RowRunAt(page, x, mid);
      if (!run.black || run.start == prevRunStart) {
        x += n;
        continue;
      }
      prevRunStart = run.start;
      const int cs = std::max(run.start, r[0]), ce = std::min(run.end, r[2]);
      // The run is cut to the region before its middle is taken: columns 10 to 14 give 12, and 10
      // to 13 give 11.
      const int xc = cs + (ce - cs - 1) / 2;
      int16_t result = 0;
      if (trace.Try(xc, mid, out, &result)) return result;
      x = trace.haveEdges ? std::max(x, trace.R) + n : x + n;
    }
  }
  return 0;
}

}  // namespace vuvoze
