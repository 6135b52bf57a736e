// Shape tests of line-symbol candidates: whether a hairpin's interior is clean, where a stroke
// followed downward goes, whether a curve's edge is crossed by tall runs or its ends are solid,
// whether a box holds the digit 3 of a tuplet, how far strokes extend a box, the missing hook
// of a tuplet bracket, the merging of two curves and the rejection of a curve.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "recognition/classifiers/line_localizer.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

namespace {

// Hairpins. The legs have met at the tip when they are at most two thirds of a beam thickness
// apart; the scanned share of black and stray white columns may be at most these fractions,
// and the legs must meet within this share of the width from the tip's side.
constexpr double kWedgeTipBeams = 0.6666666666666666;
constexpr int kWedgeNearHeads = 3;
constexpr double kWedgeMaxDirtRight = 0.45;
constexpr double kWedgeMaxDirtLeft = 0.25;
constexpr double kWedgeMaxTipRight = 0.25;
constexpr double kWedgeMaxTipLeft = 0.35;
// Strokes followed downward: edges within a fifth of a head width continue; a stall longer
// than 0.6 beam thickness (left form) or half of it (right form) is a blob.
constexpr double kFollowEdgeHeads = 0.2;
constexpr double kFollowStallBeams = 0.6;
// Tall runs along a curve's edge: longer than 0.8 beam thickness (2 beams weigh 5 times), on
// more than 0.4 of the columns; ends this many head widths beyond the box count as open.
constexpr double kTallRunBeams = 0.8;
constexpr int kVeryTallRunBeams = 2;
constexpr int kVeryTallRunWeight = 4;
constexpr double kMaxTallShare = 0.4;
constexpr int kOpenEndHeads = 2;
constexpr int kOpenEndPixels = 2;
// A curve at least ten heads long and at most 1.2 beams high is a straight line; end boxes
// fuller than 0.9 are solid.
constexpr int kLineLengthHeads = 10;
constexpr double kLineHeightBeams = 1.2;
constexpr double kSolidEndFill = 0.9;
// The digit 3: peaks of the row profile above these shares of the width, at least 0.3 of the
// height apart; at most 2W wide, 3 spacings high, more than W / 2 wide; its open left side
// reaches 0.3 of the width in; a staff line is a run 1.5 times the box's width.
constexpr double kThreePeakShare[3] = {0.3, 0.2, 0.4};
constexpr double kThreePeakSpacing = 0.3;
constexpr int kThreeMaxWidthHeads = 2;
constexpr int kThreeMaxHeightSpacings = 3;
constexpr double kThreeMinWidthHeads = 0.5;
constexpr double kThreeOpenSide = 0.3;
constexpr double kThreeStaffLineWidths = 1.5;
constexpr int kThreeFaintColumn = 2;
// A 3 broken by thin print into pieces (read only in the gap between a bracket's halves): the
// gap is searched this many line spacings above and below for the pieces; the pieces' box is
// 0.9 to 2 spacings high and 0.4 to 1.2 spacings wide. Above its foot (the bottom quarter) no
// ink lies in the left quarter; the foot reaches into it. The right side of its upper bowl (the
// top 0.3 of the height) and of its lower bowl (0.55 to 0.85) reach past 0.6 of the width, and
// its middle stroke (0.3 to 0.7 of the height) reaches left of the upper bowl's right side by
// 0.3 of the width.
constexpr double kBrokenThreeReachSpacings = 0.75;
constexpr double kBrokenThreeMinHeightSpacings = 0.9;
constexpr double kBrokenThreeMaxHeightSpacings = 2.0;
constexpr double kBrokenThreeMinWidthSpacings = 0.4;
constexpr double kBrokenThreeMaxWidthSpacings = 1.2;
constexpr double kBrokenThreeFootShare = 0.25;
constexpr double kBrokenThreeLeftShare = 0.25;
constexpr double kBrokenThreeUpperBowl = 0.3;
constexpr double kBrokenThreeLowerBowl[2] = {0.55, 0.85};
constexpr double kBrokenThreeBowlRight = 0.6;
constexpr double kBrokenThreeMiddle[2] = {0.3, 0.7};
constexpr double kBrokenThreeMiddleReach = 0.3;
// A piece of the gap at most this many line spacings high and wide is as small as a speck; it is
// one when it stands this many line spacings or more above, below or right of every larger piece
// (the foot's small left end stands half as far below the lower bowl at most), or left of them
// all with its bottom that far above theirs (only the foot, at the bottom, reaches left of the
// bowls). At 300 dpi (spacing 19): specks of 3 pixels or less, 6 pixels away; at 200 dpi 2 and 4.
constexpr double kBrokenThreeSpeckSpacings = 0.2;
constexpr double kBrokenThreeSpeckAwaySpacings = 0.3;
// A staff line through a number is a row run reaching a head width beyond the number's box on
// both sides, at most this many rows thick.
constexpr int kMaxLineBandRows = 6;
// Strokes extend a box while their column runs are shorter than 2v / 5 + 2; bridged gaps are
// under 3 pixels on the left and 5 on the right.
constexpr int kExtendLevelShare = 5;
constexpr int kExtendLeftGap = 3;
constexpr int kExtendRightGap = 5;
// Brackets: the other hook within 10 head widths (the whole other half within them); the
// number between the hooks evenly.
constexpr int kBracketReachHeads = 10;
constexpr int kBracketEvenness = 5;
// A sloped half that runs into a staff line ends there (the half's line, followed along its
// strokes, would run on along the staff line): it is followed column by column, its row drifting
// by at most this many rows a column.
constexpr int kHalfDriftRows = 1;
// Curves: ends within a pixel of the box; overlaps above half an arc box; centres within 0.2
// of the height; gaps under 0.3 of the width.
constexpr int kEndAtBoxPixels = 1;
constexpr double kMergeOverlap = 0.5;
constexpr double kMergeCentreShare = 0.2;
constexpr double kMergeGapShare = 0.3;
// Rejection: an end's rise over its reach below these ratios is flat.
constexpr double kFlatEndShortRatio = 0.75;
constexpr double kFlatEndRatio = 0.4;

int Area(const Rect& r) { return r.IsEmpty() ? 0 : r.Width() * r.Height(); }

Rect Intersection(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return r.IsEmpty() ? Rect{} : r;
}

bool Meets(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace

// ---- hairpins -----------------------------------------------------------------------------------

bool CLineLocalizer::WedgeIsClean(const CCurveTrace& t, bool fromRight) const {
  const int w = openHeadWidth.mean;
  const double b = beamThickness.mean;
  const int width = t.rect.Width();
  if (width <= 0 || !page) return false;
  const bool nearWidth = kWedgeNearHeads * w < width;
  int blackRun = 0, whiteRun = 0, blackTotal = 0, whiteTotal = 0;
  bool clean = false;
  const int step = fromRight ? -1 : 1;
  const int from = fromRight ? t.rect.right : t.rect.left, to = fromRight ? t.rect.left : t.rect.right;
  int x = from;
  for (; fromRight ? x >= to : x <= to; x += step) {
    const int ya = t.LegAYAt(x), yb = t.LegBYAt(x);
    // Of the two legs, the upper one bounds the white run from above.
    const int upper = fromRight ? ya : yb, lower = fromRight ? yb : ya;
    const LineRun run = ColumnRunThrough(*page, x, (ya + yb) / 2);
    if (run.black) {
      // At the tip the legs are close: measured from the upper leg to the lower one, so that
      // a blob between the open legs does not pass for the tip.
      if (clean && nearWidth && kWedgeTipBeams * b >= lower - upper) break;
      whiteTotal += whiteRun;
      whiteRun = 0;
      if (++blackRun > w) return false;
    } else {
      blackTotal += blackRun;
      blackRun = 0;
      if (run.start >= upper - b / 2 && run.end <= lower + b / 2) {
        clean = true;
        continue;
      }
      if (++whiteRun > w) return false;
    }
  }
  const int scanned = std::abs(x - from);
  const double dirt = fromRight ? kWedgeMaxDirtRight : kWedgeMaxDirtLeft;
  if (scanned > 0 && double(blackTotal + whiteTotal + whiteRun + blackRun) / scanned > dirt) return false;
  // Where the legs meet, from where the scan stopped on toward the tip.
  int meet = x;
  for (; fromRight ? meet > to : meet < to; meet += step) {
    const int gap = fromRight ? t.LegBYAt(meet) - t.LegAYAt(meet) : t.LegAYAt(meet) - t.LegBYAt(meet);
    if (gap < 1) break;
  }
  const double tip = fromRight ? double(meet - t.rect.left) / width : double(t.rect.right - meet) / width;
  return tip <= (fromRight ? kWedgeMaxTipRight : kWedgeMaxTipLeft);
}

bool CCurveTrace::TestWedgeFromRight(const CLineLocalizer& loc) const { return loc.WedgeIsClean(*this, true); }
bool CCurveTrace::TestWedgeFromLeft(const CLineLocalizer& loc) const { return loc.WedgeIsClean(*this, false); }

// ---- strokes followed downward -------------------------------------------------------------------

bool CLineLocalizer::FollowStrokeDown(TracePoint& point, TracePoint end, Edge edge) const {
  if (!page) return false;
  const int t = int(std::trunc(kFollowEdgeHeads * openHeadWidth.mean));
  const bool left = edge == Edge::kLeft;
  const double stallLimit = left ? kFollowStallBeams * beamThickness.mean : double(beamThickness.mean / 2);
  LineRun prev{true, 0, 0};
  if (left) {
    const LineRun at = RowRunThrough(*page, point.x, point.y);
    prev = at.black ? at : LineRun{true, point.x, end.x};
  } else {
    prev = {true, end.x, point.x};
  }
  LineRun anchor{true, 0, 0};
  int count = 0;
  for (;;) {
    const int y = point.y + 1;
    if (y >= page->Height()) return point.y != end.y;
    LineRun cur = RowRunThrough(*page, left ? prev.start : prev.end - 1, y);
    if (!cur.black) {
      const bool ended = left ? cur.end - prev.start >= t : prev.end - cur.start + 1 >= t;
      if (ended) return point.y != end.y;
      if (left ? cur.end >= page->Width() : cur.start <= 0) return point.y != end.y;
      cur = RowRunThrough(*page, left ? cur.end : cur.start - 1, y);
      if (!cur.black) return point.y != end.y;
    } else if (left && cur.start > 0) {
      // A narrow gap on the stroke's side joins the black run beyond it.
      const LineRun gap = RowRunThrough(*page, cur.start - 1, y);
      if (gap.end - gap.start < t && gap.start > 0) {
        const LineRun beyond = RowRunThrough(*page, gap.start - 1, y);
        if (beyond.black) cur.start = beyond.start;
      }
    } else if (!left && cur.end < page->Width()) {
      const LineRun gap = RowRunThrough(*page, cur.end, y);
      if (gap.end - gap.start < t && gap.end < page->Width()) {
        const LineRun beyond = RowRunThrough(*page, gap.end, y);
        if (beyond.black) cur.end = beyond.end;
      }
    }
    if (std::abs(cur.end - prev.end) < t || std::abs(cur.start - prev.start) < t) {
      if (count == 0) {
        anchor = prev;
        count = 1;
      } else if (std::abs(cur.end - anchor.end) < t || std::abs(cur.start - anchor.start) < t) {
        ++count;
        const bool blob =
            cur.end - cur.start < 2 * t && std::abs(cur.start - anchor.start) < t && std::abs(cur.end - anchor.end) < t;
        if (blob || count > stallLimit) return false;
      } else {
        count = 0;
      }
    } else {
      count = 0;
    }
    point = {left ? cur.start : cur.end - 1, y};
    prev = cur;
  }
}

bool CLineLocalizer::FollowStrokeLeftDown(TracePoint& point, TracePoint end) const {
  return FollowStrokeDown(point, end, Edge::kLeft);
}
bool CLineLocalizer::FollowStrokeRightDown(TracePoint& point, TracePoint end) const {
  return FollowStrokeDown(point, end, Edge::kRight);
}

// ---- curves -------------------------------------------------------------------------------------

bool CLineLocalizer::HasTallRunsAlongEdge(const CCurveTrace& t) const {
  const int l = t.rect.left, top = t.rect.top, r = t.rect.right, b = t.rect.bottom;
  const int lx = t.ends[0], rx = t.ends[2];
  const int w = openHeadWidth.mean;
  if ((rx - l >= kOpenEndHeads * w && r - lx >= kOpenEndHeads * w) ||
      (rx - r > kOpenEndPixels && l - lx > kOpenEndPixels))
    return false;
  if (r <= l || !page) return false;
  const int y0 = t.below ? b : top;
  const int tall = int(std::trunc(kTallRunBeams * beamThickness.mean));
  const double unit = 1.0 / (r - l);
  double sum = 0;
  for (int x = l; x < r; ++x) {
    const LineRun run = ColumnRunThrough(*page, x, y0);
    const int length = run.end - run.start;
    if (!run.black || length <= tall) continue;
    sum += unit;
    if (length > kVeryTallRunBeams * beamThickness.mean) sum += kVeryTallRunWeight * unit;
    if (sum > kMaxTallShare) return true;
  }
  return false;
}

int CLineLocalizer::CountBlack(const Rect& r) const {
  if (r.IsEmpty() || !page) return 0;
  int n = 0;
  for (int x = std::max(0, r.left); x < std::min(r.right, page->Width()); ++x) {
    const int16_t* column = GetColumnRecord(*page, x);
    if (column) n += CountBlackInSpan(r.top, r.bottom, column);
  }
  return n;
}

namespace {

// The mean fill of a curve's two end boxes (an empty box counts as full).
double EndBoxFill(const CLineLocalizer& loc, const CCurveTrace& t, int (CLineLocalizer::*count)(const Rect&) const) {
  const int l = t.rect.left, top = t.rect.top, r = t.rect.right, b = t.rect.bottom;
  const int lx = t.ends[0], ly = t.ends[1], rx = t.ends[2], ry = t.ends[3];
  const Rect boxes[2] = {{lx, std::min(ly, top), l, std::max(ly, b)}, {r, std::min(ry, top), rx, std::max(ry, b)}};
  double sum = 0;
  for (const Rect& box : boxes) sum += box.IsEmpty() ? 1.0 : double((loc.*count)(box)) / Area(box);
  return sum / 2;
}

}  // namespace

bool CLineLocalizer::HasSolidEnds(const CCurveTrace& t) const {
  const int w = openHeadWidth.mean;
  const double b = beamThickness.mean;
  if (kLineLengthHeads * w < t.arcBox.Width() && kLineHeightBeams * b >= t.arcBox.Height()) return true;
  const int l = t.rect.left, top = t.rect.top, r = t.rect.right, bottom = t.rect.bottom;
  const int lx = t.ends[0], ly = t.ends[1], rx = t.ends[2], ry = t.ends[3];
  const int rise = t.below ? std::max(bottom - ry, bottom - ly) : std::max(ry, ly) - top;
  if (rise < 2 * (bottom - top) && kLineLengthHeads * w < rx - lx) return true;
  if ((l - lx) + (rx - r) >= r - l) return false;
  return EndBoxFill(*this, t, &CLineLocalizer::CountBlack) > kSolidEndFill;
}

bool CCurveTrace::MergeInto(CCurveTrace& other) const {
  const Rect common = Intersection(arcBox, other.arcBox);
  if (!Meets(arcBox, other.arcBox)) return false;
  if ((ends[0] == other.ends[0] && ends[1] == other.ends[1]) || (ends[2] == other.ends[2] && ends[3] == other.ends[3]))
    return true;
  if (std::abs(ends[0] - rect.left) <= kEndAtBoxPixels || std::abs(ends[2] - rect.right) <= kEndAtBoxPixels)
    return true;
  if (std::abs(other.ends[0] - other.rect.left) <= kEndAtBoxPixels ||
      std::abs(other.ends[2] - other.rect.right) <= kEndAtBoxPixels) {
    other = *this;
    return true;
  }
  const int areaO = Area(other.arcBox), areaT = Area(arcBox);
  if (below != other.below) {
    const double rO = areaO ? double(Area(common)) / areaO : 0, rT = areaT ? double(Area(common)) / areaT : 0;
    if (std::max(rO, rT) > kMergeOverlap) {
      if (rO > rT) other = *this;
      return true;
    }
  }
  const double centreThis = (rect.top + rect.bottom) / 2.0, centreOther = (other.rect.top + other.rect.bottom) / 2.0;
  if (std::abs(centreThis - centreOther) >= kMergeCentreShare * other.rect.Height()) return false;
  const double reach = kMergeGapShare * other.rect.Width();
  if (rect.left >= other.rect.right && rect.left - other.rect.right < reach) {
    other.rect.right = rect.right;
    other.ends[2] = ends[2];
    other.ends[3] = ends[3];
    other.UpdateArcBox();
    return true;
  }
  if (rect.right <= other.rect.left && other.rect.left - rect.right > 0 && other.rect.left - rect.right < reach) {
    other.rect.left = rect.left;
    other.ends[0] = ends[0];
    other.ends[1] = ends[1];
    other.UpdateArcBox();
    return true;
  }
  return false;
}

bool CCurveTrace::IsRejected(const CLineLocalizer& loc, const std::vector<Rect>* areas) {
  const int w = loc.openHeadWidth.mean;
  const double b = loc.beamThickness.mean;
  const int l = rect.left, t = rect.top, r = rect.right, bottom = rect.bottom;
  const int lx = ends[0], ly = ends[1], rx = ends[2], ry = ends[3];
  if (kLineLengthHeads * w < arcBox.Width() && kLineHeightBeams * b >= arcBox.Height()) return true;
  // For an end's y: its nearer edge of the box (the bottom on a tie), and the other one.
  auto nearer = [&](int y) { return kind == kSymbolTie || std::abs(y - bottom) < std::abs(y - t) ? bottom : t; };
  auto farther = [&](int y) { return nearer(y) == bottom ? t : bottom; };
  const int dl = l - lx, dr = rx - r;
  if (dl >= 1 && dr < 1) {
    const double h = std::abs(ly - nearer(ly));
    if ((dl < w && h / dl < kFlatEndShortRatio) || h / dl < kFlatEndRatio) return true;
  } else if (dl < 1 && dr >= 1) {
    const double h = std::abs(ry - nearer(ry));
    if ((dr < w && h / dr < kFlatEndShortRatio) || h / dr < kFlatEndRatio) return true;
  }
  if (dr > kOpenEndHeads * w && std::abs(ry - farther(ry)) < b) return true;
  if (dl > kOpenEndHeads * w && std::abs(ly - farther(ly)) < b) return true;
  if (kWedgeNearHeads * w < r - l && dr + dl < w) return true;
  if (areas)
    for (const Rect& a : *areas)
      if (Meets(rect, a)) {
        rect = a;
        return true;
      }
  if (dl + dr >= r - l) return false;
  return EndBoxFill(loc, *this, &CLineLocalizer::CountBlack) > kSolidEndFill;
}

// ---- the digit 3 of a tuplet ----------------------------------------------------------------------

namespace {

// The ink of a number with the staff lines through it taken out: a pixel of a line's band
// counts only where a stroke crosses the band (ink just above and just below it), so that a
// number standing between two lines, touching them, shows its own three strokes.
class LineFreeInk {
 public:
  LineFreeInk(const CRecogPage& page, int left, int right, int margin)
      : m_page(page), m_left(left - margin), m_right(right + margin) {}

  bool Black(int x, int y) const {
    if (!RawBlack(x, y)) return false;
    if (!IsLineRow(y)) return true;
    int top = y, bottom = y;
    while (top > y - kMaxLineBandRows && IsLineRow(top - 1)) --top;
    while (bottom < y + kMaxLineBandRows && IsLineRow(bottom + 1)) ++bottom;
    return RawBlack(x, top - 1) && RawBlack(x, bottom + 1);
  }
  int RowCount(int y, int left, int right) const {
    int n = 0;
    for (int x = left; x < right; ++x) n += Black(x, y);
    return n;
  }
  int ColumnCount(int x, int top, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y) n += Black(x, y);
    return n;
  }

 private:
  bool RawBlack(int x, int y) const { return IsBlackAt(m_page, x, y); }
  bool IsLineRow(int y) const {
    if (y < 0 || y >= m_page.Height() || m_left < 0 || m_right >= m_page.Width()) return false;
    const LineRun run = RowRunThrough(m_page, m_left, y);
    return run.black && run.end > m_right;
  }

  const CRecogPage& m_page;
  int m_left, m_right;
};

}  // namespace

bool CLineLocalizer::RowProfile(const Rect& r) const {
  if (r.IsEmpty() || r.Height() > kMaxLineProfile || !page) return false;
  for (int y = r.top; y < r.bottom; ++y) {
    const int16_t* row = GetRowRecord(*page, y);
    m_Profile[size_t(y - r.top)] = row ? CountBlackInSpan(r.left, r.right, row) : 0;
  }
  return true;
}

bool CLineLocalizer::ColumnProfile(const Rect& r) const {
  if (r.IsEmpty() || r.Width() > kMaxLineProfile || !page) return false;
  for (int x = r.left; x < r.right; ++x) {
    const int16_t* column = GetColumnRecord(*page, x);
    m_Profile[size_t(x - r.left)] = column ? CountBlackInSpan(r.top, r.bottom, column) : 0;
  }
  return true;
}

int CLineLocalizer::IsTupletThree(Rect& rect, int mode, bool withStaff, bool widen) const {
  if (!page) return 0;
  // The number as printed; near a staff also with the staff's lines taken out of its ink, for a
  // number standing between two lines and touching them.
  const LineFreeInk ink(*page, rect.left, rect.right, std::max(1, openHeadWidth.mean));
  auto test = [&](Rect& rect, bool lineFree) -> int {
    auto rowProfile = [&](const Rect& r) {
      if (!lineFree) return RowProfile(r);
      if (r.IsEmpty() || r.Height() > kMaxLineProfile) return false;
      for (int y = r.top; y < r.bottom; ++y) m_Profile[size_t(y - r.top)] = int16_t(ink.RowCount(y, r.left, r.right));
      return true;
    };
    auto columnProfile = [&](const Rect& r) {
      if (!lineFree) return ColumnProfile(r);
      if (r.IsEmpty() || r.Width() > kMaxLineProfile) return false;
      for (int x = r.left; x < r.right; ++x)
        m_Profile[size_t(x - r.left)] = int16_t(ink.ColumnCount(x, r.top, r.bottom));
      return true;
    };
    // 1. Tighten the top and bottom to the ink: the tallest band of rows holding ink, so that the
    // edge of a beam or line the box starts on and a mark below the number are left out.
    if (!rowProfile(rect)) return 0;
    {
      const int n = rect.Height();
      int best = 0, bestTop = 0, start = -1;
      for (int k = 0; k <= n; ++k) {
        const bool ink = k < n && m_Profile[size_t(k)] != 0;
        if (ink && start < 0) start = k;
        if (!ink && start >= 0) {
          if (k - start > best) {
            best = k - start;
            bestTop = start;
          }
          start = -1;
        }
      }
      rect.bottom = rect.top + bestTop + best;
      rect.top += bestTop;
    }
    if (rect.IsEmpty()) return 0;
    // 2. Grow over rows that hold some black but not the full width.
    auto partial = [&](int y) {
      const int16_t* row = GetRowRecord(*page, y);
      const int n = lineFree ? ink.RowCount(y, rect.left, rect.right)
                    : row    ? CountBlackInSpan(rect.left, rect.right, row)
                             : 0;
      return n > 0 && n < rect.Width();
    };
    while (rect.top > 0 && partial(rect.top - 1)) --rect.top;
    while (rect.bottom < page->Height() && partial(rect.bottom)) ++rect.bottom;
    // 3. Cut off the staff line the number may touch.
    if (withStaff) {
      const int xc = (rect.left + rect.right) / 2;
      const int level = currentEntry ? currentEntry->level : 0;
      const int reach = level / kExtendLevelShare + 2;
      auto staffLine = [&](int y) {
        const LineRun run = RowRunThrough(*page, xc, y);
        return run.black && run.end - run.start > kThreeStaffLineWidths * rect.Width() && run.start < rect.left &&
               run.end > rect.right;
      };
      if (mode == 1 && std::abs(rect.top - BottomLineAt(xc)) < reach) {
        while (rect.top < rect.bottom && (staffLine(rect.top) || staffLine(rect.top + 1))) ++rect.top;
      } else if (mode == 0 && std::abs(TopLineAt(xc) - rect.bottom) < reach) {
        while (rect.bottom > rect.top && (staffLine(rect.bottom - 1) || staffLine(rect.bottom - 2))) --rect.bottom;
      }
      if (rect.Height() < (currentEntry ? currentEntry->spacing : 0)) return 0;
    }
    // 4. Drop faint columns at both sides.
    if (!columnProfile(rect)) return 0;
    int lead = 0, trail = 0;
    {
      const int n = rect.Width();
      while (lead < n && m_Profile[size_t(lead)] <= kThreeFaintColumn) ++lead;
      int j = n;
      while (j > lead && m_Profile[size_t(j - 1)] <= kThreeFaintColumn) --j;
      trail = n - j;
      rect.right = rect.left + j;
      rect.left += lead;
    }
    // 5. Widen toward the side that lost nothing by as many columns as the other side lost.
    if (widen) {
      auto strong = [&](int x) {
        const int16_t* column = GetColumnRecord(*page, x);
        const int n = lineFree ? ink.ColumnCount(x, rect.top, rect.bottom)
                      : column ? CountBlackInSpan(rect.top, rect.bottom, column)
                               : 0;
        return n >= kThreeFaintColumn + 1;
      };
      if (lead == 0 && trail > 0)
        for (int k = 0; k < trail && rect.left > 0 && strong(rect.left - 1); ++k) --rect.left;
      if (trail == 0 && lead > 0)
        for (int k = 0; k < lead && rect.right < page->Width() && strong(rect.right); ++k) ++rect.right;
    }
    // 6. Size.
    const int w = openHeadWidth.mean, sp = currentEntry ? currentEntry->spacing : 0;
    if (rect.Width() > kThreeMaxWidthHeads * w || rect.Height() > kThreeMaxHeightSpacings * sp ||
        kThreeMinWidthHeads * w >= rect.Width())
      return 0;
    // 7. Three horizontal strokes: the peaks of the row profile.
    if (!rowProfile(rect)) return 0;
    const int n = rect.Height(), width = rect.Width();
    // A stroke rises above the rows between it and the stroke before: a plateau (the digit's
    // right side alone, as in a closed bracket) is none. The number of strokes found, -1 for a
    // fourth. The box is tight to the ink, so with `edges` the first and last rows count as
    // strokes too when they hold the most: a thin italic 3 draws its top and foot a row or
    // two thick, at the box's edges. They are looked at only when the rows inside show fewer
    // than three strokes.
    int peaks[3] = {-1, -1, -1};
    auto findStrokes = [&](bool edges) {
      int found = 0, valley = std::numeric_limits<int>::max();
      for (int k = edges ? 0 : 1; k < (edges ? n : n - 1); ++k) {
        const int v = m_Profile[size_t(k)];
        const int before = valley;
        valley = std::min(valley, v);
        if ((k > 0 && v < m_Profile[size_t(k - 1)]) || (k + 1 < n && v < m_Profile[size_t(k + 1)])) continue;
        if (v <= kThreePeakShare[std::min(found, 2)] * width) continue;
        if (found > 0 && (k - peaks[found - 1] < int(std::floor(kThreePeakSpacing * n)) || v <= before)) continue;
        if (found == 3) return -1;
        peaks[found++] = k;
        valley = std::numeric_limits<int>::max();
      }
      return found;
    };
    int found = findStrokes(false);
    if (found >= 0 && found < 3) found = findStrokes(true);
    if (found != 3) return 0;
    // 8. Between the strokes the digit is open on the left.
    for (int p = 0; p < 2; ++p) {
      bool open = false;
      for (int k = peaks[p] + 1; k < peaks[p + 1] && !open; ++k) {
        const LineRun run = RowRunThrough(*page, rect.left, rect.top + k);
        open = !run.black && run.end >= rect.left + kThreeOpenSide * width;
      }
      if (!open) return 0;
    }
    // 9. No column stands out of its neighbours by more than a line spacing.
    if (width <= 2) return 1;
    if (!columnProfile(rect)) return 0;
    for (int k = 1; k < width - 1; ++k) {
      const int v = m_Profile[size_t(k)];
      if (v - m_Profile[size_t(k - 1)] > sp || v - m_Profile[size_t(k + 1)] > sp) return 0;
    }
    return 1;
  };
  Rect plain = rect;
  if (test(plain, false)) {
    rect = plain;
    return 1;
  }
  if (!withStaff || !test(rect, true)) return 0;
  return 1;
}

bool CLineLocalizer::IsBrokenTupletThree(const Rect& gap, Rect* digit) const {
  const int sp = currentEntry ? currentEntry->spacing : 0;
  if (!page || sp <= 0 || gap.IsEmpty()) return false;
  const int reach = int(std::lround(kBrokenThreeReachSpacings * sp));
  const Rect window{std::max(gap.left, 0), std::max(gap.top - reach, 0), std::min(gap.right, page->Width()),
                    std::min(gap.bottom + reach, page->Height())};
  if (window.IsEmpty() || window.Width() > kMaxLineProfile || window.Height() > kMaxLineProfile) return false;
  const int w = window.Width(), h = window.Height();
  // The window's ink split into 8-connected pieces; a piece touching the window's edge is part
  // of something else (the bracket's line, a staff line, a stem or a head) and is left out.
  std::vector<int> label(size_t(w) * size_t(h), -1);
  auto black = [&](int x, int y) { return IsBlackAt(*page, window.left + x, window.top + y); };
  std::vector<char> ink(size_t(w) * size_t(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ink[size_t(y * w + x)] = black(x, y) ? 1 : 0;
  std::vector<bool> kept;
  std::vector<std::pair<int, int>> stack;
  for (int start = 0; start < w * h; ++start) {
    if (!ink[size_t(start)] || label[size_t(start)] >= 0) continue;
    const int id = int(kept.size());
    bool edge = false;
    label[size_t(start)] = id;
    stack.push_back({start % w, start / w});
    while (!stack.empty()) {
      const auto [x, y] = stack.back();
      stack.pop_back();
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) edge = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const size_t k = size_t(ny * w + nx);
          if (!ink[k] || label[k] >= 0) continue;
          label[k] = id;
          stack.push_back({nx, ny});
        }
    }
    kept.push_back(!edge);
  }
  // Specks: a piece no larger than a speck standing above or below every larger piece, or right
  // of them all, by more than a speck's distance is no part of the digit (the digit's own small pieces, the left end
  // of its foot above all, stay close to its strokes); so is one left of them all and higher than
  // the foot.
  {
    std::vector<Rect> boxes(kept.size(), Rect{w, h, -1, -1});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int id = label[size_t(y * w + x)];
        if (id < 0) continue;
        Rect& b = boxes[size_t(id)];
        b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1), std::max(b.bottom, y + 1)};
      }
    const double speck = kBrokenThreeSpeckSpacings * sp, away = kBrokenThreeSpeckAwaySpacings * sp;
    auto small = [&](const Rect& b) { return b.Width() <= speck && b.Height() <= speck; };
    int bandTop = h, bandBottom = -1, bandLeft = w, bandRight = -1;
    for (size_t id = 0; id < kept.size(); ++id)
      if (kept[id] && !small(boxes[id])) {
        bandTop = std::min(bandTop, boxes[id].top);
        bandBottom = std::max(bandBottom, boxes[id].bottom);
        bandLeft = std::min(bandLeft, boxes[id].left);
        bandRight = std::max(bandRight, boxes[id].right);
      }
    if (bandBottom >= 0)
      for (size_t id = 0; id < kept.size(); ++id) {
        const Rect& b = boxes[id];
        if (kept[id] && small(b) &&
            (b.top >= bandBottom + away || b.bottom + away <= bandTop || b.left >= bandRight + away ||
             (b.right + away <= bandLeft && b.bottom + away <= bandBottom)))
          kept[id] = false;
      }
  }
  // The pieces' box and, per row, their leftmost and rightmost ink.
  Rect box{w, h, -1, -1};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int id = label[size_t(y * w + x)];
      if (id < 0 || !kept[size_t(id)]) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  if (box.right < 0) return false;
  const int bw = box.Width(), bh = box.Height();
  if (bh < kBrokenThreeMinHeightSpacings * sp || bh > kBrokenThreeMaxHeightSpacings * sp ||
      bw < kBrokenThreeMinWidthSpacings * sp || bw > kBrokenThreeMaxWidthSpacings * sp)
    return false;
  std::vector<int> first(size_t(bh), -1), last(size_t(bh), -1);
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      const int id = label[size_t((box.top + y) * w + box.left + x)];
      if (id < 0 || !kept[size_t(id)]) continue;
      if (first[size_t(y)] < 0) first[size_t(y)] = x;
      last[size_t(y)] = x;
    }
  auto row = [&](double share) { return std::clamp(int(share * bh), 0, bh); };
  // Leftmost and rightmost ink over the rows [from, to); bw (and -1) when the rows hold none.
  auto leftmost = [&](int from, int to) {
    int m = bw;
    for (int y = from; y < to; ++y)
      if (first[size_t(y)] >= 0) m = std::min(m, first[size_t(y)]);
    return m;
  };
  auto rightmost = [&](int from, int to) {
    int m = -1;
    for (int y = from; y < to; ++y) m = std::max(m, last[size_t(y)]);
    return m;
  };
  const int foot = row(1 - kBrokenThreeFootShare);
  if (leftmost(0, foot) < kBrokenThreeLeftShare * bw) return false;  // the left side is open
  if (leftmost(foot, bh) >= kBrokenThreeLeftShare * bw) return false;  // the foot
  const int upperSide = rightmost(0, row(kBrokenThreeUpperBowl));
  if (upperSide < kBrokenThreeBowlRight * bw) return false;
  if (rightmost(row(kBrokenThreeLowerBowl[0]), row(kBrokenThreeLowerBowl[1])) < kBrokenThreeBowlRight * bw) return false;
  if (upperSide - leftmost(row(kBrokenThreeMiddle[0]), row(kBrokenThreeMiddle[1])) < kBrokenThreeMiddleReach * bw)
    return false;
  if (digit)
    *digit = {window.left + box.left, window.top + box.top, window.left + box.right, window.top + box.bottom};
  return true;
}

