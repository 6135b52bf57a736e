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

bool IsInk(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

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
    CDrawSettings settings = CDrawSettings::Current();
    settings.m_dwViewOptions = 0;
    CScoreDrawer drawer(*score.context, dc, {}, settings);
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
        if (line < 4) {
          EXPECT_FALSE(IsInk(image, x, y + g.m_nDevSpacing / 2)) << "the space below line " << line;
        }
      }
      EXPECT_FALSE(IsInk(image, g.m_nDevLeft - 3, g.m_nDevTop + g.m_nDevSpacing)) << "nothing left of the staff";
    }
}

}  // namespace
}  // namespace vuvoze::test
