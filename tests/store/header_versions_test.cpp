// Score-header versions: structure edits committed as versions, their undo and redo, the
// ring of eight, staff blocks shared between versions, and the rows after an edit.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "platform/core/resources.h"
#include "store/score_dump.h"
#include "store/undo_test.h"

namespace vuvoze::test {
namespace {

using Change = std::function<void(CScoreStore*, ScoreHeader* work)>;

// A structure edit as the score document makes one: a work copy built from the live
// version, changed, committed as a new version and laid out into it (the work copy's parts
// copied over stand in for the re-pagination). The new live header, or null.
ScoreHeader* StructureEdit(CScoreStore* store, const Change& change) {
  ScoreHeader* work = CreateWorkHeader(store);
  if (!work || !BuildWorkHeader(store) || !RepositionWorkRows(store)) return nullptr;
  change(store, work);
  ScoreHeader* live = CommitHeaderVersion(store);
  if (!live || !CopyWorkHeaderFields(store)) return nullptr;
  for (int p = 0; p < GetPartCount(work); ++p) {
    LeaveToHeader(work, kWalkRow);
    if (!GoToPart(work, kWalkRow, p) || !CopyPartWithPages(store, live, p == 0 ? 0 : 1, work)) return nullptr;
  }
  FreeWorkHeader(store);
  RepositionAfterCommit(store);
  return live;
}

void NoChange(CScoreStore*, ScoreHeader*) {}

// Removes system `s` of page 0 from the work copy.
Change RemoveSystemOf(int s) {
  return [s](CScoreStore* store, ScoreHeader* work) {
    ASSERT_TRUE(EnterStaff(work, kEditRow, 0, 0, s, 0));
    ASSERT_TRUE(RemoveSystem(store, work));
  };
}

int KeptVersions(const CScoreStore* store) {
  int n = 0;
  for (int slot = 0; slot < kHeaderVersions; ++slot) n += store->m_aHeader[slot].m_pHeader != nullptr;
  return n;
}

using HeaderVersions = UndoTest;

TEST_F(HeaderVersions, UndoAndRedoOfAStructureEditRestoreStructureAndStaves) {
  Start({.systems = 3, .staves = 2});
  h->m_nMeasureOffset = 4;
  h->m_nTempo = 90;
  const ScoreDump before = DumpScore(h);
  ScoreHeader* edited = StructureEdit(store, RemoveSystemOf(1));
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(GetCurrentScoreHeader(store), edited);
  EXPECT_EQ(edited->m_nMeasureOffset, 4);
  EXPECT_EQ(edited->m_nTempo, 90);
  ASSERT_TRUE(EnterStaff(edited, kEditRow, 0, 0, 0, 0));
  EXPECT_EQ(GetSystemCount(edited, kEditRow), 2);
  // A change to a staff that both versions share, made after the commit.
  ASSERT_EQ(AppendRecords(edited, kEditRow, SK_DYNAMIC, 3, 200, 30), 3);
  const ScoreDump after = DumpScore(edited);

  ScoreHeader* live = edited;
  EXPECT_EQ(CanUndo(store), 1);
  ASSERT_EQ(UndoStep(store, &live), kUndoHeaderVersion);
  EXPECT_EQ(live, h);
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "") << "the shared staff came back from the version file";
  EXPECT_EQ(GetCursorDepth(h, kEditRow), kDepthStaff);
  ASSERT_EQ(RedoStep(store, &live), kUndoHeaderVersion);
  EXPECT_EQ(live, edited);
  EXPECT_EQ(DumpDifference(after, DumpScore(edited)), "");
}

TEST_F(HeaderVersions, AStructureEditInsideAWholeScoreStepIsUndoneWithIt) {
  Start({.systems = 3, .staves = 2});
  const ScoreDump before = DumpScore(h);
  ASSERT_EQ(RecordScoreFile(store), 1);
  ScoreHeader* edited = StructureEdit(store, RemoveSystemOf(2));
  ASSERT_NE(edited, nullptr);
  EditStaff({0, 0, 0, 1}, 3);
  ASSERT_EQ(RecordScoreFile(store), 1);
  const ScoreDump after = DumpScore(edited);
  ScoreHeader* live = edited;
  ASSERT_EQ(UndoStep(store, &live), kUndoScoreFile);
  EXPECT_EQ(live, h);
  EXPECT_EQ(GetCurrentScoreHeader(store), h);
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");
  EXPECT_EQ(CanUndo(store), 0) << "the version change went with the pair";
  ASSERT_EQ(RedoStep(store, &live), kUndoScoreFile);
  EXPECT_EQ(live, edited);
  EXPECT_EQ(DumpDifference(after, DumpScore(edited)), "");
}

TEST_F(HeaderVersions, NineStructureEditsKeepEightVersions) {
  Start({.systems = 2, .staves = 1});
  std::vector<ScoreHeader*> versions{h};
  for (int edit = 0; edit < 9; ++edit) {
    ScoreHeader* v = StructureEdit(store, NoChange);
    ASSERT_NE(v, nullptr) << edit;
    versions.push_back(v);
  }
  EXPECT_EQ(KeptVersions(store), 8);
  ScoreHeader* live = versions.back();
  for (int back = 1; back <= 7; ++back) {
    ASSERT_EQ(UndoStep(store, &live), kUndoHeaderVersion) << back;
    EXPECT_EQ(live, versions[versions.size() - 1 - size_t(back)]);
  }
  EXPECT_EQ(UndoStep(store, &live), 0) << "the two oldest versions are gone";
  EXPECT_EQ(live, versions[2]);
}

TEST_F(HeaderVersions, ASharedStaffBlockIsFreedOnlyWithTheLastVersionHoldingIt) {
  Start({.staves = 2});
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 1));
  const MemHandle shared = h->m_aRow[kEditRow].m_hStaff;
  ASSERT_NE(StructureEdit(store, NoChange), nullptr);
  ScoreHeader* live = StructureEdit(store, NoChange);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(CountStaffBlockUsers(store, shared), 3);
  // The oldest entries name the two earlier versions.
  EXPECT_EQ(DropOldestUndoEntry(store), kUndoHeaderVersion);
  EXPECT_TRUE(MemIsValid(shared));
  EXPECT_EQ(CountStaffBlockUsers(store, shared), 2);
  EXPECT_EQ(DropOldestUndoEntry(store), kUndoHeaderVersion);
  EXPECT_TRUE(MemIsValid(shared));
  EXPECT_EQ(CountStaffBlockUsers(store, shared), 1);
  EXPECT_EQ(KeptVersions(store), 1);
  ASSERT_TRUE(EnterStaff(live, kEditRow, 0, 0, 0, 1));
  EXPECT_EQ(live->m_aRow[kEditRow].m_hStaff, shared);
  EXPECT_EQ(ReleaseStaffBlock(store, live), 1);
  EXPECT_FALSE(MemIsValid(shared));
  EXPECT_EQ(GetStaffCount(live, kEditRow), 1);
}

