// System grouping and the isolation test of strokes.

#include "recognition/geometry/systems.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/core/memory.h"
#include "platform/core/ui.h"
#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/recog_messages.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"
#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

namespace {

// Left of a staff's start its lines leave a blank at least a line spacing / this wide.
constexpr int kBlankEndSpacingDivisor = 2;
// Resolutions up to this use the low-resolution levels of the right-end gaps.
constexpr int kLowDpi = 192;
// Marks of word 1 (StaveEntry::barlineMarks).
constexpr int32_t kMarkEndStroke = 2;  // an isolated stroke at the right end
constexpr int32_t kMarkGapBelow = 4;   // the gap below may hold connecting barlines
constexpr int32_t kMarkGapAbove = 8;   // the gap above may
constexpr int32_t kMarkSystemRows = 0x10;
// Marks of word 4 (StaveEntry::bracketMarks): the connecting stroke stands in front.
constexpr int32_t kFrontLower = 4;
constexpr int32_t kFrontUpper = 8;

// A column profile of a strip, clipped to the page, in a buffer of its own.
struct Strip {
  int left = 0, top = 0, right = 0, bottom = 0;
  int16_t mn = 0, mx = 0, mean = 0;
  std::vector<int16_t> v;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  // Columns outside the strip read as 0, so walks may look past its ends. A strip without rows has
  // no values at all, so callers test empty() first.
  int at(int x) const { return x >= left && x < right ? v[size_t(x - left)] : 0; }
  bool empty() const { return right <= left || bottom <= top; }
};

Strip ColumnStrip(const CRecogPage& page, int left, int top, int right, int bottom) {
  Strip s;
  s.left = std::max(0, left);
  s.top = std::max(0, top);
  s.right = std::min(page.Width(), right);
  s.bottom = std::min(page.Height(), bottom);
  if (s.empty()) return s;
  s.v.assign(size_t(s.width()), 0);
  GetColumnProfile(page, Rect16(s.left, s.top, s.right, s.bottom), &s.mn, &s.mx, &s.mean, s.v.data());
  return s;
}

// Walking leftwards from the strip's right end, the first column whose value reaches level
// (left - 1 when none).
int LeftwardsReaching(const Strip& s, int level) {
  for (int x = s.right - 1; x >= s.left; --x)
    if (s.at(x) >= level) return x;
  return s.left - 1;
}

StaveSample& First(StaveEntry& e) { return e.sample[0]; }
// A staff with a sample count of 0 falls back to its first sample.
StaveSample& Last(StaveEntry& e) { return e.sample[std::max(0, e.sampleCount - 1)]; }

// A staff's start, found a unit or so before a stroke or a blank stretch, is on the page even
// where that stroke or stretch begins at the page's edge.
void SetLeft(StaveEntry& e, int x) { e.left = First(e).x = std::max(0, x); }

}  // namespace

int RightmostColumnAtLeast(int level, int left, int right, const int16_t* profile) {
  for (int x = right - 1; x >= left; --x)
    if (profile[x - left] >= level) return x;
  return left - 1;
}

