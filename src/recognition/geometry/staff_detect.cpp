// Staff and system detection: the driver, the conversion into StaveEntry records and the drift.

#include "recognition/geometry/staff_detect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/memory.h"
#include "platform/core/ui.h"
#include "recognition/geometry/long_runs.h"
#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/recog_messages.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_ends.h"
#include "recognition/geometry/staff_trace.h"
#include "recognition/geometry/systems.h"

namespace vuvoze {

namespace {

// A staff narrower than this part of the page width is no staff.
constexpr int kMinStaffWidthDivisor = 8;
// A staff taller than this (rows from line 1 to line 5) is no staff.
constexpr int kMaxStaffHeight = 2000;
// Samples around which the staff area is blacker than 9/10 count against it.
constexpr int kBlackAreaNum = 9;
constexpr int kBlackAreaDen = 10;
// A staff's lines run unbroken from end to end, a row of guitar-chord grids has its fret lines
// broken off together between its grids: a column where at most this many of the five lines
// hold ink within a unit of their height is in a gap that the lines share.
constexpr int kMostLinesInAGap = 1;
// Columns in such gaps, of the staff's width, that make a candidate no staff.
constexpr int kGapColumnsNum = 1, kGapColumnsDen = 10;
// Drift classes of a staff's top line (rows over its width).
constexpr int kDriftSteep = 40;
constexpr int kDriftSlight = 15;
// Staves narrower than this many sixths of an inch give no drift.
constexpr int kDriftMinWidthSixths = 16;

// y of trace l at x: linear between its points around x, clamped to its ends.
int TraceYAt(const StaffCandidate& c, int l, int x) {
  const int f = c.traceFirst(l), e = c.traceEnd(l);
  if (x <= c.x(l, f)) return c.y(l, f);
  for (int k = f; k + 2 < e; k += 2) {
    const int x0 = c.x(l, k), x1 = c.x(l, k + 2);
    if (x <= x1) {
      if (x1 == x0) return c.y(l, k + 2);
      return c.y(l, k) + (c.y(l, k + 2) - c.y(l, k)) * (x - x0) / (x1 - x0);
    }
  }
  return c.y(l, e - 2);
}

// Black pixels in the rectangle, from the row runs.
long BlackIn(const CRecogPage& page, int left, int top, int right, int bottom) {
  long black = 0;
  int16_t* rec = GetRowRecord(page, top);
  for (int y = top; y < bottom && rec; ++y, rec = NextRecord(rec)) black += CountBlackInSpan(left, right, rec);
  return black;
}

// Columns between the staff's ends where at most kMostLinesInAGap of its lines hold ink within
// a unit of their height, the lines followed from sample to sample.
long LinesBrokenOffTogether(const CRecogPage& page, const StaveEntry& e) {
  const int u = page.m_nRecogUnit, W = page.Width(), H = page.Height();
  long gaps = 0;
  std::vector<int16_t> profile;
  std::vector<int> inked;
  for (int k = 0; k + 1 < e.sampleCount; ++k) {
    const StaveSample &a = e.sample[k], &b = e.sample[k + 1];
    const int left = std::max(0, a.x), right = std::min(W, b.x);
    if (right <= left) continue;
    inked.assign(size_t(right - left), 0);
    for (int i = 0; i < 5; ++i) {
      const int top = std::max(0, std::min(a.y[i], b.y[i]) - u), bottom = std::min(H, std::max(a.y[i], b.y[i]) + u + 1);
      if (top >= bottom) continue;
      profile.assign(inked.size(), 0);
      int16_t mn, mx, mean;
      GetColumnProfile(page, Rect16(left, top, right, bottom), &mn, &mx, &mean, profile.data());
      for (size_t x = 0; x < inked.size(); ++x) inked[x] += profile[x] > 0;
    }
    for (int count : inked) gaps += count <= kMostLinesInAGap;
  }
  return gaps;
}

}  // namespace

bool ConvertStaff(const CRecogPage& page, const StaffCandidate& c, StaveEntry* e) {
  const int u = page.m_nRecogUnit, W = page.Width();
  if (c.lines() != 5) return false;
  std::memset(e, 0, sizeof *e);
  const int d = c.hdr(kHdrSpacing);
  e->spacing = d;
  e->left = c.hdr(kHdrLeftCount) > c.hdr(kHdrLeft2Count) ? c.hdr(kHdrLeftX) : c.hdr(kHdrLeft2X);
  e->right = c.hdr(kHdrRightCount) > c.hdr(kHdrRight2Count) ? c.hdr(kHdrRightX) : c.hdr(kHdrRight2X);
  int longest = 0;
  for (int l = c.first(); l < c.end(); ++l) longest = std::max(longest, c.traceEnd(l) - c.traceFirst(l));
  const int f = std::clamp(longest / 4, 1, 4);
  const int n = 2 * f + 1;
  e->sampleCount = n;
  const int dd = (e->right - e->left) >> f;
  int xs[kMaxSamples];
  xs[0] = e->left;
  xs[n - 1] = e->right;
  for (int k = 1; k < f; ++k) {
    xs[k] = e->left + (dd << (k - 1));
    xs[n - 1 - k] = e->right - (dd << (k - 1));
  }
  xs[f] = (xs[f - 1] + xs[f + 1]) / 2;
  for (int k = 0; k < n; ++k) {
    e->sample[k].x = xs[k];
    for (int i = 0; i < 5; ++i) e->sample[k].y[i] = TraceYAt(c, c.first() + i, xs[k]);
  }
  if (e->right - e->left < W / kMinStaffWidthDivisor) return false;
  const int minGap = std::min((d + 1) / 2, 2 * u);
  for (int k = 0; k <= f; ++k)
    for (int i = 0; i < 4; ++i)
      if (e->sample[k].y[i + 1] - e->sample[k].y[i] < minGap) return false;
  int black = 0;
  for (int k = 1; k < n - 1; ++k) {
    const StaveSample& smp = e->sample[k];
    const int h = smp.y[4] - smp.y[0];
    if (h >= kMaxStaffHeight) return false;
    const int left = std::max(smp.x - h, e->sample[k - 1].x), right = std::min(smp.x + h, e->sample[k + 1].x);
    const long area = long(right - left) * h;
    if (area > 0 && BlackIn(page, left, smp.y[0], right, smp.y[4]) * kBlackAreaDen > area * kBlackAreaNum) ++black;
  }
  if (black > 0 && black >= n - 4) return false;
  if (LinesBrokenOffTogether(page, *e) * kGapColumnsDen >= long(e->right - e->left) * kGapColumnsNum) return false;
  return true;
}

void TidySamples(StavesTable* table) {
  for (int i = 0; i < table->staffCount; ++i) {
    StaveEntry& e = table->entries[i];
    int kept = 0;
    for (int k = 0; k < e.sampleCount; ++k)
      if (kept == 0 || e.sample[k].x > e.sample[kept - 1].x) e.sample[kept++] = e.sample[k];
    for (int k = kept; k < e.sampleCount; ++k) e.sample[k] = StaveSample{};
    e.sampleCount = kept;
    if (kept > 0) e.right = e.sample[kept - 1].x;
  }
}

void ComputeDrift(const CRecogPage& page, StavesTable* table) {
  const int s = page.m_nRecogSixthInch;
  int F = 0, R = 0, L = 0;
  for (int i = 0; i < table->staffCount; ++i) {
    StaveEntry& e = table->entries[i];
    if (e.sampleCount >= 1 && e.right - e.left > kDriftMinWidthSixths * s)
      e.drift = e.sample[e.sampleCount - 1].y[0] - e.sample[0].y[0];
    const int d = e.drift;
    if (d > kDriftSlight)
      ++F;
    else if (d < -kDriftSlight)
      ++R;
    else
      ++L;
  }
  int dir = 0;  // 1 falling, -1 rising
  if (L + F == 0 && R > 0)
    dir = -1;
  else if (L + R == 0 && F > 0)
    dir = 1;
  else if ((L + F <= 1 && R > 3) || (L + F <= 2 && R > 6))
    dir = -1;
  else if ((L + R <= 1 && F > 3) || (L + R <= 2 && F > 6))
    dir = 1;
  table->drift = 0;
  if (dir == 0) return;
  long sum = 0;
  int k = 0;
  for (int i = 0; i < table->staffCount; ++i) {
    const StaveEntry& e = table->entries[i];
    const int d = e.drift;
    if (dir * d <= kDriftSlight) continue;
    const int halfD = d >= 0 ? d / 2 : -((-d + 1) / 2);  // floor(d / 2)
    sum += (e.right - e.left + std::abs(halfD)) / d;
    ++k;
  }
  if (k == 0) return;
  table->drift = int32_t(dir > 0 ? (sum + k / 2) / k : (sum - k / 2) / k);
}

int GetStaffLinesAt(int32_t values[6], const StaveEntry* e) {
  const int x = values[0], n = e->sampleCount;
  auto copy = [values](const StaveSample& s) {
    values[0] = s.x;
    for (int i = 0; i < 5; ++i) values[i + 1] = s.y[i];
  };
  if (n < 1) return 0;
  if (x <= e->left) {
    copy(e->sample[0]);
    return 0;
  }
  if (x >= e->right) {
    copy(e->sample[n - 1]);
    return 0;
  }
  int k = 0;
  while (k < n - 2 && e->sample[k + 1].x < x) ++k;
  const StaveSample &a = e->sample[k], &b = e->sample[k + 1];
  for (int i = 0; i < 5; ++i)
    values[i + 1] = b.x == a.x ? a.y[i] : a.y[i] + (b.y[i] - a.y[i]) * (x - a.x) / (b.x - a.x);
  return 1;
}

int GetCurStaffLinesAt(int32_t values[6], const StavesTable& table) {
  return GetStaffLinesAt(values, &table.entries[std::clamp(table.current, 0, kMaxPageStaves - 1)]);
}

namespace {

// The walk over the long runs that builds, refines and converts the staves of the page.
void FindStaves(const CRecogPage& page, LongRunTable* runs, StaffWorkTable* work, StavesTable* table) {
  const int s = page.m_nRecogSixthInch;
  std::memset(work, 0, sizeof *work);
  std::memset(table, 0, sizeof *table);
  int staffNo = 1, prevLast = 0;
  StaffCandidate cand;
  for (int i = 1; i < runs->head.count - 2;) {
    if ((*runs)[i].row - prevLast < s - s / 4) {
      ++i;
      continue;
    }
    std::memset(&cand, 0, sizeof cand);
    const int taken = BuildStaff(page, i, &cand, runs);
    if (taken == 0) {
      ++i;
      continue;
    }
    RefineStaffEnds(page, &cand);
    if (table->staffCount >= kMaxPageStaves) {
      page.m_Messages.Add(kStrTooManyStaves, kStrRecogWarningCaption, kMbOk | kMbIconWarning, kMaxPageStaves);
      break;
    }
    StaffCandidate& slot = work->slot[staffNo];
    slot = cand;
    TrimLines(page, &slot, false);
    if (ConvertStaff(page, slot, &table->entries[table->staffCount])) {
      ++table->staffCount;
      ++staffNo;
      int lastRun = i;
      for (int l = kFirstLineBlock; l < kLineBlockLimit; ++l) lastRun = std::max<int>(lastRun, cand.b[l][2]);
      prevLast = (*runs)[std::min(lastRun, runs->head.count - 1)].row;
      i += taken;
    } else {
      std::memset(&table->entries[table->staffCount], 0, sizeof(StaveEntry));
      prevLast = (*runs)[i].row;
      ++i;
    }
  }
  table->current = 0;
  table->pCurrent = &table->entries[0];
  ConfirmStaffEnds(page, table);
  GetSystems(page, table);
  TidySamples(table);
  ComputeDrift(page, table);
  table->current = 0;
  table->pCurrent = &table->entries[0];
  const int16_t mark = int16_t(1 + table->staffCount);
  work->slot[0].b[0][0] = work->slot[0].b[0][1] = mark;
}

}  // namespace

int DetectStaves(CRecogPage& page) {
  StavesTable* table = page.m_pStavesTable;
  if (!table) return 0;
  auto* work = static_cast<StaffWorkTable*>(HoldPageBlock(&page.m_StaffWorkBlock, sizeof(StaffWorkTable)));
  if (!work) {
    page.m_Messages.Add(kStrMemory, 0, kMbOk | kMbIconStop);
    return 0;
  }
  std::memset(work, 0, sizeof *work);
  auto* runs = static_cast<LongRunTable*>(HoldPageBlock(&page.m_LongRunBlock, sizeof(LongRunTable)));
  if (!runs) {
    page.m_Messages.Add(kStrNoLongRunMemory, kStrMessageCaptionRecog, kMbOk);
    return 0;
  }
  std::memset(runs, 0, sizeof *runs);
  // The profile buffer is only allocated here; the end search locks it for each call.
  PageBlock& profileBlock = page.m_StaffProfileBlock;
  if (!profileBlock.handle) profileBlock.handle = MemAlloc(kMemMovableZero, kStaffProfileBytes);
  if (!profileBlock.handle) {
    page.m_Messages.Add(kStrMemory, 0, kMbOk | kMbIconStop);
    return 0;
  }
  const int found = FindLongRuns(page, runs);
  if (found < 0) {
    page.m_Messages.Add(kStrTooManyLongRuns, kStrErrorCaption, kMbOk | kMbIconStop, kMaxLongRuns);
    return 0;
  }
  if (found == 0 || runs->head.count <= 1) return 0;
  ReachEnds(page, runs, 3);
  DropShortRuns(runs, runs->head.mean >> 3);
  MergeLongRuns(page, runs);
  ReachEnds(page, runs, 3);
  ReachEnds(page, runs, 3);
  const int m = runs->head.mean, W = page.Width();
  DropShortRuns(runs, m < W / 2 ? m / 5 : m < 2 * W / 3 ? m / 3 : m / 2);
  GroupLongRuns(page, runs);
  FindStaves(page, runs, work, table);
  runs->head.workCount = 0;
  ReleasePageBlock(&page.m_StaffProfileBlock);
  ReleasePageBlock(&page.m_StaffWorkBlock);
  ReleasePageBlock(&page.m_LongRunBlock);
  return 1;
}

}  // namespace vuvoze
