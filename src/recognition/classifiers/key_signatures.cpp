#include "recognition/classifiers/key_signatures.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/classifiers/accidental_shapes.h"
#include "recognition/classifiers/time_digits.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

namespace {

// Where engravers place each accidental, per clef type (treble, bass, mezzo-soprano, alto,
// tenor). The seventh flat of treble and bass stands in the lowest space, the fifth sharp of
// alto in the second space: that is where engraved music has them.
constexpr int kSharpOrders[5][kMaxKeyAccidentals] = {
    {0x88, 0x85, 0x89, 0x86, 0x83, 0x87, 0x84}, {0x86, 0x83, 0x87, 0x84, 0x81, 0x85, 0x82},
    {0x85, 0x82, 0x86, 0x83, 0x87, 0x84, 0x88}, {0x87, 0x84, 0x88, 0x85, 0x82, 0x86, 0x83},
    {0x82, 0x86, 0x83, 0x87, 0x84, 0x88, 0x85},
};
constexpr int kFlatOrders[5][kMaxKeyAccidentals] = {
    {0x84, 0x87, 0x83, 0x86, 0x82, 0x85, 0x81}, {0x82, 0x85, 0x81, 0x84, 0x80, 0x83, 0x7F},
    {0x81, 0x84, 0x80, 0x83, 0x86, 0x89, 0x85}, {0x83, 0x86, 0x82, 0x85, 0x81, 0x84, 0x80},
    {0x85, 0x88, 0x84, 0x87, 0x83, 0x86, 0x82},
};

int OrderRow(int clefType) {
  switch (clefType) {
    case kClefTreble:
    case kClefTrebleOctave:
      return 0;
    case kClefBass:
    case kClefBassOctave:
      return 1;
    case kClefMezzoSoprano:
      return 2;
    case kClefAlto:
      return 3;
    case kClefTenor:
      return 4;
    default:
      return -1;
  }
}

int StaffHeightOf(const StaveEntry& e) { return e.sample[0].y[4] - e.sample[0].y[0]; }

// Staff positions the search tries an octave away when nothing stands at the written one:
// the low ones an octave up, the high ones an octave down.
constexpr int kRetryUpBelow = 0x83;
constexpr int kRetryDownFrom = 0x86;

int Match(const SignProbe& p, Rect16* box, bool flats, int code, bool retries) {
  const Rect16 before = *box;
  int c = flats ? MatchKeyFlat(p, box, code) : MatchKeySharp(p, box, code);
  if (c > 0 || !retries) return c;
  int other = 0;
  if (code < kRetryUpBelow)
    other = code + 7;
  else if (code >= kRetryDownFrom)
    other = code - 7;
  if (other == 0) return 0;
  *box = before;
  return flats ? MatchKeyFlat(p, box, other) : MatchKeySharp(p, box, other);
}

}  // namespace

const int* KeySignatureOrder(int clefType, bool flats) {
  const int row = OrderRow(clefType);
  if (row < 0) return nullptr;
  return flats ? kFlatOrders[row] : kSharpOrders[row];
}

// At a key change, the accidentals of the new key stand close together (touching, or a pixel
// or two apart); a shape a gap of at least S >> kKeyChangeTimeGapShift (half a line spacing)
// right of the last one is asked whether it is the time signature that follows the key.
constexpr int kKeyChangeTimeGapShift = 3;

// Clean paper at least this part of a staff space wide (10 pixels at 300 dpi, 7 at 200) ends a
// symbol: a key's accidentals stand closer, a time signature or a note after the key further.
constexpr int kSymbolGapPercentOfSpace = 50;

