#include "recognition/classifiers/time_signatures.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/classifiers/time_digits.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

namespace {

// How far, in staff spaces, the cut-time stroke's column may fall short of three spaces.
constexpr double kCutStrokeShortfallSpaces = 0.3;
// The most ink, in staff spaces per row on the mean, that specks leave in a space the common
// time's C keeps empty.
constexpr double kSpeckMeanSpaces = 0.1;
// How far, in staff spaces, the C's lower arm stands above the mean of the columns right of the
// C's middle, between the middle and the fourth line. (Two pixels at 300 dpi; at 200 dpi the arm
// of the engraver's C rose a pixel less and the system's vote dropped the C.)
constexpr double kCommonArmRiseSpaces = 0.1;

SignProfile Cols(const SignProbe& p, int l, int t, int r, int b, int slot) {
  return ColumnProfileOf(p.page, Rect16(l, t, r, b), p.Slot(slot));
}
SignProfile Rows(const SignProbe& p, int l, int t, int r, int b, int slot) {
  return RowProfileOf(p.page, Rect16(l, t, r, b), p.Slot(slot));
}

int StaffHeightOf(const StaveEntry& e) { return e.sample[0].y[4] - e.sample[0].y[0]; }

// Walks from column index i in direction d while the count passes a threshold that starts
// at t and rises to v - v/4 of every column passed; the first index that fails (or the
// profile's end: -1 or n).
int WalkRising(const SignProfile& v, int i, int d, int t, bool atLeast) {
  for (; i >= 0 && i < v.n; i += d) {
    const int c = v[i];
    if (atLeast ? c < t : c <= t) break;
    t = std::max(t, c - (c >> 2));
  }
  return i;
}

// The cut-time C: a stroke crossing the staff and the C's right part beside it; true for a
// cut time.
bool LooksLikeCutTime(const SignProbe& p, const Rect16& W, int x0, int x1, const int L[5], int S, int U, bool* tall,
                      Rect16* B) {
  const int grow = (S + 4) >> 3;
  const Rect16 Wp(W.left, std::max(0, W.top - grow), W.right, std::min(p.page.Height(), W.bottom + grow));
  const SignProfile v = Cols(p, Wp.left, Wp.top, Wp.right, Wp.bottom, 1);
  const int Hp = Wp.bottom - Wp.top;
  *tall = false;
  if (v.n == 0 || v.max < Hp - (S >> 3)) return false;
  *tall = v.max >= Hp - (S >> 4);
  int k = 0;
  while (v[k] != v.max) ++k;
  const int left = WalkRising(v, k, -1, v.max >> 1, true), right = WalkRising(v, k, +1, v.max >> 1, true);
  const int xs = Wp.left + left, xe = Wp.left + right;  // left: -1 gives Wp.left - 1
  if (!(xs > x1 && xe - xs < 2 * U)) return false;
  int i = xe + (U >> 1) - Wp.left;
  while (i < v.n && v[i] < (S >> 2)) ++i;
  const int s2 = i, e2 = WalkRising(v, i, +1, S >> 2, true);
  if (e2 <= s2) return false;
  *B = Rect16(x0, Wp.top, Wp.left + e2, Wp.bottom);
  const int d = (S + 8) >> 4, limit = U + ((U + 1) >> 1);
  for (const int yc : {(L[0] + L[1] + 1) >> 1, (L[3] + L[4] + 1) >> 1}) {
    const SignProfile band = Rows(p, B->left, yc - d, B->right, yc + d, 2);
    if (band.min >= limit || band.mean >= limit) return false;
  }
  const StaveSample& f = p.staff.sample[0];
  for (int y = f.y[1]; y <= f.y[3]; ++y)
    if (Rows(p, Wp.left + s2, y, Wp.left + e2, y + 1, 2).max == 0) return true;
  return false;
}

// The common-time C: a left stroke, a white gap, the right part; the spaces above and below
// the C empty, the inner spaces crossed.
bool LooksLikeCommonTime(const SignProbe& p, const SignProfile& v, const Rect16& W, int x0, int x1, int T,
                         const int L[5], int S, int U, Rect16* B) {
  int i = x1 + (U >> 1) - W.left, t = T;
  for (; i < v.n && v[i] <= t; ++i) t = std::min(t, 2 * v[i]);
  const int g = i;
  for (; i < v.n && v[i] > t; ++i) {
  }
  const int gx = W.left + g, e = W.left + i;
  if (!(x1 > x0 && e > gx && 1 <= gx - x1 && gx - x1 <= (S + 2) >> 2 && e - x0 <= (S + 1) >> 1)) return false;
  *B = Rect16(x0, B->top, e, B->bottom);
  const int d = (S + 8) >> 4;
  const int y1 = (L[0] + L[1] + 1) >> 1, y2 = (L[1] + L[2] + 1) >> 1, y3 = (L[2] + L[3] + 1) >> 1,
            y4 = (L[3] + L[4] + 1) >> 1;
  const int cl = x0 - U, cr = e + U;
  for (const int y : {y1, y4}) {
    const SignProfile band = Rows(p, cl, y - d, cr, y + d, 2);
    if (band.min != 0 || band.mean >= U) return false;
  }
  for (const int y : {y2, y3}) {
    const SignProfile band = Rows(p, cl, y - d, cr, y + d, 2);
    if (band.min <= U || band.mean <= U) return false;
  }
  const int hh = d;  // half the height of a band 2d high
  if (Cols(p, x0 - U, y2 - d, x0 + 2 * U, y2 + d, 2).max <= hh) return false;
  if (Rows(p, x0 - 2 * U, y3 - d, x0 + 3 * U, y3 + d, 2).max <= hh) return false;
  const SignProfile end = Rows(p, e - 2 * U, L[1], e + U, L[3], 2);
  if (end.n > 0 && end.min > 0) {
    const SignProfile up = Rows(p, e - 2 * U, y2 - d, e + U, y2 + d, 2);
    const SignProfile low = Rows(p, e - 2 * U, y3 - d, e + U, y3 + d, 3);
    if (!(up.max > low.max && up.mean > low.mean)) return false;
  }
  return true;
}

// Ink crossing a space band, the rows yc - d to yc + d both included, with one retry one row
// further when only the minimum fails. (A band a row short of that misses half of what a thin
// stroke brings: the 1-pixel upright of a 5 at 200 dpi, whose bar lies on the band's last row,
// left the 5's first space uncrossed.)
bool SpaceCrossed(const SignProbe& p, int l, int r, int yc, int d, int q, int U) {
  const int e8 = (U + 4) >> 3;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int y = yc + (attempt == 0 ? 0 : (q == 1 ? 1 : -1));
    const SignProfile band = Rows(p, l, y - d, r, y + d + 1, 2);
    const bool first = band.min + q > (U >> 1) - e8 || band.mean > 2 * U;
    const bool rest = band.mean > U - e8 && band.max > U + (U >> 1) - e8;
    if (first && rest) return true;
    if (!rest) return false;
  }
  return false;
}

