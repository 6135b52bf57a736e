// Editing notes with the mouse in the piano roll (offscreen, QTest mouse events on the fixture
// track): drawing a new note, moving one in time or pitch, dragging its end, copying it with
// Ctrl, selecting by click and by rubber band, deleting; each edit is one undo step and Undo
// and Redo give the events back exactly. The play-position line follows playback on the log
// sink's clock.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "common/manual_timing.h"
#include "midi/channel_events.h"
#include "midi/fake_sequencer_ui.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "midi/sequence_command_ids.h"
#include "piano_roll_scene.h"
#include "playback/playback_system.h"
#include "playback/sequence_playback.h"
#include "sequencer/field_editors.h"
#include "sequencer/note_event_dlg.h"
#include "sequencer/voice_selectors.h"

namespace vuvoze::test {
namespace {

// The notes of a track in list order: "on-off kKEY vVELOCITY cSLOT", selected ones marked.
std::string Notes(const CMidiTrack& track) {
  std::string out;
  for (uint16_t pos = track.m_Events.GetHeadPosition(); pos; pos = track.m_Events.NextPosition(pos)) {
    const CMidiEvent* e = track.EventAt(pos);
    if (!e->IsNoteOn() || !e->GetNoteOff()) continue;
    out += std::to_string(e->AbsTime()) + "-" + std::to_string(e->GetNoteOff()->AbsTime()) + " k" +
           std::to_string(e->GetKey()) + " v" + std::to_string(e->GetVelocity()) + " c" +
           std::to_string(e->GetChannel()) + (e->IsSelected() ? "*" : "") + "; ";
  }
  return out;
}

// Every event of a track with its time and bytes, to compare states exactly.
std::string Events(const CMidiTrack& track) {
  std::string out;
  for (uint16_t pos = track.m_Events.GetHeadPosition(); pos; pos = track.m_Events.NextPosition(pos)) {
    const CMidiEvent* e = track.EventAt(pos);
    out += std::to_string(e->AbsTime()) + ":" + std::to_string(e->m_bStatus) + "/" + std::to_string(e->GetKey()) +
           "/" + std::to_string(e->GetVelocity()) + "/" + std::to_string(e->GetChannel()) + " ";
  }
  return out;
}

// Two ticks a pixel from tick 0 at x 100; 16 pixels a key row, key 67 in the middle.
void ShowAtEditingScale(PianoRollScene& scene) {
  CMidView& view = *scene.view;
  ViewMapping m = view.GetMapping();
  m.WindXOrg = 0;
  m.WindXExt = 2000;
  m.ViewXOrg = 100;
  m.ViewXExt = 1000;
  m.WindYOrg = 7 * 128;
  m.WindYExt = 8000;
  m.ViewYExt = -1000;
  view.ApplyMapping(m);
  view.OnInitialUpdate();
  scene.Render();
}

class PianoRollEditing : public ::testing::Test {
 protected:
  PianoRollEditing() { ShowAtEditingScale(scene); }

  // The device point of a time and the middle of a key's row.
  QPoint At(int32_t tick, int key) {
    view.SetupMapping();
    return QPoint(view.m_mapDC.LPtoDPX(tick), view.m_mapDC.LPtoDPY((key - 60) * 128 + 64));
  }
  // A press, moves on the way and a release, with the keys held throughout.
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    scene.Render();  // the tools of what is shown
    QTest::mousePress(&view, Qt::LeftButton, mods, from);
    for (int i = 1; i <= 4; ++i)
      QTest::mouseEvent(QTest::MouseMove, &view, Qt::NoButton, mods, from + (to - from) * i / 4);
    QTest::mouseRelease(&view, Qt::LeftButton, mods, to);
    scene.Render();
  }
  void Click(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    scene.Render();
    QTest::mouseClick(&view, Qt::LeftButton, mods, at);
    scene.Render();
  }
  bool Run(uint32_t id) { return view.GetDocumentTarget()->OnCmdMsg(id, nullptr); }
  // Double-clicks a note and answers the Note Event dialog it opens; false when none opened.
  // A dialog the answer leaves open (a failed assertion in it) is cancelled.
  bool AnswerNoteEventDialog(QPoint at, const std::function<void(CNoteEventDlg&)>& answer) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
      auto* dlg = dynamic_cast<CNoteEventDlg*>(QApplication::activeModalWidget());
      if (!dlg) return;
      shown = true;
      answer(*dlg);
      if (dlg->isVisible()) dlg->EndDialog(IDC_CANCEL);
    });
    scene.Render();
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, at);
    return shown;
  }
  // The device rectangle of the bar of the note at start with key, as last drawn.
  MidiRect BarOf(int32_t start, int key) {
    const CMidiTrack& track = scene.Track();
    for (uint16_t pos = track.m_Events.GetHeadPosition(); pos; pos = track.m_Events.NextPosition(pos)) {
      const CMidiEvent* e = track.EventAt(pos);
      if (!e->IsNoteOn() || e->AbsTime() != start || e->GetKey() != key || !e->GetNoteOff()) continue;
      if (const CMidEditTool* tool = e->GetNoteOff()->FindEditTool(&view)) return tool->m_rect;
    }
    return {};
  }
  // A note of key tied over to a second one at mid (as a score's tie makes them), shown.
  void InsertTiedNote(uint8_t key, int32_t start, int32_t mid, int32_t end) {
    CMidiNote* first = InsertNote(scene.Track(), 0, key, start, mid, 100);
    CMidiNote* second = InsertNote(scene.Track(), 0, key, mid, end, 100);
    first->PartnerNote()->m_bFlags |= CMidiNote::kFlagTied;
    second->m_bFlags |= CMidiNote::kFlagTied;
    view.OnUpdate(nullptr, kHintMeasuresRebuilt, nullptr);  // the roll shows the new notes
  }
  // After an edit: the edit is one undo step, and Undo and Redo give the events back exactly.
  void ExpectOneUndoStep(const std::string& before) {
    const std::string after = Events(scene.Track());
    ASSERT_NE(after, before);
    ASSERT_TRUE(Run(ID_SEQ_EDIT_UNDO));
    EXPECT_EQ(Events(scene.Track()), before);
    ASSERT_TRUE(Run(ID_SEQ_EDIT_REDO));
    EXPECT_EQ(Events(scene.Track()), after);
  }

  PianoRollScene scene;
  CMidView& view = *scene.view;
  CMidDoc& doc = *scene.doc;
};

