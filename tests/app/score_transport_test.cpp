// The score window's Playback menu and the mini console as the user meets them: Set Play Range
// offers the measures selected in the score and ends at the score's last measure (as Go To
// does); Rewind
// brings the window back to the first page; Play reads Pause while the music plays; the mini
// console's buttons serve the score in front before anything was played; and the two Mini
// Console items of the menus say the same.

#include <QAction>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>
#include <iterator>
#include <string>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/program_sequencer.h"
#include "app/program_services.h"
#include "app/settings.h"
#include "app/transport_bar.h"
#include "dialogs/play_range_dlg.h"
#include "document/emf_doc.h"
#include "midi/mid_doc.h"
#include "playback/sequence_playback.h"
#include "scoremidi/score_midi_api.h"
#include "store/measure_numbers.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/selection.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "structure/new_document.h"
#include "structure/score_dialogs.h"
#include "view/emf_view.h"
#include "view/view_fixture.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t ID_PLAY_PAUSE = 32869, ID_STOP = 32870, ID_REWIND = 22441, ID_PLAY_RANGE = 32881,
                   ID_MINI_CONSOLE = 32873, ID_VIEW_MINI_CONSOLE = 32935;

// Twelve measures closed by a final barline.
constexpr const char* kTwelveMeasures =
    "staff treble time=4/4\nv1: c'1 | d'1 | e'1 | f'1 | g'1 | a'1 | b'1 | c''1 | d''1 | e''1 | f''1 | g''1 |.\n";

class ScoreTransport : public AppTest {
 protected:
  CEMFDoc* OpenScore(const std::string& text, const std::string& name = "piece.vez") {
    return dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(PieceScoreFile(text, name).string()));
  }
  CEMFView* View() { return dynamic_cast<CEMFView*>(Frame().GetActiveView()); }
  // The menu item of a command, updated as a menu that opens updates it.
  QAction* Item(uint32_t id) {
    QAction* action = Frame().FindMenuAction(id);
    if (action) Frame().UpdateAction(action);
    return action;
  }
  // A button of the mini console, enabled by its update as the idle pass does.
  bool ButtonEnabled(uint32_t id) {
    CCmdUI ui(id);
    Frame().OnCmdMsg(id, &ui);
    return ui.m_bEnabled;
  }
  CMidDoc* SequenceOf(CEMFDoc& score) {
    return ScoreMidi().GetScoreMidDoc(score.GetScoreStore(), score.GetEditorHeader(), false);
  }
  // Marks the chords of measures first..last of the first page selected, as a band drawn over
  // them in Select mode does.
  void SelectMeasures(CEMFDoc& score, int first, int last) {
    ScoreHeader* h = score.GetEditorHeader();
    ClearAllSelectionMarks(h);
    int measure = 1;
    for (int s = 0; LeaveToHeader(h, kWalkRow) && GoToPart(h, kWalkRow, 0) && GoToPage(h, kWalkRow, 0) &&
                    GoToSystem(h, kWalkRow, s) && GoToStaff(h, kWalkRow, 0);
         ++s)
      WalkRecords(score.GetScoreEditor()->GetStaffBlock(kWalkRow), 0, [&](int, SymbolRecord* r) {
        if (r->m_dwTag == kTagBarline) measure = std::abs(RecI16(r, kBarlineMeasureOffset));
        if (r->m_dwTag == kTagChordColumn && measure >= first && measure <= last) r->m_bFlags |= kRecordSelected;
        return true;
      });
    LeaveToHeader(h, kWalkRow);
  }
};

TEST_F(ScoreTransport, SetPlayRangeOffersTheSelectedMeasuresUpToTheScoresLastMeasure) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore(kTwelveMeasures);
  ASSERT_NE(score, nullptr);
  struct Case {
    const char* name;
    int first, last;  // measures selected (0: none)
    int mode, from, to;
  };
  const Case cases[] = {
      {"nothing selected", 0, 0, kPlayAllMode, 1, 12},
      {"three measures selected", 4, 6, kPlayRangeMode, 4, 6},
      {"the last measure selected", 12, 12, kPlayRangeMode, 12, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.first) SelectMeasures(*score, c.first, c.last);
    bool seen = false;
    ASSERT_TRUE(RouteWithDialog<CPlayRangeDlg>(ID_PLAY_RANGE, [&](CPlayRangeDlg& dlg) {
      seen = true;
      EXPECT_EQ(dlg.m_nLast, 12) << "the score has twelve measures, closed by its final barline";
      EXPECT_EQ(dlg.m_nMode, c.mode);
      if (c.mode == kPlayRangeMode) {
        EXPECT_EQ(dlg.GetDlgItemText(kPlayRangeFromEdit).toInt(), c.from);
        EXPECT_EQ(dlg.GetDlgItemText(kPlayRangeToEdit).toInt(), c.to);
      }
      dlg.Item<QPushButton>(IDC_CANCEL)->click();
    }));
    EXPECT_TRUE(seen);
  }
  Stop();
}

