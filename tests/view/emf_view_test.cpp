// The score view in its window: layouts, scrolling, zoom, pages, keys, view options, tools.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include "common/test_env.h"
#include "document/emf_doc.h"
#include "editor/chord_layout.h"
#include "editor/guitar_chord.h"
#include "store/chord_insertion.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "structure/score_dialogs.h"
#include "view/emf_frame.h"
#include "view/emf_view.h"
#include "view/palette_tools.h"
#include "view/view_fixture.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

class EmfViewTest : public ::testing::Test {
 protected:
  virtual FixtureShape Shape() const { return {}; }
  void SetUp() override {
    m_dir = MakeTempDir("view");
    m_path = m_dir / "two pages.vez";
    ASSERT_TRUE(WriteFixtureScore(m_path, Shape()));
    m_view = m_harness.Open(m_path.string());
    ASSERT_NE(m_view, nullptr);
    m_view->parentWidget()->resize(900, 700);
    ViewHarness::Pump();
  }

  // Part and page of row 0.
  std::pair<int, int> EditPage() {
    ScoreHeader* h = m_harness.Document()->GetEditorHeader();
    return {GetPartIndex(h, kEditRow), GetPageIndex(h, kEditRow)};
  }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(m_view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(m_view, &release);
    ViewHarness::Pump();
  }
  bool Route(uint32_t id) { return m_harness.Frame().route(id); }
  CCmdUI Update(uint32_t id) {
    CCmdUI ui(id);
    m_harness.Frame().RouteUpdate(id, ui);
    return ui;
  }

  fs::path m_dir;
  fs::path m_path;
  ViewHarness m_harness;
  CEMFView* m_view = nullptr;
};

TEST_F(EmfViewTest, AnOpenedScoreShowsItsFirstPageWithItsStatus) {
  const PageFormat* f = m_harness.Document()->m_pEditor->GetPageFormat(kEditRow);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(m_view->Layout(), kLayoutPage);
  EXPECT_EQ(m_view->LayoutSize().cx, f->m_nWidth);
  EXPECT_EQ(m_view->LayoutSize().cy, f->m_nHeight);
  EXPECT_EQ(m_view->ZoomPercent(), 100);
  // A view of its own takes cursor row 1 and follows row 0's page.
  EXPECT_EQ(m_view->Row(), 1);
  EXPECT_EQ(m_harness.Document()->m_nScoreViews, 1);
  EXPECT_EQ(m_harness.Pane(21), "Part 1 / 1");
  EXPECT_EQ(m_harness.Pane(22), "Page 1 / 2");
  EXPECT_EQ(m_harness.Pane(18), std::to_string(f->m_nWidth) + "×" + std::to_string(f->m_nHeight));
  EXPECT_EQ(m_harness.Pane(16), "100%");
  // The quarter note is the tool of a first view.
  EXPECT_EQ(m_harness.Palettes().GetCurrentTool(), 16403);
  // The page at 100% is taller than the client: the vertical bar scrolls it.
  EXPECT_TRUE(m_view->VerticalBar()->isEnabled());
  EXPECT_EQ(m_view->Scroll().Y().deviceSize, f->m_nHeight);
}

TEST_F(EmfViewTest, HiddenSymbolsAsksForItsHintOnlyWhenSwitchedOn) {
  constexpr uint32_t kHiddenSymbols = 33159, kHiddenHintBit = 0x10, kHiddenHint = 132;
  auto& hints = m_harness.Options().hints;
  ASSERT_TRUE(Route(kHiddenSymbols));
  EXPECT_TRUE(m_harness.Palettes().HasMode(kModeHidden));
  EXPECT_EQ(hints, (std::vector<std::pair<uint32_t, uint32_t>>{{kHiddenHintBit, kHiddenHint}}));
  ASSERT_TRUE(Route(kHiddenSymbols));
  EXPECT_FALSE(m_harness.Palettes().HasMode(kModeHidden));
  EXPECT_EQ(hints.size(), 1u) << "switched off: no hint";
}

TEST_F(EmfViewTest, PagesAreReachedByTheirKeysAndCommands) {
  EXPECT_EQ(EditPage(), std::make_pair(0, 0));
  EXPECT_FALSE(Update(ID_VIEW_PREVIOUS_PAGE).m_bEnabled);
  EXPECT_TRUE(Update(ID_VIEW_NEXT_PAGE).m_bEnabled);
  // End shows the bottom, Home the top.
  Key(Qt::Key_End);
  EXPECT_EQ(m_view->Scroll().TrueY(), m_view->Scroll().Y().deviceSize - m_view->ClientRect().height());
  Key(Qt::Key_Home);
  EXPECT_EQ(m_view->Scroll().TrueY(), 0);
  // Page Down: the second page, from its top; it is the last.
  Key(Qt::Key_PageDown);
  EXPECT_EQ(EditPage(), std::make_pair(0, 1));
  EXPECT_EQ(m_harness.Pane(22), "Page 2 / 2");
  EXPECT_EQ(m_view->Scroll().TrueY(), 0);
  EXPECT_FALSE(Update(ID_VIEW_NEXT_PAGE).m_bEnabled);
  Key(Qt::Key_PageDown);  // nothing beyond the last page
  EXPECT_EQ(EditPage(), std::make_pair(0, 1));
  // Page Up in the page layout lands on the previous page's bottom; with Shift its top.
  Key(Qt::Key_PageUp);
  EXPECT_EQ(EditPage(), std::make_pair(0, 0));
  EXPECT_EQ(m_view->Scroll().TrueY(), m_view->Scroll().Y().deviceSize - m_view->ClientRect().height());
  ASSERT_TRUE(Route(ID_VIEW_NEXT_PAGE));
  Key(Qt::Key_PageUp, Qt::ShiftModifier);
  EXPECT_EQ(EditPage(), std::make_pair(0, 0));
  EXPECT_EQ(m_view->Scroll().TrueY(), 0);
  EXPECT_FALSE(Route(ID_VIEW_PREVIOUS_PAGE));  // disabled on the first page
}

