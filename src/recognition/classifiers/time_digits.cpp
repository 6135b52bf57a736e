#include "recognition/classifiers/time_digits.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "recognition/geometry/print_weight.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/small_pieces.h"

namespace vuvoze {

namespace {

struct Run {
  bool black = false;
  int start = 0, end = 0;  // end exclusive
};

Run RowRunAt(const CRecogPage& page, int x, int y) {
  int16_t s = int16_t(x), e = 0;
  const int kind = GetRowRun(page, &s, &e, y);
  return {kind == 0 && e > s, s, e};
}

Run ColumnRunAt(const CRecogPage& page, int x, int y) {
  int16_t s = int16_t(y), e = 0;
  const int kind = GetColumnRun(page, x, &s, &e);
  return {kind == 0 && e > s, s, e};
}

bool BlackAt(const CRecogPage& page, int x, int y) {
  if (x < 0 || y < 0 || x >= page.Width() || y >= page.Height()) return false;
  return RowRunAt(page, x, y).black;
}

// Specks of a worn page: a piece of ink at most kSpeckPixels square (the print weight's specks)
// with no other ink within kDigitSpeckMargin pixels of it. One inside a digit's hole stops the
// tracing of the hole as a stroke would; the hole tracer reads them as paper. A digit's hole is
// a few pixels wide at its ends, so a speck there may stand two pixels from the stroke: the
// margin is one pixel (a speck touching the stroke diagonally is still part of it).
constexpr int kDigitSpeckMargin = 1;

// Whether the black run [x0, x1) of row y is (part of) a speck: the piece of ink it belongs to
// (joined at sides and corners) fits in kSpeckPixels square, and no other ink lies within
// kDigitSpeckMargin pixels of the piece's box.
bool IsSpeck(const CRecogPage& page, int x0, int x1, int y) {
  if (x1 - x0 > kSpeckPixels) return false;
  const std::vector<std::pair<int, int>> piece = SmallPieceAt(page, x0, x1, y, kSpeckPixels);
  if (piece.empty()) return false;
  int l = x0, r = x1 - 1, t = y, b = y;
  for (const auto& [x, yy] : piece) l = std::min(l, x), r = std::max(r, x), t = std::min(t, yy), b = std::max(b, yy);
  auto inPiece = [&](int x, int yy) { return std::find(piece.begin(), piece.end(), std::pair{x, yy}) != piece.end(); };
  for (int yy = t - kDigitSpeckMargin; yy <= b + kDigitSpeckMargin; ++yy)
    for (int x = l - kDigitSpeckMargin; x <= r + kDigitSpeckMargin; ++x)
      if (BlackAt(page, x, yy) && !inPiece(x, yy)) return false;
  return true;
}

// The run of row y through x with specks read as paper: a speck there is a white run together
// with the white runs beside it, and a white run reaches on over specks beside it.
Run CleanRowRunAt(const CRecogPage& page, int x, int y) {
  Run run = RowRunAt(page, x, y);
  if (run.black && !IsSpeck(page, run.start, run.end, y)) return run;
  run.black = false;
  for (int guard = 0; guard < kMaxTraceRows && run.start > 0; ++guard) {
    const Run left = RowRunAt(page, run.start - 1, y);
    if (left.start >= run.start || (left.black && !IsSpeck(page, left.start, left.end, y))) break;
    run.start = left.start;
  }
  for (int guard = 0; guard < kMaxTraceRows && run.end < page.Width(); ++guard) {
    const Run right = RowRunAt(page, run.end, y);
    if (right.end <= run.end || (right.black && !IsSpeck(page, right.start, right.end, y))) break;
    run.end = right.end;
  }
  return run;
}

// The run of column x through y with specks read as paper, as CleanRowRunAt reads a row.
Run CleanColumnRunAt(const CRecogPage& page, int x, int y) {
  Run run = ColumnRunAt(page, x, y);
  if (run.black && !IsSpeck(page, x, x + 1, run.start)) return run;
  run.black = false;
  for (int guard = 0; guard < kMaxTraceRows && run.start > 0; ++guard) {
    const Run above = ColumnRunAt(page, x, run.start - 1);
    if (above.start >= run.start || (above.black && !IsSpeck(page, x, x + 1, above.start))) break;
    run.start = above.start;
  }
  for (int guard = 0; guard < kMaxTraceRows && run.end < page.Height(); ++guard) {
    const Run below = ColumnRunAt(page, x, run.end);
    if (below.end <= run.end || (below.black && !IsSpeck(page, x, x + 1, below.start))) break;
    run.end = below.end;
  }
  return run;
}

bool CleanBlackAt(const CRecogPage& page, int x, int y) {
  if (x < 0 || y < 0 || x >= page.Width() || y >= page.Height()) return false;
  return CleanRowRunAt(page, x, y).black;
}

int Clamp(const SignProfile& v, int i) { return std::clamp(i, 0, std::max(0, v.n - 1)); }

// The profiles of a digit box.
struct DigitProfiles {
  SignProfile RP, RL, RR, RLQ, RQ3, RRQ, CP, CL;
};

DigitProfiles ProfilesOf(const SignProbe& p, const Rect16& B) {
  const int l = B.left, t = B.top, r = B.right, b = B.bottom, c = (l + r) >> 1;
  DigitProfiles d;
  d.RP = RowProfileOf(p.page, Rect16(l, t, r, b), p.Slot(0));
  d.RL = RowProfileOf(p.page, Rect16(l, t, c, b), p.Slot(1));
  d.RR = RowProfileOf(p.page, Rect16(c, t, r, b), p.Slot(2));
  d.RLQ = RowProfileOf(p.page, Rect16(l, t, (l + c) >> 1, b), p.Slot(3));
  d.RQ3 = RowProfileOf(p.page, Rect16(c, t, (r + c) >> 1, b), p.Slot(4));
  d.RRQ = RowProfileOf(p.page, Rect16((r + c) >> 1, t, r, b), p.Slot(5));
  d.CP = ColumnProfileOf(p.page, Rect16(l, t, r, b), p.Slot(6));
  d.CL = ColumnProfileOf(p.page, Rect16(l, (t + b) >> 1, r, b), p.Slot(7));
  return d;
}

// Over v[a .. z-1]: whether the values rise again after having fallen, and how often they
// rise before the first fall and fall in all. A move counts when it reaches `step` from the
// value where the last counted move ended (1: every change counts). Rows of the staff line that
// crosses the digit (skip) are passed over: the line is no part of the digit's outline, and its
// full rows would read as a rise and a fall of the digit's own.
struct Shape {
  bool riseAfterFall = false;
  int risesBeforeFall = 0, falls = 0;
};
Shape ShapeOf(const SignProfile& v, int a, int z, const std::vector<bool>& skip, int step = 1) {
  Shape s;
  bool fallen = false;
  int ref = -1;
  for (int i = std::max(a, 0); i < z && i < v.n; ++i) {
    if (i < int(skip.size()) && skip[size_t(i)]) continue;
    if (ref < 0) {
      ref = v[i];
      continue;
    }
    if (v[i] <= ref - step) {
      fallen = true;
      ++s.falls;
    } else if (v[i] >= ref + step) {
      if (fallen)
        s.riseAfterFall = true;
      else
        ++s.risesBeforeFall;
    } else {
      continue;
    }
    ref = v[i];
  }
  return s;
}

// The rows of the box that belong to the staff line at row rL: near it and inked across
// (nearly) the whole box.
std::vector<bool> StaffLineRows(const SignProfile& rows, int w, int h, int rL) {
  std::vector<bool> line(size_t(std::max(rows.n, 0)), false);
  const int reach = (h + 4) / 8, full = w - (w >> 3);
  for (int i = std::max(0, rL - reach); i <= rL + reach && i < rows.n; ++i) line[size_t(i)] = rows[i] >= full;
  return line;
}

}  // namespace

int MeanInRange(const SignProfile& v, int a, int z) {
  if (z <= a || v.n == 0) return 0;
  a = Clamp(v, a);
  z = Clamp(v, z);
  const int n = z - a + 1;
  long sum = 0;
  for (int i = a; i <= z; ++i) sum += v[i];
  return int((sum + n / 2) / n);
}

int MinIndexInRange(const SignProfile& v, int a, int z, int* index) {
  if (v.n == 0) return 0;
  a = Clamp(v, a);
  z = std::max(a, Clamp(v, z));
  int k = a;
  for (int i = a + 1; i <= z; ++i)
    if (v[i] < v[k]) k = i;
  if (index) *index = k;
  return v[k];
}

int MaxIndexInRange(const SignProfile& v, int a, int z, int* index) {
  if (v.n == 0) return 0;
  a = Clamp(v, a);
  z = std::max(a, Clamp(v, z));
  int k = a;
  for (int i = a + 1; i <= z; ++i)
    if (v[i] > v[k]) k = i;
  if (index) *index = k;
  return v[k];
}

bool IsAllowedNumerator(int n) {
  switch (n) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 12:
      return true;
    default:
      return false;
  }
}