// ---- boxes along strokes, bracket hooks -----------------------------------------------------------

Rect CLineLocalizer::ExtendAlongStrokes(Rect rect, bool bridge, int* pTop) const {
  if (!page) return rect;
  const int level = currentEntry ? currentEntry->level : 0;
  const int maxColumn = 2 * level / kExtendLevelShare + 2;
  // Left: from the bottom row, the smallest start of the row runs along the column's run.
  int x = rect.left, row = rect.bottom;
  for (;;) {
    const int before = x;
    const LineRun column = ColumnRunThrough(*page, x, row);
    if (!column.black || column.end - column.start >= maxColumn) break;
    int best = x, bestRow = row;
    for (int i = column.start; i < column.end; ++i) {
      const LineRun run = RowRunThrough(*page, x, i);
      if (run.black && run.start < best) {
        best = run.start;
        bestRow = i;
      } else if (bridge && run.black && run.start > 0) {
        const LineRun gap = RowRunThrough(*page, run.start - 1, i);
        if (!gap.black && gap.end - gap.start < kExtendLeftGap && gap.start - 1 < best && gap.start > 0) {
          best = gap.start - 1;
          bestRow = i;
        }
      }
    }
    x = best;
    row = bestRow;
    if (x == before) break;
  }
  if (pTop) *pTop = std::min(rect.top, row);
  const int left = x;
  // Right: the same with the last column inside the box and the runs' ends.
  x = rect.right;
  row = rect.bottom;
  for (;;) {
    const int before = x;
    const LineRun column = ColumnRunThrough(*page, x - 1, row);
    if (!column.black || column.end - column.start >= maxColumn) break;
    int best = x, bestRow = row;
    for (int i = column.start; i < column.end; ++i) {
      const LineRun run = RowRunThrough(*page, x - 1, i);
      if (run.black && run.end > best) {
        best = run.end;
        bestRow = i;
      } else if (bridge && run.black && run.end < page->Width()) {
        const LineRun gap = RowRunThrough(*page, run.end, i);
        if (!gap.black && gap.end - gap.start < kExtendRightGap && gap.end + 1 > best && gap.end < page->Width()) {
          best = gap.end + 1;
          bestRow = i;
        }
      }
    }
    x = best;
    row = bestRow;
    if (x == before) break;
  }
  if (pTop) *pTop = std::min(*pTop, row);
  rect.left = left;
  rect.right = x;
  return rect;
}

