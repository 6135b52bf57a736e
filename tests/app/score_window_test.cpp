// The score windows in the main frame: Window > Cascade keeps them usable, the palettes belong
// to the frame (made when a score first needs them, placed in the strip left of the frame, or
// in its client area below its menus when it leaves none), and Save As renames every title.

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "view/palette_bar.h"
#include "view/palette_set.h"

namespace vuvoze::test {
namespace {

using ScoreWindowTest = AppTest;

constexpr uint32_t kWindowCascade = 57650;
constexpr uint32_t kFileSaveAs = 57604;

TEST_F(ScoreWindowTest, CascadeKeepsTheScoreWindowsAtLeastThreeQuartersOfTheArea) {
  ASSERT_TRUE(Start());
  CMainFrame& f = Frame();
  f.resize(1400, 1000);
  ASSERT_NE(App().OpenDocumentFile(MakeFile("one.vez").string()), nullptr);
  ASSERT_NE(App().OpenDocumentFile(MakeFile("two.vez").string()), nullptr);
  ASSERT_TRUE(f.route(kWindowCascade));
  QCoreApplication::processEvents();
  const QRect area = f.MdiArea()->viewport()->rect();
  const QList<QMdiSubWindow*> windows = f.MdiArea()->subWindowList();
  ASSERT_EQ(windows.size(), 2);
  for (QMdiSubWindow* w : windows) {
    EXPECT_GE(w->width(), area.width() * 3 / 4 - 1);
    EXPECT_GE(w->height(), area.height() * 3 / 4 - 1);
  }
  // Each a title bar further down and right.
  EXPECT_NE(windows[0]->pos(), windows[1]->pos());
}

// The palettes open in the strip the frame leaves at the work area's left, where they cover
// none of its menus, bars or windows (an image window's page list stood under the Notes
// palette when they opened in the client area); a frame stretched over the strip has them in
// its client area, still below its menus and bars.
TEST_F(ScoreWindowTest, ThePalettesAreMadeForTheFirstScoreAndCoverNoneOfTheFramesMenusOrWindows) {
  const struct {
    const char* name;
    bool frameOverStrip;
  } cases[] = {{"the frame right of the palettes' strip", false}, {"a frame over the whole work area", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Start());
    CMainFrame& f = Frame();
    CPaletteSet& palettes = App().ViewServices().Palettes();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    if (c.frameOverStrip) f.setGeometry(work);
    QCoreApplication::processEvents();
    // Starting makes no palette window (their pictures are drawn from the music font).
    EXPECT_FALSE(palettes.HasPalettes());
    ASSERT_NE(App().OpenDocumentFile(MakeFile("one.vez").string()), nullptr);
    ASSERT_TRUE(palettes.HasPalettes());
    QCoreApplication::processEvents();
    const QWidget* client = f.centralWidget();
    const QRect area(client->mapToGlobal(QPoint(0, 0)), client->size());
    const QRect menus(f.menuBar()->mapToGlobal(QPoint(0, 0)), f.menuBar()->size());
    const int menuBottom = menus.bottom() + 1;
    bool anyShown = false;
    for (int i = 0; i < kPaletteCount; ++i) {
      CPaletteBar* bar = palettes.Bar(i);
      ASSERT_NE(bar, nullptr);
      EXPECT_EQ(bar->parentWidget(), &f) << i;
      if (!bar->isVisible()) continue;
      anyShown = true;
      const QRect placed = bar->frameGeometry();
      EXPECT_FALSE(placed.intersects(menus)) << i;
      EXPECT_TRUE(work.contains(placed.topLeft())) << i;
      if (c.frameOverStrip) {
        EXPECT_GE(bar->y(), menuBottom) << i;
        EXPECT_GE(bar->y(), area.top()) << i;
        EXPECT_GE(bar->x(), area.left()) << i;
      } else {
        EXPECT_FALSE(placed.intersects(area)) << i << ": over the windows";
        EXPECT_LE(placed.right(), f.frameGeometry().left()) << i << ": over the frame";
      }
    }
    EXPECT_TRUE(anyShown);
    Stop();
  }
}

TEST_F(ScoreWindowTest, SaveAsRenamesTheScoreWindowAndTheMainFramesTitle) {
  ASSERT_TRUE(Start());
  CMainFrame& f = Frame();
  ASSERT_NE(App().OpenDocumentFile(MakeFile("old name.vez").string()), nullptr);
  QCoreApplication::processEvents();
  EXPECT_TRUE(f.windowTitle().startsWith("old name.vez"));
  const std::filesystem::path target = m_dir / "new name.vez";
  m_ui.AnswerFiles({target.string()});
  ASSERT_TRUE(f.route(kFileSaveAs));
  QCoreApplication::processEvents();
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_TRUE(f.windowTitle().startsWith("new name.vez")) << f.windowTitle().toStdString();
  ASSERT_NE(f.MdiArea()->activeSubWindow(), nullptr);
  EXPECT_EQ(f.MdiArea()->activeSubWindow()->windowTitle(), "new name.vez");
}

}  // namespace
}  // namespace vuvoze::test
