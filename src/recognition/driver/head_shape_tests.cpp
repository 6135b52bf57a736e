#include "recognition/driver/head_shape_tests.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/driver/stave_record.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/small_pieces.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze {

namespace {

constexpr int kBlack = 0;

struct Run {
  int color;  // kBlack or white
  int start, end;
};

Run RowRun(const CRecogPage& page, int x, int y) {
  int16_t s = int16_t(x), e = 0;
  const int c = GetRowRun(page, &s, &e, y);
  return {c, s, e};
}

Run ColumnRun(const CRecogPage& page, int x, int y) {
  int16_t s = int16_t(y), e = 0;
  const int c = GetColumnRun(page, x, &s, &e);
  return {c, s, e};
}

// At most this many specks are read as paper along one column of a head's hole: a hole is
// less than a staff space high, and more small pieces than this in it are no specks but a
// pattern of ink (a hatched or broken filled head).
constexpr int kMostSpecksInHoleColumn = 2;

// The run of column x through row y as the hole of an open head is traced: a speck of a worn copy
// inside the hole is paper, so a run of a speck is the white around it, and a white run that stops at a
// speck goes on past it. A speck is no part of the rim (which is larger) and a filled head has no
// white to join, so neither changes.
Run HoleColumnRun(const CRecogPage& page, int x, int y) {
  Run r = ColumnRun(page, x, y);
  int crossed = 0;
  if (r.color == kBlack) {
    if (!InSpeck(page, x, y)) return r;
    // A column run ends where the column turns white: the speck's run lies between two white ones.
    const Run above = ColumnRun(page, x, r.start - 1), below = ColumnRun(page, x, r.end);
    r = {below.color, above.start, below.end};
    ++crossed;
  }
  while (crossed < kMostSpecksInHoleColumn && r.end < page.Height() && InSpeck(page, x, r.end)) {
    const Run after = ColumnRun(page, x, ColumnRun(page, x, r.end).end);
    if (after.end <= r.end) break;  // the speck ends at the page's edge
    r.end = after.end;
    ++crossed;
  }
  while (crossed < kMostSpecksInHoleColumn && r.start > 0 && InSpeck(page, x, r.start - 1)) {
    const int speckStart = ColumnRun(page, x, r.start - 1).start;
    if (speckStart <= 0) break;  // the speck starts at the page's edge
    r.start = ColumnRun(page, x, speckStart - 1).start;
    ++crossed;
  }
  return r;
}

// Black pixels of the rectangle, counted row by row into the scratch buffer.
int BlackInRect(const CRecogPage& page, int left, int top, int right, int bottom, int16_t* scratch) {
  if (right <= left || bottom <= top) return 0;
  int16_t mn, mx, mean;
  const Rect16 r(left, top, right, bottom);
  GetRowProfile(page, r, &mn, &mx, &mean, scratch);
  int sum = 0;
  for (int i = 0; i < bottom - top; ++i) sum += scratch[i];
  return sum;
}

// The rows of an open head's interior, one slot per column; -1 where unknown.
struct InteriorSlots {
  std::vector<int> top, bottom;
  int length = 0;
  void Ensure(int n) {
    if (int(top.size()) < n) {
      top.resize(size_t(n), -1);
      bottom.resize(size_t(n), -1);
    }
  }
  void Append(int t, int b) {
    Ensure(length + 1);
    top[size_t(length)] = t;
    bottom[size_t(length)] = b;
    ++length;
  }
};

FuzzyCriterion Rule(double weight, double footLow, double footHigh, double coreLow, double coreHigh, double value) {
  return {weight, footLow, footHigh, coreLow, coreHigh, value, 0.0};
}

}  // namespace

