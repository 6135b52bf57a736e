// Symbol records: the kind table, walking a staff's stream, chords, opening and closing gaps.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "store/record_tags.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

using RecordStream = StoreTest;
using StreamOfOneStaff = OneStaffTest;

// Inserts a record of `kind` just before the staff-end record; its offset.
int AppendKind(ScoreHeader* h, int kind, int bytes = 0) {
  // New bytes open at the current record, so the row must first stand on the staff end, whose
  // offset m_nLastRecord holds. The staff end then moves up and the new record keeps the returned
  // offset. A failed seek or insert gives -1; bytes = 0 takes the kind's default length.
  const int at = h->m_aRow[0].m_pStaff->m_nLastRecord;
  if (SeekRecord(h, 0, at) != at) return -1;
  return InsertKindRecord(h, 0, bytes ? bytes : g_SymbolKinds[kind].m_nLength, kind) ? at : -1;
}

// The offsets of the records of the row's staff, walked record by record.
std::vector<int> RecordOffsets(ScoreHeader* h) {
  // StepRecord reports the records after the current one, so offset 0 of the staff-begin record is
  // put in by hand. A staff with one clef gives 0, 18, 36.
  std::vector<int> offsets{0};
  FirstRecord(h, 0);
  for (int off; (off = StepRecord(h, 0)) >= 0;) offsets.push_back(off);
  return offsets;
}

// Like RecordOffsets, but a chord column with its stems and notes is one step.
std::vector<int> TopRecordOffsets(ScoreHeader* h) {
  std::vector<int> offsets{0};
  FirstRecord(h, 0);
  for (int off; (off = NextTopRecordOffset(h, 0)) >= 0;) offsets.push_back(off);
  return offsets;
}

// A staff with one chord between two clefs. SetUp appends each record before the staff end, so
// offsets already saved do not shift. An insert or delete in a test makes the saved offsets behind
// that place stale.
class ChordStaff : public OneStaffTest {
 protected:
  // sbeg | clef | vrte arpg stem(2 notes) beam tieb text not~ tieb not~ stem(1 note) not~ tie- | clef | send
  void SetUp() override {
    OneStaffTest::SetUp();
    clef = AppendKind(h, SK_CLEF);
    column = AppendKind(h, SK_CHORD_COLUMN);
    AppendKind(h, SK_ARPEGGIO);
    stem = AppendKind(h, SK_STEM);
    SetRecU8(GetRecordArea(h, 0) + stem, kStemNotesOffset, 0x20 | 0x08);
    AppendKind(h, SK_BEAM);
    AppendKind(h, SK_TIE);
    AppendKind(h, SK_TEXT);  // before the first note: still part of the stem group
    note = AppendKind(h, SK_NOTE);
    AppendKind(h, SK_TIE);
    note2 = AppendKind(h, SK_NOTE);
    stem2 = AppendKind(h, SK_STEM);
    SetRecU8(GetRecordArea(h, 0) + stem2, kStemNotesOffset, 0x10);
    note3 = AppendKind(h, SK_NOTE);
    AppendKind(h, SK_TIE_END);
    after = AppendKind(h, SK_CLEF);
    ASSERT_GT(after, 0);
  }
  SymbolRecord* At(int off) { return reinterpret_cast<SymbolRecord*>(GetRecordArea(h, 0) + off); }
  const uint8_t* End() { return GetRecordArea(h, 0) + h->m_aRow[0].m_pStaff->m_nUsed; }

  int clef = 0, column = 0, stem = 0, note = 0, note2 = 0, stem2 = 0, note3 = 0, after = 0;
};