// Pages run on from one score-part into the next: the first part's only page is neither end of
// the score, the second part's only page is its last.
class TwoPartViewTest : public EmfViewTest {
 protected:
  FixtureShape Shape() const override {
    FixtureShape shape;
    shape.parts = 2;
    shape.pages = 1;
    return shape;
  }
};

TEST_F(TwoPartViewTest, PagesRunOnThroughTheScoreParts) {
  const struct {
    std::pair<int, int> at;
    bool previous, next;
  } steps[] = {{{0, 0}, false, true}, {{1, 0}, true, false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.at.first);
    EXPECT_EQ(EditPage(), s.at);
    EXPECT_EQ(Update(ID_VIEW_PREVIOUS_PAGE).m_bEnabled, s.previous);
    EXPECT_EQ(Update(ID_VIEW_NEXT_PAGE).m_bEnabled, s.next);
    Key(Qt::Key_PageDown);
  }
  EXPECT_EQ(EditPage(), std::make_pair(1, 0)) << "nothing beyond the last page";
  Key(Qt::Key_PageUp);
  EXPECT_EQ(EditPage(), std::make_pair(0, 0));
}

TEST_F(EmfViewTest, StripLayoutsLayEveryPageOutAndTrueScrollingToggles) {
  const Size page = m_view->LayoutSize();
  ASSERT_TRUE(Route(ID_VIEW_TRUE_SCROLLING));
  EXPECT_EQ(m_view->Layout(), kLayoutVertical);
  EXPECT_EQ(Update(ID_VIEW_TRUE_SCROLLING).m_nCheck, 1);
  EXPECT_EQ(Update(ID_VIEW_VERTICAL).m_nCheck, 1);
  // Two pages and their gaps stacked; the widest page plus the frame across.
  EXPECT_EQ(m_view->LayoutSize().cy, 2 * (page.cy + 200));
  EXPECT_EQ(m_view->LayoutSize().cx, page.cx + 3);
  // The strip's buttons show beside the bar, the page buttons hide.
  EXPECT_TRUE(m_view->LayoutButton(3)->isVisible());
  EXPECT_FALSE(m_view->LayoutButton(0)->isVisible());
  EXPECT_TRUE(m_view->LayoutButton(2)->isChecked());
  // The second page's slot starts one page and a half gap down.
  Key(Qt::Key_PageDown);
  EXPECT_EQ(m_view->Scroll().TrueY(), page.cy + 200 + 100);
  ASSERT_TRUE(Route(ID_VIEW_HORIZONTAL));
  EXPECT_EQ(m_view->Layout(), kLayoutHorizontal);
  EXPECT_EQ(m_view->LayoutSize().cx, 2 * (page.cx + 200));
  EXPECT_EQ(m_view->LayoutSize().cy, page.cy + 3);
  ASSERT_TRUE(Route(ID_VIEW_HORIZONTAL));  // already set: nothing changes
  EXPECT_EQ(m_view->Layout(), kLayoutHorizontal);
  // Not Active from a strip returns to the page layout; twice from the page layout gives the
  // page layout back through the vertical strip.
  ASSERT_TRUE(Route(ID_VIEW_TRUE_SCROLLING));
  EXPECT_EQ(m_view->Layout(), kLayoutPage);
  ASSERT_TRUE(Route(ID_VIEW_TRUE_SCROLLING));
  ASSERT_TRUE(Route(ID_VIEW_TRUE_SCROLLING));
  EXPECT_EQ(m_view->Layout(), kLayoutPage);
  EXPECT_EQ(m_view->LayoutSize().cy, page.cy);
}

TEST_F(EmfViewTest, ZoomStepsKeepTheCentreAndAreRemembered) {
  const int64_t w = m_view->Scroll().X().deviceSize, h = m_view->Scroll().Y().deviceSize;
  m_view->ScrollToDevicePoint(300, 900);
  const QRect c = m_view->ClientRect();
  const double cx = double(m_view->Scroll().TrueX() + c.width() / 2) / w;
  const double cy = double(m_view->Scroll().TrueY() + c.height() / 2) / h;
  ASSERT_TRUE(Route(ID_VIEW_ZOOM_FIRST + 10));  // 200%
  EXPECT_EQ(m_view->ZoomPercent(), 200);
  EXPECT_EQ(Update(ID_VIEW_ZOOM_FIRST + 10).m_nCheck, 1);
  EXPECT_EQ(Update(ID_VIEW_ZOOM_FIRST + 9).m_nCheck, 0);
  EXPECT_EQ(m_harness.imageView[1], 10);
  EXPECT_EQ(m_harness.Pane(16), "200%");
  EXPECT_NEAR(m_view->Scroll().X().deviceSize, 2 * w, 1);
  EXPECT_NEAR(double(m_view->Scroll().TrueX() + c.width() / 2) / m_view->Scroll().X().deviceSize, cx, 0.002);
  EXPECT_NEAR(double(m_view->Scroll().TrueY() + c.height() / 2) / m_view->Scroll().Y().deviceSize, cy, 0.002);
  // Every step of the table.
  const int steps[] = {8, 10, 12, 14, 16, 20, 25, 33, 50, 100, 200, 400};
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(Route(ID_VIEW_ZOOM_FIRST + uint32_t(i)));
    EXPECT_EQ(m_view->ZoomPercent(), steps[i]);
    EXPECT_NEAR(m_view->Scroll().Y().deviceSize, h * steps[i] / 100.0, 1);
  }
  // A new view starts at the zoom chosen last.
  EXPECT_EQ(m_harness.imageView[1], 11);
}

