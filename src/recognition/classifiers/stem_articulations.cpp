/*
 * Looks for small marks near a stem: a solid dot or a short thick horizontal line, below its
 * rectangle or above it. DetectStaccato derives size limits from the line distance and leaves the
 * search to FindFilledBlock, stopping at the first region that holds a dot. DetectTenuto runs
 * FindTenutoLine on both regions. That function takes bands of inked rows from the row profile,
 * narrows each band to a line by its column profile, then checks the black runs around it. No
 * state is kept between calls.
 */
#include "recognition/classifiers/stem_articulations.h"

#include <algorithm>
#include <vector>

#include "recognition/classifiers/filled_block.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "store/rect16.h"

namespace vuvoze {

int DetectStaccato(const CRecogPage& page, const int stem[4], int d, int above[4], int below[4]) {
  // For d = 40 a dot measures 5 to 30 pixels and is sought within 60 rows. At d = 27 the formula
  // would give 3, so the fixed minimum of 4 applies.
  const int n = d > kSmallStaffDistance ? (d + 4) / 8 : kMinStaccatoDot;
  const int m = d - (d + 2) / 4;
  const int reach = d + (d + 1) / 2;
  const int under[4] = {stem[0], stem[3], stem[2], stem[3] + reach};
  // A dot below ends the search, so a stem with dots at both ends yields kStaccatoBelow alone.
  if (FindFilledBlock(page, under, n, m, n, below) != 0) return kStaccatoBelow;
  const int over[4] = {stem[0], stem[1] - reach, stem[2], stem[1]};
  if (FindFilledBlock(page, over, n, m, n, above) != 0) return kStaccatoAbove;
  return 0;
}

namespace {

// The black run of a row (column) through a pixel: false when the pixel is white.
bool BlackRowRun(const CRecogPage& page, int x, int y, int* start, int* end) {
  int16_t s = int16_t(x), e = 0;
  // s goes in as the pixel's position and comes back as the start of its run; a nonzero return
  // stands for white.
  if (GetRowRun(page, &s, &e, y) != 0 || e <= s) return false;
  *start = s;
  *end = e;
  return true;
}
bool BlackColumnRun(const CRecogPage& page, int x, int y, int* start, int* end) {
  int16_t s = int16_t(y), e = 0;
  if (GetColumnRun(page, x, &s, &e) != 0 || e <= s) return false;
  *start = s;
  *end = e;
  return true;
}

// One region of the tenuto search: rows top .. bottom - 1, searched from the stem's side
// (downward when `down`). The line found goes to out.
bool FindTenutoLine(const CRecogPage& page, const int stem[4], int top, int bottom, bool down, int d, int w,
                    int out[4]) {
  const int k = w / 3 + 1;
  const int left = std::max(0, stem[0] - w / 2), right = std::min(page.Width(), stem[2] + w / 2);
  top = std::max(0, top);
  bottom = std::min(page.Height(), bottom);
  const int width = right - left, h = bottom - top;
  if (width <= 0 || h <= 0 || w <= 0) return false;
  std::vector<int16_t> rows(size_t(h), 0);
  int16_t lo, hi, mean;
  GetRowProfile(page, Rect16(left, top, right, bottom), &lo, &hi, &mean, rows.data());
  // In a region 60 columns wide, rows with 58 or more black pixels are cleared, which also splits
  // a band they run through.
  for (int16_t& v : rows)
    if (v >= width - 2) v = 0;  // a staff line crossing the region
  const int maxRows = 2 * d / 3;
  std::vector<int16_t> cols(size_t(width), 0);
  // Walk the rows from the stem outward; i counts steps from the stem's side.
  auto rowAt = [&](int i) { return down ? i : h - 1 - i; };
  for (int i = 0; i < h;) {
    // A band starts at a row with more than w / 2 black pixels and continues through rows that
    // just equal it.
    if (rows[size_t(rowAt(i))] <= w / 2) {
      ++i;
      continue;
    }
    int j = i + 1;
    while (j < h && rows[size_t(rowAt(j))] >= w / 2) ++j;
    const int count = j - i;
    // Searching upward, i runs against the page rows: with h = 30, steps 4 to 6 are rows 25 down
    // to 23, so the smaller one is the band's top.
    const int bandTop = top + std::min(rowAt(i), rowAt(j - 1)), bandBottom = bandTop + count;
    // Advance before the tests, so that each rejection below goes on with the next band.
    i = j;
    if (count < kTenutoMinRows || count > maxRows) continue;
    int16_t cmin = 0, cmax = 0;
    GetColumnProfile(page, Rect16(left, bandTop, right, bandBottom), &cmin, &cmax, &mean, cols.data());
    const int mid = width / 2;
    int best = -1;
    // Several columns may share the maximum; the one nearest the middle is taken, the left one
    // first on a tie.
    for (int off = 0; off <= width && best < 0; ++off)
      for (int c : {mid - off, mid + off})
        if (c >= 0 && c < width && cols[size_t(c)] == cmax) {
          best = c;
          break;
        }
    if (best < 0) continue;
    // The line reaches as far as columns stay above a quarter of the way from least to greatest
    // count: 0 and 8 give 2. In a band of equal columns none exceeds t, the length is 0 and the
    // next test rejects it.
    const int t = (3 * cmin + cmax) / 4;
    int l = best, r = best;
    while (l > 0 && cols[size_t(l - 1)] > t) --l;
    while (r < width && cols[size_t(r)] > t) ++r;
    const int lineL = left + l, lineR = left + r, length = lineR - lineL, centre = (lineL + lineR) / 2;
    if (length < w - w / 4 || length > 2 * w) continue;
    if (centre < stem[0] || centre > stem[2]) continue;
    if (lineL < stem[0] - k || lineR > stem[2] + k || length > stem[2] - stem[0] + 2 * k) continue;
    const int bandMid = (bandTop + bandBottom) / 2;
    bool ok = true;
    // Ink running on sideways past the line's ends by more than k belongs to a longer stroke, not
    // to a separate mark.
    for (int y = bandTop; y < bandBottom && ok; ++y) {
      int s = 0, e = 0;
      if (BlackRowRun(page, centre, y, &s, &e)) ok = e - s <= 2 * w && s >= lineL - k && e <= lineR + k;
    }
    for (int x = lineL; x < lineR && ok; ++x) {
      int s = 0, e = 0;
      if (BlackColumnRun(page, x, bandMid, &s, &e)) ok = e - s <= maxRows && s >= bandTop - k && e <= bandBottom + k;
    }
    // Corners: the strokes that leave the line's ends up or down must not run off sideways.
    for (int x : {lineL, lineR - 1}) {
      for (int y : {bandTop, bandBottom - 1}) {
        int s = 0, e = 0;
        if (!ok || !BlackColumnRun(page, x, y, &s, &e)) continue;
        // Follow the end column's black run to its far end, and test the row there.
        const int endRow = y == bandTop ? s : e - 1;
        int rs = 0, re = 0;
        if (BlackRowRun(page, x, endRow, &rs, &re)) ok = x == lineL ? rs >= lineL - k : re <= lineR + k;
      }
    }
    if (!ok) continue;
    // The profile now covers the line alone, so cols[0] belongs to lineL.
    GetColumnProfile(page, Rect16(lineL, bandTop, lineR, bandBottom), &cmin, &cmax, &mean, cols.data());
    long sum = 0;
    for (int c = 0; c < length; ++c) sum += cols[size_t(c)];
    if (3 * sum <= 2L * count * length) continue;  // 3 x mean > 2 x height
    out[0] = lineL;
    out[1] = bandTop;
    out[2] = lineR;
    out[3] = bandBottom;
    return true;
  }
  return false;
}

}  // namespace

int DetectTenuto(const CRecogPage& page, const int stem[4], int d, int w, int above[4], int below[4]) {
  const int reach = kTenutoReachDistances * d;
  int flags = 0;
  if (FindTenutoLine(page, stem, stem[3], stem[3] + reach, true, d, w, below)) flags |= kTenutoBelow;
  if (FindTenutoLine(page, stem, stem[1] - reach, stem[1], false, d, w, above)) flags |= kTenutoAbove;
  return flags;
}

}  // namespace vuvoze
