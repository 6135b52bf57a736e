// The sequence frame's Realtime and Options menus in the program: which commands a user can
// reach with a sequence open, the realtime options' checks, the space bar, and the Metronome Settings and
// File Settings dialogs changing the sequence through their menus.

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <typeinfo>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/neighbours.h"
#include "app/program_sequencer.h"
#include "app/sequence_commands.h"
#include "app/settings.h"
#include "app/transport_bar.h"
#include "midi/mid_doc.h"
#include "midi/midi_track.h"
#include "platform/core/resources.h"
#include "platform/timing/timing_library.h"
#include "playback/playback_console.h"
#include "playback/playback_system.h"
#include "playback/sequence_playback.h"
#include "playback/sequence_transport.h"
#include "playback/step_keyboard_wnd.h"
#include "sequencer/drum_kit_dlg.h"
#include "sequencer/file_settings_dlg.h"
#include "sequencer/karaoke_view.h"
#include "sequencer/metronome_dlg.h"
#include "sequencer/mid_view.h"
#include "sequencer/new_view_dlg.h"
#include "sequencer/overview_view.h"

namespace vuvoze::test {
namespace {

// The show bit of the step-time keypad window in the program's options.
constexpr uint32_t kStepKeypadShown = 0x80;
constexpr uint32_t kFileSaveAsCommand = 57604;  // the frame's File > Save As

struct ItemState {
  bool enabled;
  bool checked;
  bool operator==(const ItemState&) const = default;
};

class SequenceMenuTest : public AppTest {
 protected:
  // The items of a top-level menu by command id, after the menu's update ran.
  std::map<uint32_t, ItemState> Items(const QString& title) {
    std::map<uint32_t, ItemState> out;
    for (QAction* top : Frame().menuBar()->actions()) {
      if (top->text() != title || !top->menu()) continue;
      Frame().UpdateMenu(top->menu());
      for (QAction* a : top->menu()->actions())
        if (uint32_t id = a->data().toUInt()) out[id] = {a->isEnabled(), a->isChecked()};
    }
    return out;
  }
};

TEST_F(SequenceMenuTest, RealtimeAndOptionsMenusDriveTheOpenSequence) {
  ASSERT_TRUE(Start());
  auto* doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeEightQuarters().string()));
  ASSERT_NE(doc, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*doc);
  ASSERT_NE(playback, nullptr);

  // Outside record mode the recording options wait.
  std::map<uint32_t, ItemState> realtime = Items("&Realtime");
  const std::pair<uint32_t, ItemState> expected[] = {
      {ID_REALTIME_PLAY, {true, false}},
      {ID_REALTIME_STOP, {true, false}},
      {ID_REALTIME_REWIND, {true, false}},
      {ID_REALTIME_RECORD, {true, false}},
      {ID_REALTIME_EXTERNAL_TIMER, {false, false}},
      {ID_REALTIME_METRONOME, {false, true}},
      {ID_REALTIME_SYNCHRO_START, {false, false}},
      {ID_REALTIME_SOLO, {true, false}},
      {ID_REALTIME_LOOP, {true, false}},
      {ID_STEP_TIME_RECORD, {true, false}},
  };
  for (const auto& [id, state] : expected) {
    ASSERT_TRUE(realtime.count(id)) << id << " is not in the Realtime menu";
    EXPECT_EQ(realtime[id], state) << id;
  }
  std::map<uint32_t, ItemState> options = Items("&Options");
  for (uint32_t id : {ID_OPTIONS_SHUTTLE, ID_OPTIONS_METRONOME, ID_OPTIONS_FILE_SETTINGS}) {
    ASSERT_TRUE(options.count(id)) << id << " is not in the Options menu";
    EXPECT_TRUE(options[id].enabled) << id;
  }

  // Step Time Record switches the recorder's step time, not while the sequence plays.
  ASSERT_TRUE(Frame().route(ID_STEP_TIME_RECORD));
  EXPECT_TRUE(playback->m_Recorder.m_bStepTime);
  EXPECT_TRUE(Items("&Realtime")[ID_STEP_TIME_RECORD].checked);
  ASSERT_TRUE(Frame().route(ID_STEP_TIME_RECORD));
  EXPECT_FALSE(playback->m_Recorder.m_bStepTime);

  // Loop is switched and checked; Realtime > Play plays, pauses and resumes; Stop stops.
  ASSERT_TRUE(Frame().route(ID_REALTIME_LOOP));
  EXPECT_TRUE(playback->m_Player.m_bLoop);
  EXPECT_TRUE(Items("&Realtime")[ID_REALTIME_LOOP].checked);
  ASSERT_TRUE(Frame().route(ID_REALTIME_PLAY));
  EXPECT_TRUE(playback->m_Player.IsPlaying());
  EXPECT_TRUE(Items("&Realtime")[ID_REALTIME_LOOP].enabled) << "loop stays switchable while playing";
  EXPECT_FALSE(Items("&Realtime")[ID_STEP_TIME_RECORD].enabled);
  ASSERT_TRUE(Frame().route(ID_REALTIME_PLAY));
  EXPECT_TRUE(playback->m_Player.IsPaused());
  ASSERT_TRUE(Frame().route(ID_REALTIME_PLAY));
  EXPECT_TRUE(playback->m_Player.IsPlaying());
  ASSERT_TRUE(Frame().route(ID_REALTIME_STOP));
  EXPECT_TRUE(playback->m_Player.IsIdle());

