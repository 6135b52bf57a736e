// The window of one controller curve on its own (offscreen): what a stroke does in point and
// value mode, constraining, the value axis and linked panes; how scrolling, stretching a line
// of the value axis and zooming change what the plot shows; the tools the mouse picks with
// their cursors; the read-out of the mouse position; the colours of the active pane.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <vector>

#include "platform/gui/bars.h"
#include "platform/gui/frame.h"
#include "platform/gui/winapp.h"
#include "sequencer/controller_pane.h"

namespace vuvoze::test {
namespace {

// A bare pane 230 x 137 without scroll bars: value axis 30 pixels, plot 200 x 137 showing x
// 0-200, values 0-127.
struct BarePane {
  BarePane(bool pointMode, bool constrain = false) {
    pane.resize(230, 137);
    ControllerPaneFrame frame;
    frame.vScroll = frame.hScroll = false;
    frame.topMargin = 0;
    pane.SetFrame(frame);
    pane.SetRanges(0, 1000, 0, 127);
    pane.ResetValueView();
    pane.SetTimeWindow(30, 0, 200);
    ControllerPaneStyle style;
    style.pointMode = pointMode;
    style.constrain = constrain;
    pane.SetStyle(style);
    for (double x : {50.0, 100.0, 150.0}) pane.Points().AddPoint(x, 20, 0);
    pane.Points().m_bModified = false;
  }
  QPoint At(double x, int value) {
    int px, py;
    pane.ValueToPixel(x, value, &px, &py);
    return {px, py};
  }
  CGrCtPaneWnd pane;
};

TEST(ControllerPane, PointModeReplacesThePointsUnderAStrokeValueModeSetsThem) {
  BarePane point(true);
  point.pane.BeginStroke(point.At(40, 0));
  point.pane.EndStroke(point.At(160, 120));
  const auto& p = point.pane.Points().m_Points;
  ASSERT_GT(p.size(), 10u) << "one point per column where the value changes";
  for (size_t i = 1; i < p.size(); ++i) {
    EXPECT_GT(p[i].x, p[i - 1].x);
    EXPECT_NE(p[i].value, p[i - 1].value);
  }
  EXPECT_EQ(p.back().value, 120);
  // The stroke's points stay marked for whoever stores them after it; the next stroke's
  // points are the marked ones then.
  for (const GrCtPoint& q : p) EXPECT_NE(q.flags & kPointMarked, 0) << "drawn by the stroke";
  point.pane.BeginStroke(point.At(200, 30));
  point.pane.EndStroke(point.At(200, 30));
  int marked = 0;
  for (const GrCtPoint& q : p) marked += (q.flags & kPointMarked) != 0;
  EXPECT_EQ(marked, 1) << "only the point of the second stroke";

  // The same stroke in value mode keeps the three points and sets them along the line.
  BarePane value(false);
  value.pane.BeginStroke(value.At(40, 0));
  value.pane.EndStroke(value.At(160, 120));
  const auto& v = value.pane.Points().m_Points;
  ASSERT_EQ(v.size(), 3u);
  EXPECT_NEAR(v[0].value, 10, 1);
  EXPECT_NEAR(v[1].value, 60, 1);
  EXPECT_NEAR(v[2].value, 110, 1);
}

TEST(ControllerPane, ShiftInvertsConstrainingAndAPressOutsideDrawsNothing) {
  BarePane free(true, true);
  free.pane.BeginStroke(free.At(40, 10), true);
  free.pane.EndStroke(free.At(160, 110), true);
  EXPECT_EQ(free.pane.Points().m_Points.back().value, 110) << "Shift: the line follows the mouse";

  BarePane held(true, true);
  held.pane.BeginStroke(held.At(40, 10));
  held.pane.EndStroke(held.At(160, 110));
  EXPECT_EQ(held.pane.Points().m_Points.size(), 1u);
  EXPECT_EQ(held.pane.Points().m_Points[0].value, 10);

  BarePane outside(true);
  EXPECT_FALSE(outside.pane.BeginStroke({5, 50})) << "in the value axis";
  outside.pane.EndStroke({200, 50});
  EXPECT_EQ(outside.pane.Points().m_Points.size(), 3u);
}

TEST(ControllerPane, ValueAxisLabelsStandFifteenPixelsApart) {
  struct Case {
    double span;
    int height, step;
  };
  const Case cases[] = {{127, 200, 10}, {127, 1000, 2}, {127, 2000, 1}, {170, 120, 50}, {127, 10, 100}, {127, 0, 100}};
  for (const Case& c : cases) EXPECT_EQ(CGrCtPaneWnd::AxisStep(c.span, c.height), c.step) << c.span << "/" << c.height;
}

// One staff in two windows: its panes are linked, so that what a stroke drew in one is copied
// into the other; a pane that goes leaves no link behind.
TEST(ControllerPane, LinkedPanesTakeWhatAStrokeDrewAndForgetAPaneThatGoes) {
  BarePane a(true), b(true);
  auto c = std::make_unique<BarePane>(true);
  a.pane.LinkPane(b.pane);
  a.pane.LinkPane(b.pane);
  b.pane.LinkPane(a.pane);
  a.pane.LinkPane(a.pane);
  EXPECT_EQ(a.pane.LinkedPanes(), std::vector<CGrCtPaneWnd*>{&b.pane}) << "linked once, both ways";
  EXPECT_EQ(b.pane.LinkedPanes(), std::vector<CGrCtPaneWnd*>{&a.pane});
  c->pane.LinkPane(a.pane);

  a.pane.BeginStroke(a.At(40, 90));
  a.pane.EndStroke(a.At(160, 90));
  ASSERT_TRUE(a.pane.Points().m_bModified);
  a.pane.PropagateToLinked();
  for (BarePane* other : {&b, c.get()}) {
    const auto& mine = a.pane.Points().m_Points;
    const auto& theirs = other->pane.Points().m_Points;
    ASSERT_EQ(theirs.size(), mine.size());
    for (size_t i = 0; i < mine.size(); ++i) {
      EXPECT_EQ(theirs[i].x, mine[i].x);
      EXPECT_EQ(theirs[i].value, mine[i].value);
      EXPECT_EQ(theirs[i].flags & kPointMarked, 0) << "the stroke was drawn in the other pane";
    }
    EXPECT_FALSE(other->pane.Points().m_bModified) << "the pane that drew stores";
  }
  EXPECT_NE(a.pane.Points().m_Points.back().flags & kPointMarked, 0) << "the drawing pane keeps its marks";

  c.reset();
  EXPECT_EQ(a.pane.LinkedPanes(), std::vector<CGrCtPaneWnd*>{&b.pane}) << "the pane gone is unlinked";
  a.pane.PropagateToLinked();  // reaches only the pane that is left

  // A new pane of the staff takes what the first linked pane shows, not what it loaded.
  BarePane d(true);
  d.pane.CopyFromLinked();
  EXPECT_EQ(d.pane.Points().GetPoint(0).value, 20) << "nothing to take without a link";
  d.pane.LinkPane(b.pane);
  d.pane.LinkPane(a.pane);
  d.pane.CopyFromLinked();
  EXPECT_EQ(d.pane.Points().GetSize(), b.pane.Points().GetSize());
  EXPECT_EQ(d.pane.Points().GetPoint(0).value, b.pane.Points().GetPoint(0).value);
  b.pane.UnlinkPane(a.pane);
  EXPECT_EQ(a.pane.LinkedPanes(), std::vector<CGrCtPaneWnd*>{&d.pane});
  EXPECT_EQ(b.pane.LinkedPanes(), std::vector<CGrCtPaneWnd*>{&d.pane});
}

// A shown pane with both scroll bars and a 30-pixel value axis whose plot is 200 x 100
// pixels: values 0-127, x 0-1000, the scales set by the test before it is shown.
class ScaledPane : public ::testing::Test {
 protected:
  void Show(int vStep, double vUnits, double top, int hStep, double hUnits, double left, int plotHeight = 100) {
    ControllerPaneFrame frame;
    frame.topMargin = 0;
    pane.SetFrame(frame);
    pane.SetRanges(0, 1000, 0, 127);
    pane.SetVerticalScale(vStep, vUnits, top);
    pane.SetHorizontalScale(hStep, hUnits, left);
    pane.resize(30 + 200 + BarWidth(), plotHeight + BarHeight());
    pane.show();
    QApplication::processEvents();
    ASSERT_EQ(pane.PlotRect(), QRect(30, 0, 200, plotHeight));
  }
  int BarWidth() const { return pane.VerticalBar()->sizeHint().width(); }
  int BarHeight() const { return pane.HorizontalBar()->sizeHint().height(); }
  // The value the pixel row y of the plot stands for.
  int32_t ValueAtRow(int y) const {
    double x;
    int32_t value = -1;
    EXPECT_TRUE(pane.PixelToValue(pane.PlotRect().left(), y, &x, &value));
    return value;
  }

