// The edits of many events: transposing and shifting a range, clearing a range, deleting,
// moving, snapping and transposing the selection, its channel, and its velocity and duration.
// Each on a fixture made to show its rule; every undoable one is undone and redone exactly.

#include <gtest/gtest.h>

#include <algorithm>

#include "midi/channel_events.h"
#include "midi/midi_song.h"
#include "midi/sequence_command_ids.h"
#include "midi/midi_test_support.h"

namespace vuvoze::test {
namespace {

// Runs edits of ranges and selections on a song with one track, 2400 ticks long, and compares the
// results as text. A test of an undoable edit adds its notes, clears the undo stack so that the
// edit becomes the newest group, dumps the song and then edits. ExpectUndoRedo comes last and
// leaves the song edited, so a test can go on from there.
class EventEdits : public MidiTest {
 protected:
  void SetUp() override {
    Song().AddTrack(true, kNoTrack, false, false);
    track_ = Song().GetTrack(0);
    m_doc->m_nSongLength = 2400;
    m_doc->RebuildMeasureMap();
  }
  // The notes of the track, "on-off k" in time order of their note-ons.
  std::string Notes() const {
    std::vector<std::string> notes;
    // Position 0 ends the walk. A note-on needs its note-off in place here, as the note's end time
    // is read from it.
    for (uint16_t pos = track_->m_Events.GetHeadPosition(); pos; pos = track_->m_Events.NextPosition(pos)) {
      const CMidiEvent* e = track_->EventAt(pos);
      if (!e->IsNoteOn()) continue;
      notes.push_back(std::to_string(e->AbsTime()) + "-" + std::to_string(e->GetNoteOff()->AbsTime()) + " k" +
                      std::to_string(e->GetKey()) + " v" + std::to_string(e->GetVelocity()));
    }
    std::string out;
    for (const std::string& n : notes) out += n + "; ";
    return out;
  }
  int32_t EndOfTrackTime() const { return track_->LastEvent()->AbsTime(); }
  // Undoes the newest group and redoes it, checking both states.
  void ExpectUndoRedo(const std::string& before) {
    // The edited state is dumped before the undo takes it away. Each stack is given the other to
    // receive the reverse step, so after the redo the group is undoable again.
    const std::string after = DumpSong(Song());
    ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
    EXPECT_EQ(DumpSong(Song()), before) << "undo";
    ASSERT_TRUE(Song().m_Redo.UndoGroup(&Song().m_Undo));
    EXPECT_EQ(DumpSong(Song()), after) << "redo";
  }
  void SelectAll() { Song().SelectEvents(0, 0, kAllChannelClasses); }
  CMidiTrack* track_ = nullptr;
};

TEST_F(EventEdits, TransposingKeepsKeysOnTheKeyboard) {
  AddNote(*track_, 0, 106, 0, 100);
  AddNote(*track_, 0, 20, 200, 300);
  // The two ranges meet at 150, so each note is transposed once. 106 + 5 = 111 ends at 108 and 20
  // - 20 = 0 ends at 12: the limits are narrower than the MIDI range 0-127.
  Song().TransposeAndShift(5, 0, 0, 0, kAllChannelClasses, 0, 150, true);
  Song().TransposeAndShift(-20, 0, 0, 0, kAllChannelClasses, 150, kNoTime, true);
  EXPECT_EQ(Notes(), "0-100 k108 v100; 200-300 k12 v100; ");
}

TEST_F(EventEdits, ShiftingOpensRoomCutsTheNoteThatCrossesAndIsUndoneExactly) {
  AddNote(*track_, 0, 60, 480, 1200);
  AddNote(*track_, 0, 62, 960, 1200);
  Song().m_Undo.Clear();
  const std::string before = DumpSong(Song());
  m_doc->BeginUndoGroup();
  // Everything from 960 on moves by 480: the second note goes to 1440-1680 and the end of track
  // from 1200 to 1680. The first note starts before 960 and stays, but loses its part after 960.
  Song().TransposeAndShift(0, 480, 0, 0, kAllChannelClasses, 960, kNoTime, false);
  m_doc->EndUndoGroup();
  EXPECT_EQ(Notes(), "480-960 k60 v100; 1440-1680 k62 v100; ");
  EXPECT_EQ(EndOfTrackTime(), 1680) << "the end of the track moves along";
  EXPECT_EQ(m_doc->GetSongLength(), 2880) << "the song grows by the shift";
  ExpectUndoRedo(before);
}

TEST_F(EventEdits, ClearingARangeCutsNotesAtItsBoundsAndMovesTheEndOfTrack) {
  // Track 0 ends inside the range; track 1 holds a note that begins in it.
  Song().AddTrack(true, kNoTrack, false, false);
  CMidiTrack& other = *Song().GetTrack(1);
  AddNote(*track_, 0, 60, 1000, 1500);
  AddNote(*track_, 0, 62, 480, 1200);
  AddNote(other, 0, 64, 1800, 2400);
  CMidiEvent* end = track_->LastEvent();
  ASSERT_TRUE(end->IsEndOfTrack());
  // The end of track is put inside the range to be cleared, behind both notes.
  end->SetTime(1600);
  Song().m_Undo.Clear();
  const std::string before = DumpSong(Song());
  m_doc->BeginUndoGroup();
  // The note 1000-1500 lies inside the range and goes. 480-1200 starts before it and is cut to
  // 480-960; on track 1, 1800-2400 ends after it and now starts at 1920. The end of track falls
  // back from 1600 to 960.
  Song().ClearRange(0, 1, kAllChannelClasses, 960, 1920, true);
  m_doc->EndUndoGroup();
  EXPECT_EQ(Notes(), "480-960 k62 v100; ");
  EXPECT_EQ(EndOfTrackTime(), 960);
  EXPECT_NE(Dump(other).find("1920 on c0 k64 v100 @2400"), std::string::npos);
  ExpectUndoRedo(before);
}

TEST_F(EventEdits, SnappingToAQuarterKeepsAGridStepAndTheRangeFollows) {
  AddNote(*track_, 0, 60, 100, 150);
  Song().m_Undo.Clear();
  const std::string before = DumpSong(Song());
  SelectAll();
  // A quarter is 96 ticks here. The start 100 goes to 96; the end 150 is 42 ticks from 192 and 54
  // from 96, so it goes to 192.
  ASSERT_EQ(m_doc->OnSnapTo(ID_SNAP_QUARTER), 1);
  EXPECT_EQ(m_doc->m_nSnapTicks, 96);
  EXPECT_EQ(Notes(), "96-192 k60 v100; ");
  EXPECT_EQ(m_doc->m_nSelStart, 96);
  // The range ends at the last note-on, not at the note-off at 192.
  EXPECT_EQ(m_doc->m_nSelEnd, 96);
  ExpectUndoRedo(before);
}

TEST_F(EventEdits, MovingTheSelectionShiftsAndTransposesAndResolvesOverlaps) {
  AddNote(*track_, 0, 60, 0, 480);
  CMidiNote* later = AddNote(*track_, 0, 61, 960, 1440);
  Song().m_Undo.Clear();
  const std::string before = DumpSong(Song());
  later->Select(true, false, nullptr);
  // 960-1440 less 720 gives 240-720, and key 61 becomes 60, the key of the first note. That note
  // is therefore cut from 480 to 240. Selecting the note-on was enough to move both halves.
  ASSERT_EQ(Song().MoveSelection(true, nullptr, -720, -1, false), 1);
  EXPECT_EQ(Notes(), "0-240 k60 v100; 240-720 k60 v100; ") << "the moved note cuts the one it now covers";
  EXPECT_EQ(m_doc->m_nSelStart, 240) << m_doc->m_nSelEnd;
  ExpectUndoRedo(before);
  Song().DeselectAll(nullptr);
  EXPECT_EQ(Song().MoveSelection(true, nullptr, 10, 0, false), 0) << "nothing selected";
}

TEST_F(EventEdits, VelocityAndDurationAroundEachFixedPoint) {
  const struct {
    // fixed is the point that stays: 0 the start, 1 the middle, 2 the end. Halving 0-400 around
    // its middle, 200, gives 100-300. Velocity is held at 127, where 150% of 100 would be 150.
    int velocity, duration, fixed;
    const char* notes;
  } cases[] = {
      {100, 50, 1, "100-300 k60 v100; "},
      {100, 50, 0, "0-200 k60 v100; "},
      {100, 50, 2, "200-400 k60 v100; "},
      {150, 100, 0, "0-400 k60 v127; "},
      {1, 100, 0, "0-400 k60 v1; "},
      {100, 0, 0, "0-1 k60 v100; "},  // a note keeps at least one tick
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.velocity) + "% " + std::to_string(c.duration) + "% fixed " +
                 std::to_string(c.fixed));
    while (CMidiEvent* e = track_->LastEvent()) e->CMidiEvent::DeleteFromTrack(track_, false, nullptr);
    // The track was emptied from its tail first, so a case never sees the notes of the one before.
    // The qualified call there bypasses virtual dispatch and takes one event at a time.
    AddNote(*track_, 0, 60, 0, 400);
    Song().m_Undo.Clear();
    const std::string before = DumpSong(Song());
    SelectAll();
    ASSERT_EQ(Song().ScaleVelocityDuration(true, nullptr, c.velocity, c.duration, c.fixed, false), 1);
    EXPECT_EQ(Notes(), c.notes);
    ExpectUndoRedo(before);
  }
}