TEST_F(EmfViewTest, SingleKeysChooseToolsAndShiftChangesForAsLongAsItIsHeld) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    int tool;
  };
  const Case cases[] = {
      {Qt::Key_4, Qt::NoModifier, 16404}, {Qt::Key_R, Qt::NoModifier, 16425}, {Qt::Key_1, Qt::ControlModifier, 16420},
      {Qt::Key_I, Qt::NoModifier, 16456}, {Qt::Key_9, Qt::NoModifier, 16400}, {Qt::Key_T, Qt::NoModifier, 16499},
  };
  for (const Case& c : cases) {
    Key(c.key, c.mods);
    EXPECT_EQ(m_harness.Palettes().GetCurrentTool(), c.tool) << c.key;
  }
  // Ctrl+4 posts nothing.
  Key(Qt::Key_4, Qt::ControlModifier);
  EXPECT_EQ(m_harness.Palettes().GetCurrentTool(), 16499);
  // Shift held: Change with no tool; released: Insert with the tool again.
  m_harness.Palettes().SetMode(kEditModeMask, kModeInsert);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  QApplication::sendEvent(m_view, &down);
  EXPECT_TRUE(m_harness.Palettes().HasMode(kModeChange | kModeShiftChange));
  EXPECT_EQ(m_harness.Palettes().GetCurrentTool(), 0);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
  QApplication::sendEvent(m_view, &up);
  EXPECT_EQ(m_harness.Palettes().Mode() & kEditModeMask, kModeInsert);
  EXPECT_EQ(m_harness.Palettes().GetCurrentTool(), 16499);
}

TEST_F(EmfViewTest, ToolCommandsSelectAndCheckAsTheFlagTablesSay) {
  ASSERT_TRUE(Route(16404));
  EXPECT_EQ(Update(16404).m_nCheck, 1);
  EXPECT_TRUE(Update(16410).m_bEnabled);  // beams enabled by the eighth
  ASSERT_TRUE(Route(16410));
  EXPECT_EQ(Update(16410).m_nCheck, 1);
  ASSERT_TRUE(Route(16402));
  EXPECT_FALSE(Update(16410).m_bEnabled);
  EXPECT_EQ(Update(16410).m_nCheck, 0);  // selected, but not active while disabled
  EXPECT_FALSE(Route(16410));
  EXPECT_FALSE(Update(16572).m_bEnabled);  // the reserved tool
}

TEST_F(EmfViewTest, ViewOptionsWriteTheirSettingsAndShowTheirChoice) {
  struct Case {
    uint32_t id;
    int byte;
    uint8_t mask;
    uint8_t value;
  };
  const Case cases[] = {
      {32858, 2, 0xFF, 0},   {32859, 2, 0xFF, 2},   {32860, 2, 0xFF, 1},    {33179, 108, 0x03, 0},
      {33180, 108, 0x03, 1}, {33181, 108, 0x03, 2}, {33183, 108, 0x0C, 4},  {33184, 108, 0x0C, 8},
      {211, 106, 0x03, 1},   {212, 106, 0x03, 2},   {210, 106, 0x03, 3},    {116, 0, 0x03, 1},
      {117, 0, 0x03, 2},     {115, 0, 0x03, 0},     {32942, 0, 0x0C, 0x08}, {32940, 0, 0x0C, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Route(c.id)) << c.id;
    EXPECT_EQ(m_harness.vezView[c.byte] & c.mask, c.value) << c.id;
    EXPECT_EQ(Update(c.id).m_nCheck, 1) << c.id;
  }
  // Toggles: Show Active Staff, the record rectangles, Long Minor (checked while off).
  const uint8_t before = m_harness.vezView[0];
  const int wasChecked = Update(32918).m_nCheck;
  EXPECT_EQ(wasChecked, (before & 0x40) ? 1 : 0);
  ASSERT_TRUE(Route(32918));
  EXPECT_EQ(m_harness.vezView[0], before ^ 0x40);
  EXPECT_EQ(Update(32918).m_nCheck, 1 - wasChecked);
  ASSERT_TRUE(Route(32918));
  EXPECT_EQ(Update(32918).m_nCheck, wasChecked);
  const int longMinor = Update(213).m_nCheck;
  ASSERT_TRUE(Route(213));
  EXPECT_NE(Update(213).m_nCheck, longMinor);
  // Rehearsal letters change the palette's buttons and the tool's twin.
  m_harness.Palettes().SelectTool(16538);
  ASSERT_TRUE(Route(339));
  EXPECT_EQ(m_harness.vezView[174] & 1, 1);
  EXPECT_TRUE(m_harness.Palettes().Flags().IsSelected(16564));
  EXPECT_EQ(m_harness.Palettes().GetCurrentTool(), 16538);
}

// A Guitar Chord dialog that notes the chord it was given and, on OK, hands it back with the
// long tonality forms and a scale of 75.
class SettingsChordDialog final : public IGuitarChordDialog {
 public:
  bool Run(CGuchCursor& chord) override {
    ++runs;
    hadRecord = chord.Record() != nullptr;
    flagsSeen = chord.GetFlags();
    scaleSeen = chord.GetScale();
    if (!ok) return false;
    chord.SetFlags(kChordShortTonality, 0);
    chord.SetScale(75);
    return true;
  }
  bool ok = true, hadRecord = false;
  int runs = 0, flagsSeen = -1, scaleSeen = -1;
};

