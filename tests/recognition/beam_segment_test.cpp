// The geometry of straight beam bands: rounding of their rows, moving their ends, blending
// and joining two of them, the ink test of a gap and the recount of their lines.

#include "recognition/driver/beam_segment.h"

#include <gtest/gtest.h>

#include "drawn_ink.h"
#include "recog_test_util.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze::test {
namespace {

// Checks the beam segment arithmetic on hand-built bands, mostly as tables whose rows name the
// case that failed. Seg fills in a found segment of one line and keeps its ends, slope and
// intercept independent, so a test may pass a slope that its two end rows do not show. The
// arithmetic tests need no page. The ink test and the joining test first draw black boxes with
// DrawInk and then read them through Geo(), so the drawing has to come before the call under test.
BeamSegment Seg(int x0, int y0, int x1, int y1, int thickness, double slope = 0.0, double intercept = 0.0) {
  BeamSegment s;
  s.found = 1;
  s.x0 = x0;
  s.y0 = y0;
  s.x1 = x1;
  s.y1 = y1;
  s.thickness = thickness;
  s.lineCount = 1;
  s.slope = slope;
  s.intercept = intercept;
  return s;
}

TEST(BeamSegment, RowsRoundHalfUpTowardZero) {
  struct Case {
    double v;
    int rounded;
  } cases[] = {{2.5, 3}, {2.4, 2}, {-0.4, 0}, {-1.5, -1}, {-2.7, -2}, {-0.5, 0}};
  // The results match adding 0.5 and cutting toward zero: -2.7 becomes -2.2 and then -2, where a
  // floor would give -3.
  for (const Case& c : cases) EXPECT_EQ(RoundUp(c.v), c.rounded) << c.v;
  const BeamSegment s = Seg(10, 100, 50, 80, 6, -0.3);
  EXPECT_EQ(s.YAt(15), 99);  // -1.5 rounds to -1
  EXPECT_EQ(s.YAt(5), 102);  // 1.5 rounds to 2
  // The distance is vertical and unsigned, measured from the row at that column: row 90 against 99
  // gives 9. The slope is passed separately, so with 0.0 the row stays at 100 and row 110 is 10
  // away.
  EXPECT_EQ(Distance(15, 90, s, s.slope), 9);
  EXPECT_EQ(Distance(15, 110, s, 0.0), 10);
}

TEST(BeamSegment, SlopesAreCloseBelowNineTenths) {
  struct Case {
    double a, b;
    bool close;
  } cases[] = {{0.1, 0.99, true}, {0.0, 0.9, false}, {-0.4, 0.4, true}, {0.5, -0.5, false}, {2.0, 2.0, true}};
  // The limit is exclusive and applies to the difference, not to the steepness: 0.1 and 0.99
  // differ by 0.89 and pass, 0.0 and 0.9 do not, and two slopes of 2.0 are close.
  for (const Case& c : cases) EXPECT_EQ(SlopesClose(c.a, c.b), c.close) << c.a << " " << c.b;
}

TEST(BeamSegment, ExtendingComputesBothRowsFromTheOldLeftEnd) {
  struct Case {
    const char* what;
    int newX0, newX1;
    int y0, y1;
  } cases[] = {
      {"the left end kept", 10, 60, 100, 125},
      {"both ends moved", 0, 30, 96, 110},
      {"the ends swapped past each other", 40, 20, 115, 105},
  };
  for (const Case& c : cases) {
    BeamSegment s = Seg(10, 100, 50, 120, 6, 0.5);
    // Both rows must be computed from the old x0 and y0 before either is overwritten. For 40 and
    // 20 the right row is 100 + 0.5 * (20 - 10) = 105. Moving the left end to 0 gives -5.0, which
    // rounds to -4, hence row 96 and not 95.
    s.ExtendTo(c.newX0, c.newX1);
    EXPECT_EQ(s.x0, c.newX0) << c.what;
    EXPECT_EQ(s.x1, c.newX1) << c.what;
    EXPECT_EQ(s.y0, c.y0) << c.what;
    EXPECT_EQ(s.y1, c.y1) << c.what;
  }
  BeamSegment s = Seg(10, 100, 30, 110, 6, 0.1);
  s.SlopeFromEnds();
  EXPECT_DOUBLE_EQ(s.slope, 0.5);
  BeamSegment upright = Seg(10, 100, 10, 130, 6, 0.1);
  upright.SlopeFromEnds();
  EXPECT_DOUBLE_EQ(upright.slope, 0.1) << "no slope through one column";
}

TEST(BeamSegment, BlendWeighsByLength) {
  struct Case {
    const char* what;
    int length, otherLength;
    double slope, intercept;
    int result;
  } cases[] = {
      {"30 against 10: weight 0.75", 30, 10, 0.3, 8.0, 40},
      {"a zero-length segment takes the other's line", 0, 10, 0.6, 2.0, 10},
      {"against a zero-length one the line stays", 30, 0, 0.2, 10.0, 0},
  };
  for (const Case& c : cases) {
    BeamSegment a = Seg(100, 50, 100 + c.length, 50, 6, 0.2, 10.0);
    const BeamSegment b = Seg(0, 50, c.otherLength, 50, 6, 0.6, 2.0);
    // With lengths 30 and 10 the slope is 0.75 * 0.2 + 0.25 * 0.6 = 0.3 and the intercept 7.5 +
    // 0.5 = 8. The result is the summed length, except that it is 0 when the other segment has no
    // length, even though this one is 30 long.
    EXPECT_EQ(a.Blend(b), c.result) << c.what;
    EXPECT_NEAR(a.slope, c.slope, 1e-12) << c.what;
    EXPECT_NEAR(a.intercept, c.intercept, 1e-12) << c.what;
  }
}

TEST(BeamSegment, LeastSquaresFitsALineAndIsFlatWithoutOne) {
  const int rising[] = {10, 12, 14, 16, 18};
  double slope = 9, intercept = 9;
  // The rows belong to columns 100 to 104, so the intercept is the row at column 0: 10 - 2 * 100 =
  // -190.
  LeastSquares(100, 1, 5, rising, &slope, &intercept);
  EXPECT_NEAR(slope, 2.0, 1e-9);
  EXPECT_NEAR(intercept, -190.0, 1e-6);
  LeastSquares(100, -1, 5, rising, &slope, &intercept);
  EXPECT_NEAR(slope, -2.0, 1e-9) << "a leftward walk";
  // One point defines no line, so both outputs must be overwritten with 0 and not keep the values
  // of the previous fit.
  LeastSquares(100, 1, 1, rising, &slope, &intercept);
  EXPECT_EQ(slope, 0.0);
  EXPECT_EQ(intercept, 0.0);
}

TEST(BeamSegment, FillTestNeedsFiveEighthsInk) {
  Ink ink;
  ink.Box(10, 10, 18, 15);                      // 8 x 5 = 40 of 64: just enough
  ink.Box(30, 10, 38, 14).Box(30, 14, 37, 15);  // 39 of 64
  ASSERT_TRUE(DrawInk(100, 60, ink));
  struct Case {
    const char* what;
    Rect rect;
    bool passes;
  } cases[] = {
      {"five eighths", {10, 10, 18, 18}, true},
      {"one pixel less", {30, 10, 38, 18}, false},
      {"2 x 50 on white paper", {60, 5, 62, 55}, true},
      {"50 x 2 on white paper", {40, 50, 90, 52}, true},
      {"partly off the page counts white", {10, -3, 18, 15}, false},
  };
  // Right and bottom edges are exclusive, so the first rectangle covers 8 x 8 = 64 pixels. The two
  // rectangles only 2 pixels wide or high pass without any ink, so a caller cannot take a pass as
  // proof of ink there.
  for (const Case& c : cases) EXPECT_EQ(FillTest(Geo(), c.rect), c.passes) << c.what;
}

TEST(BeamSegment, JoiningNeedsAlignedBandsAndAnInkedGap) {
  // Two flat bands 8 thick at rows 50 .. 57, columns 100 .. 159 and 170 .. 229; the gap is
  // inked in the first drawing only.
  CStaveParams params;
  // The pointer is set once, while every case below draws a new page, so the test relies on Geo()
  // referring to the current drawing.
  params.page = &Geo();
  struct Case {
    const char* what;
    bool gapInked;
    BeamSegment b;
    int reach;
    int joined;
  } cases[] = {
      {"collinear over an inked gap", true, Seg(170, 50, 229, 50, 8), 20, 1},
      {"collinear over a white gap", false, Seg(170, 50, 229, 50, 8), 20, 0},
      {"beyond the reach", true, Seg(170, 50, 229, 50, 8), 5, 0},
      {"half as thick", true, Seg(170, 50, 229, 50, 3), 20, 0},
      {"apart by more than 3/4 of the thickness", true, Seg(170, 58, 229, 58, 8), 20, 0},
      {"slopes not close", true, Seg(170, 50, 229, 109, 8, 1.0), 20, 0},
      {"overlapping, no gap to ink", false, Seg(140, 52, 200, 52, 8), 20, 1},
  };
  for (const Case& c : cases) {
    Ink ink;
    ink.Box(100, 50, 160, 58).Box(170, 50, 230, 58);
    if (c.gapInked) ink.Box(160, 50, 170, 58);
    ASSERT_TRUE(DrawInk(300, 120, ink));
    // Either band may be the one that grows, so each case runs from both sides and must give the
    // same answer.
    for (bool leftFirst : {true, false}) {
      BeamSegment a = Seg(100, 50, 159, 50, 8), b = c.b;
      BeamSegment& self = leftFirst ? a : b;
      const BeamSegment& other = leftFirst ? b : a;
      // A copy is needed because JoinSegments changes its own segment in place; a refused join
      // must leave both ends as they were.
      const BeamSegment before = self;
      EXPECT_EQ(self.JoinSegments(other, c.reach, params), c.joined) << c.what << (leftFirst ? "" : ", right first");
      if (c.joined) {
        EXPECT_EQ(self.x0, 100) << c.what;
        EXPECT_EQ(self.x1, std::max(159, c.b.x1)) << c.what;
        EXPECT_EQ(self.thickness, 8) << c.what;
      } else {
        EXPECT_EQ(self.x0, before.x0) << c.what;
        EXPECT_EQ(self.x1, before.x1) << c.what;
      }
    }
  }
}

TEST(BeamSegment, LinesAreRecountedAgainstTheMeanThickness) {
  struct Case {
    const char* what;
    int found, lines, thickness, mean;
    int newLines, newThickness;
  } cases[] = {
      {"two thin lines are one", 1, 2, 6, 12, 1, 12},   {"two thick lines are three", 1, 2, 20, 12, 3, 13},
      {"two lines that fit stay", 1, 2, 12, 12, 2, 12}, {"a single line is never recounted", 1, 1, 30, 12, 1, 30},
      {"a segment not found", 0, 2, 6, 12, 2, 6},       {"no thickness", 1, 2, 0, 12, 2, 0},
  };
  for (const Case& c : cases) {
    CStaveParams params;
    params.beamThickness.mean = c.mean;
    BeamSegment s = Seg(0, 0, 40, 0, c.thickness);
    s.found = c.found;
    s.lineCount = c.lines;
    // The expected values keep the total thickness: 2 lines of 20 make 40, which holds 3 lines of
    // mean 12, each then 40 / 3 = 13 thick. Two lines of 6 make 12, a single line.
    s.RecountLines(params);
    EXPECT_EQ(s.lineCount, c.newLines) << c.what;
    EXPECT_EQ(s.thickness, c.newThickness) << c.what;
  }
}

}  // namespace
}  // namespace vuvoze::test
