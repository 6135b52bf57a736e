// The undo history: its base, the groups each scope records, undo and redo restoring a score
// byte for byte, trimming the rings, cancelling, and the failures that must change nothing.

#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <cstring>
#include <vector>

#include "platform/core/resources.h"
#include "store/score_dump.h"
#include "store/staff_builder.h"
#include "store/undo_internal.h"
#include "store/undo_test.h"

namespace vuvoze::test {
namespace {

// Checks the undo history, a ring of entries whose kinds say what each one stands for, while staff
// copies, cursor sets and score files are kept in rings of their own. A test records the beginning
// of an edit, changes staves, records the end, then steps back and forth and compares whole dumps
// of the score. Steps over staves or systems use copies in memory, while whole-score steps write a
// file before and after the edit. The tests raise the recording flag again between the beginning
// and the end of a block edit. Several checks look at ring indices and live memory blocks, because
// a group of entries must be kept or dropped as a whole.
class UndoHistory : public UndoTest {
 protected:
  // Both ends are included, and indices past the end of the ring wrap around to its start.
  std::vector<int16_t> Kinds(int from, int to) const {
    std::vector<int16_t> kinds;
    for (int i = from; i <= to; ++i) kinds.push_back(store->m_aUndoKind[i % kUndoEntries]);
    return kinds;
  }
};

TEST_F(UndoHistory, TheBaseCanNeitherBeUndoneNorRedone) {
  Start({.systems = 2, .staves = 2});
  EXPECT_EQ(CanUndo(store), 0);
  EXPECT_EQ(CanRedo(store), 0);
  EXPECT_EQ(UndoStep(store, &h), 0);
  EXPECT_EQ(RedoStep(store, &h), 0);
  // Two files from the start are why later checks count from 2.
  EXPECT_EQ(files.files.size(), 2u) << "the score is written twice as the base of whole-score steps";
  EXPECT_TRUE(MemIsValid(store->m_aSnapshot.m_ahCopy[1]));
  EXPECT_EQ(store->m_aSnapshot.m_anVersion[1], store->m_nHeaderCurrent);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 0);
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 0);
  EXPECT_EQ(store->m_bUndoEnabled, 1);
  EXPECT_EQ(store->m_bUndoRecording, 1);
}

TEST_F(UndoHistory, TheHistorysCursorsAreMadeClearWhenItFirstKeepsOne) {
  // A new store has none of the history's cursors (nearly all of a third of a megabyte that a
  // score read only to be played or converted never uses): they read as nothing kept, and the
  // history makes them, all clear, when it first keeps one, and records and undoes over them.
  score = std::make_unique<TestScore>(ScoreShape{.systems = 2, .staves = 3});
  ASSERT_TRUE(score->ok());
  store = score->store;
  h = score->header;
  EXPECT_EQ(store->m_pUndoCursors, nullptr);
  // The first two slots and the last one stand for the range; with no storage made yet, each must
  // read as depth 0.
  for (int i : {0, 1, kCursorSetSlots - 1}) {
    EXPECT_EQ(detail::KeptCursorSet(store, i)[kEditRow].m_nDepth, 0) << i;
    EXPECT_EQ(detail::KeptCopyRow(store, i).m_nDepth, 0) << i;
  }
  // The history is begun by hand here, so the state before it can be looked at first.
  ASSERT_EQ(BeginUndoHistory(store), 1);
  ASSERT_NE(store->m_pUndoCursors, nullptr);
  for (int i = 0; i < kCursorSetSlots; ++i) {
    // Beginning the history fills the current slot with the base's cursors, so only the others can
    // be clear.
    if (i != store->m_aCursorSet.m_Ring.m_nCurrent) {
      EXPECT_EQ(detail::KeptCursorSet(store, i)[kEditRow].m_nDepth, 0) << i;
    }
  }
  for (int i = 0; i < kSnapshotSlots; ++i) {
    // A slot with a copy handle has a row that belongs to that copy; the rest must be clear.
    if (!store->m_aSnapshot.m_ahCopy[i]) {
      EXPECT_EQ(detail::KeptCopyRow(store, i).m_nDepth, 0) << i;
    }
  }

  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 1, 1));
  const ScoreDump before = DumpScore(h);
  SetUndoRecording(store, 1);
  ASSERT_EQ(BeginBlockUndo(store, kScopeSystem), 1);
  EditStaff({0, 0, 1, 0});
  EditStaff({0, 0, 1, 2});
  const ScoreDump after = DumpScore(h);
  SetUndoRecording(store, 1);
  ASSERT_EQ(RecordScopeCopies(store, kScopeSystem), 1);
  EXPECT_EQ(UndoStep(store, &h), kScopeSystem);
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");
  EXPECT_EQ(RedoStep(store, &h), kScopeSystem);
  EXPECT_EQ(DumpDifference(after, DumpScore(h)), "");
  EXPECT_EQ(UndoStep(store, &h), kScopeSystem);
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");
  // The one edit is undone and only the base is left, which cannot be undone.
  EXPECT_EQ(CanUndo(store), 0);
}

