#include "recognition/classifiers/note_accidentals.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/classifiers/accidental_shapes.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

namespace {

SignProfile Cols(const SignProbe& p, int l, int t, int r, int b, int slot = 0) {
  return ColumnProfileOf(p.page, Rect16(l, t, r, b), p.Slot(slot));
}
SignProfile Rows(const SignProbe& p, int l, int t, int r, int b, int slot = 0) {
  return RowProfileOf(p.page, Rect16(l, t, r, b), p.Slot(slot));
}

struct Run {
  bool black = false;
  int start = 0, end = 0;
};
Run RowRunAt(const CRecogPage& page, int x, int y) {
  int16_t s = int16_t(x), e = 0;
  const int kind = GetRowRun(page, &s, &e, y);
  return {kind == 0 && e > s, s, e};
}
Run ColumnRunAt(const CRecogPage& page, int x, int y) {
  int16_t s = int16_t(y), e = 0;
  const int kind = GetColumnRun(page, x, &s, &e);
  return {kind == 0 && e > s, s, e};
}

// For every column i of box, the black vertical run through the point on its diagonal
// (direction 1 from the top-left corner down, -1 from the bottom-left corner up).
RunStats MeasureDiagonalRuns(const CRecogPage& page, const Rect16& box, int16_t* out, int direction) {
  RunStats st;
  const int w = box.right - box.left, h = box.bottom - box.top;
  for (int i = 0; i < w; ++i) {
    const int y = direction > 0 ? box.top + (i * h) / w : box.top + h - 1 - (i * h) / w;
    const Run r = ColumnRunAt(page, box.left + i, y);
    const int len = r.black ? r.end - r.start : 0;
    out[i] = int16_t(len);
    st.max = std::max(st.max, len);
    st.min = std::min(st.min, len);
  }
  return st;
}

// Mirrored entries (k, n-1-k) of v that differ by at most `tol`.
int MirroredPairs(const SignProfile& v, int tol) {
  int pairs = 0;
  for (int k = 0; k < v.n / 2; ++k) pairs += std::abs(v[k] - v[v.n - 1 - k]) <= tol;
  return pairs;
}

// Entries of two profiles of equal length that differ by at most `tol`.
int Agreeing(const int16_t* a, const int16_t* b, int n, int tol) {
  int k = 0;
  for (int i = 0; i < n; ++i) k += std::abs(a[i] - b[i]) <= tol;
  return k;
}

}  // namespace

int OverlapPerMille(const Rect16& a, const Rect16& b) {
  const long area = long(a.right - a.left) * long(a.bottom - a.top);
  if (area <= 0 || !Rect16sTouch(a, b)) return 0;
  const long w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  if (w <= 0 || h <= 0) return 0;
  return int(w * h * 1000 / area);
}

