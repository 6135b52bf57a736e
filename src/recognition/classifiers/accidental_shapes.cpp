#include "recognition/classifiers/accidental_shapes.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/geometry/recog_page.h"

namespace vuvoze {

namespace {

// A third of a natural's box with one thin stroke: at most this many columns wide (pixels),
// its tallest column at least kLoneStrokeRatio times the lowest (the staff lines' pixels and
// the cross bar's) and crossing this share of the third's rows.
constexpr int kLoneStrokeMaxWidth = 2;
constexpr int kLoneStrokeRatio = 2;
constexpr int kLoneStrokeRowsPercent = 75;

int16_t* Slot(const SignProbe& p, int k) { return p.Slot(k); }

SignProfile Columns(const SignProbe& p, int l, int t, int r, int b, int slot = 0) {
  return ColumnProfileOf(p.page, Rect16(l, t, r, b), Slot(p, slot));
}
SignProfile Rows(const SignProbe& p, int l, int t, int r, int b, int slot = 0) {
  return RowProfileOf(p.page, Rect16(l, t, r, b), Slot(p, slot));
}

// A run of profile entries [first, last] (empty when last < first).
struct Stroke {
  int first = 0, last = -1;
  int width() const { return last >= first ? last - first + 1 : 0; }
};

// The entries around i within [lo, hi] that pass `in`; empty when v[i] does not.
template <typename In>
Stroke StrokeAround(const SignProfile& v, int i, int lo, int hi, In in) {
  hi = std::min(hi, v.n - 1);
  if (i < lo || i > hi || !in(v[i])) return {i, i - 1};
  Stroke s{i, i};
  while (s.first > lo && in(v[s.first - 1])) --s.first;
  while (s.last < hi && in(v[s.last + 1])) ++s.last;
  return s;
}

// The first maximum of v[0 .. n-1], and the maximum of v[n ..] scanned from the right with
// index n as the first candidate (so a tie with v[n] keeps n, other ties the rightmost). The
// right half runs to the box's last column: with n half an odd width rounded down, 2n - 1
// stops a column short, and a stroke one pixel wide (a natural's at 200 dpi) stands there.
void TwoStrokePeaks(const SignProfile& v, int n, int* a, int* b) {
  *a = 0;
  for (int i = 1; i < n && i < v.n; ++i)
    if (v[i] > v[*a]) *a = i;
  *b = std::min(n, v.n - 1);
  for (int i = v.n - 1; i >= n; --i)
    if (v[i] > v[*b]) *b = i;
}

// The points of one half (upper: above the staff position) of a sharp or natural.
int HalfPoints(const SignProfile& v, int n, bool upper, bool natural, int* aOut, int* bOut) {
  int a = 0, b = 0;
  TwoStrokePeaks(v, n, &a, &b);
  *aOut = a;
  *bOut = b;
  int pts = 0;
  const int va = v[a], vb = v[b];
  if (natural)
    pts += (upper ? vb < va : va < vb) ? 5 : 0;
  else
    pts += (upper ? va <= vb + 2 && vb <= 2 * va : vb <= va && va <= 2 * vb) ? 5 : 0;
  if (natural) {
    pts += a <= n - n / 4 ? 2 : 0;
    pts += n + n / 4 <= b ? 2 : 0;
  } else {
    pts += n / 4 <= a && a <= n - n / 4 + (upper ? 1 : 0) ? 2 : 0;
    pts += n + n / 4 <= b && b <= 2 * n - n / 4 ? 2 : 0;
  }
  // The upper half takes the strokes' cores (above the middle of maximum and mean), the
  // lower half everything at least as dark as the mean.
  const int core = (v.max + v.mean) >> 1;
  const Stroke left = upper ? StrokeAround(v, a, 0, n, [&](int x) { return x > core; })
                            : StrokeAround(v, a, 0, n, [&](int x) { return x >= v.mean; });
  const Stroke right = upper ? StrokeAround(v, b, n, v.n - 1, [&](int x) { return x >= core; })
                             : StrokeAround(v, b, n, v.n - 1, [&](int x) { return x >= v.mean; });
  const int wl = left.width(), wr = right.width();
  const bool leftSome = upper ? wl > 0 : true;
  pts += leftSome && wl <= (n >> 2) + 4 ? 1 : 0;
  pts += leftSome && wl <= (n >> 3) + 4 ? 1 : 0;
  pts += wr > 0 && wr <= (n >> 2) + 4 ? 1 : 0;
  pts += wr > 0 && wr <= (n >> 3) + 4 ? 1 : 0;
  if (natural) {
    pts += wl > 0 && left.first == 0 ? 2 : 0;
    pts += wr > 0 && right.last == v.n - 1 ? 2 : 0;
  } else {
    pts += wl > 0 && left.first >= (n >> 3) ? 2 : 0;
    pts += wr > 0 && right.last <= 2 * n - (n >> 3) ? 2 : 0;
  }
  return pts;
}

// A third of a natural's box (`rows` high) at low resolution: one stroke a pixel or two wide,
// which barely lifts the mean over the columns of the staff lines and the cross bar. At most
// kLoneStrokeMaxWidth columns above the mean, kLoneStrokeRatio times as tall as the lowest,
// and crossing nearly all the rows (kLoneStrokeRowsPercent).
bool HoldsOneThinStroke(const SignProfile& v, int rows) {
  int wide = 0;
  for (int i = 0; i < v.n; ++i) wide += v[i] > v.mean + 1;
  return wide > 0 && wide <= kLoneStrokeMaxWidth && v.max >= kLoneStrokeRatio * v.min &&
         100 * v.max >= kLoneStrokeRowsPercent * rows;
}

// The first column of v at its maximum.
int TallestColumn(const SignProfile& v) {
  int k = 0;
  for (int i = 1; i < v.n; ++i)
    if (v[i] > v[k]) k = i;
  return k;
}

int SharpOrNaturalPoints(const SignProbe& p, const Rect16& P, int yc, int n, int m, int S, bool natural) {
  const int l = P.left, t = P.top, r = P.right, b = P.bottom, h = b - t;
  if (n < 1 || h < 3 || r <= l) return -1;
  // Strokes in the top and bottom thirds: columns that rise above and fall below their mean;
  // or, where the upper stroke stands left of the lower as a natural's do (a flat's stem is
  // the tallest column of both), one thin stroke (see HoldsOneThinStroke).
  const SignProfile top = Columns(p, l, t, r, t + h / 3, 2), bottom = Columns(p, l, b - h / 3, r, b, 3);
  const bool naturalStrokes = TallestColumn(top) < TallestColumn(bottom);
  for (const SignProfile* third : {&top, &bottom})
    if (!third->Varies(1) && !(naturalStrokes && HoldsOneThinStroke(*third, h / 3))) return -1;
  if (!natural) {
    const SignProfile mid = Rows(p, l, t + h / 4, r, b - h / 4);
    if (mid.n == 0 || CountEmptyRows(Rect16(l, t + h / 4, r, b - h / 4), mid.v) > 0) return -1;
  }
  int pts = 0, a = 0, b1 = 0, a2 = 0, b2 = 0;
  const SignProfile up = Columns(p, l, t, r, yc);
  if (!up.Varies(1)) return -1;
  pts += HalfPoints(up, n, true, natural, &a, &b1);
  const SignProfile low = Columns(p, l, yc, r, b);
  if (!low.Varies(1)) return -1;
  pts += HalfPoints(low, n, false, natural, &a2, &b2);

  // Between the strokes, at the staff position, the cross bars leave a lighter middle.
  const SignProfile inner = Columns(p, l + std::max(a, a2), yc - (m >> 2), l + std::min(b1, b2), yc + (m >> 2));
  if (inner.n > 0) {
    pts += inner.min + (inner.max >> 3) < inner.max ? 2 : 0;
    int below = 0;
    for (int i = 0; i < inner.n; ++i) below += inner[i] < inner.mean;
    pts += 2 * below >= inner.n ? 2 : 0;
  }
  // The two cross bars, an eighth of the staff above and below the middle row.
  const SignProfile rows = Rows(p, l, t, r, b);
  for (const int centre : {m - (S >> 3), m + (S >> 3)}) {
    bool bar = false;
    for (int i = centre - 1; i <= centre + 1; ++i) bar |= i >= 0 && i < rows.n && rows[i] > rows.mean;
    pts += bar ? 2 : 0;
  }
  if (natural) return pts;

  // The upright strokes through the staff position, bridged over a short gap where a staff
  // line's neighbourhood is white.
  int16_t* runs = Slot(p, 1);
  const RunStats st = MeasureVerticalRunsBridged(p.page, l, r, yc, runs, 4, S >> 3);
  const int mx = st.max;
  if (mx >= S >> 2) {
    if (mx > (S >> 1) + (S >> 2) + (S >> 3)) {
      pts += 1;
    } else {
      pts += 2;
      const int p1 = FindFirstPeak(runs, r - l, mx, mx >> 2), p2 = FindLastPeak(runs, r - l - 1, mx, mx >> 2);
      if (p1 != p2) {
        pts += 1;
        if (p1 <= (r - l) >> 1) {
          pts += 1;
          if ((r - l) >> 1 <= p2) {
            pts += 1;
            bool gap = false;
            for (int i = p1 + 1; i < p2; ++i) gap |= runs[i] < (mx >> 1) + (mx >> 2);
            if (p1 < p2 && gap) pts += 3;
          }
        }
      }
    }
  }
  return pts;
}

int ScoreWith(AccidentalShape shape, int points, const Rect16& P, Rect16* out) {
  const int c = ShapeConfidence(shape, points);
  if (c > 0 && out) *out = P;
  return c;
}

}  // namespace

int ShapeConfidence(AccidentalShape shape, int points) {
  const int threshold = shape == AccidentalShape::kSharp     ? kSharpPassPoints
                        : shape == AccidentalShape::kNatural ? kNaturalPassPoints
                                                             : kFlatPassPoints;
  const int divisor = shape == AccidentalShape::kSharp     ? kSharpConfidenceDivisor
                      : shape == AccidentalShape::kNatural ? kNaturalConfidenceDivisor
                                                           : kFlatConfidenceDivisor;
  return points > threshold ? (points - threshold) * 1000 / divisor : 0;
}

int SharpShapePoints(const SignProbe& p, const Rect16& P, int yc, int n, int m, int S) {
  return SharpOrNaturalPoints(p, P, yc, n, m, S, false);
}

int NaturalShapePoints(const SignProbe& p, const Rect16& P, int yc, int n, int m, int S) {
  return SharpOrNaturalPoints(p, P, yc, n, m, S, true);
}

int FlatShapePoints(const SignProbe& p, const Rect16& P, int yc, int S) {
  const int l = P.left, t = P.top, r = P.right, b = P.bottom;
  if (r - l < 2 || yc <= t || b <= yc) return -1;
  for (const SignProfile& half : {Columns(p, l, t, r, yc, 0), Columns(p, l, yc, r, b, 1)})
    if (half.mean == half.min || half.mean == half.max) return -1;

  // The stem above the bowl.
  int pts = 0, sw = 0;
  bool stem = false;
  const int probeRight = r - (r - l) / 4, probeTop = t - (S >> 2), probeBottom = t + (S >> 3);
  const SignProfile probe = Columns(p, l, probeTop, probeRight, probeBottom);
  if (probe.n > 0) {
    const int i = std::min(FindFirstPeak(probe.v, probe.n, probe.max, 3), probe.n - 1);
    const int e = probe.n, f = e - (S >> 4) - (S >> 3);
    if (i < f || (f <= 4 && i < 5) || i < e / 4) {
      pts = 2;
      if (probe[i] > probe.mean + 1 && probe[i] > (probeBottom - probeTop) / 3) {
        stem = true;
        if (probe[i] >= S >> 4) pts = 4;
        const int dark = (probe.mean + probe.max) >> 1;
        for (int j = i; j >= 1 && probe[j] >= dark; --j) ++sw;
        for (int j = i; j < e && probe[j] > dark; ++j) ++sw;
        pts += (e >> 3) <= sw && sw <= (e >> 1) ? 2 : 0;
      }
    }
  }

  // The whole sign: the stem at its left, the bowl narrowing to the right.
  const int w = r - l;
  const SignProfile cols = Columns(p, l, t, r, b);
  const int u = std::min(FindFirstPeak(cols.v, cols.n, cols.max, 1), cols.n - 1);
  pts += u <= w / 4 ? 3 : 0;
  int B = 0;
  for (int j = u; j >= 1 && cols[j] > cols.mean; --j) ++B;
  for (int j = u; j < w && cols[j] > cols.mean; ++j) ++B;
  pts += (w >> 3) <= B && B <= (w >> 3) + (w >> 2) ? 2 : 0;
  pts += stem && 2 * sw >= B && sw < 2 * B ? 2 : 0;
  bool rises = false;
  for (int j = w / 2 + w / 8 + 1; j < w; ++j) rises |= cols[j] > cols[j - 1];
  pts += rises ? 0 : 2;

  const SignProfile right = Columns(p, (l + r) >> 1, t, r, b);
  pts += (((right.mean + right.max) >> 1) & ~1) >= ((b - t) & ~1) ? 1 : 0;

  // Rows: the bowl's rows are short, above and below the staff position.
  auto shortRows = [&](const SignProfile& v) {
    int g = 0;
    for (int i = 0; i < v.n; ++i) g += v[i] < ((r - l) >> 1);
    return g;
  };
  const SignProfile above = Rows(p, l, t, r, yc);
  const int G1 = shortRows(above), n1 = yc - t, K = above.mean;
  pts += n1 / 4 <= G1 && G1 <= n1 - n1 / 4 ? 1 : 0;
  const SignProfile below = Rows(p, l, yc, r, b);
  const int G2 = shortRows(below), n2 = b - yc, J = below.mean;
  pts += n2 / 4 <= G2 && G2 <= n2 - n2 / 4 ? 1 : 0;
  const SignProfile over = Rows(p, l, t - (S >> 2), r, t);
  if (over.n > 0) {
    pts += 2 * shortRows(over) >= over.n ? 1 : 0;
    pts += over.mean < ((J + K) >> 1) ? 2 : 0;
  }

  // Through the staff position: the stem is the long run, the bowl's right side short.
  int16_t* runs = Slot(p, 1);
  const RunStats bridged = MeasureVerticalRunsBridged(p.page, l, r, yc, runs, 3, S >> 3);
  if (bridged.max >= S >> 2) {
    pts += 1;
    if (bridged.max <= (S >> 2) + (S >> 1)) {
      pts += 1;
      const RunStats plain = MeasureVerticalRuns(p.page, l, r, yc, runs);
      bool long_right = false, tall_end = false;
      for (int j = w / 2; j < w; ++j) long_right |= runs[j] >= (plain.max >> 2) + (plain.max >> 1);
      for (int j = w / 2 + w / 4; j < w; ++j) tall_end |= runs[j] > 2 * plain.min + 1;
      pts += long_right ? 0 : 1;
      pts += tall_end ? 3 : 0;
    }
  }
  return pts;
}

int ScoreSharpShape(const SignProbe& p, const Rect16& P, Rect16* out, int yc, int n, int m, int S) {
  return ScoreWith(AccidentalShape::kSharp, SharpShapePoints(p, P, yc, n, m, S), P, out);
}

int ScoreNaturalShape(const SignProbe& p, const Rect16& P, Rect16* out, int yc, int n, int m, int S) {
  return ScoreWith(AccidentalShape::kNatural, NaturalShapePoints(p, P, yc, n, m, S), P, out);
}

int ScoreFlatShape(const SignProbe& p, const Rect16& P, Rect16* out, int yc, int S) {
  return ScoreWith(AccidentalShape::kFlat, FlatShapePoints(p, P, yc, S), P, out);
}

namespace {

// A window's right edge moves to `cut` two columns before a column the search must not pass:
// the first empty column after the sign, or a stroke as tall as the staff (a barline or the
// next clef). -1 when neither stands in the window. The sharp's search (emptyCut) also stops
// at an empty column and ignores a tall stroke at the window's very start.
int CutBeforeBarrier(const SignProfile& staffBand, int left, int S, bool emptyCut) {
  if (emptyCut && staffBand.min == 0) {
    int k = 0;
    while (k < staffBand.n && staffBand[k] != 0) ++k;
    const int cut = left - 2 + k;
    if (cut > 0) return cut;
  }
  if (staffBand.max > S - 3) {
    const int k = FindFirstPeak(staffBand.v, staffBand.n, staffBand.max, 4);
    if (k > 2 || !emptyCut) return left + k - 2;
  }
  return -1;
}

// Walks from index `from` toward index `to` (exclusive, either way) while `in` holds; the
// number of steps taken.
template <typename In>
int Walk(const SignProfile& v, int from, int to, In in) {
  const int d = to >= from ? 1 : -1;
  int steps = 0;
  for (int i = from; i != to && i >= 0 && i < v.n && in(v[i]); i += d) ++steps;
  return steps;
}

}  // namespace

// The columns at each side of a key sharp's box that its neighbours may touch: half a unit
// (two pixels at 300 dpi, one at 200).
constexpr int kSharpTouchedEdgeShift = 1;

int MatchKeySharp(const SignProbe& p, Rect16* box, int code) {
  Rect16& W = *box;
  const int entryLeft = W.left;
  int L[5];
  StaffLinesAt(p.staff, (W.left + W.right) >> 1, L);
  const int S = L[4] - L[0];
  if (S < 8 || W.right <= W.left) return 0;
  const int yc = StaffPositionY(code, L), m = (2 * S) / 5;

  const int cut = CutBeforeBarrier(Columns(p, W.left, L[0], W.right, L[4]), W.left, S, true);
  if (cut > 0) W.right = int16_t(cut);

  const SignProfile band = Columns(p, W.left, yc - m, W.right, yc + m);
  if (!band.Varies(2)) return 0;
  const int v = W.left + FindFirstPeak(band.v, band.n, band.max, 7);
  const int wl = v - m, wr = cut > 0 ? cut : v + m;
  if (wr <= v) return 0;

  // Each half band: the stroke at v, widened left to the first stroke's outer edge and
  // right to the second stroke's.
  int lo[2], hi[2], T = 1;
  for (int half = 0; half < 2; ++half) {
    const SignProfile hb = half == 0 ? Columns(p, wl, yc - (S >> 2), wr, yc) : Columns(p, wl, yc, wr, yc + (S >> 2));
    if (!(hb.min < hb.mean - 1 || hb.mean + 1 < hb.max)) return 0;
    const int c1 = MinInRange(hb.v, 0, m);
    const int leftSteps = std::min(m, Walk(hb, m, -1, [&](int x) { return x > ((c1 + hb.mean) >> 1); }));
    lo[half] = v - leftSteps;
    const int c2 = MinInRange(hb.v, m, std::min(2 * m, hb.n));
    T = std::max(1, (code & 1) == 0 ? (c2 + hb.mean) >> 1 : (hb.mean + 3 * c2) >> 2);
    const int rightSteps =
        half == 0 ? Walk(hb, m, hb.n, [&](int x) { return x > T; }) : Walk(hb, m, hb.n, [&](int x) { return x >= T; });
    hi[half] = v + rightSteps;
  }
  const int left = std::max(lo[0], lo[1]);
  int right = std::min(hi[0], hi[1]);
  const int d = std::abs(hi[1] - hi[0]) < 3 ? std::abs(hi[1] - hi[0]) : 0;
  right += d;

  const int w = right - left;
  if (w < (m >> 4) + (m >> 3) + (m >> 2) || w > 2 * m || ((left + right) >> 1) < entryLeft) return 0;
  // Nothing may continue the strokes far above or below the sign. The box's edge columns are
  // left out: in heavy print the sharp before or after, standing higher or lower, touches them.
  const int edge = p.page.m_nRecogUnit >> kSharpTouchedEdgeShift;
  for (const auto& [t0, b0] : {std::pair{yc + m, L[4]}, std::pair{L[0], yc - m}}) {
    const int span = b0 - t0;
    if (span < (S >> 3)) continue;
    if (Columns(p, left + edge, t0, right - edge, b0).max >= (span >> 2) + (span >> 1)) return 0;
  }
  // A sharp shows two strokes: its centre band's columns fall twice.
  const SignProfile centre = Columns(p, left, yc - m, right, yc + m);
  if (HasAtMostOneDescent(centre.v, (right - d) - left)) return 0;
  if (4 * (right - left) < 2 * m) return 0;
  const Rect16 P(left, yc - m, right, yc + m);
  return ScoreSharpShape(p, P, box, yc, (right - left) >> 1, m, S);
}

// How far right of an eighth of the staff the key flat's bowl may begin: S >> 4, a quarter of
// a line spacing (three pixels at 200 dpi, five at 300).
constexpr int kFlatHollowShift = 4;

int MatchKeyFlat(const SignProbe& p, Rect16* box, int code) {
  Rect16& W = *box;
  int L[5];
  StaffLinesAt(p.staff, (W.left + W.right) >> 1, L);
  W.left = int16_t(W.left - p.page.m_nRecogUnit);
  const int S = L[4] - L[0];
  if (S < 8 || W.right <= W.left) return 0;
  const int yc = StaffPositionY(code, L);

  const int cut = CutBeforeBarrier(Columns(p, W.left, L[0], W.right, L[4]), W.left, S, false);
  if (cut > 0) W.right = int16_t(cut);
  if (W.right <= W.left) return 0;

  // The stem: the first column near the band's maximum, walked back to its left edge.
  const SignProfile band = Columns(p, W.left, yc - (S >> 2), W.right, yc + (S >> 2));
  if (band.n == 0) return 0;
  int k = std::min(FindFirstPeak(band.v, band.n, band.max, S >> 3), band.n - 1);
  while (k > 0 && band[k] >= band.mean) --k;
  W.left = int16_t(W.left + k + 1);
  const int width = (S >> 1) + (S >> 3);
  W.right = int16_t(cut > 0 && cut < W.left + width ? cut : W.left + width);
  if (W.right <= W.left) return 0;

  // The bowl: from an eighth of the staff in, ink continues to its right side.
  const SignProfile mid = Columns(p, W.left, yc - (S >> 3), W.right, yc + (S >> 3));
  if (!(mid.min + 1 < mid.mean && mid.mean < mid.max - 1)) return 0;
  const int T = (mid.min + 2 * mid.mean) / 3;
  // An eighth of the staff in lies in the bowl's hollow when the stem is drawn wider than
  // usual (three or four pixels of a 200-dpi scan): the walk then starts where the bowl's
  // right side begins, no more than S >> kFlatHollowShift further right.
  int k0 = S >> 3;
  for (const int last = k0 + (S >> kFlatHollowShift); k0 < last && k0 < mid.n && mid[k0] <= T;) ++k0;
  const int end = k0 + Walk(mid, k0, mid.n, [&](int x) { return x > T; });
  if (end == k0 || end < (S >> 4) || end > (S >> 3) + (S >> 2)) return 0;
  const Rect16 F(W.left, yc - (S >> 2), W.left + end, yc + (S >> 2));
  if (Columns(p, F.left, F.top, F.right, F.bottom).max <= (S >> 2)) return 0;
  // A stroke continuing far above or below the stem's side is not a flat's.
  const int half = F.left + end / 2;
  const std::pair<int, int> tails[] = {{yc + (S >> 2), L[4]}, {L[0], yc - (S >> 1)}};
  for (const auto& [t0, b0] : tails) {
    const int span = b0 - t0;
    if (span < (S >> 2) || half <= F.left) continue;
    if (Columns(p, F.left, t0, half, b0).max >= (span >> 2) + (span >> 1)) return 0;
  }
  return ScoreFlatShape(p, F, box, yc, S);
}

}  // namespace vuvoze
