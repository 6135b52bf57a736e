// The selection tracker: hit tests by edge and corner, drags, and exclusive-or drawing.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/gui/selection_tracker.h"

namespace vuvoze {
namespace {

TEST(SelectionTracker, HitTestFindsEdgesCornersAndTheInside) {
  CSelectionTracker t(Rect{100, 100, 200, 200});
  struct Case {
    int x, y, type;
  };
  // A hit reaches further inside an edge than the corners suggest: with the top at 100, y = 115
  // still takes the top edge and 116 is already the inside. Outside, 10 away still hits and 19
  // does not. Where two edges' bands meet, as at (95, 95), the corner wins over either edge.
  const Case cases[] = {
      {150, 150, CSelectionTracker::kMove},
      {209, 150, CSelectionTracker::kRight},
      {219, 150, 0},
      {91, 150, CSelectionTracker::kLeft},
      {150, 90, CSelectionTracker::kTop},
      {150, 210, CSelectionTracker::kBottom},
      {95, 95, CSelectionTracker::kTopLeft},
      {205, 205, CSelectionTracker::kBottomRight},
      {205, 95, CSelectionTracker::kTopRight},
      {95, 205, CSelectionTracker::kBottomLeft},
      {190, 150, CSelectionTracker::kRight},
      {150, 116, CSelectionTracker::kMove},
      {150, 115, CSelectionTracker::kTop},
      {150, 300, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(t.HitTest(c.x, c.y), c.type) << c.x << "," << c.y;
  EXPECT_EQ(CSelectionTracker().HitTest(0, 0), 0);  // an empty rectangle is never hit
  // The point (0, 0) lies far outside the rectangle, so only the type given to Begin can produce
  // this answer: during a drag, position no longer counts.
  t.Begin(150, 150, nullptr, CSelectionTracker::kMove);
  EXPECT_EQ(t.HitTest(0, 0), CSelectionTracker::kMove);  // the drag in progress
}

TEST(SelectionTracker, DragsMoveWhatTheirTypeSays) {
  struct Case {
    int type;
    Rect after;  // from 100,100-200,200, the pointer going from (150,150) to (160,170)
  };
  // A move shifts all four sides by the pointer's travel, 10 and 20. A dragged edge goes to the
  // pointer itself: left becomes 160, not 110.
  const Case cases[] = {
      {CSelectionTracker::kMove, {110, 120, 210, 220}},        {CSelectionTracker::kLeft, {160, 100, 200, 200}},
      {CSelectionTracker::kRight, {100, 100, 160, 200}},       {CSelectionTracker::kTop, {100, 170, 200, 200}},
      {CSelectionTracker::kBottom, {100, 100, 200, 170}},      {CSelectionTracker::kTopLeft, {160, 170, 200, 200}},
      {CSelectionTracker::kBottomRight, {100, 100, 160, 170}}, {CSelectionTracker::kTopRight, {100, 170, 160, 200}},
      {CSelectionTracker::kBottomLeft, {160, 100, 200, 170}},  {CSelectionTracker::kNewRect, {150, 150, 160, 170}},
      {CSelectionTracker::kLine, {150, 150, 160, 170}},
  };
  for (const Case& c : cases) {
    // Each row needs its own tracker, because MoveTo changes the rectangle and the drag is never
    // ended.
    CSelectionTracker t(Rect{100, 100, 200, 200});
    t.Begin(150, 150, nullptr, c.type);
    t.MoveTo(160, 170);
    EXPECT_EQ(t.m_rect.left, c.after.left) << c.type;
    EXPECT_EQ(t.m_rect.top, c.after.top) << c.type;
    EXPECT_EQ(t.m_rect.right, c.after.right) << c.type;
    EXPECT_EQ(t.m_rect.bottom, c.after.bottom) << c.type;
  }
}

TEST(SelectionTracker, ANewRectangleDraggedUpAndLeftIsNormalisedAtTheEnd) {
  CSelectionTracker t;
  // With type 0 and nothing hit, a new rectangle starts at the point and is dragged by its
  // bottom-right corner, so left and top stay at 300.
  EXPECT_EQ(t.Begin(300, 300, nullptr, 0), CSelectionTracker::kBottomRight);
  t.MoveTo(250, 200);
  EXPECT_LT(t.m_rect.right, t.m_rect.left);  // still inverted while dragging
  EXPECT_EQ(t.End(true), 1);
  EXPECT_EQ(t.m_rect.left, 250);
  EXPECT_EQ(t.m_rect.top, 200);
  EXPECT_EQ(t.m_rect.right, 300);
  EXPECT_EQ(t.m_rect.bottom, 300);
  // The type must return to 0, or HitTest would go on answering with the finished drag.
  EXPECT_EQ(t.m_nType, 0);
  // A rectangle of zero width collapses to its top-left corner.
  t.Begin(40, 90, nullptr, 0);
  t.MoveTo(40, 10);
  // The height of 80 does not save it: one zero side is enough for End to return 0.
  EXPECT_EQ(t.End(true), 0);
  EXPECT_EQ(t.m_rect.left, 40);
  EXPECT_EQ(t.m_rect.top, 10);
  EXPECT_EQ(t.m_rect.right, 40);
  EXPECT_EQ(t.m_rect.bottom, 10);
}

TEST(SelectionTracker, DrawingTheFrameTwiceLeavesThePictureAsItWas) {
  QImage image(120, 120, QImage::Format_RGB32);
  image.fill(QColor(200, 180, 40));
  // The black diagonal crosses the frame, so restoring the picture has to work pixel by pixel, not
  // by refilling one colour.
  for (int i = 0; i < 120; ++i) image.setPixel(i, i, qRgb(0, 0, 0));
  const QImage before = image.copy();
  CSelectionTracker t(Rect{10, 20, 90, 100});
  {
    QPainter p(&image);
    t.DrawFrame(p);
  }
  EXPECT_NE(image, before);
  EXPECT_EQ(image.pixel(10, 50), qRgb(255 - 200, 255 - 180, 255 - 40));  // the left edge, inverted
  // The right side is exclusive: for right = 90 the last column drawn is 89.
  EXPECT_EQ(image.pixel(89, 50), qRgb(255 - 200, 255 - 180, 255 - 40));  // the right edge
  EXPECT_EQ(image.pixel(50, 50), qRgb(0, 0, 0));                         // inside untouched
  {
    QPainter p(&image);
    t.DrawFrame(p);
  }
  EXPECT_EQ(image, before);
  // With a clip rectangle only the edges within it (grown by 1) are drawn.
  const Rect clip{0, 0, 50, 60};
  {
    QPainter p(&image);
    t.DrawFrame(p, &clip);
  }
  EXPECT_NE(image.pixel(10, 50), before.pixel(10, 50));
  EXPECT_EQ(image.pixel(89, 50), before.pixel(89, 50));
  // Column 50 is just past the clip's exclusive right side and is reached only through the growth
  // by 1.
  EXPECT_NE(image.pixel(50, 20), before.pixel(50, 20));
  EXPECT_EQ(image.pixel(60, 20), before.pixel(60, 20));
  // The drag frame erases its old place as it draws the new one.
  image = before.copy();
  CSelectionTracker drag(Rect{30, 30, 80, 80});
  {
    QPainter p(&image);
    drag.DrawDragRect(p, nullptr);
    // The old place is copied before m_rect changes, since the next call needs both.
    const Rect old = drag.m_rect;
    drag.m_rect = {40, 40, 90, 90};
    drag.DrawDragRect(p, &old);
    // Drawing once more at the unchanged place inverts the frame away.
    drag.DrawDragRect(p, nullptr);
  }
  EXPECT_EQ(image, before);
}

}  // namespace
}  // namespace vuvoze