int FindSharpOrNaturalBeforeNote(const SignProbe& p, const Rect16& head, int code, int yc, int S, Rect16* out,
                                 int* accidental) {
  *accidental = 0;
  const StaveSample& f = p.staff.sample[0];
  const int xh = head.left, m = (2 * S) / 5;
  Rect16 W(xh - (S >> 1) - (S >> 2), f.y[0], xh - 3, f.y[4]);
  if (W.right <= W.left) return 0;
  // A stem or barline as tall as the staff: the sign stands right of it.
  int cut = -1;
  const SignProfile all = Cols(p, W.left, W.top, W.right, W.bottom);
  if (all.max > S - 1) {
    cut = FindLastPeak(all.v, all.n - 1, all.max, 1) + 2 + W.left;
    if (cut > 0) W.left = int16_t(cut);
  }
  if (W.right <= W.left) return 0;
  const SignProfile band = Cols(p, W.left, yc - m, W.right, yc + m);
  if (!band.Varies(2)) return 0;
  const int v = W.left + FindLastPeak(band.v, band.n - 1, band.max, S >> 3);  // the right stroke
  W.left = int16_t(cut > 0 ? cut : v - m);
  W.right = int16_t(std::min(v + m, xh));
  if (W.right <= v || v < W.left) return 0;
  const int iv = v - W.left, before = W.left;

  // Left and right ends of the sign in the quarter bands above and below the head's row.
  auto rightThreshold = [&](const SignProfile& q) {
    const int c2 = MinInRange(q.v, iv, q.n);
    return std::max(1, (code & 1) == 0 ? (c2 + q.mean) >> 1 : (3 * c2 + q.mean) >> 2);
  };
  const SignProfile up = Cols(p, W.left, yc - (S >> 2), W.right, yc);
  if (!(up.min < up.mean - 1 || up.mean + 1 < up.max)) return 0;
  const int c1 = MinInRange(up.v, 0, iv);
  int k = 1;
  while (k < iv && up[iv - k] > ((c1 + up.mean) >> 1)) ++k;
  const int l1 = v - k + 1;
  const int T1 = rightThreshold(up);
  k = 0;
  while (k < W.right - v && up[iv + k] > T1) ++k;
  const int r1 = v + k;

  const SignProfile low = Cols(p, W.left, yc, W.right, yc + (S >> 2));
  if (!(low.min < low.mean - 1 || low.mean + 1 < low.max)) return 0;
  const int c1b = MinInRange(low.v, 0, iv);
  k = 0;
  while (k < m && iv - k >= 0 && low[iv - k] > ((c1b + low.mean) >> 1)) ++k;
  const int l2 = v - k + 1;
  const int left = std::max(l1, l2);
  if (left == before) return 0;
  const int T2 = rightThreshold(low);
  k = 0;
  while (k < W.right - v && low[iv + k] > T2) ++k;
  const int r2 = v + k;
  const int right = std::min(r1, r2), w = right - left;
  if (w < (m >> 4) + (m >> 3) + (m >> 2) || w > 2 * m) return 0;

  // Both strokes reach well above and below the head's row.
  if (Cols(p, left, yc - m, right, yc).max < (m >> 1) || Cols(p, left, yc, right, yc + m).max < (m >> 1)) return 0;
  int16_t* runs = p.Slot(1);
  const RunStats st = MeasureVerticalRunsBridged(p.page, left, right, yc, runs, S >> 3, S >> 3);
  const int mx = st.max;
  if (mx < (S >> 2) || mx > (S >> 4) + (S >> 3) + (S >> 2) + (S >> 1)) return 0;
  const int fp = FindFirstPeak(runs, w, mx, mx >> 2), lp = FindLastPeak(runs, w - 1, mx, mx >> 2);
  if (!(fp < lp && fp <= (w >> 1) && (w >> 1) <= lp)) return 0;
  bool gap = false;
  for (int i = fp; i < lp; ++i) gap |= runs[i] < (mx >> 1) + (mx >> 2);
  if (!gap) return 0;

  const Rect16 P(left, yc - m, right, yc + m);
  int sharp = ScoreSharpShape(p, P, nullptr, yc, w >> 1, m, S);
  const int natural = ScoreNaturalShape(p, P, nullptr, yc, w >> 1, m, S);
  if (sharp < kMinNoteSharpConfidence) sharp = 0;
  *out = P;
  if (natural <= sharp) {
    *accidental = sharp > 0 ? kAccidentalSharp : 0;
    return sharp;
  }
  *accidental = kAccidentalNatural;
  return natural;
}