// An edit of each scope, undone and redone: the score's bytes are exactly those before and
// after the edit.
struct ScopeCase {
  const char* name;
  int scope;
  ScoreShape shape;
  // A key is part, page, system and staff, in that order.
  StaffKey row0;                 // where the edit is made
  std::vector<StaffKey> edited;  // the staves it changes
  int records;                   // records added to each
};

// Tests are named by the case, not by its bytes.
void PrintTo(const ScopeCase& c, std::ostream* os) { *os << c.name; }

// Each case runs the same test body with its own scope, score shape and edited staves.
class UndoScopes : public UndoHistory, public ::testing::WithParamInterface<ScopeCase> {};

TEST_P(UndoScopes, UndoAndRedoRestoreTheScoreExactly) {
  const ScopeCase& c = GetParam();
  Start(c.shape);
  // An earlier edit, so that undo has a state before this one to go back to.
  EditStaff({0, 0, 0, 0}, 1);
  ASSERT_TRUE(EnterStaff(h, kEditRow, c.row0[0], c.row0[1], c.row0[2], c.row0[3]));
  const ScoreDump before = DumpScore(h);

  SetUndoRecording(store, 1);
  // A whole-score step has no separate beginning call: the same RecordScoreFile is used before and
  // after the edit.
  ASSERT_EQ(c.scope == kScopeScore ? RecordScoreFile(store) : BeginBlockUndo(store, c.scope), 1);
  for (const StaffKey& at : c.edited) EditStaff(at, c.records);
  const ScoreDump after = DumpScore(h);
  // Guards against an edit that changes nothing, with which all the comparisons below would pass
  // without proof.
  ASSERT_NE(DumpDifference(before, after), "");
  SetUndoRecording(store, 1);
  // The end must match the scope: a copy of the one staff, a second file, or copies of the whole
  // system or pair.
  const int ended = c.scope == kScopeScore   ? RecordScoreFile(store)
                    : c.scope == kScopeStaff ? RecordStaffAfter(store)
                                             : RecordScopeCopies(store, c.scope);
  ASSERT_EQ(ended, 1);
  EXPECT_EQ(CanUndo(store), 1);

  EXPECT_EQ(UndoStep(store, &h), c.scope);
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");
  EXPECT_EQ(CanRedo(store), 1);
  EXPECT_EQ(RedoStep(store, &h), c.scope);
  EXPECT_EQ(DumpDifference(after, DumpScore(h)), "");
  EXPECT_EQ(CanRedo(store), 0);
  // Undoing a second time shows that a redo leaves the copies or files in place for the next step.
  EXPECT_EQ(UndoStep(store, &h), c.scope);
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");
}