// The stacked digits right of K.
int ReadDigitsAfter(const SignProbe& p, const Rect16& K, const int L[5], int S, int U, Rect16* B) {
  const int wl = K.right + 2 * U, wr = std::min(K.right + 2 * S, p.page.Width() - U);
  if (wr <= wl) return 0;
  const SignProfile up = Cols(p, wl, L[0], wr, L[2], 4), low = Cols(p, wl, L[2], wr, L[4], 5);
  const int n = wr - wl;
  // The next run of columns above S/4 from index i: [a, b).
  auto nextRun = [&](const SignProfile& v, int i, int* a, int* b) {
    while (i < n && v[i] <= (S >> 2)) ++i;
    *a = i;
    while (i < n && v[i] > (S >> 2)) ++i;
    *b = i;
  };
  int a1, b1, a2, b2;
  nextRun(up, 0, &a1, &b1);
  nextRun(low, 0, &a2, &b2);
  const int d = (S + 8) >> 4;
  for (;;) {
    if (a1 >= n || a2 >= n) return 0;
    if (std::abs(a2 - a1) < (S >> 2)) {
      const int xc = wl + ((a1 + a2) >> 1);
      Rect16 D(std::max(xc - (S >> 2), wl), L[0], xc + (S >> 1), L[4]);
      const SignProfile v = Cols(p, D.left, D.top, D.right, D.bottom, 6);
      const int T = std::max((v.mean + v.min) >> 1, v.min + (v.min >> 1));
      int i = xc - D.left;
      while (i >= 0 && v[i] > T) --i;
      const int dl = D.left + i;
      i = xc - D.left;
      while (i < v.n && v[i] > T) ++i;
      const int dr = D.left + i;
      int end = dr;
      if (dr - dl < (S >> 2)) {
        // A narrow digit (a one) may stand beside a second one; its partner follows a gap.
        const SignProfile tail = Cols(p, dr, L[0], wr, L[4], 7);
        int j = 0;
        while (j < tail.n && j < 3 * U && tail[j] <= T) ++j;
        const int s = j;
        while (j < tail.n && tail[j] > T) ++j;
        // The partner is a digit when it is at least an eighth and at most half a staff
        // height wide (a digit's width); a fixed reach of a few units would cut a 2 after
        // a 1 in two.
        end = (j - s < (S >> 3) || j - s > (S >> 1)) ? dr + 3 * U : dr + j;
      }
      D = Rect16(dl, L[0], end, L[4]);
      if (D.right - D.left >= (S >> 3)) {
        const int cl = D.left - U, cr = D.right + U;
        bool ok = true;
        for (const int y : {L[0] - ((S + 4) >> 3), L[4] + ((S + 4) >> 3)})
          ok = ok && Rows(p, cl, y - d, cr, y + d, 2).min == 0;
        for (int k = 1; k <= 4 && ok; ++k) ok = SpaceCrossed(p, cl, cr, (L[k - 1] + L[k]) >> 1, d, k % 2, U);
        if (ok) {
          const int inset = (D.right - D.left + 4) >> 3;
          const SignProfile core = Cols(p, D.left + inset, D.top, D.right - inset, D.bottom, 7);
          const int H = D.bottom - D.top;
          if (core.n > 0 && core.mean >= H - (H >> 4)) return 0;
          if (!IsNotBarlinePair(p, D)) return 0;
          int num = 0, den = 0;
          *B = D;
          return ReadTimeSignatureDigits(p, D, &num, &den) ? TimeResult(num, den) : 0;
        }
      }
    }
    // The run further left gives way to the next one of its half.
    if (b1 >= n || b2 >= n) return 0;
    if (a1 <= a2)
      nextRun(up, b1 + U, &a1, &b1);
    else
      nextRun(low, b2 + U, &a2, &b2);
  }
}

}  // namespace

