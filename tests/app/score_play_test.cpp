// The score window's commands on its sequence: Play makes the score's own sequence and plays
// it, Stop ends it; the playback options rebuild it; the sequence opens in a window of its
// own and saves as a MIDI file.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/program_sequencer.h"
#include "app/program_services.h"
#include "app/sequence_commands.h"
#include "app/settings.h"
#include "app/transport_bar.h"
#include "convert/piece.h"
#include "convert/smf_notes.h"
#include "convert/voice_settings.h"
#include "dialogs/play_range_dlg.h"
#include "dialogs/system_manager_dlg.h"
#include "document/emf_doc.h"
#include "midi/drum_tracks.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/sequence_views.h"
#include "platform/core/profile.h"
#include "platform/gui/command.h"
#include "platform/gui/doctemplate.h"
#include "playback/console_controls.h"
#include "playback/playback_console.h"
#include "playback/sequence_playback.h"
#include "playback/sequence_transport.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"
#include "scoremidi/score_midi_api.h"
#include "sequencer/midi_devices_dlg.h"
#include "sequencer/new_view_dlg.h"
#include "sequencer/program_change_dlg.h"
#include "sequencer/voice_selectors.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t ID_PLAY_PAUSE = 32869, ID_STOP = 32870, ID_REFRESH_MIDI = 32937, ID_SWING = 32794,
                   ID_GRACE_ON_BEAT = 32955, ID_GRACE_BEFORE_BEAT = 32956, ID_MIDI_WINDOW = 33133,
                   ID_FILE_SAVE_AS = 57604, ID_REWIND = 22441, ID_PLAY_RANGE = 32881, ID_MINI_CONSOLE = 32873,
                   ID_MIDI_DEVICES = 22433, ID_STEP_TIME = 22459, ID_CONSOLE = 32872, ID_SYSTEM_MANAGER = 32819;

// The notes of a written MIDI file, as "key@onset+length" in 96 ticks a quarter.
std::string NotesOfFile(const std::vector<uint8_t>& bytes) { return NoteString(NotesOf(ReadSmf(bytes), 96)); }

class ScorePlay : public AppTest {
 protected:
  // A score file of the piece, written as the program saves scores.
  std::filesystem::path ScoreFile(const std::string& text) { return PieceScoreFile(text); }
  // The command as the score window's menu offers it.
  bool Enabled(uint32_t id) {
    QAction* action = Frame().FindMenuAction(id);
    if (!action) return false;
    Frame().UpdateAction(action);
    return action->isEnabled();
  }
  bool Checked(uint32_t id) {
    QAction* action = Frame().FindMenuAction(id);
    if (!action) return false;
    Frame().UpdateAction(action);
    return action->isChecked();
  }
  CEMFDoc* OpenScore(const std::string& text) {
    return dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(ScoreFile(text).string()));
  }
  CMidDoc* SequenceOf(CEMFDoc& score) {
    return ScoreMidi().GetScoreMidDoc(score.GetScoreStore(), score.GetEditorHeader(), false);
  }
  std::string SequenceNotes(CMidDoc& sequence) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(sequence.m_Song.WriteMidiData(kWriteFormat1, bytes));
    return NotesOfFile(bytes);
  }
};

TEST_F(ScorePlay, PlayMakesTheScoresSequenceAndPlaysItStopEndsIt) {
  ASSERT_TRUE(Start());
  auto* score = dynamic_cast<CEMFDoc*>(
      App().OpenDocumentFile(ScoreFile("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4 | g'1\n").string()));
  ASSERT_NE(score, nullptr);
  EXPECT_TRUE(Enabled(ID_PLAY_PAUSE));
  EXPECT_FALSE(Enabled(ID_STOP));

  ASSERT_TRUE(Frame().route(ID_PLAY_PAUSE));
  CMidDoc* sequence = ScoreMidi().GetScoreMidDoc(score->GetScoreStore(), score->GetEditorHeader(), false);
  ASSERT_NE(sequence, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*sequence);
  ASSERT_NE(playback, nullptr);
  EXPECT_TRUE(playback->IsPlaying());
  EXPECT_TRUE(Enabled(ID_STOP));
  // What plays is the score's music.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(sequence->m_Song.WriteMidiData(kWriteFormat1, bytes));
  std::string keys;
  for (const SmfNote& n : NotesOf(ReadSmf(bytes), 96)) keys += std::to_string(n.key) + " ";
  EXPECT_EQ(keys, "60 62 64 65 67 ");

  // Play again pauses, and once more goes on.
  ASSERT_TRUE(Frame().route(ID_PLAY_PAUSE));
  EXPECT_TRUE(playback->m_Player.IsPaused());
  ASSERT_TRUE(Frame().route(ID_PLAY_PAUSE));
  EXPECT_TRUE(playback->IsPlaying());

  ASSERT_TRUE(Frame().route(ID_STOP));
  EXPECT_TRUE(playback->m_Player.IsIdle());
  EXPECT_FALSE(Enabled(ID_STOP));
  Stop();
}

