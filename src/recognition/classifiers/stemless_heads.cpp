#include "recognition/classifiers/stemless_heads.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "recognition/classifiers/blob_features.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"
#include "store/rect16.h"

namespace vuvoze {

namespace {

// The thin outer columns of an outline are trimmed while their run through the middle row is
// at most this many line spacings; a step of more than this share of a spacing (and at least
// kRimStepPixels) between columns marks the start of the rim and stops the trimming.
constexpr double kThinStrokeSpacings = 0.4;
constexpr double kRimStepSpacings = 0.1;
constexpr int kRimStepPixels = 2;
// A box narrower than this many spacings is widened to one head before it is trimmed.
constexpr double kNarrowBoxSpacings = 1.3;
constexpr double kDefaultHeadWidthSpacings = 2.0;
// What is left after trimming must be more than this many spacings each way.
constexpr double kMinHeadSpacings = 0.5;
// The right edge stops after this many equal steps in a row (a horizontal stroke leads away).
constexpr int kMaxEqualSteps = 3;
// A slot row whose white run reaches more than this share of the width beyond the box's
// edge is margin, not head.
constexpr double kMarginRunShare = 0.5;
// The hole is open when the row next to the top or bottom has a white run wider than this
// share of the head's width.
constexpr double kOpenHoleShare = 0.4;
// A rim thinner than this many pixels on more than kThinRimRows rows is no head's rim.
constexpr int kThinRimPixels = 5;
constexpr int kThinRimRows = 5;
// A line through the head is at most this tall, in pixels (or a fifth of d plus two).
constexpr int kLineTolerancePixels = 9;
constexpr int kLineToleranceFifths = 6;
// One part of a hole split by a line is at most this many spacings high, and one lower than
// kFlatPartSpacings has no rise to speak of.
constexpr double kMaxPartSpacings = 0.8;
constexpr double kFlatPartSpacings = 0.3;
// A stroke thinner than this many pixels counts only when it stands taller than
// kStrokeHeightSpacings.
constexpr int kThinStrokePixels = 2;
constexpr double kStrokeHeightSpacings = 0.2;
constexpr int kInkInHole = 9;
// A white gap of at most this many pixels each way, closed above and below within the head's
// box, is a flaw of the print inside a stroke (a turned page's stepped rim), not a gap between
// two strokes.
constexpr int kPinholePixels = 1;
constexpr int kMaxCrossings = 2;

// The head tests: open intervals in line spacings (or plain ratios).
struct Range {
  double lo, hi;
  bool Holds(double x) const { return x > lo && x < hi; }
};
constexpr Range kHoleHeight = {0.49, 1.01};
// A hole is up to a spacing wide: a second engraver's whole notes have holes nine tenths of a
// spacing wide, which a 200 dpi scan rounds past that.
constexpr Range kHoleWidth = {0.24, 1.01};
constexpr Range kWidthInSpace = {1.32, 2.51};
constexpr Range kWidthOnLine = {1.29, 2.51};
constexpr Range kHeight = {0.49, 1.51};
constexpr int kMinMeanHoleWidthPixels = 4;
constexpr double kMaxRiseRatio = 0.4;
// Moments: spread (Phi1) and elongation (root of Phi2) of an oval head.
constexpr Range kSpreadInSpace = {0.31, 0.422};
constexpr Range kElongationInSpace = {0.02, 0.236};
constexpr Range kSpreadOnLine = {0.24, 0.37};
constexpr Range kElongationOnLine = {0.06, 0.205};
constexpr Range kElongationOnLineSecond = {0.2, 0.23};
// Light print: staff lines at most this many line spacings thick. Its thin rims put less
// of a head's ink near its centre, which raises both moments past the ranges above.
constexpr double kLightPrintLineSpacings = 0.11;
constexpr Range kLightSpreadInSpace = {0.31, 0.46};
constexpr Range kLightSpreadOnLine = {0.24, 0.40};
constexpr Range kLightElongationOnLine = {0.06, 0.27};
// The ledger window reaches a tenth of the head's width beyond it on each side, and runs
// from 0.3 spacings inside the head to half a spacing off the staff.
constexpr double kLedgerWidenShare = 0.1;
constexpr double kLedgerHeadInsetSpacings = 0.3;
constexpr double kLedgerStaffGapSpacings = 0.5;
constexpr int kMaxLedgerLines = 20;

// Whether the white row run `white` of row y is a pinhole closed within rows top .. bottom.
bool IsPinhole(const CRecogPage& page, const LineRun& white, int y, int top, int bottom) {
  if (white.end - white.start > kPinholePixels) return false;
  const LineRun column = ColumnRunThrough(page, white.start, y);
  return column.start > top && column.end < bottom && column.end - column.start <= kPinholePixels;
}

}  // namespace

int CountLedgerLines(const CRecogPage& page, const int rect[4], int maxLines) {
  const int l = std::max(0, rect[0]), r = std::min(int(page.Width()), rect[2]);
  const int t = std::max(0, rect[1]), b = std::min(int(page.Height()), rect[3]);
  if (r <= l || b <= t || maxLines <= 0) return 0;
  const double need = kLedgerCoverShare * (r - l);
  int lines = 0;
  bool inLine = false;
  for (int y = t; y < b; ++y) {
    bool full = false;
    for (int x = l; x < r && !full;) {
      const LineRun run = RowRunThrough(page, x, y);
      if (run.end <= x) break;
      if (run.black && std::min(run.end, r) - std::max(run.start, l) >= need) full = true;
      x = run.end;
    }
    if (full && !inLine && ++lines >= maxLines) return lines;
    inLine = full;
  }
  return lines;
}

CStemlessHeadPass::CStemlessHeadPass(const CRecogPage& page, const StavesTable& staves)
    : m_Page(page), m_Staves(staves) {}

bool CStemlessHeadPass::Black(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_Page.Width() || y >= m_Page.Height()) return false;
  return ColumnRunThrough(m_Page, x, y).black;
}

