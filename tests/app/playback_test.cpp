// Playback in the program: sequence documents get their playback, the timing library's
// messages reach it through the main frame, a machine without sound plays silently and says
// so once, MIDI thru follows its command and setting, and the input monitor.

#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <fstream>

#include "app/app_fixture.h"
#include "app/main_bars.h"
#include "app/mainframe.h"
#include "app/program_playback.h"
#include "app/settings.h"
#include "app/transport_bar.h"
#include "midi/mid_doc.h"
#include "platform/gui/command.h"
#include "playback/input_monitor_dlg.h"
#include "playback/sequence_playback.h"
#include "playback/step_keyboard_wnd.h"
#include "sequencer/mid_view.h"

namespace vuvoze::test {
namespace {

class ProgramPlayback : public AppTest {
 protected:
  // A file of two eighth notes at 120.
  std::filesystem::path TwoNotes() {
    const unsigned char bytes[] = {'M', 'T', 'h', 'd',  0,  0,   0,  6,    0,  0,    0,  1,    0,    96,
                                   'M', 'T', 'r', 'k',  0,  0,   0,  20,   0,  0x90, 60, 100,  48,   0x80,
                                   60,  0,   0,   0x90, 64, 100, 48, 0x80, 64, 0,    0,  0xFF, 0x2F, 0};
    std::filesystem::path path = m_dir / "two.mid";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return path;
  }
};

// Without a sound device the status bar says so once, when the sequence starts; when it has
// ended the bar shows its idle text again (the note stayed there long after).
TEST_F(ProgramPlayback, ASequencePlaysThroughTheFrameAndSaysOnceWhenItIsSilent) {
  ASSERT_TRUE(Start());
  const std::string idle = Frame().MainStatusBar()->GetPaneText(0).toStdString();
  auto* doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(TwoNotes().string()));
  ASSERT_NE(doc, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*doc);
  ASSERT_NE(playback, nullptr);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(playback->m_Player.Start(&doc->m_Song, 0, 1, false, false), 1);
    EXPECT_EQ(App().Playback()->System().Active(), playback);
    // The library's messages come as events through the frame: the end of the song stops it.
    EXPECT_TRUE(WaitFor([&] { return playback->m_Player.IsIdle(); }, 10000));
  }
  if (CTimingLibrary::Instance().PlaysSilently()) {
    EXPECT_EQ(App().Playback()->SilentNotes(), 1);
    EXPECT_EQ(App().Playback()->SilentNote().rfind("Playing silently: ", 0), 0u);
  }
  EXPECT_EQ(Frame().MainStatusBar()->GetPaneText(0).toStdString(), idle) << "the note goes when playback ends";
  Stop();
}

TEST_F(ProgramPlayback, ThruFollowsItsSettingAndIsEnabledOnlyWithOpenInputs) {
  for (bool on : {false, true}) {
    ASSERT_TRUE(Start());
    App().Playback()->SetMidiThru(on);
    Stop();
    // The setting is kept; the next start begins with it.
    ASSERT_TRUE(Start());
    EXPECT_EQ(App().Playback()->IsMidiThruOn(), on);
    EXPECT_EQ(App().Playback()->System().Inputs().IsMidiThruOn(), on);
    Stop();
  }
  ASSERT_TRUE(Start());
  CProgramPlayback& playback = *App().Playback();
  playback.SetMidiThru(false);
  EXPECT_EQ(g_AppSettings.Dword(kAppShowBits) & 0x400, 0u);
  EXPECT_FALSE(playback.System().Settings().thru);
  CCmdUI ui(ID_MIDI_THRU);
  Frame().OnCmdMsg(ID_MIDI_THRU, &ui);
  EXPECT_EQ(ui.m_bEnabled, playback.System().Inputs().HasMidiInputs());
  Stop();
}