// The edited staves are mostly not the one row 0 stands on. In the one-system case row 0 is on
// staff 1 while staves 0 and 3 change, so saving only the row's own staff would fail.
INSTANTIATE_TEST_SUITE_P(
    EachScope, UndoScopes,
    ::testing::Values(
        ScopeCase{"OneStaff", kScopeStaff, {.systems = 2, .staves = 3}, {0, 0, 1, 2}, {{0, 0, 1, 2}}, 3},
        ScopeCase{
            "OneSystem", kScopeSystem, {.systems = 2, .staves = 4}, {0, 0, 1, 1}, {{0, 0, 1, 0}, {0, 0, 1, 3}}, 2},
        ScopeCase{"SystemPairAcrossAPage",
                  kScopeSystemPair,
                  {.pages = 2, .systems = 2, .staves = 2},
                  {0, 0, 1, 1},
                  {{0, 0, 1, 1}, {0, 1, 0, 0}},
                  2},
        // Sixty records grow the staff block past its first 1,024 bytes.
        ScopeCase{"WholeScoreWithAGrownBlock",
                  kScopeScore,
                  {.parts = 2, .systems = 2, .staves = 2},
                  {0, 0, 0, 0},
                  {{1, 0, 1, 1}, {0, 0, 0, 1}},
                  60}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UndoHistory, AOneSystemEditRecordsMarkersCopiesAndACursorSet) {
  Start({.staves = 4});
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 2));
  const int first = store->m_nUndoCurrent + 1;
  ASSERT_EQ(BeginBlockUndo(store, kScopeSystem), 1);
  // A marker, one copy for each of the four staves, and a closing marker.
  const std::vector<int16_t> group{128, 512, 512, 512, 512, 128};
  std::vector<int16_t> beginning = group;
  // Only the beginning ends with a cursor set, which gives 7 entries; the end of the edit adds 6.
  beginning.push_back(kUndoCursorSet);
  EXPECT_EQ(Kinds(first, first + 6), beginning);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 2) << "row 0 is put back on its staff";
  SetUndoRecording(store, 1);
  ASSERT_EQ(RecordScopeCopies(store, kScopeSystem), 1);
  EXPECT_EQ(Kinds(first + 7, first + 12), group);
  EXPECT_EQ(store->m_nUndoCurrent, first + 12);
  // Slot 1 holds the base's copy, followed by four copies from before the edit and four from after
  // it.
  EXPECT_EQ(store->m_aSnapshot.m_Ring.m_nCurrent, 1 + 8);
  EXPECT_EQ(store->m_aCursorSet.m_Ring.m_nCurrent, 2);
  // The kept set remembers staff 2, where row 0 stood, although copying walked over all four
  // staves.
  EXPECT_EQ(detail::KeptCursorSet(store, 2)[kEditRow].m_nStaff, 2);
}

TEST_F(UndoHistory, ASystemPairSavesTheNextSystemOrTheSameOneAtTheEnd) {
  Start({.pages = 2, .systems = 2, .staves = 1});
  auto savedSystems = [&] {
    std::vector<StaffKey> saved;
    // Starts at slot 2 because slot 1 belongs to the base. With one staff in each system, each
    // slot stands for one saved system.
    for (int slot = 2; slot <= store->m_aSnapshot.m_Ring.m_nNewest; ++slot) {
      const StoreCursor& r = detail::KeptCopyRow(store, slot);
      saved.push_back({r.m_nPart, r.m_nPage, r.m_nSystem, r.m_nStaff});
    }
    return saved;
  };
  // The last system of page 0: its partner is the first system of page 1.
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 1, 0));
  ASSERT_EQ(BeginBlockUndo(store, kScopeSystemPair), 1);
  EXPECT_EQ(savedSystems(), (std::vector<StaffKey>{{0, 0, 1, 0}, {0, 1, 0, 0}}));
  // Cancelling gives the copies back, so the second list starts at slot 2 again and holds nothing
  // of the first.
  EXPECT_EQ(CancelUndoEntry(store), 1);
  // The last system of the score: no next system, so it is saved twice.
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 1, 1, 0));
  SetUndoRecording(store, 1);
  ASSERT_EQ(BeginBlockUndo(store, kScopeSystemPair), 1);
  EXPECT_EQ(savedSystems(), (std::vector<StaffKey>{{0, 1, 1, 0}, {0, 1, 1, 0}}));
  // Saving walked over the systems, yet row 0 must end up where the user had it.
  EXPECT_EQ(GetPageIndex(h, kEditRow), 1);
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 1);
}

TEST_F(UndoHistory, ANewEditAfterUndoDiscardsWhatCouldBeRedone) {
  Start({.staves = 1});
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  ASSERT_EQ(BeginBlockUndo(store, kScopeStaff), 1);
  EditStaff({0, 0, 0, 0});
  SetUndoRecording(store, 1);
  ASSERT_EQ(RecordStaffAfter(store), 1);
  // The copy made at the end of the edit is the one a redo would need, so its handle shows whether
  // it was freed.
  const MemHandle afterCopy = store->m_aSnapshot.m_ahCopy[store->m_aSnapshot.m_Ring.m_nCurrent];
  ASSERT_EQ(UndoStep(store, &h), kUndoStaffCopy);
  ASSERT_EQ(CanRedo(store), 1);
  SetUndoRecording(store, 1);
  // Beginning a new edit is enough to discard the undone one; no change to the staff is needed.
  ASSERT_EQ(BeginBlockUndo(store, kScopeStaff), 1);
  EXPECT_EQ(CanRedo(store), 0);
  EXPECT_FALSE(MemIsValid(afterCopy)) << "the undone edit's copies are freed";
  EXPECT_EQ(RedoStep(store, &h), 0);
}

