#pragma once
// The stave-parameter block: what every symbol-recognition stage consults about its staff.
// A straight-line model of the staff (left end, right end, slope, height), three running
// size estimates refined as symbols are found (filled and open note-head widths, beam
// thickness) and the table of shared work buffers. Also FuzzyScore, the weighted trapezoid
// score of the classifiers, and SeekStaffOnPage.
//
// Lengths are page pixels, y downwards. A block is copied by value; copies share the work
// buffer table, which the block never owns.

#include <cstdint>

#include "recognition/geometry/staff_tables.h"
#include "store/rect16.h"
#include "store/store_units.h"

namespace vuvoze {

struct ScoreHeader;
class CRecogPage;

// A running average: mean, count (or weight sum) and total.
struct RunningMean {
  int32_t mean = 0;
  int32_t count = 0;
  int32_t total = 0;
};

// The work buffers of the recognition driver: twelve pointers to 16-bit buffers.
constexpr int kWorkBufferCount = 12;
using WorkBufferTable = int16_t* [kWorkBufferCount];

class CStaveParams {
 public:
  CStaveParams() { Clear(); }
  void Clear();

  // Fills the block for a staff of the page (its size, run stores and the heavy-beams option).
  // Throws CLocExc_BadStaveParamsCut when the entry has fewer than two samples (the block then
  // holds what was set before the slope: valid, slope 0).
  void SetUp(const StaveEntry* entry, const CRecogPage* page, int filledWidth0, int openWidth0);

  // Running estimates; each returns the new mean.
  int AddFilledHeadWidth(int w);
  int AddOpenHeadWidth(int w);
  // Rank 0 counts four times, rank 3 once, rank 4 and above not at all.
  int AddBeamThickness(int t, int rank);
  void SetBeamThickness(int t);

  // The line model: the top line through the left end with the staff's slope.
  int TopLineAt(int x) const;
  int BottomLineAt(int x) const;
  // (left x, y1 of the first sample) and (right x, y1 of the last sample). Throw
  // CLocExc_BadStaveParamsCut without an entry of at least two samples.
  Point16 GetLeftEnd() const;
  Point16 GetRightEnd() const;

  // left, top, right, bottom clamped into the page; returns rect.
  int32_t* ClampRectToPage(int32_t rect[4]) const;
  // Moves a rectangle into the staff's frame: origin (ox, oy), or the staff's left x and first
  // top-line y when null; dy is added to top and bottom. A null rect is returned as is.
  Rect16* ToStaffCoords(Rect16* rect, const Point16* origin, int dy) const;

  // Work buffer i (0..10). Throws CLocExc_BadStaveParamsTrBuf before the table was handed
  // over, CLocExc_BadStaveParamsTrBufNum(i) for an index outside the table.
  int16_t* GetTrBuf(int i) const;
  void SetTrBufs(WorkBufferTable* table) { trBufs = table; }

  // False when more than 0.4 of the columns x0 .. x1 - 1 have a black run at row y longer than
  // 0.8 of the beam thickness.
  bool IsFreeOfTallRuns(int x0, int x1, int y) const;

  int32_t valid;
  const StaveEntry* entry;
  const CRecogPage* page;
  int32_t referenceHeight;
  RunningMean filledHeadWidth;
  RunningMean openHeadWidth;
  RunningMean beamThickness;
  WorkBufferTable* trBufs;
  double slope;
};

// One criterion of a fuzzy score: a trapezoid 0 outside [footLow, footHigh], 1 on
// [coreLow, coreHigh], linear between; value is measured, membership receives its grade.
struct FuzzyCriterion {
  double weight, footLow, footHigh, coreLow, coreHigh, value, membership;
};
// Scores the first n - 1 criteria; the weighted mean goes into value and membership of the
// last one and is returned (0 when n <= 1 or the weights sum to about 0).
double FuzzyScore(FuzzyCriterion* criteria, int n);

// Moves the cursor row to staff n (0-based, over all systems of its current page): 1, or 0
// when the page has no such staff.
int SeekStaffOnPage(ScoreHeader* header, int row, int n);

}  // namespace vuvoze
