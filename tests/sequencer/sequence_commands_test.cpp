// The sequence document's commands as the routing reaches them: their enabled state and
// check marks over fixture sequences, their effects, Undo and Redo giving the events back,
// and copy and paste between two sequences through the desktop's clipboard.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "midi/fake_sequencer_ui.h"
#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/sequence_clipboard.h"
#include "midi/sequence_command_ids.h"
#include "platform/core/ui_recorder.h"
#include "sequencer/mid_doc_commands.h"

namespace vuvoze::test {
namespace {

// The notes of a song, "track: on-off key" in time order, to compare states.
std::string Notes(const CMidiSong& song) {
  std::string out;
  for (size_t t = 0; t < song.m_Tracks.size(); ++t) {
    const CMidiTrack* track = song.m_Tracks[t].get();
    if (!track) continue;
    for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
      const CMidiEvent* e = track->EventAt(pos);
      if (!e->IsNoteOn() || !e->GetNoteOff()) continue;
      out += std::to_string(t) + ": " + std::to_string(e->AbsTime()) + "-" +
             std::to_string(e->GetNoteOff()->AbsTime()) + " k" + std::to_string(e->GetKey()) + "\n";
    }
  }
  return out;
}

// A scripted Paste Special and Velocity and Duration dialog.
struct Dialogs : ISequencerUi {
  bool RunPasteSpecialDialog(CMidDoc&, PasteSpecialValues& values) override {
    shown = values;
    values = paste;
    return true;
  }
  bool RunVelocityDurationDialog(CMidDoc&, VelocityDurationValues& values) override {
    values = velocity;
    return true;
  }
  PasteSpecialValues shown, paste;
  VelocityDurationValues velocity;
};

// A view of one track.
struct View : ISequenceView {
  explicit View(int track) : track(track) {}
  void OnUpdate(IDocumentObserver*, long hint, void*) override { hints.push_back(hint); }
  int GetViewKind() const override { return kViewPianoRoll; }
  int GetViewTrack() const override { return track; }
  void SetViewTrack(int t, int) override { track = t; }
  void SetHorzExtent(int32_t) override {}
  std::string GetFrameText() const override { return {}; }
  void SetFrameText(const std::string&) override {}
  void MinimizeFrame() override {}
  void ShowFrame() override {}
  void MoveFrameToTopLeft() override {}
  void ActivateFrame() override {}
  bool IsFrameActive() const override { return false; }
  void DestroyFrame() override {}
  int track;
  std::vector<long> hints;
};

class SequenceCommands : public ::testing::Test {
 protected:
  SequenceCommands() {
    previousUi_ = SetSequencerUi(&dialogs_);
    QGuiApplication::clipboard()->clear();
    for (CMidDoc* doc : {&doc_, &other_}) {
      EXPECT_EQ(doc->m_Song.InitNewSong(), 1);
      doc->m_Song.AddTrack(true, kNoTrack, false, false);
      doc->RebuildMeasureMap();
      doc->AddView(&view_);
    }
    CMidiTrack& track = *doc_.m_Song.GetTrack(1);
    for (int i = 0; i < 3; ++i) {
      CMidiNote note(true, kNoVoice);
      note.SetKey(uint8_t(60 + i));
      note.m_nTime = i * 96;
      note.InsertIntoTrack(track, true, false, 0, 48, false, false);
    }
    doc_.m_Song.m_Undo.Clear();
    doc_.m_Song.DeselectAll(nullptr);
  }
  ~SequenceCommands() override {
    for (CMidDoc* doc : {&doc_, &other_}) doc->RemoveView(&view_);
    SetSequencerUi(previousUi_);
  }
  bool Enabled(CMidDocCommands& commands, uint32_t id) {
    CCmdUI ui(id);
    EXPECT_TRUE(commands.OnCmdMsg(id, &ui)) << id;
    return ui.m_bEnabled;
  }
  int Checked(CMidDocCommands& commands, uint32_t id) {
    CCmdUI ui(id);
    commands.OnCmdMsg(id, &ui);
    return ui.m_nCheck;
  }
  void Run(CMidDocCommands& commands, uint32_t id) { EXPECT_TRUE(commands.OnCmdMsg(id, nullptr)) << id; }