TEST_F(EmfViewTest, GuitarChordLibraryKeepsTheDialogsChordSettingsForEveryChordOfTheView) {
  SettingsChordDialog dialog;
  struct Restore {
    IGuitarChordDialog* previous;
    ~Restore() { g_GuitarChordDialog.Install(previous); }
  } restore{g_GuitarChordDialog.Install(&dialog)};
  // The view's score starts from the program's block; the settings are the score's.
  uint8_t* v = m_view->ViewSettings();
  ASSERT_NE(v, m_harness.vezView);
  v[106] = kChordShowLabel | kChordShowDiagram | kChordShortTonality;
  v[107] = 90;
  ASSERT_TRUE(Route(149));
  EXPECT_EQ(dialog.runs, 1);
  EXPECT_TRUE(dialog.hadRecord) << "the dialog needs a chord of its own";
  EXPECT_EQ(dialog.flagsSeen, 0x13);
  EXPECT_EQ(dialog.scaleSeen, 90);
  EXPECT_EQ(v[106], 0x03) << "long tonality forms from now on";
  EXPECT_EQ(v[107], 75);
  EXPECT_EQ(m_harness.vezView[106], 0x03) << "and for the scores opened later";
  EXPECT_EQ(m_harness.vezView[107], 75);
  dialog.ok = false;
  ASSERT_TRUE(Route(149));
  EXPECT_EQ(dialog.runs, 2);
  EXPECT_EQ(dialog.flagsSeen, 0x03);
  EXPECT_EQ(dialog.scaleSeen, 75);
  EXPECT_EQ(v[106], 0x03) << "Cancel keeps the settings";
  EXPECT_EQ(v[107], 75);
}

TEST_F(EmfViewTest, ControllerDisplayAndHeights) {
  uint8_t* v = m_view->ViewSettings();
  v[104] = 0x10;  // velocity, invisible
  v[105] = 0x66;
  EXPECT_FALSE(Update(32968).m_bEnabled);
  ASSERT_TRUE(Route(32988));  // Velocity: Line View
  EXPECT_EQ(m_harness.vezView[104], 0x13);
  EXPECT_EQ(Update(32988).m_nCheck, 1);
  EXPECT_FALSE(Update(32968).m_bEnabled);  // at the highest step
  ASSERT_TRUE(Route(32969));
  EXPECT_EQ(m_harness.vezView[105], 0x65);
  ASSERT_TRUE(Route(32989));  // Tempo from Velocity
  EXPECT_EQ(m_harness.vezView[104], 0x23);
  ASSERT_TRUE(Route(32969));
  EXPECT_EQ(m_harness.vezView[105], 0x55);
  ASSERT_TRUE(Route(32989));  // Tempo again: Line View becomes Invisible
  EXPECT_EQ(m_harness.vezView[104], 0x20);
  v[104] = 0x00;  // no kind: Tempo chooses Velocity
  ASSERT_TRUE(Route(32989));
  EXPECT_EQ(m_harness.vezView[104], 0x13);
  EXPECT_EQ(v[104], 0x13);
}

TEST_F(EmfViewTest, CopyWithNothingSelectedPutsThePageOnTheClipboard) {
  QApplication::clipboard()->clear();
  ASSERT_TRUE(Route(ID_EDIT_COPY));
  const QImage picture = QApplication::clipboard()->image();
  const PageFormat* f = m_harness.Document()->m_pEditor->GetPageFormat(kEditRow);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), f->m_nWidth);
  EXPECT_EQ(picture.height(), f->m_nHeight);
  EXPECT_FALSE(m_harness.Document()->IsModified());
}

TEST_F(EmfViewTest, TheSplitterRefusesASecondPaneWithoutAPageImage) {
  auto* frame = dynamic_cast<CEMFFrame*>(m_view->GetParentFrame());
  ASSERT_NE(frame, nullptr);
  SendMessage(frame->Splitter(), WM_SPLITSCOREVIEW, 64);
  EXPECT_EQ(frame->Splitter()->RowCount(), 1);
  EXPECT_EQ(UpperPaneHeight(600, 17), 286);
  EXPECT_EQ(UpperPaneHeight(40, 17), 20);
}

TEST_F(EmfViewTest, WhileAScoreIsBeingBuiltTheViewShowsOnlyTheWorkspace) {
  m_harness.appFlags = 0x1;
  const QImage shot = m_view->grab(m_view->ClientRect()).toImage();
  m_harness.appFlags = 0;
  const QRgb workspace = m_view->palette().color(QPalette::Dark).rgb();
  EXPECT_EQ(shot.pixel(10, 10), workspace);
  EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() / 2), workspace);
  const QImage normal = m_view->grab(m_view->ClientRect()).toImage();
  EXPECT_NE(normal.pixel(shot.width() / 2, shot.height() / 2), workspace);
}

TEST_F(EmfViewTest, PrintStartsFromTheProgramsPrinterWithItsPageSetUp) {
  QPrinter program(QPrinter::HighResolution);
  program.setPageOrientation(QPageLayout::Landscape);
  m_harness.Environment().printer = [&program] { return &program; };
  QPrinter* asked = nullptr;
  int lastPage = 0;
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    asked = dlg->printer();
    lastPage = dlg->maxPage();
    dlg->reject();
  });
  ASSERT_TRUE(Route(ID_FILE_PRINT));
  EXPECT_EQ(asked, &program);
  EXPECT_EQ(lastPage, 2);  // the fixture's two pages
  EXPECT_EQ(program.pageLayout().orientation(), QPageLayout::Landscape);
  m_harness.Environment().printer = nullptr;
}

