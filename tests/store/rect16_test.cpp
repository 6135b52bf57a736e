// Rect16 and its plain functions.

#include <gtest/gtest.h>

#include "store/rect16.h"
#include "store/store_units.h"

namespace vuvoze {
namespace {

TEST(Rect16, UnionFromTheEmptyStartValueIsTheRectangle) {
  Rect16 u;
  // The start value is inside out, with the low edges at the 16-bit maximum and the high edges at
  // the minimum, so the first union takes over its rectangle exactly. A start of all zeros would
  // pull the point 0, 0 into it.
  u.SetEmpty();
  EXPECT_EQ(u, Rect16(0x7FFF, 0x7FFF, -32768, -32768));
  u.Union(Rect16(-5, 3, 20, 9));
  EXPECT_EQ(u, Rect16(-5, 3, 20, 9));
  u.UnionRect(Rect{0, -4, 30, 5});
  EXPECT_EQ(u, Rect16(-5, -4, 30, 9));
}

TEST(Rect16, ConversionKeepsTheLow16BitsAndWidensWithSign) {
  // 70000 - 65536 = 4464, 65535 becomes -1 and 32768 becomes -32768. ToRect widens these values
  // and does not bring the old ones back.
  Rect16 r(Rect{70000, -1, 65535, 32768});
  EXPECT_EQ(r, Rect16(4464, -1, -1, -32768));
  Rect wide;
  r.ToRect(&wide);
  EXPECT_EQ(wide.left, 4464);
  EXPECT_EQ(wide.top, -1);
  EXPECT_EQ(wide.right, -1);
  EXPECT_EQ(wide.bottom, -32768);
}

TEST(Rect16, NormalizeSwapsReversedEdgesAndOffsetMoves) {
  Rect16 r(10, 20, 2, 4);
  r.Normalize();
  EXPECT_EQ(r, Rect16(2, 4, 10, 20));
  EXPECT_TRUE(OffsetRect16(r, -3, 5));
  EXPECT_EQ(r, Rect16(-1, 9, 7, 25));
}

TEST(Rect16, IntersectionOfRectanglesSharingOnlyAnEdgeIsEmpty) {
  Rect16 out(1, 1, 1, 1);
  // The left edge is max(0, 10) = 10 and the right edge min(10, 20) = 10, so no width is left.
  EXPECT_FALSE(IntersectRect16(out, Rect16(0, 0, 10, 10), Rect16(10, 0, 20, 10)));
  EXPECT_TRUE(IsRectEmpty16(out));
  EXPECT_TRUE(IntersectRect16(out, Rect16(0, 0, 10, 10), Rect16(5, 5, 20, 20)));
  EXPECT_EQ(out, Rect16(5, 5, 10, 10));
}

TEST(Rect16, IntersectionAndUnionLeaveTheOutputAloneForAnEmptyInput) {
  const Rect16 marker(7, 7, 8, 8);
  Rect16 out = marker;
  EXPECT_FALSE(IntersectRect16(out, Rect16(0, 0, 0, 10), Rect16(0, 0, 5, 5)));
  EXPECT_EQ(out, marker);
  // An empty input is refused, not skipped: out does not become the other rectangle, so a caller
  // must test the result before using it.
  EXPECT_FALSE(UnionRect16(out, Rect16(0, 0, 5, 5), Rect16(3, 3, 3, 9)));
  EXPECT_EQ(out, marker);
  EXPECT_TRUE(UnionRect16(out, Rect16(0, 0, 5, 5), Rect16(3, -2, 9, 4)));
  EXPECT_EQ(out, Rect16(0, -2, 9, 5));
}

TEST(Rect16, RangeAndPointTestsExcludeTheHighEnd) {
  const Rect16 r(0, 0, 10, 5);
  EXPECT_TRUE(PtInRect16(r, {0, 0}));
  EXPECT_TRUE(PtInRect16(r, {9, 4}));
  EXPECT_FALSE(PtInRect16(r, {10, 4}));
  EXPECT_FALSE(PtInRect16(r, {9, 5}));
  EXPECT_TRUE(InRange16(3, 3, 4));
  EXPECT_FALSE(InRange16(4, 3, 4));
}

TEST(Rect16, RangesTouch) {
  // Both ends belong to a range here, unlike in InRange16: 10 and 10 touch, 10 and 11 do not.
  struct Case {
    int a0, a1, b0, b1;
    bool touch;
  } cases[] = {
      {0, 10, 5, 20, true},                                                 // b starts inside a
      {5, 20, 0, 10, true},                                                 // a starts inside b
      {0, 10, 10, 20, true},                                                // a's end lies in b: ranges that meet touch
      {0, 10, -5, 0, true},                                                 // b's end lies in a
      {0, 10, 11, 20, false}, {0, 10, -5, -1, false}, {0, 10, 2, 3, true},  // b inside a
      {2, 3, 0, 10, true},                                                  // a inside b
  };
  for (const Case& c : cases)
    EXPECT_EQ(RangesTouch16(c.a0, c.a1, c.b0, c.b1), c.touch) << c.a0 << "," << c.a1 << " / " << c.b0 << "," << c.b1;
}

TEST(Rect16, TouchIsEdgeInclusiveAndOverlapNeedsTwoNonEmptyRectangles) {
  EXPECT_TRUE(Rect16sTouch(Rect16(0, 0, 10, 10), Rect16(10, 10, 20, 20)));
  EXPECT_FALSE(Rect16sTouch(Rect16(0, 0, 10, 10), Rect16(11, 0, 20, 10)));
  EXPECT_TRUE(Rect16OverlapsX(Rect16(0, 0, 10, 10), Rect16(5, 50, 15, 60)));
  // The y ranges are not compared, but a rectangle of height 0 is empty and so does not overlap.
  EXPECT_FALSE(Rect16OverlapsX(Rect16(0, 0, 10, 10), Rect16(5, 50, 15, 50)));
}

TEST(Rect16, CenterUsesAnArithmeticShiftAndRefusesALargerRectangle) {
  Rect16 inner(0, 0, 2, 4);
  // Dividing -7 by 2 would round toward zero to -3; the shift rounds down.
  EXPECT_TRUE(CenterRect16(Rect16(-5, 0, 0, 10), inner));
  EXPECT_EQ(inner, Rect16(-4, 3, -2, 7));  // (-5 + 0 - 2) >> 1 = -4
  Rect16 wide(0, 0, 20, 4);
  EXPECT_FALSE(CenterRect16(Rect16(0, 0, 10, 10), wide));
  EXPECT_EQ(wide, Rect16(0, 0, 20, 4));
}

TEST(Rect16, ClippingToThePageImage) {
  PageImageHeader page;
  page.width = 100;
  page.height = 50;
  Rect16 out;
  EXPECT_TRUE(ClipRect16ToImage(page, out, Rect16(-10, -10, 200, 20)));
  EXPECT_EQ(out, Rect16(0, 0, 100, 20));
  EXPECT_FALSE(ClipRect16ToImage(page, out, Rect16(120, 0, 130, 20)));
  Rect16 inside(10, 10, 20, 20);
  EXPECT_TRUE(InflateRect16(page, inside, 2, 3));
  EXPECT_EQ(inside, Rect16(8, 7, 22, 23));
  Rect16 edge(95, 45, 99, 49);
  // The grown rectangle 93, 43, 101, 51 leaves the 100 by 50 page. It is cut and the result is
  // false, yet the rectangle has changed. ClipRect16ToImage differs: it gives true for a cut
  // rectangle and false when nothing is left.
  EXPECT_FALSE(InflateRect16(page, edge, 2, 2));
  EXPECT_EQ(edge, Rect16(93, 43, 100, 50));
}

}  // namespace
}  // namespace vuvoze
