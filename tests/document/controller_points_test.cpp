// The point list behind every controller curve: a step function over sorted points, where two
// positions closer than the tolerance are one position.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scorecontext/controller_points.h"

namespace vuvoze {
namespace {

std::string Points(const CGrCtPointList& list) {
  std::string s;
  for (const GrCtPoint& p : list.m_Points) {
    if (!s.empty()) s += ' ';
    char text[64];
    std::snprintf(text, sizeof text, "%g=%d", p.x, p.value);
    s += text;
  }
  return s;
}

CGrCtPointList Steps() {
  CGrCtPointList l;
  l.AddPoint(10, 100, 0);
  l.AddPoint(20, 200, 0);
  l.AddPoint(30, 300, 0);
  l.m_bModified = false;
  return l;
}

TEST(ControllerPoints, AddingKeepsTheOrderAndMergesPointsWithinTheTolerance) {
  struct Case {
    double x;
    int32_t value;
    int index;
    bool inserted;
    const char* points;
  };
  const Case cases[] = {
      {15, 150, 1, true, "10=100 15=150 20=200 30=300"},
      {5, 50, 0, true, "5=50 10=100 20=200 30=300"},
      {40, 400, 3, true, "10=100 20=200 30=300 40=400"},
      // Within 1/256 on either side: the point there takes the new value.
      {20.003, 250, 1, false, "10=100 20=250 30=300"},
      {19.997, 250, 1, false, "10=100 20=250 30=300"},
      // Just outside it: a point of its own.
      {20.004, 250, 2, true, "10=100 20=200 20.004=250 30=300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    CGrCtPointList l = Steps();
    EXPECT_EQ(l.AddPoint(c.x, c.value, 1), c.index);
    EXPECT_EQ(Points(l), c.points);
    EXPECT_EQ(l.m_bModified, c.inserted);
    EXPECT_TRUE(l.IsFixed(c.index));
  }
}

TEST(ControllerPoints, ValuesAreAStepFunctionFromEachPoint) {
  CGrCtPointList l = Steps();
  const std::pair<double, int32_t> cases[] = {{0, -1},   {9.99, -1}, {10, 100}, {19.99, 100},
                                              {20, 200}, {25, 200},  {30, 300}, {1e9, 300}};
  for (const auto& [x, value] : cases) EXPECT_EQ(l.GetValueAt(x, -1), value) << x;
  EXPECT_EQ(l.GetValueAt(0, -1, 2), 300);
  EXPECT_EQ(CGrCtPointList().GetValueAt(50, 7), 7);
  // Out of range an index reads as nothing at all.
  EXPECT_EQ(l.GetX(3), 0);
  EXPECT_EQ(l.GetPointPtr(-1), nullptr);
  EXPECT_EQ(l.GetPoint(3).value, 0);
  EXPECT_FALSE(l.IsFixed(3));
}

TEST(ControllerPoints, RemovingARange) {
  struct Case {
    double x1, x2;
    int removed;
    const char* points;
  };
  const Case cases[] = {
      {20, 20, 1, "10=100 30=300"},  // one position: exactly the point there
      {10, 30, 3, ""},
      {11, 29, 1, "10=100 30=300"},
      {21, 29, 0, "10=100 20=200 30=300"},
      {0, 5, 0, "10=100 20=200 30=300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + ".." + std::to_string(c.x2));
    CGrCtPointList l = Steps();
    EXPECT_EQ(l.RemoveRange(c.x1, c.x2), c.removed);
    EXPECT_EQ(Points(l), c.points);
    EXPECT_EQ(l.m_bModified, c.removed > 0);
  }
}

TEST(ControllerPoints, ValuesAlongALineRoundHalfUp) {
  struct Case {
    double x1, x2;
    int32_t from, to;
    const char* points;
  };
  const Case cases[] = {
      {10, 30, 0, 100, "10=0 20=50 30=100"},
      {10, 30, 100, 0, "10=100 20=50 30=0"},
      {0, 40, 0, 3, "10=1 20=2 30=2"},  // 0.75 and 1.5 round up, 2.25 down
      {10, 30, 70, 70, "10=70 20=70 30=70"},
      // A range narrower than the tolerance is widened by half of it on either side: the
      // point at its position stands halfway along the line.
      {20, 20, 5, 9, "10=100 20=7 30=300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + ".." + std::to_string(c.x2));
    CGrCtPointList l = Steps();
    EXPECT_EQ(l.SetValuesInRange(c.x1, c.x2, c.from, c.to), 0);
    EXPECT_EQ(Points(l), c.points);
    EXPECT_TRUE(l.m_bModified);
  }
}

// A curve copied into a pane of another width keeps its ends at the pane's ends and its
// inner points in proportion.
TEST(ControllerPoints, CopyingMapsThePointsOntoTheOtherRange) {
  CGrCtPointList source;
  source.SetRanges(0, 100, 30, 200);
  source.AddPoint(10, 1, 0);
  source.AddPoint(40, 2, 0);
  source.AddPoint(90, 3, 0);
  source.m_dTolerance = 0.5;

  CGrCtPointList half;
  half.SetRanges(0, 50, 0, 0);
  half.CopyPoints(source);
  EXPECT_EQ(Points(half), "0=1 20=2 50=3");
  EXPECT_EQ(half.m_nMinValue, 30);
  EXPECT_EQ(half.m_nMaxValue, 200);
  EXPECT_EQ(half.m_dTolerance, 0.5);
  EXPECT_TRUE(half.m_bModified);

  // The same range, or a range of no width: the points stay where they were.
  CGrCtPointList same;
  same.SetRanges(0, 100, 0, 0);
  same.CopyPoints(source);
  EXPECT_EQ(Points(same), "10=1 40=2 90=3");
  CGrCtPointList empty;
  empty.CopyPoints(source);
  EXPECT_EQ(Points(empty), "10=1 40=2 90=3");

  // Copy takes the source's range too.
  CGrCtPointList whole;
  whole.SetRanges(0, 50, 0, 0);
  whole.Copy(source);
  EXPECT_EQ(whole.m_dMaxX, 100);
  EXPECT_EQ(Points(whole), "10=1 40=2 90=3");
}

}  // namespace
}  // namespace vuvoze
