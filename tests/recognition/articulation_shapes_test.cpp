// The articulation marks traced stroke by stroke around a stem, on drawn marks: accents,
// soft accents, bowings and fermatas, and the run extremes their traces follow.

#include "recognition/classifiers/articulation_shapes.h"

#include <gtest/gtest.h>

#include <array>

#include "drawn_ink.h"
#include "recog_test_util.h"

namespace vuvoze::test {
namespace {

using Box = std::array<int, 4>;

// A stem with its head at columns 200 .. 223, rows 150 .. 249, on a staff of line distance 20
// and heads 24 wide whose top line is at row 170 and bottom line at 250: marks are sought in
// the stem's columns from row 30 to 150 above it and from 250 to 370 below it.
constexpr int kD = 20, kW = 24, kTop = 170, kBottom = 250;
constexpr int kStem[4] = {200, 150, 224, 250};

Ink Stem() {
  Ink ink;
  ink.Box(221, 150, 224, 250).Disc(211, 240, 10);
  return ink;
}

using Detector = int (*)(const CRecogPage&, const int*, int, int, int, int, int*, int*);

struct MarkCase {
  const char* what;
  Ink ink;
  int flags;
};

void ExpectFlags(Detector detect, MarkCase& c, Box* first = nullptr, Box* second = nullptr) {
  ASSERT_TRUE(DrawInk(500, 420, c.ink)) << c.what;
  int a[4] = {}, b[4] = {};
  EXPECT_EQ(detect(Geo(), kStem, kD, kW, kTop, kBottom, a, b), c.flags) << c.what;
  if (first) *first = {a[0], a[1], a[2], a[3]};
  if (second) *second = {b[0], b[1], b[2], b[3]};
}

TEST(ArticulationShapes, RunExtremesKeepTheFirstOrLastOrMiddleMost) {
  // Rows 100 .. 104 reach left of column 150 by 0, 5, 9, 9, 3; columns 200 .. 204 reach
  // below row 50 by 2, 8, 5, 1, 8; a run of 30 or longer does not count.
  Ink ink;
  ink.Box(150, 100, 152, 101).Box(145, 101, 152, 102).Box(141, 102, 152, 104).Box(147, 104, 152, 105);
  ink.Box(200, 50, 201, 53).Box(201, 50, 202, 59).Box(202, 50, 203, 56).Box(203, 50, 204, 52).Box(204, 50, 205, 59);
  ink.Box(100, 20, 160, 21);
  ASSERT_TRUE(DrawInk(300, 200, ink));
  EXPECT_EQ(RowOfWidestRunLeft(Geo(), 100, 104, 150, 30, 0), 102);
  EXPECT_EQ(RowOfWidestRunLeft(Geo(), 100, 104, 150, 30, 1), 103);
  EXPECT_EQ(RowOfWidestRunRight(Geo(), 100, 104, 150, 30, 0), 100) << "all end at 151: the first";
  EXPECT_EQ(RowOfWidestRunLeft(Geo(), 18, 22, 150, 30, 0), -1) << "the long run is ignored";
  EXPECT_EQ(ColumnOfDeepestRunBelow(Geo(), 200, 204, 50, 30, -1), 201);
  EXPECT_EQ(ColumnOfDeepestRunBelow(Geo(), 200, 204, 50, 30, 1), 204);
  EXPECT_EQ(ColumnOfDeepestRunBelow(Geo(), 200, 204, 50, 30, 0), 201) << "from 202 outward, 201 before 204";
  EXPECT_EQ(ColumnOfDeepestRunAbove(Geo(), 200, 204, 58, 30, 0), 201) << "202 is white at row 58";
  EXPECT_EQ(ColumnOfDeepestRunBelow(Geo(), 200, 204, 50, 5, -1), 200) << "runs of 5 or longer ignored";
}

TEST(ArticulationShapes, AnAccentIsAWedgeOpenToTheLeft) {
  MarkCase cases[] = {
      {"an accent above", Stem().Stroke(192, 88, 232, 100, 3).Stroke(192, 112, 232, 100, 3), kAccentAbove},
      {"an accent below", Stem().Stroke(192, 288, 232, 300, 3).Stroke(192, 312, 232, 300, 3), kAccentBelow},
      {"open to the right", Stem().Stroke(232, 88, 192, 100, 3).Stroke(232, 112, 192, 100, 3), 0},
      {"a single stroke", Stem().Stroke(192, 88, 232, 100, 3), 0},
      {"no mark", Stem(), 0},
  };
  for (MarkCase& c : cases) {
    Box above{}, below{};
    ExpectFlags(DetectAccent, c, &above, &below);
    const Box& got = c.flags == kAccentBelow ? below : above;
    if (c.flags) {
      EXPECT_NEAR(got[2], 233, 2) << c.what << ": the tip";
      EXPECT_NEAR(got[0], 192, 3) << c.what << ": the open end";
    }
  }
}

TEST(ArticulationShapes, ASoftAccentIsAWedgeWithTwoLegs) {
  MarkCase cases[] = {
      {"tip up, above", Stem().Stroke(212, 86, 198, 112, 3).Stroke(212, 86, 226, 112, 3), kSoftAccentAbove},
      {"tip down, below", Stem().Stroke(212, 314, 198, 288, 3).Stroke(212, 314, 226, 288, 3), kSoftAccentBelow},
      {"one leg only", Stem().Stroke(212, 86, 198, 112, 3), 0},
      {"a bar traced twice", Stem().Box(210, 86, 214, 116), 0},
  };
  for (MarkCase& c : cases) ExpectFlags(DetectSoftAccent, c);
}

TEST(ArticulationShapes, BowingsAreABarWithLegsOrAWedgeWithItsTipDown) {
  MarkCase cases[] = {
      {"down bow", Stem().Box(196, 100, 228, 106).Box(196, 106, 200, 126).Box(224, 106, 228, 126), kBowingDown},
      {"a bar shorter than a head", Stem().Box(202, 100, 222, 106).Box(202, 106, 206, 126).Box(218, 106, 222, 126), 0},
      {"a bar reaching the edge of the search",
       Stem().Box(185, 100, 240, 106).Box(185, 106, 189, 126).Box(236, 106, 240, 126), 0},
      {"a bar without legs", Stem().Box(196, 100, 228, 106), 0},
      {"up bow", Stem().Stroke(212, 120, 198, 94, 3).Stroke(212, 120, 226, 94, 3), kBowingUp},
  };
  for (MarkCase& c : cases) {
    Box down{};
    ExpectFlags(DetectBowing, c, &down);
    if (c.flags == kBowingDown) {
      EXPECT_EQ(down, (Box{196, 99, 227, 126})) << c.what;
    }
  }
}

TEST(ArticulationShapes, AFermataIsAnArcWithItsDot) {
  MarkCase cases[] = {
      {"above", Stem().HalfRing(212, 110, 14, 18, true).Disc(212, 104, 3), kFermataAbove},
      {"below", Stem().HalfRing(212, 290, 14, 18, false).Disc(212, 296, 3), kFermataBelow},
      {"without its dot", Stem().HalfRing(212, 110, 14, 18, true), 0},
      {"a dot without its arc", Stem().Disc(212, 104, 3), 0},
      // The rows searched for the dot reach past the wedge into the head under it.
      {"a wedge over a note head", Stem().Stroke(212, 86, 198, 112, 3).Stroke(212, 86, 226, 112, 3).Disc(212, 128, 10),
       0},
  };
  for (MarkCase& c : cases) {
    Box above{}, below{};
    ExpectFlags(DetectFermata, c, &above, &below);
    if (c.flags == kFermataAbove) {
      EXPECT_NEAR(above[1], 92, 1) << c.what << ": the arc's top";
      EXPECT_NEAR(above[0], 194, 3) << c.what;
      EXPECT_NEAR(above[2], 231, 3) << c.what;
    }
  }
}

}  // namespace
}  // namespace vuvoze::test
