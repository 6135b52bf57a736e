// Ending (volta) brackets: a thin line well clear of a staff, at least five head widths long,
// with a hook hanging from its left end (an ending starts) or its right end (one ends), found
// only with the Endings option; written as the ending marks of the barlines nearest its ends
// on the first staff of its system.
//
// Sizes: H the staff height, W its mean open-head width, N the beam thickness, G the staff's
// column level.

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "recognition/classifiers/line_symbol_classifiers.h"
#include "recognition/classifiers/line_symbol_inserter.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "store/barlines.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

// A bracket's line is at least this many head widths long, thinner than this share of a beam.
constexpr int kMinLineHeads = 5;
constexpr double kMaxLineBeams = 0.9;
// Its hooks stand within half a head width of its ends and are at least this many column
// levels long.
constexpr double kMinHookLevels = 1.5;
// The number under a bracket's line reaches at most this many hook lengths below the line's
// top (its hook may be drawn shorter than the number is tall).
constexpr double kEndingNumberDepth = 1.5;
// A bracket opening a system reaches at least this share of the way to the staff's first barline.
constexpr double kOpeningReach = 0.75;
// The palette's ending marks.
constexpr int kEndingStartTool = 16468;
constexpr int kEndingEndTool = 16469;

int Level(const CStaveParams& p) { return p.entry ? p.entry->level : 0; }

// The depth of the hook hanging from the line (top row `top`, found on row y) over the columns
// [from, to): the deepest black run through the line, or under it across a white gap shorter
// than N (a hook drawn apart from its line).
int HookDepth(const CRecogPage& page, int from, int to, int y, int top, int N) {
  int depth = 0;
  for (int x = std::max(from, 0); x < to && x < page.Width(); ++x) {
    const LineRun line = ColumnRunThrough(page, x, y);
    if (!line.black) continue;
    int end = line.end;
    if (end - top <= N && end < page.Height()) {
      const LineRun gap = ColumnRunThrough(page, x, end);
      if (!gap.black && gap.end - gap.start < N && gap.end < page.Height()) {
        const LineRun hook = ColumnRunThrough(page, x, gap.end);
        if (hook.black) end = hook.end;
      }
    }
    depth = std::max(depth, end - top);
  }
  return depth;
}

}  // namespace

bool CLineLocalizer::IsInsideEnding(const Rect& r) const {
  for (const auto& e : endings)
    if (e && r.left >= e->rect.left && r.top >= e->rect.top && r.right <= e->rect.right && r.bottom <= e->rect.bottom)
      return true;
  return false;
}

bool CLineLocalizer::IsEndingNumber(const Rect& r) const {
  for (const auto& e : endings) {
    if (!e || !e->leftHook) continue;
    const Rect& b = e->rect;
    if (r.left >= b.left && r.right <= b.right && r.top >= b.top && r.bottom <= b.top + kEndingNumberDepth * b.Height())
      return true;
  }
  return false;
}

bool FindEnding(CLineLocalizer& loc, const Rect& run) {
  if (!loc.page || !loc.currentEntry) return false;
  const int xm = (run.left + run.right) / 2, y = run.top;
  {
    const int top = loc.TopLineAt(xm), G = Level(loc);
    if (y >= top - G && y <= top + loc.referenceHeight + G) return false;
  }
  // A line under the staff stands over the next one.
  int staff = loc.staffIndex;
  if (y > loc.BottomLineAt(run.left)) {
    if (staff + 1 >= loc.staffCount) return false;
    ++staff;
  }
  const CStaveParams& p = staff == loc.staffIndex ? static_cast<const CStaveParams&>(loc) : loc.StaveParamsOf(staff);
  const int W = p.openHeadWidth.mean, N = p.beamThickness.mean, G = Level(p);
  const int top = p.TopLineAt(xm);
  if (y >= top - G) return false;
  if (MeanColumnRun(run.left, y, run.right, p) >= kMaxLineBeams * N) return false;
  int highest = y;
  const Rect line = loc.ExtendAlongStrokes(run, true, &highest);
  if (y - highest > N) return false;
  if (staff > 0 && highest < loc.StaveParamsOf(staff - 1).BottomLineAt(line.left)) return false;
  if (line.right - line.left < kMinLineHeads * W || loc.IsInsideEnding(Rect{line.left, y, line.right, y})) return false;
  const int lineTop = highest;
  const int left = HookDepth(*loc.page, line.left, line.left + W / 2, y, lineTop, N);
  if (lineTop + left > p.TopLineAt(line.left)) return false;
  const int right = HookDepth(*loc.page, line.right - W / 2, line.right, y, lineTop, N);
  auto c = std::make_unique<CEndingCandidate>();
  c->staff = staff;
  c->leftHook = left >= kMinHookLevels * G;
  c->rightHook = right >= kMinHookLevels * G;
  if (!c->leftHook && !c->rightHook) return false;
  c->rect = {line.left, lineTop, line.right, lineTop + std::max(left, right)};
  if (c->rect.bottom >= p.TopLineAt(line.left)) return false;
  // A barre bracket or a grid line of a chord diagram is no ending.
  if (loc.Source() && loc.Source()->InsideRecognizedArea(c->rect)) return false;
  loc.endings.push_back(std::move(c));
  return true;
}