  CGrCtPaneWnd pane;
};

TEST_F(ScaledPane, TheScalesPlaceTheViewAndTheScrollBarsMoveIt) {
  // Half a value a pixel from 127 down; two x units a pixel from 100 on.
  Show(1, 0.5, 127, 1, 2, 100);
  EXPECT_DOUBLE_EQ(pane.ValueTo(), 127);
  EXPECT_DOUBLE_EQ(pane.ValueFrom(), 77);
  EXPECT_DOUBLE_EQ(pane.XFrom(), 100);
  EXPECT_DOUBLE_EQ(pane.XTo(), 500);
  EXPECT_EQ(ValueAtRow(pane.PlotRect().top()), 127);
  EXPECT_EQ(ValueAtRow(pane.PlotRect().bottom()), 77);

  // The vertical bar counts tenths with its top at the highest values: a line is a tenth of
  // the 50 values shown, a page the rest.
  QScrollBar& v = *pane.VerticalBar();
  ASSERT_TRUE(v.isEnabled());
  EXPECT_EQ(v.minimum(), 0);
  EXPECT_EQ(v.maximum(), 1270 - 500);
  EXPECT_EQ(v.value(), 0);
  EXPECT_EQ(v.singleStep(), 50);
  EXPECT_EQ(v.pageStep(), 450);
  const struct {
    QAbstractSlider::SliderAction action;
    double from;
  } steps[] = {{QAbstractSlider::SliderSingleStepAdd, 72},
               {QAbstractSlider::SliderPageStepAdd, 27},
               {QAbstractSlider::SliderSingleStepSub, 32},
               {QAbstractSlider::SliderToMaximum, 0},
               {QAbstractSlider::SliderToMinimum, 77}};
  for (const auto& s : steps) {
    v.triggerAction(s.action);
    EXPECT_DOUBLE_EQ(pane.ValueFrom(), s.from) << s.action;
    EXPECT_DOUBLE_EQ(pane.ValueTo() - pane.ValueFrom(), 50) << "the span stays";
    EXPECT_EQ(ValueAtRow(pane.PlotRect().bottom()), int(s.from));
  }

  // The horizontal bar: the left x in tenths.
  QScrollBar& h = *pane.HorizontalBar();
  ASSERT_TRUE(h.isEnabled());
  EXPECT_EQ(h.maximum(), 10000 - 4000);
  EXPECT_EQ(h.value(), 1000);
  h.setValue(3000);
  EXPECT_DOUBLE_EQ(pane.XFrom(), 300);
  EXPECT_DOUBLE_EQ(pane.XTo(), 700);
  int px, py;
  ASSERT_TRUE(pane.ValueToPixel(500, 100, &px, &py));
  EXPECT_EQ(px, 30 + 100) << "x 500 halfway across";

  // A taller pane keeps the scale and the top: it shows lower values too.
  pane.resize(pane.width(), 140 + BarHeight());
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(pane.ValueTo(), 127);
  EXPECT_DOUBLE_EQ(pane.ValueFrom(), 57);
}

TEST_F(ScaledPane, TheWholeRangeShownLeavesTheBarsDisabled) {
  Show(1, 100, 127, 1, 100, 0);
  EXPECT_DOUBLE_EQ(pane.ValueFrom(), 0);
  EXPECT_DOUBLE_EQ(pane.ValueTo(), 127);
  EXPECT_DOUBLE_EQ(pane.XTo(), 1000) << "limited to the range";
  EXPECT_FALSE(pane.VerticalBar()->isEnabled());
  EXPECT_FALSE(pane.HorizontalBar()->isEnabled());
}

TEST_F(ScaledPane, DraggingALineOfTheValueAxisStretchesTheScaleFromTheBottom) {
  Show(1, 100, 127, 1, 100, 0, 137);
  pane.repaint();  // the axis' lines are known once drawn
  const int bottom = pane.PlotRect().bottom();
  ASSERT_FALSE(pane.AxisLines().empty());
  // The line nearest 50 pixels above the bottom, dragged to twice its height.
  int line = pane.AxisLines().front();
  for (int y : pane.AxisLines())
    if (std::abs(bottom - y - 50) < std::abs(bottom - line - 50)) line = y;
  const int32_t value = ValueAtRow(line);
  const double units = pane.VerticalUnitsPerStep();

  QTest::mouseMove(&pane, QPoint(pane.PlotRect().left() + 20, 60));
  EXPECT_EQ(pane.Tool(), CGrCtPaneWnd::kToolDraw);
  EXPECT_EQ(pane.cursor().shape(), Qt::BitmapCursor) << "the pencil over the plot";
  QTest::mouseMove(&pane, QPoint(10, line + 30 < bottom ? line + 30 : line - 30));
  EXPECT_EQ(pane.cursor().shape(), Qt::ArrowCursor) << "the margin off the lines";
  QTest::mouseMove(&pane, QPoint(10, line));
  EXPECT_EQ(pane.Tool(), CGrCtPaneWnd::kToolAxis);
  EXPECT_EQ(pane.cursor().shape(), Qt::SizeVerCursor);
  const int target = bottom - 2 * (bottom - line);
  QTest::mousePress(&pane, Qt::LeftButton, {}, QPoint(10, line));
  QTest::mouseMove(&pane, QPoint(10, target));
  QTest::mouseRelease(&pane, Qt::LeftButton, {}, QPoint(10, target));
  EXPECT_DOUBLE_EQ(pane.VerticalUnitsPerStep(), units / 2);
  EXPECT_DOUBLE_EQ(pane.ValueFrom(), 0) << "the bottom stays";
  EXPECT_NEAR(pane.ValueTo(), 127.0 / 2, 1);
  EXPECT_NEAR(ValueAtRow(target), value, 1) << "the dragged line's value went with it";
  EXPECT_TRUE(pane.VerticalBar()->isEnabled()) << "half the range shows: it scrolls";
}

TEST_F(ScaledPane, TheZoomToolZoomsTheValueAxisAroundTheClickedValue) {
  Show(1, 100, 127, 1, 100, 0);
  pane.SetTool(CGrCtPaneWnd::kToolZoom);
  EXPECT_EQ(pane.cursor().shape(), Qt::BitmapCursor) << "the magnifier";
  int px, py;
  pane.ValueToPixel(300, 60, &px, &py);
  const int32_t clicked = ValueAtRow(py);
  QTest::mouseClick(&pane, Qt::LeftButton, {}, QPoint(px, py));
  EXPECT_NEAR(pane.ValueTo() - pane.ValueFrom(), 63.5, 1e-9);
  EXPECT_NEAR((pane.ValueTo() + pane.ValueFrom()) / 2, clicked, 1e-9) << "around the clicked value";
  EXPECT_DOUBLE_EQ(pane.XTo() - pane.XFrom(), 1000) << "the x axis keeps its scale";
  EXPECT_TRUE(pane.Points().m_Points.empty()) << "zooming draws nothing";
  QTest::mouseClick(&pane, Qt::RightButton, {}, QPoint(px, py));
  EXPECT_DOUBLE_EQ(pane.ValueFrom(), 0) << "out again, kept inside the range";
  EXPECT_DOUBLE_EQ(pane.ValueTo(), 127);
  // In, until a step of the plot would show less than a hundredth of a value.
  for (int i = 0; i < 10; ++i) QTest::mouseClick(&pane, Qt::LeftButton, {}, QPoint(px, py));
  EXPECT_NEAR(pane.ValueTo() - pane.ValueFrom(), 127.0 / 64, 1e-9);
  // Zoom by a factor of about 1 does nothing.
  const double from = pane.ValueFrom();
  pane.Zoom(1.0005, 1.0005, 500, 60);
  EXPECT_DOUBLE_EQ(pane.ValueFrom(), from);
  // Back to drawing: a click draws.
  pane.SetTool(CGrCtPaneWnd::kToolDraw);
  QTest::mouseClick(&pane, Qt::LeftButton, {}, QPoint(px, py));
  EXPECT_FALSE(pane.Points().m_Points.empty());
}

TEST(ControllerPaneSize, AnAutomaticPointSizeFollowsTheSmallerSide) {
  const struct {
    int width, height, size;
  } cases[] = {{300, 20, 2}, {300, 29, 2}, {300, 35, 3}, {300, 45, 4}, {300, 200, 4}, {25, 300, 2}};
  for (const auto& c : cases) {
    CGrCtPaneWnd pane;
    ControllerPaneFrame frame;
    frame.vScroll = frame.hScroll = false;
    pane.SetFrame(frame);
    ControllerPaneStyle style;
    style.autoPointSize = true;
    pane.SetStyle(style);
    pane.resize(c.width, c.height);
    pane.show();
    QApplication::processEvents();
    EXPECT_EQ(pane.PointRadius(), c.size) << c.width << " x " << c.height;
    EXPECT_EQ(pane.PenWidth(), c.size);
  }
  CGrCtPaneWnd fixed;
  fixed.resize(300, 300);
  fixed.show();
  QApplication::processEvents();
  EXPECT_EQ(fixed.PointRadius(), 2) << "without it, the pane's own size";
  EXPECT_EQ(fixed.PenWidth(), 4);
}

TEST(ControllerPaneColours, TheActivePaneShowsItsActiveColoursWhileHighlighting) {
  BarePane bare(true);
  CGrCtPaneWnd& pane = bare.pane;
  pane.SetColors(0, {Qt::gray, Qt::blue, Qt::black, Qt::white, QColor(10, 20, 30), Qt::red});
  pane.SetColors(1, {Qt::gray, Qt::blue, Qt::black, Qt::white, QColor(200, 210, 220), Qt::red});
  // What the pane paints (the image it keeps between paints) against a fresh image of it.
  const auto plotColour = [&] {
    const QPoint at = pane.PlotRect().center() + QPoint(0, -40);
    const QColor painted = pane.grab().toImage().pixelColor(at);
    EXPECT_EQ(painted, pane.RenderImage().pixelColor(at)) << "the kept image is out of date";
    return painted;
  };
  EXPECT_EQ(plotColour(), QColor(10, 20, 30)) << "inactive";
  pane.Activate();
  EXPECT_TRUE(pane.IsActive());
  EXPECT_EQ(plotColour(), QColor(200, 210, 220)) << "active, highlighting";
  pane.SetDisplayMode(false);
  EXPECT_EQ(plotColour(), QColor(10, 20, 30)) << "active without highlighting";
  pane.SetDisplayMode(true);
  pane.Deactivate();
  EXPECT_EQ(plotColour(), QColor(10, 20, 30));
}

// A pane that records what it was asked to show.
class ReadOutPane : public CGrCtPaneWnd {
 public:
  struct Shown {
    bool insideX;
    double x;
    bool insideY;
    int32_t value;
  };
  std::vector<Shown> shown;