TEST_F(RecordStream, EveryKindIsFoundByItsTagAndContinuationKindsHaveNoRectangle) {
  const std::set<int> continuation = {SK_BEAM_CONT,      SK_NOTE,     SK_TUPLET_CONT,    SK_OTTAVA_END,
                                      SK_PEDAL_LINE_END, SK_SFZD_END, SK_RITARDANDO_END, SK_ACCELERANDO_END,
                                      SK_CRESCENDO_END};
  for (int kind = 0; kind < SK_KIND_COUNT; ++kind) {
    uint8_t record[8] = {};
    ASSERT_TRUE(GetKindEntry(record, kind));
    EXPECT_EQ(record[4], g_SymbolKinds[kind].m_nLength);
    EXPECT_EQ(GetKindOfTag(reinterpret_cast<SymbolRecord*>(record)), kind) << g_SymbolKinds[kind].m_szTag;
    EXPECT_EQ(IsContinuationKind(kind), continuation.count(kind) == 1) << g_SymbolKinds[kind].m_szTag;
    EXPECT_EQ(KindHasRect(kind), continuation.count(kind) == 0);
  }
  // A zero tag belongs to no kind and gives -1, as a null record does; 0 would be a valid kind
  // index.
  uint8_t zeros[8] = {};
  EXPECT_EQ(GetKindOfTag(reinterpret_cast<SymbolRecord*>(zeros)), -1);
  EXPECT_EQ(GetKindOfTag(nullptr), -1);
  EXPECT_EQ(KindOfTag(kTagStaffEnd), SK_STAFF_END);
  EXPECT_EQ(SK_STAFF_END, 9);
  EXPECT_FALSE(GetKindEntry(zeros, SK_KIND_COUNT));
  EXPECT_EQ(GetBeamKindEntry(), &g_SymbolKinds[SK_BEAM]);
  EXPECT_STREQ(g_SymbolKinds[SK_GUITAR_CHORD].m_szTag, "guch");
  EXPECT_EQ(g_SymbolKinds[SK_GUITAR_CHORD].m_nLength, 72);
}

TEST_F(StreamOfOneStaff, NextRecordStopsAtTheStaffEndRecord) {
  EXPECT_EQ(AppendKind(h, SK_BARLINE), 18);
  SymbolRecord* first = FirstRecord(h, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_dwTag, kTagStaffBegin);
  EXPECT_EQ(NextRecord(h, 0)->m_dwTag, kTagBarline);
  SymbolRecord* end = NextRecord(h, 0);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->m_dwTag, kTagStaffEnd);
  EXPECT_EQ(h->m_aRow[0].m_aSlot[0].m_nPrev, 18);
  // NextRecord stays on the staff end when it returns null, whereas StepRecord rewinds to offset
  // 0. Code that reads the position after a walk has to know which of the two ended it.
  EXPECT_EQ(NextRecord(h, 0), nullptr);
  EXPECT_EQ(GetRecordOffset(h, 0), 50);
  EXPECT_EQ(StepRecord(h, 0), -1) << "at the end the row goes back to the first record";
  EXPECT_EQ(GetRecordOffset(h, 0), 0);
  LeaveStaff(h, 0);
  EXPECT_EQ(FirstRecord(h, 0), nullptr);
  EXPECT_EQ(NextRecord(h, 0), nullptr);
  EXPECT_EQ(StepRecord(h, 0), -1);
}

TEST_F(StreamOfOneStaff, WalksSkipBytesThatHoldNoKnownTag) {
  ASSERT_EQ(AppendKind(h, SK_CLEF), 18);
  ASSERT_GE(SeekRecord(h, 0, 36), 0);
  // The gap opens at 36 and pushes the staff end to 43, where the dynamic then goes in. The walk
  // has to get from the clef's end at 36 to 43 by looking for the next known tag.
  ASSERT_NE(InsertRecordSpace(h, 0, 7), nullptr);  // seven stray zero bytes
  ASSERT_EQ(AppendKind(h, SK_DYNAMIC), 43);
  EXPECT_EQ(RecordOffsets(h), (std::vector<int>{0, 18, 43, 61}));
  GetRecordArea(h, 0)[18 + kRecordLengthOffset] = 0;  // a damaged length byte does not hold the walk
  EXPECT_EQ(RecordOffsets(h), (std::vector<int>{0, 18, 43, 61}));
  GetRecordArea(h, 0)[18 + kRecordLengthOffset] = 18;
  EXPECT_EQ(SnapToRecordStart(h, 0, 38), 43) << "the nearest record start, looking ahead first";
  // 30 is 12 bytes past the clef at 18 and 13 before the dynamic at 43, so the clef is nearer; 38
  // is 5 before the dynamic and 20 past the clef.
  EXPECT_EQ(SnapToRecordStart(h, 0, 30), 36 - 18) << "back to the clef";
  EXPECT_EQ(SnapToRecordStart(h, 0, -3), -3);
  EXPECT_EQ(SnapToRecordStart(h, 0, 500), 500);
  EXPECT_EQ(SeekRecord(h, 0, 38), -1) << "no record starts there";
  EXPECT_EQ(GetRecordOffset(h, 0), 0);
  EXPECT_EQ(SeekRecord(h, 0, 43), 43);
  // After a seek m_nPrev holds the target's own offset, not that of the record before it, so
  // PreviousRecord has to find the clef by other means.
  EXPECT_EQ(h->m_aRow[0].m_aSlot[0].m_nPrev, 43);
  EXPECT_EQ(PreviousRecord(h, 0)->m_dwTag, kTagClef);
  EXPECT_EQ(SeekRecord(h, 0, 40), -1);
  // Set by hand, since SeekRecord refuses an offset where no record starts.
  h->m_aRow[0].m_aSlot[0].m_nCurrent = 40;
  EXPECT_EQ(PreviousRecord(h, 0), nullptr) << "40 is no record start";
}