int CStemlessHeadPass::ColumnRunLength(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_Page.Width() || y >= m_Page.Height()) return 0;
  const LineRun run = ColumnRunThrough(m_Page, x, y);
  return run.black ? run.end - run.start : 0;
}

bool CStemlessHeadPass::Setup(int staff) {
  if (staff < 0 || staff >= m_Staves.staffCount || staff >= kMaxPageStaves) return false;
  m_Staff = m_Staves.entries[staff];
  m_nSpacing = (m_Staff.sample[0].y[4] - m_Staff.sample[0].y[0] + 2) / 4;
  m_nLineDistance = m_Staff.spacing;
  m_bLightPrint = StaffLineThickness(m_Page, m_Staff) <= kLightPrintLineSpacings * m_nSpacing;
  return m_nSpacing > 0;
}

bool CStemlessHeadPass::Classify(const int box[4], int staff) {
  m_nHeads = 0;
  if (!Setup(staff)) return false;
  const int sp = m_nSpacing;
  const int l = box[0], r = box[2];
  int t = box[1];
  const int b = box[3];
  const int slices = int((b - t) / (kHeadSliceSpacings * sp));
  // Rows white across the blob's whole width at its top belong to no head.
  while (t < b) {
    const LineRun run = RowRunThrough(m_Page, l, t);
    if (run.black || run.end <= r) break;
    ++t;
  }
  if (slices <= 0 || t >= b) return false;
  const int g = (b - t) / slices;
  if (g <= 0) return false;
  std::vector<int16_t> profile;
  for (int k = 0; k < slices; ++k) {
    int slice[4] = {l, t + k * g, r, t + (k + 1) * g};
    int trial[4] = {slice[0], slice[1], slice[2], slice[3]};
    if (TryHead(trial)) {
      TryNeighbours(trial);
      continue;
    }
    if (r - l <= 2) continue;
    // A slice that starts with a stroke to its left: try again right of the thinnest column.
    profile.assign(size_t(r - l), 0);
    int16_t lo, hi, mean;
    GetColumnProfile(m_Page, Rect16(l, slice[1], r, slice[3]), &lo, &hi, &mean, profile.data());
    const int first = int(std::min_element(profile.begin(), profile.end()) - profile.begin());
    int again[4] = {l + first + 1, slice[1], r, slice[3]};
    if (again[2] - again[0] <= 0) continue;
    if (TryHead(again)) TryNeighbours(again);
  }
  return m_nHeads > 0;
}