int FindFlatBeforeNote(const SignProbe& p, const Rect16& head, int code, int yc, int S, Rect16* out) {
  const StaveSample& f = p.staff.sample[0];
  const int xh = head.left;
  Rect16 W(xh - (S >> 1), f.y[0], xh - 2, f.y[4]);
  if (W.right <= W.left) return 0;
  const SignProfile all = Cols(p, W.left, W.top, W.right, W.bottom);
  if (all.max >= S - 2) {
    int k = FindLastPeak(all.v, all.n - 1, all.max, 2);
    while (k >= 0 && k < all.n - 1 && all[k] > all.mean) ++k;
    if (k > 0) W.left = int16_t(W.left + k);
  }
  // The flat's stem: the tallest stroke of the band, walked back to its left edge.
  const SignProfile stemBand = Cols(p, W.left, yc - (S >> 1), xh - 3, yc + (S >> 2));
  if (stemBand.n == 0) return 0;
  const int peak = FindLastPeak(stemBand.v, stemBand.n - 1, stemBand.max, S >> 3);
  int k = peak;
  while (k >= 0 && stemBand[k] >= stemBand.mean) --k;
  // Where the stem itself ends: its columns under half its height (the bowl's profile below
  // takes the buffer the band's lies in).
  int e = peak;
  while (e >= 0 && 2 * stemBand[e] >= stemBand[peak]) --e;
  // The bowl: its columns from j0 on stay above T up to its right edge, j columns right of the
  // stem's left edge; 0 when the shape right of `left` has none.
  const int bandLeft = W.left;
  const int j0 = (S >> 5) + (S >> 3);
  SignProfile bowl;
  auto bowlWidth = [&](int left, int j0) {
    W.left = int16_t(left);
    W.right = int16_t(std::min(W.left + (S >> 1) + (S >> 3), xh));
    if (W.right <= W.left) return 0;
    bowl = Cols(p, W.left, yc - (S >> 2), W.right, yc + (S >> 2));
    if (!(bowl.min + 1 < bowl.mean && bowl.mean < bowl.max - 1)) return 0;
    const int T = code < kBottomLineCode ? (3 * bowl.min + bowl.mean) >> 2 : (bowl.min + bowl.mean) >> 1;
    int j = j0;
    while (j < bowl.n && bowl[j] > T) ++j;
    return j == j0 || j < (S >> 4) || j > (S >> 2) + (S >> 3) ? 0 : j;
  };
  int j = bowlWidth(bandLeft + k + 1, j0);
  if (j == 0) {
    // The bowl of a double flat's first flat touches the second's stem and carries the walk
    // back into it, so that the bowl is looked for from inside the first bowl: looked for
    // again from where the stem itself ends.
    if (e > k) j = bowlWidth(bandLeft + e + 1, j0);
  }
  // A narrow flat (the second engraver's) at 200 dpi: its bowl ends a pixel short of j0.
  if (j == 0) j = bowlWidth(bandLeft + k + 1, j0 - kFlatBowlSlackPixels);
  if (j == 0) return 0;
  W.right = int16_t(W.left + j);
  // Something tall must stand there: looked for over the staff and the flat's own rows, which
  // lie outside the staff for a note on ledger lines.
  if (Cols(p, W.left, std::min<int>(W.top, yc - (S >> 1)), W.right, std::max<int>(W.bottom, yc + (S >> 2))).max <=
      (S >> 2))
    return 0;
  int16_t* runs = p.Slot(1);
  const RunStats bridged = MeasureVerticalRunsBridged(p.page, W.left, W.right, yc, runs, 3, S >> 3);
  if (bridged.max < (S >> 2) || bridged.max > (S >> 1) + (S >> 2)) return 0;
  const RunStats plain = MeasureVerticalRuns(p.page, W.left, W.right, yc, runs);
  const int w = W.right - W.left;
  bool tallRight = false, bowlSide = false;
  for (int i = w / 2; i < w; ++i) tallRight |= runs[i] >= (plain.max >> 1) + (plain.max >> 2);
  for (int i = w - w / 4; i < w; ++i) bowlSide |= runs[i] > (plain.min + bowl.mean) / 2;
  if (tallRight || !bowlSide) return 0;
  const Rect16 P(W.left, yc - (S >> 2), W.right, yc + (S >> 2));
  return ScoreFlatShape(p, P, out, yc, S);
}

