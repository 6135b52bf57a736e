#pragma once
// Cleaning a zone's shapes before its lines are cut: frames, rules (horizontal lines, which
// may underline words) and lone thin lines are taken out, shapes too large for characters are
// set aside, and the pieces of broken characters are joined. Touching characters are left as
// one shape: word recognition splits them.

#include <vector>

#include "textocr/shape.h"

namespace vuvoze::textocr {

// A rule found in a zone: y at its middle, and its extent.
struct Rule {
  int y = 0;
  int left = 0;
  int right = 0;
};
constexpr int kMaxRules = 100;

// Frames: sparse shapes (box area / points above this) with no point deeper inside than this.
constexpr double kFrameSparseness = 256.0 / 31.0;
constexpr int kFrameDepth = 5;
// Lone lines: elongation above this with a thickness of at most this many pixels.
constexpr double kLoneLineRatio = 32.0;
constexpr int kLoneLineThickness = 5;
// Big objects: larger than this many mean character areas, or this many mean heights.
constexpr int kBigObjectAreas = 9;
constexpr int kBigObjectHeights = 4;
// Rules: a rule is at least this many mean widths long, and thick as a sixth of the height.
constexpr int kRuleMinWidths = 3;
constexpr int kRuleThicknessDivisor = 6;
constexpr int kRulePointsPerThickness = 8;  // a rule shape has at most 8 x thickness x width points
constexpr double kRuleMinCover = 0.9;       // fitted points: at least this share of the width
constexpr double kRuleFirstSlope = 0.1;
constexpr double kRuleSlope = 0.05;
constexpr double kHalfOverlap = 0.5;  // pieces overlapping this much are one character

// Removes frames from the list.
void RemoveFrames(ShapeList* shapes);
// Cuts rules out of the shapes: a shape holding a rule is replaced by the pieces left around
// it (appended and examined in turn). Rules found go into `rules` (at most kMaxRules).
void FindRules(ShapeList* shapes, std::vector<Rule>& rules, int minWidth, int thickness);
// The rule of one shape: true when found (rule recorded, *pieces the rest, possibly empty).
bool CutRuleFromShape(const Shape* shape, ShapeListPtr* pieces, std::vector<Rule>& rules, int minWidth, int thickness);
// Removes lone thin lines.
void RemoveSingleLines(ShapeList* shapes);
// Moves shapes larger than kBigObjectAreas mean areas or kBigObjectHeights mean heights.
void MoveBigObjects(ShapeList* shapes, ShapeList* bigObjects, int meanWidth, int meanHeight);
// Joins the pieces of broken characters (the shapes in order of their tops).
void FuseShapes(ShapeList* shapes, int meanWidth, int meanHeight);
// Merges pieces that overlap horizontally by at least half the narrower one.
void MergeOverlappingPieces(ShapeList* pieces);
// The points above y (upper) and from y down (lower); a side without points is null.
void SplitShapeAtY(const Shape* shape, int y, ShapePtr* upper, ShapePtr* lower);
// (min of the rights - max of the lefts + 1) / the smaller width; 0 when negative.
double HorizontalOverlapRatio(const Shape* a, const Shape* b);
// True when more than n points lie exactly on y = trunc(slope x + intercept + 0.5).
bool CountPointsOnLine(double slope, double intercept, int n, const Shape* shape);
// For k = 0 .. lines - 1, how many points lie on y = trunc(slope x + c0 + k + 0.5), all counted
// in one pass over the points (a system's outline holds a hundred thousand, and a pass per line
// cost a tenth of a page's recognition). Empty when lines <= 0.
std::vector<int> PointsPerLine(double slope, double c0, int lines, const Shape* shape);

}  // namespace vuvoze::textocr
