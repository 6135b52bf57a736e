// Selection marks at every level, the selection tests, and the navigation the selection
// commands share.

#include <gtest/gtest.h>

#include <array>

#include "store/score_ops_test.h"

namespace vuvoze::test {
namespace {

using Key = std::array<int, 4>;  // part, page, system, staff

// Each test gets a fresh score of 2 x 3 x 4 x 2 = 48 staves, built and inspected through kWalkRow,
// so the helpers leave the place a test gives kEditRow alone. A test marks blocks or records,
// either directly or through the store's calls, then compares the staves found marked with a list
// in score order. Places are compared as Keys, where -1 means that the row does not stand at that
// level.
class Selection : public ScoreOpsTest {
 protected:
  // Two parts of three pages of four systems of two staves; each staff holds a clef.
  void SetUp() override {
    ScoreOpsTest::SetUp();
    Start({.parts = 2, .pages = 3, .systems = 4, .staves = 2});
    ForEachStaff(h, kWalkRow, [&](int part, int page, int system, int staff) {
      EnterStaff(h, kWalkRow, part, page, system, staff);
      StaffBuilder(h, kWalkRow).Append(SK_CLEF, 60, 20);
    });
  }
  // The staves whose block carries bit 7, each also checked to have every record marked.
  std::vector<Key> MarkedStaves() {
    std::vector<Key> out;
    ForEachStaff(h, kWalkRow, [&](int part, int page, int system, int staff) {
      EnterStaff(h, kWalkRow, part, page, system, staff);
      const StaffBlock* sb = h->m_aRow[kWalkRow].m_pStaff;
      const bool marked = sb->m_bFlags & kLevelSelected;
      // The walk goes from record to record by length, and its bound is inclusive because
      // m_nLastRecord is the offset of the staff-end record itself. That record must therefore
      // carry the same mark as the others.
      for (int at = 0; at <= sb->m_nLastRecord; at += Record(at, kWalkRow)->m_nLength)
        EXPECT_EQ(bool(Record(at, kWalkRow)->m_bFlags & kRecordSelected), marked) << part << page << system << staff;
      if (marked) out.push_back({part, page, system, staff});
    });
    return out;
  }
  Key RowKey(int row = kEditRow) {
    return {GetPartIndex(h, row), GetPageIndex(h, row), GetSystemIndex(h, row), GetStaffIndex(h, row)};
  }
  // The list runs in the order in which ForEachStaff visits, since the vectors are compared
  // element by element. Both system bounds are included: Staves(1, 1, 2, 3) gives four keys, from
  // {1, 1, 2, 0} to {1, 1, 3, 1}. The two staves per system must agree with SetUp.
  static std::vector<Key> Staves(int part, int page, int firstSystem, int lastSystem) {
    std::vector<Key> out;
    for (int s = firstSystem; s <= lastSystem; ++s)
      for (int t = 0; t < 2; ++t) out.push_back({part, page, s, t});
    return out;
  }
};

TEST_F(Selection, EachLevelMarksItsBlocksAndEveryRecordBelow) {
  std::vector<Key> part1;
  for (int g = 0; g < 3; ++g)
    for (const Key& k : Staves(1, g, 0, 3)) part1.push_back(k);
  std::vector<Key> all = Staves(0, 0, 0, 3);
  for (int g = 1; g < 3; ++g)
    for (const Key& k : Staves(0, g, 0, 3)) all.push_back(k);
  all.insert(all.end(), part1.begin(), part1.end());
  // Marking to the end of the part starts with the whole system row 0 stands in, not with its
  // staff: 4 staves from systems 2 and 3 of page 1, then 8 from page 2, so 12 in all.
  std::vector<Key> toEnd = Staves(1, 1, 2, 3);
  for (const Key& k : Staves(1, 2, 0, 3)) toEnd.push_back(k);
  struct Case {
    int level;
    std::vector<Key> marked;
  };
  const Case cases[] = {
      {kDepthHeader, all},
      {kDepthPart, part1},
      {kDepthPage, Staves(1, 1, 0, 3)},
      {kDepthSystem, Staves(1, 1, 2, 2)},
      {kDepthStaff, {{1, 1, 2, 1}}},
      {kLevelToPartEnd, toEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Marks add up from one call to the next, so the previous case has to be wiped from the header
    // down before the next level is tried.
    SetLevelSelection(h, kDepthHeader, false);
    ASSERT_TRUE(EnterStaff(h, kEditRow, 1, 1, 2, 1));
    SetLevelSelection(h, c.level, true);
    EXPECT_EQ(MarkedStaves(), c.marked);
    EXPECT_EQ(RowKey(), (Key{1, 1, 2, 1})) << "row 0 is put back";
  }
  // A level deeper than row 0 stands changes nothing.
  SetLevelSelection(h, kDepthHeader, false);
  // Row 0 now stands on a system without a staff, so a request at staff level has no block to
  // mark.
  LeaveStaff(h, kEditRow);
  SetLevelSelection(h, kDepthStaff, true);
  EXPECT_TRUE(MarkedStaves().empty());
}

TEST_F(Selection, ClearingASystemLeavesTheMarksOfSomethingBelow) {
  // Enter takes staff, system, page, the reverse of a Key: this is staff 0 of system 1 on page 0.
  Enter(0, 1, 0);
  SetLevelSelection(h, kDepthSystem, true);
  StoreCursor& c = h->m_aRow[kEditRow];
  c.m_pSystem->m_bFlags |= 0x40;
  c.m_pPage->m_bFlags |= 0x40;
  SetLevelSelection(h, kDepthSystem, false);
  // The comparison is with the whole flag byte, so it fails both when 0x40 is lost and when the
  // selection bit, or some other bit, stays behind.
  EXPECT_EQ(c.m_pSystem->m_bFlags, 0x40);
  EXPECT_EQ(c.m_pPage->m_bFlags, 0x40);
  EXPECT_TRUE(MarkedStaves().empty());
}

TEST_F(Selection, TheKindOfSelectionIsFoundFromTheTop) {
  // The outputs start at 0 so that the -1 pair can only come from the call, which writes them even
  // when it finds nothing.
  int16_t x = 0, y = 0;
  EXPECT_EQ(FindSelectionKind(h, &x, &y), kSelectNothing);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(int16_t(-1), int16_t(-1)));

  // A staff whose only selected records are a barline and a key signature holds no symbol.
  Enter(1, 2, 0);
  StaffBuilder b(h, kEditRow);
  Record(b.Barline(300))->m_bFlags |= kRecordSelected;
  Record(b.Append(SK_KEY_SIG, 320, 20))->m_bFlags |= kRecordSelected;
  // The staff is marked as well, so the answer "nothing" is due to the kinds of the selected
  // records and not to a staff that was passed over.
  h->m_aRow[kEditRow].m_pStaff->m_bFlags |= kLevelSelected;
  EXPECT_EQ(FindSelectionKind(h, &x, &y), kSelectNothing);

  // A chord there does.
  const int column = b.Column(500, 1);
  Record(column)->m_bFlags |= kRecordSelected;
  EXPECT_EQ(FindSelectionKind(h, &x, &y), kSelectSymbols);
  const Rect16 staff = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
  // Record rectangles are relative to the staff, so the staff's left edge is added to the column's
  // 500. The point's y is the middle of the staff, with an odd sum of top and bottom rounded up.
  EXPECT_EQ(x, staff.left + 500);
  EXPECT_EQ(y, (staff.top + staff.bottom + 1) / 2);
  EXPECT_EQ(RowKey(kWalkRow), (Key{0, 0, 2, 1})) << "row 3 is left on the staff found";

  // A selected system, then a page holding it, then a part, are found before it.
  Enter(0, 1, 0);
  // Nothing marked earlier is cleared from here on. The chord stays selected while its page and
  // part are marked in turn, so each answer shows that the outer level wins.
  h->m_aRow[kEditRow].m_pSystem->m_bFlags |= kLevelSelected;
  EXPECT_EQ(FindSelectionKind(h, &x, &y), kSelectSystems);
  EXPECT_EQ(y, h->m_aRow[kEditRow].m_pSystem->m_rcSystem.top);
  h->m_aRow[kEditRow].m_pPage->m_bFlags |= kLevelSelected;
  EXPECT_EQ(FindSelectionKind(h, &x, &y), kSelectPage);
  h->m_aRow[kEditRow].m_pPart->m_bFlags |= kLevelSelected;
  EXPECT_EQ(FindSelectionKind(h, &x, &y), kSelectPart);
}

TEST_F(Selection, AVoiceRangeTakesTheChosenVoicesWithWhatBelongsToTheirStems) {
  StaffBuilder b(h, kEditRow);
  // voice 0, voice 1, voice 0 chords of one note each, then a dynamic.
  std::vector<int> columns, stems, notes;
  for (int i = 0; i < 3; ++i) {
    columns.push_back(b.Column(200 + 100 * i, 1));
    stems.push_back(b.Stem(200 + 100 * i, 4, 0x18));
    // Only the stem carries a voice number, here 0, 1, 0. The column before it and the note after
    // it have none of their own and must follow the stem.
    SetRecU8(Record(stems.back()), kStemVoiceOffset, uint8_t(i == 1));
    notes.push_back(b.Note(130));
  }
  const int dynamic = b.Append(SK_DYNAMIC, 600, 20);
  // The index is the voice number and a nonzero entry chooses it, so this asks for voice 0 alone.
  // A null pointer, used further down, stands for all voices.
  const int voices[4] = {1, 0, 0, 0};
  StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
  // The count leaves out the chord columns, although the columns of the chosen stems are marked
  // too, as the loop below checks.
  EXPECT_EQ(SelectVoiceRange(sb, 0, dynamic, voices, false, true), 4) << "two stems and their notes";
  for (int i : {0, 2}) {
    EXPECT_TRUE(Record(columns[i])->m_bFlags & kRecordSelected);
    EXPECT_TRUE(Record(stems[i])->m_bFlags & kRecordSelected);
    EXPECT_TRUE(Record(notes[i])->m_bFlags & kRecordSelected);
  }
  EXPECT_FALSE(Record(stems[1])->m_bFlags & kRecordSelected);
  EXPECT_FALSE(Record(notes[1])->m_bFlags & kRecordSelected) << "a voice-1 note between voice-0 chords";
  EXPECT_FALSE(Record(dynamic)->m_bFlags & kRecordSelected);
  EXPECT_TRUE(sb->m_bFlags & kLevelSelected);
  // Every voice and the other records; then all cleared again.
  EXPECT_EQ(SelectVoiceRange(sb, 0, dynamic, nullptr, true, true), 9)
      << "three stems, three notes, the frame start, the clef and the dynamic";
  // The nine counted by the call above include the four stems and notes that were already
  // selected: the result is the number of records covered, not the number changed.
  EXPECT_TRUE(Record(dynamic)->m_bFlags & kRecordSelected);
  SelectVoiceRange(sb, 0, sb->m_nLastRecord, nullptr, true, false);
  EXPECT_EQ(FirstSelectedRecord(sb), -1);
  EXPECT_FALSE(sb->m_bFlags & kLevelSelected);

  // Columns under a page rectangle, never cleared.
  const Rect16 staff = sb->m_rcStaff;
  Record(columns[0])->m_rcBounds = Rect16(200, 0, 220, 40);
  Record(columns[1])->m_rcBounds = Rect16(300, 0, 320, 40);
  Record(columns[2])->m_rcBounds = Rect16(400, 0, 420, 40);
  // In staff coordinates the rectangle spans 210 to 300. Column 0 (200 to 220) overlaps it, column
  // 1 starts exactly at 300 and so stays out, and column 2 starts at 400.
  SelectColumnsInRange(sb, Rect16(staff.left + 210, staff.top, staff.left + 300, staff.top + 5));
  EXPECT_TRUE(Record(columns[0])->m_bFlags & kRecordSelected);
  EXPECT_FALSE(Record(columns[1])->m_bFlags & kRecordSelected) << "the ranges only meet at an excluded edge";
  EXPECT_FALSE(Record(columns[2])->m_bFlags & kRecordSelected);
}

TEST_F(Selection, SelectedStemsAreFoundAndRowZeroStaysPut) {
  ASSERT_TRUE(EnterStaff(h, kEditRow, 1, 0, 1, 1));
  EXPECT_FALSE(HasSelectedStems(h));
  EXPECT_EQ(RowKey(), (Key{1, 0, 1, 1}));
  // The stem goes on another page of row 0's part, so finding it takes a search of the part, not
  // just of the staff or page where row 0 stands. The conditions for a hit are then added one at a
  // time.
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 1, 2, 3, 0));
  StaffBuilder b(h, kWalkRow);
  b.Column(300, 1);
  const int stem = b.Stem(300, 4, 0x18);
  EXPECT_FALSE(HasSelectedStems(h)) << "an unselected stem of an unmarked staff";
  Record(stem, kWalkRow)->m_bFlags |= kRecordSelected;
  EXPECT_FALSE(HasSelectedStems(h)) << "a staff is looked at only when it or its system is marked";
  h->m_aRow[kWalkRow].m_pStaff->m_bFlags |= kLevelSelected;
  EXPECT_TRUE(HasSelectedStems(h));
  EXPECT_TRUE(HasSelectedChords(h));
  EXPECT_EQ(RowKey(), (Key{1, 0, 1, 1}));
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  EXPECT_FALSE(HasSelectedStems(h)) << "another part";
}