int ScoreDoubleSharp(const SignProbe& p, const Rect16& head, int yc, int S, Rect16* out) {
  const int xh = head.left;
  Rect16 W(xh - (S >> 1) - 1, yc - (S >> 3), xh, yc + (S >> 3));
  const SignProfile v = Cols(p, W.left, W.top, W.right, W.bottom);
  const int thr = S >> 4;
  // The probe column a quarter spacing left of the head meets the X at its crossing, which at
  // 200 dpi can be as short as the threshold: a column beside it that holds arms goes instead.
  int s0 = xh - (S >> 2) - W.left;
  for (int d : {0, -1, 1, -2, 2})
    if (s0 + d >= 0 && s0 + d < v.n && v[s0 + d] > thr) {
      s0 += d;
      break;
    }
  if (s0 < 0 || s0 >= v.n || v[s0] <= thr) return 0;
  // The run of columns above the threshold, across dips of at most kDoubleSharpDipColumns:
  // where a staff or ledger line runs through the X, its crossing can be as thin as that.
  auto above = [&](int i) { return i >= 0 && i < v.n && v[i] > thr; };
  auto bridged = [&](int i, int step) {
    for (int d = 1; d <= kDoubleSharpDipColumns + 1; ++d)
      if (above(i + d * step)) return i + d * step;
    return -1;
  };
  int a = s0, b = s0;
  for (int n = bridged(a, -1); n >= 0; n = bridged(a, -1)) a = n;
  for (int n = bridged(b, 1); n >= 0; n = bridged(b, 1)) b = n;
  W.right = int16_t(W.left + b + 1);  // b is the last column of the X
  W.left = int16_t(W.left + a);
  const int A = W.right - W.left, H = W.bottom - W.top;
  if (A < (S >> 3) || A > (S >> 3) + (S >> 2) || H < 3) return 0;
  const SignProfile inner = Cols(p, W.left + A / 4, W.top + H / 3, W.right - A / 4, W.bottom - H / 3);
  if (inner.n == 0 || 2 * inner.mean < (H - 2 * (H / 3))) return 0;
  const SignProfile cols = Cols(p, W.left, W.top, W.right, W.bottom, 0);
  if (cols.mean == cols.min || cols.mean == cols.max) return 0;

  int points = 0;
  points += 3 * MirroredPairs(cols, 1) >= A ? 2 : 0;
  points += 3 * MirroredPairs(Rows(p, W.left, W.top, W.right, W.bottom, 1), 1) >= H ? 2 : 0;
  // The X: both diagonals carry short strokes of like lengths.
  const RunStats d1 = MeasureDiagonalRuns(p.page, W, p.Slot(2), 1);
  const RunStats d2 = MeasureDiagonalRuns(p.page, W, p.Slot(3), -1);
  const int longest = (S >> 3) + (S >> 2);
  if (d1.max > longest || d2.max > longest) return 0;
  const int enough = A - (A >> 3) - 1;
  points += Agreeing(p.Slot(2), p.Slot(3), A, 5) >= enough ? 2 : 0;
  const SignProfile upper = Cols(p, W.left, W.top, W.right, yc, 4), lower = Cols(p, W.left, yc, W.right, W.bottom, 5);
  points += Agreeing(upper.v, lower.v, std::min(upper.n, lower.n), 3) >= enough ? 2 : 0;
  const int xm = (W.left + W.right) >> 1;
  const SignProfile lh = Rows(p, W.left, W.top, xm, W.bottom, 6), rh = Rows(p, xm, W.top, W.right, W.bottom, 7);
  points += Agreeing(lh.v, rh.v, H, 3) >= H - (H >> 3) - 1 ? 2 : 0;
  // The notches between the arms, on all four sides.
  auto rowNotch = [&](int y) {
    const Run r = RowRunAt(p.page, xm, y);
    return !r.black && r.end - r.start < A - (A >> 2);
  };
  // A staff line through the X's crossing fills the middle rows of the side notches, whose
  // white then starts only beyond the line: the rows looked at reach past its thickness.
  const int ym = (W.top + W.bottom) >> 1;
  int reach = kDoubleSharpNotchRows;
  int L[5];
  StaffLinesAt(p.staff, xm, L);
  for (const int y : L)
    if (std::abs(y - ym) <= kDoubleSharpNotchRows) reach = kDoubleSharpNotchRows + StaffLineThickness(p.page, p.staff);
  auto columnNotch = [&](int x) {
    for (int d = -reach; d <= reach; ++d) {
      const Run r = ColumnRunAt(p.page, x, ym + d);
      if (!r.black && r.end - r.start < H - (H >> 2)) return true;
    }
    return false;
  };
  bool top = false, bottom = false, left = false, right = false;
  for (int i = 0; i < H / 3; ++i) {
    top |= rowNotch(W.top + i);
    bottom |= rowNotch(W.bottom - 1 - i);
  }
  for (int i = 0; i < A / 3; ++i) {
    left |= columnNotch(W.left + i);
    right |= columnNotch(W.right - 1 - i);
  }
  points += 3 * (int(top) + int(bottom) + int(left) + int(right));
  if (points <= 17) return 0;
  *out = W;
  return points * 1000 / 22;
}

