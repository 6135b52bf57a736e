// Ties and slurs found from the run at their apex: both branches followed to their ends, the
// arc measured and tested, joined to a piece of it found before, or kept as a new candidate.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "recognition/classifiers/line_symbol_classifiers.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"

namespace vuvoze {

namespace {

// An arc rises at least this share of a line spacing over its higher end (outer edges: an
// engraved tie in a space or on a line rises less than half a spacing).
constexpr double kMinRiseSpacings = 0.3;
// Pieces of one arc inside a staff join when their ends meet within a line spacing across and
// this many head widths along.
constexpr double kJoinReachHeads = 1.5;

// A branch is followed over white gaps of at most this many columns; it crosses a stem or head
// (a column run longer than this share of a line spacing) for at most a head width.
constexpr int kMaxGapColumns = 3;
constexpr double kCrossingSpacings = 0.9;
// A stroke joined to a staff line reaches at most this share of a line spacing beyond it (more
// is a note head on the line).
constexpr double kMaxStrokeSpacings = 0.25;
// A stroke stays hidden in a staff line it crosses at a shallow slope for at most this many
// line spacings along (a slur's thin end falling a pixel in six columns: two).
constexpr double kMaxHiddenSpacings = 2.5;

bool IsArc(const CCurveTrace& c) { return c.kind == kSymbolTie || c.kind == kSymbolSlur; }

// The arc's line spacing: what a note head is high.
int Spacing(const CLineLocalizer& loc) { return std::max(1, loc.currentEntry ? loc.currentEntry->spacing : 1); }

// How thick a stroke joined to a staff line may show beyond it.
int MaxStroke(const CLineLocalizer& loc) { return std::max(2, int(kMaxStrokeSpacings * Spacing(loc))); }

// The thickness of the stroke at the apex: the far end of the first thin column run met from
// either end of the run, the farther of the two (below: the nearer edge upward).
int ApexEdge(const CLineLocalizer& loc, const Rect& run, bool below) {
  const int n = Spacing(loc), y = run.top;
  int edge = y;
  auto scan = [&](int from, int to, int step) {
    for (int x = from; x != to; x += step) {
      const LineRun c = ColumnRunThrough(*loc.page, x, y);
      if (c.black && c.end - c.start < n) {
        edge = below ? std::min(edge, c.start) : std::max(edge, c.end - 1);
        return;
      }
    }
  };
  scan(run.left, run.right, 1);
  scan(run.right - 1, run.left - 1, -1);
  return edge;
}

// True when some tie or slur already found takes the candidate up.
bool IsInsideTieOrSlur(CLineLocalizer& loc, const CCurveTrace& c) {
  for (auto& e : loc.curves)
    if (e && IsArc(*e) && c.MergeInto(*e)) return true;
  return false;
}

// A piece of an arc inside the staff: joined to an arc whose end it meets; true when taken up.
bool MergeWithCurve(CLineLocalizer& loc, const CCurveTrace& c) {
  if (IsInsideTieOrSlur(loc, c)) return true;
  const int n = Spacing(loc);
  const double reach = kJoinReachHeads * loc.openHeadWidth.mean;
  for (auto& e : loc.curves) {
    if (!e || !IsArc(*e) || e->below != c.below) continue;
    if (std::abs(e->ends[1] - c.ends[3]) < n && std::abs(e->ends[0] - c.ends[2]) < reach) {
      e->ends[0] = c.ends[0];
      e->ends[1] = c.ends[1];
      e->rect.left = std::min(e->rect.left, c.rect.left);
    } else if (std::abs(e->ends[3] - c.ends[1]) < n && std::abs(e->ends[2] - c.ends[0]) < reach) {
      e->ends[2] = c.ends[2];
      e->ends[3] = c.ends[3];
      e->rect.right = std::max(e->rect.right, c.rect.right);
    } else {
      continue;
    }
    e->rect.top = std::min(e->rect.top, c.rect.top);
    e->rect.bottom = std::max(e->rect.bottom, c.rect.bottom);
    e->UpdateArcBox();
    return true;
  }
  return false;
}

bool FindArc(CLineLocalizer& loc, const Rect& run, bool below, bool inStaff) {
  if (inStaff && !loc.IsFreeOfTallRuns(run.left, run.right, run.top)) return false;
  auto c = std::make_unique<CCurveTrace>();
  if (!TraceArcCandidate(loc, run, below, inStaff, c.get())) return false;
  if (inStaff) {
    if (MergeWithCurve(loc, *c)) return true;
    if (c->IsRejected(loc)) return false;
  } else {
    if (loc.findTriplets && TryCurvedTupletBracket(loc, run, *c)) return true;
    if (IsInsideTieOrSlur(loc, *c) || c->IsRejected(loc) || loc.HasTallRunsAlongEdge(*c)) return false;
  }
  loc.curves.push_back(std::move(c));
  return true;
}

// Whether the column run [start, end) at x is a staff line alone.
bool IsStaffLineOnly(const CLineLocalizer& loc, int x, int start, int end) {
  const int spacing = Spacing(loc);
  const int thick = std::max(2, spacing / 5) + 1;
  if (end - start > thick) return false;
  int32_t lines[6] = {x, 0, 0, 0, 0, 0};
  GetStaffLinesAt(lines, loc.currentEntry);
  const int t = (spacing / 5 + 2) / 2;
  for (int l = 1; l <= 5; ++l) {
    if (start - t > lines[l] || lines[l] > end - 1 + t) continue;
    if (lines[l] >= start && lines[l] < end) return true;
    // Near the line but not on it: a stroke passing close by is no line when the line itself
    // is a run of its own.
    const LineRun line = ColumnRunThrough(*loc.page, x, lines[l]);
    if (!line.black || (line.start <= start && line.end >= end)) return true;
  }
  return false;
}

// A column run [start, end) at x that starts on a staff line (ends on one, below) and reaches
// beyond it: how many rows it reaches past the line's far side (0 when it ends in the line),
// with that side in *far; -1 when it starts on no line.
int PastLine(const CLineLocalizer& loc, int x, const LineRun& run, bool below, int* far) {
  int32_t lines[6] = {x, 0, 0, 0, 0, 0};
  GetStaffLinesAt(lines, loc.currentEntry);
  const int t = (Spacing(loc) / 5 + 2) / 2;
  for (int l = 1; l <= 5; ++l) {
    const int top = lines[l] - t, bottom = lines[l] + t;
    if (!below && run.start >= top && run.start <= bottom) {
      *far = bottom;
      return std::max(0, run.end - 1 - bottom);
    }
    if (below && run.end - 1 >= top && run.end - 1 <= bottom) {
      *far = top;
      return std::max(0, top - run.start);
    }
  }
  return -1;
}

// The outer edge of the arc's stroke in the column run at x. Where the stroke runs through a
// staff line it is joined to it, and the run's edge is the line's: when the run starts on a line
// and a stroke reaches beyond it, the stroke's edge is hidden in the line and lies at least at
// its far side.
int StrokeEdge(const CLineLocalizer& loc, int x, const LineRun& run, bool below) {
  int far = 0;
  const int past = PastLine(loc, x, run, below, &far);
  if (past > 0 && past <= MaxStroke(loc)) return below ? far - 1 : far + 1;
  return below ? run.end - 1 : run.start;
}

// How far beyond y (away from the apex) the middle of the staff line lies that the edge at y
// touches, or 0 when it touches none.
int LineAhead(const CLineLocalizer& loc, int x, int y, bool below) {
  int32_t lines[6] = {x, 0, 0, 0, 0, 0};
  GetStaffLinesAt(lines, loc.currentEntry);
  const int t = (Spacing(loc) / 5 + 2) / 2;
  for (int l = 1; l <= 5; ++l) {
    const int d = below ? y - lines[l] : lines[l] - y;
    if (d > 0 && d <= 2 * t) return d;
  }
  return 0;
}

// The row of the arc's apex: the run's, or the staff line the arc runs into beyond it on its
// outer side (the rows on a line are never offered, so an apex merged with one is hidden).
int HiddenApex(const CLineLocalizer& loc, const Rect& run, bool below) {
  const int y = run.top, n = Spacing(loc);
  int32_t lines[6] = {(run.left + run.right) / 2, 0, 0, 0, 0, 0};
  GetStaffLinesAt(lines, loc.currentEntry);
  const LineRun c = ColumnRunThrough(*loc.page, lines[0], y);
  if (!c.black) return y;
  for (int k = 1; k <= 5; ++k) {
    const int d = below ? lines[k] - y : y - lines[k];
    if (d > 0 && d <= n / 2 && (below ? c.end - 1 >= lines[k] : c.start <= lines[k])) return lines[k];
  }
  return y;
}

}  // namespace

TracePoint FollowArcBranch(const CLineLocalizer& loc, TracePoint start, int dx, bool below) {
  // Column by column along the arc's outer edge (its top on an arc that bulges upward), which
  // moves only away from the apex and steepens smoothly: a head, stem or beam met on the way
  // holds it, a staff line crossed leaves it alone, a jump ends the branch as a gap does. A
  // stroke that enters a staff line at a shallow slope is hidden in it for some columns before
  // it comes out on the other side.
  const CRecogPage& page = *loc.page;
  const int spacing = Spacing(loc), dy = below ? -1 : 1;
  const int crossing = std::max(2, int(kCrossingSpacings * spacing)), maxCross = std::max(2, loc.openHeadWidth.mean);
  const int maxHidden = std::max(2, int(kMaxHiddenSpacings * spacing));
  TracePoint last = start;
  TracePoint entered = start;
  int y = start.y, gap = 0, crossed = 0, step = 0, hidden = 0, lineY = 0;
  const int emergeColumns = std::max(1, loc.openHeadWidth.mean / 2);
  int emerging = 0;
  for (int x = start.x + dx; x >= 0 && x < page.Width(); x += dx) {
    // How far the edge may move from one column to the next; at least into the staff line
    // that it touches.
    int reach = std::max(2, 2 * step + 1) * (gap + 1);
    const int line = LineAhead(loc, x, y, below);
    if (line > 0) reach = std::max(reach, line);
    LineRun found{false, 0, 0};
    bool onLine = false;
    for (int k = -1; k <= reach && !found.black; ++k) {
      const int yy = y + k * dy;
      if (yy < 0 || yy >= page.Height()) break;
      const LineRun c = ColumnRunThrough(page, x, yy);
      if (!c.black) continue;
      if (IsStaffLineOnly(loc, x, c.start, c.end)) {
        // Beyond the line: the arc may go on on its other side.
        const int past = below ? yy - c.start : c.end - 1 - yy;
        reach += past + 1;
        k += past;
        onLine = true;
        continue;
      }
      found = c;
    }
    if (!found.black) {
      if (onLine && line > 0 && ++hidden <= maxHidden) {
        if (hidden == 1) {
          lineY = y + line * dy;
          entered = last;
        }
        continue;
      }
      if (++gap > kMaxGapColumns) break;
      continue;
    }
    if (hidden > 0 || emerging > 0) {
      int far = 0;
      const int past = PastLine(loc, x, found, below, &far);
      // Out of a line the stroke goes on beyond it; a stroke on its near side is another's. A
      // run from the line that is more than the line but ends within the band a line may fill
      // is the stroke showing on the far side of a thickened line.
      if (hidden > 0 && past != 0 && (StrokeEdge(loc, x, found, below) - lineY) * dy <= 0) {
        if (++gap > kMaxGapColumns) break;
        continue;
      }
      // For half a head's width after it leaves the line it stays thin: what grows out of the
      // line is a head on it, and the branch ended where it went into the line.
      if ((past >= 0 ? past : found.end - found.start) > MaxStroke(loc)) return entered;
      emerging = hidden > 0 ? emergeColumns : emerging - 1;
    }
    if (found.end - found.start > crossing) {
      if (++crossed > maxCross) break;
      continue;
    }
    const int edge = StrokeEdge(loc, x, found, below);
    const int moved = std::max(0, (edge - y) * dy);
    step = moved / (gap + hidden + 1);
    gap = crossed = hidden = 0;
    y += moved * dy;
    last = {x, y};
  }
  return last;
}

int StaffStepAt(const StaveEntry& entry, int x, int y) {
  int32_t lines[6] = {x, 0, 0, 0, 0, 0};
  GetStaffLinesAt(lines, &entry);
  const int top = lines[1], h = lines[5] - lines[1];
  const int u = std::max(1, (h + 4) / 8);
  const int d = h - (y - top);
  return 128 + (d >= 0 ? (d + u / 2) / u : (d - u / 2) / u);
}

bool TraceArcCandidate(const CLineLocalizer& loc, const Rect& run, bool below, bool inStaff, CCurveTrace* out) {
  if (!loc.page || !loc.currentEntry || run.right <= run.left) return false;
  const int y = run.top, n = Spacing(loc);
  TracePoint l = FollowArcBranch(loc, {run.left, y}, -1, below);
  TracePoint r = FollowArcBranch(loc, {run.right - 1, y}, 1, below);
  if (l.x >= run.left) l = {run.left, y};
  if (r.x <= run.right - 1) r = {run.right - 1, y};
  const int apex = HiddenApex(loc, run, below);
  const int dropL = below ? apex - l.y : l.y - apex, dropR = below ? apex - r.y : r.y - apex;
  if (kMinRiseSpacings * n > std::max(dropL, dropR)) return false;
  const int span = r.x - l.x;
  if (!(span <= loc.page->Width() / 2 || std::min(dropL, dropR) >= n)) return false;
  if (run.left + span - (run.right - 1) < loc.minRunLength) return false;

  CCurveTrace& c = *out;
  const int edge = ApexEdge(loc, run, below);
  c.rect = below ? Rect{run.left, edge, run.right, y} : Rect{run.left, y, run.right, edge};
  c.kind = std::abs(l.y - r.y) < n ? kSymbolTie : kSymbolSlur;
  c.ends[0] = l.x;
  c.ends[1] = l.y;
  c.ends[2] = r.x;
  c.ends[3] = r.y;
  c.below = below ? 1 : 0;
  c.arcBox = below ? Rect{l.x, std::min(l.y, r.y), r.x, y} : Rect{l.x, y, r.x, std::max(l.y, r.y)};
  c.staff = loc.staffIndex;
  if (!inStaff) {
    // An arc whose apex lies beyond the staff's outer line on the far side belongs to the
    // neighbouring staff.
    if (!below && edge > loc.BottomLineAt(run.left)) c.staff = std::min(loc.staffIndex + 1, loc.staffCount - 1);
    if (below && edge < loc.TopLineAt(run.left)) c.staff = std::max(loc.staffIndex - 1, 0);
  }
  return true;
}

bool CLineSymbolClassifiers::FindArcInStaff(CLineLocalizer& loc, const Rect& run, bool firstPass) {
  return FindArc(loc, run, !firstPass, true);
}

bool CLineSymbolClassifiers::FindArcOutsideStaff(CLineLocalizer& loc, const Rect& run, bool firstPass) {
  return FindArc(loc, run, !firstPass, false);
}

}  // namespace vuvoze