TEST_F(UndoHistory, TheEntryThatFillsTheRingDropsTheOldest) {
  // System 0 holds no staff, so each call adds its two markers and nothing else.
  Start({.systems = 2, .staves = 1});
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  // Without staves a system's group is just its two markers, so the entries can be counted without
  // copies filling their own ring first.
  ASSERT_TRUE(DetachStaffBlock(store, h));
  ASSERT_EQ(GetStaffCount(h, kEditRow), 0);
  // The base and 148 entries fill every slot but the one at oldest.
  for (int i = 0; i < 74; ++i) ASSERT_EQ(RecordSystemCopies(store, kUndoOneSystem), 1);
  // The oldest index names the empty slot before the first kept entry, not that entry itself.
  EXPECT_EQ(store->m_nUndoOldest, 0);
  EXPECT_EQ(store->m_aUndoKind[1], kUndoHeaderVersion) << "the base is still kept";
  EXPECT_EQ(store->m_nUndoNewest, 149);
  // One more entry lands on oldest: the base is dropped.
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 1, 0));
  // The entry after 149 wraps to slot 0, where the oldest index stands. That index moves on to 1,
  // and the kind there, the base's, is cleared.
  ASSERT_EQ(PushStaffCopy(store, h->m_aRow[kWalkRow].m_pStaff), 1);
  EXPECT_EQ(store->m_nUndoOldest, 1);
  EXPECT_EQ(store->m_aUndoKind[1], 0);
  EXPECT_EQ(store->m_nUndoNewest, 0);
  EXPECT_EQ(store->m_aUndoKind[0], kUndoStaffCopy);
  EXPECT_EQ(store->m_wStoreFlags & kStoreDroppedOldest, kStoreDroppedOldest);
}

TEST_F(UndoHistory, TheOldestEditIsForgottenWhenTheRingWraps) {
  Start({.staves = 1});
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  const MemHandle baseCopy = store->m_aSnapshot.m_ahCopy[1];
  // states[n] is the score after n edits, so states[0] is the score before the first one.
  std::vector<ScoreDump> states{DumpScore(h)};
  // Each one-staff edit adds three entries; the fiftieth passes the ring's 149.
  for (int edit = 0; edit < 50; ++edit) {
    // An edit takes three entries: the copy before it, the cursor set and the copy after it. Fifty
    // edits and the base make 151 against a room for 149, so the base and the first edit's opening
    // copy are lost.
    SetUndoRecording(store, 1);
    ASSERT_EQ(BeginBlockUndo(store, kScopeStaff), 1);
    EditStaff({0, 0, 0, 0}, 1);
    SetUndoRecording(store, 1);
    ASSERT_EQ(RecordStaffAfter(store), 1);
    states.push_back(DumpScore(h));
  }
  EXPECT_FALSE(MemIsValid(baseCopy)) << "the copy of the dropped base is freed";
  // Undoing the edit numbered edit + 1 brings back states[edit], so 49 steps lead down to the
  // state after the first edit.
  for (int edit = 49; edit >= 1; --edit) {
    ASSERT_EQ(UndoStep(store, &h), kUndoStaffCopy) << "edit " << edit;
    ASSERT_EQ(DumpDifference(states[size_t(edit)], DumpScore(h)), "") << "edit " << edit;
  }
  EXPECT_EQ(UndoStep(store, &h), 0) << "the first edit lost its beginning";
  EXPECT_EQ(DumpDifference(states[1], DumpScore(h)), "");
}

TEST_F(UndoHistory, TheOldestWholeScoreStepsAreForgottenWithTheirFiles) {
  Start({.systems = 2, .staves = 2});
  std::vector<ScoreDump> states{DumpScore(h)};
  for (int edit = 0; edit < 10; ++edit) {
    ASSERT_EQ(RecordScoreFile(store), 1) << edit;
    EditStaff({0, 0, edit % 2, 1}, 1);
    ASSERT_EQ(RecordScoreFile(store), 1) << edit;
    states.push_back(DumpScore(h));
    // Checked after each edit, because old files must be deleted while the history runs and not
    // only at its end.
    EXPECT_LE(files.files.size(), size_t(kScoreFileSlots)) << edit;
  }
  int undone = 0;
  // Ends at the first answer of another kind, which here is the 0 of a history with nothing left
  // to undo.
  while (UndoStep(store, &h) == kUndoScoreFile) {
    ++undone;
    ASSERT_EQ(DumpDifference(states[size_t(10 - undone)], DumpScore(h)), "") << undone;
  }
  // Sixteen file slots: the oldest pairs were dropped to make room, and the first kept pair
  // is the base of the history, which is never undone.
  EXPECT_EQ(undone, 6);
  // Ten edits are numbered 1 to 10. The files of edits 4 to 10 are left; edit 4 now serves as the
  // base, and undoing 10 down to 5 ends at states[4].
  EXPECT_EQ(DumpDifference(states[4], DumpScore(h)), "");
}

