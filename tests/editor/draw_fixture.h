#pragma once
// A one-staff score for the drawing tests, and pictures of what a drawer made of it.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRect>
#include <functional>

#include "editor/score_drawer.h"
#include "engraving.h"
#include "music_font.h"
#include "platform/gfx/draw_context.h"
#include "scene_score.h"

namespace vuvoze::test {

// Staves of 80 page units (a line spacing of 20) 220 apart, their records written through an
// engraver on row 1; pictures at half size unless a test says otherwise.
class DrawFixture : public ::testing::Test {
 protected:
  static constexpr int kLeft = 200, kTop = 300, kWidth = 1200;

  void SetUp() override {
    ASSERT_FALSE(LoadMusicFont().isEmpty()) << "the music font is fetched by scripts/setup";
    ASSERT_TRUE(score.ok());
    settings = CDrawSettings::Of(nullptr);
    settings.m_dwViewOptions = 0;
    settings.m_nController = 0;
  }
  // The system of `staves` staves (each in a brace group when two).
  void MakeStaves(int staves) {
    std::vector<uint16_t> groups(size_t(staves), 0);
    std::vector<StaffPlan> plans;
    for (int t = 0; t < staves; ++t)
      plans.push_back({Rect16(kLeft, kTop + 220 * t, kLeft + kWidth, kTop + 220 * t + kSceneStaffHeight)});
    ASSERT_TRUE(score.SetStaves(groups));
    ASSERT_TRUE(score.AddPage());
    ASSERT_TRUE(
        score.AddSystem(0, Rect16(kLeft, kTop, kLeft + kWidth, kTop + 220 * (staves - 1) + kSceneStaffHeight), plans));
    ASSERT_TRUE(score.Enter(1, 0, 0, 0));
  }
  Engraver Staff(int staff) {
    EXPECT_TRUE(score.Enter(1, 0, 0, staff));
    Engraver e(score, 1);
    return e;
  }
  SymbolRecord* Record(int offset) { return reinterpret_cast<SymbolRecord*>(score.At(1, offset)); }

  // A white image of the page at the zoom, on a device of `dpi` dots per inch, and what
  // `draw` painted on it through a drawer of the fixture's settings and `state`.
  QImage Picture(const CZoomRatio& zoom, const std::function<void(CScoreDrawer&)>& draw,
                 const DrawEditState& state = {}, bool printing = false, int dpi = 96) {
    QImage image(zoom.Scale(kLeft + kWidth + 200), zoom.Scale(kTop + 660), QImage::Format_RGB32);
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    image.fill(Qt::white);
    QPainter painter(&image);
    CDrawContext dc(&painter, printing);
    CScoreDrawer drawer(*score.context, dc, state, settings);
    draw(drawer);
    return image;
  }
  // The records of staff `staff` alone (no staff lines).
  QImage Records(int staff, const CZoomRatio& zoom = CZoomRatio(1, 2), const DrawEditState& state = {},
                 bool printing = false, int dpi = 96) {
    return Picture(
        zoom,
        [&](CScoreDrawer& drawer) {
          ASSERT_TRUE(score.Enter(1, 0, 0, staff));
          CStaffGeometry g;
          ASSERT_TRUE(score.context->GetStaffGeometry(1, &g, &zoom));
          drawer.DrawRecord(1, g);
        },
        state, printing, dpi);
  }
  CStaffGeometry Geometry(int staff, const CZoomRatio& zoom) {
    CStaffGeometry g;
    EXPECT_TRUE(score.Enter(2, 0, 0, staff));
    EXPECT_TRUE(score.context->GetStaffGeometry(2, &g, &zoom));
    return g;
  }

  SceneScore score;
  CDrawSettings settings;
};

inline bool IsInk(const QImage& image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 128;
}
// The dark pixels in the window.
inline int InkCount(const QImage& image, const QRect& window = {}) {
  const QRect w = window.isNull() ? image.rect() : window & image.rect();
  int n = 0;
  for (int y = w.top(); y <= w.bottom(); ++y)
    for (int x = w.left(); x <= w.right(); ++x) n += IsInk(image, x, y);
  return n;
}
// The box of the dark pixels in the window (null when there are none).
inline QRect InkBox(const QImage& image, const QRect& window) {
  QRect box;
  const QRect w = window & image.rect();
  for (int y = w.top(); y <= w.bottom(); ++y)
    for (int x = w.left(); x <= w.right(); ++x)
      if (IsInk(image, x, y)) box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace vuvoze::test