int ReadTimeSignatureAfter(const SignProbe& p, Rect16* box) {
  const int U = p.page.m_nRecogUnit, S = StaffHeightOf(p.staff);
  if (S < 8 || U < 1) return 0;
  const Rect16 K0 = *box;
  int L[5];
  StaffLinesAt(p.staff, box->left, L);
  // The first stroke right of the box.
  const int wl = box->right + 2 * U, wr = std::min(box->right + 2 * S, p.page.Width() - U);
  if (wr <= wl) return 0;
  const SignProfile first = Cols(p, wl, L[1], wr, L[3], 0);
  int k = 0;
  while (k < first.n && first[k] <= first.max - (first.max >> 2)) ++k;
  const int x0 = wl + k;
  Rect16 W(std::max(wl, x0 - (S >> 2)), L[1], x0 + (S >> 1), L[3]);
  StaffLinesAt(p.staff, W.left, L);
  W.top = int16_t(L[1]);
  W.bottom = int16_t(L[3]);
  Rect16 K(K0.left, L[0], K0.right, L[4]);
  const SignProfile v = Cols(p, W.left, W.top, W.right, W.bottom, 0);
  if (v.n == 0) return 0;
  const int i0 = std::clamp(x0 - W.left, 0, v.n - 1);
  int T = std::min(v.max - (v.max >> 2), v[i0] + 1);
  int x1 = x0;
  if (v[i0] > T) {
    int i = i0;
    for (; i < v.n && v[i] > T; ++i) T = std::max(T, v[i] - (v[i] >> 2));
    x1 = W.left + i;
  }

  bool tall = false;
  Rect16 B = K;
  if (LooksLikeCutTime(p, W, x0, x1, L, S, U, &tall, &B)) {
    *box = B;
    return kCutTimeResult;
  }
  if (!tall) {
    B = K;
    if (LooksLikeCommonTime(p, v, W, x0, x1, T, L, S, U, &B)) {
      *box = B;
      return kCommonTimeResult;
    }
  }
  B = K;
  const int r = ReadDigitsAfter(p, K, L, S, U, &B);
  if (r) *box = B;
  return r;
}

