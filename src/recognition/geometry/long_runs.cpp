// Long runs: finding, following, filtering, merging and grouping.

#include "recognition/geometry/long_runs.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_measure.h"
#include "recognition/geometry/run_store.h"

namespace vuvoze {

namespace {

// Clusters of the spacing estimate, and of the grouping stage.
constexpr int kSpacingClusters = 20;
// When these run out, grouping drops its least populated cluster, whereas the spacing estimate
// stops reading pairs.
constexpr int kGroupClusters = 10;
// A grouping cluster needs more pairs than this to give the page's spacing.
constexpr int kGroupClusterMinPairs = 4;
// Merge score at which a run starts a new line (two points for each of three row distances).
constexpr int kMergeNewLineScore = 5;

}  // namespace

// Slot 0 is the header and counts too: runs of 90 and 120 give count 3 and mean 70. With count 0
// the old mean stays.
void UpdateMeanLength(LongRunTable* t) {
  if (t->head.count <= 0) return;
  long sum = 0;
  for (int i = 1; i < t->head.count; ++i) sum += (*t)[i].rightX - (*t)[i].leftX;
  t->head.mean = int16_t(sum / t->head.count);
}

int RowGroupTest(const CRecogPage& page, int d, int x0, int m, LongRunTable* t, int maxRuns, bool* pOpened) {
  const int s = page.m_nRecogSixthInch, u = page.m_nRecogUnit;
  *pOpened = false;
  int16_t* rec = GetRowRecord(page, d);
  if (!rec) return 0;
  LongRun* run = nullptr;
  bool sideRule = false;
  int y = d;
  for (; y < page.Height() && y < d + s / 8; ++y, rec = NextRecord(rec)) {
    int k = CountBlackInSpan(x0, x0 + 2 * m, rec);
    const int t3 = k + CountBlackInSpan(x0 - m, x0, rec) + CountBlackInSpan(x0 + 2 * m, x0 + 3 * m, rec);
    // The middle is mostly white but the sides are dark, so a line with a gap at the page centre
    // still counts. The flag holds for the remaining rows of the group, which then take half of
    // the three-window total as their length.
    if (k <= m && t3 > m && 2 * k < t3) sideRule = true;
    if (k <= m) {
      if (!sideRule) break;
      k = t3 / 2;
    }
    // Centres a piece of length k in the window: x0 = 100, m = 50 and k = 80 give o = 10 and the
    // piece 110 to 190.
    const int o = (2 * m - k) / 2;
    const int16_t a = int16_t(x0 + o), b = int16_t(x0 + 2 * m - o);
    if (!run) {
      // An unused table has count 0, so the first run goes to slot 1 and the count becomes 2. Slot
      // maxRuns is the last one that may be filled.
      const int n = t->head.count == 0 ? 1 : t->head.count;  // slots in use, header included
      if (n > maxRuns) {
        t->head.count = 0;
        return -1;
      }
      run = &(*t)[n];
      *run = LongRun{a, int16_t(y), b, int16_t(y), a, b, int16_t(y), int16_t(y), 0, 0};
      t->head.count = int16_t(n + 1);
    } else if (run->coreRight - run->coreLeft < k) {
      run->leftX = run->coreLeft = a;
      run->rightX = run->coreRight = b;
      run->leftRow = run->rightRow = run->row = int16_t(y);
    }
  }
  const int used = y - d;
  if (!run) return used;
  *pOpened = true;
  // The line's real ends, on the rows of the group and u rows below its row.
  rec = GetRowRecord(page, d);
  // Probes lie outside the window on both sides. They are tried in this order until one hits a run
  // longer than m; shorter hits are ignored as noise beside the line.
  const int leftProbes[3] = {x0 - u, x0 - m / 4, x0 - m / 2};
  const int rightProbes[3] = {x0 + 2 * m + u, x0 + 2 * m + m / 4, x0 + 2 * m + m / 2};
  for (int r = d; r <= run->row + u && r < page.Height(); ++r, rec = NextRecord(rec)) {
    for (int side = 0; side < 2; ++side) {
      const int* probes = side == 0 ? leftProbes : rightProbes;
      int best = 0, bestEnd = 0;
      for (int p = 0; p < 3 && best <= m; ++p) {
        int16_t end = 0;
        const int len = BridgedBlackRunAt(page, rec, probes[p], &end);
        if (len > best) {
          best = len;
          bestEnd = end;
        }
      }
      if (best <= m) continue;
      // A run found from either side may move both ends, since a single run can reach across the
      // whole window.
      const int start = bestEnd - best;
      if (start < run->leftX) {
        run->leftX = int16_t(start);
        run->leftRow = int16_t(r);
      }
      if (bestEnd > run->rightX) {
        run->rightX = int16_t(bestEnd);
        run->rightRow = int16_t(r);
      }
    }
  }
  // The product is large only when both ends lie off the row in the same direction; the row then
  // moves midway between them. With u = 4, row 100 and ends on 102 and 103 give 6, so the row
  // becomes 102. A sloping line has ends on opposite sides, a negative product, and keeps its row.
  if ((run->leftRow - run->row) * (run->rightRow - run->row2) >= u)
    run->row = run->row2 = int16_t((run->leftRow + run->rightRow) / 2);
  return used;
}

int16_t FindLongRuns(const CRecogPage& page, LongRunTable* t) {
  const int s = page.m_nRecogSixthInch, u = page.m_nRecogUnit, W = page.Width(), H = page.Height();
  const int x0 = W / 2 - 2 * s, m = 2 * s;
  const int border = W / 4 + W / 2;  // a row blacker than this is a page border
  t->head.count = 0;
  auto black = [&page](int y) { return RecBlack(GetRowRecord(page, y)); };
  int r = 4 * u;
  while (r < s + 2 * u && r < H && black(r) > border) ++r;
  // Both calls share r, so the second continues where the first stopped. Border rows are skipped
  // only near the page edges, because in the body a long staff line can be just as black.
  auto examine = [&](int end, bool skipBorders) -> bool {
    while (r < end) {
      if (black(r) < s || (skipBorders && black(r) > border)) {
        ++r;
        continue;
      }
      bool opened;
      const int used = RowGroupTest(page, r, x0, m, t, kMaxLongRuns, &opened);
      if (used < 0) return false;
      // A group whose first row fails uses 0 rows; stepping at least one keeps the loop from
      // standing still.
      r += std::max(used, 1);
    }
    return true;
  };
  if (!examine(std::max(0, H - 2 * u - s), false) || !examine(std::max(0, H - u), true)) {
    t->head.count = 0;
    t->head.workCount = 0;
    return -1;
  }
  UpdateMeanLength(t);
  t->head.workCount = t->head.count;
  return t->head.count;
}

namespace {

// Follows one end of run `lr` (left when !right) over u rows up and u rows down; true when it
// moved.
bool FollowRunEnd(const CRecogPage& page, LongRun* lr, bool right) {
  const int s = page.m_nRecogSixthInch, u = page.m_nRecogUnit, H = page.Height();
  const int r0 = right ? lr->rightRow : lr->leftRow;
  const int x0 = right ? lr->rightX : lr->leftX;
  int bestX[2], bestRow[2];
  for (int pass = 0; pass < 2; ++pass) {
    // Both passes start from the original end, so the downward search does not build on what the
    // upward one found.
    const int dir = pass == 0 ? -1 : 1;
    int x = x0, row = r0;
    int y = r0;
    for (int misses = 0; misses < u && y >= 0 && y < H;) {
      int16_t* rec = GetRowRecord(page, y);
      bool moved = false;
      const int sgn = right ? 1 : -1;
      const int probes[3] = {x, x + sgn * s / 2, x + sgn * s};
      // A wider gap needs stronger evidence: with s = 60, a piece 30 beyond the end must be longer
      // than 30, and one 60 beyond longer than 60. The first probe that meets its need settles the
      // attempt, even if it does not extend the end.
      const int need[3] = {s / 2, s / 2, s};
      for (int p = 0; p < 3; ++p) {
        int16_t end = 0;
        const int len = BlackRunAt(page, rec, probes[p], &end);
        if (len <= need[p]) continue;
        const int start = end - len;
        if (!right && start < x) {
          x = start;
          row = y;
          moved = true;
        } else if (right && end > x) {
          x = end;
          row = y;
          moved = true;
        }
        break;
      }
      // After a move the same row is probed again from the new end. Misses are not reset by a
      // move, so a pass covers at most u rows.
      if (!moved) {
        ++misses;
        y += dir;
      }
    }
    bestX[pass] = x;
    bestRow[pass] = row;
  }
  // The further one wins; the downward pass when equal.
  const int pick = right ? (bestX[0] > bestX[1] ? 0 : 1) : (bestX[0] < bestX[1] ? 0 : 1);
  const int16_t nx = int16_t(bestX[pick]), nrow = int16_t(bestRow[pick]);
  int16_t& ex = right ? lr->rightX : lr->leftX;
  int16_t& erow = right ? lr->rightRow : lr->leftRow;
  const bool changed = nx != ex || nrow != erow;
  ex = nx;
  erow = nrow;
  return changed;
}

}  // namespace

int16_t ReachEnds(const CRecogPage& page, LongRunTable* t, int sides) {
  bool moved = false;
  for (int i = 1; i < t->head.count; ++i) {
    if (sides & 1) moved |= FollowRunEnd(page, &(*t)[i], true);
    if (sides & 2) moved |= FollowRunEnd(page, &(*t)[i], false);
  }
  if (moved) UpdateMeanLength(t);
  return moved ? 1 : 0;
}

// Compacts in place; the write slot never passes the read slot. A run exactly limit long is
// dropped, and the mean length is not refreshed. If nothing is kept the count is 1, the header
// alone.
void DropShortRuns(LongRunTable* t, int limit) {
  int kept = 0;
  for (int i = 1; i < t->head.count; ++i)
    if ((*t)[i].rightX - (*t)[i].leftX > limit) (*t)[++kept] = (*t)[i];
  t->head.count = int16_t(kept + 1);
}

int EstimateLineSpacing(const CRecogPage& page, const LongRunTable* t) {
  const int u = page.m_nRecogUnit, dpi = page.m_nRecogDpi, W = page.Width();
  struct Cluster {
    int v, n;
  } c[kSpacingClusters];
  int nc = 0;
  for (int i = 2; i < t->head.count && nc < kSpacingClusters; ++i) {
    const LongRun &a = (*t)[i - 1], &b = (*t)[i];
    if (b.rightX - b.leftX <= W / 4 || a.rightX - a.leftX <= W / 4) continue;
    // The mean of the distances at the two ends, so a slight difference in slope between
    // neighbours evens out.
    const int d = (b.rightRow + b.leftRow - a.leftRow - a.rightRow) / 2;
    if (!(u < d && d < dpi / 8)) continue;
    int k = 0;
    while (k < nc && std::abs(c[k].v - d) >= (u + 1) / 2) ++k;
    if (k < nc) {
      c[k].n++;
      // Averages with the newest distance at equal weight: with u = 7, a distance of 23 joins a
      // cluster at 20 and moves it to 22.
      c[k].v = (c[k].v + d + 1) / 2;
    } else {
      c[nc++] = {d, 1};
    }
  }
  if (nc == 0) return 0;
  std::stable_sort(c, c + nc, [](const Cluster& a, const Cluster& b) { return a.v < b.v; });
  int best = 0;
  for (int k = 1; k < nc; ++k)
    if (c[k].n > c[best].n) best = k;
  // Gives about three quarters of the commonest distance: 20 becomes 15. After the sort, a tie in
  // pairs goes to the smaller distance.
  return c[best].v - (c[best].v + 2) / 4;
}

int MergeLongRuns(const CRecogPage& page, LongRunTable* t) {
  const int u = page.m_nRecogUnit, dpi = page.m_nRecogDpi;
  const int est = EstimateLineSpacing(page, t);
  int a;
  if (est != 0) {
    a = est - u;
    t->head.mergeSpacing = int16_t(est);
  } else {
    // Without measured spacings, a threshold that grows with the resolution.
    const int k = dpi > 512 ? (dpi / 64) / 8 * 8 : dpi > 305 ? (dpi / 64) / 4 * 4 : dpi > 205 ? 0 : -2;
    // This gives 9 at 200 dpi, 11 at 300 and 14 at 600.
    a = dpi / 128 + dpi / 32 - k;
    t->head.mergeSpacing = int16_t(a);
  }
  const int b = std::max(a - a / 4, 5);
  if (t->head.count <= 1) return t->head.count;
  // To start a new line, at least two of the three distances must reach a and the third at least
  // b. With a = 12 and b = 9, distances 12, 12, 10 score 5 and separate, while 12, 10, 10 score 4
  // and merge.
  auto points = [a, b](int diff) { return diff >= a ? 2 : diff >= b ? 1 : 0; };
  int kept = 0;
  // A copy, because the slots are rewritten during the loop. Each run is compared with the longest
  // one of the current line, not with its direct predecessor.
  LongRun keep = (*t)[1];
  for (int i = 2; i < t->head.count; ++i) {
    const LongRun& n = (*t)[i];
    const int score = points(n.leftRow - keep.leftRow) + points(n.rightRow - keep.rightRow) + points(n.row - keep.row);
    if (score < kMergeNewLineScore) {
      if (n.rightX - n.leftX > keep.rightX - keep.leftX) keep = n;
    } else {
      (*t)[++kept] = keep;
      keep = n;
    }
  }
  (*t)[++kept] = keep;
  t->head.count = int16_t(kept + 1);
  return t->head.count;
}

int GroupLongRuns(const CRecogPage& page, LongRunTable* t) {
  const int s = page.m_nRecogSixthInch, u = page.m_nRecogUnit, dpi = page.m_nRecogDpi;
  const int q = std::max(u, 3);
  struct Cluster {
    int v, n;
  } c[kGroupClusters];
  int nc = 0;
  for (int k = 1; k + 1 < t->head.count; ++k) {
    const LongRun &a = (*t)[k], &b = (*t)[k + 1];
    const int dl = b.leftRow - a.leftRow, dr = b.rightRow - a.rightRow, dm = b.row - a.row;
    int j = 0;
    while (j < nc && !(std::abs(dl - c[j].v) <= q && std::abs(dr - c[j].v) <= q && std::abs(dm - c[j].v) <= q)) ++j;
    if (j < nc) {
      // Running mean weighted by the pairs so far: a cluster at 20 with 3 pairs that takes in
      // distances of 24 moves to 21.
      c[j].v = ((dl + dr + dm + 1) / 3 + c[j].v * c[j].n) / (c[j].n + 1);
      c[j].n++;
      continue;
    }
    // Makes room by removing the least populated cluster, the earliest one when equal, and closing
    // the gap.
    if (nc == kGroupClusters) {
      int low = 0;
      for (int i = 1; i < nc; ++i)
        if (c[i].n < c[low].n) low = i;
      std::copy(c + low + 1, c + nc, c + low);
      --nc;
    }
    c[nc++] = {(dl + dr + dm + 1) / 3, 1};
  }
  int best = -1, second = -1;
  for (int j = 0; j < nc; ++j) {
    // On equal pair counts the later cluster becomes best and the former best drops to second.
    if (best < 0 || c[j].n >= c[best].n) {
      second = best;
      best = j;
    } else if (second < 0 || c[j].n > c[second].n) {
      second = j;
    }
  }
  auto qualifies = [&](int j) { return j >= 0 && c[j].n > kGroupClusterMinPairs && u < c[j].v && c[j].v < s; };
  t->head.spacing = int16_t(qualifies(best) ? c[best].v : 0);
  // The smaller of the two leading spacings, set only when both qualify.
  t->head.spacing2 = int16_t(qualifies(best) && qualifies(second) ? std::min(c[best].v, c[second].v) : 0);
  // The largest row gap still taken as neighbouring: at 300 dpi it is 55, or 63 when the spacing
  // is 45.
  const int g = dpi / 16 + std::max(int(t->head.spacing), dpi / 8);
  const int runs = t->head.count - 1;
  if (runs < 2) return t->head.count;
  // Leading runs far above the next one are stray.
  int first = 1;
  while (first + 1 <= runs && (*t)[first + 1].row - (*t)[first].row > g) ++first;
  if (first > runs) {
    t->head.count = 0;
    return 0;
  }
  int kept = 0;
  (*t)[++kept] = (*t)[first];
  for (int i = first + 1; i <= runs; ++i) {
    const LongRun cur = (*t)[i];
    const bool farAbove = cur.row - (*t)[kept].row > g;
    // Slots after i are still unshifted here, so this reads the true next run. The last run has
    // none below and survives only if it is near the last kept one.
    const bool farBelow = i == runs || (*t)[i + 1].row - cur.row > g;
    if (farAbove && farBelow) continue;
    (*t)[++kept] = cur;
  }
  t->head.count = int16_t(kept + 1);
  return t->head.count;
}

}  // namespace vuvoze