// The window from `window`'s left edge to the end of the first symbol in it (where clean paper
// of the gap's width begins); `window` itself when nothing ends in it.
Rect16 FirstSymbolWindow(const SignProbe& p, const Rect16& window) {
  const int gap = std::max(1, ((StaffHeightOf(p.staff) + 2) >> 2) * kSymbolGapPercentOfSpace / 100);
  int x = FirstSymbolColumn(p, window.left, window.right);
  while (x < window.right) {
    const int clean = x + 1;
    x = FirstSymbolColumn(p, clean, std::min<int>(clean + gap, window.right));
    if (x >= clean + gap) {
      Rect16 first = window;
      first.right = int16_t(clean);
      return first;
    }
  }
  return window;
}

int SearchKeyAccidentals(const SignProbe& p, Rect16 area[kKeyAreaBoxes], bool flats, const int* order, KeyVeto veto,
                         bool retries) {
  const int S = StaffHeightOf(p.staff), U = p.page.m_nRecogUnit;
  const int pageRight = p.page.Width() - U;
  int prevLeft = area[0].left;
  const int start = area[0].left;
  const bool atStart = veto == KeyVeto::kAtStaffStart;
  area[0].right = int16_t(std::min(area[0].left + (atStart ? S : ((S + 1) >> 1) + ((S + 2) >> 2)), pageRight));
  // The probe: is the first accidental there at all?
  Rect16 found = area[0];
  if (Match(p, &found, flats, order[0], retries) <= 0) {
    // A flat whose thin stem light print has broken up is no longer the tallest stroke near its
    // staff position: the matcher takes the upright of the time signature's 4 after it for its
    // stem and fails. At the staff's start it is looked at again alone, up to where it ends.
    if (!atStart) return 0;
    const Rect16 first = FirstSymbolWindow(p, area[0]);
    if (first.right >= area[0].right) return 0;
    found = first;
    if (Match(p, &found, flats, order[0], retries) <= 0) return 0;
  }
  if (atStart) {
    Rect16 copy = found;
    if (LooksLikeTimeSignature(p, &copy)) return 0;
  }
  // The first accidental is matched again from a unit before it, but never from left of where
  // the search began: that was looked at already, and at a key change the last cancelling
  // natural can stand there, a unit before the first flat.
  area[0].left = area[0].right = int16_t(std::max(found.left - U, start));
  const int grow = ((S + 4) >> 3) + ((S + 2) >> 2);
  int i = 0;
  for (; i < kMaxKeyAccidentals; ++i) {
    area[i].right = int16_t(std::min(area[i].right + grow, pageRight));
    const Rect16 window = area[i];
    if (Match(p, &area[i], flats, order[i], retries) <= 0) break;
    const bool clear = atStart ? area[i].left > prevLeft + (S >> 2)
                               : i > 0 && area[i].left - area[i - 1].right >= (S >> kKeyChangeTimeGapShift);
    if (clear) {
      // A time signature after the key stands clear of the accidental before it, whose stroke
      // heavy print can thicken into the columns the cut-time test looks at left of the shape.
      // At the staff start it takes the whole key with it; at a key change the key ends before
      // it (a 2 of 2/4 after three flats fits the fourth flat's place).
      Rect16 copy = area[i];
      if (LooksLikeTimeSignature(p, &copy, i > 0 ? area[i - 1].right : kNoLeftLimit)) {
        if (atStart) return 0;
        area[i] = window;
        break;
      }
    }
    prevLeft = area[i].left;
    // The next window starts where this accidental ends; the eighth box only records that.
    area[i + 1].left = area[i + 1].right = area[i].right;
  }
  return i;
}

