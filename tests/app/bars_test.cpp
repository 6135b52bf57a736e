// The bars with classes of their own: the line-width box, the voice and pen buttons, the
// status bar's clickable panes, and the main tool bar's cleaned-up separators.

#include <QImage>
#include <QMenu>
#include <QPainter>

#include "app/app_fixture.h"
#include "app/main_bars.h"
#include "app/mainframe.h"
#include "app/settings.h"
#include "platform/gfx/draw_context.h"
#include "platform/gui/doctemplate.h"

namespace vuvoze::test {
namespace {

// Rows of x = 40 that are black in a drawn item: the sample bar's thickness.
int BlackRows(const QImage& image, int x) {
  int rows = 0;
  for (int y = 0; y < image.height(); ++y)
    if (image.pixelColor(x, y) == QColor(Qt::black)) ++rows;
  return rows;
}

TEST(LineWidthCombo, ItemsAreTheWidthsAndTheSampleBarStopsAtTenPixels) {
  CLineWidthCombo combo;
  std::vector<int> widths;
  for (int i = 0; i < combo.count(); ++i) widths.push_back(combo.WidthAt(i));
  EXPECT_EQ(widths, (std::vector<int>{1, 2, 3, 4, 5, 7, 10, 15, 20, 30, 50}));

  struct Case {
    int width, rows;
  };
  for (Case c : {Case{50, 10}, Case{3, 3}, Case{1, 1}, Case{10, 10}, Case{0, 0}}) {
    QImage image(100, 16, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
      QPainter p(&image);
      CLineWidthCombo::DrawItem(p, image.rect(), c.width, false, false);
    }
    EXPECT_EQ(BlackRows(image, 40), c.rows) << "width " << c.width;
    // The bar runs from 7 pixels in to 21 pixels short of the right edge.
    if (c.width > 0) {
      EXPECT_EQ(image.pixelColor(6, 8), image.pixelColor(2, 8));
      EXPECT_EQ(image.pixelColor(7, 8), QColor(Qt::black));
      EXPECT_EQ(image.pixelColor(100 - 1 - 21, 8), QColor(Qt::black));
      EXPECT_NE(image.pixelColor(100 - 21, 8), QColor(Qt::black));
    }
  }
}

bool HasColour(const QImage& image, QColor colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).rgb() == colour.rgb()) return true;
  return false;
}

using MainBarsTest = AppTest;

TEST_F(MainBarsTest, VoiceButtonsShowTheColourOfTheVoice) {
  ASSERT_TRUE(Start());
  CToolBar& bar = *Frame().VezBar();
  // Distinct colours for "all voices" (offset 68) and voice 2 (offset 76).
  g_VezViewSettings.SetDword(68, 0x00123456);
  g_VezViewSettings.SetDword(76, 0x00654321);
  CMainToolBar::ShowVoiceState(bar, 5, false);
  QImage all = CMainToolBar::ButtonImage(bar, ID_VOICE_COLOR);
  EXPECT_TRUE(HasColour(all, ColorFromRef(0x00123456)));
  EXPECT_FALSE(HasColour(all, ColorFromRef(0x00654321)));
  CMainToolBar::ShowVoiceState(bar, 2, true);
  EXPECT_TRUE(HasColour(CMainToolBar::ButtonImage(bar, ID_VOICE_COLOR), ColorFromRef(0x00654321)));
  EXPECT_TRUE(HasColour(CMainToolBar::ButtonImage(bar, ID_VOICE_VISIBILITY), QColor(Qt::red)));
  CMainToolBar::ShowVoiceState(bar, 2, false);
  EXPECT_FALSE(HasColour(CMainToolBar::ButtonImage(bar, ID_VOICE_VISIBILITY), QColor(Qt::red)));
  // A bar without the voice buttons is left alone.
  QImage before = CMainToolBar::ButtonImage(*Frame().MainBar(), 57600);
  CMainToolBar::ShowVoiceState(*Frame().MainBar(), 1, true);
  EXPECT_EQ(CMainToolBar::ButtonImage(*Frame().MainBar(), 57600), before);
}

TEST_F(MainBarsTest, PenButtonShowsThePenColourAndTheWidthBoxTakesButtonTwelve) {
  ASSERT_TRUE(Start());
  CImageToolBar& bar = *Frame().ImageBar();
  CMainToolBar::ShowPenColor(bar, 0x000000FF);  // red as a COLORREF
  QImage pen = CMainToolBar::ButtonImage(bar, ID_PEN_SWITCH);
  EXPECT_TRUE(HasColour(pen, QColor(255, 0, 0)));
  ASSERT_NE(bar.WidthBox(), nullptr);
  EXPECT_EQ(bar.CommandToIndex(ID_LINE_WIDTH), 12);
  EXPECT_EQ(bar.WidthBox()->width(), 80);
  // Nothing handles the width command without a page-image view: the box is disabled.
  App().RunIdle();
  bar.show();
  App().RunIdle();
  EXPECT_FALSE(bar.WidthBox()->isEnabled());
}

TEST_F(MainBarsTest, MainBarHidesPrintAndSelectAndDropsTheSeparatorsLeftAlone) {
  ASSERT_TRUE(Start());
  CToolBar& bar = *Frame().MainBar();
  std::vector<uint32_t> visible;
  for (int i = 0; i < bar.GetButtonCount(); ++i)
    if (!bar.IsButtonHidden(i)) visible.push_back(bar.GetItemID(i));
  // New, Open, Save | Cut, Copy, Paste | About.
  EXPECT_EQ(visible, (std::vector<uint32_t>{57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57664}));
}

TEST_F(MainBarsTest, StatusPanesOpenTheirCommandsOnlyWhileEnabled) {
  ASSERT_TRUE(Start());
  CMainStatusBar& status = *Frame().MainStatusBar();
  auto centre = [&](uint32_t pane) { return status.GetItemRect(status.CommandToIndex(pane)).center(); };
  App().RunIdle();
  // No view: every pane is disabled, and a click does nothing.
  status.OnLButtonDown(centre(21));
  EXPECT_EQ(App().m_dwFlags & 0x300, 0u);
  EXPECT_EQ(status.ZoomMenu(), nullptr);

  // A page image enables the zoom, position and size panes but not the part pane.
  auto file = MakeFile("page.tif");
  ASSERT_NE(App().OpenDocumentFile(file.string()), nullptr);
  App().RunIdle();
  EXPECT_FALSE(status.IsPaneEnabled(status.CommandToIndex(21)));
  EXPECT_TRUE(status.IsPaneEnabled(status.CommandToIndex(16)));
  status.OnLButtonDown(centre(21));
  EXPECT_EQ(App().m_dwFlags & 0x300, 0u);
  status.OnLButtonDown(centre(17));
  EXPECT_EQ(App().m_dwFlags & 0x300, 0x300u);
  status.OnLButtonDown(centre(16));
  ASSERT_NE(status.ZoomMenu(), nullptr);
  QStringList items;
  for (QAction* a : status.ZoomMenu()->actions()) items << a->text();
  EXPECT_EQ(items.size(), 12);
  EXPECT_EQ(items.front().toStdString(), "8%");
  EXPECT_EQ(items.back().toStdString(), "400%");
  status.ZoomMenu()->hide();
}

}  // namespace
}  // namespace vuvoze::test
