// Note overlap resolution: the newer note wins over the older notes of its key and channel
// (cut, split or removed), zero-length notes go, and Undo gives the overlapping notes back.

#include <gtest/gtest.h>

#include "midi/midi_song.h"
#include "midi/midi_test_support.h"

namespace vuvoze::test {
namespace {

// Runs ResolveNoteOverlaps on hand-built overlaps and compares the remaining notes, the hints sent
// to the views and the undo history with expected values. Resolve sets up the common case of an
// older note A under a newer note B: it leaves the history holding just the resolution's group,
// and before_ holding the overlapping state that an undo has to give back. Notes reduces the track
// to one entry per note-on, so a cut or split shows as changed times. One test goes through
// SetAllowOverlap instead, which cleans several tracks at once.
class Overlaps : public MidiTest {
 protected:
  CMidiTrack& track_ = *Song().GetTrack(Song().AddTrack(true, kNoTrack, false, false));

  // Inserts A, then B over it, and resolves B against the track; the result.
  long Resolve(int32_t a0, int32_t a1, int32_t b0, int32_t b1, uint8_t bChannel = 0, uint8_t bKey = 60) {
    AddNote(track_, 0, 60, a0, a1);
    CMidiNote* b = AddNote(track_, bChannel, bKey, b0, b1);
    // Cleared after both insertions, so that the only group an undo can reach is the one opened
    // below.
    Song().m_Undo.Clear();
    before_ = Dump(track_);
    m_views.hints.clear();
    m_doc->BeginUndoGroup();
    long result = track_.ResolveNoteOverlaps(b->m_wPos);
    m_doc->EndUndoGroup();
    return result;
  }
  // The notes of the track as "on-off key" in list order.
  std::string Notes() const {
    std::string out;
    for (uint16_t pos = track_.m_Events.GetHeadPosition(); pos; pos = track_.m_Events.NextPosition(pos)) {
      const CMidiEvent* e = track_.EventAt(pos);
      // A note appears once, through its note-on; a note-on without a partner prints "?" as its
      // end.
      if (!e->IsNoteOn()) continue;
      out += std::to_string(e->AbsTime()) + "-" + (e->GetNoteOff() ? std::to_string(e->GetNoteOff()->AbsTime()) : "?") +
             " k" + std::to_string(e->GetKey()) + " c" + std::to_string(e->GetChannel()) + "; ";
    }
    return out;
  }
  std::string before_;
};

TEST_F(Overlaps, TheNewerNoteCutsSplitsOrRemovesTheOlderOneAndUndoGivesItBack) {
  // A 0-1920 under B 480-960 is split: A ends at 480 and a new note runs from 960 to 1920, so the
  // first hint is kHintEventsInserted. Where A sticks out of B on one side only, A is just
  // shortened and the hint is kHintEventsMoved.
  const struct {
    int32_t a0, a1, b0, b1;
    long result;
    long hint;
    const char* notes;
  } cases[] = {
      {0, 1920, 480, 960, kHintEventChanged, kHintEventsInserted, "0-480 k60 c0; 480-960 k60 c0; 960-1920 k60 c0; "},
      {0, 1920, 480, 2400, kHintEventChanged, kHintEventsMoved, "0-480 k60 c0; 480-2400 k60 c0; "},
      {480, 1920, 0, 960, kHintEventChanged, kHintEventsMoved, "0-960 k60 c0; 960-1920 k60 c0; "},
      {480, 960, 0, 1920, kHintEventChanged, kHintEventsRemoved, "0-1920 k60 c0; "},
      // Two notes that begin together: the later one wins; a longer older one goes on after it.
      {0, 960, 0, 960, kHintEventChanged, kHintEventsRemoved, "0-960 k60 c0; "},
      {0, 1920, 0, 960, kHintEventChanged, kHintEventsMoved, "0-960 k60 c0; 960-1920 k60 c0; "},
      {0, 480, 480, 960, 0, 0, "0-480 k60 c0; 480-960 k60 c0; "},  // touching notes do not overlap
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a0) + "-" + std::to_string(c.a1) + " under " + std::to_string(c.b0) + "-" +
                 std::to_string(c.b1));
    while (CMidiEvent* e = track_.LastEvent()) e->CMidiEvent::DeleteFromTrack(&track_, false, nullptr);
    m_doc->m_bAllowOverlap = false;
    EXPECT_EQ(Resolve(c.a0, c.a1, c.b0, c.b1), c.result);
    EXPECT_EQ(Notes(), c.notes);
    if (c.hint) {
      ASSERT_FALSE(m_views.hints.empty());
      EXPECT_EQ(m_views.hints.front(), c.hint);
    }
    // Touching notes leave the cleared history empty, and UndoGroup returns false when there is
    // nothing to undo.
    if (!c.result) continue;
    std::string after = Dump(track_);
    ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
    EXPECT_EQ(Dump(track_), before_);
    ASSERT_TRUE(Song().m_Redo.UndoGroup(&Song().m_Undo));
    EXPECT_EQ(Dump(track_), after);
  }
}