  // The space bar in the sequence's window does the same.
  auto* view = dynamic_cast<QWidget*>(doc->Views().front());
  ASSERT_NE(view, nullptr);
  auto space = [view] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(view, &press);
  };
  space();
  EXPECT_TRUE(playback->m_Player.IsPlaying());
  space();
  EXPECT_TRUE(playback->m_Player.IsPaused());
  ASSERT_TRUE(Frame().route(ID_REALTIME_STOP));

  // Comma, typed anywhere in the main window, rewinds: the player waits at the song's start.
  doc->m_nPlayTime = 2 * 96;
  QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, ",");
  EXPECT_TRUE(App().PreTranslateMessage(view, &comma));
  EXPECT_EQ(doc->m_nPlayTime, kNoTime);
  EXPECT_TRUE(playback->m_Player.IsPaused());
  ASSERT_TRUE(Frame().route(ID_REALTIME_STOP));

  // The shuttle keeps a paused player ready at the position, and lets it go.
  ASSERT_TRUE(Frame().route(ID_OPTIONS_SHUTTLE));
  EXPECT_TRUE(doc->m_bShuttle);
  EXPECT_TRUE(playback->m_Player.IsPaused());
  EXPECT_TRUE(Items("&Options")[ID_OPTIONS_SHUTTLE].checked);
  ASSERT_TRUE(Frame().route(ID_OPTIONS_SHUTTLE));
  EXPECT_FALSE(doc->m_bShuttle);
  EXPECT_TRUE(playback->m_Player.IsIdle());
  Stop();
}

// The menus of the sequence windows, each for its own kind of view: the piano roll offers its
// zoom mode (Edit > Edit Mode > Zoom) and Previous Page / Next Page, which step from track to
// track; the overview, which has no track of its own, keeps the zoom mode but neither the
// stepping nor Solo; the event list has none of the three, and no empty Edit Mode menu.
TEST_F(SequenceMenuTest, EachSequenceWindowOffersItsOwnZoomTrackSteppingAndSolo) {
  ASSERT_TRUE(Start());
  auto* doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeEightQuarters().string()));
  ASSERT_NE(doc, nullptr);
  // Two tracks beside the file's track 0, so that a roll of track 1 can step both ways.
  for (int i = 0; i < 2; ++i) ASSERT_NE(doc->m_Song.AddTrack(true, kNoTrack, true, true), kNoTrack);
  // Where a command stands in the menu bar: "Menu>Item" or "Menu>Submenu>Item"; empty when absent.
  std::function<std::string(QMenu*, uint32_t, const std::string&)> find = [&](QMenu* menu, uint32_t id,
                                                                              const std::string& path) {
    Frame().UpdateMenu(menu);
    for (QAction* a : menu->actions()) {
      const std::string here = path + ">" + a->text().remove('&').toStdString();
      if (a->menu()) {
        if (std::string found = find(a->menu(), id, here); !found.empty()) return found;
      } else if (!a->isSeparator() && a->data().toUInt() == id) {
        return here.substr(1);
      }
    }
    return std::string();
  };
  auto where = [&](uint32_t id) {
    for (QAction* top : Frame().menuBar()->actions())
      if (top->menu())
        if (std::string found = find(top->menu(), id, ">" + top->text().remove('&').toStdString()); !found.empty())
          return found;
    return std::string();
  };
  auto emptyMenus = [&] {
    int n = 0;
    for (QMenu* menu : Frame().menuBar()->findChildren<QMenu*>()) {
      const QList<QAction*> items = menu->actions();
      if (menu->menuAction()->isVisible() && Frame().menuBar()->isAncestorOf(menu) &&
          std::none_of(items.begin(), items.end(), [](QAction* a) { return !a->isSeparator(); }))
        ++n;
    }
    return n;
  };
  auto activate = [&](int kind) {
    for (IDocumentObserver* o : doc->Views())
      if (auto* v = dynamic_cast<CView*>(o); v && dynamic_cast<ISequenceView*>(o)->GetViewKind() == kind) {
        Frame().MdiArea()->setActiveSubWindow(v->GetParentFrame());
      }
    QApplication::processEvents();
    auto* active = dynamic_cast<ISequenceView*>(Frame().GetActiveView());
    EXPECT_NE(active, nullptr);
    if (active) {
      EXPECT_EQ(active->GetViewKind(), kind);
    }
    return active && active->GetViewKind() == kind;
  };

  // The file opened in a piano roll of its track; an overview and an event list beside it.
  ASSERT_TRUE(doc->OpenView(kViewOverview, kNoTrack));
  ASSERT_TRUE(doc->OpenView(kViewEventList, 1));
  struct Case {
    int kind;
    std::string zoom, previous, next, solo;
  };
  const Case cases[] = {
      {kViewPianoRoll, "Edit>Edit Mode>Zoom\tCtrl+Q", "View>Previous Page", "View>Next Page", "Realtime>Solo"},
      {kViewOverview, "Edit>Edit Mode>Zoom\tCtrl+Q", "", "", ""},
      {kViewEventList, "", "", "", "Realtime>Solo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_TRUE(activate(c.kind));
    EXPECT_EQ(where(ID_EDIT_MODE_ZOOM), c.zoom);
    EXPECT_EQ(where(ID_SEQ_PREV_TRACK), c.previous);
    EXPECT_EQ(where(ID_SEQ_NEXT_TRACK), c.next);
    EXPECT_EQ(where(ID_REALTIME_SOLO), c.solo);
    EXPECT_EQ(emptyMenus(), 0);
  }

  // In the roll the items work: Zoom switches its zoom mode, Next Page shows the next track.
  ASSERT_TRUE(activate(kViewPianoRoll));
  auto* roll = dynamic_cast<CMidView*>(Frame().GetActiveView());
  ASSERT_NE(roll, nullptr);
  ASSERT_TRUE(Frame().route(ID_EDIT_MODE_ZOOM));
  EXPECT_TRUE(roll->m_bZoomMode);
  ASSERT_TRUE(Frame().route(ID_EDIT_MODE_ZOOM));
  EXPECT_FALSE(roll->m_bZoomMode);
  roll->SelectTrack(1);
  ASSERT_EQ(roll->GetViewTrack(), 1);
  ASSERT_TRUE(Frame().route(ID_SEQ_NEXT_TRACK));
  EXPECT_EQ(roll->GetViewTrack(), 2);
  ASSERT_TRUE(Frame().route(ID_SEQ_PREV_TRACK));
  EXPECT_EQ(roll->GetViewTrack(), 1);
  Stop();
}