// The transport bar drives the score the menu's Play started: its Stop and Play are enabled
// and act on the score's sequence, and the space bar in the score window plays and pauses it.
TEST_F(ScorePlay, TheTransportBarAndTheSpaceBarDriveTheScoreTheMenuPlayed) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4 | g'1 | c'1 | d'1\n");
  ASSERT_NE(score, nullptr);
  CView* view = Frame().GetActiveView();
  ASSERT_NE(view, nullptr);
  CTransportBar& bar = *Frame().MiniConsole();
  auto barEnabled = [&](uint32_t id) {
    CCmdUI ui(id);
    Frame().OnCmdMsg(id, &ui);
    return ui.m_bEnabled;
  };
  ASSERT_TRUE(Frame().route(ID_PLAY_PAUSE));
  CMidDoc* sequence = SequenceOf(*score);
  ASSERT_NE(sequence, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*sequence);
  ASSERT_NE(playback, nullptr);
  ASSERT_TRUE(playback->IsPlaying());
  EXPECT_TRUE(bar.ButtonsEnabled());
  EXPECT_TRUE(barEnabled(ID_TRANSPORT_STOP));
  EXPECT_TRUE(barEnabled(ID_TRANSPORT_PLAY));
  EXPECT_EQ(bar.ButtonState(ID_TRANSPORT_PLAY), 2) << "the bar shows the score playing";

  ASSERT_TRUE(Frame().route(ID_TRANSPORT_STOP));
  EXPECT_TRUE(playback->m_Player.IsIdle());
  // The bar's Play is posted to the score's window, which plays as the menu's Play does.
  ASSERT_TRUE(Frame().route(ID_TRANSPORT_PLAY));
  EXPECT_TRUE(WaitFor([&] { return playback->IsPlaying(); }));
  ASSERT_TRUE(Frame().route(ID_TRANSPORT_STOP));
  ASSERT_TRUE(playback->m_Player.IsIdle());

  // The space bar in the score window: Play, then Pause.
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Space);
  EXPECT_TRUE(playback->IsPlaying());
  QTest::keyClick(view, Qt::Key_Space);
  EXPECT_TRUE(playback->m_Player.IsPaused());
  ASSERT_TRUE(Frame().route(ID_STOP));
  Stop();
}

// Played to its end on the program's own clock, the score's sequence stops by itself: the
// player goes idle, the play position is cleared and Stop is no longer offered.
TEST_F(ScorePlay, TheScoresSequenceStopsByItselfAtTheSongsEnd) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("tempo 240\nstaff treble time=4/4\nv1: c'4 d'4 e'4 f'4\n");
  ASSERT_NE(score, nullptr);
  ASSERT_TRUE(Frame().route(ID_PLAY_PAUSE));
  CMidDoc* sequence = SequenceOf(*score);
  ASSERT_NE(sequence, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*sequence);
  ASSERT_NE(playback, nullptr);
  ASSERT_TRUE(playback->IsPlaying());
  // One measure at 240 quarters a minute lasts a second.
  EXPECT_TRUE(WaitFor([&] { return playback->m_Player.IsIdle(); }, 6000)) << "still playing after the end";
  EXPECT_EQ(sequence->m_nPlayTime, kNoTime);
  EXPECT_FALSE(Enabled(ID_STOP));
  Stop();
}

// Edit > System Manager edits a voice's program in the pairing's program combo: a hidden
// child with the dialog's font until a voice cell that holds notes is edited; the program
// chosen there is the voice's when the edit is committed.
TEST_F(ScorePlay, TheSystemManagerEditsVoiceProgramsInThePairingsProgramCombo) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\n");
  ASSERT_NE(score, nullptr);
  bool checked = false;
  ASSERT_TRUE(RouteWithDialog<CSystemManagerDlg>(ID_SYSTEM_MANAGER, [&](CSystemManagerDlg& dlg) {
    auto* combo = dynamic_cast<CProgramComboBox*>(dlg.Item<QComboBox>(kSysManProgramCombo));
    EXPECT_NE(combo, nullptr) << "the System Manager made a combo of its own";
    if (!combo) {
      dlg.EndDialog(IDC_CANCEL);
      return;
    }
    EXPECT_FALSE(combo->isVisible());
    EXPECT_EQ(combo->font(), dlg.font());
    const int before = dlg.m_pModel->GetVoiceProgram(0, 0);
    EXPECT_FALSE(dlg.BeginEdit(kSysManColumnVoice1 + 1, 0)) << "voice 2 holds no notes";
    if (!dlg.BeginEdit(kSysManColumnVoice1, 0)) {
      ADD_FAILURE() << "voice 1 of the first staff holds notes";
      dlg.EndDialog(IDC_CANCEL);
      return;
    }
    EXPECT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->count(), 128);
    EXPECT_EQ(combo->currentIndex(), before);
    combo->setCurrentIndex(40);  // Violin
    EXPECT_TRUE(dlg.CommitEdit());
    EXPECT_FALSE(combo->isVisible());
    EXPECT_EQ(dlg.m_pModel->GetVoiceProgram(0, 0), 40);
    EXPECT_TRUE(dlg.Item<QCheckBox>(kSysManVoices)->isChecked());
    EXPECT_NE(dlg.GetItemText(0).find("\tViolin\t"), std::string::npos) << dlg.GetItemText(0);
    checked = true;
    dlg.EndDialog(IDC_CANCEL);
  }));
  EXPECT_TRUE(checked);
  Stop();
}