// Go To answered by a script: the data the view gave, and the kind and number chosen.
class ScriptedGoTo : public IScoreDialogs {
 public:
  ScriptedGoTo() : m_previous(SetScoreDialogs(this)) {}
  ~ScriptedGoTo() override { SetScoreDialogs(m_previous); }
  bool RunGoTo(GoToData& d) override {
    given = d;
    d.m_nKind = kind;
    d.m_aCurrent[kind] = number;
    d.m_bNewView = newView;
    return ok;
  }
  GoToData given;
  int kind = kGoToPage, number = 1;
  bool newView = false, ok = true;

 private:
  IScoreDialogs* m_previous;
};

TEST_F(EmfViewTest, GoToMovesToThePageChosenAndRemembersTheKind) {
  ScriptedGoTo go;
  m_harness.Environment().clearAppFlags = [this](uint32_t bits) { m_harness.appFlags &= ~bits; };
  go.number = 2;
  ASSERT_TRUE(Route(ID_VIEW_GOTO));
  EXPECT_EQ(go.given.m_nKind, kGoToPage);
  EXPECT_EQ(go.given.m_aUpper[kGoToPart], 1);
  EXPECT_EQ(go.given.m_aUpper[kGoToPage], 2);
  EXPECT_EQ(go.given.m_aCurrent[kGoToPage], 1);
  EXPECT_TRUE(go.given.m_bNewView) << "one view holds a row of its own: a second may open";
  EXPECT_EQ(EditPage(), std::make_pair(0, 1));
  EXPECT_EQ(m_view->Scroll().TrueY(), 0) << "the page's top-left";

  // Cancelled: nothing moves. A click on the status bar's part pane opens on the part.
  go.ok = false;
  m_harness.appFlags = 0x100;
  ASSERT_TRUE(Route(ID_VIEW_GOTO));
  EXPECT_EQ(go.given.m_nKind, kGoToPart);
  EXPECT_EQ(go.given.m_aCurrent[kGoToPage], 2);
  EXPECT_EQ(m_harness.appFlags, 0u) << "the pane's bits are used once";
  EXPECT_EQ(EditPage(), std::make_pair(0, 1));

  // The kind chosen last is the one shown next; the part's first page is its target.
  go.ok = true;
  go.kind = kGoToPart;
  go.number = 1;
  ASSERT_TRUE(Route(ID_VIEW_GOTO));
  EXPECT_EQ(EditPage(), std::make_pair(0, 0));
  ASSERT_TRUE(Route(ID_VIEW_GOTO));
  EXPECT_EQ(go.given.m_nKind, kGoToPart);
}

// Options > Define Colors > Voices and Hidden Symbols run their dialog on the view's block;
// after OK the program's block takes the colours too (later scores start from them) and the
// voice buttons are drawn again; Cancel changes nothing.
class ScriptedVoiceColors : public IScoreDialogs {
 public:
  ScriptedVoiceColors() : m_previous(SetScoreDialogs(this)) {}
  ~ScriptedVoiceColors() override { SetScoreDialogs(m_previous); }
  bool RunVoiceColors(int dialogId, uint8_t* block) override {
    dialogs.push_back(dialogId);
    given = block;
    if (ok) block[76] = 0x42, block[92] = 0x43;  // voice 2, hidden notes of voice 2
    return ok;
  }
  std::vector<int> dialogs;
  uint8_t* given = nullptr;
  bool ok = true;

 private:
  IScoreDialogs* m_previous;
};

TEST_F(EmfViewTest, DefineColorsRunsTheVoiceColourDialogsOnTheViewsBlock) {
  ScriptedVoiceColors dialogs;
  int voiceStates = 0;
  m_harness.Environment().showVoiceState = [&](int, bool) { ++voiceStates; };
  uint8_t* program = m_harness.Environment().vezView;
  ASSERT_NE(program, nullptr);
  ASSERT_NE(m_view->ViewSettings(), program) << "the score keeps a block of its own";
  dialogs.ok = false;
  const uint8_t before = m_view->ViewSettings()[76];
  ASSERT_TRUE(Route(32933));
  EXPECT_EQ(m_view->ViewSettings()[76], before);
  EXPECT_EQ(voiceStates, 0);
  dialogs.ok = true;
  ASSERT_TRUE(Route(32933));
  ASSERT_TRUE(Route(32944));
  EXPECT_EQ(dialogs.dialogs, (std::vector<int>{216, 216, 20781}));
  EXPECT_EQ(dialogs.given, m_view->ViewSettings());
  EXPECT_EQ(m_view->ViewSettings()[76], 0x42);
  EXPECT_EQ(program[76], 0x42);
  EXPECT_EQ(program[92], 0x43);
  EXPECT_EQ(voiceStates, 1) << "only the voice colours redraw the voice buttons";
}

// The Voice Color button with Ctrl held opens the voice colours' dialog instead of entering
// Voice Color mode and opening the voices' menu.
TEST_F(EmfViewTest, VoiceColorWithCtrlHeldOpensTheVoiceColoursDialog) {
  ScriptedVoiceColors dialogs;
  dialogs.ok = false;
  bool ctrl = true;
  m_harness.Environment().ctrlHeld = [&] { return ctrl; };
  ASSERT_TRUE(Route(116)) << "the Voice colour mode, where the button is enabled";
  m_harness.Palettes().SetMode(kEditModeMask, kModeChange);
  ASSERT_TRUE(Route(32839));
  ViewHarness::Pump();
  EXPECT_EQ(dialogs.dialogs, (std::vector<int>{216}));
  EXPECT_FALSE(m_harness.Palettes().HasMode(kModeVoiceColor));
  EXPECT_EQ(m_view->OpenVoiceMenu(), nullptr);

  ctrl = false;
  ASSERT_TRUE(Route(32839));
  ViewHarness::Pump();
  EXPECT_EQ(dialogs.dialogs.size(), 1u) << "no dialog without Ctrl";
  EXPECT_TRUE(m_harness.Palettes().HasMode(kModeVoiceColor));
  ASSERT_NE(m_view->OpenVoiceMenu(), nullptr);
  m_view->OpenVoiceMenu()->close();
  ViewHarness::Pump();
}