// A piano roll that took the keyboard's input (it was focused) and then closed leaves the
// recorder nothing of itself. With Step Time Record on and nothing recording, the step keys
// typed afterwards in the windows whose keys the program sends to that view (the step-time
// keypad, the playback console) reached the freed roll; now they reach no closed window, and
// the sequence's other roll still takes them as its own.
TEST_F(SequenceMenuTest, StepKeysAfterTheFocusedRollClosedReachNoClosedWindow) {
  ASSERT_TRUE(Start());
  g_AppSettings.SetDword(kAppShowBits, g_AppSettings.Dword(kAppShowBits) | kStepKeypadShown);
  auto* doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeEightQuarters().string()));
  ASSERT_NE(doc, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*doc);
  ASSERT_NE(playback, nullptr);
  // The window the file opened in (a piano roll of its track).
  auto* other = dynamic_cast<CMidView*>(doc->Views().front());
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(Frame().route(ID_STEP_TIME_RECORD));
  ASSERT_TRUE(playback->m_Recorder.m_bStepTime);
  auto* keypad = dynamic_cast<CStepKeyboardHandle*>(playback->m_Recorder.StepTimeWindow());
  ASSERT_NE(keypad, nullptr);
  App().Services().Sequencer().ShowPlaybackConsole(*doc, 0, true, true, false);
  CPlaybackConsoleDlg* console = App().Services().Sequencer().ConsoleOf(*doc);
  ASSERT_NE(console, nullptr);

  ASSERT_TRUE(doc->OpenView(kViewPianoRoll, 1));
  CMidView* roll = nullptr;
  for (IDocumentObserver* o : doc->Views())
    if (auto* v = dynamic_cast<CMidView*>(o); v && v != other && v->GetViewKind() == kViewPianoRoll) roll = v;
  ASSERT_NE(roll, nullptr);
  QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
  QApplication::sendEvent(roll, &focusIn);
  const auto* rollAsTarget = static_cast<IDocumentObserver*>(static_cast<ISequenceView*>(roll));
  ASSERT_TRUE(playback->m_Recorder.m_bHasTarget);
  ASSERT_EQ(playback->m_Recorder.m_Target.view, rollAsTarget) << "the focused roll takes the input";
  EXPECT_FALSE(doc->m_bRecordMode);

  roll->GetParentFrame()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (IDocumentObserver* o : doc->Views()) ASSERT_NE(dynamic_cast<CMidView*>(o), roll) << "the roll is gone";
  EXPECT_NE(playback->m_Recorder.m_Target.view, rollAsTarget) << "the recorder forgot the closed roll";
  for (const CMidiRecorder::RecordSlot& slot : playback->m_Recorder.m_Slots) EXPECT_NE(slot.view, rollAsTarget);

  struct Key {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
  };
  const Key keys[] = {
      {"Enter", Qt::Key_Return, Qt::NoModifier},          {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
      {"Delete", Qt::Key_Delete, Qt::NoModifier},         {"Left", Qt::Key_Left, Qt::NoModifier},
      {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier}, {"keypad 3", Qt::Key_3, Qt::KeypadModifier},
  };
  auto type = [](QWidget* target, const Key& k) {
    for (QEvent::Type kind : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent key(kind, k.key, k.modifiers);
      QApplication::sendEvent(target, &key);
    }
  };
  QWidget* consoleTarget = console->focusWidget() ? console->focusWidget() : console;
  for (QWidget* target : {static_cast<QWidget*>(keypad->Window()), consoleTarget})
    for (const Key& k : keys) {
      // Enter with no step-time target is the console's own: it presses its default button.
      if (target == consoleTarget && (k.key == Qt::Key_Return || k.key == Qt::Key_Enter)) continue;
      SCOPED_TRACE(k.name);
      type(target, k);
    }
  EXPECT_FALSE(playback->m_Recorder.m_bHasTarget);
  // Typed in the roll still open, keypad 3 sets an eighth as the step.
  type(other, keys[std::size(keys) - 1]);
  EXPECT_EQ(playback->m_Recorder.m_nStepNum, 1);
  EXPECT_EQ(playback->m_Recorder.m_nStepDen, 8);
  Stop();
}