TEST_F(ProgramPlayback, TheMonitorKeepsTheLastSixteenLinesAndSwitchesThru) {
  ASSERT_TRUE(Start());
  CProgramPlayback& playback = *App().Playback();
  {
    // The dialog goes before the playback whose inputs it watches.
    CMidiMonitorDlg monitor(playback.System().Inputs(), [&](bool on) { playback.SetMidiThru(on); });
    monitor.Create();
    EXPECT_TRUE(playback.System().Inputs().IsMonitorOpen());
    for (uint32_t i = 0; i < 17; ++i) monitor.AddInput(MonitorInput{0x643C90 + i, 1000 + i});
    QListWidget* list = monitor.List();
    ASSERT_EQ(list->count(), 16);
    EXPECT_EQ(list->item(0)->text(), "0001001: 643C91 ");
    EXPECT_EQ(list->currentRow(), 15);
    // Input that came on the timing thread shows at the next look.
    CTimingLibrary::Instance().InjectInput(0x403E90);
    EXPECT_TRUE(WaitFor([&] {
      monitor.Drain();
      return list->item(15)->text().endsWith("403E90 ");
    }));
    monitor.Item<QCheckBox>(CMidiMonitorDlg::IDC_MONITOR_THRU)->setChecked(true);
    EXPECT_TRUE(playback.IsMidiThruOn());
    monitor.Item<QCheckBox>(CMidiMonitorDlg::IDC_MONITOR_THRU)->setChecked(false);
    monitor.Item<QPushButton>(IDC_OK)->click();
    EXPECT_FALSE(playback.System().Inputs().IsMonitorOpen());
  }
  Stop();
}