TEST_F(Selection, SystemsAreNumberedOverTheWholeScore) {
  ASSERT_TRUE(EnterStaff(h, kEditRow, 1, 2, 1, 1));
  // Numbers start at 0: 12 systems in part 0, 8 on the first two pages of part 1, then index 1 on
  // this page, which makes 21.
  EXPECT_EQ(GetSystemNumber(h), 12 + 8 + 1);
  ASSERT_EQ(GoToSystemNumber(h, 21), 1);
  EXPECT_EQ(RowKey(), (Key{1, 2, 1, 0}));
  ASSERT_EQ(GoToSystemNumber(h, 4), 1);
  EXPECT_EQ(RowKey(), (Key{0, 1, 0, 0}));
  // The score has 2 x 3 x 4 = 24 systems, so 23 is the last valid number and 24 is one too many.
  EXPECT_EQ(GoToSystemNumber(h, 24), 0);
  EXPECT_EQ(GoToSystemNumber(h, -1), 0);
  // Stepping within a part: its first system, then on across the page.
  ASSERT_TRUE(EnterStaff(h, kEditRow, 1, 2, 3, 0));
  ASSERT_NE(StepSystemInPart(h, kEditRow, 0), 0);
  EXPECT_EQ(RowKey()[1], 0);
  EXPECT_EQ(RowKey()[2], 0);
}