TEST_F(UndoHistory, CancellingTheBeginningOfAnEditLeavesTheHistoryAsItWas) {
  Start({.systems = 2, .staves = 3});
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 1));
  const size_t blocks = MemLiveBlocks();
  // A plain copy of the members, used only to compare ring indices later; the handles in it still
  // belong to the store.
  const CScoreStore saved = *store;
  for (int scope : {kScopeStaff, kScopeSystem, kScopeSystemPair}) {
    SetUndoRecording(store, 1);
    ASSERT_EQ(BeginBlockUndo(store, scope), 1) << scope;
    ASSERT_EQ(CancelUndoEntry(store), 1) << scope;
    // The staff copies made by the cancelled beginning must be freed, not merely left out of the
    // ring.
    EXPECT_EQ(MemLiveBlocks(), blocks) << scope;
    EXPECT_EQ(store->m_nUndoCurrent, saved.m_nUndoCurrent);
    EXPECT_EQ(store->m_nUndoNewest, saved.m_nUndoNewest);
    EXPECT_EQ(store->m_aSnapshot.m_Ring.m_nNewest, saved.m_aSnapshot.m_Ring.m_nNewest);
    EXPECT_EQ(store->m_aCursorSet.m_Ring.m_nNewest, saved.m_aCursorSet.m_Ring.m_nNewest);
  }
  ASSERT_EQ(RecordScoreFile(store), 1);
  ASSERT_EQ(CancelUndoEntry(store), 1);
  // The cancelled file is deleted, and the base's two stay.
  EXPECT_EQ(files.files.size(), 2u);
  EXPECT_EQ(store->m_aScoreFile.m_Ring.m_nNewest, saved.m_aScoreFile.m_Ring.m_nNewest);
  EXPECT_EQ(CancelUndoEntry(store), 0) << "the base is never taken back";
}

TEST_F(UndoHistory, RunningOutOfMemoryWhileRecordingKeepsNoHalfGroup) {
  Start({.systems = 2, .staves = 4});
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 1, 3));
  const size_t blocks = MemLiveBlocks();
  const int newest = store->m_nUndoNewest;
  const int copies = store->m_aSnapshot.m_Ring.m_nNewest;
  // Two copies succeed before the failure, so the history has to take back a marker and two copies
  // already recorded.
  MemFailAfter(2);  // the third staff copy of the system fails
  SetUndoRecording(store, 1);
  EXPECT_EQ(BeginBlockUndo(store, kScopeSystem), 0);
  MemFailAfter(-1);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Can't allocate memory for score header buffer"}));
  EXPECT_EQ(MemLiveBlocks(), blocks);
  EXPECT_EQ(store->m_nUndoNewest, newest);
  // The slot after the newest must be cleared too, or a half group would stay behind in the ring.
  EXPECT_EQ(store->m_aUndoKind[(newest + 1) % kUndoEntries], 0);
  EXPECT_EQ(store->m_aSnapshot.m_Ring.m_nNewest, copies);
  // The row is put back on its staff also when copying stops midway.
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 1);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 3);

  // The same at the end of an edit: the edit keeps its beginning and can still be undone.
  const ScoreDump before = DumpScore(h);
  ASSERT_EQ(BeginBlockUndo(store, kScopeSystem), 1);
  EditStaff({0, 0, 1, 0});
  const int begun = store->m_nUndoNewest;
  // One end copy succeeds and the second fails, so again a started group has to be removed.
  MemFailAfter(1);
  SetUndoRecording(store, 1);
  EXPECT_EQ(RecordScopeCopies(store, kScopeSystem), 0);
  MemFailAfter(-1);
  EXPECT_EQ(store->m_nUndoNewest, begun);
  // The last entry is the cursor set that closes the beginning, so nothing of the failed end is
  // left.
  EXPECT_EQ(store->m_aUndoKind[begun], kUndoCursorSet);
  // With no end recorded the step reports the cursor set as its kind, not the system, but the
  // score still goes back to its state before the edit.
  EXPECT_EQ(UndoStep(store, &h), kUndoCursorSet);
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");
}