bool CStemlessHeadPass::TryHead(int box[4]) {
  if (!Normalize(box) || !ClassifyHead(box)) return false;
  if (m_nHeads < kMaxStemlessHeads) {
    StemlessHead& h = m_aHeads[m_nHeads++];
    std::copy(box, box + 4, h.box);
    h.position = StaffPosition(box);
  }
  return true;
}

void CStemlessHeadPass::TryNeighbours(const int box[4]) {
  const int l = box[0], t = box[1], r = box[2], b = box[3];
  const int w = r - l, half = (b - t) / 2;
  const int shift = int(0.7 * w);
  auto attempt = [&](int dy, bool right) {
    int whole[4] = {right ? r : 2 * l - r, t + dy, right ? 2 * r - l : l, b + dy};
    if (TryHead(whole)) return true;
    int shifted[4] = {right ? l + shift : l - shift, t + dy, right ? r + shift : r - shift, b + dy};
    return TryHead(shifted);
  };
  attempt(half, false);
  attempt(half, true);
  if (attempt(-half, true)) attempt(-half, false);
}

bool CStemlessHeadPass::Normalize(int box[4]) {
  const int sp = m_nSpacing;
  if (sp <= 0 || box[2] <= box[0] || box[3] <= box[1]) return false;
  if (double(box[2] - box[0]) / sp < kNarrowBoxSpacings)
    box[2] = box[0] + (m_nAccepted > 0 ? int(m_dMeanWidth) : int(kDefaultHeadWidthSpacings * sp));
  TrimTopBottom(box);
  TrimSides(box);
  TrimTopBottom(box);
  ExtendTopBottom(box);
  TrimSides(box);
  return box[3] - box[1] > kMinHeadSpacings * sp && box[2] - box[0] > kMinHeadSpacings * sp;
}

void CStemlessHeadPass::TrimTopBottom(int box[4]) const {
  const int l = box[0], r = box[2];
  const int w = r - l;
  // A row is margin when its white run reaches well into the box from either side.
  auto fromLeft = [&](int y) {
    const LineRun run = RowRunThrough(m_Page, l, y);
    return !run.black && run.end > l + int(kMarginRunShare * w);
  };
  auto fromRight = [&](int y) {
    const LineRun run = RowRunThrough(m_Page, r, y);
    return !run.black && run.start < r - int(kMarginRunShare * w);
  };
  auto largest = [&](int n, auto row) {
    int found = -1;
    for (int i = 0; i < n; ++i)
      if (fromLeft(row(i))) found = i;
    if (found < 0)
      for (int i = 0; i < n; ++i)
        if (fromRight(row(i))) found = i;
    return found;
  };
  const int h = box[3] - box[1];
  const int top = box[1];
  const int i = largest(h / 2, [top](int k) { return top + k; });
  if (i >= 0) box[1] = top + i + 1;
  const int h2 = box[3] - box[1];
  const int bottom = box[3];
  const int j = largest(h2 / 2, [bottom](int k) { return bottom - 1 - k; });
  if (j >= 0) box[3] = bottom - j - 1;
}

