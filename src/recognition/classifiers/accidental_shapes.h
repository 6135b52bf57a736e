#pragma once
// Does a sharp, a flat or a natural stand here, and how well does it fit?
//
// Two layers. The point scorers look at a candidate box: each awards points for the
// features of its sign (two upright strokes of the right heights and places, cross bars, a
// stem with a bowl that narrows to the right, ...) and turns a score above its threshold
// into a confidence from 1 to 1000. The key-signature matchers start from a wider search
// window at a staff position, find the upright strokes in it, fit a tight box around the
// sign and hand that box to the scorer.
//
// Everything is measured on profiles of the run-length page (sign_profiles.h); nothing is
// allocated. A rejected candidate is a 0 result.

#include "recognition/classifiers/sign_profiles.h"
#include "store/rect16.h"

namespace vuvoze {

enum class AccidentalShape { kSharp, kNatural, kFlat };

// Points a candidate must exceed to pass, and the divisor that turns the points above it
// into a confidence out of 1000.
constexpr int kSharpPassPoints = 33;
constexpr int kSharpConfidenceDivisor = 27;
constexpr int kNaturalPassPoints = 28;
constexpr int kNaturalConfidenceDivisor = 24;
constexpr int kFlatPassPoints = 18;
constexpr int kFlatConfidenceDivisor = 9;

// 0 when the points do not exceed the shape's threshold, else the confidence.
int ShapeConfidence(AccidentalShape shape, int points);

// The points of the scorers (-1 when a first test rejects the box outright). P is the
// candidate box, yc the y of the staff position, n half the box's width, m two fifths of the
// staff height and S the staff height, all in pixels.
int SharpShapePoints(const SignProbe& probe, const Rect16& P, int yc, int n, int m, int S);
int NaturalShapePoints(const SignProbe& probe, const Rect16& P, int yc, int n, int m, int S);
int FlatShapePoints(const SignProbe& probe, const Rect16& P, int yc, int S);

// The scorers: the confidence, with P in *out when it passes (out untouched otherwise).
int ScoreSharpShape(const SignProbe& probe, const Rect16& P, Rect16* out, int yc, int n, int m, int S);
int ScoreNaturalShape(const SignProbe& probe, const Rect16& P, Rect16* out, int yc, int n, int m, int S);
int ScoreFlatShape(const SignProbe& probe, const Rect16& P, Rect16* out, int yc, int S);

// The key-signature matchers: *box is the search window on entry and the sign's box on
// success; code a staff position code. The confidence, 0 when nothing fits. Both may leave
// the window changed when they fail (the flat matcher always moves its left edge one unit
// left first); callers that retry restore it.
int MatchKeySharp(const SignProbe& probe, Rect16* box, int code);
int MatchKeyFlat(const SignProbe& probe, Rect16* box, int code);

}  // namespace vuvoze