TEST_F(Selection, TheStaffAtAYIsTheNearestOneTiesGoingDown) {
  // Systems are 600 apart; staves 40 high and 100 apart: system 0 covers 0-140, system 1
  // 600-740.
  struct Case {
    const char* name;
    int y;
    Key staff;
  };
  // At 70 both staves are 30 away (40 and 100), and the lower one wins; at 69 the distances are 29
  // and 31. Between systems the edges are 140 and 600, so the tie is at 370, 230 from each.
  const Case cases[] = {
      {"on the first staff", 20, {0, 0, 0, 0}},       {"half-way between two staves", 70, {0, 0, 0, 1}},
      {"nearer the upper staff", 69, {0, 0, 0, 0}},   {"half-way between two systems", 370, {0, 0, 1, 0}},
      {"nearer the upper system", 369, {0, 0, 0, 1}}, {"below every system", 5000, {0, 0, 3, 1}},
  };
  for (const Case& c : cases) {
    // Each case starts from system 2, which none of them expects, so a call that left the row
    // where it was would fail.
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 2, 0));
    EXPECT_EQ(FindStaffAtY(h, {100, c.y}), 1) << c.name;
    EXPECT_EQ(RowKey(), c.staff) << c.name;
  }
}

TEST_F(Selection, RowsAreCopiedAndCompleted) {
  ASSERT_TRUE(EnterStaff(h, kEditRow, 1, 2, 3, 1));
  EXPECT_TRUE(CopyRowToRow(h, kWalkRow, kEditRow));
  EXPECT_EQ(RowKey(kWalkRow), (Key{1, 2, 3, 1}));
  LeaveStaff(h, kEditRow);
  EXPECT_FALSE(CopyRowToRow(h, kWalkRow, kEditRow)) << "the source has no staff";
  // A false result does not mean an untouched target: part, page and system were copied, and the
  // target's staff was left just as the source's was.
  EXPECT_EQ(RowKey(kWalkRow), (Key{1, 2, 3, -1}));
  LeaveToHeader(h, 1);
  // From the header the descent takes the first block at each level, so the row ends on the very
  // first staff.
  DescendToStaff(h, 1);
  EXPECT_EQ(RowKey(1), (Key{0, 0, 0, 0}));
}

}  // namespace
}  // namespace vuvoze::test
