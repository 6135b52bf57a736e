#include "recognition/geometry/barline_tests.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "recognition/geometry/barline_measure.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_measure.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/small_pieces.h"

namespace vuvoze {

namespace {

// A candidate window wider than this (pixels) is no bar.
constexpr int kMaxWindowColumns = kProfileWords - 1;
// The fast path takes candidates more than this many tolerances right of the staff start.
constexpr int kInsideStaffTolerances = 4;
// A bar at the staff start lies within this many units of the staff's left x.
constexpr int kStartUnits = 4;
constexpr int kNearStartUnits = 2;
// A stroke that goes on this many units beyond the outer lines is a stem, not a bar.
constexpr int kStemReachUnits = 8;
// A beam crossing a stem is this many rows thick at least, and a line spacing over
// kBeamRowsPerSpacing (about half a spacing as engraved, less in thin print); the middle of a
// tie or slur is a fifth of a spacing or less (three or four rows at 300 dpi in thin print).
constexpr int kMinBeamRows = 4;
constexpr int kBeamRowsPerSpacing = 4;
// Sides of the bar measured for its neighbourhood (units).
constexpr int kSideUnits = 2;
// A system's thick bar at its start is at least this many units wide in a lone staff.
constexpr int kLoneThickUnits = 4;
// The lone staff's bar runs at least 4 spacings less half a spacing high.
constexpr int kLoneBarSpacings = 4;

// A note in an outer space of the staff with its stem towards the other outer line (up from the
// bottom space, down from the top space) has a stem reaching from line to line as a bar does,
// which heavier print thickens to a thin bar's width. Its head, joined to one side of the stroke,
// fills the middle of that outer space there (a hollow head about half, a filled one wholly),
// while the same space on the other side and the next space inwards on the head's side stay
// clear, where an accidental or a clef beside a bar runs on over several spaces.
constexpr int kHeadFillPercent = 30;   // the head's side, over a line spacing beside the stroke
constexpr int kJoinFillPercent = 25;   // the unit of columns touching the stroke on that side
constexpr int kClearFillPercent = 15;  // the other side, and the next space inwards, at most
// The middle rows of a space: a quarter spacing in from each of its lines.
constexpr int kSpaceMarginDivisor = 4;

// A column (row) profile's minimum and maximum, clipped or as it stands.
int MinOf(const BarlineContext& c, Box b, bool clip = true) { return c.Columns(b, clip).min; }
int MaxOf(const BarlineContext& c, Box b, bool clip = true) { return c.Columns(b, clip).max; }
// Every row of the box holds black.
bool RowsAllBlack(const BarlineContext& c, Box b) { return c.Rows(b).min != 0; }

// Step 8: the rows just beyond the outer lines are black throughout over the bar's columns.
bool GoesOnBeyondStaff(const BarlineContext& c, int x0, int x1, int top, int bottom) {
  const int u = c.u;
  const int l = std::max(0, x0 - u), r = std::min(c.W, x1 + std::max(2, u / 2));
  return RowsAllBlack(c, {l, std::max(0, top - kStemReachUnits * u), r, top + u}) ||
         RowsAllBlack(c, {l, bottom - u, r, std::min(c.H, bottom + kStemReachUnits * u)});
}

// The stem of a beamed note may stop short of that reach where its beam crosses it: within the
// reach, the stroke runs on from the outer line to rows that are black a whole spacing to one
// side of it, where a band as thick as a beam (kMinBeamRows, a quarter of a spacing at least)
// stands half a spacing beside it. A bar ends at the lines; a tie or slur lying along the outer
// line over it is black to both sides, but only a few rows thick, and leaves it a bar.
bool EndsInBeam(const BarlineContext& c, int x0, int x1, int top, int bottom, int sp) {
  const int u = c.u, reach = kStemReachUnits * u;
  const int beamRows = std::max(kMinBeamRows, sp / kBeamRowsPerSpacing);
  // The black rows of column x through row y, from row lo to row hi only: the outer line a
  // tie lies along is not counted into it.
  auto thickness = [&](int x, int y, int lo, int hi) {
    if (x < 0 || x >= c.W) return 0;
    auto black = [&](int row) { return row >= lo && row <= hi && c.Rows({x, row, x + 1, row + 1}).max > 0; };
    if (!black(y)) return 0;
    int a = y, b = y;
    while (b - a < beamRows && black(a - 1)) --a;
    while (b - a < beamRows && black(b + 1)) ++b;
    return b - a + 1;
  };
  auto along = [&](int from, int to, int step) {
    const int lo = std::max(0, std::min(from, to)), hi = std::min(c.H - 1, std::max(from, to));
    for (int y = from; y != to && y >= 0 && y < c.H; y += step) {
      if (c.Rows({x0, y, x1, y + 1}).max < x1 - x0) return false;  // the stroke has ended
      const bool left = c.Rows({x0 - sp, y, x0, y + 1}).max >= sp, right = c.Rows({x1, y, x1 + sp, y + 1}).max >= sp;
      if ((left && thickness(x0 - sp / 2, y, lo, hi) >= beamRows) ||
          (right && thickness(x1 + sp / 2, y, lo, hi) >= beamRows))
        return true;
    }
    return false;
  };
  return along(top - u, top - reach, -1) || along(bottom + u, bottom + reach, 1);
}

// Ink of box b in percent of its area (0 for an empty box).
int FillPercent(const BarlineContext& c, Box b) {
  b = c.Clip(b);
  if (b.empty()) return 0;
  return c.Columns(b).mean * 100 / b.height();
}

// Whether the stroke x0 .. x1 is the stem of a note in an outer space (see kHeadFillPercent).
bool CarriesHeadInOuterSpace(const BarlineContext& c, const StaffLines& lines, int x0, int x1, int sp) {
  const int u = c.u, m = sp / kSpaceMarginDivisor;
  auto middle = [&](int upper, int lower) { return std::pair{lines.y[upper] + m, lines.y[lower] - m}; };
  // The outer space between lines a and b, the next space inwards between b and b2.
  auto headIn = [&](int a, int b, int b2) {
    const auto [top, bottom] = middle(std::min(a, b), std::max(a, b));
    const auto [innerTop, innerBottom] = middle(std::min(b, b2), std::max(b, b2));
    for (const bool left : {true, false}) {
      const int near0 = left ? x0 - sp : x1, near1 = left ? x0 : x1 + sp;
      const int far0 = left ? x1 : x0 - u, far1 = left ? x1 + u : x0;
      const int join0 = left ? x0 - u : x1, join1 = left ? x0 : x1 + u;
      const int head = FillPercent(c, {near0, top, near1, bottom});
      const int join = FillPercent(c, {join0, top, join1, bottom});
      const int other = FillPercent(c, {far0, top, far1, bottom});
      const int inner = FillPercent(c, {near0, innerTop, near1, innerBottom});
      if (head >= kHeadFillPercent && join >= kJoinFillPercent && other <= kClearFillPercent &&
          inner <= kClearFillPercent)
        return true;
    }
    return false;
  };
  return headIn(4, 3, 2) || headIn(0, 1, 2);
}

// Step 10: the white above and below the bar in its best column (height less maximum).
void ClearSpace(const BarlineContext& c, int sp, int x0, int x1, int top, int bottom, int* gA, int* gB) {
  const Box a = c.Clip({x0, top - c.u - sp, x1, top});
  const Box b = c.Clip({x0, bottom, x1, bottom + c.u + sp});
  *gA = a.height() - MaxOf(c, a);
  *gB = b.height() - MaxOf(c, b);
}

// Step 12: a dark attachment on one side near an outer line that fills the rows there.
bool Attached(const BarlineContext& c, int x0, int x1, int rowsTop, int rowsBottom, int limit, Box rowsBlack) {
  const int u = c.u;
  const int L1 = MinOf(c, {x0 - u, rowsTop, x0, rowsBottom});
  const int R1 = MinOf(c, {x1, rowsTop, x1 + u, rowsBottom});
  return std::abs(L1 - R1) > limit && RowsAllBlack(c, rowsBlack);
}

bool BlackAt(const CRecogPage& page, int x, int y) {
  if (x < 0 || y < 0 || x >= page.Width() || y >= page.Height()) return false;
  int16_t s = int16_t(x), e = 0;
  return GetRowRun(page, &s, &e, y) == 0 && e > s;
}

// The least ink of a column of box b, specks left out: specks of a worn page beside a bar are
// paper to its sides, where two of them made one side of a bar look as dark as a stroke.
int MinWithoutSpecks(const BarlineContext& c, Box b) {
  int least = -1;
  for (int x = b.left; x < b.right; ++x) {
    int ink = 0;
    for (int y = b.top; y < b.bottom; ++y) ink += BlackAt(c.recogPage, x, y) && !InSpeck(c.recogPage, x, y);
    least = least < 0 ? ink : std::min(least, ink);
  }
  return std::max(least, 0);
}

// Side minima (specks left out) and the bar's maximum over a band of rows (unclipped).
struct Sides {
  int L, Mb, R;
};
Sides SidesOf(const BarlineContext& c, int x0, int x1, int top, int bottom, int side) {
  return {MinWithoutSpecks(c, {x0 - side, top, x0, bottom}), MaxOf(c, {x0, top, x1, bottom}, false),
          MinWithoutSpecks(c, {x1, top, x1 + side, bottom})};
}

// Step 14: the bar is darker than its sides in the top and bottom quarters.
bool QuartersPass(const BarlineContext& c, int x0, int x1, int top, int bottom, int V) {
  const int u = c.u, q = (bottom - top) / 4;
  auto quarter = [&](int t, int b) {
    const ProfileStats s = c.Columns({x0 - u / 2, t, x1 + u / 2, b}, false);
    int a = q;
    if (q - V <= 2 * u) {
      if (s.max - s.min < u) return -1;
      a = s.max - s.min;
    }
    return a;
  };
  const int a = quarter(bottom - q, bottom);
  if (a < 0) return false;
  const int b = quarter(top, top + q);
  if (b < 0) return false;
  return a + b >= u;
}

int TestBarline(BarlineContext& c, int i, int r, int tol, BarlineRecord* rec, bool lone) {
  const int u = c.u;
  const StaveEntry& st = c.Cur();
  const BarlineBlock& blk = c.CurBars();
  const int sp = StaffSpacing(st), lvl = st.level;
  const int x = c.RunX(i), w = c.RunW(i);
  const StaffLines lines = LinesAt(st, x);
  const int y1 = lines.top(), y5 = lines.bottom(), ymid = lines.mid();
  const int half = tol / 2;
  Box win = CandidateColumns(c, i, half);
  win.top = std::max(0, y1 - u);
  win.bottom = std::min(c.H, y5 + u);
  const int T = win.top, B = win.bottom;
  auto reject = [&](const char* why) {
    rec->flags = 0;
    c.why = why;
    return 0;
  };
  auto setRect = [&](int left, int top, int right, int bottom) {
    rec->left = int16_t(left);
    rec->top = int16_t(top);
    rec->right = int16_t(right);
    rec->bottom = int16_t(bottom);
  };
  c.why = "";

  // 1. A clean bar well inside the staff that ends just beyond the outer lines.
  if (x > st.left + kInsideStaffTolerances * tol) {
    const int m1 = MaxOf(c, {x - half, y1, x + w + half, y5});
    ProfileStats a2;
    Box used;
    const int n = c.ColumnProfile({x - half, y1 - tol, x + w + half, y5 + tol}, c.profile, kProfileWords, &a2, &used);
    const int sh = B - T;
    if (n > 0 && std::abs(a2.max - sh) <= u + u / 2 && std::abs(m1 - (sh - 2 * u)) <= u) {
      const int thr = lone ? lvl + lvl / 4 : std::max(a2.mean, lvl + lvl / 4);
      BarSpan bar;
      const int code = MeasureBarCore(c, {c.profile, n, used.left, used.height(), a2.max, a2.mean}, thr, &bar);
      if (code) {
        setRect(bar.x, std::max(0, y1 - u), bar.x + bar.w, std::min(c.H, y5 + u));
        if (r > 1 && std::abs(bar.x - blk.rec[r - 1].left) < u) {
          c.why = "the same bar again";
          return 0;
        }
        rec->flags = int16_t(code);
        return code;
      }
    }
  }

  // 2, 3. The bar in the candidate window.
  if (win.width() > kMaxWindowColumns) return reject("window too wide");
  ProfileStats ws;
  Box wu;
  const int n = c.ColumnProfile(win, c.profile, kProfileWords, &ws, &wu);
  const int M = ws.max;
  int thr = int(uint16_t(2 * lvl)) - lvl / 4;
  if (sp < lvl) thr += u / 2;
  if (c.dpi > kLowResolutionDpi) thr = std::max(thr, 2 * sp);
  const BarWindow bw{c.profile, n, wu.left, wu.height(), ws.max, ws.mean};
  BarSpan bar;
  int code = lone ? MeasureBarLenient(c, bw, thr, &bar) : MeasureBar(c, bw, thr, &bar);
  rec->flags = int16_t(code);
  if (code < 0) return reject("no column reaches the threshold");
  const int xb = bar.x, wb = bar.w;
  setRect(xb, std::max(0, y1 - u), xb + wb, T + M);
  if (lone) {
    Point16 top, bottom;
    const Box v = c.Clip({xb - u, T, xb + wb + u, y5 + u});
    if (v.empty()) {
      top = bottom = Point16{};
    } else {
      FindVerticalBar(c.recogPage, Rect16(v.left, v.top, v.right, v.bottom), sp / 2, &top, &bottom);
    }
    // A lone staff has no other staff to confirm its bars: the bar must also reach from its
    // top line to its bottom line, which the stem of a note beyond a line does not.
    if (bottom.y - top.y < kLoneBarSpacings * sp - sp / 2 || top.y > y1 + u || bottom.y < y5 - u) {
      rec->flags = 0;
      code = 0;
    }
  }

  // 4, 5. The staff start.
  if (!lone && xb - kStartUnits * u < st.left) {
    code = wb < std::max(lvl / 2, 2 * u) ? kBarThin : kBarThick;
    rec->flags = int16_t(code);
  } else if (lone && xb - kNearStartUnits * u < st.left && wb >= kLoneThickUnits * u) {
    code = kBarThick;
    rec->flags = int16_t(code);
  } else if (code == 0) {
    c.why = "no bar of a known width";
    return 0;
  }
  if (xb - kNearStartUnits * u < st.left) {
    if (M < lvl + 2 * sp) {
      rec->flags = kBarUncertain;
      return kBarUncertain;
    }
    return rec->flags;
  }

  // 6, 7. Short bars, and strokes just after the staff start (clefs, braces).
  if (M < sp + sp / 2 + lvl) {
    if (code != kBarThin) return reject("short and not thin");
    rec->flags = kBarUncertain;
  }
  if (M < (B - T) / 2 - (B - T) / 8) return reject("shorter than half the staff");
  if (st.left + sp / 2 < xb && xb < st.left + 2 * sp) return reject("just after the staff start");

  // 8. A stroke that goes on beyond the staff is a stem.
  if (GoesOnBeyondStaff(c, xb, xb + wb, y1, y5)) return reject("goes on beyond the staff");
  if (EndsInBeam(c, xb, xb + wb, y1, y5, sp)) return reject("a beam crosses it beyond the staff");
  if (c.dpi <= kLowResolutionDpi) return rec->flags;

  // 10. White above and below.
  int gA, gB;
  ClearSpace(c, sp, xb, xb + wb, y1, y5, &gA, &gB);
  if (std::min(gA, gB) <= u) return reject("no white above or below");

  // 11. Neighbourhood.
  const int rowPad = (u + 1) / 2;
  const int nTop = lone ? y1 + u : y1 - rowPad, nBottom = lone ? y5 - u : y5 + rowPad;
  const ProfileStats E = c.Columns({xb - kSideUnits * u, nTop, xb, nBottom});
  const ProfileStats F = c.Columns({xb + wb, nTop, xb + wb + kSideUnits * u, nBottom});
  const int Lmin = E.min, Rmin = F.min;
  const int closeGap = u + (u + 1) / 2;
  const bool prevClose = !lone && i > 2 && x - (c.RunX(i - 2) + c.RunW(i - 2)) < closeGap;
  const bool nextClose = !lone && i + 2 <= c.RunEnd() && c.RunX(i + 2) - (x + w) < closeGap;
  bool farCase = true;
  if (lone) {
    if (std::max(Lmin, Rmin) > lvl + lvl / 2) return reject("dark sides");
  } else {
    const int t4 = std::max((4 * sp + 3) / 5, (6 * lvl + 3) / 5);
    if (Lmin > (prevClose ? std::max(sp, lvl) : t4)) return reject("dark left side");
    if (Rmin > (nextClose ? std::max(sp, lvl) : t4)) return reject("dark right side");
    if (prevClose || nextClose) {
      farCase = false;
      const int d = prevClose ? Rmin - Lmin : Lmin - Rmin;
      if (d > 0 && d < sp && d >= u) return reject("uneven sides beside a close neighbour");
    }
  }
  if (farCase) {
    const int d = std::abs(Lmin - Rmin);
    if (!lone) {
      int t = lvl < 1 || lvl > (sp + 1) / 2 ? 2 * u : (lvl + 3) / 5;
      t = std::max(t, u + u / 2);
      if (d >= t && std::abs(x - st.right) > u && std::abs(x + w - st.right) > u) return reject("uneven sides");
    }
    if (d >= u) {
      if (std::abs(xb + wb - st.right) < 2 * u) {
        // The final barline: dark enough beside the staff end.
        if (MaxOf(c, {xb - u / 2, y1, xb + wb + u / 2, y5}) > lvl + lvl / 2 + sp) return rec->flags;
        return reject("faint bar at the staff end");
      }
      if (d > u + u / 2) {
        if (std::max(Lmin, Rmin) > lvl - d / 4 - u) return reject("uneven dark sides");
      } else if (std::max(E.max, F.max) < (y5 - y1) / 2) {
        rec->flags = kBarUncertain;
      }
    }
  }

  // 12. Attachments at the outer lines.
  if (Attached(c, xb, xb + wb, y1 - sp, ymid + sp / 2, lvl / 2, {xb - u, y1 - sp / 2, xb + wb + u, y1 + u}))
    return reject("attached at the top line");
  if (Attached(c, xb, xb + wb, ymid - sp / 2, y5 + sp, lvl / 2, {xb - u, y5 - u, xb + wb + u, y5 + sp / 2}))
    return reject("attached at the bottom line");

  // 12b. A stem of a note in an outer space.
  if (CarriesHeadInOuterSpace(c, lines, xb, xb + wb, sp)) return reject("a head in an outer space beside it");

  // 13. The bar stands out of both halves of the staff.
  int V = gB;
  const bool skip = !lone && i == c.RunEnd() && std::abs(x + w - st.right) <= u;
  if (!skip) {
    const Sides up = SidesOf(c, xb, xb + wb, y1, ymid, u);
    if (std::abs(up.L - up.R) > u || up.Mb - std::max(up.L, up.R) < 2 * u) return reject("not clear in the upper half");
    const Sides lo = SidesOf(c, xb, xb + wb, ymid, y5, u);
    V = lo.Mb;
    if (!(std::abs(lo.L - lo.R) <= lvl / 2 && lo.Mb - std::max(lo.L, lo.R) > lvl / 2)) {
      if (lone) return reject("not clear in the lower half");
      const Sides q = SidesOf(c, xb, xb + wb, (ymid + y5) / 2, y5, u);
      if (std::abs(q.L - q.R) > lvl / 2) return reject("not clear in the lower quarter");
    }
  }

  // 14. Darker than its sides in the outer quarters.
  if (!QuartersPass(c, xb, xb + wb, y1, y5, V)) return reject("not dark in the outer quarters");
  return rec->flags;
}

}  // namespace

int TestBarlineInSystem(BarlineContext& c, int i, int r, int tol, BarlineRecord* rec) {
  return TestBarline(c, i, r, tol, rec, false);
}

int TestBarlineSingleStaff(BarlineContext& c, int i, int r, int tol, BarlineRecord* rec) {
  return TestBarline(c, i, r, tol, rec, true);
}

int TestBarNeighbourhood(BarlineContext& c, const StaveEntry& staff, const Box& rect, int tol) {
  const int u = c.u, lvl = staff.level, sp = StaffSpacing(staff);
  const int x0 = rect.left, y0 = rect.top, x1 = rect.right, y1 = rect.bottom, ymid = (y0 + y1) / 2;
  const int Lmin = MinOf(c, {x0 - kSideUnits * u, y0 + u, x0, y1 - u});
  const int Rmin = MinOf(c, {x1, y0 + u, x1 + kSideUnits * u, y1 - u});
  const int m = std::max(Lmin, Rmin);
  if (m > lvl) {
    if (m < lvl + (lvl + 1) / 2) return -2;
    if (std::abs(Lmin - Rmin) < u) return -1;
  }
  const int d = std::abs(Lmin - Rmin);
  if (d >= u) {
    if (std::abs(x1 - staff.right) < 2 * u) return MaxOf(c, {x0 - u / 2, y0, x1 + u / 2, y1}) > lvl + lvl / 2 + tol;
    if (d > u + u / 2 && m > lvl - d / 4 - u) return 0;
  }
  const Sides up = SidesOf(c, x0, x1, y0, ymid, u);
  const int e = std::abs(up.L - up.R);
  if (e > 3 * u) return 0;
  if (2 * u < e && std::abs(MaxOf(c, {x0 - u / 2, y0 - 2 * u, x1 + u / 2, y1 + 2 * u}, false) - 4 * sp) > u) return 0;
  if (up.Mb - std::max(up.L, up.R) < 2 * u) return 0;
  const Sides lo = SidesOf(c, x0, x1, ymid, y1, u);
  return std::abs(lo.L - lo.R) <= lvl / 2 && lo.Mb - std::max(lo.L, lo.R) > lvl / 2 ? 1 : 0;
}

int VerifyBarline(BarlineContext& c, const StaveEntry& staff, const Box& rect, int tol) {
  const int u = c.u, sp = StaffSpacing(staff), lvl = staff.level;
  const int x0 = rect.left, y0 = rect.top, x1 = rect.right, y1 = rect.bottom, ymid = (y0 + y1) / 2;
  if (GoesOnBeyondStaff(c, x0, x1, y0, y1)) return -1;
  if (c.dpi <= kLowResolutionDpi) return 1;
  int gA, gB;
  ClearSpace(c, sp, x0, x1, y0, y1, &gA, &gB);
  if (std::min(gA, gB) <= u) return 0;
  const int code = TestBarNeighbourhood(c, staff, rect, tol);
  if (code <= 0) return 0;
  if (Attached(c, x0, x1, y0 - sp, ymid + sp / 2, lvl + lvl / 2, {x0 - u, y0 - sp / 2, x1 + u, y0 + u})) return 0;
  if (Attached(c, x0, x1, ymid + sp / 2, y1 + sp, u, {x0 - u, y1, x1 + u, y1 + sp})) return 0;
  if (!QuartersPass(c, x0, x1, y0, y1, gB)) return 0;
  return code;
}

}  // namespace vuvoze
