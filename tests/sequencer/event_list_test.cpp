// The event list of a track and the Event dialog: which rows the filter shows, the caret row
// edited in place (values out of range refused, pending edits applied as one undo step when
// the caret leaves, dropped on Cancel), rows that follow moved and deleted events, the song's
// selection made in the list, and every field of an event edited in the dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <set>
#include <sstream>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/fake_sequencer_ui.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/midi_test_support.h"
#include "midi/midi_track.h"
#include "piano_roll_scene.h"
#include "sequencer/event_dlg.h"
#include "sequencer/event_list.h"
#include "sequencer/field_editors.h"
#include "sequencer/mid_view.h"
#include "sequencer/new_event_dlg.h"
#include "sequencer/voice_selectors.h"

namespace vuvoze::test {
namespace {

class EventList : public ::testing::Test {
 protected:
  void SetUp() override {
    env.nTimeFormat = kTimeFormatTicks;
    doc = std::make_unique<CMidDoc>(env);
    doc->NewSequence(false, false, false);
    CMidiTrack& t = Track();
    a = InsertNote(t, 0, 60, 0, 96, 100);
    b = InsertNote(t, 0, 64, 96, 192, 80);
    c = InsertNote(t, 1, 67, 192, 384, 70);
    CMidiControlChange volume(0, 7, 100);
    volume.m_nTime = 48;
    cc = static_cast<CMidiControlChange*>(t.EventAt(volume.InsertIntoTrack(t, true, false, 0, 0, false, false)));
    CMidiProgramChange program;
    program.m_nTime = 0;
    t.EventAt(program.InsertIntoTrack(t, true, false, 0, 0, false, false));
    doc->m_Song.m_Undo.Clear();
    tmpl = std::make_unique<CDocTemplate>(kTemplateEventList, nullptr, nullptr, nullptr);
    view = std::make_unique<CElstView>(*tmpl, *doc);
    view->resize(900, 500);
    view->SetViewTrack(1, 1);
    view->show();
    view->OnInitialUpdate();
    QApplication::processEvents();
  }
  void TearDown() override {
    view.reset();
    doc.reset();
  }
  CMidiTrack& Track() const { return *doc->m_Song.GetTrack(1); }
  CMidListBox& List() { return view->List(); }
  // Puts the caret on an event's row, selected, and lets its editors open.
  void Caret(CMidiEvent* event) {
    const int row = List().FindRow(event, 0);
    ASSERT_GE(row, 0);
    List().setCurrentRow(row);
    QApplication::processEvents();
    ASSERT_EQ(List().EditRow(), row);
  }
  CRangeEdit* Edit(int field) { return dynamic_cast<CRangeEdit*>(List().Editor(field)); }
  std::vector<CMidiEvent*> Rows() {
    std::vector<CMidiEvent*> rows;
    for (int r = 0; r < List().count(); ++r) rows.push_back(List().EventAt(r));
    return rows;
  }
  bool Undo() { return doc->m_Song.m_Undo.UndoGroup(&doc->m_Song.m_Redo) != 0; }
  bool Redo() { return doc->m_Song.m_Redo.UndoGroup(&doc->m_Song.m_Undo) != 0; }