// The grace-note option of the Playback menu shows its choice and rebuilds the open score's
// sequence: before the beat the graces cut the note before them, on the beat the note after.
TEST_F(ScorePlay, PlaybackOptionsShowTheirChoiceAndRebuildTheSequence) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=1/4\nv1: c'4 | \\grace d''16 \\grace e''16 c'4\n");
  ASSERT_NE(score, nullptr);
  ASSERT_TRUE(Enabled(ID_GRACE_BEFORE_BEAT));
  ASSERT_TRUE(Frame().route(ID_GRACE_ON_BEAT));
  ASSERT_TRUE(Frame().route(ID_REFRESH_MIDI));
  CMidDoc* sequence = SequenceOf(*score);
  ASSERT_NE(sequence, nullptr);
  EXPECT_TRUE(Checked(ID_GRACE_ON_BEAT));
  EXPECT_FALSE(Checked(ID_GRACE_BEFORE_BEAT));
  EXPECT_EQ(SequenceNotes(*sequence), "60@0+96 74@96+6 76@102+6 60@108+84");

  ASSERT_TRUE(Frame().route(ID_GRACE_BEFORE_BEAT));
  EXPECT_FALSE(Checked(ID_GRACE_ON_BEAT));
  EXPECT_TRUE(Checked(ID_GRACE_BEFORE_BEAT));
  EXPECT_EQ(SequenceNotes(*sequence), "60@0+84 74@84+6 76@90+6 60@96+96");

  // A toggle flips its option and back.
  const bool swing = Checked(ID_SWING);
  ASSERT_TRUE(Frame().route(ID_SWING));
  EXPECT_NE(Checked(ID_SWING), swing);
  ASSERT_TRUE(Frame().route(ID_SWING));
  EXPECT_EQ(Checked(ID_SWING), swing);
  ASSERT_TRUE(Frame().route(ID_GRACE_ON_BEAT));
  Stop();
}

// Edits made by hand in the score's sequence are not dropped without a question: Refresh MIDI
// and a playback option that rebuilds the sequence ask "Save as MIDI", "Refresh and Continue"
// or "Keep MIDI", and each answer does what it says. Save as MIDI writes the edited sequence
// to the file the user names, then refreshes; cancelling its file dialog keeps the edits.
TEST_F(ScorePlay, ARebuildOfASequenceEditedByHandAsksFirstAndEachAnswerDoesWhatItSays) {
  constexpr uint32_t ID_PIANO_ROLL = 33131, ID_SELECT_ALL = 57642, ID_DELETE = 57632;
  const std::string fromScore = "60@0+96 62@96+96 64@192+96 65@288+96 67@384+384";
  const struct {
    const char* name;
    uint32_t command;  // what rebuilds the sequence
    int answer;        // the button pressed; 0: no question expected (nothing edited)
    bool edit;
    std::vector<std::string> saveAs;  // the file dialog's answer (none: cancelled)
    bool saved;                       // a file holds the edited sequence
    bool refreshed;                   // the sequence is the score's again
  } cases[] = {
      {"Refresh MIDI, not edited", ID_REFRESH_MIDI, 0, false, {}, false, true},
      {"Refresh and Continue", ID_REFRESH_MIDI, kIdNo, true, {}, false, true},
      {"Keep MIDI", ID_REFRESH_MIDI, kIdCancel, true, {}, false, false},
      {"Save as MIDI", ID_REFRESH_MIDI, kIdYes, true, {"edited.mid"}, true, true},
      {"Save as MIDI, file dialog cancelled", ID_REFRESH_MIDI, kIdYes, true, {}, false, false},
      {"a playback option, Keep MIDI", ID_GRACE_ON_BEAT, kIdCancel, true, {}, false, false},
      {"a playback option, Refresh and Continue", ID_GRACE_BEFORE_BEAT, kIdNo, true, {}, false, true},
  };
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4 | g'1\n");
  ASSERT_NE(score, nullptr);
  QMdiSubWindow* scoreWindow = Frame().MdiArea()->activeSubWindow();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame().MdiArea()->setActiveSubWindow(scoreWindow);
    ASSERT_TRUE(Frame().route(ID_REFRESH_MIDI));
    CMidDoc* sequence = SequenceOf(*score);
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(SequenceNotes(*sequence), fromScore);
    ASSERT_FALSE(sequence->IsModified());
    std::string edited = fromScore;
    if (c.edit) {
      // Every note of the staff's track deleted in its piano roll.
      ASSERT_TRUE(Frame().route(ID_PIANO_ROLL));
      ASSERT_TRUE(Frame().route(ID_SELECT_ALL));
      ASSERT_TRUE(Frame().route(ID_DELETE));
      edited = SequenceNotes(*sequence);
      ASSERT_NE(edited, fromScore);
      ASSERT_TRUE(sequence->IsModified());
      Frame().MdiArea()->setActiveSubWindow(scoreWindow);
    }
    const std::filesystem::path out = m_dir / "edited.mid";
    std::filesystem::remove(out);
    m_ui.Clear();
    if (c.answer) m_ui.Answer(c.answer);
    if (c.answer == kIdYes) {
      std::vector<std::string> files;
      for (const std::string& f : c.saveAs) files.push_back((m_dir / f).string());
      m_ui.AnswerFiles(files);
    }
    const size_t fileDialogs = m_ui.FileRequests().size();
    ASSERT_TRUE(Frame().route(c.command));

    if (!c.answer) {
      EXPECT_TRUE(m_ui.Messages().empty());
    } else {
      ASSERT_EQ(m_ui.Messages().size(), 1u);
      const ScriptedUi::Shown& asked = m_ui.Messages()[0];
      EXPECT_EQ(asked.text,
                "The MIDI sequence of this score was edited by hand. Refreshing it from the score drops those edits.");
      EXPECT_EQ(asked.labels.first, "Save as MIDI");
      EXPECT_EQ(asked.labels.second, "Refresh and Continue");
      EXPECT_EQ(asked.labels.third, "Keep MIDI");
      EXPECT_EQ(DefaultButton(asked.style), kIdNo) << "Refresh and Continue is the default button";
    }
    EXPECT_EQ(m_ui.FileRequests().size() - fileDialogs, c.answer == kIdYes ? 1u : 0u)
        << "only Save as MIDI asks for a file";
    EXPECT_EQ(std::filesystem::exists(out), c.saved);
    if (c.saved) {
      std::ifstream in(out, std::ios::binary);
      EXPECT_EQ(NotesOfFile({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}), edited);
    }
    EXPECT_EQ(SequenceNotes(*sequence), c.refreshed ? fromScore : edited);
    EXPECT_EQ(sequence->IsModified(), !c.refreshed);
    // The next case starts from the score's sequence again.
    sequence->SetModifiedFlag(false);
    while (Frame().MdiArea()->subWindowList().size() > 1) {
      Frame().MdiArea()->setActiveSubWindow(Frame().MdiArea()->subWindowList().back());
      ASSERT_TRUE(Frame().route(57602));  // File > Close of the sequence's window
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  Stop();
}

// Window > MIDI Sequence opens the score's sequence as a document of its own, which File >
// Save As writes as a MIDI file of the score's music; the window goes when its score closes.
TEST_F(ScorePlay, TheSequenceOpensInItsOwnWindowAndSavesAsAMidiFile) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4 | g'1\n");
  ASSERT_NE(score, nullptr);
  ASSERT_TRUE(Enabled(ID_MIDI_WINDOW));
  ASSERT_TRUE(Frame().route(ID_MIDI_WINDOW));
  CMidDoc* sequence = SequenceOf(*score);
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(App().GetActiveDocument(), sequence);
  EXPECT_EQ(sequence->GetTitle(), "piece.mid");
  // Asked again from the score's window, the same window comes forward.
  ASSERT_EQ(Frame().MdiArea()->subWindowList().size(), 2);
  Frame().MdiArea()->setActiveSubWindow(Frame().MdiArea()->subWindowList().front());
  ASSERT_EQ(App().GetActiveDocument(), score);
  ASSERT_TRUE(Frame().route(ID_MIDI_WINDOW));
  EXPECT_EQ(Frame().MdiArea()->subWindowList().size(), 2);
  EXPECT_EQ(App().GetActiveDocument(), sequence);

  const std::filesystem::path out = m_dir / "saved.mid";
  m_ui.AnswerFiles({out.string()});
  ASSERT_TRUE(Frame().route(ID_FILE_SAVE_AS));
  std::ifstream in(out, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const SmfFile file = ReadSmf(bytes);
  EXPECT_EQ(file.error, "");
  EXPECT_EQ(file.format, 1);
  EXPECT_EQ(NotesOfFile(bytes), "60@0+96 62@96+96 64@192+96 65@288+96 67@384+384");

  // Closing the score takes its sequence and the sequence's window with it.
  App().GetDocTemplate(kMaskScore)->CloseDocument(score);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Frame().MdiArea()->subWindowList().isEmpty());
  Stop();
}

