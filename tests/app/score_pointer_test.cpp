// The score window's pointer and the program around it: a press that begins changing the score
// while it plays pauses the music (what the timing library sends stops), and the staff under
// the pointer hands the output and channel of its first voice to MIDI thru.

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <bit>
#include <chrono>
#include <thread>

#include "app/app_fixture.h"
#include "app/main_bars.h"
#include "app/mainframe.h"
#include "app/modal_steps.h"
#include "app/msgbox.h"
#include "app/progress_dlg.h"
#include "document/emf_doc.h"
#include "editor/score_editor.h"
#include "midi/mid_doc.h"
#include "platform/timing/midi_output.h"
#include "platform/timing/timing_library.h"
#include "playback/playback_system.h"
#include "playback/sequence_playback.h"
#include "scoremidi/score_midi_api.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/store.h"
#include "store/store_fixture.h"
#include "view/emf_view.h"
#include "view/palette_set.h"
#include "view/view_fixture.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t ID_PLAY_PAUSE = 32869, ID_STOP = 32870;

class ScorePointer : public AppTest {
 protected:
  // The view tests' editing score (view_fixture.h), laid out on its page as the program lays
  // out scores.
  CEMFDoc* OpenScore() {
    std::string error;
    const std::filesystem::path path = m_dir / "edit fixture.vez";
    EXPECT_TRUE(WriteEditFixtureScore(path, &error)) << error;
    auto* doc = dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(path.string()));
    if (doc) Frame().resize(1400, 1000);
    QApplication::processEvents();
    // At full size, the top-left of the page in the window.
    Frame().route(279);
    if (CEMFView* view = View()) view->ScrollToDevicePoint(0, 0);
    QApplication::processEvents();
    return doc;
  }
  CEMFView* View() { return dynamic_cast<CEMFView*>(Frame().GetActiveView()); }
  // A mouse event at a client point of the view, as the window system sends it.
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(at), View()->mapToGlobal(QPointF(at)), button, held, mods);
    QApplication::sendEvent(View(), &e);
    QApplication::processEvents();
  }
  // The client point of the head of the n-th chord of a staff of the first system, a note on
  // staff step `step` (128 the bottom line, one a half line spacing).
  QPoint HeadPoint(CEMFDoc& doc, int staff, int n, int step) {
    CScoreEditor& ed = *doc.GetScoreEditor();
    ScoreHeader* h = ed.GetScore();
    EXPECT_TRUE(LeaveToHeader(h, kEditRow) && GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) &&
                GoToSystem(h, kEditRow, 0) && GoToStaff(h, kEditRow, staff));
    StaffBlock* block = ed.GetStaffBlock(kEditRow);
    const Rect16 r = block->m_rcStaff;
    const int spacing = (r.bottom - r.top + 2) >> 2;
    Point head{};
    int seen = 0;
    WalkRecords(block, 0, [&](int, SymbolRecord* rec) {
      if (rec->m_dwTag == kTagStem && seen++ == n) {
        Rect b;
        rec->m_rcBounds.ToRect(&b);
        head = {b.left + r.left + 4, r.top + (136 - step) * spacing / 2};
        return false;
      }
      return true;
    });
    const QPoint c = View()->PageToClient({head.x, head.y, head.x, head.y}).topLeft();
    return c;
  }
};

