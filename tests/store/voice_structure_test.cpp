// Staff voice structure: undo scopes of linked notes, cross-staff counters, stepping systems
// across pages, selection over a stream, instrument index repair.

#include <gtest/gtest.h>

#include <vector>

#include "store/staff_builder.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

using VoiceStructure = StoreTest;

// A link takes two bits of one half of the byte: the high half for the next system, the low half
// for the previous one. 0xA0 is 0x80 with 0x20 and 0x90 is 0x80 with 0x10. One bit alone, such as
// 0x80 or 0x20, counts as no link in the cases below.
constexpr uint8_t kNoLink = 0;
constexpr uint8_t kNext = 0xA0;  // linked into the next system
constexpr uint8_t kNextB = 0x90;
constexpr uint8_t kPrev = 0x0A;  // linked into the previous system
constexpr uint8_t kPrevB = 0x09;

TEST_F(VoiceStructure, ANoteNeedsTheScopeOfItsLinksAcrossSystemBreaks) {
  struct Case {
    uint8_t links;
    int scope;
  };
  // The sign of 256 gives the direction: positive when the note is linked forward, negative when
  // backward. Links both ways give 32, and a note without a full link gives 512.
  const Case cases[] = {{kNoLink, 512},      {kNext, 256},          {kNextB, 256}, {kPrev, -256}, {kPrevB, -256},
                        {kNext | kPrev, 32}, {kNextB | kPrevB, 32}, {0x80, 512},   {0x20, 512},   {0x08, 512},
                        {0x02, 512}};
  // A hand-made record: four tag bytes, then a fifth that equals the array's size. Byte 11 holds
  // the links, so the loop changes only that byte.
  uint8_t note[18] = {'n', 'o', 't', '~', 18};
  for (const Case& c : cases) {
    note[11] = c.links;
    EXPECT_EQ(GetNoteUndoScope(reinterpret_cast<SymbolRecord*>(note)), c.scope) << int(c.links);
  }
  uint8_t stem[36] = {'s', 't', 'e', 'm', 36};
  EXPECT_EQ(GetNoteUndoScope(reinterpret_cast<SymbolRecord*>(stem)), 512) << "not a note";
  EXPECT_EQ(GetNoteUndoScope(nullptr), 512);
}

TEST_F(VoiceStructure, AChordCombinesTheScopesOfItsNotes) {
  TestScore score({.staves = 1});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  StaffBuilder b(h, kEditRow);
  b.Column(100, 1);
  // The high half of the last argument is the number of notes the chord expects, here 3. The beam
  // and the tie among them must not be counted or stop the walk. Two forward notes and an unlinked
  // one still give 256.
  const int forward = b.Stem(100, 4, 0x38);
  b.Append(SK_BEAM);
  b.Note(130, 0, kNext);
  b.Append(SK_TIE);
  b.Note(132, 0, kNext);
  b.Note(134, 0, kNoLink);
  // The scope builds up note by note: the first gives 256, the backward one turns it into 32, and
  // the third must not bring it back to 256.
  const int both = b.Stem(200, 4, 0x38);
  b.Note(130, 0, kNext);
  b.Note(132, 0, kPrev);
  b.Note(134, 0, kNext);
  // This stem announces two notes, but the clef comes before any of them. The backward note behind
  // it would give -256 if the walk went on.
  const int stopped = b.Stem(300, 4, 0x28);
  b.Append(SK_CLEF, 310, 10);  // ends the walk: the note after it is not the chord's
  b.Note(130, 0, kPrev);
  auto scope = [&](int at) { return GetChordUndoScope(reinterpret_cast<SymbolRecord*>(b.At(at))); };
  EXPECT_EQ(scope(forward), 256);
  EXPECT_EQ(scope(both), 32) << "forward and backward make the whole score; a further forward note keeps it";
  EXPECT_EQ(scope(stopped), 512);
  EXPECT_EQ(GetChordUndoScope(reinterpret_cast<SymbolRecord*>(b.At(0))), 512) << "not a stem";
}