  CMidiEnvironment env;
  std::unique_ptr<CMidDoc> doc;
  std::unique_ptr<CDocTemplate> tmpl;
  std::unique_ptr<CElstView> view;
  CMidiNote* a = nullptr;
  CMidiNote* b = nullptr;
  CMidiNote* c = nullptr;
  CMidiControlChange* cc = nullptr;
};

TEST_F(EventList, TheFilterChoosesTheRows) {
  int listed = 0, noteOffs = 0, controls = 0;
  for (uint16_t p = Track().m_Events.GetHeadPosition(); p; p = Track().m_Events.NextPosition(p)) {
    CMidiEvent* e = Track().EventAt(p);
    ++listed;
    noteOffs += e->IsNoteOff();
    controls += e->m_bStatus == kStatusControl || e->m_bStatus == kStatusProgram;
  }
  struct Case {
    const char* what;
    uint32_t filter;
    int rows;
  };
  const Case cases[] = {
      {"the default: all but note-offs", kListDefaultFilter, listed - noteOffs},
      {"with note-offs", kListDefaultFilter | kFilterNoteOff, listed},
      {"no controls", kListDefaultFilter & ~kListFilterControl, listed - noteOffs - controls},
      {"notes only", kFilterNoteOn | kFilterNoteOff, 6},
      {"nothing", 0, 0},
  };
  for (const Case& k : cases) {
    view->SetFilter(k.filter);
    List().Refill();
    EXPECT_EQ(List().count(), k.rows) << k.what;
  }
  // Rows stand in time order, a note once by its note-on.
  view->SetFilter(kFilterNoteOn);
  List().Refill();
  EXPECT_EQ(Rows(), (std::vector<CMidiEvent*>{a, b, c}));
}

TEST_F(EventList, AVelocityTypedInPlaceIsCheckedAppliedAndUndone) {
  Caret(b);
  CRangeEdit* velocity = Edit(5);
  ASSERT_NE(velocity, nullptr);
  EXPECT_EQ(velocity->text(), "80");
  EXPECT_EQ(List().Editor(0), nullptr) << "the kind is not edited";
  EXPECT_NE(dynamic_cast<CNoteNameComboBox*>(List().Editor(4)), nullptr);
  EXPECT_NE(dynamic_cast<CChanComboBox*>(List().Editor(1)), nullptr);
  velocity->setFocus();
  velocity->selectAll();
  QTest::keyClicks(velocity, "130");
  EXPECT_EQ(velocity->text(), "13") << "130 is no velocity";
  EXPECT_GE(velocity->Refusals(), 1);
  velocity->selectAll();
  QTest::keyClicks(velocity, "90");
  QTest::keyClick(velocity, Qt::Key_Return);
  EXPECT_EQ(b->GetVelocity(), 90);
  EXPECT_EQ(b->GetPartner()->GetVelocity(), 80) << "the note-off keeps its release velocity";
  ASSERT_TRUE(Undo());
  EXPECT_EQ(b->GetVelocity(), 80);
  ASSERT_TRUE(Redo());
  EXPECT_EQ(b->GetVelocity(), 90);
}

// A note's row is edited with the Note Event dialog's controls laid over its cells: the drum
// voice made the voice list's current item renames the pitch list at once while the note keeps
// its voice until the row is applied; then what was chosen and typed goes in as one step, and
// times left as shown in measures and beats (their ticks dropped) leave the note where it was.
TEST_F(EventList, ANoteRowIsEditedWithTheNoteEventControls) {
  doc->Env().nTimeFormat = kTimeFormatMeasureBeat;
  CMidiNote* n = InsertNote(Track(), 0, 62, 400, 470, 90);
  doc->m_Song.m_Undo.Clear();
  List().Refill();
  Caret(n);
  auto* voice = dynamic_cast<CChanComboBox*>(List().Editor(1));
  auto* pitch = dynamic_cast<CNoteNameComboBox*>(List().Editor(4));
  ASSERT_NE(voice, nullptr);
  ASSERT_NE(pitch, nullptr);
  ASSERT_NE(Edit(2), nullptr);
  ASSERT_NE(Edit(3), nullptr);
  EXPECT_EQ(Edit(2)->text().toStdString(), doc->FormatTime(400));
  EXPECT_EQ(pitch->GetKey(), 62);
  const int kickRow = 107 - 36;
  const QString melodic = pitch->itemText(kickRow);
  ASSERT_GT(voice->count(), 9);
  voice->setCurrentIndex(9);  // voice 10, the drums
  EXPECT_EQ(pitch->itemText(kickRow), "Bass Drum 1") << "was " << melodic.toStdString();
  EXPECT_EQ(pitch->GetKey(), 62) << "the key chosen stays";
  EXPECT_EQ(n->GetChannel(), 0) << "the note changes only when the row is applied";
  Edit(5)->setText("70");
  List().OnApply();
  EXPECT_EQ(n->GetChannel(), 9);
  EXPECT_EQ(n->GetPartner()->GetChannel(), 9);
  EXPECT_EQ(n->GetKey(), 62);
  EXPECT_EQ(n->GetVelocity(), 70);
  EXPECT_EQ(n->AbsTime(), 400);
  EXPECT_EQ(n->GetPartner()->AbsTime(), 470);
  EXPECT_EQ(n->GetPartner()->GetVelocity(), 90) << "the note-off keeps its release velocity";
  ASSERT_TRUE(Undo()) << "one step";
  EXPECT_EQ(n->GetChannel(), 0);
  EXPECT_EQ(n->GetVelocity(), 90);
  EXPECT_FALSE(Undo());

  // A start typed and entered moves the note at once; the row's controls open again on it.
  doc->Env().nTimeFormat = kTimeFormatTicks;
  List().Refill();
  Caret(n);
  Edit(2)->setFocus();
  Edit(2)->selectAll();
  QTest::keyClicks(Edit(2), "480");
  QTest::keyClick(Edit(2), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(n->AbsTime(), 480);
  EXPECT_EQ(n->GetPartner()->AbsTime(), 550);
  ASSERT_EQ(List().EditRow(), List().FindRow(n, 0));
  ASSERT_NE(Edit(2), nullptr);
  EXPECT_EQ(Edit(2)->text(), "480");
}

TEST_F(EventList, AClickOnACellPutsTheFocusInItsEditor) {
  view->activateWindow();
  const int row = List().FindRow(b, 0);
  const QRect cell = List().CellRect(row, 5);
  // Far to the right in the last field, under the places of the columns a note does not use.
  const QPoint at = List().CellRect(row, 6).center();
  ASSERT_TRUE(cell.contains(at));
  QTest::mouseClick(List().viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QApplication::processEvents();
  ASSERT_EQ(List().EditRow(), row);
  EXPECT_EQ(QApplication::focusWidget(), List().Editor(5));
  // An in-place edit is drawn white over the row.
  EXPECT_EQ(List().Editor(5)->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST_F(EventList, AKeyChosenInThePitchListIsAppliedAtOnce) {
  Caret(a);
  auto* pitch = dynamic_cast<CNoteNameComboBox*>(List().Editor(4));
  ASSERT_NE(pitch, nullptr);
  pitch->setFocus();
  QTest::keyClick(pitch, Qt::Key_Up);  // the key above
  EXPECT_EQ(a->GetKey(), 61);
  EXPECT_EQ(a->GetPartner()->GetKey(), 61);
  EXPECT_EQ(List().EditRow(), List().FindRow(a, 0)) << "the row stays in editing";
  ASSERT_TRUE(Undo());
  EXPECT_EQ(a->GetKey(), 60);
}

TEST_F(EventList, LeavingARowAppliesItsPendingEditsAsOneStepAndCancelDropsThem) {
  Caret(a);
  Edit(5)->setText("33");
  Edit(3)->setText("48");
  dynamic_cast<CNoteNameComboBox*>(List().Editor(4))->setCurrentIndex(107 - 62);
  Caret(b);
  EXPECT_EQ(a->GetVelocity(), 33);
  EXPECT_EQ(a->GetKey(), 62);
  EXPECT_EQ(a->GetPartner()->AbsTime(), 48);
  ASSERT_TRUE(Undo()) << "one step";
  EXPECT_EQ(a->GetVelocity(), 100);
  EXPECT_EQ(a->GetKey(), 60);
  EXPECT_EQ(a->GetPartner()->AbsTime(), 96);
  EXPECT_FALSE(Undo()) << "nothing else was recorded";

  QApplication::processEvents();
  Caret(b);
  Edit(5)->setText("1");
  List().OnCancel();
  EXPECT_EQ(b->GetVelocity(), 80);
  QApplication::processEvents();
  EXPECT_EQ(Edit(5)->text(), "80") << "the row's editors open again on the stored values";
}

TEST_F(EventList, ATimeTypedMovesTheRowToItsPlace) {
  Caret(cc);
  ASSERT_NE(Edit(2), nullptr);
  EXPECT_EQ(Edit(2)->text(), "48");
  Edit(2)->setText("300");
  List().OnApply();
  EXPECT_EQ(cc->AbsTime(), 300);
  const std::vector<CMidiEvent*> rows = Rows();
  ASSERT_FALSE(rows.empty());
  // After the notes (and before the end of the track).
  const auto at = std::find(rows.begin(), rows.end(), cc);
  ASSERT_NE(at, rows.end());
  EXPECT_EQ(*(at - 1), c);
  ASSERT_TRUE(Undo());
  EXPECT_EQ(cc->AbsTime(), 48);
  const std::vector<CMidiEvent*> back = Rows();
  EXPECT_EQ(*(std::find(back.begin(), back.end(), cc) + 1), b) << "its row went back";
}

TEST_F(EventList, TheListsSelectionBecomesTheSongs) {
  view->SetFilter(kListDefaultFilter | kFilterNoteOff);
  List().Refill();
  List().item(List().FindRow(b->GetPartner(), 0))->setSelected(true);
  EXPECT_TRUE(b->IsSelected()) << "selecting a note-off selects its note";
  EXPECT_TRUE(b->GetPartner()->IsSelected());
  EXPECT_TRUE(List().item(List().FindRow(b, 0))->isSelected()) << "and its row";
  // Deselecting every row leaves the song's selection alone.
  List().clearSelection();
  EXPECT_TRUE(b->IsSelected());
}

TEST_F(EventList, DeleteRemovesTheSelectedEventsAsOneStep) {
  const std::string before = std::to_string(Track().m_Events.GetCount());
  List().item(List().FindRow(a, 0))->setSelected(true);
  List().item(List().FindRow(cc, 0))->setSelected(true);
  const int rows = List().count();
  List().OnDelete();
  EXPECT_EQ(List().count(), rows - 2);
  EXPECT_EQ(List().FindRow(a, 0), -1);
  EXPECT_EQ(std::to_string(Track().m_Events.GetCount() + 3), before) << "a note's two halves and the control";
  ASSERT_TRUE(Undo());
  EXPECT_EQ(std::to_string(Track().m_Events.GetCount()), before);
  EXPECT_EQ(List().count(), rows);
}

TEST_F(EventList, PreviousAndNextTrack) {
  EXPECT_TRUE(view->CanPrevTrack());
  view->OnPrevTrack();
  EXPECT_EQ(view->GetViewTrack(), 0);
  EXPECT_FALSE(view->CanPrevTrack()) << "no track before the first";
  view->OnNextTrack();
  EXPECT_EQ(view->GetViewTrack(), 1);
  EXPECT_EQ(List().FindRow(a, 0) >= 0, true);
}

// Realtime > Set Play Range... works in the event list as in the piano roll: the dialog asks
// for the measures of the sequence and the range chosen becomes the document's; the whole piece
// clears it again.
TEST_F(EventList, SetPlayRangeAsksForTheMeasuresAndSetsTheDocumentsRange) {
  FakeSequencerUi ui;
  doc->RebuildMeasureMap();
  CCmdUI probe(ID_SET_PLAY_RANGE);
  ASSERT_TRUE(view->OnCmdMsg(ID_SET_PLAY_RANGE, &probe));
  EXPECT_TRUE(probe.m_bEnabled);
  ui.playRangeAnswer = std::make_unique<PlayRangeValues>();
  ui.playRangeAnswer->bWhole = false;
  ui.playRangeAnswer->nFrom = 2;
  ui.playRangeAnswer->nTo = 3;
  ASSERT_TRUE(view->OnCmdMsg(ID_SET_PLAY_RANGE, nullptr));
  ASSERT_EQ(ui.shownRanges.size(), 1u);
  EXPECT_EQ(ui.shownRanges[0].nLast, std::max(1, doc->m_MeasureMap.GetCount()));
  ASSERT_GE(doc->m_MeasureMap.GetCount(), 3);
  EXPECT_EQ(doc->m_nSelStart, doc->m_MeasureMap.GetMeasureStart(1));
  EXPECT_EQ(doc->m_nSelEnd, doc->m_MeasureMap.GetMeasureEnd(2));

  ui.playRangeAnswer->bWhole = true;
  ASSERT_TRUE(view->OnCmdMsg(ID_SET_PLAY_RANGE, nullptr));
  ASSERT_EQ(ui.shownRanges.size(), 2u);
  EXPECT_EQ(ui.shownRanges[1].nFrom, 2) << "the dialog opens on the range set";
  EXPECT_EQ(ui.shownRanges[1].nTo, 3);
  EXPECT_EQ(doc->m_nSelStart, kNoTime);
  EXPECT_EQ(doc->m_nSelEnd, kNoTime);
}

// A volume the program holds for a voice (set on the console) is written at the start of its
// track in the saved file and taken out of the song again after the save. The list shows the
// setting as a row while the file is written; when the setting left, its row stayed behind,
// pointing at a freed event (the next repaint crashed).
TEST_F(EventList, TheSettingsASaveWritesIntoTheFileLeaveTheListAgain) {
  const uint16_t key = Track().m_aSlotKey[0];
  ASSERT_LT(key, kChannelStateCount);
  doc->m_ChannelStates[key].bFlags |= kStateHoldVolume;
  doc->m_ChannelStates[key].nVolume = 50;
  const std::vector<CMidiEvent*> before = Rows();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(doc->m_Song.WriteMidiData(kWriteFormat1, bytes));
  bool written = false;
  for (size_t i = 0; i + 2 < bytes.size() && !written; ++i)
    written = (bytes[i] & 0xF0) == 0xB0 && bytes[i + 1] == 7 && bytes[i + 2] == 50;  // controller 7: volume
  EXPECT_TRUE(written) << "the file carries the held volume";
  EXPECT_EQ(Rows(), before) << "the rows are the track's events again";
  std::set<const CMidiEvent*> live;
  for (uint16_t p = Track().m_Events.GetHeadPosition(); p; p = Track().m_Events.NextPosition(p))
    live.insert(Track().EventAt(p));
  for (const CMidiEvent* row : Rows()) EXPECT_TRUE(live.count(row)) << "a row of an event that is gone";
}

// A file as General MIDI players write it: its first note ends with a note-on message of
// velocity 0, its second with a note-off carrying a release velocity. Every column of a note
// row edited in place and saved must leave each note's end a note-off, paired with its note:
// a velocity typed on the first note had turned its end into a second note-on, so that the
// saved file held a doubled, stuck note.
TEST(EventListSaving, EditingANoteRowKeepsItsNoteOffPairedAndUnchanged) {
  const Bytes file = Cat({HeaderChunk(1, 2, 96), TrackChunk(Cat({Meta(0, 0x51, {0x07, 0xA1, 0x20}), EndOfTrack()})),
                          TrackChunk(Cat({Meta(0, 0x03, Text("Lead")),
                                          {0x00, 0xC0, 0x05},
                                          {0x00, 0x90, 0x3C, 0x5A},
                                          {0x60, 0x3C, 0x00},  // running status: the note-on of velocity 0
                                          {0x00, 0x40, 0x5A},
                                          {0x60, 0x80, 0x40, 0x40},
                                          EndOfTrack()}))});
  struct Case {
    const char* what;
    int key;    // the note whose row is edited
    int field;  // the column
    std::function<void(QWidget*)> edit;
    const char* notes;  // the notes of the track as reread, Dump's lines
  };
  auto typed = [](const char* text) { return [text](QWidget* w) { static_cast<CRangeEdit*>(w)->setText(text); }; };
  auto chosen = [](int index) { return [index](QWidget* w) { static_cast<QComboBox*>(w)->setCurrentIndex(index); }; };
  const Case cases[] = {
      {"velocity over a note-on of velocity 0", 60, 5, typed("110"),
       "0 on c0 k60 v110 @96\n96 off(90) c0 k60 v0 @0\n96 on c0 k64 v90 @192\n192 off c0 k64 v64 @96\n"},
      {"velocity over a release velocity", 64, 5, typed("110"),
       "0 on c0 k60 v90 @96\n96 off(90) c0 k60 v0 @0\n96 on c0 k64 v110 @192\n192 off c0 k64 v64 @96\n"},
      {"voice", 60, 1, chosen(2),
       "0 on c2 k60 v90 @96\n96 off(90) c2 k60 v0 @0\n96 on c0 k64 v90 @192\n192 off c0 k64 v64 @96\n"},
      {"pitch", 60, 4, chosen(107 - 62),
       "0 on c0 k62 v90 @96\n96 off(90) c0 k62 v0 @0\n96 on c0 k64 v90 @192\n192 off c0 k64 v64 @96\n"},
      {"time", 60, 2, typed("24"),
       "24 on c0 k60 v90 @120\n96 on c0 k64 v90 @192\n120 off(90) c0 k60 v0 @24\n192 off c0 k64 v64 @96\n"},
      {"duration", 64, 3, typed("48"),
       "0 on c0 k60 v90 @96\n96 off(90) c0 k60 v0 @0\n96 on c0 k64 v90 @144\n144 off c0 k64 v64 @96\n"},
  };
  auto notesOf = [](const CMidiTrack& track) {
    std::string notes;
    std::istringstream lines(Dump(track));
    for (std::string line; std::getline(lines, line);)
      if (line.find(" on ") != std::string::npos || line.find(" off") != std::string::npos) notes += line + "\n";
    return notes;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMidiEnvironment env;
    env.nTimeFormat = kTimeFormatTicks;
    CMidDoc doc(env);
    ASSERT_EQ(doc.m_Song.ReadMidiData(file, "gm.mid"), 1);
    doc.RebuildMeasureMap();
    CMidiTrack& track = *doc.m_Song.GetTrack(1);
    CMidiEvent* note = nullptr;
    for (uint16_t p = track.m_Events.GetHeadPosition(); p && !note; p = track.m_Events.NextPosition(p))
      if (track.EventAt(p)->IsNoteOn() && track.EventAt(p)->GetKey() == c.key) note = track.EventAt(p);
    ASSERT_NE(note, nullptr);
    CDocTemplate tmpl(kTemplateEventList, nullptr, nullptr, nullptr);
    CElstView view(tmpl, doc);
    view.resize(900, 500);
    view.SetViewTrack(1, 1);
    view.show();
    view.OnInitialUpdate();
    QApplication::processEvents();
    view.List().setCurrentRow(view.List().FindRow(note, 0));
    QApplication::processEvents();
    QWidget* editor = view.List().Editor(c.field);
    ASSERT_NE(editor, nullptr);
    c.edit(editor);
    view.List().OnApply();
    Bytes saved;
    ASSERT_TRUE(doc.m_Song.WriteMidiData(kWriteFormat1, saved));

    CMidDoc reread(env);
    ASSERT_EQ(reread.m_Song.ReadMidiData(saved, "saved.mid"), 1);
    EXPECT_EQ(notesOf(*reread.m_Song.GetTrack(1)), c.notes);
  }
}

TEST(EventDialog, EveryFieldOfAnEventIsEditedAndOkIsOneStep) {
  CMidiEnvironment env;
  env.nTimeFormat = kTimeFormatTicks;
  CMidDoc doc(env);
  doc.NewSequence(false, false, false);
  CMidiTrack& track = *doc.m_Song.GetTrack(1);
  CMidiControlChange volume(0, 7, 100);
  volume.m_nTime = 48;
  auto* cc = static_cast<CMidiControlChange*>(track.EventAt(volume.InsertIntoTrack(track, true, false, 0, 0, false, false)));
  doc.m_Song.m_Undo.Clear();

  {
    CEventDlg dlg(doc, 1, *cc);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.windowTitle(), "@ Volume");
    EXPECT_EQ(dlg.Label(1), "Channel");
    EXPECT_EQ(dlg.Label(2), "Time");
    EXPECT_EQ(dlg.Label(3), "  ") << "a control change has no duration";
    EXPECT_EQ(dlg.Label(6), "  ") << "nor fields after P2";
    EXPECT_EQ(dlg.Editor(3), nullptr);
    EXPECT_EQ(dlg.Editor(4), nullptr);
    auto* value = dynamic_cast<CRangeEdit*>(dlg.Editor(5));
    auto* time = dynamic_cast<CRangeEdit*>(dlg.Editor(2));
    ASSERT_NE(value, nullptr);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(value->text(), " 100");
    value->setText("64");
    time->setText("96");
    dynamic_cast<CChanComboBox*>(dlg.Editor(1))->setCurrentIndex(2);
    EXPECT_EQ(cc->m_nData2, 100) << "nothing changes before OK";
    dlg.Item<QPushButton>(IDC_OK)->click();
  }
  EXPECT_EQ(cc->m_nData2, 64);
  EXPECT_EQ(cc->AbsTime(), 96);
  EXPECT_EQ(cc->m_nChannel, 2);
  ASSERT_TRUE(doc.m_Song.m_Undo.UndoGroup(&doc.m_Song.m_Redo));
  EXPECT_EQ(cc->m_nData2, 100);
  EXPECT_EQ(cc->AbsTime(), 48);
  EXPECT_EQ(cc->m_nChannel, 0);

  {
    CEventDlg dlg(doc, 1, *cc);
    ASSERT_TRUE(dlg.Create());
    dynamic_cast<CRangeEdit*>(dlg.Editor(5))->setText("1");
    dlg.Item<QPushButton>(IDC_CANCEL)->click();
  }
  EXPECT_EQ(cc->m_nData2, 100) << "Cancel leaves the event";

  // A meta event with more fields than frames shows the ones that fit.
  const uint8_t sig[4] = {3, 2, 24, 8};
  CMidiMetaEvent meta(kMetaTimeSignature, 4, sig);
  meta.m_nTime = 0;
  CMidiEvent* stored = track.EventAt(meta.InsertIntoTrack(track, true, false, 0, 0, false, false));
  CEventDlg dlg(doc, 1, *stored);
  ASSERT_TRUE(dlg.Create());
  EXPECT_NE(dynamic_cast<CCountComboBox*>(dlg.Editor(5)), nullptr);
  EXPECT_NE(dynamic_cast<CPow2ComboBox*>(dlg.Editor(6)), nullptr);
  EXPECT_NE(dlg.Editor(8), nullptr);
  EXPECT_EQ(dlg.Editor(9), nullptr);
}

TEST_F(EventList, NewMakesTheChosenEventWhereItBelongsAsOneStep) {
  const int events = Track().m_Events.GetCount();
  // At the caret row's event, on its channel: a control change at the second note's time.
  Caret(b);
  ASSERT_TRUE(List().InsertNewEvent(kStrControlChangeKind, kStrFirstController + 10));
  const CMidiEvent* pan = nullptr;
  for (CMidiEvent* e : Rows())
    if (e && e->m_bStatus == kStatusControl && e->IsController(10)) pan = e;
  ASSERT_NE(pan, nullptr);
  EXPECT_EQ(pan->AbsTime(), 96);
  EXPECT_EQ(pan->GetChannel(), b->GetChannel());
  EXPECT_EQ(Track().m_Events.GetCount(), events + 1);
  EXPECT_TRUE(Undo()) << "one step";
  EXPECT_EQ(Track().m_Events.GetCount(), events);

  // A new note-on on a note-on's row starts where that note ends.
  Caret(a);
  ASSERT_TRUE(List().InsertNewEvent(kStrNoteOnKind, 0));
  int notesAt96 = 0;
  for (CMidiEvent* e : Rows())
    if (e && e->IsNote() && e->IsNoteOn() && e->AbsTime() == 96) ++notesAt96;
  EXPECT_EQ(notesAt96, 2);

  // Meta events: a tempo with its starting data at the row's time, a name at the start, an
  // end of track at the song's length; a kind without its subtype makes nothing.
  struct Case {
    uint32_t subtype;
    uint8_t type;
    int32_t time;
    std::vector<uint8_t> data;
  };
  Caret(c);
  const Case cases[] = {
      {kStrFirstMetaType + 10, 81, 192, {0x10, 0x10, 0x10}},
      {kStrFirstMetaType + 3, 3, 0, {'?', 0}},
      {kStrFirstMetaType + 12, 88, 192, {4, 2, 0x18, 8}},
  };
  for (const Case& k : cases) {
    Caret(c);
    ASSERT_TRUE(List().InsertNewEvent(kStrMetaEventKind, k.subtype)) << k.subtype;
    bool found = false;
    for (uint16_t p = Track().m_Events.GetHeadPosition(); p; p = Track().m_Events.NextPosition(p)) {
      auto* m = dynamic_cast<CMidiMetaEvent*>(Track().EventAt(p));
      if (!m || m->m_nType != k.type || m->AbsTime() != k.time) continue;
      const uint8_t* bytes = m->m_Data.Bytes();
      const std::vector<uint8_t> data(bytes, bytes + (bytes ? m->m_Data.Length() : 0));
      found = found || data == k.data;
    }
    EXPECT_TRUE(found) << int(k.type);
  }
  EXPECT_FALSE(List().InsertNewEvent(kStrMetaEventKind, 0));
  EXPECT_FALSE(List().InsertNewEvent(kStrControlChangeKind, 0));
}

TEST(NewEventDialog, OffersTheKindsTheFilterShowsWithTheirSubtypes) {
  struct Case {
    uint32_t filter;
    uint32_t preset;
    QStringList kinds;
    const char* selected;
  };
  const QStringList channel = {"Poly. key press.", "Control Change", "Program Change", "Channel Presure",
                               "Pitch Bend Change"};
  const Case cases[] = {
      {0x3, kStrProgramChangeKind, {"Note On", "Note Off"}, "Note On"},
      {0x4, kStrProgramChangeKind, channel + QStringList{"Meta Event"}, "Program Change"},
      {1u << 5, kStrMetaEventKind, channel, "Poly. key press."},
      {1u << 12, kStrMetaEventKind, {"Meta Event"}, "Meta Event"},
  };
  for (const Case& k : cases) {
    CNewEventDlg dlg(k.filter, k.preset);
    dlg.Create();
    auto* type = dlg.Item<QComboBox>(CNewEventDlg::IDC_TYPE);
    QStringList kinds;
    for (int i = 0; i < type->count(); ++i) kinds << type->itemText(i);
    EXPECT_EQ(kinds, k.kinds) << k.filter;
    EXPECT_EQ(type->currentText(), k.selected);
    const bool subtypes = type->currentText() == "Meta Event" || type->currentText() == "Control Change";
    EXPECT_EQ(dlg.item(CNewEventDlg::IDC_SUBTYPE)->isEnabled(), subtypes);
    EXPECT_EQ(dlg.item(CNewEventDlg::IDC_SUBTYPE_LABEL)->isEnabled(), subtypes);
  }
  // Control changes: the named controllers (no undefined ones), the first chosen; OK hands
  // back the kind and the controller's string.
  CNewEventDlg dlg(0x4, kStrControlChangeKind);
  dlg.Create();
  auto* subtype = dlg.Item<QComboBox>(CNewEventDlg::IDC_SUBTYPE);
  EXPECT_EQ(subtype->itemText(0), "@ Bank");
  EXPECT_EQ(subtype->findText("@ Undefined"), -1);
  EXPECT_EQ(subtype->itemText(subtype->count() - 1), "~ Poly Mode On");
  subtype->setCurrentIndex(subtype->findText("@ Pan"));
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.EventType(), kStrControlChangeKind);
  EXPECT_EQ(dlg.Subtype(), kStrFirstController + 10);
  // Meta types: the fifteen, and a plain kind hands back no subtype.
  CNewEventDlg meta(0x8, kStrMetaEventKind);
  meta.Create();
  EXPECT_EQ(meta.Item<QComboBox>(CNewEventDlg::IDC_SUBTYPE)->count(), 15);
  CNewEventDlg plain(0x4, kStrPitchBendKind);
  plain.Create();
  plain.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(plain.EventType(), kStrPitchBendKind);
  EXPECT_EQ(plain.Subtype(), 0u);
}

}  // namespace
}  // namespace vuvoze::test