TEST_F(PianoRollEditing, DrawingOverEmptyRowsInsertsANoteOfTheViewsVoice) {
  const std::string before = Events(scene.Track());
  Drag(At(960, 70), At(1152, 70));
  EXPECT_NE(Notes(scene.Track()).find("960-1152 k70 v120 c0*"), std::string::npos) << Notes(scene.Track());
  EXPECT_TRUE(doc.IsModified());
  ExpectOneUndoStep(before);
  // With Shift the height dragged sets the velocity: 40 units over the row's middle.
  Drag(At(1344, 70), At(1536, 70) + QPoint(0, -5), Qt::ShiftModifier);
  EXPECT_NE(Notes(scene.Track()).find("1344-1536 k70 v"), std::string::npos) << Notes(scene.Track());
  EXPECT_EQ(Notes(scene.Track()).find("1344-1536 k70 v120"), std::string::npos) << Notes(scene.Track());
  // A click on empty rows makes nothing and deselects.
  const std::string notes = Notes(scene.Track());
  Click(At(1800, 66));
  EXPECT_EQ(Notes(scene.Track()).find('*'), std::string::npos);
}

// Two piano rolls, of two sequences, handed their pointers' input as two pointing devices
// give it (a press in the other roll while this roll's drag is under way): each keeps the
// press point of its own drag. And each has its own zoom mode: zoom turned on in one, a press
// in the other still edits.
TEST_F(PianoRollEditing, TwoPianoRollsKeepTheirOwnPressPointsAndZoomModes) {
  PianoRollScene other;
  ShowAtEditingScale(other);
  CMidView& otherView = *other.view;
  other.Render();
  const std::string otherBefore = Events(other.Track());
  const QPoint middle = At(576, 72), elsewhere = At(400, 72);
  view.OnLButtonDown(kMouseLeft, middle.x(), middle.y());
  otherView.OnLButtonDown(kMouseLeft, elsewhere.x(), elsewhere.y());
  otherView.OnLButtonUp(0, elsewhere.x(), elsewhere.y());
  for (int i = 1; i <= 4; ++i) {
    const QPoint at = middle + QPoint(48, 0) * i / 4;
    view.OnMouseMove(kMouseLeft, at.x(), at.y());
  }
  view.OnLButtonUp(0, middle.x() + 48, middle.y());
  scene.Render();
  const std::string notes = Notes(scene.Track());
  EXPECT_NE(notes.find("480-864 k72"), std::string::npos) << "moved by its own drag only: " << notes;
  EXPECT_EQ(Events(other.Track()), otherBefore) << "a press and release in place changes nothing";

  constexpr uint32_t kZoomMode = 101;
  ASSERT_TRUE(otherView.OnCmdMsg(kZoomMode, nullptr));
  EXPECT_TRUE(otherView.m_bZoomMode);
  EXPECT_FALSE(view.m_bZoomMode) << "the zoom of one roll is not the other's";
  const std::string before = Events(scene.Track());
  Drag(At(960, 70), At(1152, 70));
  EXPECT_NE(Notes(scene.Track()).find("960-1152 k70"), std::string::npos) << "a press still draws a note";
  EXPECT_NE(Events(scene.Track()), before);
}