// The karaoke view, once active, takes the space bar as the piano roll does, and of the
// realtime commands sent to a view only those that play; the piano roll takes them all.
// Save As renames the sequence in every window of it: the overview's title box shows the new
// name (it kept the old one until something else redrew it), and each window's title keeps
// what it says after the name.
TEST_F(SequenceMenuTest, SaveAsRenamesTheOverviewsTitleBoxAndEveryWindow) {
  ASSERT_TRUE(Start());
  auto* doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeEightQuarters().string()));
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->OpenView(kViewOverview, kNoTrack));
  COverView* overview = nullptr;
  for (IDocumentObserver* v : doc->Views())
    if (auto* o = dynamic_cast<COverView*>(v)) overview = o;
  ASSERT_NE(overview, nullptr);
  overview->ActivateFrame();
  QApplication::processEvents();
  const QRect corner(0, 0, overview->KeybWidth, overview->AxesWidth);
  const QImage before = overview->grab(corner).toImage();
  std::vector<ISequenceView*> views;
  for (IDocumentObserver* v : doc->Views())
    if (auto* view = dynamic_cast<ISequenceView*>(v)) views.push_back(view);
  ASSERT_EQ(views.size(), 2u) << "the piano roll and the overview";
  std::map<ISequenceView*, std::string> suffixes;
  for (ISequenceView* view : views) {
    const std::string text = view->GetFrameText();
    ASSERT_EQ(text.rfind("eight.mid", 0), 0u) << text;
    suffixes[view] = text.substr(std::string("eight.mid").size());
  }

  const std::string renamed = (m_dir / "renamed.mid").string();
  m_ui.AnswerFiles({renamed});
  ASSERT_TRUE(Frame().route(kFileSaveAsCommand));
  ASSERT_EQ(doc->GetPathName(), renamed);
  QApplication::processEvents();
  const QImage after = overview->grab(corner).toImage();
  EXPECT_NE(after, before) << "the title box shows the new name";
  for (ISequenceView* view : views) EXPECT_EQ(view->GetFrameText(), "renamed.mid" + suffixes[view]);
  Stop();
}

// The status bar's second and third panes show a score's part and page while a score window
// is in front; a sequence window coming to the front shows its own read-out there (time and
// key under the mouse, nothing before the mouse gave one), never the score's fields.
TEST_F(SequenceMenuTest, ASequenceWindowInFrontShowsNoScorePartOrPage) {
  ASSERT_TRUE(Start());
  auto* doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeEightQuarters().string()));
  ASSERT_NE(doc, nullptr);
  for (int kind : {kViewOverview, kViewEventList, kViewKaraoke}) ASSERT_TRUE(doc->OpenView(kind, kNoTrack));
  QApplication::processEvents();
  CStatusBar& bar = *Frame().FrameStatusBar();
  const int part = bar.CommandToIndex(21), page = bar.CommandToIndex(22);
  ASSERT_GE(part, 0);
  ASSERT_GE(page, 0);
  std::vector<ISequenceView*> windows;
  for (IDocumentObserver* v : doc->Views())
    if (auto* view = dynamic_cast<ISequenceView*>(v)) windows.push_back(view);
  ASSERT_EQ(windows.size(), 4u) << "piano roll, overview, event list, karaoke";
  for (ISequenceView* view : windows) {
    // What a score window in front left there (and what the panes start with).
    bar.SetPaneText(part, "Part 1 / 1");
    bar.SetPaneText(page, "Page 1 / 1");
    view->ActivateFrame();
    QApplication::processEvents();
    ASSERT_EQ(Frame().GetActiveView(), dynamic_cast<CView*>(view));
    Frame().OnIdleUpdateCmdUI();
    for (int pane : {part, page}) {
      EXPECT_FALSE(bar.GetShownText(pane).startsWith("Part")) << typeid(*view).name();
      EXPECT_FALSE(bar.GetShownText(pane).startsWith("Page")) << typeid(*view).name();
    }
  }
  Stop();
}