TEST_F(EmfViewTest, GoToCanOpenTheTargetInANewView) {
  ScriptedGoTo go;
  go.number = 2;
  go.newView = true;
  ASSERT_TRUE(Route(ID_VIEW_GOTO));
  ViewHarness::Pump();
  CEMFDoc& doc = *m_harness.Document();
  EXPECT_EQ(doc.m_nScoreViews, 2);
  auto* second = dynamic_cast<CEMFView*>(m_harness.Frame().GetActiveView());
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, m_view);
  EXPECT_EQ(second->Row(), 2);
  ScoreHeader* h = doc.GetEditorHeader();
  EXPECT_EQ(GetPageIndex(h, 2), 1) << "the new view shows the target";
  EXPECT_EQ(GetPageIndex(h, 1), 0) << "the first view stays";
  // With two views holding rows, no third is offered.
  ASSERT_TRUE(Route(ID_VIEW_GOTO));
  EXPECT_FALSE(go.given.m_bNewView);
}

TEST_F(EmfViewTest, AStructureEditKeepsThePlaceTheViewShows) {
  m_view->SetLayout(kLayoutVertical);
  ViewHarness::Pump();
  const Size before = m_view->LayoutSize();
  m_view->ScrollToDevicePoint(0, 600);
  ASSERT_EQ(m_view->Scroll().TrueY(), 600);
  // Taller pages: the strip of pages grows under the view.
  CEMFDoc& doc = *m_harness.Document();
  CScoreContext work(doc.GetScoreStore(), nullptr);
  ASSERT_TRUE(doc.BeginStructureEdit(work));
  PageFormat format = *work.GetPageFormat(kEditRow);
  format.m_nHeight = int16_t(format.m_nHeight + 1000);
  work.SetPageFormat(&format, kDepthHeader);
  ASSERT_TRUE(doc.EndStructureEdit(work, true, nullptr));
  ViewHarness::Pump();
  ASSERT_NE(m_view->LayoutSize().cy, before.cy);
  EXPECT_EQ(m_view->Scroll().TrueY(), 600);
}

// A barline in the middle and one at the end of every system: the measure that the end
// barline opens goes on over the break, so measures 1-3 close on the first page, 4-6 on the
// second, and 7 is the last.
// The mouse over the first staff of the first page, at 100% with the page's top-left in the
// client's: a client point is the page point.
class EmfViewMouseTest : public EmfViewTest {
 protected:
  void SetUp() override {
    EmfViewTest::SetUp();
    if (HasFatalFailure()) return;
    ScoreHeader* h = Header();
    LeaveToHeader(h, kEditRow);
    ASSERT_TRUE(GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) && GoToSystem(h, kEditRow, 0) &&
                GoToStaff(h, kEditRow, 0));
    ASSERT_TRUE(Editor().GetStaffGeometry(kEditRow, &staff));
    ASSERT_EQ(m_view->ZoomPercent(), 100);
    ASSERT_EQ(m_view->Scroll().TrueX(), 0);
    ASSERT_EQ(m_view->Scroll().TrueY(), 0);
  }
  ScoreHeader* Header() { return m_harness.Document()->GetEditorHeader(); }
  CScoreEditor& Editor() { return *m_harness.Document()->m_pEditor; }
  void Mouse(QEvent::Type type, const QPoint& at, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), m_view->mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(m_view, &e);
  }
  void Click(const QPoint& at) {
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseButtonRelease, at);
  }
  // A quarter note on the middle line, a third of the way into the staff; its column.
  int InsertQuarter(QPoint* head) {
    const Point at{staff.m_nLogLeft + staff.m_nLogWidth / 3, staff.m_nLogTop + 2 * staff.m_nLogSpacing};
    const int column = InsertChord(Editor(), at, 4, 0, 0, true, 0, kAnyVoice, false);
    *head = QPoint(at.x + staff.m_nLogSpacing / 2, at.y);
    return column;
  }
  CStaffGeometry staff;
};

TEST_F(EmfViewMouseTest, APressInTheScoreIsADragUntilItsRelease) {
  EXPECT_FALSE(Editor().IsViewDragging());
  const QPoint inside(staff.m_nLogLeft + 200, staff.m_nLogTop);
  Mouse(QEvent::MouseButtonPress, inside, Qt::RightButton);
  EXPECT_FALSE(Editor().IsViewDragging()) << "only the left button drags";
  Mouse(QEvent::MouseButtonRelease, inside, Qt::RightButton);
  Mouse(QEvent::MouseButtonPress, inside);
  EXPECT_TRUE(Editor().IsViewDragging());
  Mouse(QEvent::MouseMove, inside + QPoint(40, 0), Qt::LeftButton);
  EXPECT_TRUE(Editor().IsViewDragging());
  Mouse(QEvent::MouseButtonRelease, inside + QPoint(40, 0));
  EXPECT_FALSE(Editor().IsViewDragging());
  // An editor no view shows has no drag.
  CScoreEditor alone(m_harness.Document()->GetScoreStore(), Header());
  EXPECT_FALSE(alone.IsViewDragging());
}