bool IsAllowedDenominator(int d) { return d == 2 || d == 4 || d == 8 || d == 16; }

int AcceptDenominator(int d) {
  if (d == 3 || d == 6) return 8;
  return IsAllowedDenominator(d) ? d : 0;
}

void TrimBoxRows(const SignProbe& p, Rect16* box) {
  const int l = box->left, r = box->right, h = box->bottom - box->top, mid = (l + r) >> 1;
  if (h < 2 || r <= l) return;
  // A row whose black run through the middle spans the box is a staff line crossing it.
  auto spans = [&](int y) {
    const Run run = RowRunAt(p.page, mid, y);
    return run.black && run.start <= l && run.end >= r;
  };
  int top = 0, bottom = 0;
  while (top < h && spans(box->top + top)) ++top;
  while (bottom < h - top && spans(box->bottom - 1 - bottom)) ++bottom;
  if (std::max(top, bottom) < (h + 3) / 6 && top + bottom < h) {
    box->top = int16_t(box->top + top);
    box->bottom = int16_t(box->bottom - bottom);
  }
}

void TrimBoxColumns(const SignProbe& p, Rect16* box) {
  const int t = box->top, b = box->bottom, h = b - t, w = box->right - box->left;
  if (h < 4 || w < 1) return;
  const int g = (h + 4) / 8, ya = t + h / 4, yb = b - h / 4, mid = (t + b) >> 1;
  // A margin column is white through most of the upper and the lower half of the box: a digit's
  // edge may hold ink in one half only (the flag of a 1, the right end of a 2's bar), and taking
  // such columns for margin cut a 12 at 200 dpi to a box no pair of digits fitted. Specks are
  // paper there: one beside a digit would otherwise widen its box by its own columns.
  auto margin = [&](int x) {
    const Run a = CleanColumnRunAt(p.page, x, ya);
    const bool up = !a.black && a.start - t < g && a.end > mid - g;
    const Run c = CleanColumnRunAt(p.page, x, yb);
    const bool lo = !c.black && c.start < mid + g && c.end > b - g;
    return up && lo;
  };
  int net = 0, left = box->left, right = box->right;
  const int limit = w;  // an edge moves at most the box's width either way
  for (int k = 0; k < limit && left < right && margin(left); ++k, ++left) --net;
  for (int k = 0; k < limit && left > 0 && !margin(left - 1); ++k, --left) ++net;
  for (int k = 0; k < limit && right > left && margin(right - 1); ++k, --right) --net;
  for (int k = 0; k < limit && right < p.page.Width() && !margin(right); ++k, ++right) ++net;
  if (right <= left) return;
  if (std::abs(net) <= (w + 2) / 5 || (net > 0 && right - left < h)) {
    box->left = int16_t(left);
    box->right = int16_t(right);
  }
}