TEST_F(EventEdits, TheSelectionsChannelAndItsDeletion) {
  AddNote(*track_, 0, 60, 0, 240);
  CMidiControlChange volume(0, 7, 90);
  volume.m_nTime = 120;
  volume.InsertIntoTrack(*track_, true, false, 0, 0, false, false);
  Song().m_Undo.Clear();
  const std::string before = DumpSong(Song());
  SelectAll();
  // The channel is given from 1, the slots count from 0: channel 5 is slot 4, shown as c4 in the
  // dump.
  ASSERT_EQ(Song().SetSelectionChannel(true, 5), 1);
  EXPECT_EQ(track_->CountSlotEvents(4, true), 1) << "the note counts on its new slot";
  EXPECT_EQ(track_->CountSlotEvents(0, true), 0);
  EXPECT_NE(Dump(*track_).find("120 cc c4 7 90"), std::string::npos);
  ExpectUndoRedo(before);
  // Hints of the steps above are dropped, so the last one checked below comes from the deletion.
  m_views.hints.clear();
  ASSERT_EQ(Song().DeleteSelection(true), 1);
  EXPECT_EQ(Notes(), "");
  EXPECT_EQ(m_views.hints.back(), kHintEventsRemoved);
  EXPECT_TRUE(Song().m_Selection.IsEmpty());
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_EQ(Notes(), "0-240 k60 v100; ");
}

TEST_F(EventEdits, DeletingWithoutUndoTellsTheViewsBeforeTheEventsGo) {
  struct Watcher : IDocumentObserver {
    void OnUpdate(IDocumentObserver*, long hint, void* object) override {
      if (hint != kHintEventsRemoved) return;
      // The keys are copied during the call, because with undo off the events are gone once
      // DeleteSelection returns.
      for (CMidiEvent* e : static_cast<CMidUpdateHint*>(object)->m_Events) keys.push_back(e->GetKey());
    }
    std::vector<int> keys;
  } watcher;
  m_doc->AddView(&watcher);
  AddNote(*track_, 0, 60, 0, 240);
  m_doc->m_bUndo = false;
  SelectAll();
  const long before = LiveEventCount();
  ASSERT_EQ(Song().DeleteSelection(true), 1);
  std::sort(watcher.keys.begin(), watcher.keys.end());
  EXPECT_EQ(watcher.keys, std::vector<int>({0, 0, 60, 60}));  // key signature, end, the note's halves
  EXPECT_EQ(LiveEventCount(), before - 4) << "nothing keeps them";
  m_doc->RemoveView(&watcher);
}

}  // namespace
}  // namespace vuvoze::test