int IsNotBarlinePair(const SignProbe& p, const Rect16& box) {
  const int U = p.page.m_nRecogUnit, S = StaffHeightOf(p.staff);
  const SignProfile v = Cols(p, box.left - U, box.top, box.right + U, box.bottom, 8);
  if (v.n == 0 || v.max <= S - (S >> 3)) return kNotBarline;
  auto runFrom = [&](int i, int* s, int* e, int* peak) {
    while (i < v.n && v[i] <= v.mean) ++i;
    *s = i;
    *peak = 0;
    while (i < v.n && v[i] > v.mean) *peak = std::max<int>(*peak, v[i++]);
    *e = i;
  };
  int s1, e1, p1, s2, e2, p2;
  runFrom(0, &s1, &e1, &p1);
  runFrom(e1, &s2, &e2, &p2);
  const int high = v.max - (v.max >> 2);
  const int w1 = e1 - s1, w2 = e2 - s2;
  if (w1 >= 1 && w1 <= U - 1 && w2 == 0 && p1 > high) return 0;
  if (w1 > 0 && w2 > 0 && w2 < U + (U >> 1) && p1 > high && p2 > high) return 0;
  return kNotBarline;
}

int VerifyCommonTimeSymbol(const SignProbe& p, const Rect16& R, const int L[5]) {
  const int U = p.page.m_nRecogUnit, S = L[4] - L[0], e = (S + 8) >> 4;
  const int l = R.left, r = R.right;
  // The outer spaces are empty but for a speck: a stroke crossing them brings a stroke's
  // width or more to every row, a speck a pixel or two to a few rows.
  const int speck = int(kSpeckMeanSpaces * S / 4);
  if (Rows(p, l, L[0] + e, r, L[1] - e, 0).mean > speck) {
    const int up = (U + 2) >> 2;
    if (Rows(p, l, L[0] + e - up, r, L[1] - e - up, 0).mean > speck) return 0;
  }
  const SignProfile top = Cols(p, l, L[0] + ((S + 4) >> 3), r, L[1], 0);
  if (top.max > top.mean + 4) return 0;
  if (Rows(p, l, L[3] + e, r, L[4] - e, 0).mean > speck) return 0;
  const SignProfile bottom = Cols(p, l, L[3], r, L[4] - ((S + 4) >> 3), 0);
  if (bottom.max > bottom.mean + 4) return 0;
  if (Rows(p, l, L[1] + e, r, L[3] - e, 0).mean < e) return 0;
  const SignProfile rightHalf = Cols(p, (l + r) >> 1, L[2] + e, r, L[3], 0);
  const int armRise = std::max(1, int(kCommonArmRiseSpaces * S / 4));
  if (rightHalf.max < rightHalf.mean + armRise) return 0;
  const int c = (l + r) >> 1;
  if (Rows(p, l, L[1], c, L[2], 0).min == 0 || Rows(p, l, L[2], c, L[3], 0).min == 0) return 0;
  return 1;
}

int VerifyCutTimeSymbol(const SignProbe& p, const Rect16& R, const int L[5]) {
  const int U = p.page.m_nRecogUnit, S = L[4] - L[0], H = (U + 1) >> 1;
  const SignProfile all = Cols(p, R.left, R.top, R.right, R.bottom, 0);
  // The stroke's column, the staff lines above and below it counted in, spans about three
  // spaces: an engraver's stroke that stops short of the outer lines reaches exactly that
  // much, so at 200 dpi, lines a pixel thinner, it fell a pixel short of the three spaces.
  const int strokeShortfall = int(kCutStrokeShortfallSpaces * S / 4);
  if (all.n == 0 || all.max < L[3] - L[0] - strokeShortfall) return 0;
  int xm = 0;
  while (all[xm] != all.max) ++xm;
  int w1 = 0;
  while (xm + w1 < all.n && all[xm + w1] == all.max) ++w1;
  int leftTallest = 0;
  for (int i = 0; i < xm; ++i) leftTallest = std::max<int>(leftTallest, all[i]);
  if (leftTallest < (S + 4) >> 2) return 0;
  const int e2 = (S + 4) >> 3, D = (S + 8) >> 4;
  for (const auto& [t, b] : {std::pair{L[0] - e2, L[2]}, std::pair{L[2], L[4] + e2}}) {
    const SignProfile v = Cols(p, R.left, t, R.right, b, 1);
    int x2 = 0;
    while (x2 < v.n && v[x2] != v.max) ++x2;
    int w2 = 0;
    while (x2 + w2 < v.n && v[x2 + w2] == v.max) ++w2;
    if (v.max < D || v.max > D + ((S + 1) >> 1)) return 0;
    if (x2 >= xm) {
      if (x2 - xm > std::max(w1, H)) return 0;
    } else if (xm - x2 > std::max(w2, H) || x2 + w2 > xm + std::max(w1, H)) {
      return 0;
    }
  }
  return 1;
}