TEST_F(SequenceMenuTest, TheKaraokeViewPlaysWithTheSpaceBar) {
  ASSERT_TRUE(Start());
  auto* doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeEightQuarters().string()));
  ASSERT_NE(doc, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*doc);
  ASSERT_NE(playback, nullptr);
  auto* roll = dynamic_cast<CMidView*>(doc->Views().front());
  ASSERT_NE(roll, nullptr);
  ASSERT_TRUE(Frame().route(33134));  // Window > Karaoke View
  CKaraokeView* karaoke = nullptr;
  for (IDocumentObserver* v : doc->Views())
    if (auto* k = dynamic_cast<CKaraokeView*>(v)) karaoke = k;
  ASSERT_NE(karaoke, nullptr);
  QApplication::processEvents();
  EXPECT_NE(karaoke->focusPolicy(), Qt::NoFocus);

  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(karaoke, &space);
  EXPECT_TRUE(playback->m_Player.IsPlaying());
  QApplication::sendEvent(karaoke, &space);
  EXPECT_TRUE(playback->m_Player.IsPaused());
  ASSERT_TRUE(Frame().route(ID_REALTIME_STOP));

  for (uint32_t id : {ID_VIEW_START_PLAY, ID_VIEW_STOP_PLAY, ID_VIEW_SOLO}) {
    CCmdUI ui(id);
    EXPECT_TRUE(karaoke->OnCmdMsg(id, &ui)) << id;
    EXPECT_TRUE(roll->OnCmdMsg(id, &ui)) << id;
  }
  for (uint32_t id : {ID_VIEW_START_RECORD, ID_VIEW_METRONOME, ID_VIEW_RESUME_RECORD, ID_RECORD_NEW_TRACK}) {
    CCmdUI ui(id);
    EXPECT_FALSE(karaoke->OnCmdMsg(id, &ui)) << id;
    EXPECT_TRUE(roll->OnCmdMsg(id, &ui)) << id;
  }
  // Sent to the karaoke view, Start plays every track even with Solo on.
  playback->m_Player.m_bPlayTrack = true;
  ASSERT_TRUE(karaoke->OnCmdMsg(ID_VIEW_START_PLAY, nullptr));
  EXPECT_TRUE(playback->m_Player.IsPlaying());
  EXPECT_EQ(playback->m_Player.m_nPlayTrack, -1);
  ASSERT_TRUE(Frame().route(ID_REALTIME_STOP));
  Stop();
}

// Keys typed in the playback console go where the program's keys go: the space bar plays and
// pauses the sequence, ',' rewinds it.
TEST_F(SequenceMenuTest, TheSpaceBarInThePlaybackConsolePlaysTheSequence) {
  ASSERT_TRUE(Start());
  auto* doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeEightQuarters().string()));
  ASSERT_NE(doc, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*doc);
  ASSERT_NE(playback, nullptr);
  App().Services().Sequencer().ShowPlaybackConsole(*doc, 0, true, true, false);
  CPlaybackConsoleDlg* console = App().Services().Sequencer().ConsoleOf(*doc);
  ASSERT_NE(console, nullptr);
  QWidget* target = console->focusWidget() ? console->focusWidget() : console;
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(target, &space);
  EXPECT_TRUE(playback->m_Player.IsPlaying());
  QApplication::sendEvent(target, &space);
  EXPECT_TRUE(playback->m_Player.IsPaused());
  ASSERT_TRUE(Frame().route(ID_REALTIME_STOP));
  ASSERT_TRUE(playback->m_Player.IsIdle());
  // Rewound: ready at the start, paused.
  QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, ",");
  QApplication::sendEvent(target, &comma);
  EXPECT_TRUE(playback->m_Player.IsPaused());
  ASSERT_TRUE(Frame().route(ID_REALTIME_STOP));
  Stop();
}

TEST_F(SequenceMenuTest, SettingsDialogsChangeTheSequenceAndTheMetronome) {
  ASSERT_TRUE(Start());
  auto* doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeEightQuarters().string()));
  ASSERT_NE(doc, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*doc);
  ASSERT_NE(playback, nullptr);
  EXPECT_FALSE(doc->IsModified());

  // File Settings: 60 quarters a minute and 120 ticks a quarter.
  ASSERT_TRUE(RouteWithDialog<CFileSettingsDlg>(ID_OPTIONS_FILE_SETTINGS, [](CFileSettingsDlg& dlg) {
    EXPECT_EQ(dlg.GetDlgItemText(CFileSettingsDlg::IDC_TEMPO), "120");
    EXPECT_EQ(dlg.Item<QComboBox>(CFileSettingsDlg::IDC_TIME_BASE)->currentText(), "96");
    dlg.SetDlgItemText(CFileSettingsDlg::IDC_TEMPO, "60");
    dlg.Item<QComboBox>(CFileSettingsDlg::IDC_TIME_BASE)->setCurrentText("120");
    dlg.Item<QPushButton>(IDC_OK)->click();
  }));
  uint32_t tempo = 0;
  doc->m_Song.GetTempo(&tempo, 0);
  EXPECT_EQ(tempo, 1000000u);
  EXPECT_EQ(doc->m_nTicksPerWhole[0], 480u);
  EXPECT_TRUE(doc->IsModified());

  // Cancel changes nothing.
  ASSERT_TRUE(RouteWithDialog<CFileSettingsDlg>(ID_OPTIONS_FILE_SETTINGS, [](CFileSettingsDlg& dlg) {
    EXPECT_EQ(dlg.GetDlgItemText(CFileSettingsDlg::IDC_TEMPO), "60");
    dlg.SetDlgItemText(CFileSettingsDlg::IDC_TEMPO, "200");
    dlg.Item<QPushButton>(IDC_CANCEL)->click();
  }));
  doc->m_Song.GetTempo(&tempo, 0);
  EXPECT_EQ(tempo, 1000000u);

  // Metronome Settings: the click moves to channel 4 and a lead-in of 3 measures.
  ASSERT_TRUE(RouteWithDialog<CMetronomeDlg>(ID_OPTIONS_METRONOME, [](CMetronomeDlg& dlg) {
    EXPECT_EQ(dlg.Item<QComboBox>(CMetronomeDlg::IDC_CHANNEL)->currentText(), "10");
    EXPECT_GE(dlg.Item<QComboBox>(CMetronomeDlg::IDC_PORT)->count(), 1);
    dlg.Item<QComboBox>(CMetronomeDlg::IDC_CHANNEL)->setCurrentIndex(3);
    dlg.SetDlgItemText(CMetronomeDlg::IDC_LEAD_IN, "3");
    dlg.Item<QPushButton>(IDC_OK)->click();
  }));
  const PlaybackSettings& settings = playback->System().Settings();
  EXPECT_EQ(settings.metronome.channel, 3);
  EXPECT_EQ(settings.leadInMeasures, 3);
  EXPECT_TRUE(playback->m_Player.IsIdle());
  Stop();
}

