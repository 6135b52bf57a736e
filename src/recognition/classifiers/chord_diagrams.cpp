// Guitar-chord diagrams above a staff: string candidates, grids of them, and the reading of a
// grid's lines, dots, open and muted strings and barre.

#include "recognition/classifiers/chord_diagrams.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_measure.h"
#include "recognition/geometry/run_store.h"
#include "store/rect16.h"

namespace vuvoze {

namespace {

constexpr int kMaxPitchClusters = 20;
// From this many links between strings on (a seventh string), a string joins a grid only where
// the fret lines reach it: few grids have so many strings, and a stem or barline beside a grid
// stands one pitch away as often as not.
constexpr int kBridgedLinks = 6;
// A speck where a thin string crosses a thin fret line is at most this many units wide and
// high.
constexpr int kSpeckMostUnits = 2;
// A run of string columns is cut into strings over columns that fall more than G / 3 rows
// below the columns on both sides, over at least max(U, G / 6) columns.
constexpr int kJoinDropDivisor = 3;
constexpr int kJoinMinWidthDivisor = 6;

Rect16 ToRect16(const Rect& r) { return Rect16(int16_t(r.left), int16_t(r.top), int16_t(r.right), int16_t(r.bottom)); }

Rect ClipToPage(const CRecogPage& page, Rect r) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, page.Width());
  r.bottom = std::min(r.bottom, page.Height());
  return r;
}

// Black counts of the rectangle's columns (rows); empty for an empty rectangle.
std::vector<int16_t> Profile(const CRecogPage& page, const Rect& r, bool columns) {
  if (r.IsEmpty()) return {};
  std::vector<int16_t> counts(size_t(columns ? r.Width() : r.Height()), 0);
  int16_t lo = 0, hi = 0, mean = 0;
  if (columns)
    GetColumnProfile(page, ToRect16(r), &lo, &hi, &mean, counts.data());
  else
    GetRowProfile(page, ToRect16(r), &lo, &hi, &mean, counts.data());
  return counts;
}

