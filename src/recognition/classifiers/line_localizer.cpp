/*
 * Holds the geometry and bookkeeping that the detectors of curves, hairpins and brackets share.
 * StartPage must come first, since it sets the source and staff count that StaveParamsOf checks;
 * SelectStaff then copies one staff's parameters into the base, and the line and margin queries
 * read them from there. AssignStaff and GetFreeBand look at the current staff and one neighbour to
 * place things in the gaps between staves. Found candidates stay in the localiser's lists until
 * ClearCandidates.
 */
#include "recognition/classifiers/line_localizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/classifiers/line_symbol_classifiers.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

namespace {

// The gap kept from a staff's outer line, in line spacings.
constexpr double kBandMarginSpacings = 0.1;

// The margin is cut to whole pixels: a spacing of 25 gives 2, and one under 10 gives 0.
int BandMargin(const StaveEntry* entry) { return entry ? int(std::trunc(kBandMarginSpacings * entry->spacing)) : 0; }

// y of a leg's straight line at x, from its second point; a vertical leg gives its second y.
int LegYAt(const int32_t leg[4], int x) {
  const int x1 = leg[0], y1 = leg[1], x2 = leg[2], y2 = leg[3];
  if (x1 == x2) return y2;
  // A leg from (0, 0) to (10, 5) at x = 4 gives 5 + 0.5 * (4 - 10) = 2. An x beyond the leg's ends
  // extends the line.
  return y2 + int(std::trunc(double(y1 - y2) / double(x1 - x2) * double(x - x2)));
}

}  // namespace

// ---- candidates ---------------------------------------------------------------------------------

bool CCurveTrace::IsSameAs(const CCurveTrace& other) const {
  // The legs are not compared, so two traces with different legs but one box count as the same.
  const Rect& a = rect;
  const Rect& b = other.rect;
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom && kind == other.kind &&
         staff == other.staff;
}

int CCurveTrace::LegAYAt(int x) const { return LegYAt(legA, x); }
int CCurveTrace::LegBYAt(int x) const { return LegYAt(legB, x); }

// The bulging side comes from rect and the other three sides from the ends, so both must be set
// before the call.
bool CCurveTrace::UpdateArcBox() {
  arcBox.left = ends[0];
  arcBox.right = ends[2];
  if (below) {
    arcBox.top = std::min(ends[1], ends[3]);
    arcBox.bottom = rect.bottom;
  } else {
    arcBox.top = rect.top;
    arcBox.bottom = std::max(ends[1], ends[3]);
  }
  return true;
}

bool CCurveTrace::AssignStaff(CLineLocalizer& loc, int i, int count) {
  const int xm = (rect.left + rect.right) / 2;
  const int m = BandMargin(loc.currentEntry);
  const int yc = (rect.top + rect.bottom) / 2;
  const int bottomLine = loc.BottomLineAt(xm);
  // A candidate reaching below the bottom line can only fit the gap beneath; one that also touches
  // the staff then fails the test against lowA.
  if (bottomLine < rect.bottom) {
    const int lowA = bottomLine + m;
    if (i >= count - 1) {
      if (lowA < rect.top) {
        staff = i;
        return false;
      }
      return true;
    }
    const int topB = loc.StaveParamsOf(i + 1).TopLineAt(xm) - m;
    if (lowA < rect.top && rect.bottom < topB) {
      // The nearer line wins: with lowA 100 and topB 200, a centre at 140 goes to staff i, while
      // 150 is a tie and goes to i + 1.
      staff = std::abs(lowA - yc) < std::abs(topB - yc) ? i : i + 1;
      return false;
    }
    return true;
  }
  const int highA = loc.TopLineAt(xm) - m;
  if (i == 0) {
    if (rect.bottom < highA) {
      staff = 0;
      return false;
    }
    return true;
  }
  const int lowP = loc.StaveParamsOf(i - 1).BottomLineAt(xm) + m;
  if (lowP < rect.top && rect.bottom < highA) {
    staff = std::abs(lowP - yc) < std::abs(highA - yc) ? i - 1 : i;
    return false;
  }
  return true;
}

void CLineCandidate::SetLeftEnd(int x1, int y1, int x2, int y2) {
  leftEnd = {x1, y1, x2, y2};
  if (rect.IsEmpty()) {
    rect = {x1, y1, x2, y2};
    return;
  }
  // Only y1 is tried for the top and y2 for the bottom, so a hook must be given with y1 <= y2.
  rect.top = std::min(rect.top, y1);
  rect.bottom = std::max(rect.bottom, y2);
  rect.left = x1;
}

void CLineCandidate::SetRightEnd(int x1, int y1, int x2, int y2) {
  rightEnd = {x1, y1, x2, y2};
  if (rect.IsEmpty()) {
    rect = {x1, y1, x2, y2};
    return;
  }
  rect.top = std::min(rect.top, y1);
  rect.bottom = std::max(rect.bottom, y2);
  rect.right = x2;
}