TEST_F(PianoRollEditing, DraggingANoteMovesItInTimeOrPitchAndShiftFreesBoth) {
  const struct {
    const char* what;
    QPoint delta;
    Qt::KeyboardModifiers mods;
    const char* note;
  } cases[] = {
      {"in time", {48, 0}, Qt::NoModifier, "480-864 k72"},
      {"two rows up, time held", {6, -32}, Qt::NoModifier, "384-768 k74"},
      {"both with Shift", {48, -32}, Qt::ShiftModifier, "480-864 k74"},
      {"earlier, snapped", {-23, 0}, Qt::NoModifier, "336-720 k72"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Events(scene.Track());
    const QPoint middle = At(576, 72);
    Drag(middle, middle + c.delta, c.mods);
    const std::string notes = Notes(scene.Track());
    EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
    EXPECT_EQ(notes.find("384-768 k72"), std::string::npos) << notes;
    ExpectOneUndoStep(before);
    ASSERT_TRUE(Run(ID_SEQ_EDIT_UNDO));
    ASSERT_EQ(Events(scene.Track()), before);
  }
}

TEST_F(PianoRollEditing, DraggingAnEndLengthensOrShortensTheNote) {
  const std::string before = Events(scene.Track());
  // The right edge of 384-768 lies at x 292; its handle is 3 pixels wide inside.
  Drag(At(768, 72) + QPoint(-1, 0), At(960, 72));
  EXPECT_NE(Notes(scene.Track()).find("384-960 k72"), std::string::npos) << Notes(scene.Track());
  ExpectOneUndoStep(before);
  ASSERT_TRUE(Run(ID_SEQ_EDIT_UNDO));
  // The left edge: the note starts later and keeps its end.
  Drag(At(384, 72) + QPoint(1, 0), At(576, 72));
  EXPECT_NE(Notes(scene.Track()).find("576-768 k72"), std::string::npos) << Notes(scene.Track());
}

// A bar's height shows its note's velocity. Dragging its top or bottom edge makes it taller or
// shorter about its middle (the other edge follows: twice the drag), and the note-on takes
// the velocity the new height gives, 8 units a pixel here, keeping its times and key. A bar
// is at most its row high, which stands for the loudest velocity (not 128). Selected notes
// follow the dragged one; each drag is one undo step.
TEST_F(PianoRollEditing, DraggingABarsTopOrBottomSetsItsVelocity) {
  const struct {
    const char* what;
    int32_t start;
    int key;
    bool top;     // the top edge, else the bottom
    int dy;       // pixels dragged
    bool second;  // the note at 96 selected too
    const char* expected[2];
  } cases[] = {
      {"top down, softer", 384, 72, true, 2, false, {"384-768 k72 v88 c0", "96-192 k64 v100 c0"}},
      {"bottom up, softer", 384, 72, false, -3, false, {"384-768 k72 v72 c0", "96-192 k64 v100 c0"}},
      {"bottom down, louder", 192, 67, false, 2, false, {"192-384 k67 v112 c0", nullptr}},
      {"as tall as the row: the loudest", 96, 64, true, -8, false, {"96-192 k64 v127 c0", nullptr}},
      {"a selected note follows", 384, 72, true, 2, true, {"384-768 k72 v88 c0", "96-192 k64 v64 c0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scene.Render();
    if (c.second) {
      Click(At(144, 64));
      Click(At(576, 72), Qt::ControlModifier);
    }
    const std::string before = Events(scene.Track());
    const MidiRect bar = BarOf(c.start, c.key);
    ASSERT_LT(bar.top, bar.bottom);
    const QPoint edge((bar.left + bar.right) / 2, c.top ? bar.top + 1 : bar.bottom - 1);
    Drag(edge, edge + QPoint(0, c.dy));
    const std::string notes = Notes(scene.Track());
    for (const char* note : c.expected) {
      if (note) {
        EXPECT_NE(notes.find(note), std::string::npos) << note << " in " << notes;
      }
    }
    ExpectOneUndoStep(before);
    ASSERT_TRUE(Run(ID_SEQ_EDIT_UNDO));
    ASSERT_EQ(Events(scene.Track()), before);
    doc.m_Song.DeselectAll(nullptr);
  }
}

TEST_F(PianoRollEditing, CtrlAtTheReleaseCopiesTheNoteAndLeavesItInPlace) {
  const std::string before = Events(scene.Track());
  const QPoint middle = At(576, 72);
  Drag(middle, middle + QPoint(0, -32), Qt::ControlModifier);
  const std::string notes = Notes(scene.Track());
  EXPECT_NE(notes.find("384-768 k72"), std::string::npos) << notes;
  EXPECT_NE(notes.find("384-768 k74"), std::string::npos) << notes;
  ExpectOneUndoStep(before);
}

TEST_F(PianoRollEditing, ClickAndRubberBandSelectNotesAndDeleteRemovesThem) {
  const std::string before = Events(scene.Track());
  // A click selects one note; Ctrl-click adds another, and again removes it.
  Click(At(144, 64));
  EXPECT_NE(Notes(scene.Track()).find("96-192 k64 v100 c0*"), std::string::npos) << Notes(scene.Track());
  Click(At(576, 72), Qt::ControlModifier);
  EXPECT_NE(Notes(scene.Track()).find("384-768 k72 v120 c0*"), std::string::npos);
  EXPECT_NE(Notes(scene.Track()).find("96-192 k64 v100 c0*"), std::string::npos);
  Click(At(576, 72), Qt::ControlModifier);
  EXPECT_EQ(Notes(scene.Track()).find("384-768 k72 v120 c0*"), std::string::npos);
  // A band drawn with Ctrl over the chord adds the three notes wholly inside it.
  Drag(At(740, 68), At(1000, 59) + QPoint(0, 4), Qt::ControlModifier);
  const std::string selected = Notes(scene.Track());
  for (const char* n : {"768-960 k60 v100 c0*", "768-960 k64 v100 c0*", "768-960 k67 v100 c0*", "96-192 k64 v100 c0*"})
    EXPECT_NE(selected.find(n), std::string::npos) << n << " in " << selected;
  EXPECT_EQ(selected.find("960-1152 k59 v100 c1*"), std::string::npos) << selected;  // only partly inside
  // Edit > Delete takes the four away as one undo step.
  ASSERT_TRUE(Run(ID_SEQ_EDIT_DELETE));
  const std::string left = Notes(scene.Track());
  EXPECT_EQ(left.find("768-960"), std::string::npos) << left;
  EXPECT_EQ(left.find("96-192"), std::string::npos) << left;
  ASSERT_TRUE(Run(ID_SEQ_EDIT_UNDO));
  EXPECT_EQ(Events(scene.Track()), before);
}

TEST_F(PianoRollEditing, ArrowKeysMoveAndTransposeTheSelection) {
  Click(At(144, 64));
  const std::string before = Events(scene.Track());
  QTest::keyClick(&view, Qt::Key_Up);
  EXPECT_NE(Notes(scene.Track()).find("96-192 k65"), std::string::npos) << Notes(scene.Track());
  QTest::keyClick(&view, Qt::Key_Right);
  EXPECT_NE(Notes(scene.Track()).find("120-216 k65"), std::string::npos) << Notes(scene.Track());
  ASSERT_TRUE(Run(ID_SEQ_EDIT_UNDO));
  ASSERT_TRUE(Run(ID_SEQ_EDIT_UNDO));
  EXPECT_EQ(Events(scene.Track()), before);
}

// The program-change marker in the ruler: a click selects it alone, a drag moves it along the
// ruler onto the grid, Ctrl copies it instead, a double click edits it in the Program Change
// dialog; each change is one undo step.
TEST_F(PianoRollEditing, AProgramChangeMarkerIsSelectedMovedCopiedAndEdited) {
  FakeSequencerUi ui;
  doc.m_bSnap = true;
  doc.m_nSnapTicks = 96;
  auto markers = [this] {
    std::string out;
    for (uint16_t pos = scene.Track().m_Events.GetHeadPosition(); pos; pos = scene.Track().m_Events.NextPosition(pos))
      if (const CMidiProgramChange* pc = AsProgramChangeEvent(scene.Track().EventAt(pos)))
        out += std::to_string(pc->AbsTime()) + ":c" + std::to_string(pc->GetChannel()) + "p" +
               std::to_string(pc->m_nData1) + (pc->IsSelected() ? "*" : "") + " ";
    return out;
  };
  // Two ticks a pixel from x 100: the marker at 960 stands at x 580, in the ruler's lower half.
  const QPoint marker(580, view.AxesWidth * 3 / 4);
  Click(At(144, 64));  // a note selected first
  Click(marker);
  EXPECT_EQ(markers(), "0:c0p40 960:c1p42* ");
  EXPECT_EQ(Notes(scene.Track()).find('*'), std::string::npos) << "the note is no longer selected";

  std::string before = Events(scene.Track());
  Drag(marker, marker + QPoint(50, 6));  // to tick 1060, which the grid takes to 1056
  EXPECT_EQ(markers(), "0:c0p40 1056:c1p42* ");
  ExpectOneUndoStep(before);
  ASSERT_TRUE(Run(ID_SEQ_EDIT_UNDO));

  // Ctrl at the release copies (Ctrl at the press would take the marker out of the selection).
  before = Events(scene.Track());
  scene.Render();
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, marker);
  for (int i = 1; i <= 4; ++i) QTest::mouseMove(&view, marker - QPoint(98 * i / 4, 0));
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::ControlModifier, marker - QPoint(98, 0));  // tick 764: 768
  scene.Render();
  EXPECT_NE(markers().find("960:c1p42"), std::string::npos) << markers();
  EXPECT_NE(markers().find("768:c1p42"), std::string::npos) << "a copy on the grid: " << markers();
  ExpectOneUndoStep(before);
  ASSERT_TRUE(Run(ID_SEQ_EDIT_UNDO));

  ui.programAnswer = std::make_unique<ProgramChangeValues>();
  ui.programAnswer->nTrack = 1;
  ui.programAnswer->nSlot = 2;
  ui.programAnswer->nTime = 960;
  ui.programAnswer->nProgram = 50;
  scene.Render();
  QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, marker);
  ASSERT_EQ(ui.offeredPrograms.size(), 1u);
  EXPECT_EQ(ui.offeredPrograms[0].nProgram, 42);
  EXPECT_EQ(ui.offeredPrograms[0].nSlot, 2);
  EXPECT_EQ(ui.offeredPrograms[0].nTime, 960);
  const std::string edited = markers();
  EXPECT_NE(edited.find("960:c1p50"), std::string::npos) << edited;
  ASSERT_TRUE(Run(ID_SEQ_EDIT_UNDO));
  EXPECT_NE(markers().find("960:c1p42"), std::string::npos) << "one undo step: " << markers();
  ASSERT_TRUE(Run(ID_SEQ_EDIT_REDO));
  EXPECT_EQ(markers(), edited);
  EXPECT_TRUE(ui.shownMeasures.empty()) << "the marker's double click is not the measure's";
}

