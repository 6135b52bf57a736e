#include "recognition/classifiers/arpeggio_flags.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "store/rect16.h"

namespace vuvoze {

void FindRowStroke(const CRecogPage& page, int* x0, int* x1, int y) {
  int16_t x = int16_t(*x0 + (*x1 - *x0) / 4), end = 0;
  if (GetRowRun(page, &x, &end, y) == 1) {
    if (end == x) {
      *x0 = *x1 = -1;
      return;
    }
    x = end;
    if (GetRowRun(page, &x, &end, y) == 1 || end == x) {
      *x0 = *x1 = -1;
      return;
    }
  }
  if (x >= *x0 && end <= *x1) {
    *x0 = x;
    *x1 = end;
  } else {
    *x0 = *x1 = -1;
  }
}

namespace {

// Mean distances between successive maxima and successive minima of a wavy edge, and how
// many of each distance there were.
struct Waves {
  int maxPeriod = 0, maxCount = 0, minPeriod = 0, minCount = 0;
};

// False when the edge is too straight or turns fewer than three times each way.
bool MeasureWaves(const int16_t* s, int n, int range, Waves* w) {
  int t = range / 4;
  if (t == 0) return false;
  t = std::max(t, kWaveMinTolerance);
  int maxSum = 0, minSum = 0, prevMax = -1, prevMin = -1;
  int i = 1;
  while (i < n) {
    int best = i, j = i;
    for (; j < n; ++j) {
      if (s[j] >= s[best])
        best = j;
      else if (s[j] <= s[best] - t)
        break;
    }
    const int maxAt = best;
    if (maxAt + 1 >= n) break;
    best = maxAt + 1;
    for (j = maxAt + 1; j < n; ++j) {
      if (s[j] <= s[best])
        best = j;
      else if (s[j] >= s[best] + t)
        break;
    }
    const int minAt = best;
    if (prevMax >= 0) {
      maxSum += maxAt - prevMax;
      ++w->maxCount;
    }
    if (prevMin >= 0) {
      minSum += minAt - prevMin;
      ++w->minCount;
    }
    prevMax = maxAt;
    prevMin = minAt;
    i = minAt + 1;
  }
  if (w->maxCount < 2 || w->minCount < 2) return false;
  w->maxPeriod = maxSum / w->maxCount;
  w->minPeriod = minSum / w->minCount;
  return true;
}

bool WithinTwice(int a, int b) { return 2 * a >= b && a <= 2 * b; }

// Replaces each -1 by the line between the nearest rows with a value before and after it.
void Interpolate(int16_t* v, int n) {
  int prev = -1;
  for (int k = 0; k < n; ++k) {
    if (v[k] >= 0) {
      prev = k;
      continue;
    }
    int next = k + 1;
    while (next < n && v[next] < 0) ++next;
    if (prev < 0 || next >= n) continue;  // the first and last rows always have a stroke
    for (int m = k; m < next; ++m) v[m] = int16_t(v[prev] + (v[next] - v[prev]) * (m - prev) / (next - prev));
    k = next - 1;
  }
}

}  // namespace

bool IsArpeggio(const CRecogPage& page, int box[4], int16_t* scratch, int n, int unit) {
  const int left = box[0], top = box[1], right = box[2], bottom = box[3];
  const int w = right - left, h = bottom - top;
  if (w <= 0 || h < kArpeggioMinAspect * w) return false;
  int16_t lo = 0, hi = 0, mean = 0;
  const int bandTop = top + w / 2, bandBottom = bottom - w / 2;
  if (bandBottom - bandTop > n || bandBottom <= bandTop) return false;
  GetRowProfile(page, Rect16(left, bandTop, right, bandBottom), &lo, &hi, &mean, scratch);
  if (lo == 0) return false;
  if (w > n) return false;
  GetColumnProfile(page, Rect16(left, top, right, bottom), &lo, &hi, &mean, scratch);
  int k = 0;
  for (int c = 0; c < w; ++c)
    if (scratch[c] > scratch[k]) k = c;
  const int q = h / 3;
  int s = 0, e = w - 1;
  for (int c = k; c >= 0; --c)
    if (scratch[c] <= q) {
      s = c + 1;
      break;
    }
  for (int c = k; c < w; ++c)
    if (scratch[c] <= q) {
      e = c - 1;
      break;
    }
  const int d = (e - s) / 2;
  const int wl = left + s - d, wr = left + e + d;
  const int ww = wr - wl;
  if (kArpeggioMaxWindowShare * ww > h) return false;

  auto stroke = [&](int y, int* a, int* b) {
    *a = wl;
    *b = wr;
    FindRowStroke(page, a, b, y);
    return *a > 0 && *b > 0;
  };
  int a = 0, b = 0, newTop = -1, newBottom = -1;
  for (int y = top; y < bottom; ++y)
    if (stroke(y, &a, &b)) {
      newTop = y;
      break;
    }
  for (int y = bottom - 1; y >= top; --y)
    if (stroke(y, &a, &b)) {
      newBottom = y + 1;
      break;
    }
  if (newTop < 0 || newBottom <= newTop) return false;
  const int hh = newBottom - newTop;
  if (hh < ww || 2 * hh > n) return false;

  int16_t* L = scratch;
  int16_t* R = scratch + hh;
  for (int r = 0; r < hh; ++r) {
    if (stroke(newTop + r, &a, &b)) {
      L[r] = int16_t(a);
      R[r] = int16_t(b);
    } else {
      L[r] = R[r] = -1;
    }
  }
  Interpolate(L, hh);
  Interpolate(R, hh);
  const int from = hh / 10, to = hh - hh / 10;  // rows from .. to - 1
  if (to <= from) return false;
  const auto [lMin, lMax] = std::minmax_element(L + from, L + to);
  const auto [rMin, rMax] = std::minmax_element(R + from, R + to);
  const int rangeL = *lMax - *lMin, rangeR = *rMax - *rMin;
  if (rangeL > 2 * rangeR || rangeR > 2 * rangeL) return false;
  Waves wl2, wr2;
  if (!MeasureWaves(L, hh, rangeL, &wl2) || !MeasureWaves(R, hh, rangeR, &wr2)) return false;
  if (!WithinTwice(wl2.maxPeriod, wr2.minPeriod) || !WithinTwice(wl2.minPeriod, wr2.maxPeriod)) return false;
  const int periods[4][2] = {{wl2.maxPeriod, wl2.maxCount},
                             {wl2.minPeriod, wl2.minCount},
                             {wr2.maxPeriod, wr2.maxCount},
                             {wr2.minPeriod, wr2.minCount}};
  for (const auto& p : periods) {
    if (2 * p[0] > 3 * unit) return false;
    if ((p[1] + 2) * p[0] < 4 * hh / 5) return false;
  }
  box[0] = wl;
  box[1] = newTop;
  box[2] = wr;
  box[3] = newBottom;
  return true;
}

bool IsWavyBarline(const CRecogPage& page, const Rect16& rect) {
  const int size = std::max(page.Width(), page.Height());
  std::vector<int16_t> scratch(size_t(2 * size + 2), 0);
  int box[4] = {rect.left, rect.top, rect.right, rect.bottom};
  return IsArpeggio(page, box, scratch.data(), int(scratch.size()), (rect.bottom - rect.top) / 5);
}

int CountFlagsByDensity(const CRecogPage& page, const int stem[4], int direction, int flagRect[4], int H, int M) {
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
    if (rows[size_t(i)] <= fuller) {
      ++i;
      continue;
    }
    int j = i, black = 0;
    while (j < n && rows[size_t(j)] >= fuller) black += rows[size_t(j++)];
    const int count = j - i;
    if (count > tall && 4 * black <= 3 * count * M) {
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
    f = (f + 3 * start) / 4;
    b = (b + 3 * w) / 4;
    const int m2 = f + b / 2;
    r = r / 2 + m2 - m;
    m = m2;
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
      ++i;
    }
  }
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
    for (;; ++q) {
      if (q >= n - 1) break;
      if (v[size_t(q)] > v[size_t(p)]) p = q;
      const int val = v[size_t(q)];
      if (val < v[size_t(q + 1)] && (val <= v[size_t(p)] / 3 + 1 || val <= 1)) break;
    }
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