// Releasing row 0's part, page or system: its blocks and everything below go, the later
// items close up, row 0 and the rows that stood inside it go up to the parent, and a row
// elsewhere stays.
TEST_F(HeaderVersions, ReleasingAPartPageOrSystemFreesItsBlocksAndClosesTheGap) {
  struct Case {
    const char* level;
    ScoreShape shape;
    StaffKey inside;     // a staff of the released item (row 2 stands there)
    StaffKey elsewhere;  // a staff before it (row 1 stands there)
    int depth;           // row 0's depth when released
    int (*release)(CScoreStore*, ScoreHeader*);
    int parentDepth;
    size_t blocks;  // freed: the item and what lies below it, one staff
  };
  const Case cases[] = {
      {"part", {.parts = 3}, {1, 0, 0, 0}, {0, 0, 0, 0}, kDepthPart, FreePartBlocks, kDepthHeader, 4},
      {"page", {.pages = 3}, {0, 1, 0, 0}, {0, 0, 0, 0}, kDepthPage, FreePageBlocks, kDepthPart, 3},
      {"system", {.systems = 3}, {0, 0, 1, 0}, {0, 0, 0, 0}, kDepthStaff, FreeSystemBlocks, kDepthPage, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Start(c.shape);
    // The handles of the three items of the level, in order.
    auto items = [&] {
      std::vector<MemHandle> out;
      for (int i = 0; i < 3; ++i) {
        StaffKey at = c.inside;
        at[c.depth == kDepthPart ? 0 : c.depth == kDepthPage ? 1 : 2] = i;
        if (!EnterStaff(h, kWalkRow, at[0], at[1], at[2], at[3])) break;
        const StoreCursor& w = h->m_aRow[kWalkRow];
        out.push_back(c.depth == kDepthPart ? w.m_hPart : c.depth == kDepthPage ? w.m_hPage : w.m_hSystem);
      }
      LeaveToHeader(h, kWalkRow);
      return out;
    };
    const std::vector<MemHandle> before = items();
    ASSERT_EQ(before.size(), 3u);
    // Asked at another depth than its own, the release refuses.
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    if (c.depth != kDepthStaff) {
      EXPECT_EQ(c.release(store, h), 0);
    }
    EXPECT_EQ(c.release(nullptr, h), 0);

    // Row 0 goes down to the released item (a system may also be released from its staff).
    const StaffKey& in = c.inside;
    ASSERT_TRUE(LeaveToHeader(h, kEditRow) && GoToPart(h, kEditRow, in[0]));
    if (c.depth > kDepthPart) {
      ASSERT_TRUE(GoToPage(h, kEditRow, in[1]));
    }
    if (c.depth > kDepthPage) {
      ASSERT_TRUE(GoToSystem(h, kEditRow, in[2]) && GoToStaff(h, kEditRow, in[3]));
    }
    ASSERT_EQ(h->m_aRow[kEditRow].m_nDepth, c.depth);
    ASSERT_TRUE(EnterStaff(h, 2, c.inside[0], c.inside[1], c.inside[2], c.inside[3]));
    ASSERT_TRUE(EnterStaff(h, 1, c.elsewhere[0], c.elsewhere[1], c.elsewhere[2], c.elsewhere[3]));
    const size_t live = MemLiveBlocks();
    ASSERT_EQ(c.release(store, h), 1);
    EXPECT_EQ(MemLiveBlocks(), live - c.blocks);
    EXPECT_EQ(h->m_aRow[kEditRow].m_nDepth, c.parentDepth);
    EXPECT_EQ(h->m_aRow[2].m_nDepth, c.parentDepth);
    EXPECT_EQ(h->m_aRow[1].m_nDepth, kDepthStaff);
    EXPECT_EQ(items(), (std::vector<MemHandle>{before[0], before[2]}));
  }
}

TEST_F(HeaderVersions, AFailedLayOutIsRolledBackAndForgotten) {
  Start({.systems = 2, .staves = 2});
  const ScoreDump before = DumpScore(h);
  const size_t blocks = MemLiveBlocks();
  ScoreHeader* live = StructureEdit(store, RemoveSystemOf(0));
  ASSERT_NE(live, nullptr);
  ASSERT_EQ(UndoStep(store, &live), kUndoHeaderVersion);
  ASSERT_EQ(DropNewestUndoEntry(store), 1);
  EXPECT_EQ(live, h);
  EXPECT_EQ(CanRedo(store), 0);
  EXPECT_EQ(KeptVersions(store), 1);
  EXPECT_EQ(MemLiveBlocks(), blocks) << "the failed version's blocks are freed";
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");
}

TEST_F(HeaderVersions, AVersionThatCannotBeReadIsNotEntered) {
  Start({.systems = 2, .staves = 2});
  ScoreHeader* edited = StructureEdit(store, RemoveSystemOf(1));
  ASSERT_NE(edited, nullptr);
  const ScoreDump after = DumpScore(edited);
  const int current = store->m_nUndoCurrent;
  ScoreHeader* live = edited;
  for (int shortBy : {0, 1}) {
    files.failReads = shortBy == 0;
    files.shortReads = shortBy;
    EXPECT_EQ(UndoStep(store, &live), 0);
    EXPECT_EQ(live, edited);
    EXPECT_EQ(GetCurrentScoreHeader(store), edited);
    EXPECT_EQ(store->m_nUndoCurrent, current);
    EXPECT_EQ(DumpDifference(after, DumpScore(edited)), "");
  }
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[0], LoadString(kStrUndoReadFailed));
  files.failReads = false;
  files.shortReads = 0;
  EXPECT_EQ(UndoStep(store, &live), kUndoHeaderVersion);
  EXPECT_EQ(live, h);
}