// A press that takes a note to move it (Shift held) while the score plays pauses the music:
// the timing library's log takes no more notes until it goes on.
TEST_F(ScorePointer, APressThatTakesANoteWhileTheScorePlaysPausesIt) {
  ASSERT_TRUE(Start());
  CLogSink log;
  App().Playback()->System().Timing().SetLog(&log);
  CEMFDoc* score = OpenScore();
  ASSERT_NE(score, nullptr);
  ASSERT_NE(View(), nullptr);
  const QPoint note = HeadPoint(*score, 0, 3, 131);  // the dotted quarter A4
  ASSERT_TRUE(Frame().route(ID_PLAY_PAUSE));
  CMidDoc* sequence = ScoreMidi().GetScoreMidDoc(score->GetScoreStore(), score->GetEditorHeader(), false);
  ASSERT_NE(sequence, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*sequence);
  ASSERT_NE(playback, nullptr);
  ASSERT_TRUE(WaitFor([&] { return log.Count() >= 4; }, 5000)) << "the music sounds";

  // Shift held over a note: the press takes the note to move it to another pitch.
  CPaletteSet& palettes = App().ViewServices().Palettes();
  palettes.SetMode(kEditModeMask, kModeInsert);
  if (palettes.GetCurrentTool() != 16403) palettes.SelectTool(16403);
  QTest::keyPress(View(), Qt::Key_Shift);
  ASSERT_TRUE(palettes.HasMode(kModeShiftChange));
  Mouse(QEvent::MouseButtonPress, note, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_TRUE(playback->m_Player.IsPaused()) << "the press that took the note paused the music";
  // What was under way goes quiet; then nothing more is sent while the user edits.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  QApplication::processEvents();
  const size_t paused = log.Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  QApplication::processEvents();
  EXPECT_EQ(log.Count(), paused) << "no note is sent while paused";
  Mouse(QEvent::MouseButtonRelease, note, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
  QTest::keyRelease(View(), Qt::Key_Shift);
  ASSERT_TRUE(Frame().route(ID_STOP));
  App().Playback()->System().Timing().SetLog(nullptr);
  Stop();
}

// While the pointer moves over a staff, MIDI thru plays on the channel of that staff's first
// voice; with Tab held the active staff stays where it is.
TEST_F(ScorePointer, TheStaffUnderThePointerGivesMidiThruItsChannel) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore();
  ASSERT_NE(score, nullptr);
  ASSERT_NE(View(), nullptr);
  CMidDoc* sequence = ScoreMidi().GetScoreMidDoc(score->GetScoreStore(), score->GetEditorHeader(), true);
  ASSERT_NE(sequence, nullptr);
  ScoreHeader* h = score->GetEditorHeader();
  // The voices get channels of their own, as a score's first playback gives them.
  ScoreMidi().InitAllVoiceSettings(h);
  ScoreMidi().AssignVoiceChannels(h);
  int channels[2] = {};
  for (int staff : {0, 1}) {
    int device = 0;
    LeaveToHeader(h, kEditRow);
    GoToPart(h, kEditRow, 0);
    ASSERT_TRUE(ScoreMidi().GetVoiceChannel(h, kEditRow, staff, 0, &device, &channels[staff]));
  }
  ASSERT_NE(channels[0], channels[1]) << "the two staves play on channels of their own";
  // (Row 0 is left on the treble staff.)
  const QPoint bass = HeadPoint(*score, 1, 0, 132), treble = HeadPoint(*score, 0, 0, 132);
  for (const auto& [point, staff] : {std::pair{bass, 1}, std::pair{treble, 0}, std::pair{bass, 1}}) {
    Mouse(QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(sequence->m_nThruChannel, channels[staff]) << "over staff " << staff;
  }
  // Tab held: the pointer goes over the treble staff, the bass staff stays the active one.
  QTest::keyPress(View(), Qt::Key_Tab);
  Mouse(QEvent::MouseMove, treble, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 1);
  EXPECT_EQ(sequence->m_nThruChannel, channels[1]);
  QTest::keyRelease(View(), Qt::Key_Tab);
  Mouse(QEvent::MouseMove, treble + QPoint(1, 0), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 0);
  EXPECT_EQ(sequence->m_nThruChannel, channels[0]);
  Stop();
}

// A staff whose first voice has no output of its own hands MIDI thru the score's defaults: the
// score's first port (as a device) and no channel of its own, so that what is played in keeps
// its channel; never channel 0, on which the staff does not play.
TEST_F(ScorePointer, AStaffWithoutItsOwnOutputGivesMidiThruTheScoresDefaults) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore();
  ASSERT_NE(score, nullptr);
  ASSERT_NE(View(), nullptr);
  CMidDoc* sequence = ScoreMidi().GetScoreMidDoc(score->GetScoreStore(), score->GetEditorHeader(), true);
  ASSERT_NE(sequence, nullptr);
  ScoreHeader* h = score->GetEditorHeader();
  // The voices lose their outputs; the treble staff gets port 0, channel 5 of its own.
  ScoreMidi().InitAllVoiceSettings(h);
  LeaveToHeader(h, kEditRow);
  ASSERT_TRUE(GoToPart(h, kEditRow, 0));
  ASSERT_TRUE(ScoreMidi().SetVoiceChannel(h, kEditRow, 0, 0, 0, 5, true));
  int device = -1, channel = -1;
  ASSERT_TRUE(ScoreMidi().GetVoiceChannel(h, kEditRow, 0, 0, &device, &channel));
  // The score's first port: the first of the devices its sequence plays on.
  const CSequencePlayback* playback = CSequencePlayback::Of(*sequence);
  const int firstDevice = playback ? std::countr_zero(playback->m_Player.m_dwOutputDevs) : 0;
  ASSERT_EQ(device, firstDevice) << "port 0 is that device";
  const QPoint bass = HeadPoint(*score, 1, 0, 132), treble = HeadPoint(*score, 0, 0, 132);
  struct Case {
    const char* over;
    QPoint at;
    int channel;
  };
  const Case cases[] = {{"the bass staff, without an output", bass, -1},
                        {"the treble staff, on channel 5", treble, 5},
                        {"the bass staff again", bass, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.over);
    Mouse(QEvent::MouseMove, c.at, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(sequence->m_nThruChannel, c.channel);
    EXPECT_EQ(sequence->m_nThruValue, firstDevice) << "port 0";
  }
  Stop();
}

// A slur belongs to the active staff. A band dragged with the Legato tool from the gap above a
// grey (inactive) staff over its notes leaves the active staff as it is: the slur is drawn
// there, or the user is told why it is not; it never does nothing without a word.
TEST_F(ScorePointer, ASlurDraggedOverAGreyStaffIsDrawnOrSaysWhyNot) {
  constexpr int kToolLegato = 16436;
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore();
  ASSERT_NE(score, nullptr);
  ASSERT_NE(View(), nullptr);
  // The bass staff's first and last chords; row 0 is left on the treble staff, the active one.
  const QPoint first = HeadPoint(*score, 1, 0, 132), last = HeadPoint(*score, 1, 3, 132);
  HeadPoint(*score, 0, 0, 132);
  ScoreHeader* h = score->GetEditorHeader();
  ASSERT_EQ(GetStaffIndex(h, kEditRow), 0);
  auto slurs = [&](int staff) {
    EnterStaff(h, kWalkRow, 0, 0, 0, staff);
    int n = 0;
    WalkRecords(score->GetScoreEditor()->GetStaffBlock(kWalkRow), 0, [&](int, SymbolRecord* r) {
      n += r->m_dwTag == kTagSlur;
      return true;
    });
    return n;
  };
  const int before[2] = {slurs(0), slurs(1)};
  CPaletteSet& palettes = App().ViewServices().Palettes();
  palettes.SetMode(kEditModeMask, kModeInsert);
  if (palettes.GetCurrentTool() != kToolLegato) palettes.SelectTool(kToolLegato);
  ASSERT_EQ(palettes.GetCurrentTool(), kToolLegato);
  // From the gap between the staves, above the bass staff's first note, to below its last.
  const QPoint gap = View()->PageToClient({0, kEditBassTop - 30, 0, kEditBassTop - 30}).topLeft();
  const QPoint from(first.x() - 6, gap.y()), to(last.x() + 12, last.y() + 20);
  m_ui.Clear();
  Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  const bool drawn = slurs(1) > before[1];
  EXPECT_EQ(slurs(0), before[0]) << "the active staff's notes were not under the band";
  const std::vector<std::string> texts = Texts();
  const bool told = !texts.empty() && texts.front().find("not the active one") != std::string::npos;
  EXPECT_NE(drawn, told) << "the slur is drawn over the grey staff, or the user is told why it is not";
  Stop();
}

// The tool bars' editing buttons as a user meets them in a program started without a score:
// greyed while nothing is open, then, once a score is opened, the VEZ bar's Insert, Change
// and Delete by Group each enter their mode and show it checked; after Escape (which leaves
// no tool chosen) the Text and Controllers bar's Lyric button takes the next click under a
// note as the start of its syllable, and the letters typed go into it rather than to the
// one-key commands.
TEST_F(ScorePointer, TheToolBarsEditingButtonsWorkOnAScoreOpenedAfterTheStart) {
  constexpr uint32_t kIdTextBar = 131, kLyricButton = 16530;
  ASSERT_TRUE(Start());
  App().RunIdle();
  CToolBar& vez = *Frame().VezBar();
  auto* text = dynamic_cast<CToolBar*>(Frame().GetBar(kIdTextBar));
  ASSERT_NE(text, nullptr);
  auto action = [](CToolBar& bar, uint32_t id) { return bar.ButtonAction(bar.CommandToIndex(id)); };
  auto press = [&](CToolBar& bar, uint32_t id) {
    QWidget* button = bar.widgetForAction(action(bar, id));
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    App().RunIdle();
    return true;
  };
  ASSERT_TRUE(vez.isVisible());
  EXPECT_FALSE(action(vez, 32834)->isEnabled()) << "no score is open";
  CEMFDoc* score = OpenScore();
  ASSERT_NE(score, nullptr);
  ASSERT_NE(View(), nullptr);
  App().RunIdle();
  CPaletteSet& palettes = App().ViewServices().Palettes();
  struct Case {
    uint32_t id;
    uint32_t mode;
  };
  const Case cases[] = {{32835, kModeChange}, {32836, kModeDeleteGroup}, {32834, kModeInsert}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    QAction* a = action(vez, c.id);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isEnabled());
    ASSERT_TRUE(press(vez, c.id));
    EXPECT_EQ(palettes.Mode() & kEditModeMask, c.mode);
    EXPECT_TRUE(a->isChecked());
    for (const Case& other : cases)
      EXPECT_EQ(action(vez, other.id)->isChecked(), other.id == c.id) << other.id;
  }

  // Escape, then the Lyric button, a click under the treble's third note, and two letters.
  QTest::keyClick(View(), Qt::Key_Escape);
  ASSERT_TRUE(palettes.HasMode(kModeProperties));
  ASSERT_TRUE(text->isVisible());
  ASSERT_TRUE(press(*text, kLyricButton));
  EXPECT_EQ(palettes.GetCurrentTool(), int(kLyricButton));
  const QPoint head = HeadPoint(*score, 0, 2, 132);
  const QPoint under = View()->PageToClient({0, kEditTrebleTop + 4 * kEditSpacing + 45, 0, 0}).topLeft();
  const QPoint at(head.x(), under.y());
  Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  CInPlaceTextEditor& edit = score->GetScoreEditor()->m_textEditor;
  ASSERT_TRUE(edit.IsOpen()) << "the click under the note opened its syllable";
  EXPECT_TRUE(edit.m_bLyric);
  QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : View(), "mi");
  QApplication::processEvents();
  EXPECT_EQ(edit.GetEditText(), "mi");
  EXPECT_EQ(palettes.GetCurrentTool(), int(kLyricButton)) << "no letter ran as a tool key";
  Stop();
}