int OpenHeadTest(CNoteRecord& head, const HeadProfile& p, const CStaveParams& params) {
  const Rect& b = head.box;
  const int w = b.Width(), h = b.Height();
  const int openWidth = params.openHeadWidth.mean;
  if (w <= 1 || h <= 1 || openWidth <= 1 || !params.page) return 0;
  const CRecogPage& page = *params.page;
  const bool onLine = head.position % 2 == 0;
  const int xc = (b.left + b.right) / 2, yc = (b.top + b.bottom) / 2;
  FuzzyCriterion rules[8];

  // Outline: width, fill, balance of the halves, white rows that leak out of the head.
  rules[0] = Rule(1.0, 0.66, 1.5, 0.75, 1.25, double(w) / openWidth);
  const int g = w / 8, cols = w - 2 * g;
  int total = 0, leftSum = 0, rightSum = 0;
  for (int i = g; i <= w - g - 1; ++i) {
    total += p.At(i);
    (i < w / 2 ? leftSum : rightSum) += p.At(i);
  }
  if (onLine) {
    // The staff line through the head is not part of its outline.
    const int level = params.entry ? params.entry->level : 0;
    const int t = ((level + 3) / 5) / 2;
    total = std::max(0, total - t * cols);
  }
  const int mean = cols > 0 ? (total + cols / 2) / cols : 0;
  rules[1] = Rule(1.0, 0.2, 0.9, 0.25, 0.75, double(mean) / h);
  const int m = w / 2;
  const int lm = g < m ? leftSum / (m - g) : 0;
  const int rm = w - m - g > 0 ? rightSum / (w - m - g) : 0;
  rules[2] = Rule(1.0, 0.44, 1.0, 0.66, 1.0, lm != 0 && rm != 0 ? double(std::min(lm, rm)) / std::max(lm, rm) : 0.0);
  const int v = (w + 3) / 5;
  const bool leftHead = head.left != 0;
  const int nearProbe = leftHead ? b.right - v : b.left + v;
  const int farProbe = leftHead ? b.left + v : b.right - v;
  int open = 0;
  for (int y = b.top; y < b.bottom; ++y) {
    const Run r = RowRun(page, nearProbe, y);
    if (r.color != kBlack) {
      if (leftHead ? r.start < b.left - 2 : r.end > b.right + 2) ++open;
      if (leftHead ? (r.end > b.right + 2 && r.start < xc) : (r.start < b.left - 2 && r.end > xc)) ++open;
      if (!leftHead && r.end < farProbe) {
        const Run ink = RowRun(page, r.end, y);
        if (ink.color == kBlack && ink.end < farProbe) ++open;
      } else if (leftHead && r.start > farProbe) {
        const Run ink = RowRun(page, r.start - 1, y);
        if (ink.color == kBlack && ink.start > farProbe) ++open;
      }
    } else if (!leftHead && y > yc && r.start > b.left + 2) {
      ++open;
    }
  }
  rules[3] = Rule(1.0, 0.0, 0.33, 0.0, 0.25, double(open) / h);
  rules[4] = Rule(1.0, 0.33, 1.0, 0.5, 0.95, 0.0);
  double score = FuzzyScore(rules, 5);
  head.score = score;
  if (score < kOpenFirstScoreMin) return 0;
  if (w <= 3) return 0;

  // Interior, first pass: from the fourth column rightwards, the white run through a probe
  // row that follows the middle of the interior.
  InteriorSlots slots;
  int first = -1, r1 = 0, r2 = 0;
  int probe = b.bottom - h / 4, saved = probe;
  for (int idx = 3; idx <= w - 1; ++idx) {
    bool retried = false, endPass = false;
    for (;;) {
      const Run r = HoleColumnRun(page, b.left + idx, probe);
      if (r.color != kBlack) {
        if (slots.length == 0 && idx >= w / 2) return 0;  // the interior starts too far right
        if (slots.length == 0) first = idx;
        slots.Append(r.start, r.end);
        const int ye = std::min(r.end, b.bottom);
        if (retried && (b.top >= std::max(b.top, r.start) || r.end >= b.bottom))
          probe = saved;
        else
          probe = (std::max(b.top, r.start) + ye) / 2;
        if (retried) ++r1;
        break;
      }
      if (!retried && probe > yc + 2) {
        saved = probe;
        probe -= 1;
        retried = true;
        continue;
      }
      if (slots.length > 0)
        endPass = true;
      else
        probe = saved;
      break;
    }
    if (endPass) break;
  }

  // Second pass, on a line: the line splits the interior, the first pass saw its lower part;
  // walk the upper part from the right.
  if (slots.length > 0 && onLine) {
    for (int j = 0; j < slots.length; ++j) slots.top[size_t(j)] = yc;
    const int len1 = slots.length;
    int lowestWritten = -1, s0 = -1;
    bool foundWhite = false;
    probe = b.top + h / 4 - 1;
    saved = probe;
    for (int idx = w - 4; idx >= 0; --idx) {
      bool retried = false, endPass = false;
      for (;;) {
        const Run r = HoleColumnRun(page, b.left + idx, probe);
        if (r.color != kBlack) {
          if (!foundWhite) {
            if (idx <= (w + 1) / 2) {
              endPass = true;
              break;
            }
            s0 = idx - first - 1;
            foundWhite = true;
          }
          const int slot = idx - first - 1;
          if (slot < 0) {
            endPass = true;
            break;
          }
          slots.Ensure(slot + 1);
          if (slot < len1) {
            slots.top[size_t(slot)] = r.start;
          } else {
            slots.top[size_t(slot)] = r.start;
            if (r.end < yc) {
              slots.bottom[size_t(slot)] = yc;
              ++r2;
            } else {
              slots.bottom[size_t(slot)] = r.end;
            }
          }
          lowestWritten = slot;
          const int ye = std::min(r.end, b.bottom);
          if (retried && (b.top >= std::max(b.top, r.start) || r.end >= b.bottom))
            probe = saved;
          else
            probe = (std::max(b.top, r.start) + ye + 1) / 2;
          if (retried) ++r2;
          break;
        }
        if (retried || r.end >= yc - 2) {
          if (foundWhite)
            endPass = true;
          else
            probe = saved;
          break;
        }
        saved = probe;
        probe = r.end;
        retried = true;
      }
      if (endPass) break;
    }
    for (int j = len1; j < lowestWritten; ++j) slots.top[size_t(j)] = slots.bottom[size_t(j)] = -1;
    if (foundWhite && s0 + 1 > len1) {
      slots.Ensure(s0 + 1);
      for (int j = len1; j <= s0; ++j)
        if (slots.bottom[size_t(j)] == -1) slots.bottom[size_t(j)] = yc;
      r1 += s0 + 1 - len1;
      slots.length = s0 + 1;
    }
  }
  if (slots.length == 0) return 0;

  // A closed interior whose top rises and bottom falls over most of the width and turns at
  // the right end: the slanted oval of a printed open head.
  const int n = slots.length;
  int closed = 0;
  for (int j = 0; j < n; ++j) {
    closed += slots.bottom[size_t(j)] <= b.bottom + 2;
    closed += slots.top[size_t(j)] >= b.top - 2;
  }
  closed /= 2;
  if (onLine) {
    closed += (w + 4) / 8;
    rules[4].value = std::min(0.95, double(closed) / w);
  } else {
    rules[4].value = double(closed) / w;
  }
  const int K = std::clamp(w / 20, 1, 2), L = (3 * h + 4) / 8;
  int up = (r2 + 1) / 2, bad = 0, far = 0;
  for (int j = n - 2; j >= 0; --j) {
    const int T = slots.top[size_t(j)];
    if (T == -1) continue;
    if (T < b.top - L) {
      ++far;
      continue;
    }
    const int T2 = slots.top[size_t(j + 1)];
    if (j < n - K - 1) {
      up += T2 < T;
      bad += T < T2;
    } else {
      up += T < T2;
      bad += T2 < T;
    }
  }
  if (onLine && bad < 3) up = std::min(n, up + 3 - bad);
  rules[5] = Rule(1.0, 0.1, 1.0, 0.25, 1.0, (up - bad - 1.5 * far) / h);
  int lo = (r1 + 1) / 2;
  bad = far = 0;
  for (int k = 1; k <= n - 1; ++k) {
    const int B = slots.bottom[size_t(k)];
    if (B > b.bottom + L) {
      ++far;
      continue;
    }
    const int B2 = slots.bottom[size_t(k - 1)];
    if (k > K) {
      lo += B < B2;
      bad += B2 < B;
    } else {
      lo += B2 < B;
      bad += B < B2;
    }
  }
  rules[6] = Rule(1.0, 0.1, 1.0, 0.25, 1.0, (lo - bad - 1.5 * far) / h);
  rules[7] = Rule(1.0, 0.0, 1.0, 0.0, 1.0, 0.0);
  score = FuzzyScore(rules, 8);
  head.score = score;
  if (score > kOpenFinalScoreMin) {
    head.filled = 0;
    return 1;
  }
  return 0;
}