TEST_F(UndoHistory, UndoingAnEditWhoseEndWasNotRecordedAlsoUndoesTheEditBefore) {
  Start({.staves = 2});
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 1));
  const ScoreDump start = DumpScore(h);
  ASSERT_EQ(BeginBlockUndo(store, kScopeStaff), 1);
  EditStaff({0, 0, 0, 1});
  SetUndoRecording(store, 1);
  ASSERT_EQ(RecordStaffAfter(store), 1);
  // The second edit begins (and changes its staff) but its end is never recorded.
  SetUndoRecording(store, 1);
  ASSERT_EQ(BeginBlockUndo(store, kScopeStaff), 1);
  EditStaff({0, 0, 0, 1});
  // The history stands on the cursor set of the second beginning. One step from there brings back
  // the state before the first edit, so both edits are undone together.
  EXPECT_EQ(UndoStep(store, &h), kUndoCursorSet);
  EXPECT_EQ(DumpDifference(start, DumpScore(h)), "");
  EXPECT_EQ(CanUndo(store), 0);
}

TEST_F(UndoHistory, AWholeScoreStepThatCannotReadItsFileChangesNothing) {
  Start({.systems = 2, .staves = 2});
  ASSERT_EQ(RecordScoreFile(store), 1);
  EditStaff({0, 0, 1, 1}, 5);
  ASSERT_EQ(RecordScoreFile(store), 1);
  const ScoreDump after = DumpScore(h);
  // Keeps the ring indices from before the failures, to show that a failed step moves none of
  // them.
  const CScoreStore rings = *store;
  auto expectUnchanged = [&](const char* how) {
    EXPECT_EQ(DumpDifference(after, DumpScore(h)), "") << how;
    EXPECT_EQ(store->m_nUndoCurrent, rings.m_nUndoCurrent) << how;
    EXPECT_EQ(store->m_aScoreFile.m_Ring.m_nCurrent, rings.m_aScoreFile.m_Ring.m_nCurrent) << how;
    EXPECT_EQ(CanUndo(store), 1) << how;
  };
  files.failReads = true;
  EXPECT_EQ(UndoStep(store, &h), 0);
  expectUnchanged("unreadable");
  files.failReads = false;
  // The read now succeeds but delivers too little, which must be refused just as a failed read is.
  files.shortReads = 1;
  EXPECT_EQ(UndoStep(store, &h), 0);
  expectUnchanged("short");
  // Each failed step shows one message.
  EXPECT_EQ(Shown().size(), 2u);
  EXPECT_EQ(ui.Messages()[0].text, LoadString(kStrUndoReadFailed));

  files.shortReads = 0;
  // The same step works once the file can be read, so the failures used up neither the entry nor
  // the file.
  ASSERT_EQ(UndoStep(store, &h), kUndoScoreFile);
  files.failReads = true;
  EXPECT_EQ(RedoStep(store, &h), 0);
  EXPECT_EQ(CanRedo(store), 1) << "a failed redo keeps the step";
  files.failReads = false;
  EXPECT_EQ(RedoStep(store, &h), kUndoScoreFile);
  EXPECT_EQ(DumpDifference(after, DumpScore(h)), "");
}

TEST_F(UndoHistory, AGroupWithoutItsBeginningIsOnlyWalkedBack) {
  Start({.systems = 2, .staves = 2});
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 1, 0));
  const ScoreDump start = DumpScore(h);
  ASSERT_EQ(BeginBlockUndo(store, kScopeStaff), 1);
  EditStaff({0, 0, 1, 0});
  SetUndoRecording(store, 1);
  ASSERT_EQ(RecordStaffAfter(store), 1);
  const ScoreDump edited = DumpScore(h);
  // These copies hold the state after the first edit, and no copies from before them belong to
  // their group.
  ASSERT_EQ(RecordScopeCopies(store, kScopeSystem), 1);  // an end without a beginning
  // The step still reports a system and moves the history back over the group, so the entries
  // before it can be reached.
  EXPECT_EQ(UndoStep(store, &h), kUndoOneSystem);
  EXPECT_EQ(DumpDifference(edited, DumpScore(h)), "") << "nothing to restore";
  EXPECT_EQ(UndoStep(store, &h), kUndoStaffCopy) << "the edit before is still within reach";
  EXPECT_EQ(DumpDifference(start, DumpScore(h)), "");
}