TEST_F(SequenceMenuTest, RecordAsksForATrackAndTheTransportBarRecordsIntoIt) {
  ASSERT_TRUE(Start());
  auto* doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeEightQuarters().string()));
  ASSERT_NE(doc, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*doc);
  ASSERT_NE(playback, nullptr);
  playback->System().Settings().leadInMeasures = 0;  // no count-in: input counts at once
  const int newTrack = int(doc->m_Song.m_Tracks.size());
  const size_t framesBefore = Frame().ChildFrames().size();
  CTransportBar& bar = *Frame().MiniConsole();

  // With no MIDI input device Record says so and asks for no track.
  if (CTimingLibrary::Instance().CountInputDevices() == 0) {
    const size_t shown = Texts().size();
    EXPECT_FALSE(RouteWithDialog<CNewViewDlg>(ID_REALTIME_RECORD,
                                              [](CNewViewDlg& dlg) { dlg.Item<QPushButton>(IDC_CANCEL)->click(); }));
    ASSERT_EQ(Texts().size(), shown + 1);
    EXPECT_EQ(Texts().back(), LoadString(CSequenceTransport::kIdsNoMidiInput));
    EXPECT_FALSE(doc->m_bRecordMode);
    EXPECT_FALSE(playback->m_Recorder.m_bHasTarget);
    EXPECT_EQ(Frame().ChildFrames().size(), framesBefore);
    EXPECT_EQ(int(doc->m_Song.m_Tracks.size()), newTrack);
  }
  StandInMidiInput();

  // Cancelling the choice of a track leaves record mode off and opens nothing.
  ASSERT_TRUE(RouteWithDialog<CNewViewDlg>(ID_TRANSPORT_RECORD,
                                           [](CNewViewDlg& dlg) { dlg.Item<QPushButton>(IDC_CANCEL)->click(); }));
  EXPECT_FALSE(doc->m_bRecordMode);
  EXPECT_EQ(Frame().ChildFrames().size(), framesBefore);
  EXPECT_EQ(int(doc->m_Song.m_Tracks.size()), newTrack);

  // Record offers a new track, and only a piano roll of it.
  ASSERT_TRUE(RouteWithDialog<CNewViewDlg>(ID_TRANSPORT_RECORD, [&](CNewViewDlg& dlg) {
    auto* tracks = dlg.Item<QListWidget>(CNewViewDlg::IDC_TRACKS);
    ASSERT_GT(tracks->count(), 0);
    EXPECT_EQ(tracks->currentRow(), tracks->count() - 1);
    EXPECT_TRUE(tracks->currentItem()->text().endsWith("<new track>"));
    EXPECT_FALSE(dlg.Item<QComboBox>(CNewViewDlg::IDC_TYPE)->isEnabled());
    dlg.Item<QPushButton>(IDC_OK)->click();
  }));
  EXPECT_TRUE(doc->m_bRecordMode);
  ASSERT_NE(doc->m_Song.GetTrack(newTrack), nullptr);
  EXPECT_EQ(bar.ButtonState(ID_TRANSPORT_RECORD), 1);
  EXPECT_TRUE(Items("&Realtime")[ID_REALTIME_RECORD].checked);
  EXPECT_TRUE(Items("&Realtime")[ID_REALTIME_METRONOME].enabled) << "recording options open in record mode";
  // The new track's window is the active one, and what the recorder records into.
  ASSERT_EQ(Frame().ChildFrames().size(), framesBefore + 1);
  auto* trackView = dynamic_cast<CMidView*>(Frame().GetActiveView());
  ASSERT_NE(trackView, nullptr);
  EXPECT_EQ(trackView->GetViewKind(), kViewPianoRoll);
  EXPECT_EQ(trackView->GetViewTrack(), newTrack);
  EXPECT_EQ(trackView->GetParentFrame()->windowTitle(), QString("eight.mid: Track %1").arg(newTrack, 2));
  EXPECT_EQ(playback->m_Recorder.m_Target.track, newTrack);

  // Play records; a note played on the keyboard lands in the new track; Stop ends it all.
  ASSERT_TRUE(Frame().route(ID_TRANSPORT_PLAY));
  ASSERT_TRUE(playback->m_Recorder.IsRunning());
  EXPECT_EQ(bar.ButtonState(ID_TRANSPORT_PLAY), 2);
  auto notes = [&] {
    const CMidiTrack* track = doc->m_Song.GetTrack(newTrack);
    int n = 0;
    for (int32_t count : track->m_aSlotCount) n += count;
    return n;
  };
  playback->Timing().InjectInput(0x90 | 64u << 8 | 100u << 16);
  ASSERT_TRUE(WaitFor([&] { return notes() == 1; }, 3000));
  playback->Timing().InjectInput(0x80 | 64u << 8);
  ASSERT_TRUE(Frame().route(ID_TRANSPORT_STOP));
  EXPECT_FALSE(doc->m_bRecordMode);
  EXPECT_FALSE(playback->m_Recorder.IsRunning());
  EXPECT_TRUE(playback->m_Player.IsIdle());
  EXPECT_EQ(bar.ButtonState(ID_TRANSPORT_RECORD), 0);
  EXPECT_EQ(bar.ButtonState(ID_TRANSPORT_PLAY), 0);
  EXPECT_EQ(notes(), 1);
  // The piano roll shows the note recorded: its bar carries the view's tool.
  trackView->PaintPending();
  const CMidiTrack* recorded = doc->m_Song.GetTrack(newTrack);
  const CMidiEvent* off = nullptr;
  for (uint16_t pos = recorded->m_Events.GetHeadPosition(); pos; pos = recorded->m_Events.NextPosition(pos))
    if (recorded->EventAt(pos)->IsNoteOff()) off = recorded->EventAt(pos);
  ASSERT_NE(off, nullptr);
  EXPECT_NE(off->FindEditTool(trackView), nullptr);
  EXPECT_TRUE(doc->IsModified());
  Stop();
}

