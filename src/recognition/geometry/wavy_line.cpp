/*
 * Decides whether a box on the page holds a wavy vertical line. IsArpeggio narrows the box to a
 * window around its densest column, then follows the stroke row by row with FindRowStroke and
 * records its left and right edges. Interpolate closes gaps in the edges, and MeasureWaves turns
 * each edge into mean distances between its turns, which must agree between the two edges and span
 * most of the height. The scratch buffer holds first the profiles and then the edges, so each
 * stage overwrites the one before.
 */
#include "recognition/geometry/wavy_line.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "store/rect16.h"

namespace vuvoze {

void FindRowStroke(const CRecogPage& page, int* x0, int* x1, int y) {
  int16_t x = int16_t(*x0 + (*x1 - *x0) / 4), end = 0;
  // An answer of 1 means the run at x is not the stroke sought, so the search moves to that run's
  // end and asks once more. An empty run (end == x) means nothing is left to find on the row.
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
  // A run that passes either limit is refused, not clipped: in [100, 112] a run 101 to 113 gives
  // -1, -1.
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
  // A range of 12 gives a tolerance of 3; a range of 5 gives 1, which is raised to 2.
  int t = range / 4;
  if (t == 0) return false;
  t = std::max(t, kWaveMinTolerance);
  int maxSum = 0, minSum = 0, prevMax = -1, prevMin = -1;
  int i = 1;
  while (i < n) {
    int best = i, j = i;
    for (; j < n; ++j) {
      // On a plateau the last equal row becomes the maximum, and the search ends once the edge has
      // dropped by t from it.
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
  // Two distances need three maxima, and likewise three minima.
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
    // For 10, -1, -1, 16 the gap is filled with 12 and 14.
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
  // The window grows from the densest column to both sides until a column is black in no more than
  // a third of the height.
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
  // The window is widened by half its size on each side: s = 4 and e = 10 give d = 3, so it runs
  // from left + 1 to left + 13.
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
  // Both edges share scratch, L in the first hh values and R in the next hh, so the buffer must
  // hold 2 * hh.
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
  // The end tenths are left out of the ranges only; the waves are still measured over the full
  // height.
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
    // With unit 20 the longest period allowed is 30.
    if (2 * p[0] > 3 * unit) return false;
    // For a height of 100 and a period of 20, two distances are enough: (2 + 2) * 20 reaches 80.
    if ((p[1] + 2) * p[0] < 4 * hh / 5) return false;
  }
  // The box is written only on success, so a refused box keeps its old values.
  box[0] = wl;
  box[1] = newTop;
  box[2] = wr;
  box[3] = newBottom;
  return true;
}

bool IsWavyBarline(const CRecogPage& page, const Rect16& rect) {
  const int size = std::max(page.Width(), page.Height());
  // Twice the longer page side leaves room for both edge arrays of any line on the page.
  std::vector<int16_t> scratch(size_t(2 * size + 2), 0);
  int box[4] = {rect.left, rect.top, rect.right, rect.bottom};
  return IsArpeggio(page, box, scratch.data(), int(scratch.size()), (rect.bottom - rect.top) / 5);
}

}  // namespace vuvoze
