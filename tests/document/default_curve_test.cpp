// The editor's default curve of slurs and ties, which the score-file reader gives to the
// slurs and ties of the oldest files.

#include <gtest/gtest.h>

#include "scorecontext/default_curve.h"

namespace vuvoze {
namespace {

struct CurveCase {
  Point p0, p3;
  int flag;
  Point p1, p2;
};

TEST(DefaultCurve, ControlPointsLieOnTheWayToTheApexAtAFractionThatShrinksWithTheChord) {
  const CurveCase cases[] = {
      // Short chords: half way to the apex (slurs), 0.6 of it (ties).
      {{0, 0}, {100, 0}, kCurveRound, {25, -20}, {75, -20}},
      {{0, 0}, {100, 0}, kCurveFlat, {30, -24}, {70, -24}},
      // A chord of 500: 130/500 of the way; ties 0.18 after compressing 140/500.
      {{0, 0}, {300, 400}, kCurveRound, {80, 20}, {302, 316}},
      {{0, 0}, {300, 400}, kCurveFlat, {55, 14}, {301, 342}},
      // Travelling left the apex lies below.
      {{100, 0}, {0, 0}, kCurveRound, {75, 20}, {25, 20}},
  };
  for (const CurveCase& c : cases) {
    Point p[4] = {c.p0, {}, {}, c.p3};
    ASSERT_EQ(CalcBezierControlPoints(p, c.flag), 1);
    EXPECT_EQ(p[1].x, c.p1.x);
    EXPECT_EQ(p[1].y, c.p1.y);
    EXPECT_EQ(p[2].x, c.p2.x);
    EXPECT_EQ(p[2].y, c.p2.y);
  }
  Point same[4] = {{5, 5}, {1, 1}, {2, 2}, {5, 5}};
  EXPECT_EQ(CalcBezierControlPoints(same, kCurveRound), 0);
  EXPECT_EQ(same[1].x, 1) << "nothing written";
}

TEST(DefaultCurve, ACurveBendsToTheAskedSideWhicheverWayItsEndsLie) {
  Point k1, k2;
  ASSERT_TRUE(ComputeDefaultCurve({0, 0}, {100, 0}, true, false, &k1, &k2));
  EXPECT_EQ(k1.x, 25);
  EXPECT_EQ(k1.y, 20) << "below: larger y";
  EXPECT_EQ(k2.x, 75);
  ASSERT_TRUE(ComputeDefaultCurve({0, 0}, {100, 0}, false, false, &k1, &k2));
  EXPECT_EQ(k1.y, -20);
  EXPECT_EQ(k1.x, 25) << "k1 is next to the first end";
  ASSERT_TRUE(ComputeDefaultCurve({100, 0}, {0, 0}, true, false, &k1, &k2));
  EXPECT_EQ(k1.x, 75);
  EXPECT_EQ(k1.y, 20);
  EXPECT_FALSE(ComputeDefaultCurve({7, 7}, {7, 7}, true, true, &k1, &k2));
  EXPECT_EQ(k1.x, 7);
  EXPECT_EQ(k2.y, 7);
}

}  // namespace
}  // namespace vuvoze