// The kit's keys: Options > Virtual Drum Kit Definition stores them program-wide on OK only;
// Realtime > Virtual Drum Kit arms the sequence's kit with them and, while it is armed, the
// keyboard is the kit's (no accelerator acts), until the option is pressed again.
TEST_F(SequenceMenuTest, TheDrumKitDefinitionStoresTheKeysTheArmedKitPlays) {
  ASSERT_TRUE(Start());
  auto* doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeEightQuarters().string()));
  ASSERT_NE(doc, nullptr);
  ResetDrumKeyMapDefaults();
  const uint16_t c = DrumKeyCode('C', false, false), q = DrumKeyCode('Q', false, false);
  ASSERT_EQ(g_VdkSettings.Word(38 * 2), c);
  ASSERT_TRUE(Items("&Options").count(ID_DRUM_KIT_DEFINITION));

  // The snare moves from C to Q; Cancel keeps C, OK stores Q.
  auto moveSnare = [](CDrumKitDefinitionDlg& dlg) {
    for (int line = 0; line < dlg.LineCount(); ++line)
      if (dlg.LineNote(line) == 38) dlg.SelectLine(line);
    dlg.OnChangeKey();
    dlg.OnKey(true, 'Q', false, false, false);
  };
  ASSERT_TRUE(RouteWithDialog<CDrumKitDefinitionDlg>(ID_DRUM_KIT_DEFINITION, [&](CDrumKitDefinitionDlg& dlg) {
    moveSnare(dlg);
    dlg.Item<QPushButton>(IDC_CANCEL)->click();
  }));
  EXPECT_EQ(g_VdkSettings.Word(38 * 2), c);
  ASSERT_TRUE(RouteWithDialog<CDrumKitDefinitionDlg>(ID_DRUM_KIT_DEFINITION, [&](CDrumKitDefinitionDlg& dlg) {
    moveSnare(dlg);
    dlg.Item<QPushButton>(IDC_OK)->click();
  }));
  EXPECT_EQ(g_VdkSettings.Word(38 * 2), q);

  // Armed from the Realtime menu (choosing the track to record into), the kit has the new keys.
  EXPECT_EQ(Items("&Realtime")[ID_VIRTUAL_DRUM_KIT], (ItemState{true, false}));
  ASSERT_TRUE(RouteWithDialog<CNewViewDlg>(ID_VIRTUAL_DRUM_KIT,
                                           [](CNewViewDlg& dlg) { dlg.Item<QPushButton>(IDC_OK)->click(); }));
  ASSERT_TRUE(doc->m_DrumKeyMap.IsArmed());
  EXPECT_TRUE(doc->m_bRecordMode);
  EXPECT_EQ(Items("&Realtime")[ID_VIRTUAL_DRUM_KIT], (ItemState{true, true}));
  EXPECT_EQ(doc->m_DrumKeyMap.Lookup(q), 38);
  EXPECT_EQ(doc->m_DrumKeyMap.Lookup(c), -1);

  // The space bar plays a sequence; with the kit armed it is only a key of the kit.
  CSequencePlayback* playback = CSequencePlayback::Of(*doc);
  ASSERT_NE(playback, nullptr);
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &Frame();
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(target, &space);
  EXPECT_TRUE(playback->m_Player.IsIdle());
  EXPECT_FALSE(playback->IsRecording());

  // The transport bar's Play records; Q struck on the keyboard lands as a snare on channel 10.
  playback->System().Settings().leadInMeasures = 0;  // no count-in: input counts at once
  ASSERT_TRUE(Frame().route(ID_TRANSPORT_PLAY));
  ASSERT_TRUE(playback->m_Recorder.IsRunning());
  const int track = playback->m_Recorder.m_Target.track;
  auto drums = [&] {
    std::vector<std::pair<int, int>> out;  // key, channel
    const CMidiTrack* t = doc->m_Song.GetTrack(track);
    for (uint16_t pos = t ? t->m_Events.GetHeadPosition() : 0; pos; pos = t->m_Events.NextPosition(pos))
      if (t->EventAt(pos)->IsNote() && t->EventAt(pos)->IsNoteOn())
        out.emplace_back(t->EventAt(pos)->GetKey(), t->EventAt(pos)->GetChannel());
    return out;
  };
  // The key goes to the playback console that arming opened: the kit hears it there too.
  QWidget* console = App().Services().Sequencer().ConsoleOf(*doc);
  ASSERT_NE(console, nullptr);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
  QApplication::sendEvent(console, &down);
  ASSERT_TRUE(WaitFor([&] { return !drums().empty(); }, 3000));
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, "q");
  QApplication::sendEvent(console, &up);
  ASSERT_TRUE(Frame().route(ID_TRANSPORT_STOP));
  EXPECT_EQ(drums(), (std::vector<std::pair<int, int>>{{38, 9}}));
  EXPECT_FALSE(doc->m_DrumKeyMap.IsArmed()) << "the end of the recording puts the kit away";
  Stop();
}