// Window > Piano Roll, Event List, Overview and Karaoke View from a score's window open that
// kind of view on the score's own sequence.
TEST_F(ScorePlay, TheFourWindowCommandsOpenTheirViewsOnTheScoresSequence) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4 | g'1\n");
  ASSERT_NE(score, nullptr);
  QMdiSubWindow* scoreWindow = Frame().MdiArea()->activeSubWindow();
  ASSERT_NE(scoreWindow, nullptr);
  const struct {
    const char* name;
    uint32_t id;
    int kind;
  } cases[] = {
      {"Piano Roll", 33131, kViewPianoRoll},
      {"Event List", 33132, kViewEventList},
      {"Overview", 33133, kViewOverview},
      {"Karaoke View", 33134, kViewKaraoke},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame().MdiArea()->setActiveSubWindow(scoreWindow);
    ASSERT_EQ(App().GetActiveDocument(), score);
    ASSERT_TRUE(Enabled(c.id));
    ASSERT_TRUE(Frame().route(c.id));
    CMidDoc* sequence = SequenceOf(*score);
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(App().GetActiveDocument(), sequence);
    auto* view = dynamic_cast<ISequenceView*>(Frame().GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetViewKind(), c.kind);
  }
  EXPECT_EQ(Frame().MdiArea()->subWindowList().size(), 5) << "the score's window and one of each view";
  App().GetDocTemplate(kMaskScore)->CloseDocument(score);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Stop();
}