// Up and Down transpose the selection and snap it to the grid, as the arrow keys of time do.
TEST_F(PianoRollEditing, UpAndDownTransposeTheSelectionOntoTheGrid) {
  CMidiNote* note = InsertNote(scene.Track(), 0, 80, 100, 190, 100);
  view.OnUpdate(nullptr, kHintMeasuresRebuilt, nullptr);
  doc.m_bSnap = true;
  doc.m_nSnapTicks = 24;
  Click(At(140, 80));
  ASSERT_TRUE(note->IsSelected());
  QTest::keyClick(&view, Qt::Key_Up);
  EXPECT_NE(Notes(scene.Track()).find("96-192 k81"), std::string::npos) << Notes(scene.Track());
  QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_NE(Notes(scene.Track()).find("96-192 k80"), std::string::npos) << Notes(scene.Track());
}

// The voice selector of the corner box: choosing a voice gives the selected notes that voice
// (one undo step), shows the voice, takes the MIDI input to its channel and port, and the
// track counts the view on the voice. The keyboard stays the view's: the space bar never
// opens the voice list.
TEST_F(PianoRollEditing, ChoosingAVoiceMovesTheSelectionToItAndKeepsTheKeysInTheView) {
  auto* combo = view.findChild<CChanComboBox*>();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->focusPolicy(), Qt::NoFocus);
  scene.Track().m_aSlotKey[2] = uint16_t(2 << 4 | 5);  // voice 3 plays on port 2, channel 6
  Click(At(144, 64));
  const std::string before = Events(scene.Track());
  ASSERT_NE(Notes(scene.Track()).find("96-192 k64 v"), std::string::npos);
  ASSERT_EQ(view.m_nChanSlot, 0);
  Q_EMIT combo->activated(2);
  EXPECT_EQ(view.m_nChanSlot, 2);
  EXPECT_NE(Notes(scene.Track()).find("96-192 k64 v100 c2*"), std::string::npos) << Notes(scene.Track());
  EXPECT_EQ(doc.m_nThruChannel, 5);
  EXPECT_EQ(doc.m_nThruValue, 2);
  EXPECT_EQ(scene.Track().m_aVoiceViews[2], 1);
  EXPECT_EQ(scene.Track().m_aVoiceViews[0], 0) << "the voice shown before is given back";
  ExpectOneUndoStep(before);
  EXPECT_FALSE(combo->view()->isVisible());
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_FALSE(combo->view()->isVisible()) << "the space bar plays; it does not open the voice list";
}

