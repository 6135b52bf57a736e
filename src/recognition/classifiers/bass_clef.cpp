// The F clef scorer: the body's place and proportions, the heavy head over a light tail, the
// two dots right of it, the tail's curve, the right outline and the hole of the head.

#include <algorithm>
#include <cmath>
#include <vector>

#include "recognition/classifiers/clef_shape.h"
#include "recognition/classifiers/clefs.h"
#include "recognition/classifiers/filled_block.h"
#include "recognition/geometry/recog_page.h"

namespace vuvoze {

namespace {

constexpr int kBassItems = 11;
constexpr ClefItem kBass[kBassItems] = {
    {1.0, 0.0, 0.0, 0.125, 0.25},  // body top below the top line, in staff heights
    {1.0, 0.33, 0.55, 0.8, 1.0},   // body height / staff height
    {1.0, 0.8, 1.2, 2.0, 3.0},     // body height / width
    {1.0, 1.0, 1.45, 6.0, 10.0},   // upper half's ink / lower half's
    {1.0, 0.175, 0.38, 0.8, 1.0},  // ink of the first quarter's rows / width
    {1.0, 0.0, 0.1, 0.3, 0.5},     // ink of the last quarter's rows / width
    {1.0, 0.8, 1.05, 3.0, 4.0},    // ink just above the middle / just below
    {1.5, 0.15, 0.4, 1.0, 1.0},    // the tail's curve
    {1.5, 0.0, 1.75, 2.25, 4.0},   // the dots
    {1.5, 0.05, 0.2, 1.0, 1.0},    // the right outline
    {1.5, 0.0, 0.11, 2.0, 2.0},    // the head's hole
};
constexpr double kNoUpperInk = 6.0;
constexpr double kNoLowerMiddleInk = 0.8;
// A second dot that is not in the space after the first, or a first dot not in the body's
// upper third, costs this much of a dot.
constexpr double kDotMisplaced = 0.55;
constexpr int kMaxDots = 2;

// A row of a profile is part of the symbol's outline: some ink but not across the candidate.
bool Partial(const std::vector<int>& P, int i, int w) { return P[size_t(i)] > 1 && P[size_t(i)] < w - 2; }
bool PartialWithNeighbours(const std::vector<int>& P, int i, int w) {
  const int n = int(P.size());
  return Partial(P, i, w) && (i == 0 || Partial(P, i - 1, w)) && (i + 1 >= n || Partial(P, i + 1, w));
}

// Rounded mean of P[a .. b-1].
int MeanRows(const std::vector<int>& P, int a, int b) {
  long s = 0;
  int n = 0;
  for (int i = std::max(a, 0); i < std::min<int>(b, int(P.size())); ++i, ++n) s += P[size_t(i)];
  return RoundedMean(s, n);
}

// The dots right of the body in the staff's spaces: their count less the misplacements, and
// the right edge of the last one found (bodyRight when none).
double FindBassDots(const CRecogPage& page, int staffTop, int h, int bodyTop, int bodyBottom, int* bodyRight) {
  const int s = (h + 2) / 4;
  int dots = 0, firstSpace = -1, lastSpace = -1, right = *bodyRight;
  double misplaced = 0;
  for (int k = 0; k < 4 && dots < kMaxDots; ++k) {
    const int top = staffTop + k * s + 3, bottom = staffTop + (k + 1) * s - 3;
    if (bottom <= top || top < bodyTop || bottom > bodyBottom) continue;
    int out[4] = {0, 0, 0, 0};
    bool found = false;
    const int strips[3][2] = {{*bodyRight - 2, s / 2}, {*bodyRight + 1, s / 2}, {*bodyRight + 1, s}};
    for (int t = 0; t < 3 && !found; ++t) {
      const int region[4] = {strips[t][0], top, strips[t][0] + strips[t][1], bottom};
      if (!FindFilledBlock(page, region, 3, strips[t][1], 0, out)) continue;
      found = t < 2 || out[2] <= region[0] + s + s / 16;
    }
    if (!found) continue;
    if (dots == 1 && lastSpace != k - 1) misplaced += kDotMisplaced;
    if (dots == 0) firstSpace = k;
    ++dots;
    lastSpace = k;
    right = std::max(right, out[2] + 1);
  }
  if (dots == 2 && staffTop + firstSpace * s >= bodyTop + (bodyBottom - bodyTop) / 3) misplaced += kDotMisplaced;
  *bodyRight = right;
  return dots - misplaced;
}

// Without dots: the bumps of ink in a strip along the body's right edge, at most one a space.
double CountDotBumps(const CRecogPage& page, const SignProbe& p, int left, int right, int bodyTop, int bodyBottom,
                     int h) {
  if (right - left < 2) return 0;
  const SignProfile rows = RowProfileOf(page, Rect16(left, bodyTop, right, bodyBottom), p.Slot(7));
  std::vector<int> v(rows.v, rows.v + rows.n);
  const int sw = right - left;
  long sum = 0;
  for (int& x : v) {
    if (x >= sw) x = 0;  // a staff line through the strip
    sum += x;
  }
  const int mean = std::max(RoundedMean(sum, int(v.size())), sw / 2);
  const int s = std::max((h + 2) / 4, 1);
  int bumps = 0, lastSpace = -1;
  for (int i = 0; i < int(v.size());) {
    if (v[size_t(i)] < mean) {
      ++i;
      continue;
    }
    int j = i;
    while (j < int(v.size()) && v[size_t(j)] >= mean) ++j;
    const int space = (i + bodyTop) / s;
    if (j - i >= 3 && j - i <= h / 6 && space != lastSpace) {
      ++bumps;
      lastSpace = space;
    }
    i = j;
  }
  return bumps > 2 ? (4 - bumps) * 0.5 : bumps * 0.5;
}

// The tail: from just above the body's bottom up to just below its middle, the left edge
// and the stroke near the right move right as the tail curves up into the head.
double TailCurve(const CRecogPage& page, const std::vector<int>& P, const Rect16& c, int T, int B) {
  const int w = c.right - c.left, mid = (T + B) / 2, k = c.right - (w + 4) / 8 - 1;
  const int lowerRows = B - mid;
  if (lowerRows < 6) return 0.15 - 1;
  int right = 0, left = 0, split = 0, prevL = 0, prevR = 0;
  bool first = true;
  for (int i = B - 4; i >= mid + 2; --i) {
    if (i < 0 || i >= int(P.size()) || P[size_t(i)] >= (5 * w + 3) / 6) continue;
    const int y = c.top + i;
    int L = c.left;
    PageRun r = RunAt(page, L, y);
    if (!r.black) {
      L = r.end;
      if (L >= c.right) continue;
    }
    int R = k;
    r = RunAt(page, k, y);
    if (r.black) {
      R = r.start;
      const PageRun gap = RunAt(page, R - 1, y);
      if (!gap.black && gap.end - gap.start == 1) R = RunAt(page, R - 2, y).black ? RunAt(page, R - 2, y).start : R;
    }
    if (!first) {
      if (L > prevL) ++right;
      if (L < prevL) ++left;
      if (R > prevR) ++right;
      if (R < prevR) ++left;
    }
    first = false;
    prevL = L;
    prevR = R;
    if (L > c.left) {
      const int m = std::max((L + R) / 2 - 2, L + 1);
      const PageRun through = RunAt(page, m, y);
      const bool joined = through.black && through.start <= L && through.end >= R;
      if ((!joined && L < k && R < k) || (joined && R >= L + w / 2)) ++split;
    }
  }
  return std::min(1.0, double(right - 2 * split - left) / (lowerRows - 5));
}

// The right outline: the mean offset of the ink right of the middle grows row by row in the
// body's top quarter and shrinks below it.
double RightOutline(const CRecogPage& page, int bl, int br, int T, int B) {
  const int bh = B - T, cm = (bl + br) / 2, quarter = T + bh / 4;
  int c = 0, f = 0, k = 0;
  bool have = false;
  double prev = 0;
  for (int y = T; y < B; ++y) {
    long weighted = 0, len = 0;
    for (int x = cm + (y < quarter ? 3 : -3); x < br;) {
      const PageRun r = RunAt(page, x, y);
      if (r.end <= x) break;
      if (r.black) {
        const int a = std::max(r.start, cm), b = std::min(r.end, br);
        if (b > a) {
          weighted += long(b - a) * ((a + b) / 2 - cm);
          len += b - a;
        }
      }
      x = r.end;
    }
    const PageRun whole = RunAt(page, bl, y);
    if (!whole.black && whole.end >= br) {
      ++k;
      continue;
    }
    if (len == 0) continue;
    const double off = double(weighted + len / 2) / double(len);
    if (have) {
      const bool grows = off > prev, shrinks = off < prev;
      if (y < quarter) {
        c += grows;
        f += shrinks;
      } else {
        c += shrinks;
        f += grows;
      }
    }
    have = true;
    prev = off;
  }
  return bh > 0 ? (c - f - 1.5 * k) / bh : 0.05 - 1;
}

// The hole between the head's ball and the curve around it: found in the body's top quarter
// and followed down while its right side and the curve beyond it move outward.
double HeadHole(const CRecogPage& page, int bl, int br, int T, int B) {
  const int bh = B - T, w = br - bl;
  if (bh <= 3) return -1;
  for (int y = T + 1; y < T + bh / 2; ++y) {
    int x = bl - (w + 4) / 8;
    PageRun black = RunAt(page, x, y);
    if (!black.black) {
      if (black.end >= br) continue;
      black = RunAt(page, black.end, y);
    }
    if (!black.black || black.start <= bl - (w + 4) / 8) continue;
    const PageRun hole = RunAt(page, black.end, y);
    const int hm = (hole.start + hole.end) / 2;
    if (hole.black || hm <= black.start + (w + 2) / 4 || hm >= br - w / 3 || hole.end - hole.start <= (w + 8) / 16)
      continue;
    const PageRun after = RunAt(page, hole.end, y);
    if (!after.black || after.end <= bl + 0.6 * w - 1.5) continue;
    if (y >= T + bh / 4) return -1;
    int c = 0, f = 0, prevEnd = hole.end, prevAfter = std::min(after.end, br), mid = hm;
    for (int i = 1; i <= (bh + 3) / 5; ++i) {
      const PageRun h2 = RunAt(page, mid, y + i);
      if (h2.black) break;
      if (h2.end > prevEnd) ++c;
      if (h2.end < prevEnd) ++f;
      const PageRun a2 = RunAt(page, h2.end, y + i);
      const int ae = std::min(a2.end, br);
      if (a2.black && ae > prevAfter) ++c;
      prevEnd = h2.end;
      prevAfter = ae;
      mid = (h2.start + h2.end) / 2;
    }
    if (c < bh / 20) return -1;
    return double(c - f) / ((bh + 3) / 5);
  }
  return -1;
}

}  // namespace

void GetStaffSpaceRows(const SignProbe& p, const Rect16& rect, int ranges[8]) {
  const int U = p.page.m_nRecogUnit;
  int a[5], b[5];
  StaffLinesAt(p.staff, rect.left, a);
  StaffLinesAt(p.staff, std::max<int>(rect.left, rect.right - 1), b);
  for (int k = 0; k < 4; ++k) {
    const int first = std::max<int>((a[k] + b[k]) / 2 + U, rect.top);
    const int last = std::min<int>((a[k + 1] + b[k + 1]) / 2 - U, rect.bottom - 1);
    ranges[2 * k] = first - rect.top;
    ranges[2 * k + 1] = last - rect.top;
  }
}

double ScoreBassClef(const SignProbe& p, Rect16* rect, int mode) {
  const CRecogPage& page = p.page;
  const int h = rect->bottom - rect->top, w = rect->right - rect->left;
  if (h <= 8 || w <= 0) return 0;
  // 1: the row profile and the staff's spaces.
  const SignProfile prof = RowProfileOf(page, *rect, p.Slot(0));
  std::vector<int> P(prof.v, prof.v + prof.n);
  int spaces[8];
  GetStaffSpaceRows(p, *rect, spaces);
  // 2: the body's top: the first outline row with outline rows around it, past white rows.
  int T = -1;
  for (int i = 0; i < h / 2 && T < 0; ++i)
    if (PartialWithNeighbours(P, i, w)) T = i;
  if (T < 0) return 0;
  if (T + 2 < h && P[size_t(T + 2)] < 2) {
    int j = T + 2;
    while (j < h && P[size_t(j)] < 2) ++j;
    T = j;
  }
  if (T > (3 * h + 4) / 8) T = 0;
  // 3: the body's bottom, searched upward from above the staff's bottom.
  const int k = mode == kClefAtStart ? h / 8 : h / 4;
  int B = h - (h / 8 - 1);
  for (int i = h - k - 2; i >= h / 2; --i)
    if (i >= 0 && i < h && PartialWithNeighbours(P, i, w)) {
      B = i + 1;
      break;
    }
  for (int i = h / 2; i < B; ++i)
    if (P[size_t(i)] < 2) {
      B = i;
      break;
    }
  if (B - T < h / 4 || w < h / 4 || w > 2 * h) return 0;
  // 4: the staff lines' ink out of the profile.
  for (int i = 0; i < h; ++i) {
    int ref;
    if (i < spaces[0])
      ref = spaces[0];
    else if (i > spaces[7])
      ref = spaces[7];
    else {
      ref = -1;
      for (int s = 0; s < 3; ++s)
        if (i > spaces[2 * s + 1] && i < spaces[2 * s + 2]) ref = spaces[2 * s + 2];
      if (ref < 0) continue;
    }
    if (ref >= 0 && ref < h) P[size_t(i)] = std::min(P[size_t(i)], P[size_t(ref)]);
  }
  // 5: the body's place, proportions and where its ink lies.
  const int bh = B - T, mid = T + bh / 2, q = (bh + 2) / 4;
  double v[kBassItems];
  v[0] = double(T) / h;
  v[1] = double(bh) / h;
  v[2] = double(bh) / w;
  const int upper = MeanRows(P, T, mid), lower = MeanRows(P, mid, B);
  v[3] = lower == 0 ? kNoUpperInk : double(upper) / lower;
  v[4] = double(MeanRows(P, T, T + q + 1)) / w;
  v[5] = double(MeanRows(P, B - q, B)) / w;
  const int below = MeanRows(P, mid, mid + q + 1);
  v[6] = below == 0 ? kNoLowerMiddleInk : double(MeanRows(P, mid - q, mid + 1)) / below;
  // 6: the dots, or the bumps where they would be.
  int right = rect->right;
  const int bodyTop = rect->top + T, bodyBottom = rect->top + B;
  v[8] = FindBassDots(page, rect->top, h, bodyTop, bodyBottom, &right);
  if (right == rect->right && v[8] <= 0)
    v[8] = CountDotBumps(page, p, rect->right - (w + 2) / 4, rect->right - 2, bodyTop, bodyBottom, h);
  v[8] = std::min<double>(v[8], kMaxDots);
  // 7: the tail, the right outline, the head's hole.
  v[7] = TailCurve(page, P, *rect, T, B);
  v[9] = RightOutline(page, rect->left, rect->right, bodyTop, bodyBottom);
  v[10] = HeadHole(page, rect->left, rect->right, bodyTop, bodyBottom);
  const double score = ScoreClefItems(kBass, v, kBassItems);
  *rect = Rect16(rect->left, bodyTop, right, bodyBottom);
  return score;
}

}  // namespace vuvoze