// View > New MIDI View (Ctrl+I) and Window > Piano Roll and Event List open on the track of the
// staff the editing row stands on: here the second of three staves, whose track plays E.
TEST_F(ScorePlay, TheMidiViewsOpenOnTheEditingStaffsTrack) {
  ASSERT_TRUE(Start());
  CEMFDoc* score =
      OpenScore("staff treble time=4/4\nv1: c'1\nstaff treble time=4/4\nv1: e'1\nstaff bass time=4/4\nv1: c1\n");
  ASSERT_NE(score, nullptr);
  QMdiSubWindow* scoreWindow = Frame().MdiArea()->activeSubWindow();
  ScoreHeader* h = score->GetEditorHeader();
  LeaveToHeader(h, kEditRow);
  ASSERT_TRUE(GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) && GoToSystem(h, kEditRow, 0) &&
              GoToStaff(h, kEditRow, 1));
  // The keys of the note events (on and off) of a track of the score's sequence.
  auto keysOf = [&](int track) {
    std::vector<int> keys;
    CMidDoc* sequence = SequenceOf(*score);
    const CMidiTrack* t = sequence ? sequence->m_Song.GetTrack(track) : nullptr;
    if (!t) return keys;
    for (uint16_t pos = t->m_Events.GetHeadPosition(); pos; pos = t->m_Events.NextPosition(pos))
      if (t->EventAt(pos)->IsNote()) keys.push_back(t->EventAt(pos)->GetKey());
    return keys;
  };
  const struct {
    const char* name;
    uint32_t id;
    int kind;
  } cases[] = {{"Piano Roll", 33131, kViewPianoRoll}, {"Event List", 33132, kViewEventList}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame().MdiArea()->setActiveSubWindow(scoreWindow);
    ASSERT_TRUE(Frame().route(c.id));
    auto* view = dynamic_cast<ISequenceView*>(Frame().GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetViewKind(), c.kind);
    EXPECT_EQ(keysOf(view->GetViewTrack()), (std::vector<int>{64, 64}));
  }
  // New MIDI View offers a piano roll of that track; OK opens it.
  Frame().MdiArea()->setActiveSubWindow(scoreWindow);
  ASSERT_TRUE(Enabled(22411));
  int offered = -1;
  ASSERT_TRUE(RouteWithDialog<CNewViewDlg>(22411, [&](CNewViewDlg& dlg) {
    EXPECT_EQ(dlg.Item<QComboBox>(CNewViewDlg::IDC_TYPE)->currentIndex(), kViewPianoRoll - 1);
    offered = dlg.Item<QListWidget>(CNewViewDlg::IDC_TRACKS)->currentRow() + dlg.HiddenCount();
    dlg.Item<QPushButton>(IDC_OK)->click();
  }));
  EXPECT_EQ(keysOf(offered), (std::vector<int>{64, 64}));
  auto* view = dynamic_cast<ISequenceView*>(Frame().GetActiveView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetViewKind(), kViewPianoRoll);
  EXPECT_EQ(view->GetViewTrack(), offered);
  Stop();
}

// With a second score open, New MIDI View first asks whether the other score windows may
// close: Cancel opens nothing and closes nothing; OK closes the other score and opens the view.
TEST_F(ScorePlay, NewMidiViewClosesTheOtherScoresWhenTheUserAgrees) {
  ASSERT_TRUE(Start());
  g_AppSettings.SetDword(kAppShowBits, g_AppSettings.Dword(kAppShowBits) | kAppAskCloseDocuments);
  const std::filesystem::path second = m_dir / "second.vez";
  std::filesystem::rename(ScoreFile("staff bass time=4/4\nv1: c4 d4 e4 f4\n"), second);
  ASSERT_NE(App().OpenDocumentFile(second.string()), nullptr);
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'1\n");
  ASSERT_NE(score, nullptr);
  ASSERT_TRUE(WaitFor([&] { return App().GetActiveDocument() == score; }));
  ASSERT_EQ(App().CountOpenDocuments(kMaskScore), 2);

  m_ui.Clear();
  m_ui.Answer(kIdCancel);
  ASSERT_TRUE(Frame().route(33131));
  ASSERT_EQ(m_ui.Messages().size(), 1u);
  EXPECT_EQ(m_ui.Messages()[0].text, "This will close the rest of VEZ windows.\nDo you want to continue ?");
  EXPECT_EQ(App().CountOpenDocuments(kMaskScore), 2);
  EXPECT_EQ(App().GetActiveDocument(), score) << "no view opened";

  m_ui.Answer(kIdOk);
  ASSERT_TRUE(Frame().route(33131));
  EXPECT_EQ(App().CountOpenDocuments(kMaskScore), 1);
  EXPECT_EQ(App().GetActiveDocument(), SequenceOf(*score));
  Stop();
}