// Go To offers the measures the score has: a final barline begins no measure.
class GoToRanges : public IScoreDialogs {
 public:
  GoToRanges() : m_previous(SetScoreDialogs(this)) {}
  ~GoToRanges() override { SetScoreDialogs(m_previous); }
  bool RunGoTo(GoToData& d) override {
    seen = d;
    return false;
  }
  GoToData seen;

 private:
  IScoreDialogs* m_previous;
};

TEST_F(ScoreTransport, GoToOffersTheMeasuresTheScoreHas) {
  constexpr uint32_t ID_VIEW_GOTO = 32876;
  ASSERT_TRUE(Start());
  struct Case {
    const char* name;
    const char* text;
    int measures;
  };
  const Case cases[] = {{"closed by a final barline", kTwelveMeasures, 12},
                        {"ending without a barline", "staff treble time=4/4\nv1: c'1 | d'1 | e'1\n", 3}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(OpenScore(c.text, "score" + std::to_string(++n) + ".vez"), nullptr);
    GoToRanges dialogs;
    ASSERT_TRUE(Frame().route(ID_VIEW_GOTO));
    EXPECT_EQ(dialogs.seen.m_aLower[kGoToMeasure], 1);
    EXPECT_EQ(dialogs.seen.m_aUpper[kGoToMeasure], c.measures);
  }
  Stop();
}

TEST_F(ScoreTransport, RewindBringsTheWindowBackToTheFirstPage) {
  ASSERT_TRUE(Start());
  FixtureShape shape;
  shape.pages = 3;
  const std::filesystem::path path = m_dir / "three pages.vez";
  ASSERT_TRUE(WriteFixtureScore(path, shape));
  auto* score = dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(path.string()));
  ASSERT_NE(score, nullptr);
  ASSERT_NE(View(), nullptr);
  View()->GoToTarget(kGoToPage, 3);
  ScoreHeader* h = score->GetEditorHeader();
  ASSERT_EQ(GetPageIndex(h, View()->Row()), 2);
  ASSERT_TRUE(Frame().route(ID_PLAY_PAUSE));
  ASSERT_TRUE(Frame().route(ID_STOP));
  ASSERT_TRUE(Frame().route(ID_REWIND));
  EXPECT_EQ(GetPageIndex(h, View()->Row()), 0) << "the window shows the first page";
  EXPECT_EQ(GetPageIndex(h, kEditRow), 0) << "where editing goes on";
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 0);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 0);
  Stop();
}

TEST_F(ScoreTransport, PlayReadsPauseWhileTheScorePlays) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'1 | d'1 | e'1 | f'1\n");
  ASSERT_NE(score, nullptr);
  struct Step {
    uint32_t command;  // routed first (0: none)
    const char* text;  // what the item reads then
  };
  const Step steps[] = {{0, "&Play\tSpace"},
                        {ID_PLAY_PAUSE, "&Pause\tSpace"},
                        {ID_PLAY_PAUSE, "&Play\tSpace"},  // paused
                        {ID_PLAY_PAUSE, "&Pause\tSpace"},
                        {ID_STOP, "&Play\tSpace"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    if (s.command) {
      ASSERT_TRUE(Frame().route(s.command));
    }
    QAction* play = Item(ID_PLAY_PAUSE);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->text().toStdString(), s.text);
  }
  Stop();
}

