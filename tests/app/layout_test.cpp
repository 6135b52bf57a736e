// Dock layouts: one arrangement of the bars per kind of active view, switched as views come
// and go, kept across restarts, and put back by Reset Tools and Palettes.

#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

#include "app/app_fixture.h"
#include "app/main_bars.h"
#include "app/mainframe.h"
#include "app/settings.h"
#include "platform/gui/doctemplate.h"

namespace vuvoze::test {
namespace {

using LayoutTest = AppTest;

// Qt's isVisible() is false for a widget with a hidden ancestor, so these checks need the main
// frame itself to be on screen, not just the bar switched on.
bool Shown(CMainFrame& f, uint32_t bar) { return f.GetBar(bar)->isVisible(); }

TEST_F(LayoutTest, EachKindOfViewBringsItsBarsAndTheEmptyFrameGetsItsArrangementBack) {
  ASSERT_TRUE(Start());
  CMainFrame& f = Frame();
  // The user's arrangement of the empty frame: no Mini Console.
  f.GetBar(IDR_MINI_CONSOLE)->hide();

  struct Case {
    const char* file;
    int layout;
    std::vector<uint32_t> shown, hidden;
  };
  // The rows are checked with the empty frame's arrangement restored in between, so no row starts
  // from the bars of the one before. A bar in neither list of a row is not checked; for score.vez
  // that is the Navigator.
  const Case cases[] = {
      {"page.tif", kLayoutImage, {IDR_IMAGE_BAR, IDR_MAINFRAME}, {IDR_VEZ_BAR, IDR_NAVIGATOR, IDR_MINI_CONSOLE}},
      {"score.vez", kLayoutScore, {IDR_VEZ_BAR, IDR_TEXT_BAR, IDR_MINI_CONSOLE}, {IDR_IMAGE_BAR, IDR_MIDI_BAR}},
      {"song.mid", kLayoutSequencer, {IDR_MIDI_BAR, IDR_VEZ_BAR}, {IDR_TEXT_BAR, IDR_IMAGE_BAR}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_NE(App().OpenDocumentFile(MakeFile(c.file).string()), nullptr);
    EXPECT_EQ(f.CurrentLayout(), c.layout);
    for (uint32_t bar : c.shown) EXPECT_TRUE(Shown(f, bar)) << bar;
    for (uint32_t bar : c.hidden) EXPECT_FALSE(Shown(f, bar)) << bar;
    f.MdiArea()->closeAllSubWindows();
    // The change back to the empty frame's arrangement is waited for, since it need not be
    // finished when closeAllSubWindows returns.
    ASSERT_TRUE(WaitFor([&] { return f.CurrentLayout() == kLayoutNoView; }));
    // The score's arrangement showed the Mini Console, so finding it hidden here proves that the
    // user's own choice for the empty frame came back and not the defaults.
    EXPECT_FALSE(Shown(f, IDR_MINI_CONSOLE));
    EXPECT_TRUE(Shown(f, IDR_NAVIGATOR));
    EXPECT_EQ(App().CountOpenDocuments(kMaskAny), 0);
  }
}

TEST_F(LayoutTest, ArrangementsAreKeptAcrossRestartsAndResetPutsTheDefaultsBack) {
  ASSERT_TRUE(Start());
  Frame().GetBar(IDR_MINI_CONSOLE)->hide();
  Frame().GetBar(IDR_TEXT_BAR)->show();
  Stop();

  ASSERT_TRUE(Start());
  // The frame is fetched after the second start; a reference taken before Stop would belong to the
  // earlier run.
  CMainFrame& f = Frame();
  EXPECT_TRUE(f.IsLayoutSaved(kLayoutNoView));
  EXPECT_FALSE(Shown(f, IDR_MINI_CONSOLE));
  EXPECT_TRUE(Shown(f, IDR_TEXT_BAR));

  // F1 is View > Reset Tools and Palettes.
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  // sendEvent delivers the key before it returns, so the bars can be checked at once, and the
  // event may live on the stack.
  QCoreApplication::sendEvent(f.MdiArea(), &f1);
  EXPECT_TRUE(Shown(f, IDR_MINI_CONSOLE));
  EXPECT_FALSE(Shown(f, IDR_TEXT_BAR));
  EXPECT_EQ(f.CurrentLayout(), kLayoutNoView);
  EXPECT_EQ(f.geometry(), CMainFrame::FrameArea());
}

TEST_F(LayoutTest, ViewCommandsToggleTheirBarsAndPrintPreviewWaitsForItsLayout) {
  ASSERT_TRUE(Start());
  CMainFrame& f = Frame();
  struct Case {
    uint32_t command, bar;
  };
  for (Case c : {Case{32912, IDR_NAVIGATOR}, Case{32799, IDR_IMAGE_BAR}, Case{32838, IDR_VEZ_BAR},
                 Case{32930, IDR_TEXT_BAR}, Case{32935, IDR_MINI_CONSOLE}, Case{32929, IDR_MIDI_BAR}}) {
    SCOPED_TRACE(c.command);
    // The starting state is read and not assumed: a bar shown before must end up hidden and
    // unchecked, a hidden one shown and checked.
    bool before = Shown(f, c.bar);
    ASSERT_TRUE(f.route(c.command));
    EXPECT_NE(Shown(f, c.bar), before);
    CCmdUI ui(c.command);
    ASSERT_TRUE(f.RouteUpdate(c.command, ui));
    EXPECT_EQ(ui.m_nCheck, before ? 0 : 1);
  }
  // View > Palettes > Recycle keeps its choice in the VEZView block.
  uint16_t before = g_VezViewSettings.Word(0);
  ASSERT_TRUE(f.route(99));
  // The whole word is compared, so the command must flip bit 0x10 and leave the others: 0x0013
  // would become 0x0003.
  EXPECT_EQ(g_VezViewSettings.Word(0), before ^ 0x10);
  CCmdUI recycle(99);
  f.RouteUpdate(99, recycle);
  EXPECT_EQ(recycle.m_nCheck, (before & 0x10) ? 0 : 1);

  CCmdUI preview(34108);
  f.RouteUpdate(34108, preview);
  EXPECT_FALSE(preview.m_bEnabled);
  EXPECT_FALSE(f.route(34108));
}

// Relies on File being the first menu of the menu bar.
QMenu* FileMenu(CMainFrame& f) { return f.menuBar()->actions().front()->menu(); }

std::vector<std::string> RecentItems(CMainFrame& f) {
  // The update must run before the items are read, because it brings the recent file entries in
  // line with the list.
  f.UpdateMenu(FileMenu(f));
  std::vector<std::string> out;
  for (QAction* a : FileMenu(f)->actions()) {
    uint32_t id = a->data().toUInt();
    if (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST)
      out.push_back(a->text().toStdString() + (a->isEnabled() ? "" : " (disabled)"));
  }
  return out;
}

TEST_F(LayoutTest, RecentFilesAreListedInTheFileMenuAndReopened) {
  ASSERT_TRUE(Start());
  // With no recent files, one disabled placeholder stands in the range of recent file ids.
  EXPECT_EQ(RecentItems(Frame()), std::vector<std::string>{"Recent File (disabled)"});
  auto first = MakeFile("first.vez"), second = MakeFile("second.mid");
  ASSERT_NE(App().OpenDocumentFile(first.string()), nullptr);
  ASSERT_NE(App().OpenDocumentFile(second.string()), nullptr);
  EXPECT_EQ(RecentItems(Frame()), (std::vector<std::string>{"&1 " + second.string(), "&2 " + first.string()}));

  Frame().MdiArea()->closeAllSubWindows();
  ASSERT_TRUE(WaitFor([&] { return App().CountOpenDocuments(kMaskAny) == 0; }));
  // The second entry is first.vez, as second.mid was opened after it. Reopening it moves it to the
  // top, which is the order expected after the restart.
  ASSERT_TRUE(Frame().route(ID_FILE_MRU_FIRST + 1));
  EXPECT_EQ(App().CountOpenDocuments(kMaskScore), 1);
  // The list survives a restart, most recent first.
  Stop();
  ASSERT_TRUE(Start());
  EXPECT_EQ(App().RecentFiles(), (std::vector<std::string>{first.string(), second.string()}));
  // A file that went away leaves the list when the user tries to open it.
  std::filesystem::remove(second);
  // Drops the messages recorded so far, so that Texts() below holds just what the failed opening
  // reports.
  m_ui.Clear();
  // Entry two is now second.mid. The command counts as handled even though the file cannot be
  // opened.
  EXPECT_TRUE(Frame().route(ID_FILE_MRU_FIRST + 1));
  // The program names the file it could not open.
  EXPECT_EQ(Texts(), std::vector<std::string>{"Cannot open " + second.string() + ":\nThe file does not exist."});
  EXPECT_EQ(App().RecentFiles(), std::vector<std::string>{first.string()});
}

TEST_F(LayoutTest, InstallationKindRemovesOneHelpCommand) {
  struct Case {
    int installation;
    uint32_t removed;
  };
  for (Case c : {Case{1, 332}, Case{0, 0}}) {
    SCOPED_TRACE(c.installation);
    ASSERT_TRUE(Start());
    // Set before the score is opened, so that its menus are searched with this installation kind
    // in force.
    g_nInstallation = c.installation;
    ASSERT_NE(App().OpenDocumentFile(MakeFile("s.vez").string()), nullptr);
    // Kind 1 must lack command 332; kind 0, whose removed id is 0, must still have it.
    EXPECT_EQ(Frame().FindMenuAction(332) == nullptr, c.removed == 332);
    EXPECT_NE(Frame().FindMenuAction(331), nullptr);
    Stop();
    // The global outlives the program run, so it is put back for the tests that follow.
    g_nInstallation = 0;
  }
}

TEST_F(LayoutTest, APalettesRightClickMenuIsTheScoreMenusPalettesPopup) {
  ASSERT_TRUE(Start());
  CMainFrame& f = Frame();
  std::unique_ptr<QMenu> popup = f.BuildPopupWithCommand(129, 16384);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->title().toStdString(), "&Palettes");
  std::vector<uint32_t> ids;
  // Separators are recorded as 0, so the comparison covers the grouping of the commands as well as
  // their order.
  for (QAction* a : popup->actions()) ids.push_back(a->isSeparator() ? 0 : a->data().toUInt());
  EXPECT_EQ(ids, (std::vector<uint32_t>{16384, 16385, 16386, 16387, 16388, 16389, 16390, 16391, 16392, 16393, 0, 32897,
                                        32898, 0, 99, 33172, 0, 32877}));
  // A command of no popup (or of no menu) gives none.
  EXPECT_EQ(f.BuildPopupWithCommand(129, 4242), nullptr);
  EXPECT_EQ(f.BuildPopupWithCommand(9999, 16384), nullptr);
}

}  // namespace
}  // namespace vuvoze::test