// Finds the stroke nearest the middle of rect and compares the ink on its two sides, first over
// the whole height and then in each half. Only a positive result means isolated; 0 and the
// negative values are refusals. extra raises the height asked of a stroke at the staff's right
// end.
int16_t CheckIsolatedBar(const CRecogPage& page, const StaveEntry& e, const Rect16& rect, int extra) {
  const int u = page.m_nRecogUnit;
  const int sp = e.spacing, lvl = e.level;
  const Strip s = ColumnStrip(page, rect.left, rect.top, rect.right, rect.bottom);
  if (s.empty()) return 0;
  const int M = s.mx, a = s.mean;
  // The peak nearest the centre and the band around it.
  const int centre = (s.left + s.right) / 2;
  // Searches outwards from the centre, trying the right side first at equal distance, for a column
  // that reaches the maximum.
  int peak = centre;
  for (int k = 0; k <= s.width(); ++k) {
    if (s.at(centre + k) >= M && centre + k < s.right) {
      peak = centre + k;
      break;
    }
    if (s.at(centre - k) >= M && centre - k >= s.left) {
      peak = centre - k;
      break;
    }
  }
  // The band is cut halfway between the maximum and the mean: 80 and 19 give 50. bl and br end up
  // one column outside the band on either side.
  const int t = (M + 1 + a) / 2;
  int br = peak, bl = peak;
  while (br < s.right && s.at(br) >= t) ++br;
  while (bl >= s.left && s.at(bl) >= t) --bl;
  const int mid = (bl + 1 + br) / 2;
  auto nearRight = [&](int x) { return std::abs(x - e.right) <= u / 2 + 2 * u; };
  auto nearLeft = [&](int x) { return std::abs(x - e.left) <= u / 2 + u; };
  if (nearRight(bl) || nearRight(br) || nearRight(mid) || nearLeft(bl) || nearLeft(br) || nearLeft(mid)) return 1;
  auto minOf = [&page](int l, int t0, int r, int b) {
    const Strip p = ColumnStrip(page, l, t0, r, b);
    return p.empty() ? 0 : int(p.mn);
  };
  auto maxOf = [&page](int l, int t0, int r, int b) {
    const Strip p = ColumnStrip(page, l, t0, r, b);
    return p.empty() ? 0 : int(p.mx);
  };
  const int lmin = minOf(bl - 2 * u, rect.top + u, bl, rect.bottom - u);
  const int rmin = minOf(br, rect.top + u, br + 2 * u, rect.bottom - u);
  const int hi = std::max(lmin, rmin);
  // Heavy and uneven sides mean the stroke belongs to something larger. With sp = 40, u = 4 and a
  // level below 40, a heavier side of 46 gives -2 and one of 55 gives -1, the limit being 50.
  if (hi > std::max(lvl, sp) + u && std::abs(lmin - rmin) > (u + 1) / 2) return hi >= sp + (sp + 2) / 4 ? -1 : -2;
  const int t2 = std::max(u, std::min(lmin, rmin));
  const int d = std::abs(lmin - rmin);
  if (d >= t2) {
    // Close to the staff's right end uneven sides are expected, because the lines stop there, so
    // the height of the band alone decides.
    if (std::abs(br - e.right) < 2 * u)
      return maxOf(bl - u / 2, rect.top, br + u / 2, rect.bottom) > sp + sp / 2 + extra;
    if (d > u + u / 2 && hi > sp - d / 4 - u) return 0;
  }
  const int half = (rect.top + rect.bottom) / 2;
  // Each half must show the stroke standing more than half a spacing above both sides, so a stroke
  // that covers only the upper or lower half fails.
  for (auto [top, bottom] : {std::pair<int, int>(rect.top, half), std::pair<int, int>(half, rect.bottom)}) {
    const int L = minOf(bl - 4 * u, top, bl, bottom);
    const int Mb = maxOf(bl, top, br, bottom);
    const int R = minOf(br, top, br + 4 * u, bottom);
    if (std::abs(L - R) > sp / 2 || Mb - std::max(L, R) <= sp / 2) return 0;
  }
  return 1;
}

namespace {

// Step 4.5: the isolation tests of a stroke at the right ends of P (index p) and L.
void TestEndStroke(const CRecogPage& page, StavesTable* table, int p, int xc, int left, int right) {
  const int u = page.m_nRecogUnit, W = page.Width();
  StaveEntry& P = table->entries[p];
  StaveEntry& L = table->entries[p + 1];
  // The box reaches half a unit past the stroke and at least two units around xc: with u = 4, xc =
  // 1000 and a stroke at 998 .. 1003 it is 992 .. 1008.
  const int l = std::max(0, std::min(left - u / 2, xc - 2 * u));
  const int r = std::min(W, std::max(right + u / 2, xc + 2 * u));
  bool passed[2];
  for (int k = 0; k < 2; ++k) {
    StaveEntry& e = k == 0 ? P : L;
    table->current = p + k;
    table->pCurrent = &e;
    int32_t lines[6] = {xc};
    GetStaffLinesAt(lines, &e);
    passed[k] = CheckIsolatedBar(page, e, Rect16(l, lines[1], r, lines[5]), e.spacing + e.level / 8) > 0;
    if (passed[k]) e.barlineMarks |= kMarkEndStroke;
  }
  // A staff that passes alone keeps its end-stroke mark, but the gap between the two is marked
  // only when both pass.
  if (passed[0] && passed[1]) {
    P.barlineMarks |= kMarkGapBelow;
    L.barlineMarks |= kMarkGapAbove;
  }
}

// Step 4.6: a staff whose lines reach further than its right x gets that x.
void ExtendRight(const CRecogPage& page, StaveEntry& e) {
  const int u = page.m_nRecogUnit;
  const StaveSample& last = Last(e);
  const Strip s = ColumnStrip(page, e.right - u, last.y[0], e.right + 2 * e.spacing, last.y[4]);
  if (s.empty()) return;
  const int h = s.height();
  // Only a column inked over about seven eighths of the staff's height counts, 70 of 80 rows, so
  // bare staff lines do not move the right end.
  const int x = LeftwardsReaching(s, h - h / 8);
  if (x > e.right) e.right = x;
}

}  // namespace