TEST_F(VoiceStructure, TheSelectionNeedsTheScopeOfItsSelectedChords) {
  TestScore score({.staves = 2});
  ScoreHeader* h = score.header;
  std::vector<int> stems;
  for (int t = 0; t < 2; ++t) {
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, t));
    StaffBuilder b(h, kEditRow);
    b.Column(100, 1);
    // The return value is the stem's byte offset in the record area of its staff, which is why it
    // serves both for seeking and for the pointer sum in the lambda below.
    stems.push_back(b.Stem(100, 4, 0x18));
    b.Note(130, 0, t == 0 ? kNext : kPrev);
  }
  // The row is parked on the second staff, at a record, so that the later checks can tell a
  // restored position from a reset one.
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 1));
  ASSERT_EQ(SeekRecord(h, kEditRow, stems[1]), stems[1]);
  auto select = [&](int t, bool on) {
    // The selection is changed through the other row, which leaves the position of kEditRow
    // untouched.
    EnterStaff(h, kWalkRow, 0, 0, 0, t);
    SymbolRecord* stem = reinterpret_cast<SymbolRecord*>(GetRecordArea(h, kWalkRow) + stems[size_t(t)]);
    stem->m_bFlags = on ? kRecordSelected : 0;
    LeaveToHeader(h, kWalkRow);
  };
  EXPECT_EQ(GetSelectionUndoScope(h, kEditRow), 128) << "nothing selected";
  select(0, true);
  // The selected chord is on staff 0 while the row stands on staff 1, so the search has to cover
  // the whole system.
  EXPECT_EQ(GetSelectionUndoScope(h, kEditRow), 256);
  select(1, true);
  // Forward on one staff and backward on the other combine to 32, as they do within a chord.
  EXPECT_EQ(GetSelectionUndoScope(h, kEditRow), 32);
  select(0, false);
  EXPECT_EQ(GetSelectionUndoScope(h, kEditRow), -256);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 1) << "the row is put back";
  EXPECT_EQ(GetRecordOffset(h, kEditRow), stems[1]);
  LeaveSystem(h, kEditRow);
  EXPECT_EQ(GetSelectionUndoScope(h, kEditRow), 0) << "above system depth";
}

TEST_F(VoiceStructure, CrossStaffCountersFollowTheNotesLentToNeighbours) {
  TestScore score({.staves = 3});
  ScoreHeader* h = score.header;
  // Staff 0 lends two notes down; staff 2 lends one note up; staff 1 lends one each way.
  const std::vector<std::vector<int>> flags{{0x10, 0x10, 0}, {0x20, 0x10}, {0x20}};
  for (int t = 0; t < 3; ++t) {
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, t));
    StaffBuilder b(h, kEditRow);
    b.Column(100, 1);
    // The note count goes into the high half: three notes give 0x30.
    b.Stem(100, 4, int(flags[size_t(t)].size()) << 4);
    for (int f : flags[size_t(t)]) b.Note(130, f);
  }
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 1));
  ASSERT_EQ(SeekRecord(h, kEditRow, 18), 18);
  // Each counter belongs to the staff that receives the notes: m_nCrossDown counts those lent by
  // the staff above, m_nCrossUp those lent by the staff below. Staff 1 thus gets 2 from staff 0
  // and 1 from staff 2.
  UpdateStaffVoiceLinks(h, kEditRow);
  auto counters = [&](int t) {
    EnterStaff(h, kWalkRow, 0, 0, 0, t);
    const StaffBlock* sb = h->m_aRow[kWalkRow].m_pStaff;
    return std::vector<int>{sb->m_nCrossDown, sb->m_nCrossUp};
  };
  EXPECT_EQ(counters(0), (std::vector<int>{0, 1}));
  EXPECT_EQ(counters(1), (std::vector<int>{2, 1}));
  EXPECT_EQ(counters(2), (std::vector<int>{1, 0}));
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 1);
  EXPECT_EQ(GetRecordOffset(h, kEditRow), 18) << "the row's record position is kept";

  // One note of staff 1 stops crossing down, another starts crossing up.
  AdjustVoiceLinks(h, kEditRow, 0x10, 0);
  // The last two arguments are the flags before and after the edit. Losing 0x10 lowers the down
  // counter of the staff below, from 1 to 0.
  EXPECT_EQ(counters(2)[0], 0);
  AdjustVoiceLinks(h, kEditRow, 0, 0x20);
  EXPECT_EQ(counters(0)[1], 2);
  AdjustVoiceLinks(h, kEditRow, 0x10, 0x20) /* both changed: only the 0x10 change counts */;
  // The adjustment is a plain subtraction without a floor at zero, so 0 becomes -1.
  EXPECT_EQ(counters(2)[0], -1);
  EXPECT_EQ(counters(0)[1], 2);
  // Recounting staff 1 alone puts its neighbours right again.
  UpdateNeighbourVoiceLinks(h, kEditRow);
  EXPECT_EQ(counters(0), (std::vector<int>{0, 1}));
  EXPECT_EQ(counters(2), (std::vector<int>{1, 0}));
}

