/*
 * Counts the flags beside a stem in two independent ways. The density count looks at how full the
 * rows of a band right of the stem are and turns each tall, not too solid block into a number of
 * flags. The contour count builds a width per stem row, marks unusable rows with -1, fills those
 * gaps by interpolation, then splits the profile into peaks and follows each plausible peak across
 * the page. Both leave the page unchanged and write flagRect only once a flag is accepted.
 */
#include "recognition/classifiers/arpeggio_flags.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "store/rect16.h"

namespace vuvoze {

int CountFlagsByDensity(const CRecogPage& page, const int stem[4], int direction, int flagRect[4], int H, int M) {
  // The minimum height keeps H / 4 at 1 or more; it is the divisor of the flag count below.
  if (H < kMinFlagStaffHeight || M <= 0) return 0;
  int top = stem[1], bottom = stem[3];
  if (direction == 1)
    bottom -= H / 4;
  else
    top += H / 4;
  const int left = stem[2], right = stem[2] + M;
  if (bottom <= top || left < 0 || top < 0 || right > page.Width() || bottom > page.Height()) return 0;
  std::vector<int16_t> rows(size_t(bottom - top), 0);
  int16_t lo, hi, mean;
  GetRowProfile(page, Rect16(left, top, right, bottom), &lo, &hi, &mean, rows.data());
  const int n = bottom - top, tall = H / 8, quarter = H / 4;
  int flags = 0;
  bool any = false;
  const int fuller = M / 3;
  for (int i = 0; i < n;) {
    // A block starts strictly above M / 3 but goes on at exactly M / 3, so the inner loop takes at
    // least one row and i moves forward.
    if (rows[size_t(i)] <= fuller) {
      ++i;
      continue;
    }
    int j = i, black = 0;
    while (j < n && rows[size_t(j)] >= fuller) black += rows[size_t(j++)];
    const int count = j - i;
    if (count > tall && 4 * black <= 3 * count * M) {
      // Adding an eighth before dividing by a quarter rounds to the nearest flag. With H = 40, a
      // block of 6 rows gives 11 / 10 = 1 flag and one of 16 rows gives 21 / 10 = 2.
      flags += (count + tall) / quarter;
      if (!any) {
        flagRect[0] = left;
        flagRect[1] = top + i;
        flagRect[2] = right;
        flagRect[3] = top + j;
        any = true;
      } else {
        flagRect[1] = std::min(flagRect[1], top + i);
        flagRect[3] = std::max(flagRect[3], top + j);
      }
    }
    i = j;
  }
  return flags;
}

namespace {

// Replaces the missing (-1) entries of the width profile by the line between the valid
// entries around them; a trailing stretch from j on runs down to 0 at j + 1 and beyond.
void FillMissing(std::vector<int>& v) {
  const int n = int(v.size());
  // The valid rows are listed before anything is filled, so interpolated values never serve as
  // anchors. Widths 2 at row 3 and 8 at row 6 give 4 and 6 between them.
  std::vector<int> valid;
  for (int i = 0; i < n; ++i)
    if (v[size_t(i)] >= 0) valid.push_back(i);
  size_t nextValid = 0;
  int trailingStart = -1;
  for (int i = 0; i < n; ++i) {
    while (nextValid < valid.size() && valid[nextValid] < i) ++nextValid;
    if (nextValid < valid.size() && valid[nextValid] == i) continue;
    int ip = 0, prev = 0;
    if (nextValid > 0) {
      ip = valid[nextValid - 1];
      prev = v[size_t(ip)];
    }
    int in, next;
    if (nextValid < valid.size()) {
      in = valid[nextValid];
      next = v[size_t(in)];
    } else {
      if (trailingStart < 0) trailingStart = i;
      in = trailingStart + 1;
      next = 0;
    }
    v[size_t(i)] = in == ip ? prev : prev + (next - prev) * (i - ip) / (in - ip);
  }
}

struct FlagTrace {
  int length = 1, misses = 0, extent = 0;
};

// Follows a flag from row y0 (width P at the stem's right edge xs) one row per step in
// direction dir (+1 down, -1 up).
FlagTrace TraceFlag(const CRecogPage& page, int xs, int stemWidth, int y0, int P, int dir, int D) {
  FlagTrace t;
  // f, b and m are the stroke's expected left edge, width and middle, r its sideways drift, and k
  // the rows missed since the last accepted one.
  int f = xs, b = P, m = xs + P / 2, r = 0, k = 0;
  t.extent = P;
  bool first = true;
  const int xm = xs + stemWidth / 2;
  int row = y0;
  auto extent = [&](int x) {
    int16_t s = int16_t(row), e = 0;
    if (GetColumnRun(page, x, &s, &e) != 0 || e <= s) return 0;
    return dir > 0 ? e - row : row - s;
  };
  for (;;) {
    const int y = row + dir;
    if (y < 0 || y >= page.Height()) break;
    int cands[3], nc = 0;
    // Until a row is accepted, the column whose ink reaches farther in the tracing direction is
    // probed first; afterwards the right edge comes first.
    if (first) {
      const int mid = f + b / 2, end = f + b;
      if (extent(mid) >= extent(end)) {
        cands[nc++] = mid;
        cands[nc++] = end;
      } else {
        cands[nc++] = end;
        cands[nc++] = mid;
      }
    } else {
      cands[nc++] = f + b;
      cands[nc++] = f + b / 2;
      cands[nc++] = f;
    }
    bool found = false, touches = false;
    int start = 0, end = 0;
    for (int c = 0; c < nc && !found; ++c) {
      int16_t s = int16_t(cands[c]), e = 0;
      if (GetRowRun(page, &s, &e, y) == 1) {
        const int after = e + 1, before = s - 1;
        if (after > f && after < f + b) {
          s = int16_t(after);
        } else if (before > f && before < f + b) {
          s = int16_t(before);
        } else {
          continue;
        }
        if (GetRowRun(page, &s, &e, y) != 0) continue;
      }
      start = s;
      end = e;
      touches = false;
      if (start < xm) {
        start = xm;
        touches = true;
      }
      if (end <= start) continue;
      found = true;
    }
    if (!found) break;
    const int w = end - start;
    // A run that reaches the stem or is too wide may be merged ink, so it does not update the
    // estimate. The row is bridged: two of three misses shift f by the sign of the drift, the
    // third widens b.
    if (touches || w > P + 1 || w > b + b / 2) {
      ++k;
      const bool last = t.misses + k > D;
      if (k % 3 == 0)
        ++b;
      else
        f += (r > 0) - (r < 0);
      row = y;
      if (last) break;
      continue;
    }
    // The new row weighs three quarters: f = 100 and start = 104 give 103. The drift halves its
    // past before adding the latest shift of the middle.
    f = (f + 3 * start) / 4;
    b = (b + 3 * w) / 4;
    const int m2 = f + b / 2;
    r = r / 2 + m2 - m;
    m = m2;
    // Bridged rows count only once ink is found again, so misses at the end of a trace add neither
    // length nor misses.
    t.length += k + 1;
    t.misses += k;
    k = 0;
    first = false;
    t.extent = std::max(t.extent, end - xs);
    row = y;
  }
  return t;
}

}  // namespace

int CountFlagsByContour(const CRecogPage& page, const int stem[4], int direction, int flagRect[4], int H, int D) {
  const int top = stem[1], n = stem[3] - stem[1], xs = stem[2];
  const int sw = std::max(1, stem[2] - stem[0]);
  if (n < 3 || H < kMinFlagStaffHeight) return 0;
  std::vector<int> v(size_t(n), 0);
  for (int i = 0; i < n; ++i) {
    int16_t x = int16_t(xs - 1), end = 0;
    if (GetRowRun(page, &x, &end, top + i) == 0 && end > x) v[size_t(i)] = end - (xs - 1);
  }
  // Beams and heads beside the stem are wider than a fifth of the staff; sudden jumps are not
  // flags either.
  for (int i = 0; i < n; ++i) {
    if (v[size_t(i)] > H / 5) v[size_t(i)] = -1;
    if (i < n - 1 && std::abs(v[size_t(i + 1)] - v[size_t(i)]) > kContourMaxJump) {
      v[size_t(i + 1)] = -1;
      // The row just marked is skipped, so its -1 is not compared with the row after it.
      ++i;
    }
  }
  // Strips the shoulders left beside removed rows, once in each direction. The -1 marks must still
  // be in place here, so the gaps are filled afterwards.
  for (int i = 1; i <= n - 2; ++i)
    if (v[size_t(i - 1)] < 0 && v[size_t(i)] >= 0 && (v[size_t(i + 1)] < 0 || 2 * v[size_t(i)] > 3 * v[size_t(i + 1)]))
      v[size_t(i)] = -1;
  for (int i = n - 2; i >= 1; --i)
    if (v[size_t(i + 1)] < 0 && v[size_t(i)] >= 0 && (v[size_t(i - 1)] < 0 || 2 * v[size_t(i)] > 3 * v[size_t(i - 1)]))
      v[size_t(i)] = -1;
  FillMissing(v);

  const int dir = direction == 1 ? 1 : -1;
  int flags = 0;
  int c = 0;
  while (c < n - 1 && flags < kMaxFlags) {
    int p = c + 1;
    while (p < n - 1 && v[size_t(p + 1)] >= v[size_t(p)]) ++p;
    int q = p + 1;
    // Small dips do not split a peak: p moves on to any higher row, and the search ends only where
    // the width rises again from a low value. For a peak of 9 that is 4 or less.
    for (;; ++q) {
      if (q >= n - 1) break;
      if (v[size_t(q)] > v[size_t(p)]) p = q;
      const int val = v[size_t(q)];
      if (val < v[size_t(q + 1)] && (val <= v[size_t(p)] / 3 + 1 || val <= 1)) break;
    }
    // The next search starts at this valley, set before the tests so that a rejected peak still
    // moves the loop on.
    c = q;
    if (p > n - 1) break;
    // The flag leaves the stem on the side it is traced from: going back toward the stem's
    // other end the width falls off gently.
    const int P = v[size_t(p)];
    bool pass = true;
    int prev = P;
    for (int idx = p; idx >= 1 && idx <= n - 2;) {
      idx -= dir;
      const int u = v[size_t(idx)];
      // One step may lose at most half the width, or 1 pixel. From 8, a step to 5 passes and a
      // step to 3 rejects the peak.
      if (prev - u > std::max(prev / 2, 1)) {
        pass = false;
        break;
      }
      if (u > prev || u <= std::max(P / 2, 1)) break;
      prev = u;
    }
    if (!pass || P <= 0) continue;
    const FlagTrace t = TraceFlag(page, xs, sw, top + p, P, dir, D);
    const int ft = dir > 0 ? top + p : top + p - t.length, fb = dir > 0 ? top + p + t.length : top + p;
    if (t.length <= H / 5 || ft < stem[1] - H / 4 || fb > stem[3] + H / 4 || 2 * t.misses > t.length ||
        8 * t.extent < H)
      continue;
    if (flags == 0) {
      flagRect[0] = xs;
      flagRect[1] = ft;
      flagRect[2] = xs + t.extent;
      flagRect[3] = fb;
    } else {
      flagRect[1] = std::min(flagRect[1], ft);
      flagRect[2] = std::max(flagRect[2], xs + t.extent);
      flagRect[3] = std::max(flagRect[3], fb);
    }
    ++flags;
  }
  return flags;
}

}  // namespace vuvoze
