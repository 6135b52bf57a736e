/*
 * Turns the merged space-barlines of a system's first staff into barline records that share one
 * index on every staff of the system. A candidate is measured on each staff, compared across them
 * and tested at its ends; only then do the staves' counts grow together, so the next candidate
 * overwrites the slot of a dropped one. Record 0 holds no bar but collects votes on bars that stop
 * at the staff's edges, which can later undo joins. Widths are voted on last, when the counts are
 * final. The end tests read the staff last chosen with Select, so that call must come first.
 */
#include "recognition/geometry/system_barlines.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/geometry/barline_measure.h"
#include "recognition/geometry/barline_tests.h"
#include "recognition/geometry/space_barlines.h"
#include "recognition/geometry/staff_detect.h"

namespace vuvoze {

namespace {

// Width clusters of the weight vote.
constexpr int kMaxWidthClusters = 10;
// Two width clusters are thin and thick when their means differ by at least this many pixels
// (and three quarters of the smaller mean).
constexpr int kMinWeightGap = 3;
// A bar away from the staff start lies more than this many spacings right of it.
constexpr int kAwayFromStartSpacings = 2;
// A bar near the staff's right end lies within this many spacings of it.
constexpr int kNearEndSpacings = 4;
// Space-barlines closer than this many units to their neighbours skip the bar check.
constexpr int kApartUnits = 2;

// The gap bits a system loses when its staves are not joined, and the connection bits.
constexpr int32_t kGapJoinBits = kGapSystemRows | kGapAbove | kGapBelow;
constexpr int32_t kConnectBits = kJoinBuilt | kJoinAbove | kJoinBelow;

void Unjoin(BarlineContext& c, int first, int end) {
  for (int t = first; t < end; ++t) {
    c.staves->entries[t].barlineMarks &= ~kGapJoinBits;
    c.staves->entries[t].connectMarks &= ~kConnectBits;
  }
}

// The stroke test of a bar's continuation over the rows top .. bottom (columns x0 .. x1).
bool Stroke(BarlineContext& c, const StaveEntry& t, int x0, int x1, int top, int bottom, int r, int lv) {
  const int u = c.u;
  const BarlineBlock& blk = c.bars->staff[c.CurIndex()];
  const Box b = c.Clip({x0, top, x1, bottom});
  if (b.empty()) return false;
  // Some column must be black over all but one and a half units of the clipped height: with u = 4
  // and 100 rows it needs more than 94. Length alone does not pass: the core must classify too,
  // unless the bar lies near the staff's right end or within a unit of the previous bar.
  if (!(b.height() - u / 2 - u < c.Columns(b).max)) return false;
  return ClassifyBarCore(c, b, lv) != 0 || t.right - x0 < kNearEndSpacings * StaffSpacing(t) ||
         (r > 2 && x0 - blk.rec[r - 1].right <= u);
}

// Column maximum below u over the columns: nothing there.
bool Empty(const BarlineContext& c, int x0, int x1, int top, int bottom) {
  return c.Columns({x0, top, x1, bottom}).max < c.u;
}

// The end of a bar (its top when up, its bottom otherwise) by the rules of CheckBarTop.
int CheckBarEnd(BarlineContext& c, const Box& rect, bool up) {
  const int u = c.u;
  const StaveEntry& st = c.Cur();
  const int sp = StaffSpacing(st);
  const int x0 = rect.left, y0 = rect.top, x1 = rect.right, y1 = rect.bottom;
  // Maximum of a clipped box against a share of that box's own height.
  auto maxAtMost = [&](Box b, int num, int den) {
    b = c.Clip(b);
    return c.Columns(b).max <= b.height() * num / den;
  };
  auto someRowWhite = [&](Box b) { return c.Rows(b).min == 0; };
  // At low resolution one sign is enough: a fully white row just outside the end, or a box two
  // spacings high whose fullest column covers at most a quarter of it.
  if (c.dpi <= kLowResolutionDpi) {
    if (up) {
      if (someRowWhite({x0 - sp, y0 - 2 * u, x1 + sp, y0})) return 1;
      return maxAtMost({x0 - u, y0 - 2 * sp - u, x1 + u, y0 - u}, 1, 4) ? 1 : 0;
    }
    if (someRowWhite({x0 - sp, y1 + u, x1 + sp, y1 + 2 * u})) return 1;
    return maxAtMost({x0 - u, y1 + u, x1 + u, y1 + 2 * sp + u}, 1, 4) ? 1 : 0;
  }
  bool ends;
  if (up) {
    ends = maxAtMost({x0 - u, y0 - sp, x1 + u, y0}, 1, 2) ||
           maxAtMost({x0 - u, y0 - 2 * sp - u, x1 + u, y0 - u}, 1, 2) ||
           maxAtMost({x0 - u, y0 - 4 * sp - u, x1 + u, y0 - u}, 1, 2) ||
           someRowWhite({x0 - sp, y0 - 2 * u, x1 + sp, y0 + 2 * u});
  } else {
    ends = maxAtMost({x0 - u, y1, x1 + u, y1 + sp}, 1, 2) ||
           maxAtMost({x0 - u, y1 + u, x1 + u, y1 + 2 * sp + u}, 1, 2) ||
           maxAtMost({x0 - u, y1 + u, x1 + u, y1 + 4 * sp + u}, 1, 2) ||
           someRowWhite({x0 - sp, y1 - 2 * u, x1 + sp, y1 + 2 * u});
  }
  if (ends) {
    const bool joinedOther = (st.connectMarks & (up ? kJoinBelow : kJoinAbove)) != 0;
    if (!joinedOther) return 1;
    // The bar seems to end here, but the staff is joined on its other side, so the bar must also
    // fill about five eighths of the rows there: for h = 100 the limit is 100 - 13 - 25 = 62.
    const Box other =
        c.Clip(up ? Box{x0 - u, y0 + sp, x1 + u, y1 + 3 * sp} : Box{x0 - 2 * u, y0 - 3 * sp, x1 + u, y1 - sp});
    const int h = other.height();
    if (c.Columns(other).max >= h - (h + 4) / 8 - (h + 2) / 4) return 1;
    const int xm = (x0 + x1) / 2;
    const int Lm = c.Columns({x0 - 2 * u, y0 - sp / 2, xm, y1 + sp / 2}).min;
    const int Rm = c.Columns({xm, y0 - sp / 2, x1 + 2 * u, y1 + sp / 2}).min;
    if (std::abs(Lm - Rm) > 4 * u) return 0;
  }
  // Reached when no end was seen or the joined side was not filled enough. A column black over
  // 15/16 of the bar plus four spacings beyond its other end still passes: 150 of 160 rows.
  const Box span = c.Clip(up ? Box{x0 - u, y0 - u, x1 + u, y1 + 4 * sp} : Box{x0 - u, y0 - 4 * sp, x1 + u, y1 + u});
  const int h = span.height();
  return c.Columns(span).max >= h - h / 16 ? 1 : 0;
}

}  // namespace

int CheckBarTop(BarlineContext& c, const Box& rect) { return CheckBarEnd(c, rect, true); }
int CheckBarBottom(BarlineContext& c, const Box& rect) { return CheckBarEnd(c, rect, false); }

// A group is a run of staves that carry kStaffJoinedPrev after its first one. Only kJoinAbove on a
// later staff makes it joined; the first staff's own bit would point out of the group.
void BuildConnectedSystems(BarlineContext& c) {
  const int n = c.staves->staffCount;
  if (n < 2) return;
  for (int first = 0; first < n;) {
    int end = first + 1;
    while (end < n && (c.staves->entries[end].systemFlags & kStaffJoinedPrev)) ++end;
    bool joined = false;
    for (int t = first; t < end; ++t) {
      c.bars->staff[t].setCount(1);
      if (t > first && (c.staves->entries[t].connectMarks & kJoinAbove)) joined = true;
    }
    if (joined) {
      BuildSystemBarlines(c, first, end, 0);
    } else {
      Unjoin(c, first, end);
      // Unjoin has cleared kGapSystemRows, so the gap vote does not run in this build, and mode 1
      // leaves kJoinBuilt unset.
      if (end == n && end - first > 1) BuildSystemBarlines(c, first, end, 1);
    }
    first = end;
  }
}

void BuildSystemBarlines(BarlineContext& c, int first, int end, int mode) {
  const BarlineBlock& merged = c.spaces->staff[first];
  const StaveEntry& f = c.Select(first);
  const int count = std::min<int>(merged.count(), kBarlinesPerStaff);
  const int yRef = count > 1 ? LinesAt(f, merged.rec[1].left).top() : LinesAt(f, f.left).top();
  // Record 0 is a tally: top counts accepted bars that stop at the staff's top, right those that
  // stop at its bottom. Its bottom and flags hold the votes of the candidate in progress.
  for (int t = first; t < end; ++t) c.bars->staff[t].rec[0].top = c.bars->staff[t].rec[0].right = 0;
  for (int k = 1; k < count; ++k) {
    if (merged.rec[k].flags == 0) continue;
    bool full = false;
    for (int t = first; t < end; ++t) full |= c.bars->staff[t].count() >= kLastBarlineRecord;
    if (full) break;
    BuildBarlineFromSpaceBarline(c, k, first, end, yRef, mode);
  }
  if (c.staves->entries[first].barlineMarks & kGapSystemRows) {
    for (int t = first; t < end; ++t) {
      StaveEntry& e = c.staves->entries[t];
      BarlineBlock& blk = c.bars->staff[t];
      // m is the record count less one for each of the two flag words that is set. A count of 6
      // with both set gives m = 4, and a join is then dropped at three votes, since 3 > 4 / 2.
      int m = blk.count();
      if (e.systemFlags != 0) {
        --m;
        e.systemFlags |= kStaffTallObject;
      }
      if (e.barlineMarks != 0) {
        --m;
        e.barlineMarks |= kGapEndStroke;
      }
      if (m < 1) {
        Unjoin(c, first, end);
        break;
      }
      if (blk.rec[0].top > m / 2) {
        e.connectMarks &= ~kJoinAbove;
        e.barlineMarks &= ~kGapAbove;
        if (t > first) {
          c.staves->entries[t - 1].connectMarks &= ~kJoinBelow;
          c.staves->entries[t - 1].barlineMarks &= ~kGapAbove;
        }
      }
      if (blk.rec[0].right > m / 2) {
        e.connectMarks &= ~kJoinBelow;
        e.barlineMarks &= ~kGapBelow;
        if (t + 1 < end) {
          c.staves->entries[t + 1].connectMarks &= ~kJoinAbove;
          c.staves->entries[t + 1].barlineMarks &= ~kGapBelow;
        }
      }
    }
  }
  ClassifyBarlineWeights(c, first, end);
}

// Works on record r, one past the accepted bars. The first staff's count gives r for the whole
// system because the counts rise together at the end; until then the record lies outside the
// count, and an early return needs no cleanup of it.
void BuildBarlineFromSpaceBarline(BarlineContext& c, int k, int first, int end, int yRef, int mode) {
  const int u = c.u;
  const BarlineBlock& merged = c.spaces->staff[first];
  const int mergedCount = std::min<int>(merged.count(), kBarlinesPerStaff);
  const BarlineRecord& s = merged.rec[k];
  const bool hasNext = k + 1 < mergedCount, hasPrev = k > 1;
  const int r = c.bars->staff[first].count();
  if (r < 1 || r > kLastBarlineRecord) return;
  const int alignMode = c.staves->entries[first].alignMode;
  const int nst = end - first;
  int drift[kMaxPageStaves] = {};
  int shift = 0;

  // Phase 1: the bar on every staff.
  for (int t = first; t < end; ++t) {
    StaveEntry& e = c.Select(t);
    BarlineBlock& blk = c.bars->staff[t];
    BarlineRecord& rec = blk.rec[r];
    rec = BarlineRecord{};
    // Set before the candidate is judged, so the staves stay marked even if this bar is dropped.
    if (mode == 0) e.connectMarks |= kJoinBuilt;
    const int sp = StaffSpacing(e);
    int32_t v[6] = {s.left};
    GetStaffLinesAt(v, &e);
    const int y1 = v[1], y5 = v[5], xl = v[0];
    const int xs = xl - e.left < sp ? e.left : PredictOnStaff(e, alignMode, s.left, y1, xl, yRef);
    Box win;
    // The window covers at least the merged bar and reaches half a spacing past the expected
    // place. With s at 500 .. 506, xs = 503, shift = 2 and sp = 20 it becomes 495 .. 521.
    win.left = std::max(0, std::min(int(s.left), xs + shift - sp / 2));
    win.right = std::min(c.W, s.right + std::max(0, shift + sp / 2 + xs - s.left));
    if (hasNext && merged.rec[k + 1].left < win.right) {
      // An overlap with the next candidate is halved by sliding the window, not by cutting it: a
      // right end of 521 against a neighbour at 511 gives d = 5 and 490 .. 516.
      const int d = (win.right - merged.rec[k + 1].left + 1) / 2;
      win.left = std::max(0, win.left - d);
      win.right = std::max(0, win.right - d);
    } else if (hasPrev && win.left < merged.rec[k - 1].right) {
      const int eRight = merged.rec[k - 1].right;
      win.left = std::min(c.W, win.left + (eRight - win.left + 1) / 2);
      win.right = std::min(c.W, win.right + (eRight - win.left + 1) / 2);
    }
    win.top = y1 - u;
    win.bottom = y5 + u;
    ProfileStats ps;
    Box used;
    const int n = c.ColumnProfile(win, c.profile, kProfileWords, &ps, &used);
    const int M = ps.max;
    const int tall = c.dpi > kLowResolutionDpi ? 2 * sp + sp / 2 : 2 * sp - sp / 2;
    // A tall peak sets its own threshold: M = 88 with u = 4 gives 88 - 5 - 4 = 79. A low one falls
    // back to one and a half spacings.
    const int thr = M > tall ? M - M / 16 - u : sp + sp / 2;
    BarSpan bar;
    const int code =
        n > 0 ? MeasureSpaceBar(c, {c.profile, n, used.left, used.height(), ps.max, ps.mean}, thr, &bar) : 0;
    rec.flags = int16_t(code);
    // A thick bar must be at least three and a half spacings tall, and a bar within half a unit of
    // the previous record's left is taken as that same bar again.
    const bool accepted = code != 0 && (code != kBarThick || M >= 4 * sp - sp / 2) &&
                          (r == 1 || std::abs(bar.x - blk.rec[r - 1].left) >= u / 2);
    if (!accepted) {
      rec.flags = 0;
      continue;
    }
    int x = bar.x, w = bar.w;
    if (x + u < e.left) {
      rec.flags = kBarThin;
      x = e.left;
      w = std::max(u, 3);
    }
    rec.left = int16_t(x);
    rec.top = int16_t(y1 - u);
    rec.right = int16_t(x + w);
    rec.bottom = int16_t(y5 + u);
    const bool apart = (!hasPrev || s.left >= merged.rec[k - 1].right + kApartUnits * u) &&
                       (!hasNext || merged.rec[k + 1].left >= s.right + kApartUnits * u);
    // The extra check is for bars well inside a staff without gap marks and clear of their
    // neighbours. One that fails keeps its rectangle with flags 0, so it still counts in the
    // agreement below and can still get a weight class from the other staves.
    if (x - e.left >= sp && e.right - w - x >= sp && !(e.barlineMarks & (kGapBelow | kGapAbove)) && apart) {
      const int rc = VerifyBarline(c, e, {x, rec.top, x + w, rec.bottom}, sp + e.level / 8);
      if (rc <= 0) {
        rec.flags = 0;
        continue;
      }
      rec.flags = int16_t(rec.flags | rc);
    }
    if (x - 2 * u < e.left && rec.flags != 0) rec.flags = kBarSystemStart;
    drift[t - first] = x - xs;
    // The next staff's window moves by what this staff was off, so a steady skew down the system
    // does not run out of the half-spacing margin.
    shift = x - xs;
  }

  // Phase 2: the bars agree across the staves.
  int mean = 0;
  for (int t = first + 1; t < end; ++t) mean += drift[t - first];
  mean /= nst;
  for (int t = first + 1; t < end; ++t) drift[t - first] -= mean;
  const BarlineRecord& fr = c.bars->staff[first].rec[r];
  int worst = 0, sp = StaffSpacing(c.staves->entries[first]);
  for (int t = first + 1; t < end; ++t) {
    const StaveEntry& e = c.staves->entries[t];
    const BarlineRecord& rec = c.bars->staff[t].rec[r];
    // A left of 0 means no bar was measured on this staff, so it has no say in the agreement.
    if (rec.left == 0) continue;
    int fx = 0;
    if (alignMode == kAlignBySlope) {
      const int v = e.drift;
      // The row distance to the first staff divided by the drift gives the sideways offset in
      // columns: 420 rows with v = 50 give (25 + 420) / 50 = 8.
      if (v != 0) fx = (std::abs(v) / 2 + (rec.top - fr.top)) / v;
    } else if (e.right != e.left) {
      // The offset is interpolated between the staff's two ends: with the staff at 100 .. 1100, a
      // bar at 350 and end offsets of 8 and 0 it is -(8 * 750) / 1000 = -6.
      fx = -(e.leftOffset * std::max(0, e.right - rec.left) + e.rightOffset * std::max(0, rec.left - e.left)) /
           (e.right - e.left);
    }
    worst = std::max(worst, std::abs(rec.left + fx - fr.left - drift[t - first]));
    sp = StaffSpacing(e);
  }
  if (worst >= sp / 2 + sp / 4) {
    c.Log(first, "space-barline at x " + std::to_string(s.left) + " abandoned: the staves disagree by " +
                     std::to_string(worst));
    return;
  }

  // Phase 3: the bar's ends and its continuation into the gaps.
  int T1 = nst / 4, T2 = nst / 4;
  bool allPassed = true;
  for (int t = first; t < end; ++t) {
    const StaveEntry& e = c.Select(t);
    BarlineBlock& blk = c.bars->staff[t];
    const BarlineRecord& rec = blk.rec[r];
    const int x0 = rec.left, y0 = rec.top, x1 = rec.right, y1 = rec.bottom;
    const int esp = StaffSpacing(e), hs = esp / 2, lv = e.level + e.level / 4;
    if (e.barlineMarks & kGapSystemRows) {
      T1 = nst / 2 + nst / 4;
      const Box r0{x0 - hs, y0, x1 + hs, y1};
      if (c.Columns(r0).max > y1 - 2 * u - y0 && ClassifyBarCore(c, r0, lv) == 0) --T1;
    }
    if (std::abs(x0 - e.left) <= kAwayFromStartSpacings * esp) continue;
    const int xa = x0 - hs, xb = x1 + hs;
    // These are true when no stroke goes on for a spacing past that edge. They wait in record 0
    // until the candidate is accepted.
    const bool up = !Stroke(c, e, xa, xb, std::max(0, y0 - esp), y1, r, lv);
    const bool down = !Stroke(c, e, xa, xb, y0, std::min(c.H, y1 + esp), r, lv);
    blk.rec[0].bottom = int16_t(up);
    blk.rec[0].flags = int16_t(down);
    const bool above = e.connectMarks & kJoinAbove, below = e.connectMarks & kJoinBelow;
    // Set when one continuous stroke already explains the bar: through both gaps if joined on both
    // sides, otherwise up to an unjoined side whose gap is blank.
    bool quick = false;
    if (above && below) {
      const Box b{xa, y0 - esp - u, xb, y1 + esp + u};
      const Box cb = c.Clip(b);
      quick = c.Columns(cb).max > cb.height() - u && ClassifyBarCore(c, cb, lv) != 0;
    }
    if (!quick && !above && Empty(c, xa, xb, y0 - u - esp, y0 - u)) {
      if (below)
        quick = Stroke(c, e, xa, xb, y0, y1 + esp, r, lv);
      else if (Empty(c, xa, xb, y1 + u, y1 + u + esp))
        quick = Stroke(c, e, xa, xb, y0 - u, y1 + u, r, lv);
    }
    if (!quick && !below && Empty(c, xa, xb, y1 + u, y1 + u + esp)) {
      if (above)
        quick = Stroke(c, e, xa, xb, y0 - esp, y1, r, lv);
      else if (Empty(c, xa, xb, y0 - u - esp, y0 - u))
        quick = Stroke(c, e, xa, xb, y0 - u, y1 + u, r, lv);
    }
    // Only unjoined sides go through the end tests, so a staff joined on both sides cannot fail
    // here.
    if (!quick) {
      const Box rect{x0, y0, x1, y1};
      const bool topOk = above ? true : CheckBarTop(c, rect) != 0;
      const bool failed = below ? !topOk : (!topOk || CheckBarBottom(c, rect) == 0);
      if (failed) {
        --T1;
        allPassed = false;
      }
    }
    // Counts staves where the bar is hardly taller than two spacings plus the level. T2 starts at
    // a quarter of the staves, so one such staff rejects the bar on two or three staves, and two
    // do on four.
    if (c.dpi > kLowResolutionDpi && c.Columns({x0 - u, y0, x1 + u, y1}).max <= e.level + 2 * esp) --T2;
  }
  const bool rejected = (!allPassed && T1 < 0) || T2 < 0;
  for (int t = first; t < end; ++t) {
    BarlineBlock& blk = c.bars->staff[t];
    if (!rejected) {
      blk.setCount(r + 1);
      blk.rec[0].top = int16_t(blk.rec[0].top + blk.rec[0].bottom);
      blk.rec[0].right = int16_t(blk.rec[0].right + blk.rec[0].flags);
    }
    // Cleared after either verdict, because a staff that skips the end tests for the next
    // candidate would otherwise cast these votes again.
    blk.rec[0].bottom = blk.rec[0].flags = 0;
  }
  if (rejected) c.Log(first, "space-barline at x " + std::to_string(s.left) + " rejected at its ends");
}

void ClassifyBarlineWeights(BarlineContext& c, int first, int end) {
  const int u = c.u, nst = end - first;
  const int tol = std::clamp((u + 1) / 2, 1, 2);
  struct Cluster {
    int mean, count;
    bool live;
  };
  Cluster cl[kMaxWidthClusters];
  int nc = 0;
  for (int t = first; t < end; ++t) {
    const BarlineBlock& blk = c.bars->staff[t];
    const int count = std::min<int>(blk.count(), kBarlinesPerStaff);
    for (int k = 1; k < count; ++k) {
      if (blk.rec[k].flags == 0) continue;
      const int w = blk.rec[k].right - blk.rec[k].left;
      int j = 0;
      while (j < nc && std::abs(cl[j].mean - w) >= tol) ++j;
      if (j < nc) {
        cl[j].mean = (w + cl[j].count * cl[j].mean + (cl[j].count + 1) / 2) / (cl[j].count + 1);
        ++cl[j].count;
        continue;
      }
      if (nc == kMaxWidthClusters) {
        int drop = 0;
        for (int q = 1; q < nc; ++q)
          if (cl[q].count <= cl[drop].count) drop = q;
        for (int q = drop; q + 1 < nc; ++q) cl[q] = cl[q + 1];
        --nc;
      }
      cl[nc++] = {w, 1, true};
    }
  }
  const int tol2 = std::clamp(u - (u + 2) / 4, 2, 3);
  int A = -1, B = -1;
  // A is the most frequent width and B the runner-up. Each takes in close clusters without moving
  // its mean, but B cannot take A. Merging changes the counts, so both are chosen again; every
  // repeat has retired at least one cluster, which ends the loop.
  for (bool changed = true; changed;) {
    changed = false;
    A = B = -1;
    for (int j = 0; j < nc; ++j) {
      if (!cl[j].live) continue;
      if (A < 0 || cl[j].count > cl[A].count) {
        B = A;
        A = j;
      } else if (B < 0 || cl[j].count > cl[B].count) {
        B = j;
      }
    }
    auto mergeInto = [&](int into) {
      bool merged = false;
      for (int j = 0; j < nc; ++j) {
        if (!cl[j].live || j == into || (into == B && j == A) || std::abs(cl[j].mean - cl[into].mean) >= tol2) continue;
        cl[into].count += cl[j].count;
        cl[j].live = false;
        merged = true;
      }
      return merged;
    };
    if (A >= 0) changed = mergeInto(A);
    if (!changed && B >= 0) changed = mergeInto(B);
  }
  int v = 0;
  for (int t = first; t < end; ++t) v = std::max(v, std::min<int>(c.bars->staff[t].count(), kBarlinesPerStaff));
  if (v < 2) return;
  // Means of 3 and 7 differ by 4, at least max(3, 2), so there are two weights with the boundary
  // at 5. Means of 8 and 12 would need a difference of 6, and all bars become thin.
  const bool twoWeights =
      A >= 0 && B >= 0 &&
      std::abs(cl[A].mean - cl[B].mean) >= std::max(kMinWeightGap, 3 * std::min(cl[A].mean, cl[B].mean) / 4);
  const int boundary = twoWeights ? (cl[A].mean + cl[B].mean + 1) / 2 : 0;
  for (int i = 1; i < v; ++i) {
    int held = 0, wide = 0;
    for (int t = first; t < end; ++t) {
      const BarlineBlock& blk = c.bars->staff[t];
      if (i >= blk.count() || blk.rec[i].flags == 0 || blk.rec[i].right <= blk.rec[i].left) continue;
      ++held;
      wide += blk.rec[i].right - blk.rec[i].left > boundary;
    }
    if (held == 0) continue;  // every staff's record i is rejected (or missing)
    // Thick needs a majority of all staves, not just of those that hold the bar: three of four.
    const int weight = twoWeights && wide >= nst / 2 + 1 ? kBarThick : kBarThin;
    // Every staff's bar i is the same bar (the system's bars are aligned); one that holds no
    // rectangle (not found on that staff) gets no class.
    for (int t = first; t < end; ++t) {
      BarlineRecord& rec = c.bars->staff[t].rec[i];
      if (rec.right > rec.left) rec.flags = int16_t((rec.flags & ~kBarClassBits) | weight);
    }
  }
}

}  // namespace vuvoze