// Recording goes into the track armed for it, not into the roll the keyboard focus is in: the
// virtual drum kit arms a new track; a click into the roll of the file's track before Play had
// the drums land in that track on its own channel, the armed track left empty. Now they land in the armed
// track on the drum channel, and Play brings the armed track's window to the front.
TEST_F(SequenceMenuTest, RecordingGoesIntoTheArmedTrackNotTheFocusedRoll) {
  ASSERT_TRUE(Start());
  auto* doc = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeEightQuarters().string()));
  ASSERT_NE(doc, nullptr);
  ResetDrumKeyMapDefaults();
  CSequencePlayback* playback = CSequencePlayback::Of(*doc);
  ASSERT_NE(playback, nullptr);
  playback->System().Settings().leadInMeasures = 0;  // no count-in: input counts at once
  auto* first = dynamic_cast<CMidView*>(doc->Views().front());
  ASSERT_NE(first, nullptr);
  const int played = first->GetViewTrack();  // the file's one track of notes
  const int armed = int(doc->m_Song.m_Tracks.size());

  ASSERT_TRUE(RouteWithDialog<CNewViewDlg>(ID_VIRTUAL_DRUM_KIT,
                                           [](CNewViewDlg& dlg) { dlg.Item<QPushButton>(IDC_OK)->click(); }));
  ASSERT_TRUE(doc->m_DrumKeyMap.IsArmed());
  ASSERT_NE(doc->m_Song.GetTrack(armed), nullptr);
  auto* armedView = dynamic_cast<CMidView*>(Frame().GetActiveView());
  ASSERT_NE(armedView, nullptr);
  ASSERT_EQ(armedView->GetViewTrack(), armed);

  // The file's roll is clicked into: its window comes to the front and takes the focus.
  Frame().MdiArea()->setActiveSubWindow(first->GetParentFrame());
  QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
  QApplication::sendEvent(first, &focusIn);
  ASSERT_EQ(Frame().GetActiveView(), first);
  auto noteOns = [&](int index) {
    std::vector<std::pair<int, int>> out;  // key, channel
    const CMidiTrack* t = doc->m_Song.GetTrack(index);
    for (uint16_t pos = t ? t->m_Events.GetHeadPosition() : 0; pos; pos = t->m_Events.NextPosition(pos))
      if (t->EventAt(pos)->IsNote() && t->EventAt(pos)->IsNoteOn())
        out.emplace_back(t->EventAt(pos)->GetKey(), t->EventAt(pos)->GetChannel());
    return out;
  };
  const std::vector<std::pair<int, int>> before = noteOns(played);

  ASSERT_TRUE(Frame().route(ID_REALTIME_PLAY));
  ASSERT_TRUE(playback->m_Recorder.IsRunning());
  EXPECT_EQ(playback->m_Recorder.m_Target.track, armed);
  EXPECT_EQ(Frame().GetActiveView(), armedView) << "the armed track's window is shown";
  // The snare's key, struck while the file's roll still has the keyboard.
  const uint16_t snareKey = DrumKeyCode('C', false, false);
  ASSERT_EQ(doc->m_DrumKeyMap.Lookup(snareKey), 38);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c");
  QApplication::sendEvent(first, &down);
  ASSERT_TRUE(WaitFor([&] { return !noteOns(armed).empty() || noteOns(played) != before; }, 3000));
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_C, Qt::NoModifier, "c");
  QApplication::sendEvent(first, &up);
  ASSERT_TRUE(Frame().route(ID_REALTIME_STOP));
  EXPECT_EQ(noteOns(armed), (std::vector<std::pair<int, int>>{{38, 9}}));
  EXPECT_EQ(noteOns(played), before) << "the focused roll's track took nothing";
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