// The play range set from the score's Playback menu: measures as the score counts them,
// whether they loop, and Play All; while the dialog is up the music waits.
TEST_F(ScorePlay, SetPlayRangeChoosesTheMeasuresPlayedAndPausesPlaybackWhileItAsks) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'1 | d'1 | e'1 | f'1\n");
  ASSERT_NE(score, nullptr);
  ASSERT_TRUE(Enabled(ID_PLAY_RANGE));
  ASSERT_TRUE(RouteWithDialog<CPlayRangeDlg>(ID_PLAY_RANGE, [](CPlayRangeDlg& dlg) {
    EXPECT_EQ(dlg.m_nMode, kPlayAllMode);
    EXPECT_EQ(dlg.GetDlgItemText(kPlayRangeToEdit), "4") << "the last measure of the score";
    dlg.Item<QRadioButton>(kPlayRangeRangeRadio)->click();
    dlg.SetDlgItemText(kPlayRangeFromEdit, "2");
    dlg.SetDlgItemText(kPlayRangeToEdit, "3");
    dlg.Item<QCheckBox>(kPlayRangeLoop)->setChecked(true);
    dlg.Item<QPushButton>(IDC_OK)->click();
  }));
  CMidDoc* sequence = SequenceOf(*score);
  ASSERT_NE(sequence, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*sequence);
  ASSERT_NE(playback, nullptr);
  const int32_t measure = sequence->m_MeasureMap.GetMeasureLength(0);
  EXPECT_EQ(sequence->m_nSelStart, measure);
  EXPECT_EQ(sequence->m_nSelEnd, 3 * measure);
  EXPECT_TRUE(playback->m_Player.m_bLoop);

  // Playing, the range is what the dialog shows; the music pauses while it is up.
  ASSERT_TRUE(Frame().route(ID_PLAY_PAUSE));
  ASSERT_TRUE(playback->IsPlaying());
  ASSERT_TRUE(RouteWithDialog<CPlayRangeDlg>(ID_PLAY_RANGE, [&](CPlayRangeDlg& dlg) {
    EXPECT_TRUE(playback->m_Player.IsPaused());
    EXPECT_EQ(dlg.m_nMode, kPlayRangeMode);
    EXPECT_EQ(dlg.m_nFrom, 2);
    EXPECT_EQ(dlg.m_nTo, 3);
    dlg.Item<QPushButton>(IDC_CANCEL)->click();
  }));
  EXPECT_TRUE(playback->IsPlaying()) << "the music goes on when the dialog is gone";
  ASSERT_TRUE(Frame().route(ID_STOP));

  // Rewind takes the sequence back to the start of the range, standing ready there.
  ASSERT_TRUE(Enabled(ID_REWIND));
  ASSERT_TRUE(Frame().route(ID_REWIND));
  EXPECT_FALSE(playback->IsPlaying());

  ASSERT_TRUE(RouteWithDialog<CPlayRangeDlg>(ID_PLAY_RANGE, [](CPlayRangeDlg& dlg) {
    dlg.Item<QRadioButton>(kPlayRangeAllRadio)->click();
    dlg.Item<QPushButton>(IDC_OK)->click();
  }));
  EXPECT_EQ(sequence->m_nSelStart, kNoTime);
  EXPECT_EQ(sequence->m_nSelEnd, kNoTime);
  Stop();
}

// The mini console drives the score's sequence; Midi Devices chooses its outputs, from the
// score's Playback menu and from a sequence window's Options menu.
TEST_F(ScorePlay, TheMiniConsoleAndTheMidiDevicesServeTheScoresSequence) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\n");
  ASSERT_NE(score, nullptr);
  ASSERT_TRUE(Enabled(ID_MINI_CONSOLE));
  // The bar shows with the score's window, and the item says so as View > Mini Console does;
  // the first choice hides it, the second shows it driving the score's sequence.
  ASSERT_FALSE(Frame().MiniConsole()->isHidden());
  EXPECT_TRUE(Checked(ID_MINI_CONSOLE));
  ASSERT_TRUE(Frame().route(ID_MINI_CONSOLE));
  EXPECT_FALSE(Checked(ID_MINI_CONSOLE));
  EXPECT_TRUE(Frame().MiniConsole()->isHidden());
  ASSERT_TRUE(Frame().route(ID_MINI_CONSOLE));
  CMidDoc* sequence = SequenceOf(*score);
  ASSERT_NE(sequence, nullptr);
  EXPECT_TRUE(Checked(ID_MINI_CONSOLE));
  EXPECT_EQ(App().Services().Sequencer().TransportDocument(), sequence);
  ASSERT_NE(Frame().MiniConsole(), nullptr);
  EXPECT_TRUE(Frame().MiniConsole()->isVisible());
  EXPECT_TRUE(Frame().MiniConsole()->ButtonsEnabled());
  ASSERT_TRUE(Frame().route(ID_MINI_CONSOLE));
  EXPECT_FALSE(Checked(ID_MINI_CONSOLE));
  EXPECT_EQ(App().Services().Sequencer().TransportDocument(), nullptr);

  ASSERT_TRUE(Enabled(ID_MIDI_DEVICES));
  ASSERT_TRUE(RouteWithDialog<CMidiDevicesDlg>(ID_MIDI_DEVICES, [](CMidiDevicesDlg& dlg) {
    auto* outputs = dlg.Item<QListWidget>(CMidiDevicesDlg::IDC_OUTPUTS);
    ASSERT_GE(outputs->count(), 1) << "the synthesizer is always there";
    EXPECT_EQ(dlg.OutputMask(), 1u);
    dlg.SetOutputChecked(0, false);
    dlg.Item<QPushButton>(IDC_OK)->click();  // nothing chosen: the synthesizer plays
  }));
  CSequencePlayback* playback = CSequencePlayback::Of(*sequence);
  ASSERT_NE(playback, nullptr);
  EXPECT_EQ(playback->m_Player.m_dwOutputDevs, 1u);
  EXPECT_EQ(profile::GetInt("Midi Devs", "OutDevs", 0), 1);

  // Not while the score plays.
  ASSERT_TRUE(Frame().route(ID_PLAY_PAUSE));
  EXPECT_FALSE(Enabled(ID_MIDI_DEVICES));
  ASSERT_TRUE(Frame().route(ID_STOP));
  EXPECT_TRUE(Enabled(ID_MIDI_DEVICES));

  // The sequence's own window asks the same dialog from its Options menu.
  ASSERT_TRUE(Frame().route(ID_MIDI_WINDOW));
  ASSERT_EQ(App().GetActiveDocument(), sequence);
  // Its commands act on the sequence the transport bar drives.
  App().Services().Sequencer().ShowPlaybackConsole(*sequence, 1, true, true, false);
  ASSERT_TRUE(Enabled(ID_MIDI_DEVICES));
  ASSERT_TRUE(RouteWithDialog<CMidiDevicesDlg>(
      ID_MIDI_DEVICES, [](CMidiDevicesDlg& dlg) { dlg.Item<QPushButton>(IDC_CANCEL)->click(); }));
  Stop();
}

