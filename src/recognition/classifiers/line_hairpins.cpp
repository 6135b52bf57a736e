// Crescendo and decrescendo hairpins found from the run where the scan first meets their upper
// leg: the upper leg followed down to the tip, the lower leg followed from the tip, and the pair
// kept when its legs are alike, open wide enough, fit between the staves and enclose clean
// paper.
//
// Sizes: H the staff height, W its mean open-head width, N the beam thickness, S the line
// spacing.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "recognition/classifiers/line_symbol_classifiers.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"

namespace vuvoze {

namespace {

// The legs must reach at least this many head widths from the tip.
constexpr int kMinLegHeads = 2;
// Without a lower leg beside the tip, a crescendo's upper leg must be longer than this many
// head widths before the lower leg is looked for two rows under the tip.
constexpr int kFallbackLegHeads = 3;
constexpr int kFallbackRows = 2;
// The column under the tip reaching this many rows below it is something else than a tip.
constexpr int kTipOverhangRows = 2;
// The lower leg starts within this share of a beam thickness under the tip.
constexpr double kLowerStartBeams = 0.8;
// The legs open at least this share of a line spacing.
constexpr double kMinOpeningSpacings = 0.6;
// The legs' lengths differ by at most this share of the shorter one (at least a head width).
constexpr double kLegLengthShare = 0.4;

double Length(const int32_t leg[4]) { return std::hypot(double(leg[2] - leg[0]), double(leg[3] - leg[1])); }

void SetLeg(int32_t leg[4], int x1, int y1, int x2, int y2) {
  leg[0] = x1;
  leg[1] = y1;
  leg[2] = x2;
  leg[3] = y2;
}

// A hairpin never starts from a run between the staff's outer lines.
bool InsideStaff(const CLineLocalizer& loc, const Rect& run) {
  const int top = loc.TopLineAt((run.left + run.right) / 2);
  return run.top > top && run.top < top + loc.referenceHeight;
}

bool LegsAlike(const CCurveTrace& c, int W) {
  const double a = c.legALength, b = c.legBLength;
  return std::abs(a - b) <= std::max(double(W), kLegLengthShare * std::min(a, b));
}

// The lower leg from the tip: of the rows of the tip's column run near the tip, the start
// whose leg reaches farthest (to the right for a crescendo, the left for a decrescendo).
// False when none could be followed; `start` and `end` are the leg's ends.
bool FollowLowerLeg(const CLineLocalizer& loc, TracePoint tip, bool crescendo, TracePoint& start, TracePoint& end) {
  const CRecogPage& page = *loc.page;
  const LineRun column = ColumnRunThrough(page, tip.x, tip.y);
  const double reach = kLowerStartBeams * loc.beamThickness.mean;
  int best = -1;
  for (int r = column.black ? column.start : tip.y; r < page.Height() && std::abs(r - tip.y) <= reach; ++r) {
    const LineRun run = RowRunThrough(page, tip.x, r);
    if (!run.black) continue;
    TracePoint p = crescendo ? TracePoint{run.end, r} : TracePoint{run.start, r};
    const TracePoint from = crescendo ? TracePoint{run.start, r} : p;
    if (!(crescendo ? loc.FollowStrokeRightDown(p, from) : loc.FollowStrokeLeftDown(p, from))) continue;
    const int d = crescendo ? p.x - tip.x : tip.x - p.x;
    if (d > best) {
      best = d;
      start = {tip.x, r};
      end = p;
    }
  }
  return best >= 0;
}

// Two rows under the tip: the run holding the tip's column (when that is paper, the black run
// beyond it toward the opening), whose leg is followed. False when there is none near the tip
// or it cannot be followed.
bool FollowLowerLegBelowTip(const CLineLocalizer& loc, TracePoint tip, bool crescendo, TracePoint& start,
                            TracePoint& end) {
  const CRecogPage& page = *loc.page;
  const int W = loc.openHeadWidth.mean, r = tip.y + kFallbackRows;
  if (r >= page.Height()) return false;
  LineRun run = RowRunThrough(page, tip.x, r);
  if (!run.black) {
    if (crescendo ? run.end >= page.Width() : run.start <= 0) return false;
    run = RowRunThrough(page, crescendo ? run.end : run.start - 1, r);
    if (!run.black) return false;
  }
  if (crescendo ? run.end - tip.x > W : tip.x - run.start > W) return false;
  TracePoint p = crescendo ? TracePoint{run.end, r} : TracePoint{run.start, r};
  const TracePoint from = crescendo ? TracePoint{run.start, r} : p;
  if (!(crescendo ? loc.FollowStrokeRightDown(p, from) : loc.FollowStrokeLeftDown(p, from))) return false;
  start = {tip.x, r};
  end = p;
  return true;
}

bool TipOverhangs(const CLineLocalizer& loc, TracePoint tip) {
  const LineRun column = ColumnRunThrough(*loc.page, tip.x, tip.y);
  return column.black && column.end - 1 - tip.y >= kTipOverhangRows;
}

}  // namespace

bool CLineSymbolClassifiers::FindCrescendo(CLineLocalizer& loc, const Rect& run) {
  return FindHairpin(loc, run, true);
}

bool CLineSymbolClassifiers::FindDecrescendo(CLineLocalizer& loc, const Rect& run) {
  return FindHairpin(loc, run, false);
}

bool FindHairpin(CLineLocalizer& loc, const Rect& run, bool crescendo) {
  if (!loc.page || !loc.currentEntry || InsideStaff(loc, run)) return false;
  const int W = loc.openHeadWidth.mean, S = loc.currentEntry->spacing, y = run.top;
  const int last = run.right - 1;
  // The upper leg, from the run's end away from the opening down to the tip.
  TracePoint tip = crescendo ? TracePoint{run.left, y} : TracePoint{run.right, y};
  const TracePoint from = crescendo ? tip : TracePoint{run.left, y};
  if (!(crescendo ? loc.FollowStrokeLeftDown(tip, from) : loc.FollowStrokeRightDown(tip, from))) return false;
  if (tip.y <= y || (crescendo ? last - tip.x : tip.x - run.left) < kMinLegHeads * W) return false;

  TracePoint lowStart{}, lowEnd{};
  if (!FollowLowerLeg(loc, tip, crescendo, lowStart, lowEnd)) {
    if (TipOverhangs(loc, tip)) return false;
    // Only a long crescendo leg is worth the look under its tip.
    if (crescendo && last - tip.x <= kFallbackLegHeads * W) return false;
    if (!FollowLowerLegBelowTip(loc, tip, crescendo, lowStart, lowEnd)) return false;
  }

  auto c = std::make_unique<CCurveTrace>();
  if (crescendo) {
    SetLeg(c->legA, tip.x, tip.y, last, y);
    SetLeg(c->legB, lowStart.x, lowStart.y, lowEnd.x, lowEnd.y);
  } else {
    SetLeg(c->legA, lowEnd.x, lowEnd.y, lowStart.x, lowStart.y);
    SetLeg(c->legB, run.left, y, tip.x, tip.y);
  }
  c->legALength = Length(c->legA);
  c->legBLength = Length(c->legB);
  // The open end: where the shorter of the two legs ends.
  const int open = crescendo ? std::min(last, lowEnd.x) : std::max(run.left, lowEnd.x);
  if ((crescendo ? open - tip.x : tip.x - open) < kMinLegHeads * W) return false;
  const int upper = crescendo ? c->LegAYAt(open) : c->LegBYAt(open);
  const int lower = crescendo ? c->LegBYAt(open) : c->LegAYAt(open);
  if (lower - upper < kMinOpeningSpacings * S) return false;
  c->rect = crescendo ? Rect{tip.x, upper, open, lower} : Rect{open, upper, tip.x, lower};
  c->kind = crescendo ? kSymbolCrescendo : kSymbolDecrescendo;
  if (c->AssignStaff(loc, loc.staffIndex, loc.staffCount)) return false;
  if (!LegsAlike(*c, W)) return false;
  // The wedge test scans from the open end: at the right of a crescendo, the left of a
  // decrescendo.
  if (!(crescendo ? c->TestWedgeFromRight(loc) : c->TestWedgeFromLeft(loc))) return false;
  // The rows of a crescendo's upper leg beyond a shorter lower leg lead to the same hairpin
  // again: it is kept once, as a decrescendo met again from another run is.
  for (const auto& e : loc.curves)
    if (e && e->IsSameAs(*c)) return true;
  loc.curves.push_back(std::move(c));
  return true;
}

}  // namespace vuvoze
