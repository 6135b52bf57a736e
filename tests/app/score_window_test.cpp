// The score windows in the main frame: Window > Cascade keeps them usable, the palettes belong
// to the frame (made when a score first needs them, placed in the frame's client area below
// its menus, out of the way of Print Preview), and Save As renames every title.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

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

TEST_F(ScoreWindowTest, ThePalettesAreMadeForTheFirstScoreAndStandInTheFramesClientArea) {
  ASSERT_TRUE(Start());
  CMainFrame& f = Frame();
  CPaletteSet& palettes = App().ViewServices().Palettes();
  // Starting makes no palette window (their pictures are drawn from the music font).
  EXPECT_FALSE(palettes.HasPalettes());
  ASSERT_NE(App().OpenDocumentFile(MakeFile("one.vez").string()), nullptr);
  ASSERT_TRUE(palettes.HasPalettes());
  // Below the menu bar and the tool bars, inside the client area.
  const QWidget* client = f.centralWidget();
  const QRect area(client->mapToGlobal(QPoint(0, 0)), client->size());
  const int menuBottom = f.menuBar()->mapToGlobal(QPoint(0, f.menuBar()->height())).y();
  bool anyShown = false;
  for (int i = 0; i < kPaletteCount; ++i) {
    CPaletteBar* bar = palettes.Bar(i);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), &f) << i;
    if (!bar->isVisible()) continue;
    anyShown = true;
    EXPECT_GE(bar->y(), menuBottom) << i;
    EXPECT_GE(bar->y(), area.top()) << i;
    EXPECT_GE(bar->x(), area.left()) << i;
  }
  EXPECT_TRUE(anyShown);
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
