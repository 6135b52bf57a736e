#include "recognition/classifiers/key_changes.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"

namespace vuvoze {

namespace {

// How far from its place the middle of a natural read in the columns of the one before may lie:
// S >> 3, half a line spacing (six pixels at 200 dpi, ten at 300).
constexpr int kSharedNaturalPlaceShift = 3;

// The columns of a stroke whose runs are compared, at most; a natural's strokes are narrower
// (ReadNatural refuses wider ones before it measures their rows).
constexpr int kMostStrokeColumns = 32;

int KeyCount(int key) { return key > 0 ? key & 0xFF : 0; }
int KeyKind(int key) { return key > 0 ? key & (kKeySharps | kKeyFlats) : 0; }

// An upright stroke of a column profile: its columns (end exclusive), the threshold it ended
// on and its rows.
struct Stroke {
  int start = -1, end = -1, threshold = 0;
  int top = 0, bottom = 0;
  int Width() const { return end - start; }
};

// The next stroke from column `from`: the first column above `first`, then the columns above a
// threshold that rises to three quarters of every column passed.
Stroke NextStroke(const SignProfile& v, int from, int first) {
  Stroke s;
  int i = from;
  while (i < v.n && v[i] <= first) ++i;
  if (i >= v.n) return s;
  s.start = i;
  int t = first;
  while (i < v.n && v[i] > t) {
    t = std::max(t, 3 * v[i] / 4);
    ++i;
  }
  s.end = i;
  s.threshold = t;
  return s;
}

// The longest run of rows between y0 and y1 in which column x, or column x + 1 when `pair`, is
// black; its rows into *top and *bottom (end exclusive), both y0 when there is none.
void LongestRun(const CRecogPage& page, int x, bool pair, int y0, int y1, int* top, int* bottom) {
  *top = *bottom = y0;
  int start = -1;
  auto close = [&](int end) {
    if (start >= 0 && std::min(end, y1) - start > *bottom - *top) {
      *top = start;
      *bottom = std::min(end, y1);
    }
    start = -1;
  };
  int y = std::max(y0, 0);
  while (y < y1) {
    const LineRun a = ColumnRunThrough(page, x, y);
    const LineRun b = pair ? ColumnRunThrough(page, x + 1, y) : LineRun{false, y, a.end};
    if (a.black || b.black) {
      if (start < 0) start = y;
      // Black at least to the further end of the two runs through y; the other column is looked
      // at again from there.
      const int end = std::max(a.black ? a.end : y, b.black ? b.end : y);
      if (end <= y) break;
      y = end;
    } else {
      close(y);
      const int end = std::min(a.end, b.end);
      if (end <= y) break;
      y = end;
    }
  }
  close(y);
}

// Rows of a stroke: the longest run of one of its columns, the one whose run is the middle of
// theirs. Naturals set close touch, and heavy print joins the right stroke of one to the left
// stroke of the next over a column or two at the stroke's edge, whose runs span both; at the
// other edge a column of a stroke two pixels wide can be only partly inked. A turned page's
// stroke steps a column aside partway down, and no single column then holds all of it: each
// column is taken together with the next (the lower middle of those pairs keeps a joined edge
// column out). A stroke that ends a pixel short of a staff line runs into it once heavy print
// thickens both, and its run would go on through the line: an end that lies within a line's
// rows is taken back to the line's near edge.
void StrokeRows(const SignProbe& p, int left, const Rect16& win, Stroke* s) {
  struct ColumnRun {
    int x, top, bottom;
  };
  std::array<ColumnRun, kMostStrokeColumns> runs;
  const int columns = std::min(s->Width(), kMostStrokeColumns);
  if (columns < 1) return;
  const bool pairs = columns > 1;
  const int n = pairs ? columns - 1 : 1;
  for (int i = 0; i < n; ++i) {
    ColumnRun& r = runs[size_t(i)];
    r.x = left + s->start + i;
    LongestRun(p.page, r.x, pairs, win.top, win.bottom, &r.top, &r.bottom);
  }
  auto middle = runs.begin() + (n - 1) / 2;
  std::nth_element(runs.begin(), middle, runs.begin() + n,
                   [](const ColumnRun& a, const ColumnRun& b) { return a.bottom - a.top < b.bottom - b.top; });
  const int x = middle->x;
  s->top = middle->top;
  s->bottom = middle->bottom;
  int L[5];
  StaffLinesAt(p.staff, x, L);
  const int thickness = StaffLineThickness(p.page, p.staff);
  for (const int y : L) {
    const int lineTop = y - thickness / 2, lineBottom = lineTop + thickness;
    if (s->top >= lineTop && s->top < lineBottom && s->bottom > lineBottom) s->top = lineBottom;
    if (s->bottom > lineTop && s->bottom <= lineBottom && s->top < lineTop) s->bottom = lineTop;
  }
}

// The ink the staff lines alone put into each column of w: the lines crossing w's rows times
// their thickness. Heavy print thickens them until five lines pass a stroke's threshold on
// their own, and every column of the staff would read as part of one wide stroke.
int StaffLineInk(const SignProbe& p, const Rect16& w) {
  int L[5];
  StaffLinesAt(p.staff, w.left, L);
  int lines = 0;
  for (const int y : L) lines += y >= w.top && y < w.bottom;
  return lines * StaffLineThickness(p.page, p.staff);
}

// A natural in window w: two strokes side by side, the left one higher than the right one and
// overlapping it by about a space. Its box, the y of its middle and the first column of its
// right stroke; false when none. The strokes are measured above the staff lines' own ink.
bool ReadNatural(const SignProbe& p, const Rect16& w, int S, Rect16* box, int* yc, int* rightStroke) {
  const int U = p.page.m_nRecogUnit;
  if (w.right <= w.left || w.bottom <= w.top) return false;
  const SignProfile v = ColumnProfileOf(p.page, w, p.Slot(0));
  const int lineInk = StaffLineInk(p, w);
  for (int i = 0; i < v.n; ++i) p.Slot(0)[i] = int16_t(std::max(0, v[i] - lineInk));
  Stroke a = NextStroke(v, 0, S >> 2);
  if (a.start < 0) return false;
  const int t2 = std::max(a.threshold - ((a.threshold + 4) >> 3), S >> 2);
  Stroke b = NextStroke(v, a.end + (U >> 1), t2);
  if (b.start < 0) return false;
  // A natural's two strokes are drawn alike; a second stroke wider than the first by more than
  // a unit is that stroke run into the next natural's first one (touching in heavy print), and
  // only its own columns are measured.
  if (b.Width() > a.Width() + U) b.end = b.start + a.Width();
  const int widest = 2 * (U + ((U + 1) >> 1));
  if (a.Width() > widest || b.Width() > widest || b.start - a.end >= (S >> 2)) return false;
  StrokeRows(p, w.left, w, &a);
  StrokeRows(p, w.left, w, &b);
  const int overlap = a.bottom - b.top;
  if (overlap <= (S >> 2) || overlap >= (S >> 4) + (S >> 1)) return false;
  const int dt = b.top - a.top, db = b.bottom - a.bottom;
  if (dt < U || db < U || dt + db <= 2 * U) return false;
  *box = Rect16(w.left + a.start, std::min(a.top, b.top), w.left + b.end, std::max(a.bottom, b.bottom));
  *yc = (a.bottom + b.top) >> 1;
  *rightStroke = w.left + b.start;
  return true;
}

// The staff position nearest y among the lines and spaces of the staff and the places just
// outside it; 0 when none lies within an eighth of the staff height.
int NearestPosition(int y, const int L[5]) {
  const int S = L[4] - L[0];
  int best = 0, bestDistance = S >> 3;
  auto consider = [&](int code, int py) {
    const int d = std::abs(py - y);
    if (d < bestDistance) best = code, bestDistance = d;
  };
  consider(0x8A, 2 * L[0] - L[1]);
  consider(0x89, L[0] - ((L[1] - L[0]) >> 1));
  for (int k = 0; k < 4; ++k) {
    consider(0x88 - 2 * k, L[k]);
    consider(0x87 - 2 * k, (L[k] + L[k + 1]) >> 1);
  }
  consider(0x80, L[4]);
  consider(0x7F, L[4] + ((L[4] - L[3]) >> 1));
  consider(0x7E, 2 * L[4] - L[3]);
  return best;
}

// The area the naturals of a key change take: their columns, over the staff's rows and the
// rows of any natural reaching above or below it (one on the space above the top line reaches
// a space and a half beyond it). No note stands there; a natural's strokes round its white
// middle pass for a whole note's head wherever it stands.
Rect16 NaturalsArea(const Rect16& naturals, const int L[5]) {
  Rect16 area(naturals.left, L[0], naturals.right, L[4]);
  area.Union(naturals);
  return area;
}

}  // namespace

int FindCancellingNaturals(const SignProbe& p, int clefType, int oldKey, Rect16* box) {
  const int n = KeyCount(oldKey);
  const int* order = KeySignatureOrder(clefType, (oldKey & kKeyFlats) != 0);
  if (n == 0 || n > kMaxKeyAccidentals || !order) return 0;
  const int x = box->right;
  int L[5];
  StaffLinesAt(p.staff, x, L);
  const int S = L[4] - L[0];
  if (S <= 0) return 0;
  // The first natural: the leftmost pair of strokes close right of x, anywhere on the staff.
  Rect16 first;
  int yc = 0, rightStroke = 0;
  const Rect16 w(x + 1, L[0] - (S >> 1), x + 1 + 2 * (L[4] - L[1]) + (S >> 1), L[4] + (S >> 1));
  if (!ReadNatural(p, w, S, &first, &yc, &rightStroke) || first.left - x > 2 * (L[4] - L[1]) ||
      L[0] - yc > S + ((S + 4) >> 3))
    return 0;
  const int at = NearestPosition(yc, L);
  int k = 0;
  while (k < n && order[k] != at) ++k;
  if (k == n) return 0;
  // The later ones in the old key's order, each close right of the one before.
  int found = 1;
  Rect16 prev = first;
  // Every natural read: the order rises and falls, so the first and the last need not be the
  // highest and the lowest.
  Rect16 all = first;
  const int reach = (S >> 1) - ((S + 8) >> 4);
  for (int j = k + 1; j < n; ++j) {
    int Lj[5];
    StaffLinesAt(p.staff, prev.right, Lj);
    const int y = StaffPositionY(order[j], Lj);
    Rect16 next;
    int ny = 0, nextStroke = 0;
    const Rect16 nw(prev.right + 1, y - reach, prev.right + 1 + (S >> 1), y + reach);
    bool read = ReadNatural(p, nw, S, &next, &ny, &nextStroke) && next.left - prev.right < (S >> 1);
    if (!read) {
      // Naturals set tight (a turned page, a coarse scan) stand the next one's left stroke in
      // the columns of this one's right stroke, above or below it, where the window right of
      // this one cannot see it. Looked for from this one's right stroke on, the natural must
      // begin in those columns and have its middle at its place: this one's right stroke and
      // the next sign's left one read as a natural sit elsewhere.
      const Rect16 shared(rightStroke, y - reach, rightStroke + (S >> 1), y + reach);
      read = ReadNatural(p, shared, S, &next, &ny, &nextStroke) && next.left <= prev.right &&
             std::abs(ny - y) <= (S >> kSharedNaturalPlaceShift);
    }
    if (!read) break;
    ++found;
    all.Union(next);
    prev = next;
    rightStroke = nextStroke;
  }
  if (n - k >= 2 * found) return 0;
  *box = all;
  return n - k;
}

KeyChange RecognizeKeyChange(const SignProbe& p, int x, int clefType, int oldKey) {
  KeyChange kc;
  const int U = p.page.m_nRecogUnit;
  int L[5];
  StaffLinesAt(p.staff, x, L);
  // The searches start a unit clear of the bar: the flat matcher widens its window a unit to
  // the left, which would take the bar's ink for the flat's stem.
  Rect16 R0(x + U, L[0], x + U, L[4]);
  Rect16 B1 = R0;
  kc.naturalsBox = R0;
  // Naturals first: the new key is searched right of them.
  Rect16 nat = B1;
  int naturals = FindCancellingNaturals(p, clefType, oldKey, &nat);
  if (naturals > 0) {
    kc.naturalsBox = NaturalsArea(nat, L);
    R0 = Rect16(nat.left, L[0], nat.right + U, L[4]);
    B1 = Rect16(nat.left, L[0], nat.right + U, L[4]);
  }
  for (Rect16& b : kc.boxes) b = B1;
  const int d = FindKeySignature(p, false, clefType, kc.boxes);
  const int old = oldKey > 0 ? oldKey : 0;
  const bool sameKind = KeyKind(d) == KeyKind(old);
  if (d && naturals == 0 && (sameKind || KeyKind(old) == 0) && KeyCount(d) < KeyCount(old)) {
    // Naturals may also follow the new key (an older way of cancelling).
    Rect16 after = kc.boxes[KeyCount(d) - 1];
    naturals = FindCancellingNaturals(p, clefType, old, &after);
    if (naturals > 0) kc.naturalsBox = NaturalsArea(after, L);
  }
  if (naturals > 0)
    kc.accepted = (d && sameKind && KeyCount(old) >= naturals) || ((!d || !sameKind) && naturals == KeyCount(old));
  else
    kc.accepted = d != 0 && (sameKind || KeyKind(old) == 0) && KeyCount(d) > KeyCount(old);
  if (!kc.accepted) {
    kc.end = Rect16(x, L[0], x, L[4]);
    kc.naturalsBox = kc.end;
    return kc;
  }
  kc.key = d ? d : -naturals;
  kc.naturals = naturals;
  kc.end = d ? kc.boxes[KeyCount(d) - 1] : R0;
  if (naturals > 0 && d) kc.boxes[0].left = std::min(kc.boxes[0].left, R0.left);
  return kc;
}

}  // namespace vuvoze
