// What the sequencer views' tools and editors ask of a track: controller, tempo and velocity
// curves written into it, the choice editors of single columns, lyric verses, the program-
// change marker, the colours and name sets of its slots, its drawing order, its labels and
// its properties.

#include <gtest/gtest.h>

#include "midi/channel_events.h"
#include "midi/controller_curve.h"
#include "midi/data_events.h"
#include "midi/midi_file.h"
#include "midi/midi_song.h"
#include "midi/midi_test_support.h"
#include "midi/score_dynamics.h"

namespace vuvoze::test {
namespace {

// A curve of fixed points; its value at a time is the last point's at or before it.
struct Curve : IControllerCurve {
  // Must be listed in rising time: ValueAt keeps the last match in list order, not the one with
  // the greatest time.
  std::vector<std::pair<int32_t, int>> points;
  int CountPoints() const override { return int(points.size()); }
  // Steps index before reading, so a caller starts at -1 to get point 0. Past the end it returns
  // false and leaves time and value as they were, though index has moved on.
  bool GetNextPoint(int& index, int32_t& time, int& value) const override {
    if (++index >= int(points.size())) return false;
    time = points[size_t(index)].first;
    value = points[size_t(index)].second;
    return true;
  }
  // Walks the whole list and lets later matches overwrite earlier ones. With points at 10, 20 and
  // 30, time 25 gives the value at 20; time 5 comes before them all, so the result is false and
  // value stays unset.
  bool ValueAt(int32_t time, int& value) const override {
    bool found = false;
    for (const auto& [t, v] : points)
      if (t <= time) value = v, found = true;
    return found;
  }
};

// A scripted Program Change dialog and Track Properties dialog.
struct DialogUi : ISequencerUi {
  bool RunProgramChangeDialog(CMidDoc&, ProgramChangeValues& values) override {
    // Keeps the values the caller filled in before the answer overwrites them, so a test can check
    // both directions. The answer is written even when ok is false.
    shown = values;
    values = answer;
    return ok;
  }
  bool RunTrackPropertiesDialog(CMidDoc&, TrackPropertiesValues& values) override {
    shownProperties = values;
    values = properties;
    return ok;
  }
  bool ok = true;
  ProgramChangeValues shown, answer;
  TrackPropertiesValues shownProperties, properties;
};

// Gives each test a song with three tracks and works mainly on the one at index 1, while track 0
// takes the tempo and key signature tests. The scripted dialogs in ui_ are installed for the
// length of one test.
class TrackTools : public MidiTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) Song().AddTrack(true, kNoTrack, false, false);
    track_ = Song().GetTrack(1);
    // The setter hands back the interface it replaces. TearDown must put that back, because ui_
    // dies with the fixture and the installed pointer would outlive it.
    previousUi_ = SetSequencerUi(&ui_);
  }
  void TearDown() override { SetSequencerUi(previousUi_); }
  // The local event ends with this call, so the pointer returned is looked up in the track from
  // the position that the insertion reports.
  CMidiControlChange* Controller(uint8_t slot, uint8_t number, uint8_t value, int32_t time) {
    CMidiControlChange cc(slot, number, value);
    cc.m_nTime = time;
    return static_cast<CMidiControlChange*>(track_->EventAt(cc.InsertIntoTrack(*track_, true, false, 0, 0, false, false)));
  }
  CMidiTrack* track_ = nullptr;
  DialogUi ui_;
  ISequencerUi* previousUi_ = nullptr;
};