// Step Time Record of the score window records into the score's sequence in step time: it
// asks for the track, then for the track's first program, and a second time ends it all.
// The kit can be armed from a score just opened, before anything made its sequence, and on
// a machine whose recorder has no input device.
TEST_F(ScorePlay, TheVirtualDrumKitIsArmedFromAScoreJustOpened) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\n");
  ASSERT_NE(score, nullptr);
  CMidDoc* before = SequenceOf(*score);
  ASSERT_TRUE(before == nullptr || CSequencePlayback::Of(*before) == nullptr) << "nothing made its playback yet";
  ASSERT_TRUE(Enabled(ID_VIRTUAL_DRUM_KIT));
  EXPECT_FALSE(Checked(ID_VIRTUAL_DRUM_KIT));
  ASSERT_TRUE(RouteWithDialog<CNewViewDlg>(ID_VIRTUAL_DRUM_KIT,
                                           [](CNewViewDlg& dlg) { dlg.Item<QPushButton>(IDC_OK)->click(); }));
  CMidDoc* sequence = SequenceOf(*score);
  ASSERT_NE(sequence, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*sequence);
  ASSERT_NE(playback, nullptr);
  EXPECT_TRUE(sequence->m_DrumKeyMap.IsArmed());
  EXPECT_TRUE(Checked(ID_VIRTUAL_DRUM_KIT));
  // Without an input device the armed kit is what is recorded from.
  playback->m_Recorder.m_dwInputDevs = 0;
  EXPECT_TRUE(CSequenceTransport(*playback).CanRecord());
  ASSERT_TRUE(Frame().route(ID_VIRTUAL_DRUM_KIT));
  EXPECT_FALSE(sequence->m_DrumKeyMap.IsArmed());
  EXPECT_FALSE(CSequenceTransport(*playback).CanRecord());
  EXPECT_TRUE(Enabled(ID_VIRTUAL_DRUM_KIT)) << "and can be armed again";
}

TEST_F(ScorePlay, StepTimeRecordAsksForATrackAndItsProgramAndEndsOnTheSecondTime) {
  StandInMidiInput();
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\n");
  ASSERT_NE(score, nullptr);
  ASSERT_TRUE(Enabled(ID_STEP_TIME));
  EXPECT_FALSE(Checked(ID_STEP_TIME));

  // The program is asked once the track is chosen, in a dialog of its own.
  bool askedProgram = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* program = dynamic_cast<CProgramChangeDlg*>(QApplication::activeModalWidget())) {
      askedProgram = true;
      poll.stop();
      program->Item<QPushButton>(IDC_OK)->click();
    }
  });
  ASSERT_TRUE(RouteWithDialog<CNewViewDlg>(ID_STEP_TIME, [&](CNewViewDlg& dlg) {
    auto* tracks = dlg.Item<QListWidget>(CNewViewDlg::IDC_TRACKS);
    ASSERT_GT(tracks->count(), 0);
    EXPECT_TRUE(tracks->currentItem()->text().endsWith("<new track>"));
    poll.start(5);
    dlg.Item<QPushButton>(IDC_OK)->click();
  }));
  EXPECT_TRUE(askedProgram);
  CMidDoc* sequence = SequenceOf(*score);
  ASSERT_NE(sequence, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*sequence);
  ASSERT_NE(playback, nullptr);
  // A score's sequence that no window showed opens the new track's window.
  ASSERT_TRUE(sequence->m_bRecordMode);
  EXPECT_TRUE(playback->m_Recorder.m_bStepTime);
  EXPECT_TRUE(Checked(ID_STEP_TIME));
  ASSERT_TRUE(playback->m_Recorder.m_bHasTarget);
  EXPECT_EQ(App().GetActiveDocument(), sequence);
  EXPECT_EQ(playback->m_Recorder.m_Target.track, int(sequence->m_Song.m_Tracks.size()) - 1);

  // Back in the score's window the command ends step time and record mode.
  CView* scoreView = nullptr;
  for (IDocumentObserver* o : score->Views())
    if ((scoreView = dynamic_cast<CView*>(o))) break;
  ASSERT_NE(scoreView, nullptr);
  Frame().MdiArea()->setActiveSubWindow(scoreView->GetParentFrame());
  ASSERT_EQ(App().GetActiveDocument(), score);
  ASSERT_TRUE(Frame().route(ID_STEP_TIME));
  EXPECT_FALSE(sequence->m_bRecordMode);
  EXPECT_FALSE(playback->m_Recorder.m_bStepTime);
  EXPECT_FALSE(Checked(ID_STEP_TIME));
  Stop();
}