void CStemlessHeadPass::TrimSides(int box[4]) const {
  const int sp = m_nSpacing;
  int l = box[0], r = box[2];
  const int t = box[1], b = box[3];
  const int ym = (t + b) / 2;
  const int margin = std::max(int(kRimStepSpacings * sp), kRimStepPixels);
  const int thin = int(std::ceil(kThinStrokeSpacings * sp));
  auto run = [&](int x) { return ColumnRunLength(x, ym); };
  // Left edge outwards while the outline still grows towards it.
  if (Black(l, ym)) {
    int a = r - l;
    while (l > 0) {
      const int R = run(l);
      if (R > a || (R == a && run(l - 1) >= a)) break;
      --l;
      a = R;
      if (!Black(l, ym)) break;
    }
  }
  while (!Black(l, ym) && l < r - 1) ++l;
  while (run(l) <= thin && l < r - 1) {
    const int next = run(l + 1), after = run(l + 2);
    if (next > run(l) + margin && after > next + margin) break;
    ++l;
  }
  // Right edge outwards, stopping where a horizontal stroke would lead it away.
  int v = b - t, equal = 0;
  while (r < m_Page.Width()) {
    const LineRun column = ColumnRunThrough(m_Page, r, ym);
    if (!column.black) break;
    const int clamped = std::min(column.end, b) - std::max(column.start, t);
    if (clamped > v) break;
    if (clamped == v && v < kMinHeadSpacings * sp) {
      if (++equal > kMaxEqualSteps) {
        r -= equal;
        break;
      }
      const int beyond = run(r + 1);
      if (beyond > v) break;
      ++r;
      v = beyond;
      continue;
    }
    ++r;
    equal = 0;
    v = clamped;
  }
  r = std::min(r + 1, int(m_Page.Width()));
  while (!Black(r - 1, ym) && r > l + 1) --r;
  while (run(r - 1) < kThinStrokeSpacings * sp && r > l + 1) {
    const int inner = run(r - 2), further = run(r - 3);
    if (inner > run(r - 1) + margin && further > inner + margin) break;
    --r;
  }
  box[0] = l;
  box[2] = std::max(r, l + 1);
}

void CStemlessHeadPass::ExtendTopBottom(int box[4]) const {
  const int sp = m_nSpacing;
  const int l = box[0], r = box[2];
  auto inside = [&](const LineRun& run) { return run.start > l && run.end < r && run.end > run.start; };
  // A box that stops inside the hole follows the hole down, then the rim below it.
  if ((box[3] - box[1]) / sp == 0) {
    int x = (l + r) / 2;
    bool moved = false;
    for (int y = box[3]; y < m_Page.Height(); y = box[3]) {
      const LineRun run = RowRunThrough(m_Page, x, y);
      if (run.black || !inside(run)) break;
      box[3] = y + 1;
      x = (run.start + run.end) / 2;
      moved = true;
    }
    if (moved) {
      for (int y = box[3]; y < m_Page.Height(); y = box[3]) {
        const LineRun run = RowRunThrough(m_Page, x, y);
        if (!run.black || !inside(run)) break;
        ++box[3];
        x = (run.start + run.end) / 2;
      }
    }
  }
  if ((box[3] - box[1]) / sp == 0) {
    int x = (l + r) / 2;
    for (int y = box[1]; y > 0; y = box[1]) {
      const LineRun run = RowRunThrough(m_Page, x, y);
      if (run.black || !inside(run)) break;
      --box[1];
      x = (run.start + run.end) / 2;
    }
  }
}

bool CStemlessHeadPass::FindLineThrough(const int box[4]) {
  const int l = box[0], t = box[1], r = box[2], b = box[3];
  const int h = b - t, yc = (t + b) / 2;
  auto full = [&](int y) {
    const LineRun run = RowRunThrough(m_Page, l, y);
    return run.black && run.end >= r;
  };
  m_bOnLine = false;
  for (int o = 0; o < h / 4; ++o) {
    for (int dir : {-1, 1}) {
      const int y = yc + dir * o;
      if (!full(y)) continue;
      int more = 0;
      while (more < h && full(y + dir * (more + 1))) ++more;
      const int line = y + dir * (more / 2);
      m_nLineY = line;
      m_bOnLine = std::abs(line - yc) < std::min(line - t, b - line);
      return m_bOnLine;
    }
  }
  return false;
}