void CLineCandidate::SetStaff(int n, int staveCount) { staff = staveCount <= 0 ? 0 : std::clamp(n, 0, staveCount - 1); }

Rect CLineCandidate::GetInnerArea(int width) const {
  const int t = rect.top, b = rect.bottom;
  const int g = side <= 0 ? t : b;
  // The area is twice the bracket's height, centred on edge g: for rows 100 to 120 it spans 80 to
  // 120 with the number above, 100 to 140 with it below.
  Rect area{0, t + g - b, 0, b + g - t};
  const bool hasLeft = !leftEnd.IsEmpty(), hasRight = !rightEnd.IsEmpty();
  if (hasLeft && hasRight) {
    area.left = leftEnd.right + 1;
    area.right = rightEnd.left;
  } else if (width <= 0 || (!hasLeft && !hasRight)) {
    return Rect{};
  } else if (hasRight) {
    area.right = rightEnd.left;
    area.left = area.right - width;
  } else {
    area.left = leftEnd.right + 1;
    area.right = area.left + width;
  }
  return area;
}

double MeanColumnRun(int x0, int y, int x1, const CStaveParams& params) {
  if (x0 >= x1 || !params.page) return 0;
  const int cap = params.beamThickness.mean;
  int count = 0;
  long sum = 0;
  for (int x = x0; x < x1; ++x) {
    const LineRun run = ColumnRunThrough(*params.page, x, y);
    // White columns are left out of the mean: runs of 3 and 12 beside a white column, capped at 5,
    // give (3 + 5) / 2 = 4.
    if (!run.black) continue;
    ++count;
    sum += std::min(run.end - run.start, cap);
  }
  return count ? double(sum) / count : 0;
}

int32_t IntPow(int32_t base, int32_t exponent) {
  // Widening first keeps the negation of the smallest int32 from overflowing.
  uint32_t e = exponent < 0 ? uint32_t(-int64_t(exponent)) : uint32_t(exponent);
  // Wrapping products stay defined when the power leaves int32.
  uint32_t result = 1, b = uint32_t(base);
  while (e) {
    if (e & 1) result *= b;
    b *= b;
    e >>= 1;
  }
  const int32_t power = int32_t(result);
  if (exponent >= 0) return power;
  // A power can be 0 from a zero base or by wrapping, as 2 to the 32nd does, and must not be
  // divided by.
  return power == 0 ? 0 : 1 / power;
}

// ---- the localiser ------------------------------------------------------------------------------

namespace {
// The classifiers keep no state of their own: every localiser shares them.
ILineSymbolDetectors& ProgramLineClassifiers() {
  static CLineSymbolClassifiers classifiers;
  return classifiers;
}
}  // namespace

CLineLocalizer::CLineLocalizer() : m_pDetectors(&ProgramLineClassifiers()) {
  Clear();
  ClearCandidates();
}

void CLineLocalizer::SetDetectors(ILineSymbolDetectors* detectors) {
  m_pDetectors = detectors ? detectors : &ProgramLineClassifiers();
}

void CLineLocalizer::StartPage(const StavesTable* staves, IStaveParamsSource* source, void* pageBuffers) {
  stavesTable = staves;
  // Without a table the count is 0, so StaveParamsOf throws for every index.
  staffCount = staves ? std::min(staves->staffCount, kMaxPageStaves) : 0;
  m_pSource = source;
  buffers = pageBuffers;
  workInts[0] = workInts[1] = -1;
  std::fill(std::begin(workBytes), std::end(workBytes), uint8_t(0));
}

void CLineLocalizer::SelectStaff(int i) {
  // Only the base part is overwritten; candidates and options stay. A bad index throws before
  // anything changes.
  static_cast<CStaveParams&>(*this) = StaveParamsOf(i);
  currentEntry = entry;
  staffIndex = i;
}

const CStaveParams& CLineLocalizer::StaveParamsOf(int i) const {
  if (!m_pSource || i < 0 || i >= staffCount) throw CLocExc_BadNumStave(i);
  return m_pSource->GetStaveParams(i);
}

void CLineLocalizer::ClearCandidates() {
  curves.clear();
  brackets.clear();
  endings.clear();
}

void CLineLocalizer::GetFreeBand(int x, int y, int* pTop, int* pBottom) const {
  const int m = BandMargin(currentEntry);
  const int bottom = BottomLineAt(x), top = TopLineAt(x);
  // A y inside the staff also takes the band above. The outermost staves have no neighbour, so
  // their bands run to the page's edge.
  if (bottom < y) {
    *pTop = bottom + m;
    *pBottom = staffIndex >= staffCount - 1 ? (page ? page->Height() : bottom + m)
                                            : StaveParamsOf(staffIndex + 1).TopLineAt(x - m);
  } else {
    *pBottom = top - m;
    *pTop = staffIndex <= 0 ? 0 : StaveParamsOf(staffIndex - 1).BottomLineAt(x + m);
  }
}

}  // namespace vuvoze
