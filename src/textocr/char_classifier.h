#pragma once
// Classification of one shape: the network of its aspect class reads its grid and its place
// against the line, the network outputs are spread over the 99 classes, and rules about size
// and position correct them (marks, dashes, short shapes, shapes too wide). A confident
// result pulls the line's top and base lines toward the character.

#include "textocr/char_networks.h"
#include "textocr/char_result.h"
#include "textocr/shape.h"

namespace vuvoze::textocr {

// Aspect classes by height / width.
constexpr double kAspectTall = 1.85;    // above: class 0
constexpr double kAspectNarrow = 1.25;  // above: class 1
constexpr double kAspectWide = 0.85;    // below: class 3; otherwise class 2
int AspectClass(int width, int height);

// A shape against its line, all in pixels of the zone.
struct ShapeOnLine {
  int width = 0, height = 0;
  double top = 0, bottom = 0;      // the shape's first and last rows
  double topLine = 0, baseLine = 0;
  bool fixedPitch = false;
  double pitch = 0;  // the line's expected character width
};

// The shape against the given lines.
ShapeOnLine MeasureOnLine(const Shape* shape, double topLine, double baseLine, bool fixedPitch, double pitch);

// The three position features that follow the grid: the shape's aspect, and its top and
// bottom against the top and base lines in line heights (at most 10).
constexpr double kPositionFeatureCap = 10.0;
void PositionFeatures(const ShapeOnLine& s, double features[3]);

// Corrections of the class scores by size and position (English text lowers the accented
// letters to a third).
constexpr double kEnglishAccentFactor = 1.0 / 3.0;
constexpr double kHyphenMissFactor = 0.1;
constexpr double kLowStartFactor = 0.8;     // capitals, digits and l starting low in the line
constexpr double kUnlikelyFactor = 0.1;     // classes a mark or a dash cannot be
constexpr double kShortTallFactor = 0.5;    // tall classes for a short shape
constexpr double kMarkPitchFixed = 3.0;     // a mark is this many times narrower than the pitch
constexpr double kMarkPitchProportional = 2.5;
constexpr int kTinyMarkSide = 4;            // pixels
constexpr double kConfidentScore = 0.95;    // a result above this moves the lines
void ApplyScoreRules(double scores[kCharClassCount], const ShapeOnLine& s, bool english);

// The first class with the highest score.
int BestClass(const double scores[kCharClassCount]);
// Moves the lines toward a confident character (score above kConfidentScore).
void AdjustLines(uint8_t character, double score, const ShapeOnLine& s, double* topLine, double* baseLine);

// Classifies the shape with the networks of `family` and stores its CharResult; the lines may
// move. A shape whose result cannot be allocated is left without one.
void ClassifyShapeWith(Shape* shape, double* topLine, double* baseLine, bool fixedPitch, double pitch, int family,
                       bool english);

// The grid and position features of a shape (the network's input vector, at most 67 values):
// the number of values, 0 when the shape's image cannot be built.
int ShapeFeatures(Shape* shape, const ShapeOnLine& s, double* input);

}  // namespace vuvoze::textocr