// A column holds a symbol's ink when at least this part of a staff space of it, between the
// staff's lines, is black (5 pixels at 300 dpi, 3 at 200): a speck of a worn copy, or a line's
// edge roughened by heavy print, is less.
constexpr int kSymbolColumnInkPercentOfSpace = 25;
int FirstSymbolColumn(const SignProbe& p, int x0, int x1) {
  const int S = StaffHeightOf(p.staff);
  const int space = (S + 2) >> 2;
  const int need = std::max(1, space * kSymbolColumnInkPercentOfSpace / 100);
  // The rows of a line: its height and the thickness of the staff's lines either side of it.
  const int t = std::max(1, StaffLineThickness(p.page, p.staff));
  x0 = std::max(x0, 0);
  x1 = std::min(x1, p.page.Width());
  for (int x = x0; x < x1; ++x) {
    int lines[5];
    StaffLinesAt(p.staff, x, lines);
    const int top = std::max(0, lines[0] - (space >> 1)),
              bottom = std::min(p.page.Height(), lines[4] + (space >> 1) + 1);
    int ink = 0;
    for (int y = top; y < bottom && ink < need; ++y) {
      bool onLine = false;
      for (const int l : lines) onLine = onLine || std::abs(y - l) <= t;
      if (!onLine && IsBlackAt(p.page, x, y)) ++ink;
    }
    if (ink >= need) return x;
  }
  return x1;
}

bool StaffStartShowsNoKey(const SignProbe& p, const Rect16& clef, const Rect16& time) {
  if (StaffHeightOf(p.staff) <= 0 || clef.right <= clef.left || time.right <= time.left) return false;
  // The time signature's box is fitted to its digits, up to a unit inside their ink.
  const int to = time.left - p.page.m_nRecogUnit;
  return to <= clef.right || FirstSymbolColumn(p, clef.right, to) == to;
}

int FindKeySignature(const SignProbe& p, bool atStaffStart, int clefType, Rect16 boxes[kKeyAreaBoxes]) {
  const int row = OrderRow(clefType);
  if (row < 0) return 0;
  const int U = p.page.m_nRecogUnit;
  const int x0 = boxes[0].right;
  Rect16 sharps[kKeyAreaBoxes], flats[kKeyAreaBoxes];
  for (int i = 0; i < kKeyAreaBoxes; ++i) sharps[i] = flats[i] = Rect16(x0, boxes[0].top, x0, boxes[0].bottom);
  if (atStaffStart) {
    // The treble clef's curl (the octave treble's too: the same glyph with an 8 under it)
    // reaches right at the height of the first sharp and leaves room at the first flat's; the
    // C clefs leave room for the first flat.
    if (clefType == kClefTreble || clefType == kClefTrebleOctave) {
      sharps[0].left = sharps[0].right = int16_t(x0 - U);
      flats[0].left = flats[0].right = int16_t(x0 + U);
    } else if (clefType == kClefAlto || clefType == kClefTenor) {
      flats[0].left = flats[0].right = int16_t(x0 + U);
    }
  }
  // Octave retries only where the clef's own orders may put an accidental an octave away.
  const bool retries = row >= 2;
  const KeyVeto veto = atStaffStart ? KeyVeto::kAtStaffStart : KeyVeto::kAtKeyChange;
  int d = SearchKeyAccidentals(p, sharps, false, kSharpOrders[row], veto, retries);
  int e = SearchKeyAccidentals(p, flats, true, kFlatOrders[row], veto, retries);
  if (d > 0 && e > 0) {
    if (sharps[0].left < flats[0].left + U)
      e = 0;
    else
      d = 0;
  }
  if (d > e) {
    std::copy(sharps, sharps + kKeyAreaBoxes, boxes);
    return kKeySharps | d;
  }
  if (e > d) {
    std::copy(flats, flats + kKeyAreaBoxes, boxes);
    return kKeyFlats | e;
  }
  return 0;
}