 protected:
  bool ShowValueAt(bool insideX, double x, bool insideY, int32_t value) override {
    if (!CGrCtPaneWnd::ShowValueAt(insideX, x, insideY, value)) return false;
    shown.push_back({insideX, x, insideY, value});
    return true;
  }
};

TEST(ControllerPaneReadOut, EveryMoveToANewPointShowsItClampedIntoThePlot) {
  ReadOutPane pane;
  ControllerPaneFrame frame;
  frame.vScroll = frame.hScroll = false;
  frame.topMargin = 0;
  pane.SetFrame(frame);
  pane.SetRanges(0, 1000, 0, 127);
  pane.resize(230, 128);
  pane.show();
  QApplication::processEvents();
  pane.ResetValueView();
  pane.SetTimeWindow(30, 0, 199);
  QTest::mouseMove(&pane, QPoint(130, 27));
  QTest::mouseMove(&pane, QPoint(130, 27));  // the same point again: nothing new
  QTest::mouseMove(&pane, QPoint(5, 27));    // over the axis: x clamped to the plot's left
  ASSERT_EQ(pane.shown.size(), 2u);
  EXPECT_TRUE(pane.shown[0].insideX && pane.shown[0].insideY);
  EXPECT_DOUBLE_EQ(pane.shown[0].x, 100);
  EXPECT_EQ(pane.shown[0].value, 100);
  EXPECT_FALSE(pane.shown[1].insideX);
  EXPECT_TRUE(pane.shown[1].insideY);
  EXPECT_DOUBLE_EQ(pane.shown[1].x, 0);
}

}  // namespace
}  // namespace vuvoze::test