void TrimBoxColumnsByRows(const SignProbe& p, Rect16* box, int yL) {
  const int l = box->left, t = box->top, r = box->right, b = box->bottom, h = b - t;
  const int margin = (h + 5) / 10;
  int inkLeft = r, inkRight = l - 1;
  for (int y = t; y < b; ++y) {
    if (y - t <= margin || b - 1 - y <= margin || std::abs(y - yL) <= margin) continue;
    const Run a = RowRunAt(p.page, l, y);
    if (!a.black) inkLeft = std::min(inkLeft, a.end);
    const Run c = RowRunAt(p.page, r - 1, y);
    if (!c.black) inkRight = std::max(inkRight, c.start);
  }
  if (inkLeft < inkRight) {
    box->left = int16_t(inkLeft);
    box->right = int16_t(std::min(r, inkRight + 1));
  }
}

void SplitTimeSignatureBox(const SignProbe& p, const Rect16& box, Rect16* upper, Rect16* lower, int lines[5]) {
  int a[5], c[5];
  StaffLinesAt(p.staff, box.left, a);
  StaffLinesAt(p.staff, box.right - 1, c);
  for (int i = 0; i < 5; ++i) lines[i] = (a[i] + c[i]) / 2;
  *upper = Rect16(box.left, box.top, box.right, lines[2] + 1);
  *lower = Rect16(box.left, lines[2], box.right, box.bottom);
  for (Rect16* half : {upper, lower}) {
    TrimBoxColumns(p, half);
    TrimBoxRows(p, half);
  }
}

namespace {

// The outline of a 9's third quarter (test T9b) is followed in moves of at least a sixteenth of
// the digit's width: the single pixels a thin stroke's edge wavers by are no rise or fall.
constexpr int kNineStepPerWidth = 16;

// A 2's bar along the bottom reaches across most of the digit: its widest row in the box's
// bottom quarter holds at least this many eighths of the width in ink (the engraver's 2 about
// six and a half, its wavy bar rising to the right). A 7's stem ends there too, and a heavy one
// (a third of the width and more) fills as much of that quarter on the mean as a 2 does, but no
// row of it reaches half the width.
constexpr int kTwoBarEighthsOfWidth = 5;

// A closed hole is followed over at least this many rows; a bay open to a side (a 3's, a
// 5's, a 6's top) may be shallower: at small sizes the ball of the stroke's end leaves only
// two or three rows between it and the body.
constexpr int kMinHoleRows = 4;
constexpr int kMinBayRows = 2;

// One row of a traced hole: the ink left of it [leftOuter, holeLeft) and right of it
// [holeRight, rightOuter).
struct HoleRow {
  int leftOuter, holeLeft, holeRight, rightOuter;
};

}  // namespace