// Acts only when the whole page splits into joined pairs; the first pair that does not fit leaves
// the table unchanged. A pair can hold two gap marks, so n is the full score: on six staves four
// marks are enough to give the marks to every pair.
void CheckGrandStaffPairs(StavesTable* table) {
  const int n = table->staffCount;
  int pattern = 0;
  for (int i = 0; i + 1 < n; i += 2) {
    const StaveEntry &up = table->entries[i], &lo = table->entries[i + 1];
    const bool upOk = (up.systemFlags & kStaffJoinedNext) && !(up.systemFlags & kStaffJoinedPrev);
    const bool loOk = (lo.systemFlags & kStaffJoinedPrev) && !(lo.systemFlags & kStaffJoinedNext);
    if (!upOk || !loOk) return;
    pattern += (up.barlineMarks & kMarkGapBelow) != 0;
    pattern += (lo.barlineMarks & kMarkGapAbove) != 0;
  }
  if (2 * pattern <= n) return;
  for (int i = 0; i + 1 < n; i += 2) {
    table->entries[i].barlineMarks |= kMarkGapBelow;
    table->entries[i + 1].barlineMarks |= kMarkGapAbove;
  }
}

// The passes depend on their order: the left ends give provisional joins, the gap pass confirms or
// clears them, the right-end pass tests strokes only between staves still joined, and the last
// pass marks whole systems. A failure adds a message and returns 0, and the table may be partly
// changed by then.
int16_t GetSystems(const CRecogPage& page, StavesTable* table) {
  const int u = page.m_nRecogUnit, dpi = page.m_nRecogDpi, W = page.Width();
  const int n = table->staffCount;
  // The profile buffer of the original design: strips are checked against its size.
  MemHandle buffer = MemAlloc(kMemMovableZero, size_t(2) * W);
  if (!buffer || !MemLock(buffer)) {
    if (buffer) MemFree(buffer);
    page.m_Messages.Add(kStrGetSystemsNoMemory, kStrErrorCaption, kMbOk | kMbIconStop);
    return 0;
  }
  const size_t bufferBytes = size_t(2) * W;
  auto fail = [&] {
    page.m_Messages.Add(kStrGetSystemsNoMemory, kStrErrorCaption, kMbOk | kMbIconStop);
    MemUnlock(buffer);
    MemFree(buffer);
    return int16_t(0);
  };
  auto fits = [&](const Strip& s) { return size_t(2) * s.width() < bufferBytes || s.empty(); };

  // Left ends.
  for (int i = 0; i < n; ++i) {
    StaveEntry& e = table->entries[i];
    const int sp = e.spacing, S2 = 2 * sp;
    e.systemFlags = e.barlineMarks = e.connectMarks = 0;
    StaveSample& f = First(e);
    const Strip a = ColumnStrip(page, f.x - sp, f.y[0] - S2, f.x + sp, f.y[3]);
    if (!fits(a)) return fail();
    if (!a.empty()) {
      // The strip runs from two spacings above the top line to the fourth line. With sp = 20 a bar
      // inside the staff fills about 60 rows, which passes the limit of 50 for a tall object; only
      // one that rises well above the staff exceeds 80 and suggests a join to the staff above.
      if (a.mx < S2 + S2 / 4) {
        // The first column from the right that starts a blank stretch: a column or two where
        // thin lines break together is not the end of the staff.
        const int low = std::max(u, 2), stretch = std::max(2, sp / kBlankEndSpacingDivisor);
        for (int x = a.right - 1; x >= a.left; --x) {
          if (a.at(x) >= low) continue;
          int k = 1;
          while (k < stretch && x - k >= a.left && a.at(x - k) < low) ++k;
          if (k == stretch || x - k < a.left) {
            SetLeft(e, x);
            break;
          }
          // Jumps to the last column of the short blank run, so the loop goes on with the inked
          // column beyond it.
          x -= k - 1;
        }
      } else {
        e.systemFlags = a.mx > 2 * S2 ? kStaffTallObject | kStaffJoinedPrev : kStaffTallObject;
        const int x = LeftwardsReaching(a, S2 + S2 / 4);
        SetLeft(e, x - u);
      }
    }
    const Strip b = ColumnStrip(page, e.left - sp, f.y[1], e.left + sp, f.y[4] + S2);
    if (!fits(b)) return fail();
    if (!b.empty() && b.mx > 2 * S2) {
      // The lower strip moves the start only when the upper one found nothing tall, so a start
      // already taken from a stroke is kept.
      if (e.systemFlags == 0) SetLeft(e, LeftwardsReaching(b, 2 * S2) - u);
      e.systemFlags |= kStaffJoinedNext;
    }
  }
  if (n > 0) {
    table->entries[0].systemFlags &= ~kStaffJoinedPrev;
    table->entries[n - 1].systemFlags &= ~kStaffJoinedNext;
  }

  // Gaps at the left ends.
  int run = 1, prevConnector = 0, connectorBefore = 0;
  for (int i = 0; i + 1 < n; ++i) {
    StaveEntry& P = table->entries[i];
    StaveEntry& L = table->entries[i + 1];
    const int sp = std::max(P.spacing, L.spacing);
    const int y5P = First(P).y[4], y1L = First(L).y[0];
    // Wide gaps are trimmed to keep ink near the staves out of the strip: a gap of 120 with sp =
    // 20 gives e = 80 and cuts 20 rows at each end.
    const int gap = y1L - y5P, e = std::max(0, gap - 2 * sp);
    const Strip s = ColumnStrip(page, std::max(u, std::min(P.left, L.left) - 2 * sp), y5P + e / 4,
                                std::max(P.left, L.left) + 2 * sp, y1L - e / 4);
    if (!fits(s)) return fail();
    const int G = s.height();
    // Takes the rightmost column filled to three quarters, 60 of 80 rows. When there is none, xc
    // falls left of the strip and the last condition of joined fails.
    int xc = s.empty() ? 0 : LeftwardsReaching(s, G / 4 + G / 2) - u;
    const bool joined = !s.empty() && s.mx > G / 2 + G / 8 && xc > s.left + u;
    if (!joined) {
      P.systemFlags &= ~kStaffJoinedNext;
      L.systemFlags &= ~kStaffJoinedPrev;
      run = 1;
      prevConnector = connectorBefore = 0;
      continue;
    }
    ++run;
    // A connector clearly left of both staves may be a bracket in front of the real one, so a
    // column half filled but nearer the staves is tried. One clearly right of both is looked for
    // again at the stricter seven eighths.
    if (xc + 2 * u < P.left && xc + 2 * u < L.left) {
      const int x = RightmostColumnAtLeast(G / 2, s.left, s.right, s.v.data()) - u;
      if (x < s.right - 2 * u) xc = x;
    } else if (xc - 2 * u > P.left && xc - 2 * u > L.left) {
      const int x = RightmostColumnAtLeast(G - G / 8, s.left, s.right, s.v.data()) - u;
      if (x > s.left + 2 * u) xc = x;
    }
    if (P.left - xc > (G + 4) / 8 || L.left - xc > (G + 4) / 8) {
      P.bracketMarks |= kFrontUpper;
      L.bracketMarks |= kFrontLower;
    }
    SetLeft(P, xc);
    SetLeft(L, xc);
    const int tol = std::max(2 * u, 4);
    // Repairs an outlier in a run of staves. With u = 4 and connectors at 100, 120 and 100, the
    // middle one is off by more than 8 while the outer two agree, so the staff above moves to 100.
    // At the third staff there is no earlier connector to compare, and the disagreement alone is
    // enough.
    if (run > 2 && std::abs(xc - prevConnector) > tol && (run == 3 || std::abs(xc - connectorBefore) <= tol) && i > 0) {
      StaveEntry& above = table->entries[i - 1];
      if (above.left >= xc - 2 * u) {
        SetLeft(above, xc);
        above.bracketMarks = kFrontLower;
      }
    }
    P.systemFlags |= kStaffJoinedNext;
    L.systemFlags |= kStaffJoinedPrev;
    // Fine adjustment for each staff from its own half next to the gap; a column three spacings
    // tall replaces the shared x only if it moves the start by at most two units.
    for (int k = 0; k < 2; ++k) {
      StaveEntry& st = k == 0 ? P : L;
      const StaveSample& smp = First(st);
      const Strip c = k == 0 ? ColumnStrip(page, xc - sp / 2, smp.y[2], xc + sp / 2, smp.y[4] + 2 * sp)
                             : ColumnStrip(page, xc - sp / 2, smp.y[0] - 2 * sp, xc + sp / 2, smp.y[2]);
      if (c.empty()) continue;
      const int col = LeftwardsReaching(c, 3 * sp);
      if (col >= c.left && std::abs(col - u - st.left) <= 2 * u) SetLeft(st, col - u);
    }
    connectorBefore = prevConnector;
    prevConnector = xc;
  }

  // Right ends.
  for (int i = 0; i + 1 < n; ++i) {
    StaveEntry& P = table->entries[i];
    StaveEntry& L = table->entries[i + 1];
    const int sp = std::max(P.spacing, L.spacing);
    const int rP = P.right, rL = L.right;
    int left = std::max(0, std::min(rP, rL) - 4 * sp);
    int right = std::min(W, std::max(rP, rL) + sp / 2);
    if (P.endStrokeX > 0 || L.endStrokeX > 0) {
      right = std::min(right, (P.endStrokeX + P.endRight + 1) / 2);
      right = std::min(right, (L.endStrokeX + L.endRight + 1) / 2);
    }
    const StaveSample &lp = Last(P), &ll = Last(L);
    const bool sameSystem = (P.systemFlags & kStaffJoinedNext) && (L.systemFlags & kStaffJoinedPrev);
    int xc = -1;
    for (int attempt = 0; attempt < 2 && xc < 0; ++attempt) {
      // The second attempt looks eight spacings further left.
      if (attempt == 1) left = std::max(0, left - 8 * sp);
      const Strip A = ColumnStrip(page, left, lp.y[3], right, lp.y[3] + 3 * P.spacing);
      const Strip B = ColumnStrip(page, left, ll.y[1] - 3 * L.spacing, right, ll.y[1]);
      const Strip C = ColumnStrip(page, left, lp.y[4], right, ll.y[0]);
      if (A.empty() || B.empty() || C.empty()) break;
      const bool strokes = A.mx > A.height() / 2 && B.mx > B.height() / 2;
      const int g = C.height();
      // The first attempt asks for about nine sixteenths of the gap, the second for three
      // quarters: 90 and then 120 of 160 rows. At low resolution both ask for half.
      const int lv =
          attempt == 0 ? (dpi <= kLowDpi ? g / 2 : g / 16 + g / 2) : (dpi <= kLowDpi ? g - g / 2 : g - g / 4);
      if (!strokes || C.mx <= lv) continue;
      xc = LeftwardsReaching(C, (lv >> 2) + (lv >> 1));
      // Between separate systems the stroke is not tested as a barline, but xc is kept and can
      // still extend the right ends below.
      if (!sameSystem) break;
      if (attempt == 0) {
        int l = xc;
        while (l < C.right && C.at(l) >= L.spacing) ++l;
        const int level = std::max(2 * L.spacing, C.mx - (C.mx - C.mn) / 3);
        int m = xc;
        while (m > C.left && (C.at(m) >= level || C.at(m - 1) >= level)) --m;
        // A stroke as wide as a spacing plus a unit is too broad for a barline and is not tested.
        if (l - m < u + L.spacing) {
          if (rL - l > u && rL - l < u + L.spacing) L.right = Last(L).x = l;
          TestEndStroke(page, table, i, xc, m, l);
        }
      } else {
        int v = xc;
        while (v < C.right && C.at(v) >= L.spacing) ++v;
        int m = xc;
        while (m > C.left && C.at(m) >= 2 * L.spacing) --m;
        if (v - m < L.spacing + u) TestEndStroke(page, table, i, xc, m, v);
      }
    }
    if (xc >= 0) {
      // Every staff but the first is the lower one of some pair, so the upper one needs this only
      // at i = 0.
      if (i == 0 && xc > P.right) ExtendRight(page, P);
      if (xc > L.right) ExtendRight(page, L);
    }
  }

  // Systems.
  for (const auto& [i, count] : JoinedSystems(*table)) {
    const int j = i + count - 1;
    // A single staff without an isolated end stroke clears allEnds, and the system's staves then
    // get the system-rows mark.
    bool allEnds = true, allGaps = true;
    for (int k = i; k <= j; ++k) {
      allEnds &= (table->entries[k].barlineMarks & kMarkEndStroke) != 0;
      allGaps &= (table->entries[k].barlineMarks & kMarkGapBelow) != 0;
    }
    if (!allEnds)
      for (int k = i; k <= j; ++k) {
        table->entries[k].barlineMarks |= kMarkSystemRows | kMarkGapBelow;
        if (k + 1 < n) table->entries[k + 1].barlineMarks |= kMarkSystemRows | kMarkGapAbove;
      }
    if (j - i + 1 > 2 && allGaps)
      for (int k = i; k <= j; ++k) table->entries[k].barlineMarks |= kMarkSystemRows;
  }
  // An odd number of staves cannot split into pairs. The check comes last because it counts the
  // gap marks set by the passes above.
  if (n % 2 == 0) CheckGrandStaffPairs(table);
  // TestEndStroke moves the current staff, so it is put back to the first one.
  table->current = 0;
  table->pCurrent = &table->entries[0];
  MemUnlock(buffer);
  MemFree(buffer);
  return 1;
}

}  // namespace vuvoze