// A double click on a note opens the Note Event dialog with the note's values; what OK gives
// back changes both halves of the pair as one undo step; Cancel changes nothing; texts the
// document cannot read are refused as they are typed.
TEST_F(PianoRollEditing, DoubleClickingANoteEditsItInTheNoteEventDialog) {
  struct Case {
    const char* what;
    const char* start;     // typed texts; nullptr leaves the field
    const char* duration;
    const char* velocity;
    int pitchSteps;        // spin clicks up
    int voice;             // list row, -1 leaves it
    bool ok;
    const char* expected;  // the note as Notes() writes it
  };
  // The note at 384-768, key 72, velocity 120 (ticks as the time format).
  doc.Env().nTimeFormat = kTimeFormatTicks;
  const Case cases[] = {
      {"velocity and pitch", nullptr, nullptr, "90", 2, -1, true, "384-768 k74 v90 c0"},
      {"start and duration", "480", "96", nullptr, 0, -1, true, "480-576 k72 v120 c0"},
      {"voice", nullptr, nullptr, nullptr, 0, 1, true, "384-768 k72 v120 c1"},
      {"cancelled", "0", "10", "5", 1, 1, false, "384-768 k72 v120 c0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Events(scene.Track());
    const bool shown = AnswerNoteEventDialog(At(500, 72), [&](CNoteEventDlg& dlg) {
      auto* start = dlg.Item<CRangeEdit>(kNoteEventStart);
      auto* duration = dlg.Item<CRangeEdit>(kNoteEventDuration);
      auto* velocity = dlg.Item<CRangeEdit>(kNoteEventVelocity);
      EXPECT_EQ(start->text().toStdString(), doc.FormatTime(384));
      EXPECT_EQ(dlg.Item<CNoteNameComboBox>(kNoteEventPitchList)->GetKey(), 72);
      // A velocity over 127 is taken back as it is typed.
      QTest::keyClicks(velocity, "9");
      const int refused = velocity->Refusals();
      velocity->selectAll();
      QTest::keyClicks(velocity, "300");
      EXPECT_GT(velocity->Refusals(), refused);
      EXPECT_NE(velocity->text(), "300");
      velocity->setText(QString::fromStdString(FormatVelocity(120, kVelocityFormatValue)));
      if (c.start) start->setText(c.start);
      if (c.duration) duration->setText(c.duration);
      if (c.velocity) velocity->setText(c.velocity);
      for (int i = 0; i < c.pitchSteps; ++i) dlg.StepPitch(true);
      if (c.voice >= 0) dlg.Item<CChanComboBox>(kNoteEventVoice)->setCurrentIndex(c.voice);
      dlg.Item<QPushButton>(c.ok ? IDC_OK : IDC_CANCEL)->click();
    });
    EXPECT_TRUE(shown);
    const std::string notes = Notes(scene.Track());
    EXPECT_NE(notes.find(c.expected), std::string::npos) << notes;
    if (c.ok) {
      ExpectOneUndoStep(before);
      ASSERT_TRUE(Run(ID_SEQ_EDIT_UNDO));
    }
    EXPECT_EQ(Events(scene.Track()), before);
  }
}

// Times shown in measures and beats have lost their ticks: a note that starts and ends off the
// beat keeps its times through the dialog when only its velocity is changed (reading the
// shown "3 : 3" back had moved it onto the beat and cut its length to a beat).
TEST_F(PianoRollEditing, TheNoteEventDialogKeepsTheTicksOfTimesLeftAsShown) {
  doc.Env().nTimeFormat = kTimeFormatMeasureBeat;
  InsertNote(scene.Track(), 0, 65, 1000, 1100, 100);
  view.OnUpdate(nullptr, kHintMeasuresRebuilt, nullptr);
  const std::string before = Events(scene.Track());
  std::string shownStart;
  ASSERT_TRUE(AnswerNoteEventDialog(At(1050, 65), [&](CNoteEventDlg& dlg) {
    shownStart = dlg.Item<CRangeEdit>(kNoteEventStart)->text().toStdString();
    dlg.Item<CRangeEdit>(kNoteEventVelocity)->setText("50");
    dlg.Item<QPushButton>(IDC_OK)->click();
  }));
  EXPECT_EQ(shownStart, "3 : 3");
  const std::string notes = Notes(scene.Track());
  EXPECT_NE(notes.find("1000-1100 k65 v50 c0"), std::string::npos) << notes;
  ExpectOneUndoStep(before);
}

// The pitch list names the keys as the chosen voice does: choosing the drum voice (10) renames
// it with drum names at once, keeping the key chosen, and choosing a melodic voice again gives
// the note names back; the note itself changes only through OK.
TEST_F(PianoRollEditing, TheNoteEventDialogNamesThePitchesAsTheChosenVoiceDoes) {
  const std::string before = Events(scene.Track());
  const bool shown = AnswerNoteEventDialog(At(500, 72), [&](CNoteEventDlg& dlg) {
    auto* pitch = dlg.Item<CNoteNameComboBox>(kNoteEventPitchList);
    auto* voice = dlg.Item<CChanComboBox>(kNoteEventVoice);
    auto names = [pitch] {
      QStringList out;
      for (int i = 0; i < pitch->count(); ++i) out << pitch->itemText(i);
      return out;
    };
    auto nameOf = [pitch](int key) {
      for (int i = 0; i < pitch->count(); ++i) {
        pitch->setCurrentIndex(i);
        if (pitch->GetKey() == key) return pitch->itemText(i).toStdString();
      }
      return std::string();
    };
    const QStringList melodic = names();
    const std::string kick = nameOf(36), note = nameOf(72);
    EXPECT_EQ(pitch->GetKey(), 72);
    voice->setCurrentIndex(9);
    EXPECT_EQ(pitch->GetKey(), 72) << "the key chosen stays";
    EXPECT_NE(names(), melodic);
    EXPECT_EQ(nameOf(36), "Bass Drum 1") << "was " << kick;
    voice->setCurrentIndex(1);
    EXPECT_EQ(names(), melodic);
    EXPECT_EQ(nameOf(72), note);
    dlg.Item<QPushButton>(IDC_CANCEL)->click();
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(Events(scene.Track()), before);
}

// A note tied over to a second one (as a score's tie makes them) is edited as the one note the
// chain sounds: the dialog shows the whole length, and OK merges the chain into a plain note
// before the new values are set, all in one undo step.
TEST_F(PianoRollEditing, TheNoteEventDialogUntiesATiedNoteBeforeApplying) {
  doc.Env().nTimeFormat = kTimeFormatTicks;
  InsertTiedNote(70, 100, 200, 300);
  const std::string before = Events(scene.Track());
  std::string shownDuration;
  ASSERT_TRUE(AnswerNoteEventDialog(At(150, 70), [&](CNoteEventDlg& dlg) {
    shownDuration = dlg.Item<CRangeEdit>(kNoteEventDuration)->text().toStdString();
    dlg.Item<CRangeEdit>(kNoteEventVelocity)->setText("50");
    dlg.Item<QPushButton>(IDC_OK)->click();
  }));
  EXPECT_EQ(shownDuration, doc.FormatTime(200, 0, true));
  const std::string notes = Notes(scene.Track());
  EXPECT_NE(notes.find("100-300 k70 v50 c0"), std::string::npos) << notes;
  EXPECT_EQ(notes.find("k70 v100"), std::string::npos) << "the tie's inner halves are gone: " << notes;
  for (uint16_t pos = scene.Track().m_Events.GetHeadPosition(); pos; pos = scene.Track().m_Events.NextPosition(pos))
    EXPECT_FALSE(scene.Track().EventAt(pos)->IsTied());
  ExpectOneUndoStep(before);
}

// A tie chain is drawn as one bar from its head, and a drag of that bar moves or lengthens
// the one note the chain sounds: the chain becomes a plain note first, in the same undo step.
TEST_F(PianoRollEditing, DraggingATiedNoteMovesTheWholeChainAsOnePlainNote) {
  const struct {
    const char* what;
    QPoint from, to;
    const char* expected;
  } cases[] = {
      {"moved by its second half", At(240, 70), At(336, 70), "192-384 k70"},
      {"its end dragged", At(288, 70) + QPoint(-1, 0), At(384, 70), "96-384 k70"},
      {"its start dragged", At(96, 70) + QPoint(1, 0), At(144, 70), "144-288 k70"},
  };
  InsertTiedNote(70, 96, 192, 288);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Events(scene.Track());
    Drag(c.from, c.to);
    const std::string notes = Notes(scene.Track());
    EXPECT_NE(notes.find(c.expected), std::string::npos) << notes;
    EXPECT_EQ(notes.find("k70", notes.find("k70") + 1), std::string::npos) << "one note is left: " << notes;
    for (uint16_t pos = scene.Track().m_Events.GetHeadPosition(); pos; pos = scene.Track().m_Events.NextPosition(pos))
      EXPECT_FALSE(scene.Track().EventAt(pos)->IsTied());
    ExpectOneUndoStep(before);
    ASSERT_TRUE(Run(ID_SEQ_EDIT_UNDO));
    ASSERT_EQ(Events(scene.Track()), before);
  }
}

// In place, the dialog's five controls lie over another window at the rectangles it gives,
// filled from the note; closing them reads what was typed only when asked, and leaves nothing
// behind in that window.
TEST_F(PianoRollEditing, TheNoteEventControlsOpenInPlaceAndAreReadWhenTheyClose) {
  doc.Env().nTimeFormat = kTimeFormatTicks;
  CMidiEvent* note = nullptr;
  for (uint16_t pos = scene.Track().m_Events.GetHeadPosition(); pos && !note; pos = scene.Track().m_Events.NextPosition(pos))
    if (scene.Track().EventAt(pos)->IsNoteOn() && scene.Track().EventAt(pos)->AbsTime() == 384) note = scene.Track().EventAt(pos);
  ASSERT_NE(note, nullptr);
  QWidget host;
  host.resize(500, 60);
  const NoteEventPlaces places{{0, 0, 60, 20}, {60, 0, 80, 20}, {140, 0, 80, 20}, {220, 0, 120, 20}, {340, 0, 60, 20}};
  for (bool read : {false, true}) {
    SCOPED_TRACE(read);
    CNoteEventDlg dlg(doc, 1, {});
    ASSERT_TRUE(dlg.CreateInPlace(&host, QFont(), *note, places, &host, 1));
    ASSERT_TRUE(dlg.ControlsReady());
    auto* start = dlg.Item<CRangeEdit>(kNoteEventStart);
    auto* velocity = dlg.Item<CRangeEdit>(kNoteEventVelocity);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->parentWidget(), &host);
    EXPECT_EQ(start->geometry(), places.start);
    EXPECT_EQ(dlg.Item<QWidget>(kNoteEventPitchList)->geometry(), places.pitch);
    EXPECT_EQ(start->text().toStdString(), doc.FormatTime(384));
    EXPECT_EQ(dlg.Item<CRangeEdit>(kNoteEventDuration)->text().toStdString(), doc.FormatTime(384, 0, true));
    EXPECT_EQ(dlg.Item<CNoteNameComboBox>(kNoteEventPitchList)->GetKey(), 72);
    // Typed values are checked as in the dialog.
    velocity->selectAll();
    QTest::keyClicks(velocity, "300");
    EXPECT_NE(velocity->text(), "300");
    velocity->setText("90");
    dlg.StepPitch(true);
    dlg.CloseInPlace(read);
    EXPECT_FALSE(dlg.ControlsReady());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.findChildren<QWidget*>().isEmpty()) << "the controls are gone";
    EXPECT_EQ(dlg.Values().nVelocity, read ? 90 : 120);
    EXPECT_EQ(dlg.Values().nKey, read ? 73 : 72);
    EXPECT_EQ(dlg.Values().nStart, 384);
    EXPECT_EQ(dlg.Values().nDuration, 384);
  }
  // Only a note with its release can be edited so.
  CNoteEventDlg dlg(doc, 1, {});
  EXPECT_FALSE(dlg.CreateInPlace(&host, QFont(), *note->GetNoteOff(), places, &host, 1));
  EXPECT_FALSE(dlg.ControlsReady());
}