  ScriptedUi ui_;
  ScopedUserInterface uiScope_{ui_};
  Dialogs dialogs_;
  ISequencerUi* previousUi_ = nullptr;
  View view_{1};
  CMidDoc doc_, other_;
  CMidDocCommands commands_{doc_, &view_};
  CMidDocCommands otherCommands_{other_, &view_};
};

TEST_F(SequenceCommands, EnabledStatesFollowTheSelectionTheClipboardAndTheHistories) {
  const uint32_t ids[] = {ID_SEQ_EDIT_DELETE, ID_SEQ_EDIT_COPY,          ID_SEQ_EDIT_CUT,
                          ID_SEQ_EDIT_PASTE,  ID_SEQ_EDIT_PASTE_SPECIAL, ID_SEQ_EDIT_SELECT,
                          ID_SEQ_EDIT_UNDO,   ID_SEQ_EDIT_REDO,          ID_SEQ_EDIT_VELOCITY_DURATION};
  auto states = [&] {
    std::string out;
    for (uint32_t id : ids) out += Enabled(commands_, id) ? '1' : '0';
    return out;
  };
  //                 del copy cut paste special select undo redo velocity
  EXPECT_EQ(states(), "000001000");
  Run(commands_, ID_SEQ_EDIT_SELECT_ALL);
  EXPECT_EQ(states(), "111001001");
  Run(commands_, ID_SEQ_EDIT_COPY);
  EXPECT_EQ(states(), "111111001") << "the clipboard holds a block";
  // Select All took the track's key signature and end along: the song now ends at 0 and
  // Select... has no range to offer.
  Run(commands_, ID_SEQ_EDIT_DELETE);
  EXPECT_EQ(states(), "000110100");
  // Undo gives the events back as they were, selected.
  Run(commands_, ID_SEQ_EDIT_UNDO);
  EXPECT_EQ(states(), "111111011");
}

TEST_F(SequenceCommands, SnapGridsCarryTheirCheckMarkAndNothingKeepsTheGrid) {
  Run(commands_, ID_SNAP_EIGHTH_TRIPLET);
  EXPECT_EQ(doc_.m_nSnapTicks, 32);
  for (uint32_t id = ID_SNAP_NOTHING; id <= ID_SNAP_32ND_TRIPLET; ++id)
    EXPECT_EQ(Checked(commands_, id), id == ID_SNAP_EIGHTH_TRIPLET ? 1 : 0) << id;
  Run(commands_, ID_SNAP_NOTHING);
  EXPECT_FALSE(doc_.m_bSnap);
  EXPECT_EQ(doc_.m_nSnapTicks, 32);
  EXPECT_EQ(Checked(commands_, ID_SNAP_NOTHING), 1);
  EXPECT_EQ(Checked(commands_, ID_SNAP_EIGHTH_TRIPLET), 0);
}

TEST_F(SequenceCommands, ChoosingTheTimeFormatItHasChangesNothing) {
  view_.hints.clear();
  Run(commands_, ID_TIME_FORMAT_TICKS);
  Run(commands_, ID_TIME_FORMAT_TICKS);
  EXPECT_EQ(std::count(view_.hints.begin(), view_.hints.end(), kHintDisplayFormat), 1);
  EXPECT_EQ(Checked(commands_, ID_TIME_FORMAT_TICKS), 1);
  EXPECT_EQ(Checked(commands_, ID_TIME_FORMAT_MEASURE), 0);
  Run(commands_, ID_TIME_FORMAT_MEASURE);
  Run(commands_, ID_VELOCITY_FORMAT_PERCENT);
  EXPECT_EQ(Checked(commands_, ID_VELOCITY_FORMAT_PERCENT), 1);
  Run(commands_, ID_VELOCITY_FORMAT_VALUE);
}

TEST_F(SequenceCommands, VelocityAndDurationAtOneHundredPercentRecordsNothing) {
  Run(commands_, ID_SEQ_EDIT_SELECT_ALL);
  dialogs_.velocity = {};
  Run(commands_, ID_SEQ_EDIT_VELOCITY_DURATION);
  EXPECT_TRUE(doc_.m_Song.m_Undo.IsEmpty());
  dialogs_.velocity.nDuration = 200;
  Run(commands_, ID_SEQ_EDIT_VELOCITY_DURATION);
  EXPECT_EQ(Notes(doc_.m_Song), "1: 0-96 k60\n1: 96-192 k61\n1: 192-288 k62\n");
}

TEST_F(SequenceCommands, UndoWithAnEmptyHistoryDoesNothingElse) {
  const std::string before = Notes(doc_.m_Song);
  EXPECT_EQ(doc_.OnEditUndo(), 0);
  EXPECT_EQ(Notes(doc_.m_Song), before);
}

TEST_F(SequenceCommands, CopyAndPasteBetweenTwoSequencesThroughTheClipboard) {
  Run(commands_, ID_SEQ_EDIT_SELECT_ALL);
  Run(commands_, ID_SEQ_EDIT_COPY);
  ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(kMidiEditMimeType));
  other_.m_nSelStart = other_.m_nSelEnd = 384;
  const std::string before = Notes(other_.m_Song);
  Run(otherCommands_, ID_SEQ_EDIT_PASTE);
  EXPECT_EQ(Notes(other_.m_Song), "1: 384-432 k60\n1: 480-528 k61\n1: 576-624 k62\n");
  const std::string after = Notes(other_.m_Song);
  Run(otherCommands_, ID_SEQ_EDIT_UNDO);
  EXPECT_EQ(Notes(other_.m_Song), before);
  Run(otherCommands_, ID_SEQ_EDIT_REDO);
  EXPECT_EQ(Notes(other_.m_Song), after);
  // Cut takes the notes away in one step, and its undo gives them back.
  Run(commands_, ID_SEQ_EDIT_CUT);
  EXPECT_EQ(Notes(doc_.m_Song), "");
  Run(commands_, ID_SEQ_EDIT_UNDO);
  EXPECT_EQ(Notes(doc_.m_Song), "1: 0-48 k60\n1: 96-144 k61\n1: 192-240 k62\n");
}