TEST_F(EmfViewMouseTest, AClickWithoutAToolLaysOutTheChordUnderIt) {
  QPoint head;
  const int column = InsertQuarter(&head);
  ASSERT_GE(column, 0);
  ASSERT_EQ(LayoutChord(Editor(), column, kChordModeAuto, kEditRow, 0), column);
  auto columnRect = [&] {
    EXPECT_TRUE(GoToPart(Header(), kEditRow, 0) && GoToPage(Header(), kEditRow, 0) &&
                GoToSystem(Header(), kEditRow, 0) && GoToStaff(Header(), kEditRow, 0));
    return reinterpret_cast<SymbolRecord*>(GetRecordArea(Header(), kEditRow) + column)->m_rcBounds;
  };
  const Rect16 laidOut = columnRect();
  ASSERT_LT(laidOut.left, laidOut.right);
  const Rect16 spoilt(1, 1, 2, 2);
  struct Case {
    const char* what;
    int tool;
    uint32_t mode;
    bool laysOut;
    bool modifies;
  };
  const Case cases[] = {
      // The quarter entered beside the stemless one makes the column a chord of two stems.
      {"a note tool inserts, it does not lay out", kToolQuarter, kModeInsert, false, true},
      {"select mode selects", 0, kModeSelect, false, false},
      {"no tool in insert mode", 0, kModeInsert, true, true},
      {"no tool in change mode", 0, kModeChange, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_harness.Palettes().ClearToolSelection(true);
    if (c.tool) m_harness.Palettes().SelectTool(c.tool);
    m_harness.Palettes().SetMode(kEditModeMask, c.mode);
    ASSERT_EQ(m_harness.Palettes().GetCurrentTool(), c.tool);
    reinterpret_cast<SymbolRecord*>(GetRecordArea(Header(), kEditRow) + column)->m_rcBounds = spoilt;
    m_harness.Document()->SetModifiedFlag(false);
    Click(head);
    const Rect16 after = columnRect();
    EXPECT_EQ(after.left == laidOut.left && after.top == laidOut.top && after.right == laidOut.right &&
                  after.bottom == laidOut.bottom,
              c.laysOut);
    EXPECT_EQ(m_harness.Document()->IsModified(), c.modifies);
  }
  // Beside every symbol nothing is laid out and nothing changes.
  m_harness.Palettes().SetMode(kEditModeMask, kModeInsert);
  reinterpret_cast<SymbolRecord*>(GetRecordArea(Header(), kEditRow) + column)->m_rcBounds = spoilt;
  m_harness.Document()->SetModifiedFlag(false);
  Click(head + QPoint(staff.m_nLogWidth / 3, 0));
  EXPECT_EQ(columnRect().left, spoilt.left);
  EXPECT_FALSE(m_harness.Document()->IsModified());
}

TEST_F(EmfViewMouseTest, LedgerStrokesFollowTheNoteToolAboveTheStaff) {
  m_harness.Palettes().SetMode(kEditModeMask, kModeInsert);
  const int spacing = staff.m_nLogSpacing;
  // Two spaces above the top line: strokes on the first and second ledger lines above.
  const QPoint above(staff.m_nLogLeft + 300, staff.m_nLogTop - 2 * spacing);
  auto inkAt = [&](const QImage& image, int y) { return qGray(image.pixel(above.x(), y)) < 128; };
  struct Case {
    const char* what;
    int tool;
    bool strokes;
  };
  const Case cases[] = {
      {"a note tool", kToolQuarter, true},
      {"a rest tool: a rest needs no ledger lines", 16425, false},
      {"no tool", 0, false},
      {"a clef tool", 16447, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_harness.Palettes().ClearToolSelection(true);
    if (c.tool) m_harness.Palettes().SelectTool(c.tool);
    m_harness.Palettes().SetMode(kEditModeMask, kModeInsert);
    Mouse(QEvent::MouseMove, above, Qt::NoButton);
    EXPECT_EQ(m_view->LedgerPoint().has_value(), c.strokes);
    const QImage shown = m_view->grab().toImage();
    EXPECT_EQ(inkAt(shown, staff.m_nLogTop - spacing), c.strokes);
    EXPECT_EQ(inkAt(shown, staff.m_nLogTop - 2 * spacing), c.strokes);
    EXPECT_FALSE(inkAt(shown, staff.m_nLogTop - spacing - spacing / 2)) << "nothing between the strokes";
  }
  // Moved into the staff, the strokes above it go.
  m_harness.Palettes().SelectTool(kToolQuarter);
  Mouse(QEvent::MouseMove, above + QPoint(0, 3 * spacing), Qt::NoButton);
  ASSERT_TRUE(m_view->LedgerPoint().has_value());
  const QImage shown = m_view->grab().toImage();
  EXPECT_FALSE(inkAt(shown, staff.m_nLogTop - spacing));
  EXPECT_TRUE(inkAt(shown, staff.m_nLogTop)) << "the staff's own line";
  // The pointer leaves the window: its strokes go with it.
  Mouse(QEvent::MouseMove, above, Qt::NoButton);
  ASSERT_TRUE(inkAt(m_view->grab().toImage(), staff.m_nLogTop - spacing));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(m_view, &leave);
  EXPECT_FALSE(m_view->LedgerPoint().has_value());
  EXPECT_FALSE(inkAt(m_view->grab().toImage(), staff.m_nLogTop - spacing)) << "no stroke stays behind";
}

class EmfViewMeasuresTest : public EmfViewTest {
 protected:
  FixtureShape Shape() const override {
    FixtureShape shape;
    shape.measures = 2;
    return shape;
  }
  int EditSystem() { return GetSystemIndex(m_harness.Document()->GetEditorHeader(), kEditRow); }
};

TEST_F(EmfViewMeasuresTest, GoToAMeasureShowsItsBarlineWithAStaffOfRoomAboveIt) {
  ScriptedGoTo go;
  go.kind = kGoToMeasure;
  go.number = 5;
  ASSERT_TRUE(Route(ID_VIEW_GOTO));
  EXPECT_EQ(go.given.m_aLower[kGoToMeasure], 1);
  // The last barline closes measure 6: the measure it numbers (7) does not exist.
  EXPECT_EQ(go.given.m_aUpper[kGoToMeasure], 6);
  EXPECT_EQ(go.given.m_aCurrent[kGoToMeasure], 1);
  EXPECT_EQ(EditPage(), std::make_pair(0, 1));
  EXPECT_EQ(EditSystem(), 1);
  // The second system of a page stands 1250 dots down; a staff (80) of room above it.
  const int64_t secondSystem = m_view->Zoom().Scale(1250 - 80);
  EXPECT_EQ(m_view->Scroll().TrueY(), secondSystem);

  // Measures shown from a starting number of 10: the dialog offers 10-15, and 14 is the
  // measure that 5 was.
  m_harness.Document()->GetEditorHeader()->m_nMeasureOffset = 9;
  go.number = 10;
  ASSERT_TRUE(Route(ID_VIEW_GOTO));
  EXPECT_EQ(go.given.m_aLower[kGoToMeasure], 10);
  EXPECT_EQ(go.given.m_aUpper[kGoToMeasure], 15);
  EXPECT_EQ(EditPage(), std::make_pair(0, 0));
  EXPECT_EQ(EditSystem(), 0);
  go.number = 14;
  ASSERT_TRUE(Route(ID_VIEW_GOTO));
  EXPECT_EQ(go.given.m_aCurrent[kGoToMeasure], 10) << "the measure shown before";
  EXPECT_EQ(EditPage(), std::make_pair(0, 1));
  EXPECT_EQ(EditSystem(), 1);
  EXPECT_EQ(m_view->Scroll().TrueY(), secondSystem);
}

// What a band left selected on one page of the first score-part: the systems selected whole
// and the barlines selected.
struct PageSelection {
  int wholeSystems = 0;
  int barlines = 0;
};

PageSelection SelectionOnPage(ScoreHeader* h, int page) {
  constexpr uint8_t kSelectedWhole = 0x80;
  PageSelection found;
  LeaveToHeader(h, kWalkRow);
  if (!GoToPart(h, kWalkRow, 0) || !GoToPage(h, kWalkRow, page)) return found;
  for (int s = 0; s < GetSystemCount(h, kWalkRow); ++s) {
    if (!GoToSystem(h, kWalkRow, s)) continue;
    found.wholeSystems += (GetStoreCursor(h, kWalkRow)->m_pSystem->m_bFlags & kSelectedWhole) != 0;
    for (int t = 0; t < GetStaffCount(h, kWalkRow); ++t) {
      if (!GoToStaff(h, kWalkRow, t)) continue;
      WalkRecords(GetStoreCursor(h, kWalkRow)->m_pStaff, 0, [&](int, SymbolRecord* r) {
        found.barlines += r->m_dwTag == kTagBarline && (r->m_bFlags & kRecordSelected);
        return true;
      });
    }
  }
  LeaveToHeader(h, kWalkRow);
  return found;
}

TEST_F(EmfViewMeasuresTest, ABandInAStripSelectsOnEveryPageItCrosses) {
  // The band starts on the first page and ends on the second one. The first page's piece goes
  // on beyond that page, so it takes the systems it meets whole; the second page's piece
  // stays in the first staff of the first system, so it takes the barline it covers (the
  // first system's middle barline stands at x 1265).
  struct Case {
    const char* name;
    int layout;
    Point from, to;  // page points of the first and the second page
    PageSelection first, second;
  };
  const Case cases[] = {
      // From left of the third system down to the first staff of the next page's first system.
      {"vertical strip", kLayoutVertical, {100, 1900}, {1500, 500}, {1, 0}, {0, 1}},
      // Along the first staff, from the middle of the first page into the second one.
      {"horizontal strip", kLayoutHorizontal, {1500, 400}, {1400, 520}, {1, 0}, {0, 1}},
  };
  ScoreHeader* h = m_harness.Document()->GetEditorHeader();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_view->SetLayout(c.layout);
    // Both pages in the window.
    m_view->SetZoom(0);
    ViewHarness::Pump();
    auto client = [&](int page, Point p) {
      LeaveToHeader(h, kEditRow);
      EXPECT_TRUE(GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, page));
      return m_view->PageToClient({p.x, p.y, p.x, p.y}).topLeft();
    };
    const QPoint from = client(0, c.from), to = client(1, c.to);
    ASSERT_TRUE(m_view->rect().contains(from) && m_view->rect().contains(to)) << m_view->rect().width();
    m_harness.Palettes().SetMode(kEditModeMask, kModeSelect);
    auto mouse = [&](QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held) {
      QMouseEvent e(type, QPointF(at), m_view->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
      QApplication::sendEvent(m_view, &e);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    ViewHarness::Pump();
    const PageSelection first = SelectionOnPage(h, 0), second = SelectionOnPage(h, 1);
    EXPECT_EQ(first.wholeSystems, c.first.wholeSystems);
    EXPECT_EQ(first.barlines, c.first.barlines);
    EXPECT_EQ(second.wholeSystems, c.second.wholeSystems);
    EXPECT_EQ(second.barlines, c.second.barlines);
    // A new band on the second page alone replaces the selection on both.
    const QPoint alone = client(1, {1200, 470}), aloneEnd = client(1, {1400, 500});
    mouse(QEvent::MouseButtonPress, alone, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, aloneEnd, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, aloneEnd, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(SelectionOnPage(h, 0).wholeSystems, 0);
    EXPECT_EQ(SelectionOnPage(h, 1).barlines, 1);
    Key(Qt::Key_Escape);
  }
}

}  // namespace
}  // namespace vuvoze::test