TEST_F(HeaderVersions, RowsFollowTheStaffTheyStoodOn) {
  Start({.systems = 2, .staves = 3});
  // The editing row keeps its place while the work copy is built, and the work copy's rows
  // stand on the same staff.
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 1, 2));
  ScoreHeader* work = CreateWorkHeader(store);
  ASSERT_TRUE(BuildWorkHeader(store));
  ASSERT_TRUE(RepositionWorkRows(store));
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 1);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 2);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(GetSystemIndex(work, r), 1) << r;
    EXPECT_EQ(GetStaffIndex(work, r), 2) << r;
    EXPECT_EQ(work->m_aRow[r].m_hStaff, h->m_aRow[kEditRow].m_hStaff) << r;
  }
  FreeWorkHeader(store);

  // The staff row 0 stood on is removed: the rows go to the next surviving staff.
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 1));
  const MemHandle next = [&] {
    EnterStaff(h, kWalkRow, 0, 0, 0, 2);
    return h->m_aRow[kWalkRow].m_hStaff;
  }();
  ScoreHeader* live = StructureEdit(store, [](CScoreStore* s, ScoreHeader* w) {
    ASSERT_TRUE(EnterStaff(w, kEditRow, 0, 0, 0, 1));
    ASSERT_TRUE(DetachStaffBlock(s, w));
  });
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(GetStaffIndex(live, kEditRow), 1);
  EXPECT_EQ(live->m_aRow[kEditRow].m_hStaff, next);
  EXPECT_EQ(GetStaffIndex(live, 2), 1);

  // Removing the score's last staff: nothing follows it, so the first shared staff is taken.
  ASSERT_TRUE(EnterStaff(live, kEditRow, 0, 0, 1, 2));
  ScoreHeader* last = StructureEdit(store, [](CScoreStore* s, ScoreHeader* w) {
    ASSERT_TRUE(EnterStaff(w, kEditRow, 0, 0, 1, 2));
    ASSERT_TRUE(DetachStaffBlock(s, w));
  });
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(GetSystemIndex(last, kEditRow), 0);
  EXPECT_EQ(GetStaffIndex(last, kEditRow), 0);
}