int FilledHeadTest(CNoteRecord& head, const HeadProfile& p, const CStaveParams& params) {
  const Rect& b = head.box;
  const int w = b.Width(), h = b.Height();
  const int filledWidth = params.filledHeadWidth.mean;
  if (w <= 1 || h <= 1 || filledWidth <= 1 || !params.page) return 0;
  const CRecogPage& page = *params.page;
  const int H = params.referenceHeight;
  const int xc = (b.left + b.right) / 2;
  const bool leftHead = head.left != 0;

  int s = 0;
  for (int i = 1; i <= w - 3; ++i) s += p.At(i);
  const int A = (w - 3) * h;
  if (s > kFilledSolidShare * A) {
    head.score = 1.0;
    head.filled = 1;
    return 1;
  }
  if (s < A * kFilledMinInkShare) return 0;

  FuzzyCriterion rules[8];
  // Narrow boxes are graded against a wider mean, so that they score low.
  const int d = w < H / 4 ? H / 4 + filledWidth - w - 1 : filledWidth;
  rules[0] = Rule(1.15, 0.6, 1.55, 0.75, 1.3, d != 0 ? double(w) / d : 0.0);
  if (w < 3 * h / 4 || w < H / 6) return 0;

  // Column profile: rising to the middle, falling after it.
  int rising = 0, falling = 0;
  for (int i = 1; i <= xc - 1 - b.left; ++i) {
    rising += p.At(i) > p.At(i - 1);
    falling += p.At(i) < p.At(i - 1);
  }
  for (int step = 0, k = w; step < b.right - xc - 1; ++step, --k) {
    rising += p.At(k) > p.At(k + 1);
    falling += p.At(k) < p.At(k + 1);
  }
  rules[1] = Rule(1.0, -0.2, 1.0, -0.15, 1.0, double(rising - falling) / w);

  // Row profile of the middle rows: rising to a turning row that lies nearer the stem end of
  // a slanted head, falling after it.
  int16_t* scratch = params.GetTrBuf(5);
  const int t2 = b.top + (h + 5) / 8, b2 = b.bottom - (h + 5) / 8;
  int good = 0, bad = 0;
  if (b2 - t2 >= 2) {
    int16_t mn, mx, mean;
    GetRowProfile(page, Rect16(b.left, t2, b.right, b2), &mn, &mx, &mean, scratch);
    const int L = leftHead ? b2 + (3 * (t2 - b2 - 2)) / 8 : t2 + (3 * (b2 - t2 + 2)) / 8;
    const int md = (t2 + b2 + 1) / 2;
    for (int i = t2 + 1; i <= b2 - 1; ++i) {
      const int cur = scratch[i - t2], prev = scratch[i - 1 - t2];
      if (i < L) {
        good += cur > prev;
        if (cur < prev && i < md) ++bad;
      } else {
        good += cur < prev;
        if (cur > prev && i > md && i > L) ++bad;
      }
    }
    if (bad < 3) good += 3 - bad;
  } else {
    good = 3;
  }
  rules[2] = Rule(1.0, -0.15, 1.0, 0.0, 1.0, double(good - 2 * bad) / h);

  // Fill of the middle columns and of the core.
  int middle = 0, c = 0;
  for (int i = w / 4; i <= w - w / 4; ++i, ++c) middle += p.At(i);
  rules[3] = Rule(0.5, 0.6, 1.0, 0.8, 1.0, c > 0 ? double(middle) / (c * h) : 0.0);
  const int cl = b.left + w / 4, cr = b.right - w / 4, ct = b.top + 2 * (h / 8), cb = b.bottom - 2 * (h / 8) - 1;
  const int area = std::max(0, cr - cl) * std::max(0, cb - ct);
  rules[4] =
      Rule(1.75, 0.91, 1.0, 0.96, 1.0, area > 0 ? double(BlackInRect(page, cl, ct, cr, cb, scratch)) / area : 0.0);

  // Penalties: a stem-like column rising sharply inside the region, rows broken by white.
  int penalty = 0;
  const int el = std::max(0, b.left - w / 8), er = std::min(page.Width() - 1, b.right + w / 8);
  const int et = std::max(0, b.top - h / 2), eb = std::min(page.Height() - 1, b.bottom + h / 2);
  const int R = eb - et, ew = er - el;
  if (R > 0 && ew > 0) {
    int16_t mn, mx, mean;
    GetColumnProfile(page, Rect16(el, et, er, eb), &mn, &mx, &mean, scratch);
    const HeadProfile q{scratch, ew};
    const int tall = (7 * R + 4) / 8;
    for (int k = (w + 2) / 4 + 1; k <= ew - (w + 2) / 4 - 1; ++k) {
      if (k < 2) continue;
      if (q.At(k) >= tall && q.At(k - 1) < tall &&
          (q.At(k - 2) + q.At(k - 1)) / 2 + h / 2 < (q.At(k) + q.At(k + 1)) / 2)
        penalty += 2;
    }
  }
  for (int y = b.top; y < b.bottom; ++y) {
    int x = b.left, whites = 0;
    for (;;) {
      const Run r = RowRun(page, x, y);
      if (r.color != kBlack) ++whites;
      if (r.end <= x || r.end >= b.right) break;
      x = r.end;
    }
    if (whites >= 3) ++penalty;
  }
  rules[5] = Rule(1.0, 0.0, 1.5, 0.0, 2.5, penalty);

  // The stem side of a filled head is solid up to the stem.
  int irregular = 0;
  const int probe = leftHead ? b.right - w / 4 : b.left + w / 4;
  for (int y = b.top; y < b.bottom; ++y) {
    const Run r = RowRun(page, probe, y);
    if (r.color != kBlack || (leftHead ? r.end < b.right - 1 : r.start > b.left + 2)) ++irregular;
  }
  const int ym = (et + eb) / 2, margin = (h + 4) / 8;
  // The quarter's columns are the head's own: the box of a head left of its stem ends at the
  // stem's first column, which is the stem and no column of the head. A stem a pixel wide meets
  // its head only at the head's tip, above a tilted head's middle, so that column's run through
  // the middle row is short and read as a notch (filled heads under one-pixel stems at 200 dpi
  // were refused).
  const int q0 = leftHead ? b.right - w / 4 : b.left, q1 = leftHead ? b.right - 1 : b.left + w / 4;
  for (int x = q0; x <= q1; ++x) {
    if (x < 0 || x >= page.Width()) continue;
    const Run r = ColumnRun(page, x, ym);
    if (r.start > b.top + margin && r.end < b.bottom - margin) irregular += 2;
  }
  rules[6] = Rule(1.15, 0.0, 0.525, 0.0, 0.425, double(irregular) / h);
  rules[7] = Rule(1.0, 0.0, 1.0, 0.0, 1.0, 0.0);
  const double score = FuzzyScore(rules, 8);
  head.score = score;
  if (score > kFilledScoreMin) {
    head.filled = 1;
    return 1;
  }
  return 0;
}

}  // namespace vuvoze