TEST_F(SequenceCommands, PasteSpecialRepeatsTheBlockOnTheGrid) {
  // A block from 0 to 96: the first note, made a quarter long.
  CMidiSong& song = doc_.m_Song;
  CMidiTrack& track = *song.GetTrack(1);
  auto* first = static_cast<CMidiNote*>(track.EventAt(track.m_Events.GetHeadPosition()));
  ASSERT_TRUE(first->IsNoteOn());
  first->SetDuration(96);
  track.ReorderEvent(first->GetNoteOff()->m_wPos);
  first->Select(true, false, nullptr);
  Run(commands_, ID_SEQ_EDIT_COPY);
  ASSERT_EQ(song.AddTrack(true, 2, false, false), 2);
  song.m_Undo.Clear();
  dialogs_.paste.strStart = "1:1:000";
  dialogs_.paste.nRepetitions = 3;
  dialogs_.paste.nMode = kPasteAdd;
  dialogs_.paste.bAllToTrack = true;
  dialogs_.paste.nTrack = 2;
  Run(commands_, ID_SEQ_EDIT_PASTE_SPECIAL);
  EXPECT_EQ(dialogs_.shown.nCount, 2);
  EXPECT_TRUE(dialogs_.shown.bAllToTrack) << "called from a view of a track";
  EXPECT_EQ(dialogs_.shown.nTrack, 1);
  const std::string notes = Notes(song);
  EXPECT_NE(notes.find("2: 0-96 k60\n2: 96-192 k60\n2: 192-288 k60\n"), std::string::npos) << notes;
  Run(commands_, ID_SEQ_EDIT_UNDO);
  EXPECT_EQ(Notes(song).find("2: "), std::string::npos) << "one undo step";
}