TEST_F(UndoHistory, WithoutUndoFilesWholeScoreStepsAreNotRecorded) {
  Start({.staves = 1});
  // Set only after Start, so the two files of the base exist and just the new step fails.
  files.failWrites = true;
  const int newest = store->m_nUndoNewest;
  EXPECT_EQ(RecordScoreFile(store), 0);
  EXPECT_EQ(store->m_nUndoNewest, newest);
  // Still at the second of the base's files, so the failed write took no slot.
  EXPECT_EQ(store->m_aScoreFile.m_Ring.m_nNewest, 2);
}

TEST_F(UndoHistory, DetachingAStaffMakesRoomInAFullCopyRing) {
  Start({.staves = 2});
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 1));
  const MemHandle baseCopy = store->m_aSnapshot.m_ahCopy[1];
  // One short of the number of slots, because the base already holds one copy.
  for (int i = 0; i < kSnapshotSlots - 1; ++i) ASSERT_EQ(PushStaffCopy(store, h->m_aRow[kEditRow].m_pStaff), 1);
  // A reference, so the checks after detaching read the indices as they are then.
  const RingIndices& copies = store->m_aSnapshot.m_Ring;
  // For the ring of copies, equal oldest and current indices mean full; the test proves nothing
  // unless this state is reached.
  ASSERT_EQ(copies.m_nOldest, copies.m_nCurrent) << "every slot holds a copy";
  ASSERT_TRUE(DetachStaffBlock(store, h));
  EXPECT_NE(copies.m_nOldest, copies.m_nCurrent);
  EXPECT_FALSE(MemIsValid(baseCopy)) << "the oldest copy made room";
}

TEST_F(UndoHistory, TheMidiSequenceFollowsEveryRestore) {
  Start({.systems = 2, .staves = 2});
  RecordingBridge bridge;
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 1, 1));
  ASSERT_EQ(BeginBlockUndo(store, kScopeStaff), 1);
  EditStaff({0, 0, 1, 1});
  SetUndoRecording(store, 1);
  ASSERT_EQ(RecordStaffAfter(store), 1);
  SetUndoRecording(store, 1);
  ASSERT_EQ(BeginBlockUndo(store, kScopeSystem), 1);
  EditStaff({0, 0, 1, 0});
  SetUndoRecording(store, 1);
  ASSERT_EQ(RecordScopeCopies(store, kScopeSystem), 1);
  ASSERT_EQ(RecordScoreFile(store), 1);
  EditStaff({0, 0, 0, 0});
  ASSERT_EQ(RecordScoreFile(store), 1);
  // Drops what the edits and their recording reported, so that only the four steps below are
  // compared.
  bridge.calls.clear();
  ASSERT_EQ(UndoStep(store, &h), kUndoScoreFile);
  ASSERT_EQ(UndoStep(store, &h), kUndoOneSystem);
  ASSERT_EQ(UndoStep(store, &h), kUndoStaffCopy);
  ASSERT_EQ(RedoStep(store, &h), kUndoStaffCopy);
  // Whole-score and system steps rebuild the MIDI of the whole score, while a one-staff step
  // updates just that staff, on redo as on undo. Four steps give four calls, in order.
  EXPECT_EQ(bridge.calls,
            (std::vector<std::string>{"RebuildScoreMidi row=3 progress=256", "RebuildScoreMidi row=3 progress=256",
                                      "UpdateMidiForStaff 0/0/1/1", "UpdateMidiForStaff 0/0/1/1"}));
}

// Undo and Redo of a system step on a score whose measure numbers are stale (every barline
// holds 99): the restored system keeps the numbers its copies bring back, and the systems after
// it are numbered again only when the step changed how many measures lie before them.
struct NumberingCase {
  const char* name;
  bool addsMeasure;  // the edit adds a barline and a chord to system 1, else two dynamics
  std::vector<int> undoneLater, redoneLater;  // the numbers of system 2's barline afterwards
};

void PrintTo(const NumberingCase& c, std::ostream* os) { *os << c.name; }

class UndoNumbering : public UndoHistory, public ::testing::WithParamInterface<NumberingCase> {
 protected:
  std::vector<int> Numbers(int system, int staff) {
    std::vector<int> n;
    // EXPECT and not ASSERT, because an ASSERT needs a function that returns nothing.
    EXPECT_TRUE(EnterStaff(h, kWalkRow, 0, 0, system, staff));
    for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow))
      if (GetKindOfTag(r) == SK_BARLINE) n.push_back(RecI16(r, kBarlineMeasureOffset));
    // The walk row is taken off the staff again, so a later step finds it on the header.
    LeaveToHeader(h, kWalkRow);
    return n;
  }
};

