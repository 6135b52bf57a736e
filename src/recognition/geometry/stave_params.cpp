/*
 * Models one staff as a straight top line with a fixed height, and keeps running means of head
 * widths and beam thickness that later measurements refine. SetUp has to come first: the line
 * model and the page tests read the entry or page pointer unchecked, while the two end getters
 * throw without a usable entry. SetUp seeds each mean, and the Add methods then shift it by
 * weight. Two free functions stand apart from the block: a weighted score over trapezoid criteria,
 * and a cursor walk that finds a staff by its number on the page.
 */
#include "recognition/geometry/stave_params.h"

#include <algorithm>
#include <cmath>

#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "store/store_rows.h"

namespace vuvoze {

namespace {

// The heavy-beams option makes the first beam estimate 13/10 of the plain one.
constexpr int kHeavyBeamNum = 13;
constexpr int kHeavyBeamDen = 10;
// A run longer than this part of the beam thickness is tall; more than this share of tall
// columns makes a range not free.
constexpr double kTallRunShare = 0.8;
constexpr double kTallColumnsShare = 0.4;
// Weights and edges narrower than this count as none.
constexpr double kFuzzyEpsilon = 0.00001;
// The highest rank that still counts in the beam estimate, plus one.
constexpr int kBeamRankWeight = 4;

}  // namespace

void CStaveParams::Clear() {
  valid = 0;
  entry = nullptr;
  page = nullptr;
  referenceHeight = 0;
  filledHeadWidth = openHeadWidth = beamThickness = RunningMean{};
  trBufs = nullptr;
  slope = 0;
}

// Leaves trBufs alone, so a buffer table handed over earlier stays in place; only Clear drops it.
void CStaveParams::SetUp(const StaveEntry* e, const CRecogPage* pg, int filledWidth0, int openWidth0) {
  entry = e;
  page = pg;
  valid = 1;
  const int n = e ? e->sampleCount : 0;
  // The height is the distance from first to fifth line at the middle sample; without samples it
  // is four times the filled head width.
  referenceHeight = n > 0 ? e->sample[n / 2].y[4] - e->sample[n / 2].y[0] : 4 * filledWidth0;
  const int h = referenceHeight;
  const int m = std::max(e ? e->level : 0, (h + 5) / 10);
  // The rounded mean of 3/5 of m and 1/8 of the height. A height of 80 with level 0 gives m 8,
  // parts 5 and 10, and t0 8; heavy beams raise that to 10.
  int t0 = ((3 * m + 2) / 5 + (h + 4) / 8 + 2) / 2;
  if (pg && pg->m_bHeavyBeams) t0 = t0 * kHeavyBeamNum / kHeavyBeamDen;
  slope = 0;
  // A count of 1 makes the starting value weigh as much as one measured head.
  filledHeadWidth = {filledWidth0, 1, filledWidth0};
  openHeadWidth = {openWidth0, 1, openWidth0};
  beamThickness = {t0, 1, t0};
  // The estimates are already set at this point. Past it e cannot be null, since n would then be
  // 0.
  if (n < 2) throw CLocExc_BadStaveParamsCut();
  const Point16 start{int16_t(e->left), int16_t(e->sample[0].y[0])};
  const Point16 end = GetRightEnd();
  // The slope stays 0 when the right end is not to the right of the left one, which also avoids
  // dividing by zero.
  if (start.x < end.x) slope = double(end.y - start.y) / double(end.x - start.x);
}

int CStaveParams::AddFilledHeadWidth(int w) {
  RunningMean& r = filledHeadWidth;
  r.total += w;
  r.count += 1;
  // Adding half the count rounds to the nearest: a start of 20 and a width of 23 give (43 + 1) / 2
  // = 22.
  return r.mean = (r.total + r.count / 2) / r.count;
}

int CStaveParams::AddOpenHeadWidth(int w) {
  RunningMean& r = openHeadWidth;
  r.total += w;
  r.count += 1;
  return r.mean = (r.total + r.count / 2) / r.count;
}

// With a start of 8, a thickness of 10 at rank 0 gives (48 + 2) / 5 = 10, at rank 2 only (28 + 1)
// / 3 = 9.
int CStaveParams::AddBeamThickness(int t, int rank) {
  RunningMean& r = beamThickness;
  const int weight = kBeamRankWeight - rank;
  if (weight <= 0) return r.mean;
  r.total += weight * t;
  r.count += weight;
  return r.mean = (r.total + r.count / 2) / r.count;
}

void CStaveParams::SetBeamThickness(int t) { beamThickness = {t, 1, t}; }

// The slope here is rows per column as a double, not scaled by 1024. The offset is cut towards
// zero: -2.6 becomes -2.
int CStaveParams::TopLineAt(int x) const { return entry->sample[0].y[0] + int(std::trunc((x - entry->left) * slope)); }

int CStaveParams::BottomLineAt(int x) const { return TopLineAt(x) + referenceHeight; }

Point16 CStaveParams::GetLeftEnd() const {
  if (!entry || entry->sampleCount < 2) throw CLocExc_BadStaveParamsCut();
  return {int16_t(entry->left), int16_t(entry->sample[0].y[0])};
}

Point16 CStaveParams::GetRightEnd() const {
  if (!entry || entry->sampleCount < 2) throw CLocExc_BadStaveParamsCut();
  return {int16_t(entry->right), int16_t(entry->sample[entry->sampleCount - 1].y[0])};
}

int32_t* CStaveParams::ClampRectToPage(int32_t rect[4]) const {
  const int w = page->Width(), h = page->Height();
  // The far limit is the last pixel, not the size. A rectangle wholly off the page collapses onto
  // the edge instead of becoming empty.
  auto clamp = [](int32_t v, int size) { return v < 0 ? 0 : v >= size ? size - 1 : v; };
  rect[0] = clamp(rect[0], w);
  rect[2] = clamp(rect[2], w);
  rect[1] = clamp(rect[1], h);
  rect[3] = clamp(rect[3], h);
  return rect;
}

Rect16* CStaveParams::ToStaffCoords(Rect16* rect, const Point16* origin, int dy) const {
  if (!rect) return rect;
  const int ox = origin ? origin->x : int16_t(entry->left);
  const int oy = origin ? origin->y : int16_t(entry->sample[0].y[0]);
  rect->left = int16_t(rect->left - ox);
  rect->right = int16_t(rect->right - ox);
  rect->top = int16_t(rect->top + dy - oy);
  rect->bottom = int16_t(rect->bottom + dy - oy);
  return rect;
}

int16_t* CStaveParams::GetTrBuf(int i) const {
  if (!trBufs) throw CLocExc_BadStaveParamsTrBuf();
  if (i < 0 || i >= kWorkBufferCount) throw CLocExc_BadStaveParamsTrBufNum(i);
  return (*trBufs)[i];
}

bool CStaveParams::IsFreeOfTallRuns(int x0, int x1, int y) const {
  if (x1 <= x0) return true;
  const int limit = int(std::trunc(kTallRunShare * beamThickness.mean));
  const double step = 1.0 / (x1 - x0);
  double share = 0;
  for (int x = x0; x < x1; ++x) {
    // start passes in the row and is then read as the top of the run, so it is set anew for each
    // column.
    int16_t start = int16_t(y), end = 0;
    if (GetColumnRun(*page, x, &start, &end) == 0 && end - start > limit) {
      share += step;
      // Returns as soon as the share is exceeded: of ten columns, four tall ones still pass and
      // the fifth ends the loop.
      if (share > kTallColumnsShare) return false;
    }
  }
  return true;
}

// The last of the n records is no criterion but receives the result. The other records get their
// membership filled in as a side effect.
double FuzzyScore(FuzzyCriterion* c, int n) {
  if (n < 1) return 0;  // no result record to fill
  double weightSum = 0, weighted = 0;
  for (int i = 0; i < n - 1; ++i) {
    FuzzyCriterion& k = c[i];
    const double x = k.value;
    double m;
    if (x < k.footLow || x > k.footHigh)
      m = 0;
    else if (k.coreLow <= x && x <= k.coreHigh)
      m = 1;
    else if (x < k.coreLow)
      m = k.coreLow - k.footLow < kFuzzyEpsilon ? 0.5 : (x - k.footLow) / (k.coreLow - k.footLow);
    else
      m = k.footHigh - k.coreHigh < kFuzzyEpsilon ? 0.5 : (k.footHigh - x) / (k.footHigh - k.coreHigh);
    k.membership = m;
    weightSum += k.weight;
    weighted += k.weight * m;
  }
  FuzzyCriterion& result = c[n - 1];
  if (n <= 1 || weightSum <= kFuzzyEpsilon) {
    result.value = result.membership = 0;
    return 0;
  }
  return result.value = result.membership = weighted / weightSum;
}

// Adds up the staves of each system until n falls inside one. With systems of 2 and 3 staves, n =
// 3 passes the first and goes to staff 1 of the second. On 0 the cursor is not put back.
int SeekStaffOnPage(ScoreHeader* header, int row, int n) {
  if (!GoToSystem(header, row, 0)) return 0;
  int passed = 0;
  for (;;) {
    const int k = GetStaffCount(header, row);
    if (k <= 0) return 0;
    if (passed + k > n) return GoToStaff(header, row, n - passed) ? 1 : 0;
    if (!GoToSystem(header, row, 0x7FFF)) return 0;
    passed += k;
  }
}

}  // namespace vuvoze