int TraceDigitLoop(const SignProbe& p, const Rect16& B, int y0, bool upperHalf) {
  const int l = B.left, r = B.right, t = B.top, b = B.bottom, H = b - t;
  if (H < 4 || r - l < 3) return kNoHole;
  // The seed column: the middle, or the white run beside the ink that crosses it.
  const int ys = y0 - H / 2;
  int x = (l + r) >> 1;
  const Run m = CleanRowRunAt(p.page, x, ys);
  if (m.black) {
    if (m.start <= l + 1 && m.end >= r - 1) return kNoHole;
    const Run leftGap = CleanRowRunAt(p.page, m.start - 1, ys);
    if (m.start > l + 1 && leftGap.start > l) {
      x = (leftGap.start + leftGap.end) / 2;
    } else if (m.end < r - 1) {
      const Run rightGap = CleanRowRunAt(p.page, m.end, ys);
      if (rightGap.end >= r) return kNoHole;
      x = (rightGap.start + rightGap.end) / 2;
    } else {
      return kNoHole;
    }
  }
  // Up from y0 through white, then through the ink, into the hole.
  int y = y0, steps = 0;
  while (steps < H / 4 && y > t && !CleanBlackAt(p.page, x, y)) --y, ++steps;
  if (steps >= H / 4) y = y0;
  while (y >= t && CleanBlackAt(p.page, x, y)) --y;
  if (y < t) return kNoHole;

  // Up the hole to its top. Runs are taken inside the box; one that leaves it is an open side.
  auto holeRun = [&](int px, int py, int* esc) {
    Run run = CleanRowRunAt(p.page, px, py);
    if (run.start <= l) *esc |= kHoleOpenLeft;
    if (run.end >= r) *esc |= kHoleOpenRight;
    run.start = std::max(run.start, l);
    run.end = std::min(run.end, r);
    return run;
  };
  int escapes = 0;
  // The column the way up took in each row of the box (-1 where it did not pass).
  std::vector<int> upPath(size_t(H), -1);
  upPath[size_t(y - t)] = x;
  Run run = holeRun(x, y, &escapes);
  for (int k = 0; k < kMaxTraceRows; ++k) {
    const int xm = (run.start + run.end) / 2;
    if (y - 1 < t || CleanBlackAt(p.page, xm, y - 1)) break;
    --y;
    upPath[size_t(y - t)] = xm;
    run = holeRun(xm, y, &escapes);
  }

  // Down the hole, recording the ink on both sides of every row. Where the middle of a row
  // falls on ink of the next one while the way up passed beside it (the mouth of a bay, with
  // a speck joined to the stroke's end standing in it), the walk goes back along the way up.
  HoleRow rows[kMaxTraceRows];
  int k = 0, clips = 0;
  int probe = run.start;
  Run above{false, probe, probe + 1};
  for (int yy = y; yy < b && k < kMaxTraceRows; ++yy) {
    if (CleanBlackAt(p.page, probe, yy)) {
      const int back = upPath[size_t(yy - t)];
      if (back < 0 || CleanBlackAt(p.page, back, yy)) break;
      const Run there = CleanRowRunAt(p.page, back, yy);
      if (there.end <= above.start || there.start >= above.end) break;
      probe = back;
    }
    const Run hole = holeRun(probe, yy, &escapes);
    above = hole;
    HoleRow row{hole.start, hole.start, hole.end, hole.end};
    if (hole.start > l) {
      const Run leftInk = CleanRowRunAt(p.page, hole.start - 1, yy);
      row.leftOuter = leftInk.start;
      const Run gap = CleanRowRunAt(p.page, leftInk.start - 1, yy);
      if (!gap.black && gap.start > l) row.leftOuter = CleanRowRunAt(p.page, gap.start - 1, yy).start;
      if (row.leftOuter < l) {
        row.leftOuter = l;
        ++clips;
      }
    }
    if (hole.end < r) {
      const Run rightInk = CleanRowRunAt(p.page, hole.end, yy);
      row.rightOuter = rightInk.end;
      const Run gap = CleanRowRunAt(p.page, rightInk.end, yy);
      if (!gap.black && gap.end < r) row.rightOuter = CleanRowRunAt(p.page, gap.end, yy).end;
      row.rightOuter = std::min(row.rightOuter, r);
    }
    rows[k++] = row;
    probe = (hole.start + hole.end) / 2;
  }
  if (k < (escapes ? kMinBayRows : kMinHoleRows) || clips >= k) return kNoHole;

  // The ink's thickness on both sides, over the rows nearer the digit's other half.
  const int half = k >> 1;
  const int from = upperHalf ? std::max(0, half - 1) : 0, to = upperHalf ? k - 1 : std::min(k - 1, half + 1);
  const int n = to - from + 1;
  int sumL = 0, sumR = 0, minL = 1 << 30, minR = 1 << 30;
  for (int i = from; i <= to; ++i) {
    const HoleRow& row = rows[i];
    sumL += row.holeLeft - row.leftOuter;
    sumR += row.rightOuter - row.holeRight;
    minL = std::min(minL, row.holeLeft - row.leftOuter);
    minR = std::min(minR, row.rightOuter - row.holeRight);
    if (i == 0) continue;
    const HoleRow& prev = rows[i - 1];
    if (upperHalf) {
      minL = std::min(minL, prev.holeLeft - row.leftOuter);
      minR = std::min(minR, row.rightOuter - prev.holeRight);
    } else {
      minL = std::min(minL, row.holeLeft - prev.leftOuter);
      minR = std::min(minR, prev.rightOuter - row.holeRight);
    }
  }
  const int WL = (sumL + n / 2) / n, WR = (sumR + n / 2) / n;
  const int E = std::max(2, (((WL + WR) >> 1) + 1) / 3);
  int code = 0;
  if (escapes)
    code = escapes;
  else if (minL < minR - E || WL <= WR - E)
    code = kHoleRightInkThicker;
  else if (minR < minL - E || WR <= WL - E)
    code = kHoleLeftInkThicker;

  // A closed hole narrows toward its top and bottom: its edges move toward its middle there.
  // An open bay widens toward its opening, so only closed holes are held to that.
  if (escapes) return code;
  const int centre = (rows[half].holeLeft + rows[half].holeRight) / 2;
  int pro = 0, contra = 0;
  auto compare = [&](const HoleRow& inner, const HoleRow& outer) {
    const int a[4] = {inner.leftOuter, inner.holeLeft, inner.holeRight, inner.rightOuter};
    const int c[4] = {outer.leftOuter, outer.holeLeft, outer.holeRight, outer.rightOuter};
    for (int e = 0; e < 4; ++e) {
      const int din = std::abs(a[e] - centre), dout = std::abs(c[e] - centre);
      if (dout < din) ++pro;
      if (dout > din) ++contra;
    }
  };
  for (int j = half - 1; j >= 0; --j) compare(rows[j + 1], rows[j]);
  for (int j = half + 1; j < k; ++j) compare(rows[j - 1], rows[j]);
  return pro >= contra ? code : kNoHole;
}