TEST_P(UndoNumbering, ASystemStepLeavesTheNumbersItDidNotChange) {
  const NumberingCase& c = GetParam();
  Start({.systems = 3, .staves = 2});
  for (int system = 0; system < 3; ++system)
    for (int staff = 0; staff < 2; ++staff) {
      ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, system, staff));
      StaffBuilder b(h, kWalkRow);
      b.Append(SK_CLEF, 40, 20);
      b.Column(80, 1);
      b.Stem(80, 4, 0x18);
      b.Note(130);
      // 99 is wrong for each barline, so any barline that was numbered again can be told from one
      // that was left alone.
      SetRecI16(b.At(b.Barline(120)), kBarlineMeasureOffset, 99);
      b.Column(160, 1);
      b.Stem(160, 4, 0x18);
      b.Note(130);
      LeaveToHeader(h, kWalkRow);
    }
  EditStaff({0, 0, 0, 0}, 1);  // a state before the step, for Undo to go back to
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 1, 0));
  const ScoreDump before = DumpScore(h);

  SetUndoRecording(store, 1);
  ASSERT_EQ(BeginBlockUndo(store, kScopeSystem), 1);
  for (int staff = 0; staff < 2; ++staff) {
    // Plain records change the bytes of the staff but not the number of measures.
    if (!c.addsMeasure) {
      EditStaff({0, 0, 1, staff});
      continue;
    }
    ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 1, staff));
    StaffBuilder b(h, kWalkRow);
    // The added barline is stale too, so after a redo system 1 shows 99 twice if its copies are
    // left as they were.
    SetRecI16(b.At(b.Barline(200)), kBarlineMeasureOffset, 99);
    b.Column(240, 1);
    b.Stem(240, 4, 0x18);
    b.Note(130);
    LeaveToHeader(h, kWalkRow);
  }
  const ScoreDump after = DumpScore(h);
  SetUndoRecording(store, 1);
  // The end copies are taken with the stale numbers in them, which is what a redo has to bring
  // back.
  ASSERT_EQ(RecordScopeCopies(store, kScopeSystem), 1);

  ASSERT_EQ(UndoStep(store, &h), kUndoOneSystem);
  for (int staff = 0; staff < 2; ++staff) {
    // System 0 lies before the step and keeps its stale number in both cases.
    EXPECT_EQ(Numbers(0, staff), std::vector<int>{99}) << staff;
    EXPECT_EQ(Numbers(1, staff), std::vector<int>{99}) << staff;
    EXPECT_EQ(Numbers(2, staff), c.undoneLater) << staff;
  }
  // Full equality can hold only when the measure count stayed the same; in the other case system 2
  // now holds 6 where the earlier dump has 99.
  if (!c.addsMeasure) {
    EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");
  }

  ASSERT_EQ(RedoStep(store, &h), kUndoOneSystem);
  for (int staff = 0; staff < 2; ++staff) {
    EXPECT_EQ(Numbers(0, staff), std::vector<int>{99}) << staff;
    // The redone system shows the numbers from its copies, two barlines or one, and not freshly
    // counted ones.
    EXPECT_EQ(Numbers(1, staff), (c.addsMeasure ? std::vector<int>{99, 99} : std::vector<int>{99})) << staff;
    EXPECT_EQ(Numbers(2, staff), c.redoneLater) << staff;
  }
  if (!c.addsMeasure) {
    EXPECT_EQ(DumpDifference(after, DumpScore(h)), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, UndoNumbering,
    ::testing::Values(NumberingCase{"SameMeasureCount", false, {99}, {99}},
                      // Systems 0 and 1 count 2 and 2 measures (3 with the added one): the
                      // barline of system 2 closes measure 6, or 7 after the edit.
                      NumberingCase{"OneMeasureMore", true, {6}, {7}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UndoHistory, DestroyingTheStoreFreesCopiesAndFiles) {
  Start({.systems = 2, .staves = 2});
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 1, 0));
  // The edit is left without an end, so the store is destroyed while it holds the copies of a
  // group that was only begun.
  ASSERT_EQ(BeginBlockUndo(store, kScopeSystem), 1);
  ASSERT_EQ(RecordScoreFile(store), 1);
  // The two files of the base and the one just written.
  EXPECT_EQ(files.files.size(), 3u);
  // TearDown checks that every block and file is gone.
}

}  // namespace
}  // namespace vuvoze::test
