/*
 * Finds the vertical strokes in the gap above a staff, codes them by shape and merges a system's
 * strokes into one list. FindSpaceBarlines profiles the gap into the band buffer, cuts it into
 * runs and hands these to TestSpaceBarline, which measures a window around one run in the separate
 * profile buffer. MergeSystemSpaceBarlines needs the gaps searched and systemFlags set beforehand;
 * it writes the offsets, drift and mode that MapToSystemFrame and PredictOnStaff work from.
 */
#include "recognition/geometry/space_barlines.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/geometry/barline_measure.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/systems.h"
#include "recognition/geometry/wavy_line.h"

namespace vuvoze {

namespace {

// The gap rectangle reaches this many line spacings left of the staff and right of it.
constexpr int kGapLeftSpacings = 4;
constexpr int kGapRightSpacings = 2;
// A gap taller than this many spacings is shortened by a quarter of the excess at each end.
constexpr int kGapTallSpacings = 4;
// Neighbouring runs closer than this (pixels) skip the isolation test (a double barline).
constexpr int kCloseRunPixels = 3;
// A stroke narrowed at the staff start is max(2u, this) pixels wide.
constexpr int kStartStrokeMinPixels = 6;
// Bars of neighbouring emitted space-barlines closer than this many units are pushed apart.
constexpr int kEmitApartUnits = 8;

const StaveSample& FirstSample(const StaveEntry& e) { return e.sample[0]; }
const StaveSample& LastSample(const StaveEntry& e) { return e.sample[std::max(0, e.sampleCount - 1)]; }

// Columns per row of the top line's drift; d == 0 gives kLevelDrift, or 0 on a first staff.
int32_t DriftWord(const StaveEntry& e, bool firstOfSystem) {
  const int E = e.right - e.left;
  const int d = LastSample(e).y[0] - FirstSample(e).y[0];
  if (d == 0) return firstOfSystem ? 0 : kLevelDrift;
  // Adding half of d rounds the quotient: a fall of 10 rows over 1204 columns gives (1204 + 5) /
  // 10 = 120.
  return (E + std::abs(d >> 1)) / d;
}

void SetRect(BarlineRecord* r, int left, int top, int right, int bottom) {
  r->left = int16_t(left);
  r->top = int16_t(top);
  r->right = int16_t(right);
  r->bottom = int16_t(bottom);
}

}  // namespace

// By slope, rows become a column shift: with drift 120, a point 600 rows below yRef moves (600 +
// 60) / 120 = 5 columns right. By offsets, the shift is interpolated between the staff's ends:
// left 100, right 1100, offsets 10 and 30 and x 600 give a shift of 20, so 580.
int MapToSystemFrame(const StaveEntry& t, int mode, int x, int y, int yRef) {
  if (mode == kAlignBySlope) {
    const int v = t.drift;
    return v == 0 ? x : x + ((y - yRef) + std::abs(v) / 2) / v;
  }
  const int width = t.right - t.left;
  if (width == 0) return x;
  return x - (t.rightOffset * std::max(0, x - t.left) + t.leftOffset * std::max(0, t.right - x)) / width;
}

// The weights come from xl but the shift is added to x: on the staff of the example above, x 580
// with xl 600 leads back to 600.
int PredictOnStaff(const StaveEntry& t, int mode, int x, int y1, int xl, int yRef) {
  if (mode == kAlignBySlope) {
    const int v = t.drift;
    return v == 0 ? x : x - (std::abs(v) / 2 + (y1 - yRef)) / v;
  }
  const int width = t.right - t.left;
  if (width == 0) return x;
  return x + (t.leftOffset * std::max(0, t.right - xl) + t.rightOffset * std::max(0, xl - t.left)) / width;
}

// Needs the lower staff selected, a staff above it, and the run list filled: run i has its x at i
// and its width at i + 1. On rejection c.why holds the reason, and *rec may already hold the
// rectangle.
int TestSpaceBarline(BarlineContext& c, int i, int r, int sp, BarlineRecord* rec) {
  (void)r;
  const int u = c.u;
  const int s = c.CurIndex();
  const StaveEntry& below = c.staves->entries[s];
  const StaveEntry& above = c.staves->entries[s - 1];
  const int x = c.RunX(i), w = c.RunW(i);
  Box win = CandidateColumns(c, i, sp / 2);
  win.top = LinesAt(above, x + u).bottom();
  win.bottom = LinesAt(below, x - u).top();
  c.why = "";

  const bool prevClose = i > 2 && x - (c.RunX(i - 2) + c.RunW(i - 2)) < kCloseRunPixels;
  const bool nextClose = i + 2 <= c.RunEnd() && c.RunX(i + 2) - (x + w) < kCloseRunPixels;
  if (!prevClose && !nextClose &&
      CheckIsolatedBar(c.recogPage, below, Rect16(win.left, win.top, win.right, win.bottom),
                       (StaffSpacing(above) + StaffSpacing(below)) / 2) <= 0) {
    c.why = "not isolated";
    return 0;
  }
  ProfileStats st;
  Box used;
  const int n = c.ColumnProfile(win, c.profile, kProfileWords, &st, &used);
  if (n <= 0) {
    c.why = "empty window";
    return 0;
  }
  if (IsWavyBarline(c.recogPage, Rect16(used.left, used.top, used.right, used.bottom))) {
    c.why = "wavy";
    return 0;
  }
  const int top = used.top, bottom = used.bottom, M = st.max, m0 = st.min, a = st.mean;
  SetRect(rec, x, top, x + w, top + M);
  const int g = bottom - top;
  // In a gap of 80 rows the fullest column needs 20 rows of ink, or 50 above kLowResolutionDpi. If
  // even the emptiest column exceeds half the maximum, no stroke stands out.
  if (M < g / 4 || m0 > M / 2 || (a > 2 * m0 && a > 3 * M / 4) || (c.dpi > kLowResolutionDpi && M < g / 2 + g / 8)) {
    c.why = "not a connecting stroke";
    return 0;
  }
  const int16_t* P = c.profile;
  const int xi = x - used.left;  // x's column in the profile
  const int u2 = std::max(2 * u, 4);
  if (bottom - M - top < g / 4) {
    // Fills more than three quarters of the gap: its width decides.
    int m = 0;
    // Counts the adjoining columns above half the maximum, x's own in the second loop. With u = 3,
    // up to 6 columns are thin and up to 2 * 6 + 3 = 15 thick.
    for (int k = xi + 1; k < n && P[k] > M / 2; ++k) ++m;
    for (int k = xi; k >= 0 && k < n && P[k] > M / 2; --k) ++m;
    if (m <= u2) return kSpaceThin;
    if (m <= 2 * u2 + std::max(u, 3)) return kSpaceThick;
    c.why = "too wide";
    return 0;
  }
  // A partial stroke: the widths at three heights.
  const int H2 = 2 * u, Mp = M - 2 * u;
  if (Mp - H2 < H2) {
    c.why = "short";
    return 0;
  }
  const int mid = (Mp + H2) / 2;
  int c1 = 0, c2 = 0, c3 = 0;
  // Counts a column at three cuts and ends the walk at the first with no more than 2u of ink. For
  // u = 3 and M = 40 the cuts are 34, 20 and 6.
  auto scan = [&](int k) {
    if (P[k] <= H2) return false;
    if (P[k] > Mp) ++c1;
    if (P[k] > mid) ++c2;
    ++c3;
    return true;
  };
  for (int k = xi + 1; k < n && scan(k); ++k) {
  }
  for (int k = std::min(xi, n - 1); k >= 0 && scan(k); --k) {
  }
  if (c3 - c1 > u || std::abs(c2 - c3) + std::abs(c1 - c2) + std::abs(c1 - c3) > 2 * u) return kSpaceUneven;
  if (c1 > H2) {
    // The sums rely on the values of the codes: a run wider than 4u gives kSpaceWidePartial as 2 +
    // 1 here and as 1 + 2 below.
    if (c2 > H2 && c3 > H2 && std::max({c1, c2, c3}) <= 4 * u) return kSpaceThin + (w > 4 * u ? 1 : 0);
    return kSpaceOtherShape;
  }
  if (c2 <= H2 && c3 <= H2) return kSpaceNarrowPartial + (w > 4 * u ? 2 : 0);
  return kSpaceOtherShape;
}

// Walks the runs from left to right in three stretches: left of the staff, at its start, and
// beyond, with i carried on between them. In the last stretch a rejected stroke does not advance
// r, so the next one overwrites its record.
void FindSpaceBarlines(BarlineContext& c, int s) {
  const int u = c.u;
  StaveEntry& p = c.staves->entries[s - 1];
  StaveEntry& st = c.Select(s);
  BarlineBlock& blk = c.spaces->staff[s];
  const int sp = StaffSpacing(st);
  Box gap;
  gap.left = std::max(0, FirstSample(st).x - kGapLeftSpacings * sp);
  gap.right = std::min(c.W, st.right + kGapRightSpacings * sp);
  gap.top = std::max(0, std::min(FirstSample(p).y[4], LastSample(p).y[4]) - u);
  gap.bottom = std::min(c.H, std::max(FirstSample(st).y[0], LastSample(st).y[0]) + u);
  if (c.dpi > kLowResolutionDpi) {
    const int white =
        std::min(FirstSample(st).y[0], LastSample(st).y[0]) - std::max(FirstSample(p).y[4], LastSample(p).y[4]);
    if (white > 2 * sp && gap.height() > kGapTallSpacings * sp) {
      gap.top += (gap.bottom - kGapTallSpacings * sp - gap.top) / 4;
      gap.bottom -= (gap.bottom - kGapTallSpacings * sp - gap.top) / 4;
    }
  }
  ProfileStats ps;
  Box used;
  const int n = c.ColumnProfile(gap, c.band, c.bandWords, &ps, &used);
  int r = 1;
  if (n > 0) {
    const int h = used.height();
    // At low resolution the mean pulls the threshold down: 100 rows with a mean of 10 need 30
    // instead of 50.
    const int threshold = c.dpi > kLowResolutionDpi ? h / 2 : (h / 2 + ps.mean) / 2;
    FindProfileRuns(threshold, used, c.band, c.runList);
    const int last = c.RunEnd();
    int i = 2;
    auto test = [&](int at) {
      BarlineRecord& rec = blk.rec[r];
      rec.top = int16_t(used.top);
      rec.bottom = int16_t(used.bottom);
      return TestSpaceBarline(c, at, r, sp, &rec);
    };
    // Strokes left of the staff keep their record even when rejected; flags 0 makes the merge pass
    // over them, but they still count towards joining the staves.
    for (; i <= last && r <= kLastBarlineRecord && c.RunX(i) + c.RunW(i) <= st.left - u / 2; i += 2) {
      const int code = test(i);
      blk.rec[r].flags = int16_t(code == kSpaceThin || code == kSpaceThick ? kBarLeftOfStaff : 0);
      ++r;
    }
    if (i <= last && r <= kLastBarlineRecord && c.RunX(i) <= st.left + u) {
      const int w = std::max(2 * u, kStartStrokeMinPixels);
      // A wider run is replaced by one centred on the staff start: u = 2 gives 6 columns,
      // beginning 3 left of it. The test reads the run list, so this must come first.
      if (c.RunW(i) > w) {
        c.runList[i] = int16_t(st.left - (w + 1) / 2);
        c.runList[i + 1] = int16_t(w);
      }
      const int code = test(i);
      blk.rec[r].flags = int16_t(code ? code : kSpaceNarrowPartial);
      ++r;
      i += 2;
    }
    for (; i <= last && r <= kLastBarlineRecord; i += 2) {
      if (c.RunW(i) >= sp) continue;
      const int code = test(i);
      blk.rec[r].flags = int16_t(code);
      if (code) {
        ++r;
      } else {
        c.Log(s, "gap stroke at x " + std::to_string(c.RunX(i)) + " dropped: " + c.why);
      }
    }
  }
  blk.setCount(r);
  if (r > 2) {
    p.connectMarks |= kJoinBelow;
    st.connectMarks |= kJoinAbove;
  }
}

// Merges the staves' sorted lists, with record 0's top as the read position of each block. A pass
// moves the positions beyond finished strokes and picks the leftmost one left. Only blocks after
// the system's first are read, since they hold the gaps inside the system, which leaves the first
// block free for the result.
void MergeSystemSpaceBarlines(BarlineContext& c) {
  const int u = c.u, n = c.staves->staffCount;
  for (int s0 = 0; s0 + 1 < n;) {
    int end = s0 + 1;
    while (end < n && (c.staves->entries[end].systemFlags & kStaffJoinedPrev)) ++end;
    StaveEntry& first = c.staves->entries[s0];
    first.leftOffset = first.rightOffset = 0;
    first.drift = DriftWord(first, true);
    int mode = kAlignByOffsets;
    int maxL = 0, maxR = 0, posL = 0, negL = 0, posR = 0, negR = 0;
    int prevL = 0, prevR = 0;
    for (int t = s0 + 1; t < end; ++t) {
      StaveEntry& e = c.staves->entries[t];
      c.spaces->staff[t].rec[0].top = 1;
      e.leftOffset = e.left - first.left;
      e.rightOffset = e.right - first.right;
      const int dL = e.leftOffset - prevL, dR = e.rightOffset - prevR;
      prevL = e.leftOffset;
      prevR = e.rightOffset;
      maxL = std::max(maxL, std::abs(dL));
      maxR = std::max(maxR, std::abs(dR));
      posL += dL > 0;
      negL += dL < 0;
      posR += dR > 0;
      negR += dR < 0;
      // dL and dR are steps from the staff directly above: ends that creep by u per staff keep the
      // offsets mode, while a single step of 2u switches the whole system to slope.
      if (std::abs(dL) >= 2 * u || std::abs(dR) >= 2 * u) mode = kAlignBySlope;
      e.drift = DriftWord(e, false);
    }
    const int q = std::max(1, end / 4);
    if ((q < posL && q < negL && maxL > 2 * u) || (q < posR && q < negR && maxR > 2 * u)) mode = kAlignBySlope;
    first.alignMode = mode;
    const int tol = end - s0 >= 3 ? u + u / 2 : u;
    const int yRef = FirstSample(first).y[0] - u;

    BarlineBlock& out = c.spaces->staff[s0];
    int emitted = 0, lastEmitted = 0, lastLeft = 0;
    int best = 0x7FFF;
    // Every two passes consume a record at least; the bound only guards against a page whose
    // positions map beyond the 16-bit range.
    int records = 0;
    for (int t = s0 + 1; t < end; ++t) records += std::min<int>(c.spaces->staff[t].count(), kBarlinesPerStaff);
    for (int pass = 0; pass <= 2 * records + 2; ++pass) {
      bool anyLeft = false;
      int bestStaff = -1, bestIndex = 0, lastDrift = 0;
      for (int t = s0 + 1; t < end; ++t) {
        const StaveEntry& e = c.staves->entries[t];
        BarlineBlock& blk = c.spaces->staff[t];
        const int count = std::min<int>(blk.count(), kBarlinesPerStaff);
        int pos = blk.rec[0].top;
        int mapped = 0;
        for (; pos < count; ++pos) {
          const BarlineRecord& rec = blk.rec[pos];
          mapped = MapToSystemFrame(e, mode, rec.left, rec.top, yRef);
          lastDrift = e.drift;
          // A stroke within tol of best counts as the same barline and is passed for good: with
          // tol 4, strokes at 100 and then 102 on two staves give one bar. lastEmitted is tested
          // only after an emission, as its initial 0 would swallow strokes near column 0.
          const bool skip = rec.right < e.left || rec.flags == 0 || (emitted && std::abs(mapped - lastEmitted) < tol) ||
                            std::abs(mapped - best) < tol;
          if (!skip) break;
        }
        blk.rec[0].top = int16_t(pos);
        if (pos >= count) continue;
        anyLeft = true;
        if (mapped < best) {
          best = mapped;
          bestStaff = t;
          bestIndex = pos;
        }
      }
      if (!anyLeft) break;
      if (bestStaff < 0) {
        // best still holds the last emitted position, which strokes further right cannot undercut;
        // the reset lets the next pass pick one of them.
        best = 0x7FFF;
        continue;
      }
      if (emitted + 1 > kLastBarlineRecord) break;  // the first staff's block is full: the rest is dropped
      const StaveEntry& e = c.staves->entries[bestStaff];
      BarlineRecord rec = c.spaces->staff[bestStaff].rec[bestIndex];
      int shift = 0;
      if (mode == kAlignBySlope) {
        if (lastDrift != 0) shift = rec.left - (rec.left + ((rec.top - yRef) + std::abs(lastDrift) / 2) / lastDrift);
      } else {
        shift = rec.left - MapToSystemFrame(e, mode, rec.left, rec.top, yRef);
      }
      // Needs the old top, so it must precede the change of top below. Rows 340 to 400 with yRef
      // 100 become 100 to 160.
      rec.bottom = int16_t(rec.bottom - (rec.top - yRef));
      // The stroke widens on both sides instead of moving: 200 to 204 with shift -5 becomes 195 to
      // 209.
      rec.left = int16_t(rec.left - std::abs(shift));
      rec.right = int16_t(rec.right + std::abs(shift));
      rec.top = int16_t(yRef);
      rec.flags = kSpaceThick;
      BarlineRecord& slot = out.rec[emitted + 1];
      // With u = 3 this applies to left edges less than 24 columns apart; the sign of the shift
      // decides which bar moves by u, and a shift of 0 moves neither.
      if (emitted > 0 && rec.left < lastLeft + kEmitApartUnits * u) {
        BarlineRecord& prev = out.rec[emitted];
        if (shift < 0) {
          prev.left = int16_t(prev.left - u);
          prev.right = int16_t(prev.right - u);
        } else if (shift > 0) {
          rec.left = int16_t(rec.left + u);
          rec.right = int16_t(rec.right + u);
        }
      }
      slot = rec;
      ++emitted;
      lastLeft = rec.left;
      lastEmitted = best;
    }
    if (emitted) out.setCount(emitted + 1);
    s0 = end;
  }
}

}  // namespace vuvoze