TEST_F(VoiceStructure, AOneStaffSystemKeepsItsCounters) {
  TestScore score({.staves = 1});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  // The 7 is a marker: no neighbour lends notes here, so a recount would not arrive at it.
  h->m_aRow[kEditRow].m_pStaff->m_nCrossDown = 7;
  UpdateStaffVoiceLinks(h, kEditRow);
  UpdateNeighbourVoiceLinks(h, kEditRow);
  EXPECT_EQ(h->m_aRow[kEditRow].m_pStaff->m_nCrossDown, 7);
}

TEST_F(VoiceStructure, StepsAcrossPagesStayInThePartAndEndOnAStaff) {
  TestScore score({.parts = 2, .pages = 2, .systems = 2, .staves = 2});
  ScoreHeader* h = score.header;
  auto at = [&] {
    return std::vector<int>{GetPageIndex(h, kEditRow), GetSystemIndex(h, kEditRow), GetStaffIndex(h, kEditRow)};
  };
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 1, 1));
  // From the last system of page 0 the step reaches the first system of page 1, and staff 1 is
  // exchanged for staff 0.
  EXPECT_EQ(StepSystemAcrossPages(h, kEditRow, kStepNext), 1);
  EXPECT_EQ(at(), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(StepSystemAcrossPages(h, kEditRow, -1), 1);
  EXPECT_EQ(at(), (std::vector<int>{0, 1, 0}));
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 1, 1, 1));
  // The row now stands at system depth, so the staff 0 found after the refused step was entered by
  // the step itself.
  LeaveStaff(h, kEditRow);
  EXPECT_EQ(StepSystemAcrossPages(h, kEditRow, kStepNext), 0) << "the part's last system";
  EXPECT_EQ(at(), (std::vector<int>{1, 1, 0})) << "still entered at staff depth";
  EXPECT_EQ(GetPartIndex(h, kEditRow), 0);
  EXPECT_EQ(StepSystemAcrossPages(h, kEditRow, 5), 0);
}

TEST_F(VoiceStructure, SelectingAStreamMarksEveryRecord) {
  TestScore score({.staves = 1});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  ASSERT_EQ(AppendRecords(h, kEditRow, SK_CLEF, 3, 100, 50), 3);
  StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
  SymbolRecord* last = SetBlockRecordsSelected(sb, true);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->m_dwTag, kTagStaffEnd);
  int marked = 0;
  for (SymbolRecord* r = FirstRecord(h, kEditRow); r; r = NextRecord(h, kEditRow)) marked += r->m_bFlags & 1;
  // The three clefs and two records the staff already had, one of them the staff end.
  EXPECT_EQ(marked, 5);
  SetBlockRecordsSelected(sb, false);
  for (SymbolRecord* r = FirstRecord(h, kEditRow); r; r = NextRecord(h, kEditRow)) EXPECT_EQ(r->m_bFlags & 1, 0);
  EXPECT_EQ(SetBlockRecordsSelected(nullptr, true), nullptr);
}

TEST_F(VoiceStructure, InstrumentIndexesWrapIntoAShrunkTable) {
  TestScore score({.pages = 1, .systems = 2, .staves = 2});
  ScoreHeader* h = score.header;
  h->m_Instruments.m_nCount = 4;  // shrunk from 10
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 1, 0));
  // Indexes are kept in three places, all of which the repair must reach: the part's staves, the
  // part's list and a system's own list.
  PartStaves& part = h->m_aRow[kEditRow].m_pPart->m_Staves;
  part.m_aStaff[0].m_nInstrument = 9;
  part.m_aStaff[1].m_nInstrument = 3;
  part.m_aStaff[2].m_nInstrument = -1;
  part.m_List.m_aEntry[0].m_aInstrument[2] = 9;
  StaffList& own = h->m_aRow[kEditRow].m_pSystem->m_OwnList;
  own.m_aEntry[1].m_aInstrument[3] = 6;
  own.m_aEntry[1].m_aInstrument[0] = 3;
  // An index beyond the table is taken modulo the count of 4: 9 becomes 1 and 6 becomes 2. The
  // highest valid index, 3, stays.
  FixInstrumentIndexes(h);
  EXPECT_EQ(part.m_aStaff[0].m_nInstrument, 1);
  EXPECT_EQ(part.m_aStaff[1].m_nInstrument, 3);
  EXPECT_EQ(part.m_aStaff[2].m_nInstrument, -1) << "a staff with its own names";
  EXPECT_EQ(part.m_List.m_aEntry[0].m_aInstrument[2], 1);
  EXPECT_EQ(own.m_aEntry[1].m_aInstrument[3], 2);
  EXPECT_EQ(own.m_aEntry[1].m_aInstrument[0], 3);
  EXPECT_EQ(GetCursorDepth(h, kWalkRow), kDepthHeader);
}

}  // namespace
}  // namespace vuvoze::test
