// Tracers of thin strokes: hairpin legs and tie or slur arcs followed row by row along one
// edge of their row runs, carried through crossing objects (stems, heads, staff lines) along
// the stroke's own direction.

#include <cmath>
#include <cstdlib>

#include "recognition/classifiers/line_localizer.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

namespace {

// Two runs continue one another when an edge moved by at most this many pixels.
constexpr int kStallPixels = 1;
// An arc ends at a white gap reaching more than this many pixels past its tracked edge.
constexpr int kArcGapPixels = 3;
// An arc stops at a run wider than this many open-head widths near the free band's edge ...
constexpr int kArcWideRunHeads = 3;
// ... that is, within a fifth of the column level of it.
constexpr int kArcBandLevelShare = 5;
// A widening run stops a wide arc only within this many rows of the free band's edge.
constexpr int kArcBandRows = 2;
// A bridge counts when it carried the stroke at least this many rows and columns on.
constexpr int kBridgeMinStep = 2;

bool Near(int a, int b) { return std::abs(a - b) <= kStallPixels; }

// Watches a traced edge for a stall: runs that keep continuing one anchor run for more rows
// than the limit mean the stroke has run into an object, so the trace ends at the anchor.
struct StallWatch {
  LineRun anchor{false, 0, 0};
  bool haveAnchor = false;
  int stall = 0;
  int anchorRow = 0;

  // True when the trace has stalled; `out` is then the anchor's tracked edge.
  bool Stalled(const LineRun& run, const LineRun& prev, int prevRow, int limit, bool left, TracePoint& out) {
    if (!Near(run.start, prev.start) && !Near(run.end, prev.end)) return false;
    if (haveAnchor && (Near(run.start, anchor.start) || Near(run.end, anchor.end))) {
      if (++stall <= limit) return false;
      out = {left ? anchor.start : anchor.end - 1, anchorRow};
      return true;
    }
    anchor = prev;
    haveAnchor = true;
    anchorRow = prevRow;
    stall = 1;
    return false;
  }
};

}  // namespace

bool CLineLocalizer::TraceLeg(int x, int y, TracePoint& out, Walk walk, Edge edge) const {
  if (!page) return false;
  const LineRun start = RowRunThrough(*page, x, y);
  if (!start.black) return false;
  const int dir = walk == Walk::kUp ? -1 : 1;
  const bool left = edge == Edge::kLeft;
  // Only the upward right-edge walk counts a run exactly twice as wide as widening.
  const bool widenAtTwice = walk == Walk::kUp && !left;
  const int stallLimit = beamThickness.mean / 2;
  LineRun prev = start;
  int prevRow = y, tracked = x;
  StallWatch watch;
  for (int row = y; row >= 0 && row < page->Height(); row += dir) {
    const LineRun run = RowRunThrough(*page, tracked, row);
    if (!run.black) return true;
    const int width = run.end - run.start, prevWidth = prev.end - prev.start;
    if (widenAtTwice ? 2 * prevWidth <= width : 2 * prevWidth < width) {
      Bridge(prev.start, prevRow, out, {x, y}, true, walk, edge, false);
      return true;
    }
    if (watch.Stalled(run, prev, prevRow, stallLimit, left, out)) return true;
    out = {left ? run.start : run.end - 1, row};
    tracked = out.x;
    prev = run;
    prevRow = row;
  }
  return true;
}

bool CLineLocalizer::TraceArc(int x, int y, TracePoint& out, bool flag, Walk walk, Edge edge) const {
  if (!page) return false;
  int bandTop = 0, bandBottom = 0;
  GetFreeBand(x, y, &bandTop, &bandBottom);
  const int bandEdge = walk == Walk::kUp ? bandTop : bandBottom;
  const LineRun start = RowRunThrough(*page, x, y);
  if (!start.black) return false;
  const int dir = walk == Walk::kUp ? -1 : 1;
  const bool left = edge == Edge::kLeft;
  const int w = openHeadWidth.mean, stallLimit = beamThickness.mean / 2;
  const int level = currentEntry ? currentEntry->level : 0;
  LineRun prev = start;
  int prevRow = y, tracked = x;
  StallWatch watch;
  for (int i = y;; i += dir) {
    if (i < 0 || i >= page->Height()) return true;
    LineRun run = RowRunThrough(*page, tracked, i);
    if (!run.black) {
      // A small gap is jumped to the black run beyond it; a larger one ends the arc.
      if (left ? run.end - prev.start > kArcGapPixels : prev.end - run.start > kArcGapPixels) return true;
      if (left) {
        if (run.end >= page->Width()) return true;
        run = RowRunThrough(*page, run.end, i);
      } else {
        if (run.start <= 0) return true;
        run = RowRunThrough(*page, run.start - 1, i);
      }
      if (!run.black) return true;
    }
    const int width = run.end - run.start, prevWidth = prev.end - prev.start;
    const bool pastBand = walk == Walk::kUp ? i < bandEdge : i > bandEdge;
    bool stop = width > kArcWideRunHeads * w && (std::abs(bandEdge - i) < level / kArcBandLevelShare || pastBand);
    if (!stop) {
      const bool widening = left ? 2 * prevWidth < width : width >= 2 * prevWidth;
      stop = widening && (prevWidth < w || std::abs(bandEdge - i) < kArcBandRows);
    }
    if (stop) {
      Bridge(prev.start, prevRow, out, {x, y}, flag, walk, edge, true);
      return true;
    }
    if (watch.Stalled(run, prev, prevRow, stallLimit, left, out)) return true;
    out = {left ? run.start : run.end - 1, i};
    tracked = out.x;
    prev = run;
    prevRow = i;
  }
}