namespace {

// One candidate of a head.
struct Candidate {
  Rect16 box{0, 0, 0, 0};
  int code = 0, score = 0;
};
// A head's search: slot 0 the sharp or natural (and the result), 1 the flat, 2 the double
// sharp, 3 the second flat or the sign left of a flat.
struct HeadSearch {
  bool pending = false;
  Candidate slot[4];
};

bool MergeNoteAccidental(const SignProbe& p, HeadSearch& r) {
  Candidate &s0 = r.slot[0], &s1 = r.slot[1];
  if (s0.score > 0 && s1.score > 0 && s1.code == kAccidentalFlat) {
    // A flat found below a sharp or natural whose stroke runs down through it is that
    // sign's lower end.
    const int top = s1.box.bottom - (s1.box.bottom - s1.box.top) / 4;
    const SignProfile v =
        Cols(p, std::min(s0.box.left, s1.box.left), top, std::max(s0.box.right, s1.box.right), s0.box.bottom);
    const int h = s0.box.bottom - top;
    if (h > 0 && v.max >= (3 * h) / 4) s1.score = 0;
  }
  if (r.slot[2].score > 0) {
    s0 = r.slot[2];
    return true;
  }
  if (s1.score > s0.score) {
    s0 = s1;
    return true;
  }
  return s0.score > s1.score || (s0.score == s1.score && s0.score != 0);
}

// The first column of a flat's stem: the tallest column over the rows a flat at yc fills and
// the columns left of it that are nearly as tall.
int FlatStemColumn(const SignProbe& p, const Rect16& flat, int yc, int S) {
  const SignProfile v = Cols(p, flat.left, yc - (S >> 1), flat.right, yc + (S >> 2));
  int k = 0;
  for (int i = 1; i < v.n; ++i)
    if (v[i] > v[k]) k = i;
  while (k > 0 && 4 * v[k - 1] >= 3 * v.max) --k;
  return flat.left + k;
}

Rect16 Union(const Rect16& a, const Rect16& b) {
  return Rect16(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom));
}

// A sharp or natural standing close left of `first` (a natural printed before a flat or a sharp
// that follows a double one) is part of it: its box joins first's, which keeps its code. The
// search looks left of head.left, which the caller has set just left of first. `second` is
// the slot that receives the search.
bool TakeSignBefore(const SignProbe& p, const Rect16& head, int code, int yc, int S, Candidate& first,
                    Candidate& second) {
  const int limit = SignJoinGap(first.box.right - first.box.left);
  second = Candidate{};
  second.score = FindSharpOrNaturalBeforeNote(p, head, code, yc, S, &second.box, &second.code);
  if (second.score <= 0 || first.box.left - second.box.right > limit) return false;
  first.score = (first.score + second.score) / 2;
  first.box = Union(first.box, second.box);
  return true;
}

}  // namespace