// Before any Play, the mini console's buttons play, stop and rewind the score in front.
TEST_F(ScoreTransport, TheMiniConsoleServesTheScoreInFrontBeforeAnyPlay) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'1 | d'1 | e'1 | f'1\n");
  ASSERT_NE(score, nullptr);
  if (Frame().MiniConsole()->isHidden()) Frame().route(ID_VIEW_MINI_CONSOLE);
  ASSERT_FALSE(Frame().MiniConsole()->isHidden());
  EXPECT_TRUE(ButtonEnabled(ID_TRANSPORT_PLAY)) << "the score can play";
  EXPECT_FALSE(ButtonEnabled(ID_TRANSPORT_STOP)) << "nothing plays yet";
  ASSERT_TRUE(Frame().route(ID_TRANSPORT_PLAY));
  CMidDoc* sequence = SequenceOf(*score);
  ASSERT_NE(sequence, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*sequence);
  ASSERT_NE(playback, nullptr);
  EXPECT_TRUE(playback->IsPlaying());
  EXPECT_EQ(App().Services().Sequencer().TransportDocument(), sequence) << "the console drives it from now on";
  EXPECT_TRUE(ButtonEnabled(ID_TRANSPORT_STOP));
  ASSERT_TRUE(Frame().route(ID_TRANSPORT_STOP));
  EXPECT_TRUE(playback->m_Player.IsIdle());
  Stop();
}

// View > Mini Console and Playback > Mini Console show and hide one bar, and both say whether
// it is shown, whichever of them was used.
TEST_F(ScoreTransport, BothMiniConsoleItemsSayWhetherTheBarIsShown) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\n");
  ASSERT_NE(score, nullptr);
  const uint32_t toggles[] = {ID_VIEW_MINI_CONSOLE, ID_VIEW_MINI_CONSOLE, ID_MINI_CONSOLE, ID_MINI_CONSOLE,
                              ID_VIEW_MINI_CONSOLE, ID_MINI_CONSOLE,      ID_MINI_CONSOLE, ID_VIEW_MINI_CONSOLE};
  for (size_t i = 0; i < std::size(toggles); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Frame().route(toggles[i]));
    const bool shown = !Frame().MiniConsole()->isHidden();
    QAction* view = Item(ID_VIEW_MINI_CONSOLE);
    QAction* playback = Item(ID_MINI_CONSOLE);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(playback, nullptr);
    EXPECT_EQ(view->isChecked(), shown);
    EXPECT_EQ(playback->isChecked(), shown);
  }
  Stop();
}

// New Document makes a one-staff score.
class NewDocumentAnswer : public IScoreDialogs {
 public:
  NewDocumentAnswer() : m_previous(SetScoreDialogs(this)) {}
  ~NewDocumentAnswer() override { SetScoreDialogs(m_previous); }
  bool RunNewDocument(NewDocumentData& d) override {
    LoadSystemPreset(d);
    return true;
  }

 private:
  IScoreDialogs* m_previous;
};

// A window on a score's sequence is a sequencer window: File > New asks before it closes it
// (message 28), and Cancel keeps it and makes no score.
TEST_F(ScoreTransport, FileNewAsksToCloseTheWindowsOfTheScoresSequences) {
  constexpr uint32_t ID_FILE_NEW = 57600, ID_PIANO_ROLL = 33131;
  for (const int answer : {kIdCancel, kIdOk}) {
    SCOPED_TRACE(answer == kIdOk ? "OK" : "Cancel");
    ASSERT_TRUE(Start());
    NewDocumentAnswer dialogs;
    CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\n");
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(App().CountLinkedMidiViews(nullptr), 0);
    ASSERT_TRUE(Frame().route(ID_PIANO_ROLL));
    ASSERT_EQ(App().CountLinkedMidiViews(nullptr), 1);
    EXPECT_EQ(App().CountLinkedMidiViews(score), 1);
    // The score's window comes forward again, as the user clicks it.
    for (CMDIChildWnd* child : Frame().ChildFrames())
      if (child->GetActiveView() && child->GetActiveView()->GetDocument() == score)
        Frame().MdiArea()->setActiveSubWindow(child);
    ASSERT_TRUE(WaitFor([&] { return App().GetActiveDocument() == score; }));
    g_AppSettings.SetDword(kAppShowBits, g_AppSettings.Dword(kAppShowBits) | kAppAskCloseDocuments);
    m_ui.Clear();
    m_ui.Answer(answer);
    Frame().route(ID_FILE_NEW);
    ASSERT_FALSE(Texts().empty());
    EXPECT_NE(Texts().front().find("This will close all MIDI document windows"), std::string::npos) << Texts().front();
    // The windows close once the command has returned.
    const int views = answer == kIdOk ? 0 : 1;
    WaitFor([&] { return App().CountLinkedMidiViews(nullptr) == views; }, answer == kIdOk ? 5000 : 300);
    EXPECT_EQ(App().CountLinkedMidiViews(nullptr), views);
    EXPECT_EQ(App().CountOpenDocuments(kMaskScore), answer == kIdOk ? 2 : 1);
    Stop();
  }
}

}  // namespace
}  // namespace vuvoze::test