// The program's shortcuts work as soon as a message box is answered: Ctrl+O and Ctrl+V, typed
// as the window system sends keys (to the window that has the keyboard), open a score and
// start a paste with no click in the window first.
TEST_F(ScorePointer, ShortcutsWorkAfterAMessageBoxWithoutAClick) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore();
  ASSERT_NE(score, nullptr);
  ASSERT_NE(View(), nullptr);
  Frame().activateWindow();
  View()->setFocus();
  QApplication::processEvents();
  // Something to paste: the whole score copied.
  ASSERT_TRUE(Frame().route(ID_EDIT_SELECT_ALL));
  ASSERT_TRUE(Frame().route(ID_EDIT_COPY));
  CPaletteSet& palettes = App().ViewServices().Palettes();
  auto type = [](Qt::Key key) {
    // A user's key comes after the window system has settled which window has the keyboard.
    WaitFor([] { return QGuiApplication::focusWindow() && QGuiApplication::focusWindow()->isVisible(); }, 1000);
    QWindow* keyboard = QGuiApplication::focusWindow();
    if (!keyboard || !keyboard->isVisible()) return false;
    QTest::keyClick(keyboard, key, Qt::ControlModifier);
    QApplication::processEvents();
    return true;
  };
  auto opens = [&] {
    const size_t asked = m_ui.FileRequests().size();
    return type(Qt::Key_O) && m_ui.FileRequests().size() == asked + 1;
  };
  auto pastes = [&] {
    const bool pasting = type(Qt::Key_V) && palettes.HasMode(kModePaste);
    palettes.SetMode(kEditModeMask, kModeInsert);
    return pasting;
  };
  ASSERT_TRUE(opens()) << "before any message box";
  ASSERT_TRUE(pastes()) << "before any message box";

  // A message box of the program, answered with its button or with Enter.
  auto messageBox = [](bool enter) {
    ModalSteps steps;
    steps.Then<CMessageBoxDlg>([enter](CMessageBoxDlg& box) {
      if (enter)
        QTest::keyClick(&box, Qt::Key_Return);
      else
        QTest::mouseClick(dynamic_cast<QPushButton*>(box.item(IDC_OK)), Qt::LeftButton);
    });
    steps.Start();
    CQtUserInterface real;
    real.MessageBox("The score was saved.", "Vuvoze", kMbOk | kMbIconInformation);
    QApplication::processEvents();
    return steps.Done() == 1;
  };
  struct Case {
    const char* after;
    std::function<bool(bool)> close;
    bool how;
  };
  const Case cases[] = {{"a message box answered with its button", messageBox, false},
                        {"a message box answered with Enter", messageBox, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    ASSERT_TRUE(c.close(c.how));
    EXPECT_TRUE(opens()) << "Ctrl+O";
    ASSERT_TRUE(c.close(c.how));
    EXPECT_TRUE(pastes()) << "Ctrl+V";
  }
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