// The console of a score's sequence changes the score with it: the tempo its slider sets, and
// Default's tempo and voice settings, are what the next rebuild from the score plays.
TEST_F(ScorePlay, TheConsolesTempoAndDefaultReachTheScoreAndOutliveARebuild) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("tempo 100\nstaff treble time=4/4\nv1: c'4 d'4 e'4 f'4 | g'1\n");
  ASSERT_NE(score, nullptr);
  ASSERT_TRUE(Frame().route(ID_CONSOLE));
  CMidDoc* sequence = SequenceOf(*score);
  ASSERT_NE(sequence, nullptr);
  CPlaybackConsoleDlg* console = App().Services().Sequencer().ConsoleOf(*sequence);
  ASSERT_NE(console, nullptr);
  auto shownTempo = [&] { return console->Item<QLabel>(CPlaybackConsoleDlg::IDC_TEMPO_TEXT)->text().toStdString(); };
  auto songTempo = [&] {
    uint32_t micros = 0;
    sequence->m_Song.GetTempo(&micros, 0);
    return micros;
  };
  auto refresh = [&] {
    m_ui.Clear();
    ASSERT_EQ(App().GetActiveDocument(), score);
    ASSERT_TRUE(Frame().route(ID_REFRESH_MIDI));
    EXPECT_TRUE(m_ui.Messages().empty()) << "what the console set is no hand edit to ask about";
  };
  ASSERT_EQ(shownTempo(), "100");
  const uint32_t at71 = CPlaybackConsoleDlg::MicrosForTempo(71, 2), at100 = CPlaybackConsoleDlg::MicrosForTempo(100, 2);

  // The slider let go at 71.
  console->OnTempoScroll(kScrollThumbPosition, 71);
  EXPECT_EQ(songTempo(), at71);
  EXPECT_TRUE(score->IsModified());
  refresh();
  EXPECT_EQ(songTempo(), at71) << "the rebuild from the score brought the old tempo back";
  EXPECT_EQ(shownTempo(), " 71");

  // A voice muted and turned down in the score; Default gives it its default settings and the
  // tempo the console opened with.
  ScoreHeader* h = score->GetEditorHeader();
  LeaveToHeader(h, kEditRow);
  ASSERT_TRUE(GoToPart(h, kEditRow, 0));
  ASSERT_TRUE(SetVoiceVolume(h, kEditRow, 0, 0, 40));
  ASSERT_TRUE(SetVoiceMute(h, kEditRow, 0, 0, true));
  refresh();
  console = App().Services().Sequencer().ConsoleOf(*sequence);
  ASSERT_NE(console, nullptr);
  ASSERT_TRUE(console->findChild<QPushButton*>() != nullptr);
  console->OnDefault();
  // The score's voice as it stands now (the tempo made a new version of the score).
  auto voiceNow = [&] {
    VoiceInfo info;
    ScoreHeader* now = score->GetEditorHeader();
    LeaveToHeader(now, kEditRow);
    EXPECT_TRUE(GoToPart(now, kEditRow, 0) && GetVoiceInfo(now, kEditRow, 0, 0, &info));
    return info;
  };
  VoiceInfo info = voiceNow();
  EXPECT_EQ(info.volume, kDefaultVoiceVolume);
  EXPECT_EQ(info.muted, 0);
  EXPECT_EQ(songTempo(), at100);
  refresh();
  info = voiceNow();
  EXPECT_EQ(info.volume, kDefaultVoiceVolume);
  EXPECT_EQ(info.muted, 0);
  EXPECT_EQ(songTempo(), at100);
  EXPECT_EQ(shownTempo(), "100");
  Stop();
}

// The score window the user turns to takes over playback: another score's playback stops, its
// sequence posts what it plays to that window's view, and an open console shows its tracks.
TEST_F(ScorePlay, TurningToAnotherScoreStopsThePlayingOneAndTheConsoleAndFollowTurnToIt) {
  ASSERT_TRUE(Start());
  const std::filesystem::path second = m_dir / "second.vez";
  std::filesystem::rename(ScoreFile("staff bass time=4/4\nv1: c4 d4 e4 f4\n"), second);
  CEMFDoc* first = OpenScore("staff treble time=4/4\nv1: c'1 | d'1 | e'1 | f'1\n");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(Frame().route(ID_PLAY_PAUSE));  // the active window is still the first score's
  CMidDoc* firstSequence = SequenceOf(*first);
  ASSERT_NE(firstSequence, nullptr);
  CView* firstView = Frame().GetActiveView();
  EXPECT_EQ(firstSequence->m_hFollowWnd, firstView) << "the first Play hands its view over";
  ASSERT_TRUE(Frame().route(ID_CONSOLE));
  ASSERT_NE(App().Services().Sequencer().ConsoleOf(*firstSequence), nullptr);

  auto* other = dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(second.string()));
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(WaitFor([&] { return App().GetActiveDocument() == other; }));
  CMidDoc* otherSequence = SequenceOf(*other);
  ASSERT_NE(otherSequence, nullptr) << "the open console made the score's sequence";
  EXPECT_TRUE(CSequencePlayback::Of(*firstSequence)->m_Player.IsIdle()) << "the first score stopped";
  EXPECT_EQ(otherSequence->m_hFollowWnd, Frame().GetActiveView());
  EXPECT_NE(App().Services().Sequencer().ConsoleOf(*otherSequence), nullptr);
  EXPECT_EQ(App().Services().Sequencer().ConsoleOf(*firstSequence), nullptr);
  EXPECT_TRUE(otherSequence->m_bConsoleShown);

  // Back to the first window: its view takes the follow messages again.
  for (QMdiSubWindow* w : Frame().MdiArea()->subWindowList())
    if (auto* c = dynamic_cast<CMDIChildWnd*>(w); c && c->GetActiveView() && c->GetActiveView()->GetDocument() == first)
      Frame().MdiArea()->setActiveSubWindow(w);
  ASSERT_TRUE(WaitFor([&] { return App().GetActiveDocument() == first; }));
  EXPECT_EQ(firstSequence->m_hFollowWnd, firstView);
  EXPECT_NE(App().Services().Sequencer().ConsoleOf(*firstSequence), nullptr);
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