TimeChoice ChooseTimeSignature(std::vector<int>& results) {
  int num[20] = {}, den[20] = {}, sym[20] = {};
  for (const int r : results) {
    if (r > 255) {
      if ((r >> 8) < 20) ++num[r >> 8];
      if ((r & 0xFF) < 20) ++den[r & 0xFF];
    } else if ((r & 0xFF) < 20) {
      ++sym[r & 0xFF];
    }
  }
  auto best = [](const int* h) {
    int b = 1;
    for (int i = 1; i < 20; ++i)
      if (h[i] >= h[b]) b = i;
    return b;
  };
  TimeChoice c;
  c.numerator = best(num);
  c.denominator = best(den);
  c.symbolCode = best(sym);
  // An 8 or a 9 read as often as a 3 is a 3 whose loops looked closed.
  if ((c.numerator == 8 || c.numerator == 9) && num[c.numerator] == num[3]) c.numerator = 3;
  if ((c.denominator == 8 || c.denominator == 9) && den[c.denominator] == den[3]) c.denominator = 3;
  const int staves = int(results.size());
  const int cn = num[c.numerator], cd = den[c.denominator], cs = sym[c.symbolCode];
  if (cs > cn || cs > cd) {
    c.symbol = true;
    c.accepted = cs != 0 && cs >= (staves + 1) / 2;
  } else {
    const int L = std::clamp(staves, 1, 2);
    c.accepted = cn != 0 && cd != 0 && (c.numerator == 8 ? cn + cd > L : cn + cd >= L);
  }
  if (!c.accepted)
    for (int& r : results) r = 0;
  return c;
}

TimeVoteResult RecognizeSystemTimeSignatures(const CRecogPage& page, int16_t* work,
                                             std::vector<TimeVoteStaff>& staves) {
  TimeVoteResult out;
  if (staves.empty()) return out;
  const int U = page.m_nRecogUnit;
  std::vector<int> results;
  std::vector<bool> found;
  for (TimeVoteStaff& s : staves) {
    const Rect16 before = s.box;
    const SignProbe p{page, *s.staff, work};
    s.result = ReadTimeSignatureAfter(p, &s.box);
    if (s.result == 0) s.box = before;
    results.push_back(s.result);
    found.push_back(s.result >= 1);
  }
  const TimeChoice c = ChooseTimeSignature(results);
  for (size_t i = 0; i < staves.size(); ++i) staves[i].result = results[i];
  if (c.accepted) {
    out.numerator = c.symbol ? 0 : c.numerator;
    out.denominator = c.symbol ? c.symbolCode : c.denominator;
    if (c.symbol) {
      // Every staff's symbol is checked once more over the columns all readings took.
      Rect16 u;
      u.SetEmpty();
      bool any = false;
      for (size_t i = 0; i < staves.size(); ++i)
        if (found[i]) u.Union(staves[i].box), any = true;
      if (any) {
        u.left = int16_t(u.left - 2 * U);
        u.right = int16_t(u.right + 2 * U);
        for (TimeVoteStaff& s : staves) {
          int L[5];
          StaffLinesAt(*s.staff, u.left, L);
          const Rect16 R(u.left, L[0] - 2 * U, u.right, L[4] + 2 * U);
          const SignProbe p{page, *s.staff, work};
          const int ok =
              c.symbolCode == kCutTimeResult ? VerifyCutTimeSymbol(p, R, L) : VerifyCommonTimeSymbol(p, R, L);
          if (!ok) s.result = 0;
        }
      }
    }
  }
  int kept = 0;
  for (const TimeVoteStaff& s : staves) kept += s.result != 0;
  if (!c.accepted || 4 * kept < int(staves.size())) {
    for (TimeVoteStaff& s : staves) {
      const int x = s.hasKey ? s.lastKeyOrClef.right : -s.lastKeyOrClef.right;
      s.box.left = s.box.right = int16_t(x);
      s.result = 0;
    }
    return out;
  }
  size_t first = 0;
  while (first < staves.size() && !found[first]) ++first;
  const Rect16 F = first < staves.size() ? staves[first].box : staves[0].box;
  for (size_t i = 0; i < staves.size(); ++i)
    if (!found[i]) staves[i].box = F;
  out.added = true;
  return out;
}

}  // namespace vuvoze