TEST(StepKeyboardPlace, BottomRightOfTheClientAreaKeptInsideTheWorkArea) {
  const QSize size(200, 150);
  const QRect work(0, 0, 1920, 1040);
  const struct {
    const char* name;
    QRect client;
    QPoint at;
  } cases[] = {
      {"inside", QRect(100, 100, 1000, 800), QPoint(900, 750)},
      {"client reaching past the right and the bottom", QRect(1000, 500, 1200, 900), QPoint(1720, 890)},
      {"client smaller than the window, at the top left", QRect(-50, -40, 100, 100), QPoint(0, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(StepKeyboardPlace(c.client, size, work), c.at) << c.name;
}

TEST_F(ProgramPlayback, TheStepTimeKeypadOpensInTheFrameLightsKeysAndItsCheckBoxSilencesIt) {
  ASSERT_TRUE(Start());
  g_AppSettings.SetDword(kAppShowBits, g_AppSettings.Dword(kAppShowBits) | 0x80);
  auto* doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(TwoNotes().string()));
  ASSERT_NE(doc, nullptr);
  CMidiRecorder& recorder = CSequencePlayback::Of(*doc)->m_Recorder;
  recorder.SetStepTimeRecord(true);
  auto* handle = dynamic_cast<CStepKeyboardHandle*>(recorder.StepTimeWindow());
  ASSERT_NE(handle, nullptr);
  CStepKeyboardWnd* keypad = handle->Window();
  ASSERT_NE(keypad, nullptr);
  EXPECT_TRUE(keypad->isVisible());
  EXPECT_EQ(keypad->parentWidget(), &Frame());

  // A key lights while it is down; each duration and move has its key.
  for (int command = kStepCommandFirst; command <= kStepCommandLast; ++command)
    EXPECT_GE(keypad->KeyOf(command), 0) << command;
  recorder.ForwardStepKey(318, false, true);
  EXPECT_TRUE(keypad->IsLit(318));
  EXPECT_FALSE(keypad->IsLit(319));
  recorder.ForwardStepKey(318, false, false);
  EXPECT_FALSE(keypad->IsLit(318));
  EXPECT_EQ(keypad->windowTitle(), "Step Time Recording Keyboard");
  // Step time is switched on but nothing records: a clicked key's command goes nowhere.
  EXPECT_FALSE(App().Playback()->RouteStepCommand(318));
  EXPECT_FALSE(keypad->OnNotify(318));
  handle->ShowPlayPosition("2:3:000");
  EXPECT_EQ(keypad->PositionText(), "Step position: 2:3:000");

  // Its check box ticked, the window closes for good: the show bit is cleared.
  keypad->SilenceBox()->setChecked(true);
  recorder.SetStepTimeRecord(false);
  EXPECT_EQ(recorder.StepTimeWindow(), nullptr);
  EXPECT_EQ(g_AppSettings.Dword(kAppShowBits) & 0x80, 0u);
  recorder.SetStepTimeRecord(true);
  EXPECT_EQ(recorder.StepTimeWindow(), nullptr);
  recorder.SetStepTimeRecord(false);
  Stop();
}

// Recording in step time into the piano roll: the keypad's keys typed in the roll set the step
// and move the step position (lighting in the keypad window while down), and a key clicked in
// the keypad window does the same through the program's commands.
TEST_F(ProgramPlayback, TheStepTimeKeysOfThePianoRollAndTheKeypadWindowMoveTheStep) {
  ASSERT_TRUE(Start());
  g_AppSettings.SetDword(kAppShowBits, g_AppSettings.Dword(kAppShowBits) | 0x80);
  auto* doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeEightQuarters().string()));
  ASSERT_NE(doc, nullptr);
  auto* roll = dynamic_cast<CMidView*>(Frame().GetActiveView());
  ASSERT_NE(roll, nullptr);
  CSequencePlayback& playback = *CSequencePlayback::Of(*doc);
  CMidiRecorder& recorder = playback.m_Recorder;
  recorder.SetStepTimeRecord(true);
  auto* handle = dynamic_cast<CStepKeyboardHandle*>(recorder.StepTimeWindow());
  ASSERT_NE(handle, nullptr);
  CStepKeyboardWnd* keypad = handle->Window();
  RecordTarget target;
  target.track = roll->m_nTrack;
  target.view = roll->AsObserver();
  ASSERT_TRUE(recorder.StartRecord(&target, &doc->m_Song, 0, 1, false, true));
  ASSERT_EQ(recorder.m_nStepTime, 0);
  const int32_t quarter = doc->m_MeasureMap.GetMeasureLength(0) / doc->m_MeasureMap.GetMeasureNumerator(0);

  auto key = [&](QEvent::Type type, int k, Qt::KeyboardModifiers mods) {
    QKeyEvent e(type, k, mods);
    QApplication::sendEvent(roll, &e);
  };
  // Keypad 3: eighth steps; the key lights while it is down.
  key(QEvent::KeyPress, Qt::Key_3, Qt::KeypadModifier);
  EXPECT_TRUE(keypad->IsLit(319));
  key(QEvent::KeyRelease, Qt::Key_3, Qt::KeypadModifier);
  EXPECT_FALSE(keypad->IsLit(319));
  EXPECT_EQ(recorder.m_nStepDen, 8);
  // Right: the next beat; Ctrl+Right: the next measure; Left: back a beat.
  key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  EXPECT_EQ(recorder.m_nStepTime, quarter);
  key(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(recorder.m_nStepTime, doc->m_MeasureMap.GetMeasureStart(1));
  key(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  EXPECT_EQ(recorder.m_nStepTime, doc->m_MeasureMap.GetMeasureStart(1) - quarter);
  // A click on the keypad's Enter key: on a beat, shown in the window.
  EXPECT_TRUE(keypad->OnNotify(325));
  EXPECT_EQ(recorder.m_nStepTime, doc->m_MeasureMap.GetMeasureStart(1));
  EXPECT_EQ(keypad->PositionText(), "Step position: 2:1:000");
  // Keys typed while the keypad window has the focus go to the roll too.
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(keypad, &typed);
  EXPECT_EQ(recorder.m_nStepTime, doc->m_MeasureMap.GetMeasureStart(1) + quarter);

  recorder.StopRecord(false);
  // There the space bar plays the sequence and ',' rewinds it.
  ASSERT_FALSE(playback.m_Player.IsPlaying());
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(keypad, &space);
  EXPECT_TRUE(playback.m_Player.IsPlaying());
  QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, ",");
  QApplication::sendEvent(keypad, &comma);
  EXPECT_TRUE(playback.m_Player.IsPaused()) << "back at the start, standing ready";
  EXPECT_EQ(doc->m_nPlayTime, kNoTime);
  ASSERT_TRUE(Frame().route(ID_TRANSPORT_STOP));
  // Outside step time the arrows are the roll's own keys again.
  recorder.SetStepTimeRecord(false);
  const int32_t kept = recorder.m_nStepTime;
  key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  EXPECT_EQ(recorder.m_nStepTime, kept);
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