int FindNoteAccidentals(const SignProbe& p, Rect16* heads, int32_t* codes, int count) {
  count = std::clamp(count, 0, kMaxAccidentalHeads);
  if (count == 0) return 0;
  const StaveSample& f = p.staff.sample[0];
  const int S = f.y[4] - f.y[0];
  HeadSearch rec[kMaxAccidentalHeads];
  int yc[kMaxAccidentalHeads];
  for (int i = 0; i < count; ++i) {
    rec[i].pending = true;
    yc[i] = (heads[i].top + heads[i].bottom) >> 1;
  }
  // Every pass that finds something lets some head search further left; a head's left edge
  // only moves left, so a few passes per head are all there can be.
  const int maxPasses = 4 * count + 4;
  for (int pass = 0; pass < maxPasses; ++pass) {
    bool productive = false;
    for (int i = 0; i < count; ++i) {
      HeadSearch& r = rec[i];
      if (r.slot[0].score != 0 || !r.pending) continue;
      Rect16& h = heads[i];
      const int code = codes[i];
      r.slot[2] = Candidate{};
      r.slot[2].score = ScoreDoubleSharp(p, h, yc[i], S, &r.slot[2].box);
      if (r.slot[2].score > 0) r.slot[2].code = kAccidentalDoubleSharp;
      r.slot[0] = Candidate{};
      r.slot[0].score = FindSharpOrNaturalBeforeNote(p, h, code, yc[i], S, &r.slot[0].box, &r.slot[0].code);
      r.slot[1] = Candidate{};
      r.slot[1].score = FindFlatBeforeNote(p, h, code, yc[i], S, &r.slot[1].box);
      if (r.slot[1].score > 0) {
        Candidate& first = r.slot[1];
        first.code = kAccidentalFlat;
        const int savedLeft = h.left;
        h.left = int16_t(first.box.left - 1);
        const int limit = SignJoinGap(first.box.right - first.box.left);
        Candidate& second = r.slot[3];
        second = Candidate{};
        second.score = FindFlatBeforeNote(p, h, code, yc[i], S, &second.box);
        if (second.score == 0) {
          // The two flats of a double flat touch: the first one's box can start inside the
          // second's bowl, which its left edge then cuts. Looked at again up to the first
          // flat's stem.
          Rect16 upToStem = h;
          upToStem.left = int16_t(FlatStemColumn(p, first.box, yc[i], S));
          second.score = FindFlatBeforeNote(p, upToStem, code, yc[i], S, &second.box);
        }
        if (second.score > 0 && first.box.left - second.box.right <= limit) {
          first.code = kAccidentalDoubleFlat;
          first.score = std::max(first.score, second.score);
          first.box = Union(first.box, second.box);
        } else if (!TakeSignBefore(p, h, code, yc[i], S, first, second)) {
          h.left = int16_t(savedLeft);
        }
      }
      if (r.slot[0].score > 0 && r.slot[0].code == kAccidentalSharp) {
        // A sharp after a double sharp of the measure is printed with a natural before it.
        const int savedLeft = h.left;
        h.left = int16_t(r.slot[0].box.left - 1);
        if (!TakeSignBefore(p, h, code, yc[i], S, r.slot[0], r.slot[3])) h.left = int16_t(savedLeft);
      }
      if (MergeNoteAccidental(p, r)) productive = true;
    }

    // Two heads claiming one accidental: the better fit keeps it, the other looks further
    // left.
    for (int i = 0; i < count; ++i) {
      if (rec[i].slot[0].score == 0) continue;
      for (int j = i + 1; j < count; ++j) {
        Candidate &a = rec[i].slot[0], &b = rec[j].slot[0];
        if (b.score == 0 || OverlapPerMille(a.box, b.box) <= kClaimOverlapPerMille) continue;
        bool jLoses = b.score < a.score;
        if (a.score == b.score) {
          const int ta = Cols(p, a.box.left, a.box.top, a.box.right, a.box.bottom).max;
          const int tb = Cols(p, b.box.left, b.box.top, b.box.right, b.box.bottom).max;
          jLoses = tb < ta;
        }
        const int loser = jLoses ? j : i, winner = jLoses ? i : j;
        rec[loser].slot[0].score = 0;
        rec[loser].pending = true;
        heads[loser].left = rec[winner].slot[0].box.left;
      }
    }
    // Staggered chords: a neighbour of a head searches from that head's left edge, or from
    // left of its accidental. A head whose search moved is searched again even when nothing
    // was found this pass: the accidental of a head right of a second stands left of the
    // other head.
    auto near = [&](int i, int j) { return j >= 0 && j < count && j != i && std::abs(codes[j] - codes[i]) <= 5; };
    bool moved = false;
    for (int i = 0; i < count; ++i)
      for (int j = i - 2; j <= i + 2; ++j) {
        if (!near(i, j) || rec[j].slot[0].score != 0) continue;
        if (rec[i].slot[0].score == 0) {
          if (heads[j].left > heads[i].left) {
            rec[j].pending = true;
            heads[j].left = heads[i].left;
            moved = true;
          }
        } else if (heads[j].left > rec[i].slot[0].box.left - 1) {
          rec[j].pending = true;
          heads[j].left = int16_t(rec[i].slot[0].box.left - 1);
          moved = true;
        }
      }
    if (!productive && !moved) break;
  }

  int any = 0;
  for (int i = 0; i < count; ++i) {
    if (rec[i].slot[0].score == 0) {
      codes[i] = 0;
      continue;
    }
    heads[i] = rec[i].slot[0].box;
    codes[i] = rec[i].slot[0].code;
    any = 1;
  }
  return any;
}

}  // namespace vuvoze
