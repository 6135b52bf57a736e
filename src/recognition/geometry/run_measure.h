#pragma once
// Measurements on the run stores: the black run at a point of a row (plain, or with short
// gaps bridged), the longest bar in a rectangle followed to its real ends, least-squares line
// and parabola fits, and the profile histogram with the column level barline detection takes
// from it. Free functions over the page stores (run_store.h); none keeps state.
//
// s, u and dpi are the page's sixth of an inch, unit and resolution; W is the page width.

#include <cstdint>
#include <vector>

#include "platform/core/geometry.h"
#include "store/rect16.h"

namespace vuvoze {

class CRecogPage;

// Length of the black run of a row record holding x, 0 when x is white, before the first
// run or at or beyond W; *pEnd gets the run's end. A run reaching past W is cut at W in the
// record itself.
int16_t BlackRunAt(const CRecogPage& page, int16_t* rec, int x, int16_t* pEnd);
// The same, with short runs in the middle of the row joined across short gaps (and a point in
// such a gap taken as black): the length of the joined span, its end in *pEnd.
int16_t BridgedBlackRunAt(const CRecogPage& page, int16_t* rec, int x, int16_t* pEnd);

// The longest black row run starting inside rect, bridged across one gap shorter than `gap`
// at each end and followed over neighbouring rows to its ends: (left x, row) to pLeft and
// (right x exclusive, row) to pRight. Both (0, 0) when the rect holds no black. Returns 1.
int16_t FindHorizontalBar(const CRecogPage& page, const Rect16& rect, int gap, Point16* pLeft, Point16* pRight);
// The same with columns: (column, top y) to pTop, (column, bottom y exclusive) to pBottom.
int16_t FindVerticalBar(const CRecogPage& page, const Rect16& rect, int gap, Point16* pTop, Point16* pBottom);

// Least-squares fit of y = slope x + intercept to the points (0, 0), (1, values[1]), ...,
// (m - 1, values[m - 1]), m being the first index from 1 that reaches n or a 0 value. Returns
// m, or 0 (outputs untouched, residual 0) when m < max(n / 4, 2u) or the fit is degenerate.
int16_t FitLine(int u, const int16_t* values, int n, float* pSlope, float* pIntercept, float* pResidual);
// The same for y = a x^2 + b x + c.
int16_t FitParabola(int u, const int16_t* values, int n, float* pA, float* pB, float* pC, float* pResidual);

// Histogram record of a column profile of rect (height H), in 16-bit words: 0-3 the rect,
// 4-5 zero, 6 reference length and 7 reference count (written by the caller), 8 + v the
// number of columns whose profile value is v (v = 0 .. H). The record needs H + 9 words.
constexpr int kHistogramBase = 8;
constexpr int kHistogramRefLength = 6;
constexpr int kHistogramRefCount = 7;
// Fills the record from profile (right - left values; values above H are not counted) and
// returns the largest count among the values 2 .. H - 1 (0 when H < 3).
uint16_t BuildProfileHistogram(const Rect16& rect, const int16_t* profile, int16_t* record);
// The column level taken from the histogram (a profile value); kLevelUnknown when the
// reference length is too large to be a staff's.
constexpr int16_t kLevelUnknown = 4087;
int16_t EstimateStaffLevel(const int16_t* record);

// counts[k] (k = 0 .. H - 1) = number of columns x0 <= x < min(x1, right) whose profile value
// profile[x - left] is at least k. Nothing when bottom < top. Returns 0.
int BuildHeightProfile(const Rect16& rect, int x0, int x1, const int16_t* profile, int16_t* counts);

// The boxes of the pieces of ink of `region` (its black pixels joined at sides and corners;
// ink outside the region joins nothing), in the order of each piece's first pixel from the
// top left, row by row. Ink off the page is none.
std::vector<Rect> InkPieceBoxes(const CRecogPage& page, const Rect& region);

}  // namespace vuvoze