namespace {

// Which of 3, 6, 8 and 9 the holes of the two halves suggest; 0 for none. *flag marks a
// doubtful reading.
int ClassifyLoopDigit(const SignProbe& p, const Rect16& B, bool* flag) {
  *flag = false;
  const int mid = (B.top + B.bottom) >> 1;
  const int u = TraceDigitLoop(p, Rect16(B.left, B.top, B.right, mid), mid - 1, true);
  const int k = TraceDigitLoop(p, Rect16(B.left, mid + 1, B.right, B.bottom), B.bottom - 1, false);
  if (u == kNoHole || k == kNoHole) return 0;
  const int uL = (u >> 8) & 3, uR = u & 3, kL = (k >> 8) & 3, kR = k & 3;
  if (uL && kL && !uR && !kR) {
    *flag = uL == 3 && kL == 3;
    return 3;
  }
  if (uL == 3 && !kL && !uR && !kR) return 3;
  if (u == 0 && k == 0) {
    *flag = true;
    return 8;
  }
  if (uR == 2 && kL == 2 && !uL && !kR) return 8;
  if (uR && uL != 3 && kR != 3 && kL != 3) {
    *flag = uR == 3;
    return 6;
  }
  if (kL && !kR && u == 0) {
    *flag = kL == 3;
    return 9;
  }
  return 0;
}

// Both halves hold a bay open to the left, the upper one closed to the right (thin print
// can open the lower one's right side where its stroke meets the lower staff line).
bool HasTwoBaysOpenLeft(const SignProbe& p, const Rect16& B) {
  const int mid = (B.top + B.bottom) >> 1;
  const int u = TraceDigitLoop(p, Rect16(B.left, B.top, B.right, mid), mid - 1, true);
  const int k = TraceDigitLoop(p, Rect16(B.left, mid + 1, B.right, B.bottom), B.bottom - 1, false);
  return u == kHoleOpenLeft && k != kNoHole && (k & kHoleOpenLeft) == kHoleOpenLeft;
}

// The contours of a 4 below its open top: the right contour steps left toward the crossing,
// the left contour follows the diagonal. 4 or 0.
int ConfirmFour(const SignProbe& p, const Rect16& B, int line) {
  const int l = B.left, t = B.top, r = B.right, w = r - l, h = B.bottom - B.top;
  // The start row: where the white run at the right edge reaches furthest left near the top.
  int startRow = t, best = 1 << 30;
  for (int y = t; y < t + (h + 5) / 10; ++y) {
    const Run run = RowRunAt(p.page, r - 1, y);
    if (run.black || run.end < r) continue;
    if (run.start > best) break;
    if (run.start < best) best = run.start, startRow = y;
  }
  // The open side: the white run from the right edge reaches into the left part.
  const int reach = (3 * w + 4) / 8;
  int y = startRow;
  for (; y < line; ++y) {
    const Run run = RowRunAt(p.page, r - 1, y);
    bool open = run.start - l <= reach;
    if (run.black && !open)
      open = !RowRunAt(p.page, run.start - 1, y).black && RowRunAt(p.page, run.start - 1, y).start - l <= reach;
    if (!open) break;
  }
  if (y >= line) return 0;
  const int openEnd = y;
  // Rows crossed whole (the bar) are passed.
  const int xb = l + (3 * w + 2) / 4;
  for (++y; y < line; ++y) {
    const Run run = RowRunAt(p.page, xb, y);
    const bool spans = run.black ? (run.start < l || run.end > r + w / 4) : (run.start <= l && run.end >= r);
    if (!spans) break;
  }
  if (y >= line) return 0;
  const int start = y > openEnd + 1 ? y : openEnd;

  int n = 0, P = 0, A = 0, rightRows = 0;
  int prev = r - 1;
  bool havePrev = false;
  for (int yy = start; yy < line && yy - start < kMaxTraceRows; ++yy) {
    const Run run = RowRunAt(p.page, prev, yy);
    int value;
    if (!run.black) {
      value = run.start;
    } else {
      if (prev - run.start > (w + 2) / 4 && run.end - prev > (w + 2) / 4) break;
      value = run.end - prev <= prev - run.start ? run.end : RowRunAt(p.page, run.start - 1, yy).start;
    }
    const bool atLeft = value < l;
    if (atLeft) value = l;
    if (havePrev) {
      if (atLeft || value > prev)
        ++P;
      else
        ++n;
    }
    if (!atLeft) prev = value;
    havePrev = true;
    ++rightRows;
  }
  ++A;
  A += rightRows - 1;
  int prevLeft = -1;
  for (int yy = start; yy < line && yy - start < kMaxTraceRows; ++yy) {
    const Run run = RowRunAt(p.page, l, yy);
    const int value = run.black || run.end >= r ? r : run.end;
    if (prevLeft >= 0) {
      if (value < prevLeft) ++n;
      if (value > prevLeft) ++P;
    }
    prevLeft = value;
    ++A;
  }
  if (rightRows < 4) return 0;
  return n > (A + 4) / 8 && P < (A + 2) / 4 && n >= P + std::max(2, (A + 8) / 16) ? 4 : 0;
}

}  // namespace

