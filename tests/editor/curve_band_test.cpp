// Curves: rounding that carries its error, a curve's y at an x, its hit test, the band's
// refusals, and ties and slurs drawn thinner and thicker with the staff.

#include <QImage>
#include <QPainter>

#include "draw_fixture.h"
#include "editor/curve_band.h"
#include "scorecontext/default_curve.h"

namespace vuvoze::test {
namespace {

TEST(Curves, RoundingCarriesItsErrorFromCallToCall) {
  double carried = 0;
  EXPECT_EQ(RoundToNearest(2.4, &carried), 2);
  EXPECT_NEAR(carried, -0.4, 1e-9);
  EXPECT_EQ(RoundToNearest(2.7, &carried), 2);  // 2.7 - 0.4 = 2.3
  EXPECT_NEAR(carried, -0.7, 1e-9);
  EXPECT_EQ(RoundToNearest(2.5, nullptr), 3);
  EXPECT_EQ(RoundToNearest(-1.2, nullptr), -1);
  EXPECT_EQ(SignOf(-3), -1);
  EXPECT_EQ(SignOf(0), 0);
  EXPECT_EQ(SignOf(0.5), 1);
}

TEST(Curves, YAtXAndHitTestFollowTheCurve) {
  Point p[4] = {{0, 100}, {}, {}, {400, 100}};
  ASSERT_EQ(CalcBezierControlPoints(p, kCurveRound), 1);
  // The arc rises between its ends (the apex lies above a left-to-right chord) and is
  // symmetric.
  const int middle = CurveYAtX(200, p, 1);
  EXPECT_LT(middle, 100);
  EXPECT_NEAR(CurveYAtX(100, p, 1), CurveYAtX(300, p, 1), 1);
  EXPECT_EQ(CurveYAtX(-50, p, 1), 100) << "an x outside the curve gives the first end's y";
  EXPECT_EQ(CurveYAtX(500, p, 1), 100);
  EXPECT_EQ(HitTestCurve({200, middle + 2}, p, 3), 1);
  EXPECT_EQ(HitTestCurve({200, middle + 10}, p, 3), 0);
  EXPECT_EQ(HitTestCurve({200, middle}, p, 0), 0) << "a tolerance below 1";
  const Point same[4] = {{5, 5}, {6, 0}, {7, 0}, {5, 5}};
  EXPECT_EQ(HitTestCurve({5, 5}, same, 3), 0);
  EXPECT_EQ(CurveYAtX(5, same, 1), 5);
}

TEST(Curves, ABandIsRefusedForCoincidingEndsOrNoThickness) {
  QImage image(50, 50, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  CDrawContext dc(&painter);
  const Point same[4] = {{10, 10}, {20, 0}, {30, 0}, {10, 10}};
  const Point curve[4] = {{5, 30}, {15, 10}, {35, 10}, {45, 30}};
  EXPECT_EQ(DrawCurveBand(&dc, same, 3, true, Qt::black), 0);
  EXPECT_EQ(DrawCurveBand(&dc, curve, 0, true, Qt::black), 0);
  EXPECT_EQ(DrawCurveBand(nullptr, curve, 3, true, Qt::black), 0);
  EXPECT_EQ(DrawCurveBand(&dc, nullptr, 3, true, Qt::black), 0);
  painter.end();
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255));
}

class TiesAndSlurs : public DrawFixture {};

TEST_F(TiesAndSlurs, ASlurIsThickerThanATieAndHairlinesAtTheSmallestUnit) {
  MakeStaves(2);
  // The same curve as a tie on one staff and a slur on the other.
  Staff(0).Tie({100, 100}, {500, 100}, true);
  Staff(1).Slur({100, 100}, {500, 100}, true, 9);
  auto thicknessAtMiddle = [](const QImage& image, const CStaffGeometry& g, const CZoomRatio& zoom) {
    int n = 0;
    for (int y = g.m_nDevTop; y < g.m_nDevTop + zoom.Scale(300); ++y)
      n += IsInk(image, g.m_nDevLeft + zoom.Scale(300), y);
    return n;
  };
  // With a unit of 4 pixels a slur is 6 pixels thick in its middle and a tie 3.
  const CZoomRatio larger(4, 3);
  ASSERT_EQ(Geometry(0, larger).m_nDevUnit, 4);
  EXPECT_NEAR(thicknessAtMiddle(Records(0, larger), Geometry(0, larger), larger), 3, 1);
  EXPECT_NEAR(thicknessAtMiddle(Records(1, larger), Geometry(1, larger), larger), 6, 1);
  // With a unit of 1 a slur is a hairline.
  const CZoomRatio third(1, 3);
  ASSERT_EQ(Geometry(1, third).m_nDevUnit, 1);
  EXPECT_NEAR(thicknessAtMiddle(Records(1, third), Geometry(1, third), third), 1, 1);
}

}  // namespace
}  // namespace vuvoze::test
