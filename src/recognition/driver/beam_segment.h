#pragma once
// A straight beam band: at each end of a stem, and as the line of every beam that the beam
// list builds from them. Its reference line runs from (x0, y0) to (x1, y1); the band covers
// y .. y + thickness below it (above it when thickness is negative).
//
// Page pixels, y downwards. Rounding of a line's rows is RoundUp (v + 0.5 truncated toward
// zero) everywhere, so that stems and beams agree on a row to the pixel.

#include <cstdint>

#include "platform/core/geometry.h"

namespace vuvoze {

class CRecogPage;
class CStaveParams;

// Two beam lines are parallel enough to be one beam when their slopes differ by less.
constexpr double kCloseSlopeDifference = 0.9;
// A denominator smaller than this makes a least-squares fit flat.
constexpr double kLeastSquaresEpsilon = 0.000001;
// Part of a gap rectangle's pixels (in eighths) that must be black to join across it.
constexpr int kFillEighths = 5;

// v + 0.5 truncated toward zero.
int RoundUp(double v);

struct BeamSegment {
  int32_t found = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int32_t thickness = 0;
  int32_t lineCount = 0;
  double slope = 0.0;
  double intercept = 0.0;

  void Reset() { *this = BeamSegment{}; }
  // The reference line's row at column x.
  int YAt(int x) const;
  // Both ends moved along the line to the new columns; both rows from the old left end.
  void ExtendTo(int newX0, int newX1);
  // The slope through the two ends; unchanged when they share a column.
  void SlopeFromEnds();
  // Slope and intercept mixed with the other's, weighted by the two lengths; the summed length
  // (the other's alone when it has none).
  int Blend(const BeamSegment& other);
  // Joins the other segment into this one when they continue each other within `reach`
  // columns and the gap between them is inked. 1 when joined.
  int JoinSegments(const BeamSegment& other, int reach, const CStaveParams& params);
  // A band of two or more lines whose height suits one line more or less than counted
  // against the staff's mean beam thickness is recounted.
  void RecountLines(const CStaveParams& params);
};

// The row at column x of the line through (x0, y0) with the slope.
int YAtLine(int x, int x0, int y0, double slope);
bool SlopesClose(double a, double b);
// The vertical distance of (x, y) from the line through s's left end with slope m.
int Distance(int x, int y, const BeamSegment& s, double m);
// The least-squares line through (x0 + j * step, values[j]), j < count; flat through 0 when
// the columns do not determine it.
void LeastSquares(int x0, int step, int count, const int* values, double* slope, double* intercept);
// True when the rectangle is at most 2 pixels wide or high, or 5/8 of its pixels are black.
bool FillTest(const CRecogPage& page, const Rect& rect);

}  // namespace vuvoze