int ClassifyDigit(const SignProbe& p, const Rect16& B, int yL) {
  const int l = B.left, t = B.top, r = B.right, b = B.bottom, w = r - l, h = b - t, rL = yL - t;
  if (w < 2 || h < 8) return 0;
  const DigitProfiles d = ProfilesOf(p, B);
  const int w2 = w / 2;

  // 2: a bar along the bottom, the top's ink in the right half.
  const bool T2a = MeanInRange(d.RR, 0, (h + 2) / 4) > (w2 + 4) / 8 &&
                   MeanInRange(d.RR, (7 * h + 4) / 8, h - 1) > (w2 + 2) / 4 &&
                   MinIndexInRange(d.RR, rL + (h >> 6), (7 * h + 4) / 8) <= (3 * w2 + 4) / 8;
  const bool T2b = MeanInRange(d.RP, (3 * h + 2) / 4, h - 1) >= (3 * w + 4) / 8;
  const bool T2c = MeanInRange(d.RL, 1, (h + 2) / 4) >= (w2 + 2) / 4 &&
                   MeanInRange(d.RL, (3 * h + 2) / 4, h - 2) >= (w2 + 2) / 4 - 1;
  const bool T2d = d.CL.max - MeanInRange(d.CL, w >> 2, 3 * w / 4) <= (2 * (h / 2)) / 5;
  const bool T2e = 8 * MaxIndexInRange(d.RP, (3 * h + 2) / 4, h - 1) >= kTwoBarEighthsOfWidth * w;
  if (T2a && T2b && T2c && T2d && T2e) {
    // The white bay left of the diagonal narrows downward.
    int falls = 0, rises = 0, prev = -1;
    bool started = false;
    for (int y = yL + 2; y < b && y < yL + 2 + kMaxTraceRows; ++y) {
      const Run run = RowRunAt(p.page, l, y);
      int width = 0;
      if (!run.black) {
        started = true;
        width = std::min(run.end, r) - l;
      } else if (!started) {
        continue;
      }
      if (prev >= 0) {
        falls += width < prev;
        rises += width > prev;
      }
      prev = width;
    }
    if (falls >= rises + 2) return 2;
  }

  // Digits with holes: 0 (not a time-signature number), 3, 6, 8, 9.
  int g1 = 0, g2 = 0, i1 = 0, i2 = 0;
  int tallest = 0;
  for (int i = 0; i < d.CP.n; ++i) tallest += d.CP[i] == h;
  g1 = MaxIndexInRange(d.CP, 0, w / 2, &i1);
  g2 = MaxIndexInRange(d.CP, w / 2 + 1, w - 1, &i2);
  const int gmin = std::min(g1, g2);
  const int valley = MinIndexInRange(d.CP, i1, i2);
  const bool T0a = tallest <= (2 * w + 2) / 5 + 1 && d.CP.max >= (4 * h + 2) / 5 &&
                   d.CP.max - gmin <= (2 * h + 2) / 5 && gmin - valley >= (3 * h + 5) / 10;
  const bool T0b = MeanInRange(d.RR, 2, rL - 2) >= (w2 + 2) / 4 && MeanInRange(d.RR, rL + 2, h - 2) >= (w2 + 2) / 4 &&
                   MeanInRange(d.RR, (3 * h + 2) / 4, h - 2) > (w2 + 4) / 8;
  const bool T6 = MinIndexInRange(d.RR, h >> 2, rL) <= (w2 + 2) / 5;
  const bool T9a = w / 4 - MinIndexInRange(d.RRQ, (h + 2) / 4, (3 * h + 2) / 4) <= (d.RRQ.mean + 1) / 2;
  const std::vector<bool> lineRows = StaffLineRows(d.RP, w, h, rL);
  const Shape q3 = ShapeOf(d.RQ3, (h + 2) / 4, (3 * h + 2) / 4, lineRows, std::max(1, (w + 8) / kNineStepPerWidth));
  const bool T9b = !q3.riseAfterFall && !(q3.risesBeforeFall > 1 && q3.falls > 1);
  const bool T8a = MinIndexInRange(d.RL, (h + 2) / 4, (3 * h + 2) / 4) > (w2 + 4) / 8;
  // (An 8's left quarter is held to its rise across the line as it stands: the line's rows
  // count there, as they always have.)
  const bool T8b = ShapeOf(d.RLQ, (h + 2) / 4, (3 * h + 2) / 4, {}).riseAfterFall;
  const bool T3 =
      MeanInRange(d.RL, 2, (h + 2) / 4) >= (w2 + 2) / 4 && MeanInRange(d.RL, (3 * h + 2) / 4, h - 2) >= (w2 + 2) / 4;
  if (T0a && T0b && T3) {
    bool flag = false;
    int loop = ClassifyLoopDigit(p, B, &flag);
    if (loop == 6) {
      if (T6) return 6;
      loop = flag ? 0 : 8;
    }
    if (loop == 8) return T8a && T8b ? 8 : T8a ? 6 : 3;
    if (loop == 9) return T9a && T9b ? 9 : 3;
    if (loop != 0) return loop;
  } else {
    // The ink counts above scale with the stroke: in light print an 8's thin strokes miss
    // them. Two closed holes joined by the 8's slanting stroke (thicker on the upper hole's
    // right and the lower hole's left) are an 8 whatever the ink weighs.
    bool flag = false;
    if (ClassifyLoopDigit(p, B, &flag) == 8 && !flag) return 8;
    // A 3 drawn with a flat top and thin stroke ends (the second engraver's) holds little ink
    // in its left half: its two bays open to the left, its right side nearly as tall as the
    // digit but no column through all of it (its bowls meet in a waist). The lines' ends at a
    // staff's closing barline have bays open to the left too, and the barline spans the box.
    if (g2 >= (3 * h + 2) / 4 && g1 <= (2 * h + 1) / 3 && tallest == 0 && HasTwoBaysOpenLeft(p, B)) return 3;
  }

  // 5: a flag at the top left, a bowl open to the left below.
  int j1 = 0, j2 = 0;
  const int dmin = MinIndexInRange(d.RL, h >> 2, rL), fmin = MinIndexInRange(d.RL, rL, (3 * h + 2) / 4);
  MaxIndexInRange(d.RL, h >> 3, rL - (h >> 3), &j1);
  MaxIndexInRange(d.RL, rL + (h >> 3), (7 * h + 4) / 8, &j2);
  const bool T5a = std::min(dmin, fmin) <= (3 * w2 + 4) / 8 && j1 <= (3 * h + 4) / 8 && j2 >= (5 * h + 4) / 8;
  const bool T5b = MinIndexInRange(d.RR, h >> 2, rL - (h >> 6)) <= (w2 + 2) / 4;
  if (T5a && T5b) {
    const int xm = (l + r + 1) / 2 - 1, y5 = t + (h + 2) / 4;
    bool bay = false;
    for (int y = y5 - 2; y <= y5 + 2 && !bay; ++y) {
      const Run run = RowRunAt(p.page, xm, y);
      bay = !run.black && run.end >= r;
    }
    if (bay) {
      const int lower = TraceDigitLoop(p, Rect16(l, ((t + b) >> 1) + 1, r, b), b - 1, false);
      if (lower != kNoHole && (lower & kHoleOpenLeft) == kHoleOpenLeft && (lower & kHoleOpenRight) == 0) return 5;
    }
  }

  // 4 and 1: little ink in the left quarter above the line, one tall stroke.
  if (MeanInRange(d.RLQ, (h + 4) / 8, rL >> 1) <= ((w >> 2) + 1) / 2 && d.CP.max >= (3 * h + 2) / 4) {
    const int e4 = (h + 4) / 8;
    const int lowA = MeanInRange(d.RP, 7 * h / 8, 11 * h / 12), lowB = MeanInRange(d.RP, 5 * h / 6, 7 * h / 8);
    const int lowC = MinIndexInRange(d.RP, h - 5, h - 1);
    auto inBar = [&](int v) { return (w + 4) / 8 < v && v <= (3 * w + 2) / 4; };
    const bool T4a =
        (MeanInRange(d.RP, rL + e4, h - e4 - 1) >= (h + 2) >> 2 || MeanInRange(d.RP, rL, rL + e4 - 1) >= (h + 1) / 2) &&
        (inBar(lowA) || inBar(lowB) || inBar(lowC)) && MaxIndexInRange(d.RP, rL + e4, h - e4 - 1) >= (5 * w + 4) / 9;
    if (T4a) return ConfirmFour(p, B, yL);
    const int e1 = (h + 5) / 10;
    const int m1 = MeanInRange(d.RP, e1, rL - e1), m2 = MeanInRange(d.RP, rL + e1, h - e1 - 1);
    const int spread = MaxIndexInRange(d.RP, rL + e1, h - e1 - 1) - MinIndexInRange(d.RP, rL + e1, h - e1 - 1);
    const bool T1 =
        m1 >= (h + 4) >> 3 && m2 >= (h + 4) >> 3 && m2 + (p.page.m_nRecogUnit >> 1) < m1 && spread <= w >> 3;
    return T1 ? 1 : 0;
  }
  return 0;
}