// Edit > Delete Track deletes the track the roll shows, as one undo step; the tempo track and
// a roll without a track offer nothing to delete.
TEST_F(PianoRollEditing, DeleteTrackTakesTheShownTrackAsOneUndoStep) {
  auto enabled = [&] {
    CCmdUI ui(ID_SEQ_DELETE_TRACK);
    EXPECT_TRUE(view.OnCmdMsg(ID_SEQ_DELETE_TRACK, &ui));
    return ui.m_bEnabled;
  };
  const std::string before = Events(scene.Track());
  ASSERT_TRUE(enabled());
  view.OnCmdMsg(ID_SEQ_DELETE_TRACK, nullptr);
  EXPECT_EQ(doc.m_Song.GetTrack(1), nullptr);
  EXPECT_FALSE(enabled()) << "the roll's track is gone";
  ASSERT_TRUE(Run(ID_SEQ_EDIT_UNDO));
  ASSERT_NE(doc.m_Song.GetTrack(1), nullptr);
  EXPECT_EQ(Events(scene.Track()), before);
  view.SetViewTrack(0, 1);
  EXPECT_FALSE(enabled()) << "the tempo track stays";
}

TEST(PianoRollPlayback, ThePlayLineFollowsPlaybackOnTheLogSinksClock) {
  ManualTiming manual;
  CTimingLibrary& timing = manual.timing;
  {
    CPlaybackSystem system(timing);
    PianoRollScene scene;
    CSequencePlayback& playback = CSequencePlayback::Attach(*scene.doc, system);
    ASSERT_EQ(playback.m_Player.Start(&scene.doc->m_Song, 0, 1, false, false), 1);
    std::vector<int32_t> lines;
    for (int64_t ms = 100; ms <= 1500; ms += 100) {
      timing.RunUntil(ms * 1000);
      QApplication::processEvents();
      if (scene.view->m_nPlayTime != kNoTime) lines.push_back(scene.view->m_nPlayTime);
    }
    ASSERT_GE(lines.size(), 5u);
    // 192 ticks a second at 120 quarters a minute: the line moves on with the clock.
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_GE(lines[i], lines[i - 1]);
    EXPECT_NEAR(lines.back(), 192 * 3 / 2, 40);
    EXPECT_EQ(scene.view->m_nPlayTime, scene.doc->m_nPlayTime);
    playback.m_Player.Stop(true);
  }
}

