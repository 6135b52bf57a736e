// Staff tracing: building staff candidates from long runs and following their lines.

#include "recognition/geometry/staff_trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "recognition/geometry/long_runs.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_measure.h"
#include "recognition/geometry/run_store.h"
#include "store/store_units.h"

namespace vuvoze {

namespace {

// Slopes are rises per column x 1024; a line steeper than this is no staff line (about 3.5
// degrees).
constexpr int kMaxLineSlope = 63;
// Two first lines of a staff may differ by this much in slope when their ends agree, else by
// kLineSlopeSpreadFar.
constexpr int kLineSlopeSpreadNear = 4;
constexpr int kLineSlopeSpreadFar = 8;
// A further line keeps the staff's slope within this.
constexpr int kLineSlopeTolerance = 15;
// Spacing clusters of a staff's first long runs; a cluster of more than kSpacingVotes wins.
constexpr int kStaffSpacingClusters = 20;
// With the strict comparison in BuildStaff, a cluster needs at least four distances before it may
// narrow the spacing limits.
constexpr int kSpacingVotes = 3;
// The walk over the distances ends as soon as one cluster holds five of them.
constexpr int kSpacingWalkStop = 4;
// Lines above the first found one go into blocks 3, 2, 1; lines below up to block 10.
constexpr int kLastBlockBelow = 11;
// Adding lines before trimming stops at this many lines.
constexpr int kAddLinesUpTo = 6;
// An inner line whose traced span is shorter than this share of both neighbours' spans has
// vanished in light print (its ink is gone, not interrupted): it takes its neighbour's course.
constexpr int kVanishedSpanNum = 1, kVanishedSpanDen = 2;
// A trace is followed by at most this many steps a call.
constexpr int kTraceStepsPerCall = 9;
// Trace-step slopes: a result within kStepSlopeNear of the line's slope is taken, one within
// kStepSlopeFar when it lies more than two sixths of an inch away.
constexpr int kStepSlopeNear = 15;
constexpr int kStepSlopeFar = 63;
// Stands for a move too short to give a slope. It is so far above the slope limits that the
// comparison in TraceStep rejects the move.
constexpr int kStepNoSlope = 4095;

int RunSlope(const LongRun& r) { return SegmentSlope(r.leftX, r.leftRow, r.rightX, r.rightRow, 0); }

// The distance from line L to run C, corrected for the staff's slope ms between their cores.
int CorrectedDistance(const LongRun& c, const LongRun& l, int ms) {
  // Adding both core ends gives twice the centre, so the product is 2 x 1024 times the rise and is
  // shifted by 11, not 10. With centres 200 columns apart and ms 20, 400 * 20 = 8000, and (8000 +
  // 1024) >> 11 takes 4 rows off the distance.
  const long e = long((c.coreLeft + c.coreRight) - (l.coreLeft + l.coreRight)) * ms;
  const long corr = e > 0 ? (e + 1024) >> 11 : (e - 1024) >> 11;
  return int(c.row - l.row - corr);
}

}  // namespace

// The product is formed in 64 bits because a row difference times 65536 can overflow 32. The
// division truncates towards zero but the shift rounds down, so opposite slopes may differ by one:
// 3 rows over 100 columns give 30, -3 rows give -31.
int SegmentSlope(int x0, int y0, int x1, int y1, int vertical) {
  if (x1 == x0) return vertical;
  return int((int64_t(y1 - y0) * 65536 / (x1 - x0)) >> 6);
}

// Writes the four points into the middle of the block, so that TraceLineEnds can add points on
// either side by moving w[0] down or w[1] up. Word 2 is left alone; BuildStaff puts the run number
// there.
void StartTrace(StaffCandidate* cand, int block, const LongRun& run, int s) {
  int16_t* w = cand->b[block];
  // A tail of more than s / 2 beyond the core gives the outer point its own column. A shorter one
  // says little about the course, so the point is pushed a further s outwards and keeps the row of
  // the run's end.
  const int lx = run.coreLeft - run.leftX > s / 2 ? run.leftX : run.leftX - s;
  const int rx = run.rightX - run.coreRight > s / 2 ? run.rightX : run.rightX + s;
  const int16_t pts[8] = {int16_t(lx),   run.leftRow, run.coreLeft, run.row,
                          run.coreRight, run.row,     int16_t(rx),  run.rightRow};
  std::memcpy(w + kFreshTraceFirst, pts, sizeof pts);
  w[0] = kFreshTraceFirst;
  w[1] = kFreshTraceEnd;
  w[3] = run.slope;
}

// Rows above the page are passed over but still counted, so the result stays an offset from `row`.
// Running off the bottom returns `rows`, the same as finding nothing, and *found is then
// untouched.
int16_t RowGroupSearch(const CRecogPage& page, int row, int rows, int s, int x0, LongRun* found) {
  LongRunTable scratch{};
  int looked = 0;
  for (int y = row; looked < rows; ++y, ++looked) {
    if (y < 0) continue;
    if (y >= page.Height()) return int16_t(rows);
    bool opened = false;
    // Emptied before each test, because the line that opens is read from slot 1.
    scratch.head.count = 0;
    RowGroupTest(page, y, x0, s, &scratch, 1, &opened);
    if (opened) {
      *found = scratch[1];
      return int16_t(looked);
    }
  }
  return int16_t(rows);
}

// Takes two neighbouring runs as the first lines, then walks down the table adding runs that fit
// the spacing, and lastly searches the page above and below for lines the table lacks. The early
// returns leave *cand untouched, and a later 0 may leave it partly filled, so only a nonzero
// result makes the candidate usable.
int16_t BuildStaff(const CRecogPage& page, int index, StaffCandidate* cand, LongRunTable* table) {
  const int s = page.m_nRecogSixthInch, u = page.m_nRecogUnit, W = page.Width(), H = page.Height();
  LongRunTable& t = *table;
  const int count = t.head.count;
  if (index + 1 >= count) return 0;
  // sp and m are the smallest and largest line distance accepted for the first pair; sp also
  // scales the tolerances further down.
  int sp = t.head.spacing2 ? t.head.spacing2 : t.head.mergeSpacing;
  int m = std::max(t.head.spacing + std::max(u, 3), u + 2 * sp);

  // The spacing of this staff from the distances of its first runs.
  struct Cluster {
    int v, n;
  } c[kStaffSpacingClusters];
  int nc = 0, last = 0;
  // The walk also ends after a gap of 2 * m or more, where the runs of this staff are taken to
  // stop.
  for (int j = index + 1; j < count && nc < kStaffSpacingClusters && last < 2 * m; ++j) {
    const int dist = t[j].leftRow - t[j - 1].leftRow;
    last = dist;
    int k = 0;
    while (k < nc && std::abs(c[k].v - dist) >= u) ++k;
    if (k < nc) {
      const int n = ++c[k].n;
      // Running mean of the cluster, moved by each new member: a centre of 10 joined by 11 gives
      // (10 + 1 + 11) / 2 = 11.
      c[k].v = ((n - 1) * c[k].v + (n + 1) / 2 + dist) / n;
    } else {
      c[k = nc++] = {dist, 1};
    }
    if (c[k].n > kSpacingWalkStop) break;
  }
  if (nc > 0) {
    int best = 0;
    for (int k = 1; k < nc; ++k)
      if (c[k].n > c[best].n) best = k;
    if (c[best].n > kSpacingVotes) {
      // The winning cluster can only tighten the limits. With sp 12, m 30, u 3 and a centre of 20,
      // they become 17 and 23.
      sp = std::max(sp, c[best].v - u);
      m = std::min(m, c[best].v + u);
    }
  }

  LongRun& A = t[index];
  LongRun& B = t[index + 1];
  // Stored in the table entry itself, because StartTrace copies run.slope into the line block; the
  // slope must be set before that call.
  A.slope = int16_t(RunSlope(A));
  B.slope = int16_t(RunSlope(B));
  if (std::abs(A.slope) > kMaxLineSlope || std::abs(B.slope) > kMaxLineSlope) return 0;
  const bool endsAgree = std::abs(A.leftX - B.leftX) <= 4 * s && std::abs(A.rightX - B.rightX) <= 4 * s;
  if (std::abs(A.slope - B.slope) > (endsAgree ? kLineSlopeSpreadNear : kLineSlopeSpreadFar)) return 0;
  const int ms = (A.slope + B.slope) >> 1;
  const int dd = CorrectedDistance(B, A, ms);
  if (dd < sp || dd > m + (u + 2) / 4) return 0;

  // Clearing also sets the run number in word 2 to 0, which is what lines found by searching the
  // page keep.
  std::memset(cand, 0, sizeof *cand);
  StartTrace(cand, 4, A, s);
  cand->b[4][2] = int16_t(index);
  StartTrace(cand, 5, B, s);
  cand->b[5][2] = int16_t(index + 1);
  // d is the running line distance, refined by accepted runs; next is the first free block below.
  int d = dd, taken = 2, next = 6;
  LongRun lastLine = B;
  int lastBlock = 5;
  auto take = [&](const LongRun& run, int runNumber) {
    StartTrace(cand, next, run, s);
    cand->b[next][2] = int16_t(runNumber);
    lastLine = run;
    lastBlock = next++;
  };
  for (int ci = index + 2; ci < count && next < kLineBlockLimit; ++ci) {
    LongRun& C = t[ci];
    // More than two spacings below the last line, C can no longer be the next line or the one
    // after a single gap, so the staff ends here.
    if (C.row - lastLine.row > 2 * d + sp / 4) break;
    C.slope = int16_t(RunSlope(C));
    if (std::abs(C.slope) > kMaxLineSlope) break;
    const int cd = CorrectedDistance(C, lastLine, ms);
    // The normal case: C lies one spacing below the last line and runs parallel to the staff. A
    // run that fits none of the cases is skipped and leaves d as it was.
    if (std::abs(C.slope - ms) <= kLineSlopeTolerance && std::abs(cd - d) <= sp / 4 + 1) {
      take(C, ci);
      ++taken;
      d = (cd + d) >> 1;
    } else if (std::abs(cd - 2 * d) <= sp / 4 + 2) {
      // A line is missing between the last line and C.
      LongRun between{};
      // The search starts a quarter of sp above the expected row and covers about half of sp, so
      // it is centred on the missing line.
      const int from = cand->coreRow(lastBlock) + d - sp / 4;
      if (RowGroupSearch(page, from, sp / 2 + 1, s, W / 2, &between) < sp / 2 + 1) {
        take(between, 0);
        if (next < kLineBlockLimit) {
          take(C, ci);
          ++taken;
        }
        // cd spans two spacings and d one, so their sum is divided by three: d 20 and cd 43 give
        // 21.
        d = (cd + d) / 3;
      } else if (cd - d <= sp / 2 + 1) {
        take(C, ci);
        ++taken;
        d = (cd + d) >> 1;
      }
    } else if (std::abs(C.row - lastLine.row - d) <= sp / 2 + 1) {
      take(C, ci);
      ++taken;
      d = (cd + d) >> 1;
    }
  }
  // TrimLines reads this spacing when it places added lines.
  cand->hdr(kHdrSpacing) = int16_t(d);
  // No third line was found, so the header is emptied and the candidate has no lines.
  if (next == 6) {
    cand->hdr(kHdrFirst) = cand->hdr(kHdrEnd) = cand->hdr(kHdrSpacing) = 0;
    return 0;
  }
  // Lines above the first one.
  int first = 4;
  for (int blk = 3; blk >= kFirstLineBlock; --blk) {
    // Each search starts from the line found just before it, so the first miss ends the series and
    // the blocks stay contiguous.
    const int row = cand->coreRow(blk + 1) - sp / 4 - d;
    if (row < u) break;
    LongRun found{};
    if (RowGroupSearch(page, row, sp / 2 + 2, s, W / 2, &found) >= sp / 2 + 2) break;
    StartTrace(cand, blk, found, s);
    first = blk;
  }
  cand->hdr(kHdrFirst) = int16_t(first);
  // Lines below the last one.
  while (next < kLastBlockBelow) {
    const int row = cand->coreRow(next - 1) + d - sp / 4;
    if (row + sp + 4 > H) break;
    LongRun found{};
    if (RowGroupSearch(page, row, sp / 2 + 2, s, W / 2, &found) >= sp / 2 + 2) break;
    StartTrace(cand, next++, found, s);
  }
  cand->hdr(kHdrEnd) = int16_t(next);
  // Lines found by searching the page widen the range of blocks but are not counted here, so the
  // candidate may hold more lines than the result says.
  return int16_t(taken >= 3 ? taken : 0);
}

// Groups the line ends of one side into an outermost cluster and a second one further in. With u 3
// the tolerance b is 3, and left ends 100, 102, 90, 101 give 90 with one line and 100 with three.
// A cluster keeps the x of its first member.
void EndStats(const CRecogPage& page, StaffCandidate* cand, int side) {
  const int u = page.m_nRecogUnit;
  const int b = (u + 1) / 2 + 1;
  const bool left = side == 0;
  struct Cluster {
    int x, n, line;
  };
  const int emptyX = left ? 32767 : 0;
  Cluster ext{emptyX, 0, 0}, sec{emptyX, 0, 0};
  for (int l = cand->first(); l < cand->end(); ++l) {
    const int ex = left ? cand->x(l, cand->traceFirst(l)) : cand->x(l, cand->traceEnd(l) - 2);
    if (std::abs(ex - ext.x) < b) {
      ext.n++;
      // On the left the cluster remembers its last line, on the right the line that opened it.
      if (left) ext.line = l;
    } else if (std::abs(ex - sec.x) < b) {
      sec.n++;
      if (left) sec.line = l;
    } else if (left ? ex < ext.x - b : ex > ext.x + b) {
      // A new outermost end pushes the old outermost cluster into second place, and the former
      // second is dropped.
      sec = ext;
      ext = {ex, 1, l};
    } else if (sec.n == 0 || (left ? ex > sec.x + b : ex < sec.x - b)) {
      sec = {ex, 1, l};
    }
  }
  const int base = left ? kHdrLeftX : kHdrRightX;
  cand->hdr(base) = int16_t(ext.x);
  cand->hdr(base + 1) = int16_t(ext.n);
  cand->hdr(base + 2) = int16_t(ext.line);
  cand->hdr(base + 4) = int16_t(sec.x);
  cand->hdr(base + 5) = int16_t(sec.n);
  cand->hdr(base + 6) = int16_t(sec.line);
}

// Trimming only moves the first and end marks in the header; the blocks keep their data. Adding
// comes after the trim and is not trimmed again here, so five lines with room on both sides leave
// as seven.
int16_t TrimLines(const CRecogPage& page, StaffCandidate* cand, bool addLines) {
  const int u = page.m_nRecogUnit, W = page.Width(), H = page.Height();
  auto span = [cand](int l) { return cand->x(l, cand->traceEnd(l) - 2) - cand->x(l, cand->traceFirst(l)); };
  auto trim = [&] {
    while (cand->lines() > 5) {
      const int f = cand->first(), e = cand->end() - 1;
      const int sf = span(f), se = span(e);
      // Of the two outer lines the one with the shorter span goes. Equal spans lose both from
      // eight lines up, else only the bottom one, so eight equal lines become six and then five.
      if (sf == se && cand->lines() > 7) {
        cand->hdr(kHdrFirst)++;
        cand->hdr(kHdrEnd)--;
      } else if (sf == se) {
        cand->hdr(kHdrEnd)--;
      } else if (sf < se) {
        cand->hdr(kHdrFirst)++;
      } else {
        cand->hdr(kHdrEnd)--;
      }
    }
  };
  trim();
  if (!addLines) return int16_t(cand->lines());
  const int d = cand->hdr(kHdrSpacing);
  // A new line one spacing from its neighbour `from`, in block `to`.
  auto addLine = [&](int from, int to, int dy) {
    int16_t* src = cand->b[from];
    int16_t* dst = cand->b[to];
    // Carries over the neighbour's run number and slope; the two words before them are reset
    // below. Points are read from the fresh slots, so those the neighbour gained by tracing are
    // not copied.
    std::memcpy(dst, src, 4 * sizeof(int16_t));
    std::memcpy(dst + kFreshTraceFirst, src + kFreshTraceFirst, 8 * sizeof(int16_t));
    dst[0] = kFreshTraceFirst;
    dst[1] = kFreshTraceEnd;
    for (int k = 0; k < 4; ++k) dst[kFreshTraceFirst + 2 * k + 1] = int16_t(src[kFreshTraceFirst + 2 * k + 1] + dy);
    int lo = src[19], hi = src[19];
    for (int k = 1; k < 4; ++k) {
      lo = std::min<int>(lo, src[19 + 2 * k]);
      hi = std::max<int>(hi, src[19 + 2 * k]);
    }
    if (hi - lo > u) {
      // A sloping neighbour: keep its core, the outer points at the core rows.
      dst[18] = int16_t(src[20] - u);
      dst[19] = int16_t(src[21] + dy);
      dst[24] = int16_t(src[22] + u);
      dst[25] = int16_t(src[23] + dy);
    } else {
      // A nearly level neighbour gives only its rows: the new line starts as a short stub around
      // the page centre, to be traced outwards from there.
      const int xs[4] = {W / 2 - 2 * d, W / 2 - d, W / 2 + d, W / 2 + 2 * d};
      for (int k = 0; k < 4; ++k) dst[kFreshTraceFirst + 2 * k] = int16_t(xs[k]);
    }
  };
  int blockedTop = 0;
  while (cand->lines() + blockedTop <= kAddLinesUpTo) {
    bool added = false;
    if (cand->first() == kFirstLineBlock) {
      // With no block left above, each pass counts as if a line had been added, so fewer lines are
      // added below.
      ++blockedTop;
    } else if (cand->first() > kFirstLineBlock && cand->coreRow(cand->first()) - d > u) {
      addLine(cand->first(), cand->first() - 1, -d);
      cand->hdr(kHdrFirst)--;
      added = true;
    }
    const int last = cand->end() - 1;
    if (cand->end() < kLastBlockBelow + 1 && cand->coreRow(last) + d < H - u) {
      addLine(last, cand->end(), d);
      cand->hdr(kHdrEnd)++;
      added = true;
    }
    if (!added) break;
  }
  return int16_t(cand->lines());
}

// Works from top to bottom, so a line filled here already serves as the upper neighbour of the
// next one. The first and last lines have a single neighbour and are never changed.
void FillVanishedLines(StaffCandidate* cand) {
  auto span = [cand](int l) { return cand->x(l, cand->traceEnd(l) - 2) - cand->x(l, cand->traceFirst(l)); };
  for (int l = cand->first() + 1; l + 1 < cand->end(); ++l) {
    const int above = span(l - 1), below = span(l + 1);
    // With spans 900, 300 and 800 the middle line is replaced, as 600 is below 800, and it takes
    // the upper course because 900 is the longer.
    if (span(l) * kVanishedSpanDen >= std::min(above, below) * kVanishedSpanNum) continue;
    const int from = above >= below ? l - 1 : l + 1;
    // Must be taken before the copy, which overwrites the line's own core row.
    const int dy = cand->coreRow(l) - cand->coreRow(from);
    std::memcpy(cand->b[l], cand->b[from], sizeof cand->b[l]);
    for (int i = cand->traceFirst(l); i < cand->traceEnd(l); i += 2) cand->y(l, i) = int16_t(cand->y(l, i) + dy);
  }
}

// Walks rows upwards and then downwards from the end point, pushing x outwards along black runs,
// and then chooses between the two results by slope. On false *end is unchanged.
bool TraceStep(const CRecogPage& page, TraceEnd* end, int side) {
  const int s = page.m_nRecogSixthInch, u = page.m_nRecogUnit, dpi = page.m_nRecogDpi, H = page.Height();
  const bool left = side == 0;
  const int maxIdle = dpi / 32 - dpi / 128;  // rows in a row that may move nothing
  int cx[2], cy[2];
  bool moved[2] = {false, false};
  for (int pass = 0; pass < 2; ++pass) {
    const int dir = pass == 0 ? -1 : 1;
    int x = end->x, yEnd = end->y;
    int y = end->y;
    int idle = 0;
    bool rowMoved = false;
    while (idle < maxIdle && y >= 0 && y < H) {
      int16_t* rec = GetRowRecord(page, y);
      const int sgn = left ? -1 : 1;
      // The first probe looks just inside the end for a plain run; the others look outside it, up
      // to s away, across gaps.
      struct Probe {
        int at, need;
        bool bridged;
      } probes[4] = {{x - sgn * 2, u, false},
                     {x + sgn * (s / 8), s / 2, true},
                     {x + sgn * (s / 2), s / 2, true},
                     {x + sgn * s, s, true}};
      bool step = false;
      for (const Probe& p : probes) {
        int16_t e = 0;
        const int len = p.bridged ? BridgedBlackRunAt(page, rec, p.at, &e) : BlackRunAt(page, rec, p.at, &e);
        if (len <= p.need) continue;
        const int start = e - len;
        // Only a gain of more than u counts, so every step moves x outwards and the repeated
        // probing of one row comes to an end.
        if (left ? start < x - u : e > x + u) {
          x = left ? start : e;
          yEnd = y;
          step = true;
          break;
        }
      }
      if (step) {
        moved[pass] = rowMoved = true;
        continue;
      }
      // A row that moved the end resets the idle count, so the walk follows a sloping line for as
      // long as it keeps gaining.
      idle = rowMoved ? 0 : idle + 1;
      rowMoved = false;
      y += dir;
    }
    cx[pass] = x;
    cy[pass] = yEnd;
  }
  if (!moved[0] && !moved[1]) return false;
  // If the trace has just one point, the caller passes it as its own neighbour, and the line
  // counts as level.
  const int slope0 = SegmentSlope(end->nx, end->ny, end->x, end->y, 0);
  bool ok[2];
  for (int p = 0; p < 2; ++p) {
    const int dx = cx[p] - end->x;
    const int sc = std::abs(dx) > u ? SegmentSlope(end->x, end->y, cx[p], cy[p], 0) : kStepNoSlope;
    const int diff = std::abs(sc - slope0);
    ok[p] = diff < kStepSlopeNear || (diff < kStepSlopeFar && std::abs(dx) > 2 * s);
  }
  auto further = [left](int a, int b) { return left ? a < b : a > b; };
  int pick;
  // When both directions fit, the further one wins and a tie goes to the downward pass. A single
  // fitting one must also reach further than the one that failed, otherwise the step is refused.
  if (ok[0] && ok[1])
    pick = further(cx[0], cx[1]) ? 0 : 1;
  else if (ok[0] && further(cx[0], cx[1]))
    pick = 0;
  else if (ok[1] && further(cx[1], cx[0]))
    pick = 1;
  else
    return false;
  end->x = int16_t(cx[pick]);
  end->y = int16_t(cy[pick]);
  return true;
}

void TraceLineEnds(const CRecogPage& page, StaffCandidate* cand, int side) {
  const int u = page.m_nRecogUnit, dpi = page.m_nRecogDpi;
  for (int l = cand->first(); l < cand->end(); ++l) {
    int16_t* w = cand->b[l];
    if (side == 0) {
      // A left end this close to the page edge has nothing more to gain.
      if (cand->x(l, w[0]) <= u + dpi / 128) continue;
      for (int step = 0; step < kTraceStepsPerCall; ++step) {
        const int f = w[0];
        TraceEnd e{w[f], w[f + 1], w[f + 2], w[f + 3]};
        if (w[1] - f < 4) e.nx = w[f], e.ny = w[f + 1];
        if (!TraceStep(page, &e, 0)) break;
        const double x1 = w[f], y1 = w[f + 1], x2 = w[f + 2], y2 = w[f + 3];
        // A new point needs a move of at least u and a free slot; the tests on x2 keep the
        // divisions below from dividing by zero. Otherwise the end point is moved in place.
        bool prepend = std::abs(e.x - w[f]) >= u && f > kTraceFirstIndex && x2 != x1 && x2 != e.x;
        if (prepend) {
          const double m12 = (y2 - y1) / (x2 - x1);
          prepend = std::fabs(m12) > std::fabs(m12 - (y1 - e.y) / (x2 - e.x));
        }
        if (prepend) w[0] = int16_t(f - 2);
        w[w[0]] = e.x;
        w[w[0] + 1] = e.y;
      }
    } else {
      for (int step = 0; step < kTraceStepsPerCall; ++step) {
        const int last = w[1] - 2;
        TraceEnd e{w[last], w[last + 1], w[last - 2], w[last - 1]};
        if (last - 2 < w[0]) e.nx = w[last], e.ny = w[last + 1];
        if (!TraceStep(page, &e, 1)) break;
        // Points take two words and w[1] is one past the last, so appending writes there first and
        // then moves the mark; a short move or a full block overwrites the last point.
        if (std::abs(e.x - w[last]) >= u && w[1] < kTraceEndIndex) {
          w[w[1]] = e.x;
          w[w[1] + 1] = e.y;
          w[1] = int16_t(w[1] + 2);
        } else {
          w[last] = e.x;
          w[last + 1] = e.y;
        }
      }
    }
  }
}

}  // namespace vuvoze
