/*
 * Decides whether a blob on a given staff is a rest and which note value it has. Recognize drives
 * the work: it tests a copy of the rectangle as a filled block first, and only if that fails trims
 * the region to its ink and tries the hooked classes and then the quarter rest. SetRegion must run
 * before the other methods, because it stores the staff, the spacing and the size limits they
 * read, and it runs again once trimming has changed the rectangle. Distances are mostly fractions
 * of the staff spacing, so the tests scale with the print size.
 */
#include "recognition/classifiers/rest_recognizer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"
#include "store/rect16.h"

namespace vuvoze {

// Both bounds are exclusive and the fall-off is not scaled by the interval's width. With
// kBlockHeight, 0.50 gives 1 - 0.15 = 0.85, while exactly 0.44 gives 0.
double Closeness(double x, const ClosenessFeature& f) { return x > f.lo && x < f.hi ? 1 - std::fabs(x - f.centre) : 0; }

bool CRestRecognizer::SetRegion(const int rect[4], int staff) {
  if (staff < 0 || staff >= m_Staves.staffCount || staff >= kMaxPageStaves) return false;
  m_Staff = m_Staves.entries[staff];
  m_nHeight = rect[3] - rect[1];
  m_nWidth = rect[2] - rect[0];
  const int d = m_Staff.spacing;
  // Adding 2 before dividing by 4 rounds to nearest: a staff 81 pixels high gives 20, one of 82
  // gives 21.
  m_nSpacing = (m_Staff.sample[0].y[4] - m_Staff.sample[0].y[0] + 2) / 4;
  m_nLineTolerance = d / 5;
  m_nSizeLimit = d + 4 * m_nSpacing;
  return true;
}

bool CRestRecognizer::TestBlockRest(int rect[4], int* confidence) {
  *confidence = 0;
  m_bHang = m_bSit = false;
  m_dBlockScore = 0;
  const int sp = m_nSpacing;
  if (sp <= 0) return false;
  const int T = rect[1], B = rect[3], L = rect[0];
  int R = rect[2];
  if (B - T > kBlockMaxHeightSpacings * sp || B <= T || R <= L) return false;
  // Slot 0 carries the x position in; the five line positions come back in slots 1 to 5, so
  // lines[2] is the second line and lines[3] the middle one.
  int32_t lines[6] = {(L + R) / 2};
  GetStaffLinesAt(lines, &m_Staff);
  const int M = (T + B) / 2;
  const int t = (m_nLineTolerance + 2) / 4;
  const int half = int(kBlockHangSpacings * sp);
  // With a spacing and d of 20, t is 1 and half is 10, so the block's middle may lie from 0 to 9
  // pixels below the second line. The sitting test mirrors this above the middle line.
  m_bHang = -t < M - lines[2] && M - lines[2] < half;
  m_bSit = -t < lines[3] - M && lines[3] - M < half;

  // A block drawn a little wider than its blob: take the columns whose black run through the
  // middle still spans most of its height.
  auto blackAcross = [&](int x) {
    int16_t y = int16_t(M), end = 0;
    if (GetColumnRun(m_Page, x, &y, &end) != 0 || end == y) return false;
    // The run is clipped to the block's rows, so a long vertical stroke gains nothing from its
    // length. A block 20 rows high needs at least 18 black rows in the column.
    return std::min<int>(end, B) - std::max<int>(y, T) > kBlockColumnShare * (B - T);
  };
  while (R < m_Page.Width() && blackAcross(R)) ++R;

  // Away from its usual staff line, a block needs a ledger line along its top (hanging) or bottom
  // (sitting). This runs after the widening because the ledger must be longer than the final
  // block.
  if (!m_bHang && !m_bSit) {
    const int reach = int(kLedgerReachSpacings * sp);
    const double longer = (R - L) + kLedgerOverhangSpacings * sp;
    auto ledger = [&](int y) {
      int16_t x = int16_t(L), end = 0;
      return GetRowRun(m_Page, &x, &end, y) == 0 && end > x && end - x > longer;
    };
    for (int o = -reach; o < kLedgerReachSpacings * sp; ++o) {
      if (ledger(T - o)) m_bHang = true;
      if (ledger(B + o)) m_bSit = true;
    }
    // Long lines at both edges leave the choice between whole and half open, so the block is
    // refused.
    if (m_bHang && m_bSit) return false;
  }
  const int h = B - T, w = R - L;
  // The right edge may have grown, so the bounds are checked before the profile is read from the
  // page.
  if (R > m_Page.Width() || B > m_Page.Height() || L < 0 || T < 0) return false;
  std::vector<int16_t> rows(size_t(h), 0);
  int16_t lo, hi, mean;
  GetRowProfile(m_Page, Rect16(L, T, R, B), &lo, &hi, &mean, rows.data());
  long black = 0;
  for (int16_t v : rows) black += v;
  m_BlockFeatures[0] = double(h) / sp;
  m_BlockFeatures[1] = double(w) / sp;
  m_BlockFeatures[2] = double(black) / (double(h) * w);
  // A feature outside its interval adds 0 and holds the mean to at most 2/3, below the 0.85
  // needed, so all three must lie inside. Height 0.65, width 1.05 and fill 0.95 score (1 + 0.72 +
  // 0.95) / 3 = 0.89.
  m_dBlockScore = (Closeness(m_BlockFeatures[0], kBlockHeight) + Closeness(m_BlockFeatures[1], kBlockWidth) +
                   Closeness(m_BlockFeatures[2], kBlockFill)) /
                  3;
  if (m_dBlockScore <= kBlockMinScore || (!m_bHang && !m_bSit)) return false;
  rect[2] = R;
  return true;
}

bool CRestRecognizer::Recognize(int rect[4], int staff, int* code, int* confidence) {
  *code = *confidence = 0;
  int work[4] = {rect[0], rect[1], rect[2], rect[3]};
  if (!SetRegion(work, staff)) return false;
  int conf = 0;
  if (TestBlockRest(work, &conf)) {
    *code = m_bHang ? kWholeRestCode : kHalfRestCode;
    *confidence = conf;
    return true;
  }
  std::copy(rect, rect + 4, work);
  // The second pass tests the rows again over the columns the first one found: a row white across
  // the old width may hold ink in the new one.
  TrimRegion(work);
  TrimRegion(work);
  ShrinkToInkColumns(work);
  work[2] += 1;
  // The class routines work from the stored height and width, which must now describe the trimmed
  // rectangle.
  if (!SetRegion(work, staff)) return false;
  const int sp = m_nSpacing;
  if (sp <= 0) return false;
  int lines[5];
  LinesAt((work[0] + work[2]) / 2, lines);
  if (work[3] < lines[0] - kRestReachSpacings * sp || work[1] > lines[4] + kRestReachSpacings * sp) return false;
  // With a spacing and d of 20, the height must be 21 to 99 pixels and the width 11 to 99.
  if (m_nHeight >= m_nSizeLimit || m_nWidth >= m_nSizeLimit || m_nHeight <= sp || 2 * m_nWidth <= sp) return false;
  using Class = bool (CRestRecognizer::*)(int*, int*);
  const struct {
    Class score;
    int code;
  } classes[] = {{&CRestRecognizer::ScoreEighthRest, kEighthRestCode},
                 {&CRestRecognizer::ScoreSixteenthRest, kSixteenthRestCode},
                 {&CRestRecognizer::ScoreThirtySecondRest, kThirtySecondRestCode},
                 {&CRestRecognizer::ScoreSixtyFourthRest, kSixtyFourthRestCode},
                 {&CRestRecognizer::ScoreQuarterRest, kQuarterRestCode}};
  // The first class to accept wins, not the best score, so the table's order matters. Each class
  // gets a fresh copy because a refused try may have altered its rectangle.
  for (const auto& c : classes) {
    int trial[4] = {work[0], work[1], work[2], work[3]};
    if (!(this->*c.score)(trial, &conf)) continue;
    std::copy(trial, trial + 4, rect);
    *code = c.code;
    *confidence = conf;
    return true;
  }
  return false;
}

int CRestRecognizer::LinesAt(int x, int lines[5]) const {
  int32_t v[6] = {x, 0, 0, 0, 0, 0};
  GetStaffLinesAt(v, &m_Staff);
  std::copy(v + 1, v + 6, lines);
  return 5;
}

void CRestRecognizer::TrimRows(int rect[4], int a, int b) {
  const int sp = m_nSpacing;
  int lines[5];
  LinesAt((rect[0] + rect[2]) / 2, lines);
  // Black rows are dropped only near a staff line; elsewhere a solid row may belong to the shape
  // and stays.
  auto nearLine = [&](int y) {
    for (int l : lines)
      if (std::abs(y - l) < kLineBandSpacings * sp) return true;
    return false;
  };
  // 1: white across, 2: black across, 0: neither.
  auto full = [&](int y) {
    const LineRun run = RowRunThrough(m_Page, a, y);
    if (run.start > a || run.end < b) return 0;
    return run.black ? 2 : 1;
  };
  auto dropped = [&](int y) {
    const int f = full(y);
    return f == 1 || (f == 2 && nearLine(y));
  };
  while (rect[3] - 1 > rect[1] + 1 && dropped(rect[3] - 1)) --rect[3];
  while (rect[1] + 1 < rect[3] && dropped(rect[1])) ++rect[1];
  while (rect[3] < m_Page.Height() && rect[3] < rect[1] + m_nSizeLimit && full(rect[3]) == 0) ++rect[3];
  while (rect[1] > 0 && rect[1] > rect[3] - m_nSizeLimit && full(rect[1] - 1) == 0) --rect[1];
}

bool CRestRecognizer::IsColumnWhite(int x, int y0, int y1) const {
  // Columns off the page count as white, which stops widening at the page's edge.
  if (y0 >= y1 || x < 0 || x >= m_Page.Width()) return y0 < y1;
  const LineRun run = ColumnRunThrough(m_Page, x, y0);
  return !run.black && run.start <= y0 && run.end >= y1;
}

void CRestRecognizer::WidenToWhiteColumns(int rect[4], int y0, int y1) {
  // An empty band never counts as white, so without this return both edges would run out to the
  // size limit.
  if (y0 >= y1) return;
  const int left = rect[0];
  while (rect[2] < left + m_nSizeLimit && !IsColumnWhite(rect[2], y0, y1)) ++rect[2];
  while (rect[0] > left - m_nSizeLimit && !IsColumnWhite(rect[0], y0, y1)) --rect[0];
}

// Widens band by band between the staff lines, leaving out 0.3 of a spacing around each, since a
// staff line would keep every column from being white. Each band starts from the edges the
// previous one left.
void CRestRecognizer::TrimRegion(int rect[4]) {
  TrimRows(rect, rect[0], rect[2]);
  const int m = int(kLineBandSpacings * m_nSpacing);
  int lines[5];
  LinesAt((rect[0] + rect[2]) / 2, lines);
  const int top = rect[1], bottom = rect[3];
  if (top < lines[4] + m && bottom > lines[0] - m) {
    if (top < lines[0]) WidenToWhiteColumns(rect, top, lines[0] - m);
    for (int k = 0; k < 4; ++k)
      WidenToWhiteColumns(rect, std::max(lines[k] + m, top), std::min(lines[k + 1] - m, bottom));
    if (bottom > lines[4]) WidenToWhiteColumns(rect, lines[4] + m, bottom);
  } else {
    WidenToWhiteColumns(rect, top, bottom);
  }
  // Widening stops on a white column. The left edge is inclusive and steps past it; the right edge
  // is exclusive and can stay.
  rect[0] += 1;
}

void CRestRecognizer::ShrinkToInkColumns(int rect[4]) {
  const int lo = int(kInkBandSpacings * m_nSpacing);
  int lines[5];
  LinesAt((rect[0] + rect[2]) / 2, lines);
  const int top = rect[1], bottom = rect[3];
  auto inkless = [&](int x) {
    if (bottom <= lines[0] - lo || top >= lines[4] + lo) return IsColumnWhite(x, top, bottom);
    if (!IsColumnWhite(x, top, std::min(bottom, lines[0] - lo))) return false;
    if (!IsColumnWhite(x, std::max(top, lines[4] + lo), bottom)) return false;
    for (int k = 0; k < 4; ++k)
      if (!IsColumnWhite(x, std::max(top, lines[k] + lo), std::min(bottom, lines[k + 1] - lo))) return false;
    for (int k = 0; k < 5; ++k) {
      const int y0 = std::max(top, lines[k] - lo), y1 = std::min(bottom, lines[k] + lo);
      for (int y = y0; y < y1;) {
        const LineRun run = ColumnRunThrough(m_Page, x, y);
        // Near a line, a black run of up to 10 pixels passes as the staff line itself; 11 or more
        // means a stroke crosses it. The run's whole length counts, including any part outside the
        // band.
        if (run.black && run.end - run.start > kLineRunPixels) return false;
        // Jumps to the next run, and moves at least one row so that the loop ends.
        y = std::max(run.end, y + 1);
      }
    }
    return true;
  };
  while (rect[0] < rect[2] - 1 && inkless(rect[0])) ++rect[0];
  while (rect[2] - 1 > rect[0] && inkless(rect[2] - 1)) --rect[2];
}

double CRestRecognizer::MeasureNonSolidColumns(const RestRect& r) {
  if (r.Width() <= 0 || r.Height() <= 0 || m_nWidth <= 0) return 0;
  m_Profile.assign(size_t(r.Width()), 0);
  int16_t lo, hi, mean;
  GetColumnProfile(m_Page, Rect16(r.left, r.top, r.right, r.bottom), &lo, &hi, &mean, m_Profile.data());
  int solid = 0;
  // The threshold and the divisor are the stored height and width, not those of r, so they must be
  // set for this shape first. With a stored width of 20, five solid columns give 0.75.
  for (int16_t v : m_Profile) solid += v >= m_nHeight;
  return 1 - double(solid) / m_nWidth;
}

double CRestRecognizer::MeasureOffLineSolidRows(const RestRect& r) {
  if (r.Width() <= 0 || r.Height() <= 0 || m_nHeight <= 0) return 0;
  m_Profile.assign(size_t(r.Height()), 0);
  int16_t lo, hi, mean;
  GetRowProfile(m_Page, Rect16(r.left, r.top, r.right, r.bottom), &lo, &hi, &mean, m_Profile.data());
  int lines[5];
  LinesAt((r.left + r.right) / 2, lines);
  int counted = 0;
  for (int i = 0; i < r.Height(); ++i) {
    if (m_Profile[size_t(i)] < m_nWidth) continue;
    bool nearLine = false;
    // Solid rows near a staff line are left out, as the line itself may have filled them.
    for (int l : lines) nearLine |= std::abs(r.top + i - l) < kLineBandSpacings * m_nSpacing;
    counted += !nearLine;
  }
  return 1 - double(counted) / m_nHeight;
}

}  // namespace vuvoze