TEST_F(ChordStaff, SpanLengthsFollowTheOrderOfAChord) {
  const int stemGroup = note2 + 18 - stem;
  // The 18-byte note and the 42-byte tie behind it. note2 is followed directly by a stem, so its
  // span is its own 18 bytes. A record of the wrong kind gives 0.
  EXPECT_EQ(NoteSpanLength(At(note), End()), 18 + 42);
  EXPECT_EQ(NoteSpanLength(At(note2), End()), 18);
  EXPECT_EQ(NoteSpanLength(At(stem), End()), 0);
  EXPECT_EQ(StemSpanLength(At(stem), End()), stemGroup);
  EXPECT_EQ(StemSpanLength(At(stem2), End()), 36 + 18 + 42);
  EXPECT_EQ(StemSpanLength(At(note), End()), 0);
  EXPECT_EQ(ColumnSpanLength(At(column), End()), after - column);
  EXPECT_EQ(ColumnSpanLength(At(clef), End()), 0);
  EXPECT_EQ(GetTopRecordLength(At(column), End()), after - column);
  EXPECT_EQ(GetTopRecordLength(At(clef), End()), 18);
  EXPECT_EQ(TopRecordOffsets(h), (std::vector<int>{0, clef, column, after, after + 18}));
}

TEST_F(ChordStaff, AChordWithoutItsStemsEndsAtTheStaffEnd) {
  // A column whose stem is missing runs up to the next stem; at most to the staff end.
  ASSERT_EQ(SeekRecord(h, 0, after), after);
  // The edits run from the back to the front, so the saved offsets of the column and the first
  // stem stay valid.
  ASSERT_NE(DeleteRecordBytes(h, 0, 18), nullptr);
  ASSERT_EQ(SeekRecord(h, 0, stem), stem);
  ASSERT_NE(DeleteRecordBytes(h, 0, stem2 - stem), nullptr);
  // The second stem's group has slid down to the first one's offset; its stem, note and tie take
  // 36 + 18 + 42 = 96 bytes.
  ASSERT_EQ(SeekRecord(h, 0, stem), stem);
  ASSERT_NE(DeleteRecordBytes(h, 0, 36 + 18 + 42), nullptr);
  const int end = h->m_aRow[0].m_pStaff->m_nLastRecord;
  EXPECT_EQ(ColumnSpanLength(At(column), End()), end - column);
  EXPECT_EQ(TopRecordOffsets(h), (std::vector<int>{0, clef, column, end}));
}

