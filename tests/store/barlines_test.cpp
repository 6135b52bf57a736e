// Barlines across a system: insertion with the joining of connected staves, retyping,
// deletion, the barline pass, sequence times and the staff lookups beside them.

#include <gtest/gtest.h>

#include "store/memory_undo_files.h"
#include "store/score_dump.h"
#include "store/score_ops_test.h"

namespace vuvoze::test {
namespace {

// Checks how a barline placed on one staff spreads over the staves of its system, and how later
// passes merge, align and renumber such barlines. The barline calls work from row 0, while the
// helpers read staff by staff through the walk row, so checking does not disturb the place being
// edited. Edges and numbers come straight from the records, refused edits are proved by comparing
// dumps of the score, and calls to the sequence are counted in the recording midi object. Further
// tests cover measure times, neighbouring offsets, staff lines over several systems, and undo.
class Barlines : public ScoreOpsTest {
 protected:
  // Three staves 40 high, 100 apart, each beginning with a clef at x 60; row 0 on the first.
  void SetUp() override {
    ScoreOpsTest::SetUp();
    Begin({.staves = 3});
  }
  void Begin(const ScoreShape& shape) {
    Start(shape);
    for (int page = 0; page < shape.pages; ++page)
      for (int t = 0; t < shape.staves; ++t) {
        Enter(t, 0, page, kWalkRow);
        StaffBuilder(h, kWalkRow).Append(SK_CLEF, 60, 20);
      }
  }
  StaffList* List() { return GetStaffList(h, kEditRow); }
  // The barline offsets of staff t of system 0.
  std::vector<int> BarlinesOf(int t) {
    // Leaves the walk row on staff t. Numbers, Edges and several tests rely on that, since they
    // turn the offsets into records through the same row.
    Enter(t, 0, 0, kWalkRow);
    return OffsetsOf(SK_BARLINE, kWalkRow);
  }
  // The measure numbers of staff t's barlines.
  std::vector<int> Numbers(int t) {
    std::vector<int> out;
    for (int at : BarlinesOf(t)) out.push_back(RecI16(Record(at, kWalkRow), kBarlineMeasureOffset));
    return out;
  }
  // Top and bottom of the barline of staff t at staff x.
  std::pair<int, int> Edges(int t, int x) {
    for (int at : BarlinesOf(t)) {
      const SymbolRecord* r = Record(at, kWalkRow);
      if (GetAnchorX(r) == x) return {r->m_rcBounds.top, r->m_rcBounds.bottom};
    }
    return {-9999, -9999};
  }
};

TEST_F(Barlines, ABarlineReachesTheConnectedStavesUnlessTheirFlagsBreakIt) {
  struct Case {
    const char* name;
    uint16_t groups[3];
    int x;  // 30: before the clef, right after the staff-begin record: a system-start barline
    std::pair<int, int> edges[3];
  };
  // Edges count from the top of the staff itself: with staves 40 high and 100 apart, 140 is the
  // bottom of the next staff and -100 the top of the one before. Away from a system start each
  // staff follows only its own flags, 0x02 cutting the way up and 0x04 the way down. So with 0x04
  // on the first staff its line ends at 40, yet the second staff still reaches up to -100.
  const Case cases[] = {
      {"connected", {0, 0, 0}, 500, {{0, 140}, {-100, 140}, {-100, 40}}},
      {"broken below the first staff", {0x04, 0, 0}, 500, {{0, 40}, {-100, 140}, {-100, 40}}},
      {"broken above the second staff", {0, 0x02, 0}, 500, {{0, 140}, {0, 140}, {-100, 40}}},
      {"staves in no group stand alone", {0x06, 0x06, 0x06}, 500, {{0, 40}, {0, 40}, {0, 40}}},
      {"a system start joins whatever the flags", {0x04, 0x02, 0x06}, 30, {{-30, 140}, {0, 140}, {0, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin({.staves = 3});
    // The system-start case shows this 30 as the top edge -30 of the first staff.
    List()->m_nRightIndent = 30;
    for (int t = 0; t < 3; ++t) List()->m_aEntry[t].m_wGroups = c.groups[t];
    ASSERT_GE(InsertBarline(h, At(c.x), kBarlineSingle), 0);
    for (int t = 0; t < 3; ++t) EXPECT_EQ(Edges(t, c.x), c.edges[t]) << "staff " << t;
  }
}

TEST_F(Barlines, InsertingABarlineRenumbersTheMeasuresAfterIt) {
  ASSERT_GE(InsertBarline(h, At(500), kBarlineSingle), 0);
  ASSERT_GE(InsertBarline(h, At(1000), kBarlineSingle), 0);
  // A barline carries the number of the measure it opens, so the first one here has 2.
  for (int t = 0; t < 3; ++t) EXPECT_EQ(Numbers(t), (std::vector<int>{2, 3}));
  midi.calls.clear();
  const int at = InsertBarline(h, At(300), kBarlineDouble);
  ASSERT_GT(at, 0);
  EXPECT_EQ(GetRecordOffset(h, kEditRow), at) << "row 0 is left on its new barline";
  EXPECT_EQ(RecU8(Record(at), kBarlineTypeOffset), kBarlineDouble);
  EXPECT_EQ(RecI16(Record(at), kBarlineEntryXOffset), Record(at)->m_rcBounds.left) << "the numbering writes its edge";
  for (int t = 0; t < 3; ++t) EXPECT_EQ(Numbers(t), (std::vector<int>{2, 3, 4})) << "staff " << t;
  // Each staff's barline is linked to its own object of the sequence.
  EXPECT_EQ(midi.Calls("InsertNoteMidiEvents").size(), 3u);
  EXPECT_EQ(midi.Calls("UpdateScoreMidiRepeats").size(), 1u);
  Enter(2, 0, 0, kWalkRow);
  // The new barline stands at x 300, before the others, so its offset comes first in the list.
  // Holding the last link given out shows that the bottom staff was linked last.
  EXPECT_EQ(RecU16(Record(BarlinesOf(2)[0], kWalkRow), kLinkWordOffset), midi.m_nextLink - 1);
}

TEST_F(Barlines, ARefusedInsertionChangesNoStaff) {
  ASSERT_GE(InsertBarline(h, At(500), kBarlineSingle), 0);
  // The third staff starts further right, so a barline at x 100 has no place there.
  Enter(2, 0, 0, kWalkRow);
  h->m_aRow[kWalkRow].m_pStaff->m_rcStaff.left = 400;
  Enter(0);
  // The first two staves could take a barline at x 100, so equal dumps show that a refusal by the
  // third leaves nothing behind on them.
  const ScoreDump before = DumpScore(h);
  const Rect16 system = h->m_aRow[kEditRow].m_pSystem->m_rcSystem;
  EXPECT_EQ(InsertBarline(h, At(100), kBarlineSingle), -1) << "no place on the third staff";
  // The system's right and bottom edges do not belong to it, so a click exactly on either one is
  // already outside.
  EXPECT_EQ(InsertBarline(h, {700, system.bottom}, kBarlineSingle), -1) << "below the system";
  EXPECT_EQ(InsertBarline(h, {system.right, system.top}, kBarlineSingle), -1) << "right of the system";
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");
}

TEST_F(Barlines, RetypingAndDeletingWorkOnEveryStaffOrOnNone) {
  ASSERT_GE(InsertBarline(h, At(500), kBarlineSingle), 0);
  ASSERT_GE(InsertBarline(h, At(1000), kBarlineSingle), 0);
  midi.calls.clear();
  ASSERT_GT(ChangeBarlineType(h, At(500), kBarlineRightRepeat), 0);
  for (int t = 0; t < 3; ++t)
    EXPECT_EQ(RecU8(Record(BarlinesOf(t)[0], kWalkRow), kBarlineTypeOffset), kBarlineRightRepeat);
  ASSERT_EQ(midi.Calls("SetNoteMidiFlags").size(), 3u);
  EXPECT_NE(midi.Calls("SetNoteMidiFlags")[0].find("after=0 before=1"), std::string::npos);

  // Without the barline on the last staff neither edit touches anything.
  Enter(2, 0, 0, kWalkRow);
  // The bytes are deleted at the row's current record, so the row is first moved to the second
  // barline. The other staves keep theirs, which leaves a system whose staves disagree.
  ASSERT_GE(SeekRecord(h, kWalkRow, BarlinesOf(2)[1]), 0);
  const SymbolRecord* last = GetCurrentRecord(h, kWalkRow);
  ASSERT_TRUE(DeleteRecordBytes(h, kWalkRow, last->m_nLength));
  const ScoreDump before = DumpScore(h);
  EXPECT_EQ(ChangeBarlineType(h, At(1000), kBarlineDouble), -1);
  EXPECT_EQ(DeleteBarline(h, At(1000)), -1);
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");

  midi.calls.clear();
  ASSERT_GE(DeleteBarline(h, At(500)), 0);
  // With the barline at 500 gone, the one at 1000 drops from 3 to 2 on the first two staves. The
  // last staff lost its own above, so nothing is left to number there.
  for (int t = 0; t < 2; ++t) EXPECT_EQ(Numbers(t), (std::vector<int>{2})) << "the next barline takes over";
  EXPECT_EQ(Numbers(2), (std::vector<int>{}));
  const auto removed = midi.Calls("RemoveScoreNoteEvents");
  ASSERT_EQ(removed.size(), 3u);
  EXPECT_NE(removed[2].find("index=2"), std::string::npos);
}

TEST_F(Barlines, ThePassMergesBarlinesCloserThanTwoUnitsOfTheirOwnScore) {
  // A second score beside this one measures in other units; only this score's count.
  constexpr StoreUnits k600Dpi{600, 9, 100};
  struct Case {
    StoreUnits units, otherUnits;
    int gap;
    bool merged;
  };
  // A gap of 9 is kept under the default units but merged under the 600 dpi ones, so the limit is
  // no fixed distance. The other score has the opposite units in each case, and using them by
  // mistake would turn the results at 9 around.
  const Case cases[] = {{kDefaultStoreUnits, k600Dpi, 6, true},
                        {kDefaultStoreUnits, k600Dpi, 9, false},
                        {k600Dpi, kDefaultStoreUnits, 9, true},
                        {k600Dpi, kDefaultStoreUnits, 18, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.units.m_nDpi << " dpi, gap " << c.gap);
    Begin({.staves = 3});
    TestScore other;
    SetStoreUnits(StoreOf(h), c.units);
    SetStoreUnits(other.store, c.otherUnits);
    ASSERT_GE(InsertBarline(h, At(500), kBarlineSingle), 0);
    ASSERT_GE(InsertBarline(h, At(500 + c.gap), kBarlineSingle), 0);
    ASSERT_EQ(UpdateBarlines(h, kDepthSystem, true), 0);
    for (int t = 0; t < 3; ++t) EXPECT_EQ(BarlinesOf(t).size(), c.merged ? 1u : 2u) << "staff " << t;
    EXPECT_EQ(GetStoreUnits(other.header), c.otherUnits);
  }
}

TEST_F(Barlines, WithHeightsThePassJoinsEveryBarline) {
  ASSERT_GE(InsertBarline(h, At(30), kBarlineSingle), 0);  // a system start
  ASSERT_GE(InsertBarline(h, At(500), kBarlineSingle), 0);
  List()->m_aEntry[1].m_wGroups = 0x04;
  ASSERT_EQ(UpdateBarlines(h, kDepthSystem, true), 0);
  // Insertion gives a system start on the lower staves their own top, 0; the pass ties it to the
  // staff above as well, hence -100 there.
  EXPECT_EQ(Edges(0, 30), std::make_pair(-20, 140));
  EXPECT_EQ(Edges(1, 30), std::make_pair(-100, 140)) << "a system start joins whatever the flags";
  EXPECT_EQ(Edges(2, 30), std::make_pair(-100, 40));
  EXPECT_EQ(Edges(0, 500), std::make_pair(-20, 140));
  // The 0x04 on the second staff ends its own line at 40. The third staff does not look at that
  // flag and still reaches up to -100.
  EXPECT_EQ(Edges(1, 500), std::make_pair(-100, 40));
  EXPECT_EQ(Edges(2, 500), std::make_pair(-100, 40));
}

TEST_F(Barlines, WithoutHeightsEveryStaffFollowsTheFirstStaffThatHasABarline) {
  ASSERT_GE(InsertBarline(h, At(500), kBarlineSingle), 0);
  // The second staff's barline stands a little off; the first staff's is a right repeat.
  Enter(1, 0, 0, kWalkRow);
  // The pass undoes this shift of 3: the barline is matched with the one on the first staff, takes
  // over its x 500 and is not doubled.
  Record(BarlinesOf(1)[0], kWalkRow)->m_rcBounds.Offset(3, 0);
  Enter(0, 0, 0, kWalkRow);
  SetRecU8(Record(BarlinesOf(0)[0], kWalkRow), kBarlineTypeOffset, kBarlineRightRepeat);
  SetRecU8(Record(BarlinesOf(0)[0], kWalkRow), kBarlineRepeatValueOffset, 2);
  ASSERT_EQ(MergeSystemBarlines(h, false), 0);
  for (int t = 0; t < 3; ++t) {
    const std::vector<int> at = BarlinesOf(t);
    ASSERT_EQ(at.size(), 1u) << "staff " << t;
    EXPECT_EQ(GetAnchorX(Record(at[0], kWalkRow)), 500);
    EXPECT_EQ(RecU8(Record(at[0], kWalkRow), kBarlineTypeOffset), kBarlineRightRepeat);
    EXPECT_EQ(RecU8(Record(at[0], kWalkRow), kBarlineRepeatValueOffset), 2);
  }
}

TEST_F(Barlines, APageLevelPassRenumbersTheWholePart) {
  Begin({.pages = 2, .staves = 1});
  ASSERT_GE(InsertBarline(h, At(500), kBarlineSingle), 0);
  Enter(0, 0, 1);
  ASSERT_GE(InsertBarline(h, At(500), kBarlineSingle), 0);
  ASSERT_GE(InsertBarline(h, At(504), kBarlineSingle), 0);  // merged by the pass
  Enter(0, 0, 0, kWalkRow);
  // Puts a wrong number on the first page while row 0 stands on the second. Finding 2 here
  // afterwards shows that the pass reaches back beyond the page it was called from.
  SetRecI16(Record(OffsetsOf(SK_BARLINE, kWalkRow)[0], kWalkRow), kBarlineMeasureOffset, 77);
  ASSERT_EQ(UpdateBarlines(h, kDepthPage, true), 0);
  EXPECT_EQ(GetPageIndex(h, kEditRow), 1) << "row 0 is put back";
  Enter(0, 0, 0, kWalkRow);
  EXPECT_EQ(RecI16(Record(OffsetsOf(SK_BARLINE, kWalkRow)[0], kWalkRow), kBarlineMeasureOffset), 2);
  Enter(0, 0, 1, kWalkRow);
  const std::vector<int> second = OffsetsOf(SK_BARLINE, kWalkRow);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(RecI16(Record(second[0], kWalkRow), kBarlineMeasureOffset), 3)
      << "the first page ends on its barline, so the next page's first measure is still 2";
}

TEST_F(Barlines, TheTimeOfAPlaceCountsFromTheStartOfItsMeasure) {
  StaffBuilder b(h, kEditRow);
  const int first = b.Barline(300);
  SetRecU16(b.At(first), kLinkWordOffset, 5);  // its object ends at 1005
  const int placed = b.Barline(350);
  const int column = b.Column(400, 0);
  SetRecU32(b.At(column), 18, 48);
  const int next = b.Barline(600);
  SetRecU16(b.At(next), kLinkWordOffset, 7);
  ASSERT_GE(SeekRecord(h, kEditRow, placed), 0);
  SymbolRecord* barline = Record(placed);
  // The measure begins at the barline at 300, whose object ends at 1005; the column after the
  // place holds 48, and 1005 + 48 gives 1053. The barline being placed does not count as the
  // start. Besides returning the time, the call writes a link into the record it is given.
  EXPECT_EQ(GetMeasureTimeAt(h, kEditRow, barline), 1053);
  EXPECT_EQ(RecU16(barline, kLinkWordOffset), 7) << "the link of the next measure boundary";
  // The staff-end record's object gives the time after the last barline; without one nothing
  // timed follows: -1 and no link.
  const int end = h->m_aRow[kEditRow].m_pStaff->m_nLastRecord;
  ASSERT_GE(SeekRecord(h, kEditRow, next), 0);
  EXPECT_EQ(GetMeasureTimeAt(h, kEditRow, Record(next)), 1000 + RecU16(Record(end), kLinkWordOffset));
  SetRecU16(Record(end), kLinkWordOffset, 0);
  EXPECT_EQ(GetMeasureTimeAt(h, kEditRow, Record(next)), -1);
  EXPECT_EQ(RecU16(Record(next), kLinkWordOffset), 0);
}

TEST_F(Barlines, TheStaffLookupsBesideTheBarlines) {
  StaffList* list = List();
  for (int i = 0; i < 4; ++i) list->m_aEntry[0].m_aInstrument[i] = uint8_t(10 + i);
  struct Case {
    int length;
    int copied;
  };
  for (const Case c : {Case{2, 2}, Case{10, 4}, Case{0, 0}}) {
    uint8_t buffer[10] = {};
    EXPECT_EQ(GetStaffEntryBytes(h, kEditRow, buffer, c.length), c.copied) << c.length;
    for (int i = 0; i < c.copied; ++i) EXPECT_EQ(buffer[i], 10 + i);
  }
  LeaveStaff(h, kEditRow);
  uint8_t buffer[4] = {};
  EXPECT_EQ(GetStaffEntryBytes(h, kEditRow, buffer, 4), 0) << "above staff depth";
  Enter(0);

  StaffBuilder b(h, kEditRow);
  const int left = b.Barline(500);
  const int right = b.Barline(900);
  const int end = h->m_aRow[kEditRow].m_pStaff->m_nLastRecord;
  // The result packs two offsets: the barline after x in the high half, the one at or before x in
  // the low half. A low half of 0 means that none comes before. Past the last barline, the
  // staff-end record takes the place of the next one.
  EXPECT_EQ(BarlinesAroundX(h, kEditRow, 100), uint32_t(left) << 16);
  EXPECT_EQ(BarlinesAroundX(h, kEditRow, 500), uint32_t(right) << 16 | uint32_t(left)) << "at the anchor is before";
  EXPECT_EQ(BarlinesAroundX(h, kEditRow, 1200), uint32_t(end) << 16 | uint32_t(right));
}

TEST_F(Barlines, MeasureBoundariesInsideAStaffBlock) {
  StaffBuilder b(h, kEditRow);
  const int clef = b.Append(SK_CLEF, 100, 20);
  const int bar = b.Barline(300);
  const int column = b.Column(400, 0);
  StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
  // The offset is both input and result: a search starts from the record it names and overwrites
  // it with the one found.
  int at = column;
  ASSERT_NE(FindMeasureStart(sb, &at), nullptr);
  EXPECT_EQ(at, bar);
  at = clef;
  ASSERT_NE(FindMeasureStart(sb, &at), nullptr);
  EXPECT_EQ(at, 0) << "the staff-begin record";
  at = 0;
  EXPECT_EQ(FindMeasureStart(sb, &at), nullptr);
  EXPECT_EQ(at, -1);
  // The failed search backwards has set the offset to -1, so it is put back to 0. A failed search
  // forwards behaves otherwise and leaves the offset at the staff end.
  at = 0;
  ASSERT_NE(NextMeasureBoundary(sb, &at), nullptr);
  EXPECT_EQ(at, bar);
  ASSERT_NE(NextMeasureBoundary(sb, &at), nullptr);
  EXPECT_EQ(at, sb->m_nLastRecord);
  EXPECT_EQ(NextMeasureBoundary(sb, &at), nullptr);
  EXPECT_EQ(at, sb->m_nLastRecord);
  at = sb->m_nLastRecord + 100;
  EXPECT_EQ(StepRecordInBlock(sb, &at), Record(0));
  EXPECT_EQ(at, 0) << "past the staff end: the first record";
}

TEST_F(Barlines, AStaffLineContinuesInTheSameStaffOfLaterSystems) {
  // Start is used and not Begin, because Begin puts a clef into the first system of every page,
  // and the search would stop at the one on page 1.
  Start({.pages = 2, .systems = 2, .staves = 2});
  // The second staff shows part staff 1 everywhere; give it clefs on page 0 system 0 and on
  // page 1 system 1, and nothing between.
  Enter(1, 0, 0);
  const int own = StaffBuilder(h, kEditRow).Append(SK_CLEF, 100, 20);
  Enter(1, 1, 1);
  const int later = StaffBuilder(h, kEditRow).Append(SK_CLEF, 300, 20);
  StaffLinePosition pos{own, 1, 0, 0, 0};
  // With false the search steps on before it looks; otherwise it would return the clef it starts
  // from.
  const SymbolRecord* found = FindNextOnStaffLine(h, kWalkRow, 0, &pos, SK_CLEF, false);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(pos.offset, later);
  EXPECT_EQ(pos.system, 1);
  EXPECT_EQ(pos.page, 1);
  EXPECT_EQ(pos.staff, 1);
  // From there, no further clef: null and the position given back.
  const StaffLinePosition start = pos;
  EXPECT_EQ(FindNextOnStaffLine(h, kWalkRow, 0, &pos, SK_CLEF, false), nullptr);
  EXPECT_EQ(pos.offset, start.offset);
  EXPECT_EQ(pos.page, start.page);
  // With the first step skipped, the record at the position itself is found.
  EXPECT_EQ(FindNextOnStaffLine(h, kWalkRow, 0, &pos, SK_CLEF, true), found);
}

// A barline entered with the insertion rule stops at its staff; a system edit around it and
// its Undo leave it so (tidying it then would make Undo change the score it gives back).
TEST_F(Barlines, UndoingASystemEditGivesItsBarlinesBackAsTheyWereAndClearsTheSelection) {
  MemoryUndoFiles files;
  ASSERT_GE(InsertBarline(h, At(500), kBarlineSingle), 0);
  const auto entered = Edges(0, 500);
  EXPECT_EQ(entered.first, 0) << "entered with the insertion rule";
  ASSERT_EQ(BeginUndoHistory(score->store), 1);
  Enter(1);
  // The selection is already there when the undo block starts, yet it must be gone after the undo
  // step.
  SetLevelSelection(h, kDepthStaff, true);
  ASSERT_EQ(BeginBlockUndo(score->store, kScopeSystem), 1);
  ASSERT_TRUE(CreateRecordAtX(h, kEditRow, 800, g_SymbolKinds[SK_DYNAMIC].m_nLength, SK_DYNAMIC));
  ASSERT_EQ(RecordScopeCopies(score->store, kScopeSystem), 1);
  ASSERT_NE(UndoStep(score->store, &h), 0);
  EXPECT_EQ(Edges(0, 500), entered) << "the restored system's barlines are as they were";
  Enter(1);
  EXPECT_EQ(OffsetsOf(SK_DYNAMIC), std::vector<int>{});
  EXPECT_EQ(FirstSelectedRecord(h->m_aRow[kEditRow].m_pStaff), -1);
  EXPECT_FALSE(h->m_aRow[kEditRow].m_pStaff->m_bFlags & kLevelSelected);
}

}  // namespace
}  // namespace vuvoze::test