TEST_F(HeaderVersions, FreeingAnAbandonedWorkCopyFreesTheStavesOnlyItHeld) {
  Start({.staves = 1});
  const size_t blocks = MemLiveBlocks();
  ScoreHeader* work = CreateWorkHeader(store);
  ASSERT_TRUE(BuildWorkHeader(store));
  ASSERT_TRUE(EnterStaff(work, kEditRow, 0, 0, 0, 0));
  ASSERT_TRUE(InsertSystem(store, work, 1, Rect16(0, 700, 2000, 740)));
  ASSERT_TRUE(CreateStaffBlocks(work));
  ASSERT_EQ(GetStaffCount(work, kEditRow), 1) << "the new system got a staff of its own";
  FreeWorkHeader(store);
  EXPECT_EQ(GetWorkScoreHeader(store), nullptr);
  EXPECT_EQ(MemLiveBlocks(), blocks);
}

TEST_F(HeaderVersions, HeaderFieldsAndTheTempoCurveAreCopied) {
  Start({.staves = 1});
  std::strcpy(h->m_szTitle, "Title");
  std::strcpy(h->m_szComposer, "Composer");
  h->m_nTempoNote = 4;
  ASSERT_TRUE(DuplicateGlobalBlock(&h->m_hTempoCurve, &h->m_pTempoCurve, 0, "curve", 6));
  h->m_nTempoCurveSize = 6;
  ScoreHeader* work = CreateWorkHeader(store);
  ASSERT_EQ(CopyScoreHeaderFields(work, h), 1);
  EXPECT_STREQ(work->m_szTitle, "Title");
  EXPECT_STREQ(work->m_szComposer, "Composer");
  EXPECT_EQ(work->m_nTempoNote, 4);
  EXPECT_EQ(work->m_nTempoCurveSize, 6);
  ASSERT_NE(work->m_hTempoCurve, h->m_hTempoCurve) << "a duplicate, not a share";
  EXPECT_STREQ(static_cast<const char*>(work->m_pTempoCurve), "curve");
  FreeTempoBlock(h);
  EXPECT_EQ(h->m_nTempoCurveSize, 0);
  FreeWorkHeader(store);
  EXPECT_EQ(CopyScoreHeaderFields(nullptr, h), 0);
}

}  // namespace
}  // namespace vuvoze::test
