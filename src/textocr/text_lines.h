#pragma once
// Text lines of a zone: taking the topmost line out of the zone's shapes, the line's mean
// character size, its base and top lines, its character pitch (and whether the font is
// fixed-pitch), and the gap that separates its words.
//
// Lines are y = slope x + intercept in the zone's pixels, y downwards.

#include "textocr/shape.h"

namespace vuvoze::textocr {

struct TextLine {
  ShapeListPtr shapes;  // left to right
  int left = 0;         // left edge of the first shape
  int right = 0;        // right edge of the last shape
  double slope = 0.0;
  double baseIntercept = 0.0;
  double topIntercept = 0.0;
  // The x-height line (the tops of the small letters without ascenders), parallel to the base
  // line; only where the line has such letters below its top line (hasXLine).
  double xIntercept = 0.0;
  bool hasXLine = false;
  double meanWidth = 0.0;   // trimmed mean character width
  double meanHeight = 0.0;  // trimmed mean character height
  bool fixedPitch = false;
  double pitch = 0.0;
  double pitchDeviation = 0.0;
  int fontSize = 0;  // points, even
  int wordGap = 0;   // pixels
  bool notText = false;

  double BaseAt(double x) const { return slope * x + baseIntercept; }
  double TopAt(double x) const { return slope * x + topIntercept; }
  double XAt(double x) const { return slope * x + xIntercept; }
};

// ExtractLine: shapes whose tops lie this close to the topmost one measure the first line.
constexpr int kLineTopBand = 8;
constexpr int kLineSampleMax = 100;
constexpr int kLineSampleEnough = 7;  // more than this many measure the line on their own
// A mark this narrow and at most half the line high does not move the line's centre.
constexpr int kSmallMarkWidth = 5;
// The middle of a line near its start: the median middle of this many of the first shapes it
// took (small marks left out).
constexpr int kLineStartSample = 8;
// ComputeStats: shapes more than this in both sides count.
constexpr int kMinStatSide = 3;
// FitLineGeometry.
constexpr double kTallShapeHeights = 2.5;  // taller than this many mean heights: left out
constexpr int kFewShapesForFit = 4;        // this many or fewer: a level line
constexpr int kTopFitShapes = 24;          // more than this many: the top line is fitted too
constexpr int kTopFitSample = 5;
constexpr int kTopRefitMin = 2;
constexpr double kParallelSlopes = 0.05;
// The x-height line: the median top of the shapes whose top lies between these shares of the
// line's height below its top line and that reach down to the base line (within the last
// share): letters of x-height, with or without descenders, but no marks.
constexpr double kXTopLow = 0.15, kXTopHigh = 0.55, kXBaseReach = 0.15;
// The x-height of the text faces as a share of the line's height (top line to base line):
// 0.64 (C059) to 0.75 (Liberation Sans).
constexpr double kXHeightShare = 0.69;
// Pitch.
constexpr double kNoPitchDeviation = 10000.0;
constexpr double kFixedPitchShare = 0.05;  // each method: deviation below this share of the pitch
constexpr double kFixedPitchShareBoth = 0.07;

// Moves the topmost line out of `zone` into a new list (left to right); null when the zone is
// empty or no shape starts a line. `expectedHeight` is the zone's mean character height.
ShapeList* ExtractLine(ShapeList* zone, int expectedHeight);
// Trimmed mean width and height (and variances) of the shapes larger than 3 x 3 pixels (of all
// shapes when none is); outputs may be null.
void ComputeStats(const ShapeList* line, double* meanWidth, double* meanHeight, double* widthVariance,
                  double* heightVariance);
// Fills the slope and intercepts from the line's shapes and its mean height, and the x-height
// line where its letters show it.
void FitLineGeometry(TextLine& line);
// Both pitch methods combined: writes the pitch and its deviation, returns the fixed-pitch flag.
bool EstimatePitch(const ShapeList* line, int meanWidth, double* pitch, double* deviation);
// The two methods on their own (each returns its fixed-pitch verdict).
bool PitchByLeftEdges(const ShapeList* line, int meanWidth, double* pitch, double* deviation);
bool PitchByCells(const ShapeList* line, int meanWidth, double firstPitch, double* pitch, double* deviation);

// The x positions between which a gap is measured: a shape's left edge, and its right edge
// moved by the shape of a punctuation mark it was read as (weighted by its best score).
int GapLeft(const Shape* shape);
int GapRight(const Shape* shape);
// Word-gap thresholds of a line (pixels); 0 for fewer than two shapes.
int WordGapProportional(const ShapeList* line, double meanWidth, double referenceHeight);
int WordGapFixed(const ShapeList* line, double pitch);

}  // namespace vuvoze::textocr