// Maximal runs of indices whose value passes the test, as lines offset by `origin`.
template <typename Test>
std::vector<GridLine> RunsOf(const std::vector<int16_t>& counts, int origin, Test passes) {
  std::vector<GridLine> out;
  for (size_t i = 0; i < counts.size();) {
    if (!passes(counts[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < counts.size() && passes(counts[j])) ++j;
    out.push_back({origin + int(i), origin + int(j)});
    i = j;
  }
  return out;
}

// The longest run of rows from `top` to `bottom` with ink in at least one of the columns from
// `left` to `right`; empty when none has.
GridLine LongestRunOfInkedRows(const CRecogPage& page, int left, int right, int top, int bottom) {
  if (bottom <= top) return {top, top};
  std::vector<bool> inked(size_t(bottom - top), false);
  for (int x = std::max(0, left); x < std::min(right, page.Width()); ++x)
    for (int y = top; y < bottom;) {
      const LineRun run = ColumnRunThrough(page, x, y);
      if (run.end <= y) break;
      if (run.black)
        for (int r = std::max(run.start, top); r < std::min(run.end, bottom); ++r) inked[size_t(r - top)] = true;
      y = run.end;
    }
  GridLine best{top, top};
  for (int y = top; y < bottom;) {
    if (!inked[size_t(y - top)]) {
      ++y;
      continue;
    }
    int end = y;
    while (end < bottom && inked[size_t(end - top)]) ++end;
    if (end - y > best.end - best.start) best = {y, end};
    y = end;
  }
  return best;
}

// The fret lines of the grid: bands of rows at least as black as a line row, the first of them
// carried over weaker rows of a thick top line; a band too thick for a line keeps the rows
// round its strongest row.
std::vector<GridLine> FindFretLines(const CRecogPage& page, const Rect& r, const DiagramStaff& st) {
  const std::vector<int16_t> rows = Profile(page, r, false);
  if (rows.empty()) return {};
  int maximum = 0, sum = 0;
  for (int16_t c : rows) {
    maximum = std::max<int>(maximum, c);
    sum += c;
  }
  const int mean = sum / int(rows.size());
  const int threshold = std::max(5 * r.Width() / 8, mean + (maximum - mean) / 4);
  const int U = st.unit, SH = st.staffHeight;
  std::vector<GridLine> bands = RunsOf(rows, r.top, [&](int16_t c) { return c >= threshold; });
  // A thick top line may show weaker rows inside it.
  if (bands.size() >= 2 && bands[1].start - bands[0].end <= 2 * U) {
    const int gapRows = bands[1].start - bands[0].end;
    bool weak = true;
    for (int y = bands[0].end; y < bands[1].start; ++y)
      if (rows[size_t(y - r.top)] < threshold / 2) weak = false;
    if (weak && gapRows > 0) {
      bands[0].end = bands[1].end;
      bands.erase(bands.begin() + 1);
    }
  }
  std::vector<GridLine> lines;
  const int thickest = std::max(SH / 8, 2 * U), thinnest = std::min(SH / 8 + SH / 32, 3 * U);
  for (GridLine b : bands) {
    if (b.end - b.start > thickest) {
      int best = b.start;
      for (int y = b.start; y < b.end; ++y)
        if (rows[size_t(y - r.top)] > rows[size_t(best - r.top)]) best = y;
      b = {std::max(b.start, best - 1), std::min(b.end, best + 2)};
    }
    if (b.end - b.start < thinnest && int(lines.size()) < kDiagramMaxLines + 2) lines.push_back(b);
  }
  return lines;
}

// Column runs of string columns (more than 5/8 of the grid's height black).
std::vector<GridLine> FindStrings(const CRecogPage& page, const Rect& r) {
  const std::vector<int16_t> columns = Profile(page, r, true);
  const int need = 5 * r.Height() / 8;
  std::vector<GridLine> strings = RunsOf(columns, r.left, [&](int16_t c) { return c > need; });
  if (strings.size() > size_t(kDiagramMaxLines + 2)) strings.resize(size_t(kDiagramMaxLines + 2));
  return strings;
}

// A horizontal bar wider than the string that stands in one fret space: the longest black row
// run of the probe box, 0 when there is none.
int BarWidthIn(const CRecogPage& page, const Rect& probe, int* left) {
  if (probe.IsEmpty()) return 0;
  Point16 a{}, b{};
  FindHorizontalBar(page, ToRect16(probe), 2, &a, &b);
  *left = a.x;
  return b.x - a.x;
}

// The white pixels of `box` enclosed by black, and the black object reached from a seed.
struct Blob {
  Rect outer{};
  Rect hole{};
};

Blob TraceBlob(const CRecogPage& page, const Rect& box, int sx, int sy) {
  Blob out;
  const int w = box.Width(), h = box.Height();
  if (w <= 0 || h <= 0 || !IsBlackAt(page, sx, sy)) return out;
  // 0 unknown, 1 black of the object, 2 white reached from the border.
  std::vector<uint8_t> mark(size_t(w * h), 0);
  auto at = [&](int x, int y) -> uint8_t& { return mark[size_t((y - box.top) * w + (x - box.left))]; };
  auto inside = [&](int x, int y) { return x >= box.left && x < box.right && y >= box.top && y < box.bottom; };
  std::vector<Point> stack{{sx, sy}};
  at(sx, sy) = 1;
  out.outer = {sx, sy, sx + 1, sy + 1};
  while (!stack.empty()) {
    const Point p = stack.back();
    stack.pop_back();
    out.outer.left = std::min(out.outer.left, p.x);
    out.outer.right = std::max(out.outer.right, p.x + 1);
    out.outer.top = std::min(out.outer.top, p.y);
    out.outer.bottom = std::max(out.outer.bottom, p.y + 1);
    // Side by side only: a mark whose stroke meets neighbouring ink at one corner (a cross's
    // arm and a glyph beside the grid) is traced apart from it.
    const Point next[4] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
    for (const Point& q : next) {
      if (!inside(q.x, q.y) || at(q.x, q.y) || !IsBlackAt(page, q.x, q.y)) continue;
      at(q.x, q.y) = 1;
      stack.push_back(q);
    }
  }
  // White reached from outside the object's rectangle (4-connected) is open; what is left
  // inside the rectangle is its hole.
  const Rect o = out.outer;
  auto open = [&](int x, int y) { return x < o.left || x >= o.right || y < o.top || y >= o.bottom; };
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      if (open(x, y) || ((x == o.left || x == o.right - 1 || y == o.top || y == o.bottom - 1) && at(x, y) != 1)) {
        if (at(x, y) == 1) continue;
        at(x, y) = 2;
        stack.push_back({x, y});
      }
  while (!stack.empty()) {
    const Point p = stack.back();
    stack.pop_back();
    const Point next[4] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
    for (const Point& q : next)
      if (inside(q.x, q.y) && at(q.x, q.y) == 0) {
        at(q.x, q.y) = 2;
        stack.push_back(q);
      }
  }
  bool any = false;
  for (int y = o.top; y < o.bottom; ++y)
    for (int x = o.left; x < o.right; ++x) {
      if (at(x, y) != 0) continue;
      if (!any) out.hole = {x, y, x + 1, y + 1};
      any = true;
      out.hole.left = std::min(out.hole.left, x);
      out.hole.right = std::max(out.hole.right, x + 1);
      out.hole.top = std::min(out.hole.top, y);
      out.hole.bottom = std::max(out.hole.bottom, y + 1);
    }
  return out;
}

// A small black object of the band: its rectangle.
struct Speck {
  Rect box{};
  int X() const { return (box.left + box.right) / 2; }
  int Y() const { return (box.top + box.bottom) / 2; }
};

// The objects of the region no wider and no taller than `most` pixels.
std::vector<Speck> FindSpecks(const CRecogPage& page, const Rect& region, int most) {
  std::vector<Speck> out;
  for (const Rect& box : InkPieceBoxes(page, region))
    if (box.Width() <= most && box.Height() <= most) out.push_back({box});
  return out;
}

// The mark above a string of a faded grid (one read from the specks where its thin strings
// and fret lines cross), in `box`: thin print leaves of a cross only the speck where its two
// strokes cross, and of a ring arcs that meet at corners or not at all. The objects of the
// box over the string's columns make the mark (ink beside them, a fret number's edge, is
// none of it): a speck is a cross; ink of a ring's size round a white middle, in each of its
// four quarters, a ring; 0 otherwise.
uint16_t ReadFadedStringMark(const CRecogPage& page, const Rect& box, const GridLine& s, const GridLine& topLine,
                             int pitch, int unit, int* top) {
  Rect ink{};
  for (const Speck& k : FindSpecks(page, box, std::max(box.Width(), box.Height()))) {
    if (k.box.right <= s.start || k.box.left >= s.end) continue;
    ink = ink.IsEmpty() ? k.box
                        : Rect{std::min(ink.left, k.box.left), std::min(ink.top, k.box.top),
                               std::max(ink.right, k.box.right), std::max(ink.bottom, k.box.bottom)};
  }
  if (ink.IsEmpty() || ink.bottom >= topLine.start) return 0;  // none, or touching the top line
  const int most = kSpeckMostUnits * unit;
  uint16_t mark = 0;
  if (ink.Width() <= most && ink.Height() <= most) {
    mark = kDiagramMuted;
  } else if (ink.Height() < 3 * pitch / 2 && ink.Width() < 2 * pitch && ink.Width() > most && ink.Height() > most) {
    const int cx = (ink.left + ink.right) / 2, cy = (ink.top + ink.bottom) / 2;
    bool quarters[4] = {};
    for (int y = ink.top; y < ink.bottom; ++y)
      for (int x = ink.left; x < ink.right; ++x)
        if (x != cx && y != cy && IsBlackAt(page, x, y)) quarters[(x > cx ? 1 : 0) + (y > cy ? 2 : 0)] = true;
    const bool round = quarters[0] && quarters[1] && quarters[2] && quarters[3];
    if (round && !IsBlackAt(page, cx, cy)) mark = kDiagramMarker;
  }
  if (mark) *top = std::min(*top, ink.top);
  return mark;
}

// The mark above a string without a dot: kDiagramMarker for an open string (the string
// going on above the top line, or a ring with a hole), kDiagramMuted for a cross (an object
// of a ring's size without a hole), 0 for none. *top is raised to the mark's top. A faded
// grid's marks are read from all the ink over the string (ReadFadedStringMark).
uint16_t ReadStringMark(const CRecogPage& page, const GridLine& s, bool outer, const GridLine& topLine, int pitch,
                        int unit, bool faded, int* top) {
  const int mid = s.Middle();
  const LineRun up = ColumnRunThrough(page, mid, topLine.start);
  if (up.black && topLine.start - up.start > unit) return kDiagramMarker;
  const Rect box = ClipToPage(page, {s.start - unit, topLine.start - unit - pitch, s.end + unit, topLine.start});
  if (box.IsEmpty()) return 0;
  if (faded) return ReadFadedStringMark(page, box, s, topLine, pitch, unit, top);
  // Skip the white rows above the line; the first black row met is the mark's lowest.
  const std::vector<int16_t> rows = Profile(page, box, false);
  int y = box.bottom - 1;
  while (y >= box.top && rows[size_t(y - box.top)] == 0) --y;
  if (y < box.top) return 0;             // nothing over the line
  if (y >= topLine.start - 1) return 0;  // touching the top line
  int x = box.left;
  while (x < box.right && !IsBlackAt(page, x, y)) ++x;
  if (x >= box.right) return 0;
  Rect ring, hole;
  TraceOpenStringRing(page, box, x, y, pitch, &ring, &hole);
  if (ring.IsEmpty() || ring.Height() >= 3 * pitch / 2 || ring.Width() >= 2 * pitch) return 0;
  if (ring.right <= s.start || ring.left >= s.end || ring.bottom >= topLine.start) return 0;
  if (!outer && (s.start < ring.left || s.end > ring.right)) return 0;
  *top = std::min(*top, ring.top);
  const bool holed = !hole.IsEmpty() && hole.left > ring.left && hole.right < ring.right && hole.top > ring.top &&
                     hole.bottom < ring.bottom;
  return holed ? kDiagramMarker : kDiagramMuted;
}

// Whether the fret lines of a grid whose strings span the rows from `top` to `bottom` run
// across the gap from string a to the stroke b, one pitch p away: not when the gap is narrow
// for a pitch (a stroke touching the string), nor when columns of the gap are empty while b
// stands off the pitch, nor when half of the gap is empty.
bool FretLinesBridge(const CRecogPage& page, const StringCandidate& a, const StringCandidate& b, int top, int bottom,
                     int p, int unit) {
  const Rect gap = ClipToPage(page, {a.x + a.width, top, b.x, bottom});
  if (gap.Width() <= std::min(p - unit, 2 * p / 3)) return false;
  const std::vector<int16_t> columns = Profile(page, gap, true);
  const int empty = int(std::count(columns.begin(), columns.end(), int16_t(0)));
  if (empty > 0 && std::abs(b.x - a.x - p) >= (unit + 1) / 4) return false;
  return 2 * empty < gap.Width();
}

// Strings joined by ink between them (a blot, strings printed touching) make one run of
// candidate columns: the run is cut where its column counts fall, over at least
// max(U, G / 6) columns, more than G / 3 below the highest column on both sides within the run
// (the string pitch is about G before it is measured). The pieces between the cuts are the
// strings; a narrower notch is a thick string's uneven ink. `counts` is the band's column
// profile from column `origin` on.
std::vector<GridLine> SplitStringColumns(const std::vector<int16_t>& counts, int origin, const GridLine& run, int G,
                                         int unit) {
  const int gap = std::max(unit, G / kJoinMinWidthDivisor), drop = G / kJoinDropDivisor;
  const int width = run.end - run.start;
  if (width < gap + 2) return {run};
  auto count = [&](int x) { return int(counts[size_t(x - origin)]); };
  // The highest column at or left of x, and at or right of it, within the run.
  std::vector<int> leftHigh(static_cast<size_t>(width)), rightHigh(static_cast<size_t>(width));
  for (int i = 0; i < width; ++i) leftHigh[size_t(i)] = std::max(i ? leftHigh[size_t(i - 1)] : 0, count(run.start + i));
  for (int i = width - 1; i >= 0; --i)
    rightHigh[size_t(i)] = std::max(i + 1 < width ? rightHigh[size_t(i + 1)] : 0, count(run.start + i));
  std::vector<GridLine> pieces;
  int pieceStart = run.start;
  for (int i = 0; i < width;) {
    auto low = [&](int k) { return count(run.start + k) + drop < std::min(leftHigh[size_t(k)], rightHigh[size_t(k)]); };
    if (!low(i)) {
      ++i;
      continue;
    }
    int j = i;
    while (j < width && low(j)) ++j;
    if (j - i >= gap) {
      pieces.push_back({pieceStart, run.start + i});
      pieceStart = run.start + j;
    }
    i = j;
  }
  pieces.push_back({pieceStart, run.end});
  return pieces;
}

}  // namespace

int EstimateStringPitch(const std::vector<StringCandidate>& c, int spacing, int unit, size_t first) {
  struct Cluster {
    int mean = 0, count = 0;
  };
  std::vector<Cluster> clusters;
  size_t prev = first;
  while (prev < c.size() && c[prev].discarded) ++prev;
  if (prev >= c.size()) return 0;
  // Ink above or below the strings (a chord name, a stem under the grid) is no string of theirs.
  const int top = c[prev].top, bottom = c[prev].top + c[prev].height;
  for (size_t i = prev + 1; i < c.size(); ++i) {
    if (c[i].discarded || c[i].top >= bottom || c[i].top + c[i].height <= top) continue;
    const int d = (c[i].x + c[i].width / 2) - (c[prev].x + c[prev].width / 2);
    prev = i;
    if (d > 2 * spacing) break;
    auto joined = std::find_if(clusters.begin(), clusters.end(),
                               [&](const Cluster& k) { return std::abs(k.mean - d) <= (unit + 1) / 2; });
    if (joined != clusters.end()) {
      joined->mean = (joined->mean * joined->count + d + (joined->count + 1) / 2) / (joined->count + 1);
      ++joined->count;
    } else if (int(clusters.size()) < kMaxPitchClusters) {
      clusters.push_back({d, 1});
    }
  }
  if (clusters.empty()) return 0;
  Cluster best = clusters[0];
  for (const Cluster& k : clusters) {
    if ((k.count > best.count && k.mean > 2 * unit) || (k.count == best.count && k.mean > best.mean) ||
        (k.count >= best.count - 1 && best.mean < 2 * unit && k.mean > 2 * unit))
      best = k;
  }
  return best.count >= 2 && best.mean >= 2 * unit ? best.mean : 0;
}

void RegulariseLines(std::vector<GridLine>& lines, int unit) {
  if (lines.size() < 3) return;
  // The commonest spacing between neighbours.
  struct Cluster {
    int mean = 0, count = 0;
  };
  std::vector<Cluster> clusters;
  for (size_t i = 1; i < lines.size(); ++i) {
    const int d = lines[i].Middle() - lines[i - 1].Middle();
    auto k =
        std::find_if(clusters.begin(), clusters.end(), [&](const Cluster& c) { return std::abs(c.mean - d) <= unit; });
    if (k != clusters.end()) {
      k->mean = (k->mean * k->count + d) / (k->count + 1);
      ++k->count;
    } else {
      clusters.push_back({d, 1});
    }
  }
  const Cluster best = *std::max_element(clusters.begin(), clusters.end(),
                                         [](const Cluster& a, const Cluster& b) { return a.count < b.count; });
  const int spacing = best.mean;
  if (spacing <= 2 * unit) return;
  // A thin first line close to the next one is ink above the grid.
  if (lines[1].Middle() - lines[0].Middle() < spacing / 2 &&
      lines[0].end - lines[0].start <= lines[1].end - lines[1].start)
    lines.erase(lines.begin());
  // Lines crowded between neighbours that stand one spacing apart.
  for (size_t i = 1; i + 1 < lines.size();) {
    const int a = lines[i].Middle() - lines[i - 1].Middle(), b = lines[i + 1].Middle() - lines[i].Middle();
    if (a < spacing - unit && b < spacing - unit && std::abs(a + b - spacing) <= unit)
      lines.erase(lines.begin() + long(i));
    else
      ++i;
  }
  // A line missing in a gap of two spacings.
  for (size_t i = 1; i < lines.size(); ++i) {
    const int d = lines[i].Middle() - lines[i - 1].Middle();
    if (std::abs(d - 2 * spacing) <= std::min(spacing / 2, 2 * unit)) {
      const int m = lines[i - 1].Middle() + d / 2, half = std::max(1, (lines[i].end - lines[i].start) / 2);
      lines.insert(lines.begin() + long(i), GridLine{m - half, m + half});
      ++i;
    }
  }
}

int FindBarreBracket(const CRecogPage& page, Rect* rect, int pitch, int unit) {
  const Rect band = ClipToPage(page, {rect->left, rect->top - unit - 3 * pitch / 2, rect->right, rect->top - unit});
  if (band.IsEmpty()) return -1;
  Point16 a{}, b{};
  FindHorizontalBar(page, ToRect16(band), 2, &a, &b);
  if (b.x - a.x < 7 * pitch / 8) return -1;
  const int hook = (unit + 1) / 2;
  auto hooked = [&](int x) {
    for (int dx = 0; dx < 3; ++dx)
      for (int xx : {x + dx, x - dx}) {
        const LineRun c = ColumnRunThrough(page, xx, a.y);
        if (c.black && c.end - 1 - a.y >= hook) return true;
      }
    return false;
  };
  if (!hooked(a.x) || !hooked(b.x - 1)) return -1;
  *rect = {a.x, a.y, b.x, a.y + 1};
  return 1;
}

void TraceOpenStringRing(const CRecogPage& page, const Rect& box, int x, int y, int pitch, Rect* ring, Rect* hole) {
  // The object is followed upward from its lowest row for at most 2p rows, and sideways
  // half a pitch beyond the box it was met in: a ring is often wider than its string's box.
  const Rect limit{box.left - pitch / 2, std::max(box.top, y + 1 - 2 * pitch), box.right + pitch / 2, box.bottom};
  const Blob b = TraceBlob(page, limit, x, y);
  *ring = b.outer;
  *hole = b.hole;
}

namespace {

// Whether fret lines and strings found make a grid over the staff: four lines or more ending
// above the staff's second line and below the staff above, four strings or more, four of
// them evenly spaced, and a grid of many strings narrower than two staff heights.
bool IsGridOverStaff(const std::vector<GridLine>& lines, const std::vector<GridLine>& strings, const DiagramStaff& st,
                     int pitch) {
  if (lines.size() < 4 || strings.size() < 4) return false;
  if (lines.back().end > st.secondLine) return false;
  if (st.previousFourth >= 0 && lines.front().start < st.previousFourth) return false;
  if (strings.size() == 4 &&
      (strings[2].Middle() - strings[1].Middle()) - (strings[1].Middle() - strings[0].Middle()) >= pitch / 2)
    return false;
  return strings.size() <= 6 || strings.back().end - strings.front().start < 2 * st.staffHeight;
}

// Reads the marks of a grid whose fret lines and strings are found (see ReadChordDiagram);
// `faded` for a grid read from the specks of thin print, whose marks are faded too.
int ReadGridMarks(const CRecogPage& page, const DiagramStaff& st, std::vector<GridLine> lines,
                  std::vector<GridLine> strings, int pitch, bool faded, ChordDiagramFind* out);

}  // namespace

int ReadChordDiagram(const CRecogPage& page, const DiagramStaff& st, Rect* rect, int pitch, ChordDiagramFind* out) {
  const Rect r = ClipToPage(page, *rect);
  if (r.IsEmpty()) return 0;
  std::vector<GridLine> lines = FindFretLines(page, r, st);
  if (lines.size() < 4) return 0;
  const Rect grid{r.left, lines.front().start, r.right, lines.back().end};
  std::vector<GridLine> strings = FindStrings(page, grid);
  if (!IsGridOverStaff(lines, strings, st, pitch)) return 0;

  // A bottom line lost: most strings reach on by half a fret or more below the last line.
  const int fret = (lines.back().Middle() - lines.front().Middle()) / int(lines.size() - 1);
  {
    int longer = 0, sum = 0;
    for (const GridLine& s : strings) {
      const LineRun c = ColumnRunThrough(page, s.Middle(), lines.back().Middle());
      if (c.black && c.end - lines.back().Middle() >= fret / 2) {
        ++longer;
        sum += c.end;
      }
    }
    if (4 * longer >= 3 * int(strings.size()) && longer > 0) {
      const int y = sum / longer, half = std::max(1, (lines.back().end - lines.back().start) / 2);
      lines.push_back({y - half, y + half});
    }
  }
  const int found = ReadGridMarks(page, st, std::move(lines), std::move(strings), pitch, false, out);
  if (found != 0) *rect = out->rect;
  return found;
}

namespace {

// A barre bracket of thin print, of which only the corners where the bar turns down into its
// hooks are left: in the band FindBarreBracket searches, above the boxes the strings' marks
// are read in (where a cross faded to a speck may look like a corner), a speck turning right
// and down (its top left pixel inked, and the pixels right of and below it) and, in the same
// row at least 7/8 p to the right, one turning left and down. 1 with the bar's rectangle,
// else -1.
int FindFadedBarreBracket(const CRecogPage& page, Rect* rect, int pitch, int unit) {
  const Rect band =
      ClipToPage(page, {rect->left, rect->top - unit - 3 * pitch / 2, rect->right, rect->top - unit - pitch});
  if (band.IsEmpty()) return -1;
  const std::vector<Speck> specks = FindSpecks(page, band, kSpeckMostUnits * unit);
  auto corner = [&](const Speck& k, bool left) {
    const int x = left ? k.box.left : k.box.right - 1, inward = left ? 1 : -1, y = k.box.top;
    return IsBlackAt(page, x, y) && IsBlackAt(page, x + inward, y) && IsBlackAt(page, x, y + 1);
  };
  const int near = std::max(1, unit / 2);
  Rect best{};
  for (const Speck& l : specks) {
    if (!corner(l, true)) continue;
    for (const Speck& r : specks)
      if (corner(r, false) && std::abs(r.box.top - l.box.top) <= near && 8 * (r.box.right - l.box.left) >= 7 * pitch &&
          r.box.right - l.box.left > best.Width())
        best = {l.box.left, l.box.top, r.box.right, l.box.top + 1};
  }
  if (best.IsEmpty()) return -1;
  *rect = best;
  return 1;
}

int ReadGridMarks(const CRecogPage& page, const DiagramStaff& st, std::vector<GridLine> lines,
                  std::vector<GridLine> strings, int pitch, bool faded, ChordDiagramFind* out) {
  const int U = st.unit;
  RegulariseLines(lines, U);
  RegulariseLines(strings, U);
  if (lines.size() < 4 || strings.size() < 4) return 0;
  if (int(lines.size()) > kDiagramMaxLines - 1 || int(strings.size()) > kDiagramMaxLines) return 0;

  // Dots: in each fret space, the widest bar on a string that reaches less than 3/4 of a pitch
  // beyond it; the string takes the fret of the widest.
  int thickness = 0;
  for (const GridLine& s : strings) thickness += s.end - s.start;
  thickness /= int(strings.size());
  // The strings' strokes measured against the dots: where the bars of the fret spaces (the
  // dots, most of them) are more than three times the strings' width, a third of their width
  // is taken for the stroke, so that a speck or a bump of a thin string is no dot.
  {
    int bars = 0, sum = 0;
    for (const GridLine& s : strings)
      for (size_t f = 0; f + 1 < lines.size(); ++f) {
        const int top = lines[f].end, space = lines[f + 1].start - top;
        if (space <= 2 * U) continue;
        const int trim = std::max((U + 1) / 2, space / 4);
        int left = 0;
        const int w = BarWidthIn(page, {s.start, top + trim, s.end, top + space - trim}, &left);
        if (2 * w >= 3 * thickness && w < pitch) {
          ++bars;
          sum += w;
        }
      }
    if (bars >= 2 && sum / bars / 3 >= thickness) thickness = sum / bars / 3;
  }
  std::vector<int> value(strings.size(), 0), widest(strings.size(), 0);
  for (size_t k = 0; k < strings.size(); ++k) {
    const GridLine& s = strings[k];
    for (size_t f = 0; f + 1 < lines.size(); ++f) {
      const int top = lines[f].end, bottom = lines[f + 1].start, space = bottom - top;
      if (space <= 0) continue;
      const int trim = std::max((U + 1) / 2, space / 4);
      Rect probe{s.start, top + trim, s.end, bottom - trim};
      if (probe.IsEmpty()) {
        if (space <= U && space + (lines[f].end - lines[f].start) <= 2 * U) continue;
        const int span = lines[f + 1].start - lines[f].start, edge = std::max(U, span / 4);
        probe = {s.start, lines[f].start + edge, s.end, lines[f + 1].start - edge};
      }
      int left = 0;
      const int w = BarWidthIn(page, probe, &left);
      const bool dot = w > 3 * thickness / 2 + 1 && s.start - left < 3 * pitch / 4 && left + w - s.end < 3 * pitch / 4;
      if (dot && w > widest[k]) {
        widest[k] = w;
        value[k] = int(f) + 2;
      }
    }
  }

  out->rect = {strings.front().start, lines.front().start, strings.back().end, lines.back().end};
  out->strings = int(strings.size());
  out->lines = int(lines.size());
  std::fill(std::begin(out->words), std::end(out->words), uint16_t(0));
  int top = out->rect.top;
  for (size_t k = 0; k < strings.size(); ++k) {
    if (value[k] >= 2) {
      out->words[k] = uint16_t(kDiagramMarker | ((value[k] - 1) & 0x0F));
      continue;
    }
    const bool outer = k == 0 || k + 1 == strings.size();
    out->words[k] = ReadStringMark(page, strings[k], outer, lines.front(), pitch, U, faded, &top);
  }

  Rect barre = out->rect;
  const int found = faded ? FindFadedBarreBracket(page, &barre, pitch, U) : FindBarreBracket(page, &barre, pitch, U);
  if (found > 0) {
    // The barre starts on the string whose right edge lies nearest the bar's left end and
    // ends on the one whose left edge lies nearest its right end.
    size_t first = 0, last = 0;
    for (size_t k = 0; k < strings.size(); ++k) {
      if (std::abs(strings[k].end - barre.left) < std::abs(strings[first].end - barre.left)) first = k;
      if (std::abs(strings[k].start - barre.right) < std::abs(strings[last].start - barre.right)) last = k;
    }
    if (last > first)
      out->words[first] = uint16_t(out->words[first] | kDiagramBarre | (int(last) << kDiagramBarreEndShift));
    top = std::min(top, barre.top);
  }
  out->rect.top = top;
  return found > 0 ? 1 : -1;
}

}  // namespace

namespace {

// The specks in groups along x (`columns`) or y whose middles lie within `near` of the group's
// first; groups of `least` specks or more, in order.
std::vector<std::vector<Speck>> GroupSpecks(std::vector<Speck> specks, bool columns, int near, size_t least) {
  auto at = [columns](const Speck& k) { return columns ? k.X() : k.Y(); };
  std::sort(specks.begin(), specks.end(), [&](const Speck& a, const Speck& b) { return at(a) < at(b); });
  std::vector<std::vector<Speck>> groups;
  for (const Speck& k : specks) {
    if (groups.empty() || at(k) - at(groups.back().front()) > near) groups.emplace_back();
    groups.back().push_back(k);
  }
  groups.erase(std::remove_if(groups.begin(), groups.end(), [&](const auto& g) { return g.size() < least; }),
               groups.end());
  return groups;
}

// The mean span of the specks' columns (rows).
GridLine MeanSpan(const std::vector<Speck>& specks, bool columns) {
  int start = 0, end = 0;
  for (const Speck& k : specks) {
    start += columns ? k.box.left : k.box.top;
    end += columns ? k.box.right : k.box.bottom;
  }
  return {start / int(specks.size()), end / int(specks.size())};
}

// Grids printed so thin that their strings and fret lines are lost but for the specks where
// they cross (a dot next to a crossing swallows its speck): columns of specks, `strings` of
// them at an even pitch, and rows of specks across them at an even fret spacing, four or more
// (a thick top line stays a line). Each such lattice not inside a diagram found already is
// read as a grid of those strings and lines.
void FindSpeckGrids(const CRecogPage& page, const DiagramStaff& st, const Rect& region,
                    std::vector<ChordDiagramFind>& found) {
  const int U = std::max(1, st.unit), G = std::max(1, st.spacing), n = st.strings;
  const int near = std::max(1, U / 2);
  const std::vector<std::vector<Speck>> columns =
      GroupSpecks(FindSpecks(page, region, kSpeckMostUnits * U), true, near, 1);
  auto x = [&](size_t k) { return columns[k].front().X(); };
  // The column within `near` of x, or columns.size().
  auto columnAt = [&](int at) {
    for (size_t k = 0; k < columns.size(); ++k)
      if (std::abs(x(k) - at) <= near) return k;
    return columns.size();
  };
  for (size_t a = 0; a < columns.size(); ++a)
    for (size_t b = a + 1; b < columns.size() && x(b) - x(a) < 2 * G; ++b) {
      int pitch = x(b) - x(a);
      if (pitch < 2 * U || 4 * pitch >= 7 * G) continue;
      // Each next column a pitch after the last one found, the pitch taken over all found.
      std::vector<size_t> strings{a, b};
      for (int k = 2; k < n && strings.size() == size_t(k); ++k) {
        const size_t c = columnAt(x(strings.back()) + pitch);
        if (c < columns.size()) {
          strings.push_back(c);
          pitch = (x(c) - x(a) + k / 2) / k;
        }
      }
      if (int(strings.size()) != n) continue;
      // None a pitch before the first or after the last: no part of a wider grid.
      if (columnAt(x(a) - pitch) < columns.size() || columnAt(x(strings.back()) + pitch) < columns.size()) continue;
      // The lines: rows of specks across the columns.
      std::vector<Speck> inLattice;
      for (size_t c : strings) inLattice.insert(inLattice.end(), columns[c].begin(), columns[c].end());
      std::vector<std::vector<Speck>> rows = GroupSpecks(std::move(inLattice), false, near, 2);
      if (rows.size() < 3) continue;
      // The longest chain of rows an even fret apart (the commonest distance between rows):
      // specks of marks over the grid stand apart from it.
      // Dots round a crossing swallow its speck, and a row may keep a single speck or none: a
      // distance of two frets between rows is a row lost (its line is put back when the lines
      // are regularised), and a distance whose double is met is taken before another met as
      // often.
      auto rise = [&](size_t k) { return rows[k].front().Y() - rows[k - 1].front().Y(); };
      int fret = 0, fretScore = 0;
      for (size_t k = 1; k < rows.size(); ++k) {
        const int d = rise(k);
        int count = 0;
        bool doubled = false;
        for (size_t q = 1; q < rows.size(); ++q) {
          count += std::abs(rise(q) - d) <= near;
          doubled = doubled || std::abs(rise(q) - 2 * d) <= near;
        }
        const int score = 2 * count + (doubled ? 1 : 0);
        if (score > fretScore || (score == fretScore && d > fret)) {
          fret = d;
          fretScore = score;
        }
      }
      if (fret < 2 * U || fret > 2 * G) continue;
      // Frets from a row to the next: 1, 2 over a row lost, 0 when neither.
      auto frets = [&](size_t k) {
        return std::abs(rise(k) - fret) <= near ? 1 : std::abs(rise(k) - 2 * fret) <= near ? 2 : 0;
      };
      size_t chainStart = 0, chainEnd = 1;
      for (size_t k = 0; k < rows.size();) {
        size_t e = k + 1;
        while (e < rows.size() && frets(e) > 0) ++e;
        if (e - k > chainEnd - chainStart) {
          chainStart = k;
          chainEnd = e;
        }
        k = e;
      }
      rows = std::vector<std::vector<Speck>>(rows.begin() + long(chainStart), rows.begin() + long(chainEnd));
      std::vector<GridLine> lines, grid;
      for (const auto& r : rows) lines.push_back(MeanSpan(r, false));
      for (size_t c : strings) grid.push_back(MeanSpan(columns[c], true));
      // A thick top line outlasts thin print: a bar over the strings a fret above the first row.
      const Rect above = ClipToPage(
          page, {grid.front().start, lines[0].Middle() - fret - U, grid.back().end, lines[0].Middle() - fret + U + 1});
      GridLine nut{above.bottom, above.bottom};
      for (int y = above.top; y < above.bottom && nut.end == above.bottom; ++y) {
        const LineRun run = RowRunThrough(page, (above.left + above.right) / 2, y);
        const bool solid =
            run.black && 4 * (std::min(run.end, above.right) - std::max(run.start, above.left)) >= 3 * above.Width();
        if (solid && nut.start == above.bottom) nut.start = y;
        if (!solid && nut.start < above.bottom) nut.end = y;
      }
      if (nut.start < nut.end) lines.insert(lines.begin(), nut);
      const Rect span{grid.front().start, lines.front().start, grid.back().end, lines.back().end};
      bool inside = false;
      for (const ChordDiagramFind& d : found)
        inside = inside || (span.left < d.rect.right && d.rect.left < span.right && span.top < d.rect.bottom &&
                            d.rect.top < span.bottom);
      ChordDiagramFind d;
      if (!inside && IsGridOverStaff(lines, grid, st, pitch) &&
          ReadGridMarks(page, st, lines, grid, pitch, true, &d) != 0 && d.strings == n)
        found.push_back(d);
    }
}

}  // namespace

std::vector<ChordDiagramFind> FindChordDiagrams(const CRecogPage& page, const DiagramStaff& st) {
  std::vector<ChordDiagramFind> found;
  const int U = std::max(1, st.unit), G = std::max(1, st.spacing);
  if (st.strings < 4 || st.strings > kDiagramMaxLines) return found;
  Rect region{st.left, 0, std::min(page.Width(), st.right + G), (st.topLeft + st.topRight) / 2 - U};
  // Two staff heights above the staff, never above the previous staff's bottom line.
  region.top = std::max({0, st.regionTop, region.bottom - 2 * st.staffHeight});
  region = ClipToPage(page, region);
  if (region.IsEmpty()) return found;

  // String candidates: columns black for over two line spacings.
  const std::vector<int16_t> columns = Profile(page, region, true);
  const int need = G / 4 + 2 * G;
  std::vector<StringCandidate> c;
  for (const GridLine& run : RunsOf(columns, region.left, [&](int16_t n) { return n >= need; }))
    for (const GridLine& piece : SplitStringColumns(columns, region.left, run, G, U))
      c.push_back({piece.start, piece.end - piece.start, 0, 0});
  region.bottom = std::min(region.bottom, std::min(st.topLeft, st.topRight) - U);
  for (StringCandidate& s : c) {
    // The longest run of rows of the band black in any of the candidate's columns: a string
    // on a turned page steps sideways from column to column, so that no one column holds it
    // whole.
    const GridLine extent = LongestRunOfInkedRows(page, s.x, s.x + s.width, region.top, region.bottom);
    s.top = extent.start;
    s.height = extent.end - extent.start;
    // Narrowed to the nearly full-height columns round its highest one, for ink of another
    // object above or below the string (a stem under the grid) may share the band's columns
    // with it; and widened over neighbouring columns of nearly the same height.
    const Rect box = ClipToPage(page, {s.x - 4 * U, s.top - U / 2, s.x + s.width + 4 * U, s.top + s.height + U / 2});
    const std::vector<int16_t> around = Profile(page, box, true);
    if (around.empty()) continue;
    const int highest = *std::max_element(around.begin(), around.end());
    const int full = highest - (highest + 8) / 16;
    auto height = [&](int x) { return int(around[size_t(x - box.left)]); };
    int peak = s.x;
    for (int x = s.x; x < std::min(s.x + s.width, box.right); ++x)
      if (height(x) > height(peak)) peak = x;
    int left = s.x, right = s.x + s.width;
    if (height(peak) >= full) {
      left = peak;
      right = peak + 1;
    }
    while (left - 1 >= box.left && height(left - 1) >= full) --left;
    while (right < box.right && height(right) >= full) ++right;
    s.x = left;
    s.width = right - left;
  }

  // Grids: runs of candidates about one pitch apart, as many as the diagram has strings.
  const int wanted = st.strings - 1;
  auto overlaps = [](const StringCandidate& a, const StringCandidate& b) {
    return a.top < b.top + b.height && b.top < a.top + a.height;
  };
  for (size_t i = 0; i < c.size();) {
    if (c[i].discarded) {
      ++i;
      continue;
    }
    int p = EstimateStringPitch(c, G, U, i);
    if (p <= 0 || 4 * p >= 7 * G) p = G;
    int links = 0, top = c[i].top, bottom = c[i].top + c[i].height;
    bool firstDouble = false;  // the first link took a string lost in between
    size_t last = i, n = i + 1;
    // The group goes on past the strings wanted, so that a wider grid is not read as a
    // narrower one.
    for (; n < c.size(); ++n) {
      if (c[n].discarded) continue;
      const int d = c[n].x - c[last].x;
      if ((links == 0 || links > wanted) && !(d >= 2 * p || std::abs(d - p) < U || !overlaps(c[last], c[n]))) {
        if (n + 1 < c.size()) c[n].discarded = true;
        continue;
      }
      // The strings of a grid share their rows: ink above or below them (a chord name, a stem
      // under the grid) is passed over, and left for a group of its own.
      if (!overlaps(c[last], c[n])) continue;
      // A candidate between two strings gives way to a following one that fits better.
      if (n + 1 < c.size() && !c[n + 1].discarded) {
        const int devN = std::abs(d - p), devNext = std::abs(c[n + 1].x - c[last].x - p);
        const int hN = std::abs(c[n].height - c[last].height), hNext = std::abs(c[n + 1].height - c[last].height);
        if ((devNext < devN && devNext < std::min(p / 2, 2 * U)) || (devN >= devNext && hN > hNext)) {
          c[n].discarded = true;
          continue;
        }
      }
      int step = 1;
      if (links < 4 && std::abs(d - 2 * p) < U) {
        step = 2;  // a string lost between two found
        firstDouble = firstDouble || links == 0;
      } else if (std::abs(d - p) > std::max(U, (p + 1) / 3)) {
        break;
      }
      if (links + step >= kBridgedLinks && !FretLinesBridge(page, c[last], c[n], top, bottom, p, U)) break;
      links += step;
      top = std::min(top, c[n].top);
      bottom = std::max(bottom, c[n].top + c[n].height);
      last = n;
    }
    // Too few strings, or too many from a start two pitches off (a stem beside the grid):
    // the next group starts at the next candidate. Too many otherwise: after them all, for the
    // strings of a wider grid are no grid of their own.
    if (links != wanted) {
      i = links < wanted || firstDouble ? i + 1 : last + 1;
      continue;
    }
    const int staffTop = std::min(st.topLeft, st.topRight);
    Rect grid{c[i].x, top, c[last].x + c[last].width, std::min(bottom, staffTop - 3 * U / 2)};
    ChordDiagramFind d;
    if (ReadChordDiagram(page, st, &grid, p, &d) != 0 && d.strings == st.strings) found.push_back(d);
    i = last + 1;
  }
  FindSpeckGrids(page, st, region, found);
  std::sort(found.begin(), found.end(),
            [](const ChordDiagramFind& a, const ChordDiagramFind& b) { return a.rect.left < b.rect.left; });
  return found;
}

}  // namespace vuvoze