bool CStemlessHeadPass::MeasureSpaceHole(const int box[4], int xc, int yc, bool openTest) {
  const int l = box[0], t = box[1], r = box[2], b = box[3];
  // The right rim's tallest extent through the middle row.
  int lo = 0, hi = 0;
  bool any = false;
  for (int x = xc; x < r; ++x) {
    if (!Black(x, yc)) continue;
    const LineRun run = ColumnRunThrough(m_Page, x, yc);
    int s = std::max(run.start, t + 1), e = std::min(run.end, b - 1);
    if (e <= s) {
      s = t;
      e = b;
    }
    if (any && s > lo && e < hi) break;
    lo = any ? std::min(lo, s) : s;
    hi = any ? std::max(hi, e) : e;
    any = true;
  }
  int widest = 0, sum = 0, thinRows = 0;
  for (int y = lo; any && y < hi; ++y) {
    const LineRun white = RowRunThrough(m_Page, xc, y);
    if (white.black) continue;
    const int from = std::max(white.start, l), to = std::min(white.end, r);
    widest = std::max(widest, to - from);
    sum += to - from;
    const LineRun rim = RowRunThrough(m_Page, white.start - 1, y);
    if (rim.black && rim.end - rim.start < kThinRimPixels) ++thinRows;
  }
  m_nHoleWidth = thinRows > kThinRimRows ? 0 : widest;
  m_nMeanHoleWidth = any && hi > lo ? sum / (hi - lo) : 0;

  // Height: the white columns of the first white row at or below the middle.
  m_nHoleHeight = 0;
  m_dRiseRatio = 1;
  int y = yc;
  while (y < b && Black(xc, y)) ++y;
  if (y < b) {
    const LineRun white = RowRunThrough(m_Page, xc, y);
    const int from = std::max(white.start, l), to = std::min(white.end, r);
    int rises = 0, previous = t;
    for (int x = from; x < to; ++x) {
      const LineRun column = ColumnRunThrough(m_Page, x, y);
      const int s = std::max(column.start, t), e = std::min(column.end, b);
      if (!column.black) m_nHoleHeight = std::max(m_nHoleHeight, e - s);
      if (s < previous) ++rises;
      previous = s;
    }
    if (to > from) m_dRiseRatio = double(rises) / (to - from);
  }
  if (!openTest) return true;
  const int w = r - l;
  for (int row : {t + 1, b - 2}) {
    const LineRun run = RowRunThrough(m_Page, xc, row);
    if (!run.black && run.start > l && run.end < r && run.end - run.start > kOpenHoleShare * w) {
      m_nHoleWidth = -1;
      return false;
    }
  }
  return true;
}

bool CStemlessHeadPass::MeasureLineHole(const int box[4]) {
  const int sp = m_nSpacing, t = box[1], b = box[3];
  int l = box[0], r = box[2];
  const int xc = (l + r) / 2;
  const int fifth = m_nLineDistance / 5;
  const int tolerance = fifth > kLineToleranceFifths ? fifth + 2 : kLineTolerancePixels;
  bool upperDone = false, lowerDone = false;
  int width = 0, height = 0, upperEnd = 0, lowerStart = 0;
  double rise = 0;
  // One part of the hole, rows from .. to - 1, measured as the hole of a head in a space.
  auto part = [&](int from, int to, int x) {
    if (to - from <= 0 || to - from > kMaxPartSpacings * sp) return false;
    const int sub[4] = {l, from - 1, r, to + 1};
    MeasureSpaceHole(sub, xc, (from + to) / 2, false);
    width = std::max(width, m_nHoleWidth);
    height += m_nHoleHeight;
    rise = std::max(rise, to - from < kFlatPartSpacings * sp ? 0.0 : m_dRiseRatio);
    if (r - x >= x - l)
      r = 2 * x - l;
    else
      l = 2 * x - r;
    return true;
  };
  auto column = [&](int x) {
    LineRun line = ColumnRunThrough(m_Page, x, m_nLineY);
    if (!line.black) {
      const LineRun below = ColumnRunThrough(m_Page, x, line.end);
      line = below.black && line.end < m_Page.Height() ? below : ColumnRunThrough(m_Page, x, line.start - 1);
    }
    if (!line.black || line.end - line.start > tolerance || line.start <= t || line.end >= b) return true;
    if (!upperDone) {
      const LineRun above = ColumnRunThrough(m_Page, x, line.start - 1);
      if (!above.black && above.start >= t) {
        if (!part(above.start, above.end, x)) return false;
        upperDone = true;
        upperEnd = above.end;
      }
    }
    if (!lowerDone) {
      const LineRun below = ColumnRunThrough(m_Page, x, line.end);
      if (!below.black && below.end <= b) {
        if (!part(below.start, below.end, x)) return false;
        lowerDone = true;
        lowerStart = below.start;
      }
    }
    return true;
  };
  for (int xr = xc, xl = xc - 1; !(upperDone && lowerDone) && xr < r; ++xr, --xl) {
    if (!column(xr)) return false;
    if (xl >= l && !(upperDone && lowerDone) && !column(xl)) return false;
  }
  if (upperDone && lowerDone) height += lowerStart - upperEnd;
  m_nHoleWidth = width;
  m_nHoleHeight = height;
  m_nMeanHoleWidth = width;
  m_dRiseRatio = rise;
  return true;
}

