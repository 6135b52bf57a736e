// Triplet brackets: straight brackets with hooks at their ends and a 3 in a gap of the line or
// beside it, curved brackets (arcs) with a 3 inside the curve, and beamed groups of three stems
// with a 3 beside the beam (or, with the Implied option, without one). Found only with the
// Triplets option; a bracket with both ends is written as a triplet over the stems it spans.
//
// Sizes: H the staff height, W its mean open-head width, N the beam thickness, S the line
// spacing, G the staff's column level.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "recognition/classifiers/line_symbol_classifiers.h"
#include "recognition/classifiers/sign_profiles.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"

namespace vuvoze {

namespace {

// A half of a bracket followed from a run shorter than a head (a row of a sloped half, or a
// short level one: over two notes set close, 18 to 20 pixels at 300 dpi, head width 26) is at
// least this share of a head width long.
constexpr double kMinShortHalfHeads = 0.6;
// Its number stands within this many head widths beyond its end without a hook (a gap of 37
// pixels between halves at 300 dpi, head width 26, the 3 18 pixels wide in its middle).
constexpr double kShortHalfGapHeads = 1.2;
// A bracket's hooks stand within this share of a head width of its ends.
constexpr double kHookPartHeads = 0.3;
// Between the hooks no column run may be longer than this share of the column level (a stem).
constexpr double kMaxMiddleColumnLevels = 0.6;
// A hook is longer than 8 pixels at 300 dpi (a page scanned coarser prints the same hook in
// fewer pixels: the length in inches counts) and at most this share of the column level.
constexpr int kMinHookPixels = 8;
constexpr int kMinHookPixelsDpi = 300;
constexpr double kMaxHookLevels = 1.5;
// A staff line's modelled middle row may stand off the line's true middle by this many rows.
constexpr int kStaffLineModelRows = 1;
// Rows of a staff line around its middle that no row is within: none is a staff line's.
constexpr int kNoStaffRows = -1;
// The number beside a bracket's line starts this share of a line spacing (plus two pixels)
// from the line.
constexpr int kNumberGapSpacingDiv = 5;
constexpr int kNumberGapPixels = 2;
// Halves of one bracket lie within this many head widths of each other, their middles within
// this many beam thicknesses across.
constexpr int kJoinGapHeads = 3;
constexpr int kJoinAcrossBeams = 2;
// A curved bracket's apex run is at most this many head widths long (72 pixels at 300 dpi, 48 at
// 200: a page scanned turned and set straight again flattens a triplet's curve, 7 head widths
// wide, to a bottom run of 2.7), its arc at most this many wide; its ends reach this many head
// widths (2.5 when the arc's side is short) past the arc.
constexpr int kCurvedApexHeads = 3;
constexpr int kCurvedWidthHeads = 10;
constexpr double kCurvedShortSideReach = 2.5;
// A 3 whose box covers this share of a recognised note head's box is (mostly) that head: a
// tuplet number stands clear of the heads.
constexpr double kThreeOnHeadShare = 0.25;
// The number is looked for within this many column levels of a beam or an arc's apex.
constexpr int kNumberReachLevels = 2;
// Read from the pieces thin print leaves of it, a beamed triplet's number is sought within this
// many line spacings beyond the beam's row, the reading itself looking 0.75 spacing further (the
// foot of an italic 3 under a beam reaching into the staff stands up to 2.9 spacings under that
// row: 55 pixels at 300 dpi, spacing 19), and a head width either side of the beam's middle (an
// italic 3 leans right of the middle, its pieces reaching the edge of a box one head wide
// there). Its middle stands within this share of a head width of the beam's middle (4 to 5
// pixels off at 300 dpi, head width 24; 2 to 3 at 200 dpi, head width 16).
constexpr double kBrokenBeamNumberSpacings = 2.5;
constexpr double kBrokenBeamNumberOffHeads = 0.35;
// A bracket's line lying on the staff's bottom line, merged with it, has its rows within this
// many line spacings of the line's middle, on the staff's side (4 to 5 rows at 300 dpi, spacing
// 19, clean and heavier; 3 at 200 dpi, spacing 12).
constexpr double kOnLineSpacings = 0.4;
// Such a line stands at least this many rows above the staff line's own rows.
constexpr int kOnLineBracketRows = 2;

int Level(const CLineLocalizer& loc) { return loc.currentEntry ? loc.currentEntry->level : 0; }
int Spacing(const CLineLocalizer& loc) { return loc.currentEntry ? loc.currentEntry->spacing : 0; }

bool Intersects(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool IsComplete(const CLineCandidate& b) { return !b.leftEnd.IsEmpty() && !b.rightEnd.IsEmpty(); }

bool MeetsCompleteBracket(const CLineLocalizer& loc, const Rect& r) {
  for (const auto& b : loc.brackets)
    if (b && IsComplete(*b) && Intersects(b->rect, r)) return true;
  return false;
}

bool MeetsOtherCompleteBracket(const CLineLocalizer& loc, const CLineCandidate& c) {
  for (const auto& b : loc.brackets)
    if (b && b.get() != &c && IsComplete(*b) && Intersects(b->rect, c.rect)) return true;
  return false;
}

// A filled head, thinned or thickened, can pass for a 3; a number that is largely a head the
// page read makes no tuplet of the notes around it.
bool ClearOfHeads(const CLineLocalizer& loc, const Rect& digit) {
  return !loc.Source() || loc.Source()->HeadShareCovered(digit) < kThreeOnHeadShare;
}

// `gap`: the box is the gap between a bracket's two halves (or the room beyond a curve's apex),
// whose 3 may be read from the pieces thin print leaves of it.
bool HoldsThree(const CLineLocalizer& loc, Rect box, int side, bool gap = false) {
  const Rect gapBox = box;
  bool got = !box.IsEmpty() && loc.IsTupletThree(box, side > 0 ? 1 : 0, true, false) != 0;
  if (!got && gap) got = loc.IsBrokenTupletThree(gapBox, &box);
  return got && ClearOfHeads(loc, box);
}

// The 3 of a beamed triplet read from the pieces thin print leaves of it, beyond the beam's row
// `edge` (side 1: under the beam, -1: over it) about its middle column xm. The pieces lie wholly
// beyond that row (ink on the stems' side is no part of the number), centred on the beam. A
// stem's end or a staff line running out of the search box is left out by the reading itself.
// `digit` becomes the number's box.
bool HoldsBrokenBeamThree(const CLineLocalizer& loc, int xm, int edge, int side, Rect* digit) {
  const int W = loc.openHeadWidth.mean, span = int(std::lround(kBrokenBeamNumberSpacings * Spacing(loc)));
  if (span <= 0 || W <= 0) return false;
  const Rect window = side > 0 ? Rect{xm - W, edge, xm + W, edge + span} : Rect{xm - W, edge - span, xm + W, edge};
  Rect found;
  if (!loc.IsBrokenTupletThree(window, &found)) return false;
  if (side > 0 ? found.top <= edge : found.bottom >= edge) return false;
  if (std::abs(found.left + found.right - 2 * xm) > 2 * kBrokenBeamNumberOffHeads * W) return false;
  if (!ClearOfHeads(loc, found)) return false;
  *digit = found;
  return true;
}

// The longest hook at the columns [from, to) of a line found on row y: in every column, the
// black run through the line (within `slack` rows of y, as a sloped line drifts from its row)
// measured from the line's row in that column, the row nearest y whose row run goes on along
// the line for `along` columns (`inward` 1: to the right, -1: to the left), so that neither
// the hook's own rows nor a staff line it crosses is taken for the line. The rows of the
// staff's top and bottom lines (within `staffRows` of their middle) are never the line: an end
// that touches a staff line, or runs out of one, has no hook there, while a hook that reaches
// the staff line is measured up to the line's far edge. Its length, and 1 when it reaches up,
// -1 down.
struct Hook {
  int length = 0;
  int direction = 0;
};
Hook LongestHook(const CLineLocalizer& loc, int from, int to, int y, int inward, int along, int slack, int staffRows) {
  Hook h;
  const CRecogPage& page = *loc.page;
  for (int x = std::max(from, 0); x < to && x < page.Width(); ++x) {
    LineRun c = ColumnRunThrough(page, x, y);
    for (int d = 1; d <= slack && !c.black; ++d) {
      if (y - d >= 0) c = ColumnRunThrough(page, x, y - d);
      if (!c.black && y + d < page.Height()) c = ColumnRunThrough(page, x, y + d);
    }
    if (!c.black) continue;
    const int top = loc.TopLineAt(x), bottom = loc.BottomLineAt(x);
    auto onStaffLine = [&](int r) { return std::abs(r - top) <= staffRows || std::abs(r - bottom) <= staffRows; };
    auto goesOn = [&](int r) {
      const LineRun run = RowRunThrough(page, x, r);
      return run.black && (inward > 0 ? run.end >= x + along : run.start <= x - along) && !onStaffLine(r);
    };
    int line = -1;
    for (int r = c.start; r < c.end; ++r)
      if (goesOn(r) && (line < 0 || std::abs(r - y) < std::abs(line - y))) line = r;
    if (line < 0) continue;
    // The line's rows in this column: a hook is measured from the line's far edge, so that a
    // thick line, or a sloped one met at its near edge only, does not shorten it.
    int first = line, last = line;
    while (first > c.start && goesOn(first - 1)) --first;
    while (last + 1 < c.end && goesOn(last + 1)) ++last;
    // Beyond the line nothing but a staff line's rows: no hook on that side.
    auto staffAlone = [&](int begin, int end) {
      if (begin >= end) return false;
      for (int r = begin; r < end; ++r)
        if (!onStaffLine(r)) return false;
      return true;
    };
    const int up = staffAlone(c.start, first) ? 0 : last - c.start;
    const int down = staffAlone(last + 1, c.end) ? 0 : c.end - 1 - first;
    const int reach = std::max(up, down);
    if (reach > h.length) {
      h.length = reach;
      h.direction = up > down ? 1 : -1;
    }
  }
  return h;
}

bool OutsideStaff(const CLineLocalizer& loc, const Rect& run) {
  const int top = loc.TopLineAt((run.left + run.right) / 2);
  return run.top < top || run.top > top + loc.referenceHeight;
}

// A run inside the staff within kOnLineSpacings of its bottom line: the line of a bracket under
// the notes lying on that line, merged with it. (Over the notes, brackets stand clear of the
// top line.)
bool OnBottomLine(const CLineLocalizer& loc, const Rect& run) {
  const int bottom = loc.BottomLineAt((run.left + run.right) / 2);
  return run.top < bottom && bottom - run.top <= std::lround(kOnLineSpacings * Spacing(loc));
}

// The columns either side of `run` (on row y) whose ink through that row stands at least
// kOnLineBracketRows above the staff's bottom line (half `thickness` above its middle) and
// reaches down into it: a bracket's line lying on the staff line. On a page turned a little the
// line steps from row to row, each of its rows a short run; followed as a stroke, it would run
// on along the staff line.
Rect AlongBottomLine(const CLineLocalizer& loc, Rect run, int thickness) {
  const CRecogPage& page = *loc.page;
  // Whether column x holds the line near row `row`; `row` then follows the line's top.
  auto onTheLine = [&](int x, int& row) {
    for (const int r : {row, row - 1, row + 1}) {
      if (r < 0 || r >= page.Height()) continue;
      const LineRun c = ColumnRunThrough(page, x, r);
      const int lineTop = loc.BottomLineAt(x) - thickness / 2;
      if (c.black && lineTop - c.start >= kOnLineBracketRows && c.end > lineTop) {
        row = std::max(r, c.start);
        return true;
      }
    }
    return false;
  };
  for (int row = run.top; run.left > 0 && onTheLine(run.left - 1, row);) --run.left;
  for (int row = run.top; run.right < page.Width() && onTheLine(run.right, row);) ++run.right;
  return run;
}

}  // namespace

bool CLineCandidate::JoinHalf(CLineCandidate& half, CLineLocalizer& loc) {
  if (half.side != side) return false;
  if (std::abs((rect.top + rect.bottom) / 2 - (half.rect.top + half.rect.bottom) / 2) >=
      kJoinAcrossBeams * loc.beamThickness.mean)
    return false;
  const int gap = std::max(rect.left, half.rect.left) - std::min(rect.right, half.rect.right);
  if (gap >= kJoinGapHeads * loc.openHeadWidth.mean) return false;
  const Rect before = rect;
  const int middle = (rect.left + rect.right) / 2, halfMiddle = (half.rect.left + half.rect.right) / 2;
  Rect* taken = nullptr;
  if (leftEnd.IsEmpty() && half.rightEnd.IsEmpty() && halfMiddle < middle) {
    SetLeftEnd(half.leftEnd.left, half.leftEnd.top, half.leftEnd.right, half.leftEnd.bottom);
    taken = &leftEnd;
  } else if (rightEnd.IsEmpty() && half.leftEnd.IsEmpty() && halfMiddle > middle) {
    SetRightEnd(half.rightEnd.left, half.rightEnd.top, half.rightEnd.right, half.rightEnd.bottom);
    taken = &rightEnd;
  }
  if (!taken) return false;
  if (HoldsThree(loc, GetInnerArea(0), side, true)) return true;
  // No number between the halves: both stay as they were.
  *taken = Rect{};
  rect = before;
  return false;
}

bool FindTupletBracket(CLineLocalizer& loc, const Rect& found) {
  if (!loc.page || !loc.currentEntry) return false;
  const bool onLine = !OutsideStaff(loc, found);
  if (onLine && !OnBottomLine(loc, found)) return false;
  const int W = loc.openHeadWidth.mean, G = Level(loc), S = Spacing(loc), y = found.top;
  // A shorter run is a row of a sloped line, followed along its stroke below.
  const bool shortRun = found.right - found.left < W;
  if (shortRun && onLine) return false;
  // The other rows of a bracket's line (as thick as a beam at most) are part of it.
  const int N = loc.beamThickness.mean;
  for (const auto& e : loc.brackets)
    if (e && y >= e->rect.top - N && y <= e->rect.bottom + N && found.left < e->rect.right && found.right > e->rect.left)
      return false;
  const int thickness = StaffLineThickness(*loc.page, *loc.currentEntry);
  const Rect run = onLine ? AlongBottomLine(loc, found, thickness) : loc.ExtendAlongStrokes(found, false, nullptr);
  if (shortRun && run.right - run.left < kMinShortHalfHeads * W) return false;
  // A sloped stroke steps across rows: a half, or a whole bracket, found from another of its rows
  // is this one.
  if (shortRun)
    for (const auto& e : loc.brackets)
      if (e && run.left < e->rect.right && run.right > e->rect.left && y >= e->rect.top - G && y <= e->rect.bottom + G)
        return false;
  const int part = int(kHookPartHeads * W);
  // A staff line's rows: half its thickness either side of its middle, and a row for the
  // line model's rounding.
  const int staffRows = thickness / 2 + kStaffLineModelRows;
  // A line lying on a staff line is one stroke with it: its hooks reach to the staff line's far
  // edge.
  const int hookStaffRows = onLine ? kNoStaffRows : staffRows;
  const Hook left = LongestHook(loc, run.left, run.left + part, y, 1, part, G, hookStaffRows);
  const Hook right = LongestHook(loc, run.right - part, run.right, y, -1, part, G, hookStaffRows);
  for (int x = run.left + part; x < run.right - part; ++x) {
    const LineRun c = ColumnRunThrough(*loc.page, x, y);
    if (c.black && c.end - c.start > kMaxMiddleColumnLevels * G) return false;
  }
  const int longer = std::max(left.length, right.length);
  if (longer > kMaxHookLevels * G || longer * kMinHookPixelsDpi <= kMinHookPixels * loc.page->m_nRecogDpi)
    return false;

  auto c = std::make_unique<CLineCandidate>();
  const int o = left.length, b = right.length;
  if (2 * o >= b && 2 * b >= o) {
    // A short stroke hooked at both ends is a grid's cell or a letter's, no bracket.
    if (shortRun) return false;
    // Both hooks: the number stands beside the line, between them.
    // On the staff line the hooks reach up to the notes, into the staff.
    if (left.direction != right.direction || (onLine && left.direction < 0)) return false;
    c->side = left.direction;
    const int top = c->side > 0 ? y - longer : y, bottom = c->side > 0 ? y : y + longer;
    const int xm = (run.left + run.right) / 2;
    const int near = S / kNumberGapSpacingDiv + kNumberGapPixels;
    const Rect box = c->side > 0 ? Rect{xm - W / 2, y - 2 * longer, xm + W / 2, y - near}
                                 : Rect{xm - W / 2, y + near, xm + W / 2, y + 2 * longer};
    if (!HoldsThree(loc, box, c->side) || MeetsCompleteBracket(loc, box)) return false;
    c->SetLeftEnd(run.left, top, box.left, bottom);
    c->SetRightEnd(box.right, top, run.right, bottom);
  } else {
    // One hook: half a bracket, broken by its number.
    const Hook& hook = o > b ? left : right;
    if (onLine && hook.direction < 0) return false;
    c->side = hook.direction;
    const int top = c->side > 0 ? y - hook.length : y, bottom = c->side > 0 ? y : y + hook.length;
    if (o > b)
      c->SetLeftEnd(run.left, top, run.right, bottom);
    else
      c->SetRightEnd(run.left, top, run.right, bottom);
    // Followed from a short run, a stroke with a hook at one end may be a digit's foot and
    // bowl: a half of a bracket has its number beyond the other end.
    if (shortRun && !HoldsThree(loc, c->GetInnerArea(int(std::lround(kShortHalfGapHeads * W))), c->side, true))
      return false;
    c->shortHalf = shortRun;
  }
  // Hooks pointing at a staff beyond the line give that staff.
  int staff = loc.staffIndex;
  if (c->side > 0 && y < loc.TopLineAt(run.left)) --staff;
  if (c->side < 0 && y > loc.BottomLineAt(run.left)) ++staff;
  c->SetStaff(staff, loc.staffCount);
  if (!IsComplete(*c)) {
    // The other half lies across the number's gap: within reach, not touching, and on a sloped
    // bracket higher or lower by as much as the halves may differ across.
    const int reach = kJoinGapHeads * W, across = kJoinAcrossBeams * N;
    const Rect wide{c->rect.left - reach, c->rect.top - across, c->rect.right + reach, c->rect.bottom + across};
    for (auto& e : loc.brackets)
      if (e && !IsComplete(*e) && Intersects(e->rect, wide) && e->JoinHalf(*c, loc)) return false;
  }
  loc.brackets.push_back(std::move(c));
  return false;
}

bool TryCurvedTupletBracket(CLineLocalizer& loc, const Rect& apex, const CCurveTrace& arc) {
  if (!loc.page || !loc.currentEntry) return false;
  const int W = loc.openHeadWidth.mean, G = Level(loc);
  if (apex.right - apex.left > kCurvedApexHeads * W) return false;
  const bool below = arc.below != 0;  // the apex at the bottom: the 3 above it, inside
  const int reachNumber = kNumberReachLevels * G;
  Rect box = below ? Rect{apex.left, arc.rect.top - reachNumber, apex.right, arc.rect.top}
                   : Rect{apex.left, arc.rect.bottom, apex.right, arc.rect.bottom + reachNumber};
  if (!HoldsThree(loc, box, below ? 1 : -1)) {
    // Some engravers print the number outside the curve, beyond its apex, where a sloping
    // curve's lowest (highest) run may stand off the number's middle by half a head. A 3 that
    // thin print broke into hairline pieces is read from them there, as between a bracket's halves.
    const int l = apex.left - W / 2, r = apex.right + W / 2;
    box = below ? Rect{l, apex.bottom + 1, r, apex.bottom + 1 + reachNumber}
                : Rect{l, apex.top - reachNumber, r, apex.top};
    if (!HoldsThree(loc, box, below ? 1 : -1, true)) return false;
  }
  const int xm = (box.left + box.right) / 2, ym = (box.top + box.bottom) / 2;
  if (below ? ym <= loc.BottomLineAt(xm) : ym >= loc.TopLineAt(xm)) return false;
  if (arc.arcBox.right - arc.arcBox.left > kCurvedWidthHeads * W) return false;
  auto c = std::make_unique<CLineCandidate>();
  c->side = below ? 1 : -1;
  c->SetStaff(arc.staff, loc.staffCount);
  const int t = (loc.BottomLineAt(xm) - loc.TopLineAt(xm)) / 4;
  auto reach = [&](int side) { return side < t ? int(kCurvedShortSideReach * W) : W; };
  const int top = arc.arcBox.top, bottom = arc.arcBox.bottom;
  c->SetLeftEnd(arc.arcBox.left - reach(apex.left - arc.arcBox.left), top, apex.left, bottom);
  c->SetRightEnd(apex.right, top, arc.arcBox.right + reach(arc.arcBox.right - apex.right), bottom);
  if (!MeetsCompleteBracket(loc, c->rect)) loc.brackets.push_back(std::move(c));
  return true;
}

void FindBeamTriplets(CLineLocalizer& loc) {
  for (const LineBeam& beam : loc.beams) {
    if (beam.stems != 3 || loc.staffCount <= 0) continue;
    const int staff = std::clamp(beam.staff, 0, loc.staffCount - 1);
    loc.SelectStaff(staff);
    const int W = loc.openHeadWidth.mean, G = Level(loc);
    const int xm = (beam.left.x + beam.right.x) / 2;
    const int reach = kNumberReachLevels * G;
    Rect box = beam.below ? Rect{xm - W / 2, std::max(beam.left.y, beam.right.y), xm + W / 2, 0}
                          : Rect{xm - W / 2, 0, xm + W / 2, std::min(beam.left.y, beam.right.y)};
    if (beam.below)
      box.bottom = box.top + reach;
    else
      box.top = box.bottom - reach;
    const int side = beam.below ? 1 : -1;
    if (!loc.tripletsImplied && !HoldsThree(loc, box, side)) {
      // The number may stand beyond the staff the beam reaches into.
      const Rect nearBeam = box;
      if (beam.below && box.top < loc.BottomLineAt(xm))
        box = {box.left, loc.BottomLineAt(xm), box.right, loc.BottomLineAt(xm) + reach};
      else if (!beam.below && box.bottom > loc.TopLineAt(xm))
        box = {box.left, loc.TopLineAt(xm) - reach, box.right, loc.TopLineAt(xm)};
      if (!HoldsThree(loc, box, side)) {
        // Thin print breaks the number into pieces, read together beyond the beam.
        Rect digit;
        const int edge = beam.below ? nearBeam.top : nearBeam.bottom;
        if (!HoldsBrokenBeamThree(loc, xm, edge, side, &digit)) continue;
        // From the beam to the number's far side, as the box it was sought in.
        box = beam.below ? Rect{nearBeam.left, edge, nearBeam.right, digit.bottom}
                         : Rect{nearBeam.left, digit.top, nearBeam.right, edge};
      }
    }
    auto c = std::make_unique<CLineCandidate>();
    c->side = side;
    c->SetStaff(staff, loc.staffCount);
    c->SetLeftEnd(beam.left.x - (beam.below ? 0 : W / 2), box.top, box.left, box.bottom);
    c->SetRightEnd(box.right, box.top, beam.right.x + (beam.below ? W / 2 : 0), box.bottom);
    // A bracket read between the beam and its number (one lying on the staff line the number
    // stands beyond) is this triplet already.
    Rect span = c->rect;
    if (beam.below)
      span.top = std::min(span.top, std::max(beam.left.y, beam.right.y));
    else
      span.bottom = std::max(span.bottom, std::min(beam.left.y, beam.right.y));
    if (!MeetsCompleteBracket(loc, span)) loc.brackets.push_back(std::move(c));
  }
}

bool CLineSymbolClassifiers::FindTupletBracket(CLineLocalizer& loc, const Rect& run) {
  return vuvoze::FindTupletBracket(loc, run);
}

void CLineSymbolClassifiers::FinishBrackets(CLineLocalizer& loc) {
  for (auto& b : loc.brackets) {
    if (!b || IsComplete(*b) || b->staff < 0 || b->staff >= loc.staffCount) continue;
    // A short stroke with its hook may be a digit's or a letter's: unless its other half was
    // found, it is none.
    if (b->shortHalf) {
      b.reset();
      continue;
    }
    loc.SelectStaff(b->staff);
    b->CompleteBracket(loc);
    // Both halves of one bracket, neither taking the other in when found, each complete
    // themselves across the number: the one completed second is the same bracket again.
    if (IsComplete(*b) && MeetsOtherCompleteBracket(loc, *b)) b.reset();
  }
  std::erase(loc.brackets, nullptr);
  FindBeamTriplets(loc);
}

}  // namespace vuvoze