TEST_F(TrackTools, AControllerCurveReplacesTheSlotsEventsOfItsController) {
  for (int i = 0; i < 5; ++i) Controller(0, 10, uint8_t(i), i * 100);
  Controller(1, 10, 64, 50);  // another slot
  Controller(0, 7, 90, 60);   // another controller
  // Emptied so that the one UndoGroup below can only take back the curve and not the set-up
  // insertions.
  Song().m_Undo.Clear();
  const std::string before = DumpSong(Song());
  // Copies the flags out while the update is being delivered, and ignores updates with other
  // hints.
  struct Flags : IDocumentObserver {
    void OnUpdate(IDocumentObserver*, long hint, void* object) override {
      if (hint == kHintCurveApplied) flags = static_cast<CMidUpdateHint*>(object)->m_Flags;
    }
    std::vector<uint8_t> flags;
  } watcher;
  m_doc->AddView(&watcher);
  Curve curve;
  curve.points = {{10, 1}, {20, 2}, {30, 3}};
  track_->ApplyControllerCurve(curve, 0, 10);
  // Five zeros for the old events at times 0 to 400, then three ones for the points of the curve.
  EXPECT_EQ(watcher.flags, std::vector<uint8_t>({0, 0, 0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(track_->CountControllerEvents(0, 10), 3);
  EXPECT_EQ(track_->CountControllerEvents(1, 10), 1);
  EXPECT_EQ(track_->CountControllerEvents(0, 7), 1);
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_EQ(DumpSong(Song()), before);
  // An empty curve over the controller's events deletes them; over none it changes nothing.
  track_->ApplyControllerCurve(Curve(), 0, 7);
  EXPECT_EQ(track_->CountControllerEvents(0, 7), 0);
  // Emptied again so that IsEmpty below speaks only for the last call, which finds no events to
  // delete and must not leave an empty undo step.
  Song().m_Undo.Clear();
  track_->ApplyControllerCurve(Curve(), 0, 7);
  EXPECT_TRUE(Song().m_Undo.IsEmpty());
  // The watcher is a local while the document belongs to the fixture, so it has to be taken off
  // before it goes out of scope.
  m_doc->RemoveView(&watcher);
}

TEST_F(TrackTools, ATempoCurveValueCountsBeatsOfTheMetresBeat) {
  // The denominator is stored as a power of two: 3 means 2^3 = 8.
  m_doc->m_nDenominator[1] = 3;  // eighths: 120 eighths a minute are 60 quarters
  Curve curve;
  curve.points = {{0, 120}};
  Song().GetTrack(0)->ApplyControllerCurve(curve, 0, kControllerTempo);
  uint32_t tempo = 0;
  Song().GetTempo(&tempo, 0);
  // Tempo is held in microseconds per quarter: 60,000,000 / 60 = 1,000,000. Reading the curve
  // value 120 as quarters would give 500,000 instead.
  EXPECT_EQ(tempo, 1000000u);
}

TEST_F(TrackTools, AVelocityCurveSetsChordsKeepingTheirAverage) {
  // All notes of a chord move by the same amount, so that their average meets the curve. 100 and
  // 120 average 110, so value 80 shifts both by -30. 10 and 120 average 65, so value 100 shifts by
  // +35 to 45 and 155; 155 is cut to 127 and the 28 lost go to the other note, 45 + 28 = 73, which
  // keeps the average at 100.
  const struct {
    std::vector<int> chord;
    int value;
    std::vector<int> expected;
  } cases[] = {
      {{100, 120}, 80, {70, 90}},
      {{10, 120}, 100, {73, 127}},
      {{64}, 90, {90}},
  };
  int32_t time = 0;
  std::vector<std::vector<CMidiNote*>> chords;
  Curve curve;
  for (const auto& c : cases) {
    std::vector<CMidiNote*> notes;
    int key = 60;
    // The notes of a chord share start and length but need different keys. Chords lie 480 ticks
    // apart, and each has a curve point exactly at its start.
    for (int v : c.chord) notes.push_back(AddNote(*track_, 0, uint8_t(key++), time, time + 96, uint8_t(v)));
    curve.points.push_back({time, c.value});
    chords.push_back(notes);
    time += 480;
  }
  Song().m_Undo.Clear();
  const std::string before = DumpSong(Song());
  track_->ApplyVelocityCurve(curve, 0);
  for (size_t i = 0; i < chords.size(); ++i)
    for (size_t k = 0; k < chords[i].size(); ++k) {
      EXPECT_EQ(chords[i][k]->GetVelocity(), cases[i].expected[k]) << i << " " << k;
      // The note-off carries the same new velocity as its note-on, so the pair stays in step.
      EXPECT_EQ(chords[i][k]->GetNoteOff()->GetVelocity(), cases[i].expected[k]);
    }
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_EQ(DumpSong(Song()), before);
}

// The curve of a slot shows that slot's notes; applying it changes those notes and no note of
// another slot, even one that starts at the same time (every note of the track had changed).
TEST_F(TrackTools, AVelocityCurveChangesOnlyTheNotesOfItsSlot) {
  CMidiNote* mine = AddNote(*track_, 1, 60, 0, 96, 100);
  CMidiNote* chordOther = AddNote(*track_, 0, 64, 0, 96, 100);
  CMidiNote* later = AddNote(*track_, 1, 62, 480, 576, 100);
  CMidiNote* laterOther = AddNote(*track_, 2, 65, 480, 576, 100);
  Curve curve;
  // At each of the two times a note of slot 1 starts together with a note of another slot. All
  // four begin at 100, so a change that spills over shows at once.
  curve.points = {{0, 40}, {480, 50}};
  track_->ApplyVelocityCurve(curve, 1);
  EXPECT_EQ(mine->GetVelocity(), 40);
  EXPECT_EQ(later->GetVelocity(), 50);
  EXPECT_EQ(chordOther->GetVelocity(), 100) << "slot 0 starts with it but is not on the curve";
  EXPECT_EQ(laterOther->GetVelocity(), 100);
}

TEST_F(TrackTools, ChoiceEditorsOfSingleColumns) {
  CMidiPolyPressure pressure;
  pressure.m_nData1 = 60;
  pressure.m_nTime = 10;
  auto* stored = static_cast<CMidiPolyPressure*>(
      track_->EventAt(pressure.InsertIntoTrack(*track_, true, false, 0, 0, false, false)));
  EXPECT_EQ(stored->GetEditorKind(kColumnKey), kEditorNoteName);
  // The list of keys runs downwards from 107, so the index is 107 - key: 107 - 60 = 47, and index
  // 0 below stores 107.
  EXPECT_EQ(stored->GetEditorIndex(kColumnKey), 47);
  EXPECT_EQ(stored->ApplyEditorIndex(kColumnKey, 0, nullptr), kHintEventChanged);
  EXPECT_EQ(stored->m_nData1, 107);
  // The result doubles as the update hint, so 0 tells the caller that there is nothing to announce
  // or redraw.
  EXPECT_EQ(stored->ApplyEditorIndex(kColumnKey, 0, nullptr), 0) << "no change";
  EXPECT_EQ(stored->ApplyEditorIndex(kColumnKey, 500, nullptr), 0) << "beyond the list";

  // The two data bytes are the signed count of sharps (negative for flats) and the mode, 0 for
  // major and 1 for minor.
  const uint8_t key[2] = {0, 0};
  CMidiMetaEvent signature(kMetaKeySignature, 2, key);
  signature.m_nTime = 0;
  auto* meta = AsMetaEvent(Song().GetTrack(0)->EventAt(
      signature.InsertIntoTrack(*Song().GetTrack(0), true, false, 0, 0, false, false)));
  EXPECT_EQ(meta->GetEditorKind(kColumnValue1), kEditorKeySignature);
  // The list covers -7 to 7, so the index is the count plus 7: no accidentals is 7, seven flats 0
  // and seven sharps 14.
  EXPECT_EQ(meta->GetEditorIndex(kColumnValue1), 7);
  meta->ApplyEditorIndex(kColumnValue1, 0, nullptr);
  // The data are unsigned bytes, so -7 is stored as 0xF9 and needs the cast to compare as a
  // negative number.
  EXPECT_EQ(int8_t(meta->GetData()[0]), -7);
  meta->ApplyEditorIndex(kColumnValue1, 14, nullptr);
  EXPECT_EQ(int8_t(meta->GetData()[0]), 7);
  meta->ApplyEditorIndex(kColumnValue2, 1, nullptr);
  EXPECT_EQ(meta->GetData()[1], 1) << "minor";
}

TEST_F(TrackTools, LyricVersesAreTypedOneByOne) {
  auto lyric = [&](const char* text) {
    CMidiMetaEvent meta(kMetaLyric, uint32_t(std::strlen(text)), reinterpret_cast<const uint8_t*>(text));
    meta.m_nTime = 0;
    return AsMetaEvent(track_->EventAt(meta.InsertIntoTrack(*track_, true, false, 0, 0, false, false)));
  };
  auto text = [](const CMidiMetaEvent* m) {
    // An event without data gives an empty string here, as no pointer may be read in that case.
    return m->GetData() ? std::string(reinterpret_cast<const char*>(m->GetData()), m->DataSize()) : std::string();
  };
  CMidiMetaEvent* la = lyric("la");
  // Column 5 holds the first verse, so column 7 is the third. The byte 0x19 separates verses;
  // since "la" has only one, two separators are written and the second verse is left empty between
  // them.
  EXPECT_EQ(la->SetText(7, "lu"), kHintEventChanged);
  EXPECT_EQ(text(la), "la\x19\x19lu");
  EXPECT_EQ(la->SetText(7, "lu"), 0);
  CMidiMetaEvent* only = lyric("x");
  only->SetText(5, "");
  EXPECT_EQ(text(only), "");
  // The literal is split because a hex escape takes every hex digit that follows: "\x19b" would be
  // read as one escape and not as 0x19 and "b".
  CMidiMetaEvent* three = lyric("a\x19" "b\x19" "c");
  three->SetText(7, "");
  // Emptying the last verse also drops the separator before it, so no empty verse trails behind.
  EXPECT_EQ(text(three), "a\x19" "b");
  EXPECT_EQ(three->SetText(9, ""), 0) << "an empty text adds no verse";

  // Writing a pass: its own verse; "_" sings an empty syllable; a pass beyond the verses nothing.
  auto written = [](CMidiMetaEvent* m, int pass) {
    // A new file, no running status and a last time of 0 make each call independent, so the byte
    // count is that of this one event with a one-byte delta.
    CMidiFile file;
    uint8_t running = 0;
    int32_t last = 0;
    m->WriteToFile(file, running, last, 0, pass);
    return file.Writer().Bytes().size();
  };
  CMidiMetaEvent* two = lyric("_\x19" "do");
  EXPECT_EQ(written(two, 1), 4u) << "delta, FF, 05, length 0";
  // The same four bytes of frame as above, plus the two letters of "do".
  EXPECT_EQ(written(two, 2), 6u);
  EXPECT_EQ(written(two, 3), 0u);
}

TEST_F(TrackTools, TheProgramChangeMarkerMovesCopiesAndOpensItsDialog) {
  m_doc->m_nSnapTicks = 24;
  m_doc->m_bSnap = true;
  CMidiProgramChange program;
  program.m_nData1 = 5;
  program.m_nTime = 96;
  auto* marker = static_cast<CMidiProgramChange*>(
      track_->EventAt(program.InsertIntoTrack(*track_, true, false, 0, 0, false, false)));
  Song().m_Undo.Clear();
  m_views.hints.clear();
  // Tick 125 is 5.2 steps of the 24-tick grid and goes to 5 * 24 = 120. The second argument asks
  // for a copy, which is why the marker itself keeps its time.
  CMidiEvent* copy = marker->MoveMarker(125, true, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->AbsTime(), 120) << "the copy lands on the grid";
  EXPECT_EQ(marker->AbsTime(), 96) << "the marker stays";
  EXPECT_EQ(m_views.hints.back(), kHintEventsInserted);
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_EQ(track_->GetProgramAt(0, 200), 0) << "no slot in use: nothing counted";
  EXPECT_EQ(Dump(*track_).find("120 pc"), std::string::npos) << "undo removes the copy";

  ui_.answer = {1, 3, 480, 40};
  ASSERT_EQ(marker->EditMarker(), 1);
  // What the marker offered the dialog, recorded before the answer replaced it: its own time and
  // program.
  EXPECT_EQ(ui_.shown.nTime, 96);
  EXPECT_EQ(ui_.shown.nProgram, 5);
  EXPECT_NE(Dump(*track_).find("480 pc c2 40"), std::string::npos);
  EXPECT_EQ(m_views.hints.back(), kHintEventsMoved);
}

TEST_F(TrackTools, SlotColoursAndColourKeys) {
  EXPECT_EQ(track_->GetSlotColor(0), 0x000000u);
  // Red sits in the lowest byte, so colours read as 0xBBGGRR; orange is 0x0080FF for the same
  // reason.
  EXPECT_EQ(track_->GetSlotColor(1), 0x0000FFu) << "red";
  EXPECT_EQ(track_->GetSlotColor(7), 0x0080FFu) << "orange";
  EXPECT_EQ(track_->GetSlotColor(15), 0xC0C0C0u) << "light grey";
  // Sixteen new keys take slots 0 to 15 in the order in which they are asked for, which fills the
  // table.
  for (uint16_t key = 0; key < 16; ++key) EXPECT_EQ(track_->GetColorSlot(uint16_t(key + 0x100), 3), key);
  EXPECT_EQ(track_->GetColorSlot(0x0500, 3), 0) << "a seventeenth key gets slot 0";
  // The key that found no room was not entered, so the count stays at the size of the table.
  EXPECT_EQ(track_->m_nColorKeys, 16);
  EXPECT_EQ(track_->GetColorSlot(0x0103, 3), 3) << "a known key keeps its slot";
}

TEST_F(TrackTools, TheHighlightedSlotIsPaintedOverTheOthers) {
  // The note of slot 2 starts first, so plain time order would put it first too; only the
  // highlight moves it to the end.
  AddNote(*track_, 2, 60, 0, 96);
  AddNote(*track_, 0, 62, 48, 96);
  std::vector<CMidiEvent*> order = track_->GetDrawOrder(2);
  // Two notes make four events, since each has a note-on and a note-off.
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0]->GetChannel(), 0);
  EXPECT_EQ(order[2]->GetChannel(), 2);
  EXPECT_EQ(order[3]->GetChannel(), 2);
}

TEST_F(TrackTools, LabelRowsAndTheTrackPropertiesDialog) {
  // Deleting index 2 and adding at index 3 leaves a gap, so the rows must come from the tracks
  // that exist and not from a running count.
  Song().DeleteTrack(2, false, false);
  Song().AddTrack(true, 3, false, false);
  EXPECT_EQ(Song().GetLabelRows(false), std::vector<int>({1, 3}));
  EXPECT_EQ(Song().GetLabelRows(true), std::vector<int>({0, 1, 3}));
  // The vertical axis points upwards, so the top is the larger number. The overlap takes the
  // smaller top, 50 of 100 and 50, and the larger bottom, -100 of -100 and -200.
  EXPECT_EQ(IntersectTimeRect({0, 100, 50, -100}, {20, 50, 80, -200}), (MidiRect{20, 50, 50, -100}));

  AddNote(*track_, 0, 60, 0, 96);
  Song().m_Undo.Clear();
  ui_.properties.strName = "Strings";
  ui_.properties.bMuted = true;
  ui_.properties.nTranspose = 12;
  // 0 means the track is still there; the deletion further down returns 1.
  EXPECT_EQ(track_->EditProperties(), 0);
  EXPECT_EQ(track_->GetDisplayName(4), "Strings");
  // The mask takes in the tempo flag too, so this checks that muting is on and that the tempo flag
  // is off.
  EXPECT_EQ(track_->m_wFlags & (kTrackMuted | kTrackTempo), kTrackMuted);
  EXPECT_NE(Dump(*track_).find("on c0 k72"), std::string::npos) << "an octave up";
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_TRUE(Song().m_Undo.IsEmpty()) << "one undo step";
  EXPECT_NE(Dump(*track_).find("on c0 k60"), std::string::npos);

  // Cleared so that the name, muting and transposition of the first run are not given again along
  // with the delete button.
  ui_.properties = {};
  ui_.properties.nButton = kTrackPropertiesDeleteTrack;
  EXPECT_EQ(track_->EditProperties(), 1);
  EXPECT_EQ(Song().GetTrack(1), nullptr);
}

TEST_F(TrackTools, DeletingAHairpinGivesItsNotesTheirVelocitiesBack) {
  CMidiHairpinEvent start(true, 0, 1, 50), end(false, 0, 1, 105);
  start.m_nTime = 0;
  end.m_nTime = 960;
  for (int32_t t : {0, 240, 480}) {
    CMidiNote* note = AddNote(*track_, 0, 60, t, t + 100, 85);
    note->m_nVoice = 0;
    note->m_nVelocity2 = 85;  // the velocity the conversion gave it
  }
  // Both ends are inserted as copies, so the partners have to be linked between the stored events
  // and not between the local ones.
  auto* s = static_cast<CMidiHairpinEvent*>(track_->EventAt(start.InsertCopy(*track_, true, 0)));
  auto* e = static_cast<CMidiHairpinEvent*>(track_->EventAt(end.InsertCopy(*track_, false, 0)));
  s->m_pPartner = e;
  e->m_pPartner = s;
  ASSERT_EQ(s->ApplyToNotes(0, 0), 1);
  std::vector<int> shaped;
  for (uint16_t p = track_->m_Events.GetHeadPosition(); p; p = track_->m_Events.NextPosition(p))
    if (track_->EventAt(p)->IsNoteOn()) shaped.push_back(track_->EventAt(p)->GetVelocity());
  // The ramp reaches its end value at the last note, 480, not at the hairpin's end, 960. The
  // middle note gets 50 + 55 * 240 / 480 = 77.5, cut to 77.
  EXPECT_EQ(shaped, std::vector<int>({50, 77, 105}));
  s->DeleteFromTrack(track_, false, nullptr);
  // The remaining end must let go of its partner, or it would point at a deleted event.
  EXPECT_EQ(e->GetPartner(), nullptr);
  for (uint16_t p = track_->m_Events.GetHeadPosition(); p; p = track_->m_Events.NextPosition(p)) {
    if (track_->EventAt(p)->IsNoteOn()) {
      // 85 is the velocity kept in m_nVelocity2, which the ramp left alone while it overwrote the
      // sounding one.
      EXPECT_EQ(track_->EventAt(p)->GetVelocity(), 85);
    }
  }
  CMidiDynamicsRamp ramp;
  EXPECT_TRUE(ramp.Matches(CMidiHairpinEvent(true, 0, -1, 0)));
  EXPECT_FALSE(ramp.Matches(CMidiHairpinEvent(true, 0, 3, 0)));
}

}  // namespace
}  // namespace vuvoze::test