TEST_F(ChordStaff, PreviousTopRecordWalksBackOverWholeChords) {
  ASSERT_EQ(SeekRecord(h, 0, 0), 0);
  ASSERT_EQ(NextTopRecordOffset(h, 0), clef);
  ASSERT_EQ(NextTopRecordOffset(h, 0), column);
  ASSERT_EQ(NextTopRecordOffset(h, 0), after);
  // The step from the column to the second clef recorded the column here. Going back must land on
  // it and not on the last note or tie inside the chord.
  EXPECT_EQ(h->m_aRow[0].m_aSlot[0].m_nPrevTop, column);
  SymbolRecord* back = PreviousTopRecord(h, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(GetRecordOffset(h, 0), column);
  EXPECT_EQ(h->m_aRow[0].m_aSlot[0].m_nColumn, column);
  EXPECT_EQ(PreviousTopRecord(h, 0)->m_dwTag, kTagClef);
  EXPECT_EQ(PreviousTopRecord(h, 0)->m_dwTag, kTagStaffBegin) << "the first chord after the staff begin";
  EXPECT_EQ(PreviousTopRecord(h, 0), nullptr);
}

TEST_F(ChordStaff, ChordPositionsAreSetOnlyWhereRecordsOfTheirKindStand) {
  // The offsets are checked in the order column, stem, note. The first one that holds the wrong
  // kind is stored as 0 along with those after it, and the result is 0; the ones before it stay.
  // In the fourth row the note is right but is cleared too, because its stem is wrong.
  struct Case {
    int column, stem, note;
    int result, slotColumn, slotStem, slotNote;
  } cases[] = {
      {column, stem, note, column, column, stem, note},
      {column, stem2, note3, column, column, stem2, note3},
      {column, stem, stem2, 0, column, stem, 0},  // a note offset that holds a stem
      {column, note, note, 0, column, 0, 0},      // a wrong stem
      {clef, stem, note, 0, 0, 0, 0},             // a wrong column
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetChordPosition(h, 0, column, stem, note), column);  // start from a full position
    EXPECT_EQ(SetChordPosition(h, 0, c.column, c.stem, c.note), c.result) << c.column << "/" << c.stem << "/" << c.note;
    const StaffCursorSlot& slot = h->m_aRow[0].m_aSlot[0];
    EXPECT_EQ(slot.m_nColumn, c.slotColumn);
    EXPECT_EQ(slot.m_nStem, c.slotStem);
    EXPECT_EQ(slot.m_nNote, c.slotNote);
  }
  ASSERT_EQ(SetChordPosition(h, 0, column, stem, note), column);
  EXPECT_EQ(GetColumnOffset(h, 0), column);
  EXPECT_EQ(GetStemOffset(h, 0), stem);
  EXPECT_EQ(GetNoteOffset(h, 0), note);
  EXPECT_EQ(GetRecordOffset(h, 0), column);
  EXPECT_EQ(FindColumnOfStem(h, 0, stem2), column);
  EXPECT_EQ(FindColumnOfStem(h, 0, note), -1);
  // The refused column is stored as 0, which GetColumnOffset reports as -1. SetChordPosition
  // itself gives 0 for a wrong offset and -1 once the staff has been left.
  SetChordPosition(h, 0, clef, 0, 0);
  EXPECT_EQ(GetColumnOffset(h, 0), -1);
  LeaveStaff(h, 0);
  EXPECT_EQ(SetChordPosition(h, 0, column, stem, note), -1);
  EXPECT_EQ(GetColumnOffset(h, 0), -1);
}

TEST_F(StreamOfOneStaff, DeleteRecordBytesNeverTouchesTheStaffBeginOrEndRecord) {
  ASSERT_EQ(AppendKind(h, SK_CLEF), 18);
  ASSERT_EQ(AppendKind(h, SK_DYNAMIC), 36);
  // The clef stands at 18, the dynamic at 36 and the staff end at 54. So 36 + 19 = 55 cuts one
  // byte into the staff end, 5 lies inside the staff begin, and 18 + 1000 runs past the used
  // bytes.
  struct Case {
    int offset, bytes;
  } refused[] = {{0, 18}, {5, 4}, {18, 0}, {18, -3}, {36, 19}, {36, 36}, {18, 1000}};
  for (const Case& c : refused) {
    const std::vector<uint8_t> before = StaffBytes(h, 0);
    h->m_aRow[0].m_aSlot[0].m_nCurrent = int16_t(c.offset);
    EXPECT_EQ(DeleteRecordBytes(h, 0, c.bytes), nullptr) << c.offset << "+" << c.bytes;
    EXPECT_EQ(StaffBytes(h, 0), before);
  }
  ASSERT_EQ(SeekRecord(h, 0, 36), 36);
  SymbolRecord* now = DeleteRecordBytes(h, 0, 18);  // the last record before the staff end
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->m_dwTag, kTagStaffEnd);
  const StaffBlock* sb = h->m_aRow[0].m_pStaff;
  EXPECT_EQ(sb->m_nUsed, 54);
  EXPECT_EQ(sb->m_nLastRecord, 36);
  EXPECT_EQ(sb->m_nFree, 940 - 18);
  for (int i = 54; i < 72; ++i) EXPECT_EQ(sb->RecordArea()[i], 0) << "the freed tail is zero";
  EXPECT_EQ(RecordOffsets(h), (std::vector<int>{0, 18, 36}));
}