TEST_F(Overlaps, OtherKeysChannelsAndTheOverlapOptionLeaveNotesAlone) {
  m_doc->m_bAllowOverlap = false;
  // The track is not emptied between the calls: each adds another A and another B, and an event
  // inserted at an occupied time goes ahead of those there. That is why the B of the last call,
  // k60 c0, is listed first at 480.
  EXPECT_EQ(Resolve(0, 1920, 480, 960, /*channel*/ 1), 0);
  EXPECT_EQ(Resolve(0, 1920, 480, 960, 0, /*key*/ 61), 0);
  m_doc->m_bAllowOverlap = true;
  EXPECT_EQ(Resolve(0, 1920, 480, 960), 0);
  EXPECT_EQ(Notes(),
            "0-1920 k60 c0; 0-1920 k60 c0; 0-1920 k60 c0; 480-960 k60 c0; 480-960 k61 c0; 480-960 k60 c1; ");
}

TEST_F(Overlaps, AZeroLengthNoteAndANoteOnWithoutNoteOffAreRemoved) {
  m_doc->m_bAllowOverlap = false;
  CMidiNote* on = Put(track_, Note(true, 0, 60, 90), 480);
  Put(track_, Note(false, 0, 60, 90), 480);
  ASSERT_TRUE(on->GetNoteOff());
  m_views.hints.clear();
  EXPECT_EQ(track_.ResolveNoteOverlaps(on->m_wPos), kHintEventsRemoved);
  EXPECT_EQ(m_views.hints, std::vector<long>({kHintEventsRemoved}));
  CMidiNote* lone = Put(track_, Note(true, 0, 62, 90), 960);
  EXPECT_EQ(track_.ResolveNoteOverlaps(lone->m_wPos), kHintEventsRemoved);
  EXPECT_EQ(Notes(), "");
}

TEST_F(Overlaps, SwitchingOverlapsOffCleansEveryOrdinaryTrackInOneUndoStep) {
  m_doc->m_bAllowOverlap = true;
  CMidiTrack& second = *Song().GetTrack(Song().AddTrack(true, kNoTrack, false, false));
  AddNote(track_, 0, 60, 0, 1920);
  AddNote(track_, 0, 60, 480, 960);
  AddNote(second, 3, 40, 0, 960);
  AddNote(second, 3, 40, 240, 480);
  ASSERT_EQ(Song().EnsureVoiceTrack(true, 1), 1);
  CMidiTrack& voice = *Song().GetTrack(-1);
  AddNote(voice, 0, 50, 0, 960);
  AddNote(voice, 0, 50, 100, 200);
  // Starting from an empty history lets the IsEmpty check after one UndoGroup prove that the
  // clean-up of both tracks was a single group.
  Song().m_Undo.Clear();
  const std::string before = DumpSong(Song());
  const std::string voiceBefore = Dump(voice);
  m_views.hints.clear();
  // Taken first, 0-1920 removes the 480-960 inside it; had the inner note been resolved first, the
  // outer one would have been split as in the first test.
  EXPECT_FALSE(m_doc->SetAllowOverlap(false, true));
  EXPECT_EQ(m_views.hints, std::vector<long>({kHintMeasuresRebuilt})) << "one hint, the rest held back";
  // The clean-up takes the notes in track order: each wins over the later ones it covers.
  EXPECT_EQ(Notes(), "0-1920 k60 c0; ");
  EXPECT_EQ(Dump(voice), voiceBefore) << "score-voice tracks keep their notes";
  EXPECT_FALSE(m_env.bAllowOverlapDefault) << "later documents of its environment start with the option off";
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_TRUE(Song().m_Undo.IsEmpty()) << "one undo step";
  EXPECT_EQ(DumpSong(Song()), before);
}

}  // namespace
}  // namespace vuvoze::test