// Realtime > Set Play Range... on a sequence that has no score: the dialog counts the
// sequence's measures, the range chosen is what plays (the log sink hears the second and third
// measures only), the views hear of each measure whose range mark changed, and the loop
// choice reaches the player.
TEST(PianoRollPlayRange, ARangeSetOnASequenceWithoutAScoreIsWhatPlays) {
  ManualTiming manual{1 << 14};
  CTimingLibrary& timing = manual.timing;
  FakeSequencerUi ui;
  {
    CPlaybackSystem system(timing);
    CMidiEnvironment env;
    CMidDoc doc(env);
    doc.NewSequence(false, false, false);
    const uint8_t keys[] = {60, 62, 64, 65};
    for (int m = 0; m < 4; ++m) InsertNote(*doc.m_Song.GetTrack(1), 0, keys[m], m * 384, m * 384 + 192, 100);
    doc.RebuildMeasureMap();
    ASSERT_GE(doc.m_MeasureMap.GetCount(), 4);
    CDocTemplate tmpl(kTemplatePianoRoll, nullptr, nullptr, nullptr);
    CMidView view(tmpl, doc);
    view.SetViewTrack(1, 1);
    FakeView watcher(doc, kViewOverview);
    CSequencePlayback& playback = CSequencePlayback::Attach(doc, system);

    ui.playRangeAnswer = std::make_unique<PlayRangeValues>();
    ui.playRangeAnswer->bWhole = false;
    ui.playRangeAnswer->nFrom = 2;
    ui.playRangeAnswer->nTo = 3;
    ui.playRangeAnswer->bLoop = false;
    ASSERT_TRUE(view.OnCmdMsg(ID_SET_PLAY_RANGE, nullptr));
    ASSERT_EQ(ui.shownRanges.size(), 1u);
    // The edit cursor at the start and no end: from the first measure to the last.
    EXPECT_FALSE(ui.shownRanges[0].bWhole);
    EXPECT_EQ(ui.shownRanges[0].nFirst, 1);
    EXPECT_EQ(ui.shownRanges[0].nFrom, 1);
    EXPECT_EQ(ui.shownRanges[0].nLast, doc.m_MeasureMap.GetCount());
    EXPECT_EQ(ui.shownRanges[0].nTo, doc.m_MeasureMap.GetCount());
    EXPECT_EQ(doc.m_nSelStart, 384);
    EXPECT_EQ(doc.m_nSelEnd, 3 * 384);
    EXPECT_EQ(std::count(watcher.hints.begin(), watcher.hints.end(), kHintEventOrMeasure), 3)
        << "the measures of the old start, the new start and the new end";

    ASSERT_EQ(playback.m_Player.Start(&doc.m_Song, 0, 1, false, false), 1);
    for (int64_t ms = 100; ms <= 6000; ms += 100) {
      timing.RunUntil(ms * 1000);
      QApplication::processEvents();
    }
    std::vector<int> heard;
    for (const LoggedMessage& m : manual.log.Messages())
      if ((m.status & 0xF0) == 0x90 && m.data2 > 0) heard.push_back(m.data1);
    EXPECT_EQ(heard, (std::vector<int>{62, 64}));
    playback.m_Player.Stop(true);

    // The dialog opens again on the range set; the whole piece clears it, Loop reaches the
    // player.
    ui.playRangeAnswer->bWhole = true;
    ui.playRangeAnswer->bLoop = true;
    ASSERT_TRUE(view.OnCmdMsg(ID_SET_PLAY_RANGE, nullptr));
    ASSERT_EQ(ui.shownRanges.size(), 2u);
    EXPECT_FALSE(ui.shownRanges[1].bWhole);
    EXPECT_EQ(ui.shownRanges[1].nFrom, 2);
    EXPECT_EQ(ui.shownRanges[1].nTo, 3);
    EXPECT_EQ(doc.m_nSelStart, kNoTime);
    EXPECT_EQ(doc.m_nSelEnd, kNoTime);
    EXPECT_TRUE(playback.m_Player.m_bLoop);
  }
}