TEST_F(SequenceCommands, DamagedClipboardContentIsRefusedWithAMessage) {
  auto* data = new QMimeData;
  data->setData(kMidiEditMimeType, QByteArray("\x02\x00\x00\x00garbage", 11));
  QGuiApplication::clipboard()->setMimeData(data);
  const std::string before = Notes(doc_.m_Song);
  EXPECT_TRUE(Enabled(commands_, ID_SEQ_EDIT_PASTE));
  Run(commands_, ID_SEQ_EDIT_PASTE);
  EXPECT_EQ(Notes(doc_.m_Song), before);
  EXPECT_TRUE(doc_.m_Song.m_Undo.IsEmpty());
  ASSERT_EQ(ui_.Texts().size(), 1u);
  EXPECT_NE(ui_.Texts()[0].find("damaged"), std::string::npos) << ui_.Texts()[0];
}

// The commands that make new views of a sequence, as its frames send them: View > New MIDI
// View... and Window > New Window ask in the New View dialog (piano roll of the active view's
// track preset), Window > Piano Roll and Event List ask with their kind and the track of the
// view they come from, Window > Overview and Karaoke View open at once, and an open one comes
// forward instead of a second.
TEST(SequenceViewCommands, NewViewsAreChosenInTheNewViewDialogOrOpenAtOnce) {
  // The document outlives the views the fake interface opens on it (they leave it as they go).
  CMidDoc doc;
  FakeSequencerUi ui;
  ASSERT_EQ(doc.m_Song.InitNewSong(), 1);
  doc.m_Song.AddTrack(true, kNoTrack, false, false);
  doc.m_Song.AddTrack(true, kNoTrack, false, false);
  doc.RebuildMeasureMap();
  FakeView roll(doc, kViewPianoRoll);
  roll.track = 2;
  ui.activeView = &roll;
  CMidDocCommands commands(doc, &roll);
  ui.newViewAnswer = std::make_unique<NewViewChoice>();
  ui.newViewAnswer->nKind = kViewEventList;
  ui.newViewAnswer->nTrack = 1;
  struct Case {
    uint32_t id;
    int offeredKind;  // 0: no dialog
    int offeredTrack;
  };
  const Case cases[] = {
      {ID_SEQ_NEW_MIDI_VIEW, kViewPianoRoll, 2},
      {ID_SEQ_WINDOW_NEW, kViewPianoRoll, 2},
      {ID_SEQ_WINDOW_PIANO_ROLL, kViewPianoRoll, 2},
      {ID_SEQ_WINDOW_PIANO_ROLL + 1, kViewEventList, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ui.offered.clear();
    const size_t lists = ui.ViewsOfKind(kViewEventList).size();
    ASSERT_TRUE(commands.OnCmdMsg(c.id, nullptr));
    ASSERT_EQ(ui.offered.size(), 1u);
    EXPECT_EQ(ui.offered[0].nKind, c.offeredKind);
    EXPECT_EQ(ui.offered[0].nTrack, c.offeredTrack);
    ASSERT_EQ(ui.ViewsOfKind(kViewEventList).size(), lists + 1) << "the choice opens";
    EXPECT_EQ(ui.ViewsOfKind(kViewEventList).back()->track, 1);
  }
  for (uint32_t id : {ID_SEQ_WINDOW_PIANO_ROLL + 2, ID_SEQ_WINDOW_KARAOKE}) {
    const int kind = int(id - kWindowViewKindBase);
    ui.offered.clear();
    ASSERT_TRUE(commands.OnCmdMsg(id, nullptr));
    ASSERT_TRUE(commands.OnCmdMsg(id, nullptr));
    EXPECT_TRUE(ui.offered.empty()) << "no dialog for kind " << kind;
    ASSERT_EQ(ui.ViewsOfKind(kind).size(), 1u) << "the open one comes forward the second time";
    EXPECT_TRUE(ui.ViewsOfKind(kind)[0]->active);
  }
  // Cancelled, nothing opens.
  ui.newViewAnswer.reset();
  const size_t views = ui.views.size();
  ASSERT_TRUE(commands.OnCmdMsg(ID_SEQ_NEW_MIDI_VIEW, nullptr));
  EXPECT_EQ(ui.views.size(), views);
}

}  // namespace
}  // namespace vuvoze::test
