// The ledger-line feedback of note entry: strokes from the staff out to the pointer's line,
// erased again when the pointer moves on, on an image of the view.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <vector>

#include "editor/ledger_feedback.h"
#include "notation/staff_geometry.h"
#include "platform/gfx/device_units.h"
#include "platform/gfx/draw_context.h"

namespace vuvoze::test {
namespace {

class LedgerFeedback : public ::testing::Test {
 protected:
  void SetUp() override {
    // A five-line staff 40 device units high (spacing 10) from (100, 200), 400 wide.
    g.m_nDevLeft = 100;
    g.m_nDevTop = 200;
    g.m_nDevWidth = 400;
    g.m_nDevHeight = 40;
    g.m_nDevSpacing = 10;
    g.m_nLines = 5;
    g.m_nSpaces = 4;
    image.fill(Qt::white);
  }
  int Draw(Point page, int dx = 0, int dy = 0) {
    QPainter painter(&image);
    CDrawContext dc(&painter);
    return feedback.Draw(&dc, &page, &g, dx, dy);
  }
  bool Black(int x, int y) const { return image.pixelColor(x, y) == QColor(Qt::black); }
  // The rows of column x that are black.
  std::vector<int> BlackRows(int x) const {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
      if (Black(x, y)) rows.push_back(y);
    return rows;
  }

  CStaffGeometry g;
  QImage image{700, 400, QImage::Format_RGB32};
  CLedgerFeedback feedback;
};

TEST_F(LedgerFeedback, StrokesReachThePointerAndMoveWithIt) {
  // Three spacings above the top line: three strokes, each two spacings wide about x.
  ASSERT_EQ(Draw({300, 170}), 1);
  EXPECT_EQ(BlackRows(300), (std::vector<int>{170, 180, 190}));
  EXPECT_TRUE(Black(290, 190));
  EXPECT_TRUE(Black(309, 190));
  EXPECT_FALSE(Black(289, 190));
  EXPECT_FALSE(Black(310, 190));

  // Below the staff, between the first and second ledger line: strokes from a spacing below
  // the bottom line while above y + spacing; the old strokes are gone.
  ASSERT_EQ(Draw({350, 255}), 1);
  EXPECT_TRUE(BlackRows(300).empty());
  EXPECT_EQ(BlackRows(350), (std::vector<int>{250, 260}));

  // The same position again leaves its strokes.
  ASSERT_EQ(Draw({350, 255}), 1);
  EXPECT_EQ(BlackRows(350), (std::vector<int>{250, 260}));

  // Over the staff nothing is needed; beside it (x outside the staff) nothing is drawn.
  ASSERT_EQ(Draw({350, 220}), 1);
  EXPECT_TRUE(BlackRows(350).empty());
  ASSERT_EQ(Draw({50, 170}), 1);
  EXPECT_TRUE(BlackRows(50).empty());
  // Too far above: more than a staff height and a spacing.
  ASSERT_EQ(Draw({300, 149}), 1);
  EXPECT_TRUE(BlackRows(300).empty());
}

TEST_F(LedgerFeedback, ZoomOffsetEntryStavesAndMissingArguments) {
  const CZoomRatio half(1, 2);
  g.m_pZoom = &half;
  ASSERT_EQ(Draw({600, 340}, 5, 7), 1);  // device (300, 170)
  EXPECT_EQ(BlackRows(305), (std::vector<int>{177, 187, 197}));
  g.m_pZoom = nullptr;

  g.m_bEntryFlag = true;
  image.fill(Qt::white);
  feedback.Clear();
  ASSERT_EQ(Draw({300, 170}), 1);
  EXPECT_TRUE(BlackRows(300).empty());
  ASSERT_TRUE(feedback.Current().has_value());
  EXPECT_EQ(feedback.Current()->y, 170);

  QPainter painter(&image);
  CDrawContext dc(&painter);
  Point p{300, 170};
  EXPECT_EQ(feedback.Draw(nullptr, &p, &g, 0, 0), 0);
  EXPECT_FALSE(feedback.Current().has_value());
  EXPECT_EQ(feedback.Draw(&dc, nullptr, &g, 0, 0), 0);
  EXPECT_EQ(feedback.Draw(&dc, &p, nullptr, 0, 0), 0);
}

}  // namespace
}  // namespace vuvoze::test