int CLineLocalizer::Bridge(int x, int b, TracePoint& out, TracePoint start, bool flag, Walk walk, Edge edge,
                           bool arc) const {
  const LineRun base = RowRunThrough(*page, x, b);
  if (!base.black) return 0;
  const int s = base.start, e = base.end, h = (s + e) / 2;
  const bool left = edge == Edge::kLeft, down = walk == Walk::kDown;

  // The entry column: its column run reaches past row b on the side the walk came from.
  const int step = left ? -1 : 1;
  int column = left ? e - 1 : s;
  LineRun entry{false, 0, 0};
  for (;; column += step) {
    if (left ? column < h : column > h) return 0;
    entry = ColumnRunThrough(*page, column, b);
    if (!entry.black) {
      if (!left) return 0;
      continue;
    }
    if (down ? entry.start < b : entry.end - 1 > b) break;
  }

  // The target: the far end of that column run, in the middle of its row run there.
  const int g = down ? entry.start : entry.end - 1;
  const LineRun far = RowRunThrough(*page, column, g);
  int tx = (far.start + far.end) / 2;
  if (flag && (left ? start.x < tx : start.x > tx) && RowRunThrough(*page, start.x, g).black) tx = start.x;
  // A target straight above or below the run's middle gives the stroke no direction.
  if (tx == h) return 0;

  // Along the line through (tx, g) and (h, b), beyond (h, b), while the pixels are black.
  const bool fromOtherPoint = down && !left;
  const double slope = fromOtherPoint ? double(g - b) / double(tx - h) : double(b - g) / double(h - tx);
  TracePoint last{h, b};
  for (int cx = h; cx >= 0 && cx < page->Width(); cx += step) {
    const int cy = fromOtherPoint ? b + int(std::trunc(slope * (cx - h))) : g + int(std::trunc(slope * (cx - tx)));
    if (cy < 0 || cy >= page->Height() || !RowRunThrough(*page, cx, cy).black) break;
    last = {cx, cy};
  }
  const bool rowsOn = down ? last.y - b >= kBridgeMinStep : b - last.y >= kBridgeMinStep;
  const bool columnsOn = left ? h - last.x >= kBridgeMinStep : last.x - h >= kBridgeMinStep;
  if (!rowsOn || !columnsOn) return 0;

  const LineRun there = RowRunThrough(*page, last.x, last.y);
  const bool thin = there.end - there.start < openHeadWidth.mean;
  if (!arc) {
    if (thin) out = last;
    return 1;
  }
  out = last;
  if (thin) {
    TracePoint again = last;
    if (TraceArc(last.x, last.y, again, false, walk, edge)) out = again;
  }
  return 1;
}

bool CLineLocalizer::TraceLeftEdgeUp(int x, int y, TracePoint& out) const {
  return TraceLeg(x, y, out, Walk::kUp, Edge::kLeft);
}
bool CLineLocalizer::TraceRightEdgeUp(int x, int y, TracePoint& out) const {
  return TraceLeg(x, y, out, Walk::kUp, Edge::kRight);
}
bool CLineLocalizer::TraceLeftEdgeDown(int x, int y, TracePoint& out) const {
  return TraceLeg(x, y, out, Walk::kDown, Edge::kLeft);
}
bool CLineLocalizer::TraceRightEdgeDown(int x, int y, TracePoint& out) const {
  return TraceLeg(x, y, out, Walk::kDown, Edge::kRight);
}
bool CLineLocalizer::TraceArcLeftEdgeUp(int x, int y, TracePoint& out, bool flag) const {
  return TraceArc(x, y, out, flag, Walk::kUp, Edge::kLeft);
}
bool CLineLocalizer::TraceArcRightEdgeUp(int x, int y, TracePoint& out, bool flag) const {
  return TraceArc(x, y, out, flag, Walk::kUp, Edge::kRight);
}
bool CLineLocalizer::TraceArcLeftEdgeDown(int x, int y, TracePoint& out, bool flag) const {
  return TraceArc(x, y, out, flag, Walk::kDown, Edge::kLeft);
}
bool CLineLocalizer::TraceArcRightEdgeDown(int x, int y, TracePoint& out, bool flag) const {
  return TraceArc(x, y, out, flag, Walk::kDown, Edge::kRight);
}

}  // namespace vuvoze