namespace {

// A vertical stroke in a column profile: its first column and its end (exclusive), as indices
// of the profile; none when begin == end.
struct Stroke {
  int begin = 0, end = 0;
  int Width() const { return end - begin; }
};

// The first run of columns above `t` from `from` on, t rising within the run to
// v - rise(i) wherever that is larger.
template <typename Rise>
Stroke RunAbove(const SignProfile& v, int from, int t, Rise&& rise) {
  int i = std::max(0, from);
  while (i < v.n && v[i] <= t) ++i;
  Stroke s{i, i};
  while (i < v.n && v[i] > t) {
    t = std::max(t, v[i] - rise(i));
    ++i;
  }
  s.end = i;
  return s;
}

// The right-most run of columns above t at or left of `from`, walking leftwards: its right
// end r (the first column above t) and its left boundary l (the next column not above t, -1
// at the profile's left edge), returned as {l + 1, r + 1}.
Stroke RunAboveFromRight(const SignProfile& v, int from, int t) {
  int i = std::min(from, v.n - 1);
  while (i >= 0 && v[i] <= t) --i;
  const int r = i;
  while (i >= 0 && v[i] > t) --i;
  return {i + 1, r + 1};
}

// A horizontal band of the staff start's columns: its empty rows, ink rows and column profile.
struct Band {
  Rect16 rect;
  int ink = 0, empty = 0;
  SignProfile columns;
};

Band MeasureBand(const SignProbe& p, const Rect16& rect, int16_t* rows, int16_t* columns) {
  Band b;
  b.rect = rect;
  const int h = rect.bottom - rect.top;
  b.empty = CountEmptyRows(rect, RowProfileOf(p.page, rect, rows).v);
  b.ink = h - b.empty;
  b.columns = ColumnProfileOf(p.page, rect, columns);
  return b;
}

// The bands of columns left .. right about the top line (A), the middle line (M) and the
// bottom line (B), each 2q rows high; hs is half the staff height.
struct StaffBands {
  Band A, M, B;
  // Stacked digits: a shape that fills the staff from its top line to its bottom line, with
  // ink at both (each band 2q = h rows high).
  bool FillsTheStaff(int h, int U) const {
    const int lo = (h - U + 1) >> 1, hi = (h + 2 * U + 1) >> 1;
    return M.empty < U && lo <= A.ink && A.ink <= hi && lo <= B.ink && B.ink <= hi;
  }
};
StaffBands MeasureStaffBands(const SignProbe& p, int left, int right, int L2, int q, int hs) {
  auto band = [&](int middle, int slot) {
    return MeasureBand(p, Rect16(int16_t(left), int16_t(middle - q), int16_t(right), int16_t(middle + q)), p.Slot(9),
                       p.Slot(slot));
  };
  return {band(L2 - hs, 3), band(L2, 4), band(L2 + hs, 5)};
}

// The reading of stacked digits (numerator * 256 + denominator), 0 when they do not read.
int ReadStackedDigits(const SignProbe& p, const Rect16& box) {
  int num = 0, den = 0;
  return ReadTimeSignatureDigits(p, box, &num, &den) ? num * 256 + den : 0;
}

Rect16 ClippedToPage(const CRecogPage& page, int left, int top, int right, int bottom) {
  return Rect16(int16_t(std::max(0, left)), int16_t(std::max(0, top)), int16_t(std::min(page.Width(), right)),
                int16_t(std::min(page.Height(), bottom)));
}

constexpr int kCommonTime = 4;
constexpr int kCutTime = 2;

// Cut time told by its vertical line through the middle of the staff: one narrow stroke that
// fills the middle band, or, looked at closer around it, a wide stroke (the C's back) and a
// narrow one (the line) of clearly different widths.
int LooksLikeCutTimeByItsLine(const SignProbe& p, const Rect16& box, int leftLimit, int xr, int S, int U, int L2, int q,
                              int Wn) {
  const int g = (S + 4) >> 3;
  const Rect16 m1 = ClippedToPage(p.page, std::max(box.left - g, leftLimit), L2 - g - q, xr + g, L2 + g + q);
  if (m1.right <= m1.left || m1.bottom <= m1.top) return 0;
  const SignProfile v = ColumnProfileOf(p.page, m1, p.Slot(6));
  const int H1 = m1.bottom - m1.top;
  const int T = S >> 1;
  auto runAtLeast = [&](int from, int* peak) {
    int i = std::max(0, from);
    while (i < v.n && v[i] < T) ++i;
    Stroke s{i, i};
    *peak = 0;
    while (i < v.n && v[i] >= T) *peak = std::max(*peak, int(v[i++]));
    s.end = i;
    return s;
  };
  int top1 = 0, top2 = 0;
  const Stroke s1 = runAtLeast(0, &top1);
  const Stroke s2 = s1.Width() > 0 ? runAtLeast(s1.end + U, &top2) : Stroke{v.n, v.n};
  const int xe = s2.Width() > 0 ? s2.end : v.n;
  auto narrow = [&](const Stroke& s) { return s.Width() >= 1 && s.Width() <= 2 * U - 1; };
  if (narrow(s1) && H1 - v.max < (S + 16) >> 5) {
    const int close = (S + 8) >> 4;
    const bool pair = narrow(s2) && std::abs(top1 - top2) < close && H1 - top1 < close && H1 - top2 < close;
    if (!pair) return kCutTime;
  }

  // The second look, centred on the shape or on its tallest column.
  int xm = (m1.left + m1.right) >> 1;
  if (!(xe - s1.begin > (S >> 2) + (S >> 4))) {
    int a = 0;
    while (a < v.n && v[a] < v.max) ++a;
    int b = a;
    while (b < v.n && v[b] >= v.max) ++b;
    if (a < v.n) xm = m1.left + ((a + b) >> 1);
  }
  const int dx = q + ((S + 16) >> 5), dy = g + ((S + 8) >> 4);
  const Rect16 m2 = ClippedToPage(p.page, std::max(xm - dx, leftLimit), L2 - dy, xm + dx, L2 + dy);
  if (m2.right <= m2.left || m2.bottom <= m2.top) return 0;
  const SignProfile w = ColumnProfileOf(p.page, m2, p.Slot(7));
  const int H2 = m2.bottom - m2.top;
  const int t0 = std::max({H2 - (H2 >> 1), w.max - (w.max >> 1), (w.mean + w.max) >> 1});
  // Past the right edge the look-ahead column counts as white.
  auto rise = [&](int i) { return i + 4 < w.n ? w[i + 4] >> 3 : 0; };
  const Stroke a = RunAbove(w, 0, t0, rise);
  const Stroke b = a.Width() > 0 ? RunAbove(w, a.end + U, t0, rise) : Stroke{w.n, w.n};
  if (a.Width() > Wn && b.Width() >= 1 && b.Width() <= Wn && std::abs(a.Width() - b.Width()) >= U) return kCutTime;
  return 0;
}

}  // namespace