TEST_F(StreamOfOneStaff, InsertKindRecordWritesTheDefaultLengthWhateverItOpens) {
  ASSERT_EQ(AppendKind(h, SK_CLEF, 18), 18);
  // The length byte will say 18, not 24, so six bytes belong to no record. The walk passes over
  // them to the staff end at 60.
  ASSERT_EQ(AppendKind(h, SK_CLEF, 24), 36);
  const uint8_t* area = GetRecordArea(h, 0);
  EXPECT_EQ(RecU32(area, 18), kTagClef);
  EXPECT_EQ(area[18 + 4], 18);
  EXPECT_EQ(area[36 + 4], 18);
  EXPECT_EQ(h->m_aRow[0].m_pStaff->m_nUsed, 36 + 18 + 24);
  EXPECT_EQ(RecordOffsets(h), (std::vector<int>{0, 18, 36, 60}));

  // A gap shorter than the kind's default length: the record claims only its gap.
  ASSERT_EQ(AppendKind(h, SK_CLEF, 10), 60);
  // The smaller of gap and default length is written. With 18 here the record would claim the
  // first eight bytes of the staff end at 70.
  EXPECT_EQ(GetRecordArea(h, 0)[60 + 4], 10);
  EXPECT_EQ(RecordOffsets(h), (std::vector<int>{0, 18, 36, 60, 70}));

  const std::vector<uint8_t> before = StaffBytes(h, 0);
  ASSERT_EQ(SeekRecord(h, 0, 18), 18);
  EXPECT_EQ(InsertKindRecord(h, 0, 4, SK_CLEF), nullptr) << "the tag and length byte must fit";
  EXPECT_EQ(InsertKindRecord(h, 0, 256, SK_TEXT), nullptr) << "a length byte holds 255";
  EXPECT_EQ(InsertKindRecord(h, 0, 18, SK_KIND_COUNT), nullptr);
  EXPECT_EQ(InsertKindRecord(h, 0, 18, -1), nullptr);
  EXPECT_EQ(StaffBytes(h, 0), before);
}

TEST_F(StreamOfOneStaff, InsertRecordSpaceRefusesWhatTheGrowthRuleCannotProvide) {
  struct Case {
    int offset, bytes;
    const char* why;
  } refused[] = {
      {18, 941, "more than the 940 free bytes of a block that does not grow"},
      {18, -1, "a negative length"},
      {0, 18, "before the staff-begin record's end"},
      {17, 18, "inside the staff-begin record"},
      {36, 18, "after the staff-end record"},
  };
  for (const Case& c : refused) {
    const std::vector<uint8_t> before = StaffBytes(h, 0);
    h->m_aRow[0].m_aSlot[0].m_nCurrent = int16_t(c.offset);
    EXPECT_EQ(InsertRecordSpace(h, 0, c.bytes), nullptr) << c.why;
    EXPECT_EQ(StaffBytes(h, 0), before) << c.why;
  }
  ASSERT_EQ(SeekRecord(h, 0, 18), 18);
  // Takes 840 bytes and leaves 100 free. Now the block may grow by 1,024, so the largest request
  // that fits is 100 + 1024 = 1124, one less than the refused one below.
  ASSERT_NE(InsertRecordSpace(h, 0, 940 - 100), nullptr);
  const std::vector<uint8_t> before = StaffBytes(h, 0);
  EXPECT_EQ(InsertRecordSpace(h, 0, 100 + 1024 + 1), nullptr) << "more than growth can add";
  EXPECT_EQ(StaffBytes(h, 0), before);
  EXPECT_EQ(h->m_aRow[0].m_pStaff->m_nCapacity, 1024);
  EXPECT_NE(InsertRecordSpace(h, 0, 100 + 1024), nullptr) << "exactly what growth can add";
  EXPECT_EQ(h->m_aRow[0].m_pStaff->m_nFree, 0);
  EXPECT_EQ(h->m_aRow[0].m_pStaff->m_nCapacity, 2048);
}

TEST_F(RecordStream, EachScoreCountsItsOwnSymbolIdsAndNeverReturnsZero) {
  TestScore first, second;
  EXPECT_EQ(NewSymbolId(first.header), 1) << "a new score starts at 1";
  EXPECT_EQ(NewSymbolId(first.header), 2);
  EXPECT_EQ(NewSymbolId(second.store), 1) << "the other score's ids do not move this one's";
  // The id after 65535 is 1, as the counter skips 0 when it wraps. Ids handed out before, here 1
  // and 2, then come round again.
  first.store->m_wLastSymbolId = 65534;
  EXPECT_EQ(NewSymbolId(first.header), 65535);
  EXPECT_EQ(NewSymbolId(first.header), 1);
  EXPECT_EQ(NewSymbolId(first.header), 2);
  EXPECT_EQ(NewSymbolId(second.header), 2);
  RaiseSymbolIds(second.store, 40);
  EXPECT_EQ(NewSymbolId(second.header), 41) << "ids read from a file are never given out again";
  RaiseSymbolIds(second.store, 12);
  EXPECT_EQ(NewSymbolId(second.header), 42) << "raising to a lower id changes nothing";
  EXPECT_EQ(NewSymbolId(static_cast<const ScoreHeader*>(nullptr)), 0);
}

}  // namespace
}  // namespace vuvoze::test