// A recording armed into a piano roll stops when that view goes; one armed into another view
// does not.
TEST(PianoRollRecording, ClosingTheViewARecordingIsArmedIntoStopsIt) {
  ManualTiming manual;
  CPlaybackSystem system(manual.timing);
  PianoRollScene scene;
  CSequencePlayback& playback = CSequencePlayback::Attach(*scene.doc, system);
  CDocTemplate tmpl(kTemplatePianoRoll, nullptr, nullptr, nullptr);
  for (bool intoClosing : {false, true}) {
    SCOPED_TRACE(intoClosing);
    auto closing = std::make_unique<CMidView>(tmpl, *scene.doc);
    closing->SetViewTrack(1, 1);
    scene.doc->m_bRecordMode = true;
    playback.m_Recorder.m_bHasTarget = true;
    playback.m_Recorder.m_Target.track = 1;
    playback.m_Recorder.m_Target.view =
        intoClosing ? static_cast<ISequenceView*>(closing.get()) : static_cast<ISequenceView*>(scene.view.get());
    closing.reset();
    EXPECT_EQ(scene.doc->m_bRecordMode, !intoClosing);
  }
}

// In step time the numeric keypad chooses the step length and the arrows step instead of
// moving the selected notes; outside step time the arrows move them again.
TEST(PianoRollStepTime, TheKeypadChoosesTheStepAndTheArrowsLeaveTheNotesAlone) {
  ManualTiming manual;
  {
    CPlaybackSystem system(manual.timing);
    PianoRollScene scene;
    CSequencePlayback& playback = CSequencePlayback::Attach(*scene.doc, system);
    CMidiRecorder& recorder = playback.m_Recorder;
    recorder.m_bStepTime = true;
    const int32_t whole = recorder.StepLength() * recorder.m_nStepDen / recorder.m_nStepNum;
    struct Key {
      int key;
      Qt::KeyboardModifiers mods;
      int32_t step;  // the step length after it, in wholes / step
    };
    const Key keys[] = {{Qt::Key_0, Qt::KeypadModifier, 1},  {Qt::Key_2, Qt::KeypadModifier, 4},
                        {Qt::Key_6, Qt::KeypadModifier, 64}, {Qt::Key_Slash, Qt::KeypadModifier, 6},
                        {Qt::Key_Minus, Qt::KeypadModifier, 24}, {Qt::Key_1, Qt::KeypadModifier, 2}};
    for (const Key& k : keys) {
      SCOPED_TRACE(k.key);
      QTest::keyClick(scene.view.get(), Qt::Key(k.key), k.mods);
      EXPECT_EQ(recorder.StepLength(), whole / k.step);
    }
    QTest::keyClick(scene.view.get(), Qt::Key_9);  // the 9 key of the main keyboard too
    EXPECT_EQ(recorder.StepLength(), whole * 3 / 16);
    // The voice selector hands the step-time keys to the view.
    auto* voices = scene.view->findChild<CChanComboBox*>();
    ASSERT_NE(voices, nullptr);
    const int voice = voices->currentIndex();
    QTest::keyClick(voices, Qt::Key_3, Qt::KeypadModifier);
    EXPECT_EQ(recorder.StepLength(), whole / 8);
    QTest::keyClick(voices, Qt::Key_Right);
    EXPECT_EQ(voices->currentIndex(), voice) << "the arrow stepped, it chose no voice";

    scene.doc->m_Song.SelectEvents(1, 1, kAllChannelClasses);
    const std::string before = Events(scene.Track());
    QTest::keyClick(scene.view.get(), Qt::Key_Right);
    QTest::keyClick(scene.view.get(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Events(scene.Track()), before);
    recorder.m_bStepTime = false;
    QTest::keyClick(scene.view.get(), Qt::Key_Up);
    EXPECT_NE(Events(scene.Track()), before) << "outside step time Up transposes the selection";
  }
}

// A double click on a measure's cell in the ruler opens that measure's settings; what OK gives
// back reaches the map, and the ruler marks the punch point. Elsewhere a double click opens
// nothing of the kind.
TEST_F(PianoRollEditing, DoubleClickingTheRulerOpensTheMeasuresSettings) {
  FakeSequencerUi dialogs;
  const int measure = 2;
  const int32_t start = doc.m_MeasureMap.GetMeasureStart(measure);
  const int32_t end = doc.m_MeasureMap.GetMeasureEnd(measure);
  // In the upper half of the cell: the lower half holds the program-change markers.
  const QPoint inCell(view.m_mapDC.LPtoDPX((start + end) / 2), view.AxesWidth / 4);
  scene.Render();
  QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, At((start + end) / 2, 66));
  EXPECT_TRUE(dialogs.shownMeasures.empty()) << "a double click among the notes is no ruler click";

  MeasureSettingsValues answer = doc.GetMeasureSettings(measure);
  answer.bPunchIn = true;
  answer.bRepeatFirst = true;
  answer.nPasses = 2;
  dialogs.measureAnswer = std::make_unique<MeasureSettingsValues>(answer);
  QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, inCell);
  ASSERT_EQ(dialogs.shownMeasures.size(), 1u);
  EXPECT_EQ(dialogs.shownMeasures[0].nNumeratorIndex + 1, doc.m_MeasureMap.GetMeasureNumerator(measure));
  EXPECT_FALSE(dialogs.shownMeasures[0].bPunchIn);
  EXPECT_EQ(doc.m_nPunchIn, start);
  EXPECT_EQ(doc.m_MeasureMap.GetMeasure(measure).m_bMarks, kMarkRepeatFirst);
  EXPECT_EQ(doc.m_MeasureMap.GetMeasure(measure).m_nPasses, 2);

  // The punch-in triangle stands against the cell's left edge, and only there.
  const QImage shown = scene.Render();
  const int x = view.m_mapDC.LPtoDPX(start);
  const QColor punch(255, 100, 100);
  EXPECT_EQ(shown.pixelColor(x + 2, view.AxesWidth / 2), punch);
  const int before = view.m_mapDC.LPtoDPX(doc.m_MeasureMap.GetMeasureStart(measure - 1));
  EXPECT_NE(shown.pixelColor(before + 2, view.AxesWidth / 2), punch);
}

}  // namespace
}  // namespace vuvoze::test