int CStemlessHeadPass::StaffPosition(const int box[4]) const {
  const int xc = (box[0] + box[2]) / 2, yc = (box[1] + box[3]) / 2;
  int32_t lines[6] = {xc, 0, 0, 0, 0, 0};
  GetStaffLinesAt(lines, &m_Staff);
  const double half = m_nSpacing / 2.0;
  const double q = (lines[5] - yc) / half;
  int n = int(q);
  if (q - int(q) > 0.5) ++n;
  const bool even = n % 2 == 0;
  if (even == m_bOnLine) return kBottomLineCode + n;
  if (lines[1] - half < yc && yc < lines[5] + half) {
    if (m_bOnLine) {
      for (int i = 1; i <= 5; ++i)
        if (std::abs(yc - lines[i]) < half) return kBottomLineCode + 2 * (5 - i);
    } else {
      for (int i = 1; i < 5; ++i)
        if (lines[i] < yc && yc < lines[i + 1]) return kBottomLineCode + 9 - 2 * i;
    }
  }
  // The centre rounded to a line for a head in a space (or the other way round): the neighbour
  // on the side where the centre lies. A whole note resting on the top line has its centre just
  // within half a spacing of that line, and was read in the space below it, a third low.
  return kBottomLineCode + (q > n ? n + 1 : n - 1);
}

int CStemlessHeadPass::CountCrossings(const int box[4]) const {
  const int l = box[0], t = box[1], r = box[2], b = box[3];
  const int h = b - t, xc = (l + r) / 2;
  const int tall = int(kStrokeHeightSpacings * m_nSpacing);
  int most = 0;
  for (int k = 1; k <= 3; ++k) {
    const int y = t + k * h / 4;
    const bool middle = k == 2;
    int count = 0;
    // Ink joined across a pinhole is one stroke, counted once.
    bool joined = false, counted = false;
    for (int x = l; x < r;) {
      const LineRun run = RowRunThrough(m_Page, x, y);
      if (run.end <= x) break;
      x = run.end;
      if (!run.black) {
        joined = joined && IsPinhole(m_Page, run, y, t, b);
        continue;
      }
      const int s = std::max(run.start, l), e = std::min(run.end, r);
      const bool wide = e - s > kThinStrokePixels;
      const bool standing = ColumnRunLength((s + e) / 2, y) > tall;
      if (!middle) {
        if (!joined) counted = false;
        if ((wide || standing) && !counted) {
          ++count;
          counted = true;
        }
        joined = true;
        continue;
      }
      if (!wide || (m_bOnLine && !standing)) continue;
      const int edge = s <= xc ? s : e;
      if (std::abs(edge - xc) < std::min(edge - l, r - edge)) {
        count = kInkInHole;
        break;
      }
      ++count;
    }
    most = std::max(most, count);
    if (count > kMaxCrossings) break;
  }
  return most;
}