namespace {

// Whether the gap between a bracket's halves holds its 3, whole or broken by thin print;
// `area` becomes the digit's box.
bool HoldsGapThree(const CLineLocalizer& loc, Rect& area, int side) {
  if (area.IsEmpty()) return false;
  Rect whole = area;
  if (loc.IsTupletThree(whole, side > 0 ? 1 : 0, true, false)) {
    area = whole;
    return true;
  }
  return loc.IsBrokenTupletThree(area, &area);
}

// A sloped half followed from its row run at (x, y) toward `step` (-1: left, 1: right): the
// first column where it runs into the staff's top or bottom line (its column run reaching that
// line's row), within `limit` columns; -1 when it ends or goes on without meeting one.
int HalfMeetsStaffLine(const CLineLocalizer& loc, int x, int y, int step, int limit) {
  const CRecogPage& page = *loc.page;
  for (int k = 0; k < limit && x >= 0 && x < page.Width(); ++k, x += step) {
    LineRun c = ColumnRunThrough(page, x, y);
    for (int d = 1; d <= kHalfDriftRows && !c.black; ++d) {
      if (y - d >= 0) c = ColumnRunThrough(page, x, y - d);
      if (!c.black && y + d < page.Height()) c = ColumnRunThrough(page, x, y + d);
    }
    if (!c.black) return -1;
    for (const int line : {loc.TopLineAt(x), loc.BottomLineAt(x)})
      if (c.start <= line && line < c.end) return x;
    y = (c.start + c.end - 1) / 2;
  }
  return -1;
}

// Whether row y at x lies on the staff's top or bottom line.
bool RowLiesOnStaffLine(const CLineLocalizer& loc, int x, int y) {
  const int t = loc.currentEntry ? loc.currentEntry->spacing / kExtendLevelShare : 0;
  return std::abs(y - loc.TopLineAt(x)) <= t || std::abs(y - loc.BottomLineAt(x)) <= t;
}

}  // namespace

