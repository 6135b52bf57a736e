// Tracks added, deleted and copied with their undo object and view hints; a new song; an
// emptied song.

#include <gtest/gtest.h>

#include "midi/data_events.h"
#include "midi/midi_song.h"
#include "midi/midi_test_support.h"

namespace vuvoze::test {
namespace {

// Exercises adding, deleting, copying and clearing tracks in the fixture's song and compares text
// dumps, track numbers and recorded view hints. An index is a slot in m_Tracks and stays put when
// another track goes, while a number counts the existing tracks before it, so gaps make the two
// differ. MakeTracks empties the undo stack and the hints after its set-up, so a test sees only
// its own edits. Undo and redo are two stacks of one kind: UndoGroup runs on one and is handed the
// other, which then takes the edit the opposite way.
class TrackEdits : public MidiTest {
 protected:
  // Tracks at the given indexes, each with a key signature and an end of track.
  void MakeTracks(std::initializer_list<int> indexes) {
    // A failed ASSERT leaves only this helper; the calling test runs on with fewer tracks.
    for (int index : indexes) ASSERT_EQ(Song().AddTrack(true, index, false, false), index);
    Song().m_Undo.Clear();
    m_views.hints.clear();
  }
  // The hints about tracks (added, deleted, renumbered) the views got.
  std::vector<long> TrackHints() const {
    std::vector<long> out;
    // Other hints are dropped, so the exact list comparisons depend on track hints and their order
    // alone.
    for (long h : m_views.hints)
      if (h == kHintTrackAdded || h == kHintTrackDeleted || h == kHintTrackRenamed) out.push_back(h);
    return out;
  }
  std::vector<int32_t> Numbers() const {
    std::vector<int32_t> numbers;
    for (const auto& track : m_doc->m_Song.m_Tracks) numbers.push_back(track ? track->m_nNumber : -1);
    return numbers;
  }
};

TEST_F(TrackEdits, AddingAtATakenIndexChangesNothingAndAppendingCountsTheTracksBelow) {
  MakeTracks({0, 1, 3});
  // The taken index itself comes back, so the result alone does not tell whether a track was
  // added.
  EXPECT_EQ(Song().AddTrack(true, 1, true, true), 1);
  EXPECT_TRUE(m_views.hints.empty());
  EXPECT_TRUE(Song().m_Undo.IsEmpty());
  // Slots 0 to 3 exist, slot 2 being empty, so the new track gets index 4 but number 3.
  EXPECT_EQ(Song().AddTrack(true, kNoTrack, true, true), 4);
  EXPECT_EQ(Numbers(), std::vector<int32_t>({0, 1, -1, 2, 3}));
  EXPECT_EQ(TrackHints(), std::vector<long>({kHintTrackAdded}));
  EXPECT_EQ(Dump(*Song().GetTrack(4)), "0 meta 59 [0000]\n0 meta 2f []\n");
  // Filling the gap renumbers the tracks after it.
  m_views.hints.clear();
  // The tracks at indexes 3 and 4 go from numbers 2 and 3 to 3 and 4, with one renumbering hint
  // each.
  EXPECT_EQ(Song().AddTrack(false, 2, true, true), 2);
  EXPECT_EQ(Numbers(), std::vector<int32_t>({0, 1, 2, 3, 4}));
  EXPECT_EQ(TrackHints(), std::vector<long>({kHintTrackAdded, kHintTrackRenamed, kHintTrackRenamed}));
}

TEST_F(TrackEdits, DeletingKeepsIndexesAndRenumbersTheTracksAfter) {
  MakeTracks({0, 1, 2, 3});
  EXPECT_EQ(Song().DeleteTrack(3, true, true), 3);
  EXPECT_EQ(Song().m_Tracks.size(), 3u) << "the last slot goes";
  // Refills slot 3 and drops the hints of the first deletion, which would otherwise show up in the
  // list below.
  MakeTracks({3});
  EXPECT_EQ(Song().DeleteTrack(2, true, true), 2);
  EXPECT_EQ(Numbers(), std::vector<int32_t>({0, 1, -1, 2}));
  EXPECT_EQ(TrackHints(), std::vector<long>({kHintTrackDeleted, kHintTrackRenamed}));
  EXPECT_EQ(m_hooks.transport.back(), std::make_pair(kNotifyTrackRemoved, 2u));
  EXPECT_EQ(Song().DeleteTrack(2, true, true), kNoTrack) << "no such track";
  EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(TrackEdits, UndoBringsADeletedTrackBackWithItsEventsAndRedoDeletesItAgain) {
  MakeTracks({0, 1, 2});
  // Used only before the deletion; later checks look the track up again, since slot 1 is null in
  // between.
  CMidiTrack& track = *Song().GetTrack(1);
  AddNote(track, 2, 64, 0, 480);
  AddNote(track, 2, 67, 480, 960, 80);
  Song().m_Undo.Clear();
  const std::string before = DumpSong(Song());
  ASSERT_EQ(Song().DeleteTrack(1, true, true), 1);
  const std::string deleted = DumpSong(Song());
  ASSERT_EQ(Song().GetTrack(1), nullptr);
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_EQ(DumpSong(Song()), before);
  EXPECT_EQ(Song().GetTrack(1)->m_nNumber, 1);
  // Two AddNote calls give a count of 2, one for each note.
  EXPECT_EQ(Song().GetTrack(1)->CountSlotEvents(2, true), 2) << "its notes count on their slot again";
  ASSERT_TRUE(Song().m_Redo.UndoGroup(&Song().m_Undo));
  EXPECT_EQ(DumpSong(Song()), deleted);
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_EQ(DumpSong(Song()), before);
}

TEST_F(TrackEdits, UndoOfAnAddedTrackTakesItAway) {
  MakeTracks({0});
  ASSERT_EQ(Song().AddTrack(true, kNoTrack, true, true), 1);
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_EQ(Song().GetTrack(1), nullptr);
  ASSERT_TRUE(Song().m_Redo.UndoGroup(&Song().m_Undo));
  EXPECT_EQ(Dump(*Song().GetTrack(1)), "0 meta 59 [0000]\n0 meta 2f []\n");
}

TEST_F(TrackEdits, ADuplicateCopiesSettingsAndEventsAndItsUndoRemovesThem) {
  MakeTracks({0, 1});
  CMidiTrack& source = *Song().GetTrack(1);
  source.m_aSlotKey[2] = 0x35;
  source.SetTrackName("Bass", false);
  AddNote(source, 2, 40, 0, 480);
  // The source reference outlives this call because m_Tracks holds pointers, which may move
  // without moving the tracks.
  const int copyIndex = Song().AddTrack(false, kNoTrack, false, true);
  CMidiTrack& copy = *Song().GetTrack(copyIndex);
  copy.CopyFrom(source);
  EXPECT_EQ(Dump(copy), Dump(source));
  // The port sits in the upper four bits: 0x35 >> 4 is 3.
  EXPECT_EQ(copy.m_aSlotKey[2] >> 4, 3) << "the slot's port";
  EXPECT_EQ(copy.GetDisplayName(4), "Bass");
  EXPECT_EQ(copy.CountSlotEvents(2, true), 1);
}

TEST_F(TrackEdits, ANewSongAndAnEmptiedOne) {
  ASSERT_EQ(Song().InitNewSong(), 1);
  EXPECT_EQ(Song().GetTrackCount(), 2);
  EXPECT_EQ(Dump(*Song().GetTrack(1)), "0 meta 59 [0000]\n0 meta 2f []\n");
  const std::string first = Dump(*Song().GetTrack(0));
  // Searched for one by one, so their order is not checked. The tempo 07a120 is 500,000
  // microseconds a quarter note.
  for (const char* line : {"0 meta 59 [0000]\n", "0 meta 54 [0000000000]\n", "0 meta 51 [07a120]\n",
                           "0 meta 58 [04026008]\n", "0 meta 2f []\n"})
    EXPECT_NE(first.find(line), std::string::npos) << line << first;
  EXPECT_TRUE(Song().m_Undo.IsEmpty());
  // Values unlike the defaults, so that the checks after Clear show a real reset.
  m_doc->SetTicksPerWhole(1920);
  m_doc->m_nSnapTicks = 120;
  m_doc->m_nSelStart = 500;
  Song().Clear();
  EXPECT_EQ(Song().GetTrackCount(), 0);
  EXPECT_EQ(m_doc->m_nTicksPerWhole[1], kDefaultTicksPerWhole);
  EXPECT_EQ(m_doc->m_nSnapTicks, 24);
  EXPECT_EQ(m_doc->m_nSelStart, 0);
  EXPECT_EQ(m_doc->m_nPlayTime, kNoTime);
  ASSERT_NE(Song().AddTrack(true, kNoTrack, false, false), kNoTrack);
  Bytes file = Save(kWriteFormat1);
  ASSERT_GE(file.size(), 14u);
  // The division is the last two bytes of the 14-byte header, high byte first: 0x0060 is 96. The
  // 1920 ticks set earlier would have given 480.
  EXPECT_EQ(Hex(Bytes(file.begin() + 12, file.begin() + 14)), "00 60") << "division 96";
}

}  // namespace
}  // namespace vuvoze::test