int CStemlessHeadPass::LedgerMatches(const int box[4], int p) const {
  if (p >= kLowestUnledgeredPosition && p <= kHighestUnledgeredPosition) return 1;
  const int sp = m_nSpacing, w = box[2] - box[0];
  const bool above = p > kHighestUnledgeredPosition;
  const int expected = above ? (p - kTopLineCode) / 2 : (kBottomLineCode - p) / 2;
  const int reach = above ? p - kTopLineCode : kBottomLineCode - p;
  const int xc = (box[0] + box[2]) / 2;
  int32_t lines[6] = {xc, 0, 0, 0, 0, 0};
  GetStaffLinesAt(lines, &m_Staff);
  const int left = box[0] - int(kLedgerWidenShare * w);
  const int right = box[2] + int(kLedgerWidenShare * (box[2] - left));
  const int inset = int(kLedgerHeadInsetSpacings * sp), gap = int(kLedgerStaffGapSpacings * sp);
  const int rect[4] = {left, above ? box[1] + inset : lines[5] + gap, right, above ? lines[1] - gap : box[3] - inset};
  const int counted = CountLedgerLines(m_Page, rect, std::min(reach / 2 + 2, kMaxLedgerLines));
  return counted > 0 && counted == expected ? 1 : 0;
}

int CStemlessHeadPass::ClassifyHead(const int box[4]) {
  const int sp = m_nSpacing;
  const int l = box[0], t = box[1], r = box[2], b = box[3];
  const int w = r - l, h = b - t;
  if (sp <= 0 || w <= 0 || h <= 2) return 0;
  FindLineThrough(box);
  std::vector<int16_t> rows(size_t(h - 2), 0);
  int16_t lo, hi, mean;
  GetRowProfile(m_Page, Rect16(l, t + 1, r, b - 1), &lo, &hi, &mean, rows.data());
  if (std::find(rows.begin(), rows.end(), 0) != rows.end()) return 0;
  m_nHoleWidth = m_nHoleHeight = -1;
  const bool measured = m_bOnLine ? MeasureLineHole(box) : MeasureSpaceHole(box, (l + r) / 2, (t + b) / 2, true);
  if (!measured) return 0;
  const int p = StaffPosition(box);
  for (int k = 0; k < m_nHeads; ++k)
    if (m_aHeads[k].position == p) return 0;
  m_nCrossings = CountCrossings(box);
  const double ws = double(w) / sp, hs = double(h) / sp;
  if (p < kLowestHeadPosition || p > kHighestHeadPosition || m_nCrossings > kMaxCrossings) return 0;
  if (!kHoleHeight.Holds(double(m_nHoleHeight) / sp) || !kHoleWidth.Holds(double(m_nHoleWidth) / sp)) return 0;
  if (!m_bOnLine && m_nMeanHoleWidth < kMinMeanHoleWidthPixels) return 0;
  if (m_dRiseRatio >= kMaxRiseRatio || !kHeight.Holds(hs)) return 0;
  if (!(m_bOnLine ? kWidthOnLine : kWidthInSpace).Holds(ws)) return 0;
  CBlobMoments moments(m_Page);
  moments.Compute(l, t, r, b);
  m_dSpread = moments.Phi1();
  m_dElongation = moments.Phi2Root();
  if (m_bOnLine) {
    if (!(m_bLightPrint ? kLightSpreadOnLine : kSpreadOnLine).Holds(m_dSpread)) return 0;
    if (!(m_bLightPrint ? kLightElongationOnLine : kElongationOnLine).Holds(m_dElongation) &&
        !(m_nHeads > 0 && kElongationOnLineSecond.Holds(m_dElongation)))
      return 0;
  } else if (!(m_bLightPrint ? kLightSpreadInSpace : kSpreadInSpace).Holds(m_dSpread) ||
             !kElongationInSpace.Holds(m_dElongation)) {
    return 0;
  }
  const int result = LedgerMatches(box, p);
  if (result) {
    ++m_nAccepted;
    m_dMeanHeight += (h - m_dMeanHeight) / m_nAccepted;
    m_dMeanWidth += (w - m_dMeanWidth) / m_nAccepted;
  }
  return result;
}

}  // namespace vuvoze