bool CLineCandidate::CompleteBracket(CLineLocalizer& loc) {
  const CRecogPage* page = loc.page;
  if (!page) return true;
  const int w = loc.openHeadWidth.mean;
  // The number sits between the hooks evenly, or right at one of them and close to the other.
  auto accepted = [&](int gL, int gR) {
    const int lo = std::min(gL, gR), hi = std::max(gL, gR);
    if (lo == 0 && hi <= kOpenEndHeads * w) return true;
    return std::abs(gL - gR) <= kBracketEvenness * std::min(std::abs(gL), std::abs(gR));
  };
  if (rightEnd.IsEmpty() && !leftEnd.IsEmpty()) {
    const int hook = leftEnd.right;
    for (int i = leftEnd.top; i <= leftEnd.bottom; ++i) {
      int x = hook + 1;
      while (x < page->Width()) {
        const LineRun run = RowRunThrough(*page, x, i);
        if (run.end <= run.start || run.start - hook > kBracketReachHeads * w) break;
        if (!run.black || run.end - run.start <= w) {
          x = run.end;
          continue;
        }
        Rect segment = loc.ExtendAlongStrokes({run.start, i, run.end, i}, false, nullptr);
        // Followed beyond the other hook's reach, the stroke is a longer line, no half of this
        // bracket; unless it is a sloped half that runs into the staff line, which ends there.
        if (segment.right - hook > kBracketReachHeads * w) {
          const int meet = RowLiesOnStaffLine(loc, run.end - 1, i)
                               ? -1
                               : HalfMeetsStaffLine(loc, run.end - 1, i, 1, kBracketReachHeads * w);
          if (meet < 0 || meet - run.start <= w) break;
          segment.right = meet;
        }
        Rect area = GetInnerArea(segment.left - 1 - hook);
        if (!HoldsGapThree(loc, area, side)) break;
        const int gL = area.left - hook, gR = segment.left - 1 - area.right;
        if (accepted(gL, gR)) SetRightEnd(segment.left - 1, leftEnd.top, segment.right, leftEnd.bottom);
        return true;
      }
    }
  }
  if (leftEnd.IsEmpty() && !rightEnd.IsEmpty()) {
    const int hook = rightEnd.left;
    for (int i = rightEnd.top; i <= rightEnd.bottom; ++i) {
      int x = hook - 1;
      while (x >= 0) {
        const LineRun run = RowRunThrough(*page, x, i);
        if (run.end <= run.start || hook - run.end > kBracketReachHeads * w) break;
        if (!run.black || run.end - run.start <= w) {
          x = run.start - 1;
          continue;
        }
        Rect segment = loc.ExtendAlongStrokes({run.start, i, run.end, i}, false, nullptr);
        if (hook - segment.left > kBracketReachHeads * w) {
          const int meet = RowLiesOnStaffLine(loc, run.start, i)
                               ? -1
                               : HalfMeetsStaffLine(loc, run.start, i, -1, kBracketReachHeads * w);
          if (meet < 0 || run.end - 1 - meet <= w) break;
          segment.left = meet + 1;
        }
        Rect area = GetInnerArea(hook - segment.right);
        if (!HoldsGapThree(loc, area, side)) break;
        const int gL = area.left - segment.right, gR = hook - area.right;
        if (accepted(gL, gR)) SetLeftEnd(segment.left, rightEnd.top, segment.right, rightEnd.bottom);
        return true;
      }
    }
  }
  return true;
}

}  // namespace vuvoze
