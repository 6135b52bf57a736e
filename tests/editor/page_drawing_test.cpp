// Pages drawn: the staff lines of every system land where the staff geometry puts them.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "editor/score_drawer.h"
#include "music_font.h"
#include "platform/gfx/draw_context.h"
#include "scene_score.h"

namespace vuvoze::test {
namespace {

// Mid-grey is the limit, so a line's antialiased pixels count as ink only when they are more dark
// than light.
bool IsInk(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// Draws the page through cursor row 1, then asks for each staff's geometry through row 2 at the
// same zoom and looks for ink on the rows it gives. The first staff runs from 400 to 480 on the
// page, so at 1/2 its five lines are expected on device rows 200, 210, 220, 230 and 240.
TEST(PageDrawing, StaffLinesOfEverySystemLandOnTheGeometrysRows) {
  ASSERT_FALSE(LoadMusicFont().isEmpty());
  SceneScore score;
  ASSERT_TRUE(score.ok());
  ASSERT_TRUE(score.SetStaves({0, 0}));
  ASSERT_TRUE(score.AddPage());
  ASSERT_TRUE(
      score.AddSystem(0, Rect16(200, 400, 2400, 700), {{Rect16(200, 400, 2400, 480)}, {Rect16(200, 620, 2400, 700)}}));
  ASSERT_TRUE(score.AddSystem(0, Rect16(200, 1000, 2400, 1300),
                              {{Rect16(200, 1000, 2400, 1080)}, {Rect16(200, 1220, 2400, 1300)}}));
  const CZoomRatio zoom(1, 2);
  QImage image(1275, 1650, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    CDrawContext dc(&painter);
    CDrawSettings settings = CDrawSettings::Of(nullptr);
    settings.m_dwViewOptions = 0;
    CScoreDrawer drawer(*score.context, dc, {}, settings);
    // Row 1 must stand on the page first, since DrawPage is told only the row, not the page.
    ASSERT_TRUE(score.Enter(1, 0, 0, 0));
    EXPECT_TRUE(drawer.DrawPage(1, zoom, false));
  }
  for (int system = 0; system < 2; ++system)
    for (int staff = 0; staff < 2; ++staff) {
      ASSERT_TRUE(score.Enter(2, 0, system, staff));
      CStaffGeometry g;
      ASSERT_TRUE(score.context->GetStaffGeometry(2, &g, &zoom));
      const int x = g.m_nDevLeft + g.m_nDevWidth / 2;
      for (int line = 0; line < 5; ++line) {
        const int y = g.m_nDevTop + line * g.m_nDevSpacing;
        EXPECT_TRUE(IsInk(image, x, y)) << "system " << system << " staff " << staff << " line " << line;
        // The fifth line has no space of the staff below it, so only four gaps are checked, each
        // halfway between two lines.
        if (line < 4) {
          EXPECT_FALSE(IsInk(image, x, y + g.m_nDevSpacing / 2)) << "the space below line " << line;
        }
      }
      EXPECT_FALSE(IsInk(image, g.m_nDevLeft - 3, g.m_nDevTop + g.m_nDevSpacing)) << "nothing left of the staff";
    }
}

}  // namespace
}  // namespace vuvoze::test

namespace vuvoze::test {
namespace {

TEST(PageHeading, TheTitleLineNamesThePartOfAScoreOfSeveral) {
  struct Case {
    bool shown, multiPart;
    const char* name;
    int part;
    const char* line;
  };
  const Case cases[] = {
      {true, false, "Flute", 0, "Sonatina"},         // one part: the title alone
      {true, true, "", 1, "Sonatina - Part 2"},      // several, no name: the part's number
      {true, true, "Flute", 1, "Sonatina - Flute"},  // several, named
      {false, true, "Flute", 1, ""},                 // the title not shown
  };
  // The part index counts from zero, which is why index 1 without a name reads "Part 2".
  for (const Case& c : cases) EXPECT_EQ(PageTitleLine("Sonatina", c.shown, c.multiPart, c.name, c.part), c.line);
}

TEST(PageHeading, PageNumbersFollowTheirMode) {
  EXPECT_TRUE(PageNumberShown(0, 0));
  EXPECT_TRUE(PageNumberShown(0x08, 3));  // the place bits do not matter
  EXPECT_FALSE(PageNumberShown(1, 0)) << "mode 1: not on a part's first page";
  EXPECT_TRUE(PageNumberShown(1, 1));
  // Page index 1 is not a part's first page, so what hides the number here is mode 2 and not the
  // rule of mode 1.
  EXPECT_FALSE(PageNumberShown(2, 1));
}

// One page with two systems of two named staves, the second system 600 page units below the first.
// The staves start at x = 400, which is 200 at half size and leaves device columns 0 to 199 for
// the labels.
class PageLabels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(LoadMusicFont().isEmpty());
    ASSERT_TRUE(score.ok());
    ASSERT_TRUE(score.SetStaves({0, 0}));
    score.SetStaffName(0, "Violin", "Vl.");
    score.SetStaffName(1, "Viola", "Va.");
    ASSERT_TRUE(score.AddPage());
    for (int s = 0; s < 2; ++s)
      ASSERT_TRUE(score.AddSystem(
          0, Rect16(400, 400 + 600 * s, 2400, 700 + 600 * s),
          {{Rect16(400, 400 + 600 * s, 2400, 480 + 600 * s)}, {Rect16(400, 620 + 600 * s, 2400, 700 + 600 * s)}}));
  }
  // The labels of system s alone, in mode `mode`, at half size; the ink left of the staves.
  int LabelInk(int system, int mode) {
    QImage image(1300, 1700, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      CDrawContext dc(&painter);
      CDrawSettings settings = CDrawSettings::Of(nullptr);
      // Replaces the whole option word, so the label mode is the only view option that can be set.
      settings.m_dwViewOptions = uint32_t(mode) << kViewLabelModeShift;
      CScoreDrawer drawer(*score.context, dc, {}, settings);
      // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
      // returns a value.
      EXPECT_TRUE(score.Enter(1, 0, system, 0));
      drawer.DrawStaffLabels(1, CZoomRatio(1, 2));
    }
    return InkIn(image, QRect(0, 0, 200, 1700));
  }
  static int InkIn(const QImage& image, const QRect& r) {
    int n = 0;
    // QRect's right and bottom are the last pixels inside it, hence the inclusive bounds: a width
    // of 200 from 0 ends at column 199.
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += qGray(image.pixel(x, y)) < 128;
    return n;
  }
  SceneScore score;
};

// The lower limits are loose because the ink depends on the text font, while a system without
// labels must leave exactly none.
TEST_F(PageLabels, FullNamesOnlyOnAPartsFirstSystemShortNamesAfter) {
  EXPECT_GT(LabelInk(0, 2), 50) << "the first system shows the names";
  EXPECT_EQ(LabelInk(1, 2), 0) << "mode 2 shows nothing on later systems";
  EXPECT_GT(LabelInk(1, 3), 30) << "mode 3 shows the short names there";
  EXPECT_EQ(LabelInk(1, 0), 0);
}

TEST_F(PageLabels, APartLaidOutAsItsScannedPageHasNoPartNameWidth) {
  ASSERT_TRUE(score.Enter(1, 0, 0, 0));
  // Shows that the names do have a width while the flag is clear, so the zero below can only come
  // from setting it.
  EXPECT_GT(MeasurePartNameWidth(*score.context, 1, nullptr), 0);
  score.header->m_aRow[1].m_pPart->m_bFlags |= 0x08;
  EXPECT_EQ(MeasurePartNameWidth(*score.context, 1, nullptr), 0);
}

// Grey for other staves and a default colour that isn't black are both set, and row 0 stands on
// another staff, so either setting would show if row 3 obeyed it.
TEST_F(PageLabels, AStaffDrawnOnRowThreeIsBlackWhateverTheColours) {
  QImage image(1300, 600, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    CDrawContext dc(&painter);
    CDrawSettings settings = CDrawSettings::Of(nullptr);
    settings.m_dwViewOptions = kViewGreyOtherStaves;
    settings.m_crDefault = 0x0000FF;
    CScoreDrawer drawer(*score.context, dc, {}, settings);
    ASSERT_TRUE(score.Enter(0, 0, 1, 1));  // the editing row elsewhere
    ASSERT_TRUE(score.Enter(3, 0, 0, 0));
    ASSERT_TRUE(drawer.DrawStaffLines(3, CZoomRatio(1, 2), 0, false, false, 0, 0));
  }
  // The top line of the first staff: page y 400 halved is 200, and x = 600 lies midway between its
  // ends at 200 and 1200.
  EXPECT_EQ(image.pixel(600, 200), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace vuvoze::test