int LooksLikeTimeSignature(const SignProbe& p, Rect16* box, int leftLimit) {
  const StaveSample& f = p.staff.sample[0];
  const int S = f.y[4] - f.y[0], U = p.page.m_nRecogUnit;
  box->top = int16_t(f.y[0] + 1);
  box->bottom = int16_t(f.y[4] - 1);
  const int q = (S + 2) >> 2, h = 2 * q, hs = (S + 1) >> 1;
  const int xr = std::min<int>(box->right, box->left + (S >> 2) - ((S + 8) >> 4));
  if (xr <= box->left) return 0;
  // The middle band about the middle line, and the same band about the top and bottom lines.
  const int L2 = f.y[2];
  const StaffBands left = MeasureStaffBands(p, box->left, xr, L2, q, hs);
  const Band &A = left.A, &M = left.M, &B = left.B;

  // Common time: a stroke down the middle (the C's back) with little at the top and bottom
  // lines, unless it is one narrow stroke with at most a narrow one after it.
  const int thin = (S >> 2) - (S >> 4);
  if (M.empty <= U && A.ink < std::min(thin, A.columns.min + A.columns.mean) &&
      B.ink < std::min(thin, B.columns.min + B.columns.mean)) {
    int e = (M.ink >> 1) + (M.ink >> 4);
    const Stroke first = RunAbove(M.columns, 0, e, [&](int i) { return M.columns[i] >> 2; });
    for (int i = first.begin; i < first.end; ++i) e = std::max(e, M.columns[i] - (M.columns[i] >> 2));
    const Stroke second = RunAbove(M.columns, first.end, e, [](int) { return 0x7FFF; });
    const int W = std::clamp((A.columns.min + B.columns.min) >> 1, U + (U >> 1), 2 * U);
    const bool strokeAndLine = first.Width() >= 1 && first.Width() <= W && second.begin > first.end &&
                               (second.Width() == 0 || second.Width() <= U + (U >> 1));
    if (!strokeAndLine) return kCommonTime;
  }

  // Stacked digits.
  if (left.FillsTheStaff(h, U)) return ReadStackedDigits(p, *box);

  const int Wn = U + ((U + 1) >> 1);
  // Cut time: the line through the C, as the right-most stroke of all three bands.
  if (std::abs(A.ink - B.ink) < (S >> 3) && M.empty <= U) {
    const Band* bands[3] = {&A, &M, &B};
    const int t[3] = {A.ink - (A.ink >> 2), M.ink - (M.ink >> 3), B.ink - (B.ink >> 2)};
    Stroke r[3];
    for (int k = 0; k < 3; ++k) r[k] = RunAboveFromRight(bands[k]->columns, bands[k]->columns.n - 1, t[k]);
    bool line = true;
    for (const Stroke& s : r) line = line && s.end > 0 && s.Width() < Wn;
    line = line && std::abs(r[0].end - r[1].end) < U && std::abs(r[1].end - r[2].end) < U &&
           std::min(r[0].begin - 1, r[2].begin - 1) > U;
    if (line) {
      // Two such strokes side by side are no C and its line.
      const int t2[3] = {A.ink - (A.ink >> 1), M.ink - (M.ink >> 3), B.ink - (B.ink >> 1)};
      Stroke r2[3];
      for (int k = 0; k < 3; ++k) r2[k] = RunAboveFromRight(bands[k]->columns, r[k].begin - 1, t2[k]);
      bool twoLines = true;
      for (const Stroke& s : r2) twoLines = twoLines && s.end > 0 && s.Width() < Wn;
      twoLines = twoLines && std::abs(r2[0].end - r2[1].end) < U && std::abs(r2[1].end - r2[2].end) < U;
      if (!twoLines) {
        // The C's arcs leave the line as tall above the middle as below it.
        const int xc = box->left + ((r[0].end - 1 + r[2].end - 1 + U + 1) >> 1);
        const Rect16 upper(int16_t(xc - 2 * U), int16_t(A.rect.top + (S >> 2)), int16_t(xc), A.rect.bottom);
        const Rect16 lower(int16_t(xc - 2 * U), B.rect.top, int16_t(xc), int16_t(B.rect.bottom - (S >> 2)));
        const int maxUpper = ColumnProfileOf(p.page, upper, p.Slot(6)).max;
        const int maxLower = ColumnProfileOf(p.page, lower, p.Slot(7)).max;
        if (std::abs(maxUpper - maxLower) <= (S >> 4)) return kCutTime;
      }
    }
  }
  if (const int cut = LooksLikeCutTimeByItsLine(p, *box, leftLimit, xr, S, U, L2, q, Wn)) return cut;

  // Stacked digits whose left edge leaves the middle open (a 3 over a 4: the 3's waist and the
  // 4's slant stand right of the left strip): the same fill test over the box's whole width,
  // and only digits that read count.
  if (box->right <= xr) return 0;
  return MeasureStaffBands(p, box->left, box->right, L2, q, hs).FillsTheStaff(h, U) ? ReadStackedDigits(p, *box) : 0;
}

}  // namespace vuvoze