int ReadDigitOrPair(const SignProbe& p, const Rect16& box, int yL) {
  Rect16 B = box;
  const int h = B.bottom - B.top;
  if (h < 1) return 0;
  if (kTwoDigitWidthPercent * h <= 100 * (B.right - B.left)) TrimBoxColumnsByRows(p, &B, yL);
  const int w = B.right - B.left;
  if (kTwoDigitWidthPercent * h >= 100 * w) {
    const int digit = ClassifyDigit(p, B, yL);
    if (digit != 0 || kPairRetryWidthPercent * h > 100 * w) return digit;
  }
  // A one, then a digit: a tall stroke in the first third and a deep gap after it.
  const SignProfile cp = ColumnProfileOf(p.page, B, p.Slot(8));
  const int third = (w + 1) / 3;
  int tall = 0, low = 0;
  if (MaxIndexInRange(cp, 0, third, &tall) < (4 * h + 2) / 5) return 0;
  if (MinIndexInRange(cp, tall, tall + third - 1, &low) > h / 2) return 0;
  const Rect16 right(B.left + low, B.top, B.right, B.bottom);
  if (kTwoDigitWidthPercent * h <= 100 * (right.right - right.left)) return 0;
  const int digit = ClassifyDigit(p, right, yL);
  return digit > 0 ? 10 + digit : digit;
}

int ReadTimeSignatureDigits(const SignProbe& p, const Rect16& box, int* numerator, int* denominator) {
  Rect16 upper, lower;
  int lines[5];
  SplitTimeSignatureBox(p, box, &upper, &lower, lines);
  int num = ReadDigitOrPair(p, upper, lines[1]);
  int den = ReadDigitOrPair(p, lower, lines[3]);
  if (num > 0 && !IsAllowedNumerator(num)) num = 0;
  den = den > 0 ? AcceptDenominator(den) : 0;
  *numerator = num;
  *denominator = den;
  return num != 0 && den != 0 ? 1 : 0;
}

}  // namespace vuvoze
