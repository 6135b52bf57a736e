// Placing events in tracks, selecting and deleting them, and undoing and redoing the edits.

#include <gtest/gtest.h>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/midi_note.h"
#include "midi/midi_test_support.h"
#include "midi/undo_list.h"

namespace vuvoze::test {
namespace {

// Edits small tracks by insertion, selection and deletion and compares the resulting dumps, update
// hints, live event counts and node positions. InsertIntoTrack stores a copy and returns its
// position; a deletion releases the event or hands it to the undo history, depending on the
// document's m_bUndo. Edits between BeginUndoGroup and EndUndoGroup come back in one UndoGroup
// call, which writes their reverse to the list passed to it. Several tests switch m_bUndo off
// midway to change a track without the history knowing.
class Placement : public MidiTest {
 protected:
  CMidiTrack& track_ = AddTrack();

  uint16_t Insert(CMidiEvent& event, int32_t time, bool forward = true, bool replace = false) {
    event.m_nTime = time;
    return event.InsertIntoTrack(track_, forward, replace, 0, 0, false, true);
  }
  CMidiControlChange Volume(uint8_t value) { return CMidiControlChange(0, 7, value); }
};

TEST_F(Placement, EqualTimesGoBeforeForwardAndAfterBackward) {
  CMidiControlChange a = Volume(1), b = Volume(2), c = Volume(3), d = Volume(4);
  Insert(a, 10);
  Insert(b, 10);         // forward: before the event of equal time
  Insert(c, 10, false);  // backward: after it
  // Time decides first: even backward, 5 lands ahead of the events at 10.
  Insert(d, 5, false);
  EXPECT_EQ(Dump(track_), "5 cc c0 7 4\n10 cc c0 7 2\n10 cc c0 7 1\n10 cc c0 7 3\n");
}

TEST_F(Placement, ReplacingCollapsesEqualSettingsAtOneTime) {
  CMidiControlChange a = Volume(1), b = Volume(2), c = Volume(3), pan(0, 10, 64);
  Insert(a, 10);
  Insert(b, 10);
  Insert(pan, 10);
  m_views.hints.clear();
  CMidiControlChange replacement = Volume(9);
  // The track holds pan, volume 2, volume 1 at this point. One volume is removed and the other
  // takes the value 9 in place, hence the two hints and no insertion; the pan, another controller,
  // stays.
  uint16_t pos = Insert(replacement, 10, true, true);
  EXPECT_EQ(Dump(track_), "10 cc c0 10 64\n10 cc c0 7 9\n");
  EXPECT_EQ(track_.EventAt(pos)->GetShortMessage(0) >> 16 & 0x7F, 9u);
  EXPECT_EQ(m_views.hints, std::vector<long>({kHintEventsRemoved, kHintEventChanged}));
  (void)c;
}

TEST_F(Placement, InsertingPastTheEndOfTrackMovesIt) {
  CMidiMetaEvent end(kMetaEndOfTrack, 0, nullptr);
  Put(track_, end, 480);
  CMidiControlChange late = Volume(5);
  // The end-of-track event at 480 is moved to 960 and stays behind the new event, as the last
  // event of the track.
  Insert(late, 960);
  EXPECT_EQ(Dump(track_), "960 cc c0 7 5\n960 meta 2f []\n");
}

TEST_F(Placement, FindMatchFindsTheSettingInForce) {
  CMidiProgramChange program;
  for (int32_t t : {0, 960, 1920}) {
    program.m_nData1 = uint8_t(t / 960);
    Put(track_, program, t);
  }
  CMidiProgramChange probe;
  // The second argument chooses the direction, back from the time or forward, and the third
  // demands an event at exactly that time. From 1000 that gives 960 back, 1920 forward and no
  // position (0) for an exact match.
  EXPECT_EQ(track_.EventAt(probe.FindMatch(track_, true, false, 1000, 0))->AbsTime(), 960);
  EXPECT_EQ(probe.FindMatch(track_, true, true, 1000, 0), 0);
  EXPECT_EQ(track_.EventAt(probe.FindMatch(track_, true, true, 960, 0))->AbsTime(), 960);
  EXPECT_EQ(track_.EventAt(probe.FindMatch(track_, false, false, 1000, 0))->AbsTime(), 1920);
  probe.m_nChannel = 1;  // another channel matches nothing
  EXPECT_EQ(probe.FindMatch(track_, true, false, 1000, 0), 0);
  EXPECT_EQ(track_.GetProgramAt(0, 0, nullptr), 0);  // no note counted on the slot
}

TEST_F(Placement, SelectionHintsDoNotMarkTheDocumentModified) {
  CMidiControlChange cc = Volume(1);
  auto* stored = track_.EventAt(Insert(cc, 40));
  // The insertion has to come before this reset, so that a modified flag seen later can only come
  // from the selection.
  m_doc->SetModifiedFlag(false);
  m_views.hints.clear();
  stored->Select(false, true, nullptr);  // not selected: nothing happens
  EXPECT_TRUE(m_views.hints.empty());
  stored->Select(true, true, nullptr);
  EXPECT_EQ(m_views.hints, std::vector<long>({kHintSelection}));
  EXPECT_FALSE(m_doc->IsModified());
  EXPECT_EQ(m_doc->m_nSelStart, 40);  // the time cursor follows a lone selected event
  EXPECT_EQ(Song().m_Selection.GetCount(), 1);
  Song().DeselectAll(nullptr);
  EXPECT_FALSE(stored->IsSelected());
  EXPECT_EQ(Song().m_Selection.GetCount(), 0);
}

TEST_F(Placement, SelectingEitherHalfSelectsTheNote) {
  auto* on = Put(track_, Note(true, 0, 60, 100), 0);
  auto* off = Put(track_, Note(false, 0, 60, 0), 96);
  off->Select(true, false, nullptr);
  EXPECT_TRUE(on->IsSelected());
  MidiRect bounds = Song().GetSelectionBounds();
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.right, 96);
  on->Select(false, false, nullptr);
  EXPECT_FALSE(off->IsSelected());
  EXPECT_EQ(Song().GetSelectionBounds().left, kNoTime);
}

TEST_F(Placement, DeletingWithoutUndoReleasesEachHalfOnce) {
  Put(track_, Note(true, 0, 60, 100), 0);
  auto* off = Put(track_, Note(false, 0, 60, 0), 96);
  // Selected first, so that the deletion also has to take the note out of the song's selection.
  off->Select(true, false, nullptr);
  m_doc->m_bUndo = false;
  long live = LiveEventCount();
  // The result is 0 here, where the events are released, and 1 in the next test, where the history
  // keeps the event.
  EXPECT_EQ(off->DeleteFromTrack(nullptr, true, nullptr), 0);  // deleting the note-off deletes the note-on
  EXPECT_EQ(LiveEventCount(), live - 2);
  EXPECT_TRUE(track_.m_Events.IsEmpty());
  EXPECT_TRUE(Song().m_Selection.IsEmpty());
  EXPECT_EQ(track_.m_dwChannelMask, 0u);
}

TEST_F(Placement, DeletingWithUndoHandsTheEventToTheHistory) {
  CMidiControlChange cc = Volume(3);
  auto* stored = track_.EventAt(Insert(cc, 10));
  long live = LiveEventCount();
  EXPECT_EQ(stored->DeleteFromTrack(nullptr, false, nullptr), 1);
  EXPECT_EQ(LiveEventCount(), live);
  EXPECT_TRUE(track_.m_Events.IsEmpty());
  Song().m_Undo.Clear();
  EXPECT_EQ(LiveEventCount(), live - 1);
}

TEST_F(Placement, LoneHalvesBecomeNotes) {
  m_doc->m_nSnapTicks = 0;
  CMidiNote on = Note(true, 0, 60, 100);
  on.m_nTime = 50;
  on.InsertIntoTrack(track_, true, false, 0, 0, false, true);  // length 0, no grid: one tick
  CMidiNote off = Note(false, 0, 64, 0);
  off.m_nTime = 10;
  off.InsertIntoTrack(track_, true, false, 0, 96, false, true);  // a note-on 96 earlier, not before 0
  // The made half is a copy of the given one in the other role.
  EXPECT_EQ(Dump(track_), "0 on c0 k64 v0 @10\n10 off c0 k64 v0 @0\n50 on c0 k60 v100 @51\n51 off c0 k60 v100 @50\n");
}

// The option is not set here: the test relies on the document starting with overlaps not allowed.
TEST_F(Placement, PastingANoteOffCutsTheOverlapsItPasses) {
  // With overlaps not allowed, the pairs a pasted note-off walks past are removed.
  Put(track_, Note(true, 0, 60, 1), 0);
  Put(track_, Note(true, 0, 60, 2), 10);
  // This note-off closes the nearest open note-on, the one at 10, so the one at 0 stays open for
  // the note-off at 50.
  Put(track_, Note(false, 0, 60, 0), 20);
  Put(track_, Note(true, 0, 60, 3), 30);
  Put(track_, Note(false, 0, 60, 0), 40);
  Put(track_, Note(false, 0, 60, 0), 50);  // walks past the pairs 30-40 and 10-20 (both removed) to 0
  EXPECT_EQ(Dump(track_), "0 on c0 k60 v1 @50\n50 off c0 k60 v0 @0\n");
}

// Two tracks with the same five events, track t on channel t. The Nth indices in the tests rely on
// this order: 0 note-on 60, 1 volume at 48, 2 note-off 60 at 96, 3 note-on 62 at 96, 4 note-off 62
// at 192. Building them leaves the undo history empty, which the checks for an empty history
// depend on.
class Undo : public MidiTest {
 protected:
  Undo() {
    for (int t = 0; t < 2; ++t) {
      CMidiTrack& track = AddTrack();
      Put(track, Note(true, uint8_t(t), 60, 100), 0);
      Put(track, CMidiControlChange(uint8_t(t), 7, 90), 48);
      Put(track, Note(false, uint8_t(t), 60, 0), 96);
      Put(track, Note(true, uint8_t(t), 62, 80), 96);
      Put(track, Note(false, uint8_t(t), 62, 0), 192);
    }
    m_doc->m_nSongLength = 192;
    m_doc->RebuildMeasureMap();
  }
  std::string State() { return Dump(*Song().GetTrack(0)) + "--\n" + Dump(*Song().GetTrack(1)); }
  bool UndoOnce() { return Song().m_Undo.UndoGroup(&Song().m_Redo); }
  // Redo is the same operation with the lists exchanged: undoing a group of the redo list records
  // its reverse in the undo list.
  bool RedoOnce() { return Song().m_Redo.UndoGroup(&Song().m_Undo); }
};

TEST_F(Undo, InsertionsDeletionsAndChangesAreUndoneAndRedoneExactly) {
  std::string original = State();
  CMidiTrack& t0 = *Song().GetTrack(0);
  CMidiTrack& t1 = *Song().GetTrack(1);
  m_doc->BeginUndoGroup();
  CMidiControlChange pan(0, 10, 40);
  pan.m_nTime = 60;
  pan.InsertIntoTrack(t0, true, false, 0, 0, false, true);
  Nth(t1, 1)->DeleteFromTrack(nullptr, true, nullptr);  // the volume of track 1
  CMidiEvent* note = Nth(t0, 0);
  // RecordChange keeps the event as it is at the call, so it must come before each change it is to
  // cover.
  note->RecordChange();
  note->SetKey(67);
  note->RecordChange();
  note->SetTime(30);
  note->ResortInTrack();
  Nth(t1, 0)->DeleteFromTrack(nullptr, true, nullptr);  // a whole note
  m_doc->EndUndoGroup();
  std::string edited = State();
  ASSERT_NE(edited, original);
  m_views.hints.clear();
  ASSERT_TRUE(UndoOnce());
  EXPECT_EQ(State(), original);
  EXPECT_TRUE(Song().m_Undo.IsEmpty());
  ASSERT_TRUE(RedoOnce());
  EXPECT_EQ(State(), edited);
  ASSERT_TRUE(UndoOnce());
  EXPECT_EQ(State(), original);
  EXPECT_FALSE(UndoOnce());  // nothing left
  // The events came back to their nodes: the list of each track walks the same order.
  EXPECT_EQ(Nth(t0, 0)->m_wPos, 1);
  EXPECT_EQ(Nth(t1, 1)->m_wPos, 2);
}

TEST_F(Undo, ThreeChangesOfANoteComeBackInOneStep) {
  CMidiTrack& t0 = *Song().GetTrack(0);
  std::string original = State();
  CMidiNote* note = AsNoteEvent(Nth(t0, 3));  // the note-on at 96
  m_doc->BeginUndoGroup();
  note->RecordChange();
  note->SetKey(70);
  note->RecordChange();
  note->SetVelocity(30);
  note->RecordChange();
  note->SetTime(10);
  // The list is kept in time order, so a changed time needs a resort. Moved from 96 to 10, the
  // note-on goes from index 3 to index 1, and the undo has to bring back its place as well as its
  // fields.
  note->ResortInTrack();
  m_doc->EndUndoGroup();
  std::string edited = State();
  UndoOnce();
  EXPECT_EQ(State(), original);
  EXPECT_EQ(Nth(t0, 3), note);  // the same object at the same place
  RedoOnce();
  EXPECT_EQ(State(), edited);
}

TEST_F(Undo, UndoingADeletionRestoresNodePlaceAndSelection) {
  CMidiTrack& t0 = *Song().GetTrack(0);
  CMidiEvent* volume = Nth(t0, 1);
  uint16_t node = volume->m_wPos;
  volume->Select(true, false, nullptr);
  m_doc->BeginUndoGroup();
  volume->DeleteFromTrack(nullptr, true, nullptr);
  m_doc->EndUndoGroup();
  CMidiControlChange filler(0, 1, 1);  // reuses the freed node without undo
  m_doc->m_bUndo = false;
  filler.m_nTime = 300;
  uint16_t reused = filler.InsertIntoTrack(t0, true, false, 0, 0, false, false);
  ASSERT_EQ(reused, node);
  // Index 4 because the volume is out of the list and the filler at 300 comes last, after the four
  // note halves.
  Nth(t0, 4)->DeleteFromTrack(nullptr, false, nullptr);  // the filler: its node is free again
  m_doc->m_bUndo = true;
  UndoOnce();
  EXPECT_EQ(Nth(t0, 1), volume);
  EXPECT_EQ(volume->m_wPos, node);
  EXPECT_TRUE(volume->IsSelected());
  EXPECT_EQ(Nth(t0, 0)->m_wPos, volume->GetPrevInTrack());
}

TEST_F(Undo, ARecordWhoseEventIsGoneDoesNotTouchTheEventNowAtItsNode) {
  CMidiTrack& t0 = *Song().GetTrack(0);
  CMidiEvent* volume = Nth(t0, 1);
  uint16_t node = volume->m_wPos;
  m_doc->BeginUndoGroup();
  volume->RecordChange();
  static_cast<CMidiControlChange*>(volume)->m_nData2 = 10;
  m_doc->EndUndoGroup();
  m_doc->m_bUndo = false;
  // The change record above outlives the event, and the node it was recorded at is then given to
  // another event; the undo has to tell the two apart and skip the record.
  volume->DeleteFromTrack(nullptr, false, nullptr);  // released: no history keeps it
  CMidiControlChange other(0, 11, 55);
  other.m_nTime = 48;
  ASSERT_EQ(other.InsertIntoTrack(t0, true, false, 0, 0, false, false), node);
  m_doc->m_bUndo = true;
  std::string before = State();
  UndoOnce();
  EXPECT_EQ(State(), before);  // the expression event at the node stays as it is
}

TEST_F(Undo, LinksComeBackByIdentityNeverToReleasedEvents) {
  CMidiTrack& t0 = *Song().GetTrack(0);
  CMidiNote* on = AsNoteEvent(Nth(t0, 0));
  CMidiNote* off = on->m_pPartner;
  m_doc->BeginUndoGroup();
  on->RecordChange();
  on->SetKey(50);
  m_doc->EndUndoGroup();
  // The note-off goes away without undo and the note-on is left without partner.
  m_doc->m_bUndo = false;
  // The qualified call skips the note's own deletion, which would take the note-on with it.
  off->CMidiEvent::DeleteFromTrack(nullptr, false, nullptr);
  // Cleared by hand, as the pointer would otherwise refer to a released event.
  on->m_pPartner = nullptr;
  m_doc->m_bUndo = true;
  UndoOnce();
  EXPECT_EQ(on->GetKey(), 60);
  EXPECT_EQ(on->m_pPartner, nullptr);  // not the released note-off
  // With a partner still alive the link is restored to that very event.
  CMidiNote* on2 = AsNoteEvent(Nth(t0, 2));
  CMidiNote* off2 = on2->m_pPartner;
  m_doc->BeginUndoGroup();
  on2->RecordChange();
  on2->m_pPartner = nullptr;
  m_doc->EndUndoGroup();
  UndoOnce();
  EXPECT_EQ(on2->m_pPartner, off2);
}

TEST_F(Undo, UndoingAnInsertionWithoutAHistoryReleasesTheEvent) {
  CMidiTrack& t0 = *Song().GetTrack(0);
  CMidiControlChange cc(0, 1, 1);
  cc.m_nTime = 5;
  long live = LiveEventCount();
  m_doc->BeginUndoGroup();
  cc.InsertIntoTrack(t0, true, false, 0, 0, false, false);
  m_doc->EndUndoGroup();
  EXPECT_EQ(LiveEventCount(), live + 1);
  // With no list to take the reverse record, nothing keeps the inserted event and it is released.
  Song().m_Undo.UndoGroup(nullptr);
  EXPECT_EQ(LiveEventCount(), live);
}

TEST_F(Undo, GroupsThatRecordNothingLeaveNoTrace) {
  CMidiTrack& t0 = *Song().GetTrack(0);
  m_doc->BeginUndoGroup();
  CMidiControlChange cc(0, 1, 1);
  cc.m_nTime = 5;
  cc.InsertIntoTrack(t0, true, false, 0, 0, false, false);
  m_doc->EndUndoGroup();
  uint16_t records = Song().m_Undo.GetCount();
  // An empty group, even a nested one, must not add a record, or a later undo step would change
  // nothing.
  m_doc->BeginUndoGroup();
  m_doc->BeginUndoGroup();
  m_doc->EndUndoGroup();
  m_doc->EndUndoGroup();
  EXPECT_EQ(Song().m_Undo.GetCount(), records);
  // With undo off nothing is recorded and the redo history stays.
  UndoOnce();
  ASSERT_FALSE(Song().m_Redo.IsEmpty());
  m_doc->m_bUndo = false;
  EXPECT_EQ(Nth(t0, 0)->RecordChange(), nullptr);
  EXPECT_EQ(m_doc->BeginUndoGroup(), 0);
  EXPECT_FALSE(Song().m_Redo.IsEmpty());
  m_doc->m_bUndo = true;
  Nth(t0, 0)->RecordChange(&Song().m_Undo);  // into a given history: redo stays
  EXPECT_FALSE(Song().m_Redo.IsEmpty());
  Nth(t0, 0)->RecordChange();  // a new edit ends the redo chain
  EXPECT_TRUE(Song().m_Redo.IsEmpty());
}

TEST_F(Undo, HintsNameTheTrackAndTimingGroupsRebuildTheMeasures) {
  m_doc->BeginUndoGroup();
  Nth(*Song().GetTrack(0), 1)->DeleteFromTrack(nullptr, false, nullptr);
  Nth(*Song().GetTrack(1), 1)->DeleteFromTrack(nullptr, false, nullptr);
  m_doc->EndUndoGroup();
  // Keeps the track with each hint, which HintRecorder does not do; the cast relies on the hint's
  // object being a CMidUpdateHint.
  struct TrackOfHint : IDocumentObserver {
    void OnUpdate(IDocumentObserver*, long hint, void* object) override {
      hints.push_back({hint, static_cast<CMidUpdateHint*>(object)->m_nTrack});
    }
    std::vector<std::pair<long, int>> hints;
  } views;
  m_doc->AddView(&views);
  UndoOnce();
  // Both tracks get an event back, yet one hint goes out, with kNoTrack because no single track
  // fits.
  EXPECT_EQ(views.hints, (std::vector<std::pair<long, int>>{{kHintEventsInserted, kNoTrack}}));
  Song().SetTempo(400000, 96);
  views.hints.clear();
  // SetTempo recorded its own step. Undoing it first reports kHintSongLength and then the removal
  // of the event from track 0.
  UndoOnce();
  EXPECT_EQ(views.hints, (std::vector<std::pair<long, int>>{{kHintSongLength, 0}, {kHintEventsRemoved, 0}}));
  // The observer is a local and the document outlives the test body, so it has to be detached.
  m_doc->RemoveView(&views);
}

TEST_F(Undo, UndoingADeletionWhoseNodeWasTakenMeanwhileKeepsBothEvents) {
  CMidiTrack& t0 = *Song().GetTrack(0);
  CMidiEvent* volume = Nth(t0, 1);
  uint16_t node = volume->m_wPos;
  m_doc->BeginUndoGroup();
  volume->DeleteFromTrack(nullptr, true, nullptr);
  m_doc->EndUndoGroup();
  m_doc->m_bUndo = false;  // an edit without undo takes the freed node
  CMidiControlChange other(0, 11, 55);
  other.m_nTime = 300;
  // Unlike a node that was reused and freed again, this one is still occupied when the undo runs.
  ASSERT_EQ(other.InsertIntoTrack(t0, true, false, 0, 0, false, false), node);
  m_doc->m_bUndo = true;
  UndoOnce();
  EXPECT_EQ(Dump(t0),
            "0 on c0 k60 v100 @96\n48 cc c0 7 90\n96 off c0 k60 v0 @0\n96 on c0 k62 v80 @192\n"
            "192 off c0 k62 v0 @96\n300 cc c0 11 55\n");
  // The deleted volume gets another node; its place in the list follows from its time, 48, so it
  // returns between the note-on and note-off of key 60.
  EXPECT_NE(volume->m_wPos, node);
}

}  // namespace
}  // namespace vuvoze::test