bool CLineSymbolClassifiers::FindEnding(CLineLocalizer& loc, const Rect& run) { return vuvoze::FindEnding(loc, run); }

namespace {

// The barlines of a staff (middle x and y in page pixels), left to right, and the stems.
struct StaffMarks {
  std::vector<Point> barlines;
  std::vector<int> stems;
};

StaffMarks MarksOf(ScoreHeader* header, int row) {
  StaffMarks m;
  StaffBlock* block = RowStaffBlock(header, row);
  if (!block) return m;
  const Rect16 staff = block->m_rcStaff;
  WalkRecords(block, 0, [&](int, SymbolRecord* r) {
    const int x = staff.left + (r->m_rcBounds.left + r->m_rcBounds.right) / 2;
    if (r->m_dwTag == kTagBarline)
      m.barlines.push_back({x, staff.top + (r->m_rcBounds.top + r->m_rcBounds.bottom) / 2});
    else if (r->m_dwTag == kTagStem)
      m.stems.push_back(x);
    return true;
  });
  return m;
}

}  // namespace

int CEndingCandidate::Emit(ScoreHeader* header, int row, CStoreContext* context) {
  if (!SeekStaffOnPage(header, row, staff)) return 1;
  // Endings are marks of the system's barlines, held by its first staff.
  if (GetStaffIndex(header, row) != 0) return 0;
  const StaffMarks marks = MarksOf(header, row);
  if (marks.barlines.empty()) return 1;
  const int width = rect.right - rect.left;
  auto nearest = [&](int x) {
    size_t best = 0;
    for (size_t i = 1; i < marks.barlines.size(); ++i)
      if (std::abs(marks.barlines[i].x - x) < std::abs(marks.barlines[best].x - x)) best = i;
    return best;
  };
  ILineSymbolInserter& inserter = LineSymbolInserter();
  // A bracket that starts left of the staff's first barline and of its first note opens the
  // system: the next system's second ending after a first ending that closed the line, or a
  // first ending after a line break. Its nearest barline is the one that ends the system's
  // first measure, where its start would take the ending a measure late and number it anew.
  // Its line reaches the first barline, as an ending spans whole measures: a shorter line
  // hooked at the system's start (a tie continued from the line before, bent down at its
  // start) is no ending.
  const int firstBar = marks.barlines.front().x;
  const bool opensSystem =
      leftHook && rect.left < firstBar && kOpeningReach * (firstBar - rect.left) <= rect.right - rect.left &&
      (marks.stems.empty() || *std::min_element(marks.stems.begin(), marks.stems.end()) > rect.left);
  if (opensSystem) {
    inserter.InsertSystemStartEnding(header, row, context);
  } else if (leftHook) {
    const size_t b = nearest(rect.left);
    const Point at = marks.barlines[b];
    // A bracket over less than half the measure it starts in is no ending.
    const int measure = b + 1 < marks.barlines.size() ? marks.barlines[b + 1].x - at.x : 0;
    if (rightHook && 2 * width < measure) {
      leftHook = rightHook = 0;
      return 1;
    }
    int distance = std::abs(at.x - rect.left);
    for (int stem : marks.stems)
      if (stem > at.x) {
        distance = std::min(distance, std::abs(rect.left - stem));
        break;
      }
    if (distance < width) inserter.InsertEnding(header, row, kEndingStartTool, at, context);
  }
  // The start's tool may leave the row elsewhere.
  if (rightHook && SeekStaffOnPage(header, row, staff)) {
    const Point at = marks.barlines[nearest(rect.right)];
    if (std::abs(at.x - rect.right) < width) inserter.InsertEnding(header, row, kEndingEndTool, at, context);
  }
  return 1;
}

}  // namespace vuvoze
