// Chord-column, stem and note cursors over a hand-built staff: chords walked stem by stem and
// note by note, columns found, flipped, hidden, copied, deleted, and their lyrics.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "store/staff_builder.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

// One staff holding, in order:
//   A  "vrte" at x 100 with two stems: stem1 (up, notes at 130 and 134, a beam after the
//      stem and a tie after the first note), stem2 (down, one note at 128 left of the stem);
//   B  "grcn" at x 200 with one stem and one note;
//   C  "vrte" at x 300 with no stems;
//   D  "vrte" at x 400 with an arpeggio at x 395 and one stem with one note;
//   a barline at x 500.
class ChordCursors : public OneStaffTest {
 protected:
  void SetUp() override {
    OneStaffTest::SetUp();
    StaffBuilder b(h, kEditRow);
    A = b.Column(100, 2);
    // The high half of the flag byte is the note count and the low half the direction: 0x28 is two
    // notes with the stem up, 0x14 one note with the stem down.
    stem1 = b.Stem(100, 4, 0x28);
    b.Append(SK_BEAM);
    note1 = b.Note(130);
    tie = b.Append(SK_TIE);
    note2 = b.Note(134);
    stem2 = b.Stem(104, 5, 0x14);
    note3 = b.Note(128, 0x40);
    B = b.Column(200, 1, SK_GRACE_COLUMN);
    graceStem = b.Stem(200, 4, 0x18);
    b.Note(132);
    C = b.Column(300, 0);
    D = b.Column(400, 1);
    arpeggio = b.Append(SK_ARPEGGIO, 395, 5);
    lastStem = b.Stem(400, 4, 0x18);
    b.Note(130);
    barline = b.Barline(500);
    ASSERT_GT(barline, 0);
  }
  SymbolRecord* At(int offset) const { return reinterpret_cast<SymbolRecord*>(GetRecordArea(h, kEditRow) + offset); }
  int Offset(const SymbolRecord* r) const { return int(r->Bytes() - GetRecordArea(h, kEditRow)); }

  CStoreContext context{score.store, score.header};
  int A = 0, stem1 = 0, note1 = 0, tie = 0, note2 = 0, stem2 = 0, note3 = 0;
  int B = 0, graceStem = 0, C = 0, D = 0, arpeggio = 0, lastStem = 0, barline = 0;
};

TEST_F(ChordCursors, ChordsWalkedStemByStemAndNoteByNote) {
  CVrteCursor column(&context, kEditRow, A);
  ASSERT_NE(column.GetColumnRecord(), nullptr);
  std::vector<int> stems;
  // The place in the walk is kept in m_nStem, which is -1 again once the stems have run out.
  for (SymbolRecord* s = column.GetFirstStemRecord(); s; s = column.GetNextStemRecord()) stems.push_back(Offset(s));
  EXPECT_EQ(stems, (std::vector<int>{stem1, stem2}));
  EXPECT_EQ(column.m_nStem, -1);
  EXPECT_EQ(column.m_nOffset, A) << "walking leaves the cursor on its column";

  EXPECT_EQ(column.StepStem(0), stem1);
  EXPECT_EQ(column.NextStem(), stem2);
  EXPECT_EQ(column.NextStem(), -1);
  EXPECT_EQ(column.NextStem(), -1) << "an ended walk stays ended";
  EXPECT_EQ(column.StepStem(0), stem1) << "0 restarts";

  struct Expected {
    int stem;
    int flags;  // +18
    int value;  // +16
    std::vector<int> notes;
    std::vector<int> positions;
  };
  const Expected expected[] = {{stem1, 0x28, 4, {note1, note2}, {130, 134}}, {stem2, 0x14, 5, {note3}, {128}}};
  for (const Expected& e : expected) {
    CStemCursor stem(&context, kEditRow, e.stem);
    EXPECT_EQ(RecU8(stem.GetRecord(), kStemFlagsOffset), e.flags);
    EXPECT_EQ(RecU8(stem.GetRecord(), 16), e.value);
    EXPECT_EQ(StemNoteCount(stem.GetRecord()), int(e.notes.size()));
    std::vector<int> notes, positions;
    // The beam and the tie lie among the notes of the first stem and have to be passed over. The
    // walk ends after as many notes as the flag byte counts and does not run on into the second
    // stem.
    for (SymbolRecord* n = stem.StepNote(0); n; n = stem.NextNote()) {
      notes.push_back(Offset(n));
      positions.push_back(RecU8(n, 16));
    }
    EXPECT_EQ(notes, e.notes);
    EXPECT_EQ(positions, e.positions);
    EXPECT_EQ(stem.NextNote(), nullptr);
    EXPECT_EQ(stem.m_nOffset, e.stem);
  }

  CVrteCursor grace(&context, kEditRow, B);
  EXPECT_EQ(grace.GetFirstStemRecord(), At(graceStem)) << "a grace column walks like a chord column";
  CVrteCursor empty(&context, kEditRow, C);
  EXPECT_EQ(empty.StepStem(0), -1);
  EXPECT_EQ(empty.GetFirstStemRecord(), nullptr);
  CVrteCursor notAColumn(&context, kEditRow, stem1);
  EXPECT_EQ(notAColumn.StepStem(0), -1);
}

TEST_F(ChordCursors, StemAndNoteCursorsSettleOnTheirRecords) {
  struct Case {
    int offset;
    int stem;
    int note;
  };
  // A cursor settles on a stem or note at or before its offset: the tie goes back to the first
  // note, and the barline to the last stem of column D. A note of -1 in this table marks a case
  // whose note is not compared in the loop; the one for A is checked after it.
  const Case cases[] = {{stem1, stem1, -1},  {note2, stem1, note2}, {note3, stem2, note3},
                        {tie, stem1, note1}, {A, -1, -1},           {barline, lastStem, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(CStemCursor(&context, kEditRow, c.offset).m_nOffset, c.stem) << c.offset;
    const int note = CNoteCursor(&context, kEditRow, c.offset).m_nOffset;
    if (c.note >= 0) {
      EXPECT_EQ(note, c.note) << c.offset;
    }
  }
  EXPECT_EQ(CNoteCursor(&context, kEditRow, A).m_nOffset, -1) << "no note before the first column";
}

TEST_F(ChordCursors, FindingTheColumnOfARecord) {
  struct Case {
    int from;
    int column;
  };
  // A stem, note or barline leads back to the column before it, and so does a column record: D
  // gives C. A has no column before it and stays, and -1 also ends at the first column.
  const Case cases[] = {{stem1, A}, {note3, A}, {D, C}, {A, A}, {barline, D}, {-1, A}};
  for (const Case& c : cases) {
    CVrteCursor cursor(&context, kEditRow, c.from);
    EXPECT_EQ(cursor.MoveToColumn(), c.column) << c.from;
  }
  EXPECT_EQ(CSymbolCursor(&context, kEditRow, note3).FindOwnerColumn(), A);
  EXPECT_EQ(CSymbolCursor(&context, kEditRow, graceStem).FindOwnerColumn(), B);
  EXPECT_TRUE(CSymbolCursor(&context, kEditRow, stem2).IsSingleNoteStem());
  EXPECT_FALSE(CSymbolCursor(&context, kEditRow, stem1).IsSingleNoteStem()) << "two notes";
  EXPECT_FALSE(CSymbolCursor(&context, kEditRow, graceStem).IsSingleNoteStem()) << "a grace column";
  CVrteCursor at(&context, kEditRow, -1);
  EXPECT_EQ(at.FindColumnAt(310, 10), C);
}

TEST_F(ChordCursors, FlippingTogglesDirectionAndNoteSidesAndTwoFlipsRestoreThem) {
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  CStemCursor stem(&context, kEditRow, stem1);
  ASSERT_EQ(stem.Flip(true), 1);
  // The up bit 0x08 gives way to the down bit 0x04 while the note count 2 in the high half stays,
  // so 0x28 becomes 0x24.
  EXPECT_EQ(RecU8(At(stem1), kStemFlagsOffset), 0x24);
  EXPECT_EQ(RecU8(At(stem1), kStemFlipOffset), 0x08);
  EXPECT_EQ(RecU8(At(note1), kNoteSideOffset), 0xC0);
  EXPECT_EQ(RecU8(At(note2), kNoteSideOffset), 0xC0);
  EXPECT_EQ(RecU8(At(note3), kNoteSideOffset), 0x40) << "another stem's note";
  ASSERT_EQ(stem.Flip(true), 1);
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
  // One note and neither direction bit: there is nothing to toggle, so the flip returns 0 and
  // writes nothing.
  SetRecU8(At(stem2), kStemFlagsOffset, 0x10);  // no direction
  const std::vector<uint8_t> undirected = StaffBytes(h, kEditRow);
  EXPECT_EQ(CStemCursor(&context, kEditRow, stem2).Flip(true), 0);
  EXPECT_EQ(StaffBytes(h, kEditRow), undirected);
}

TEST_F(ChordCursors, DeletingAColumnRemovesItsStemsAndNotesAtOnce) {
  const int used = h->m_aRow[kEditRow].m_pStaff->m_nUsed;
  CVrteCursor column(&context, kEditRow, A);
  ASSERT_EQ(column.DeleteColumn(), 1);
  // Offsets grow along the staff, so B - A is the size of the column with its stems, notes, beam
  // and tie. The staff shrinks by exactly that, and column B then starts at A's old offset.
  EXPECT_EQ(h->m_aRow[kEditRow].m_pStaff->m_nUsed, used - (B - A));
  EXPECT_EQ(RecU32(GetRecordArea(h, kEditRow), A), kTagGraceColumn) << "the next column moved into its place";
}

TEST_F(ChordCursors, ColumnRectanglesHiddenStemsAndSelection) {
  CVrteCursor column(&context, kEditRow, A);
  Rect r{};
  // The stems start at 100 and 104 and their union ends at 108, short of 120, where the column's
  // own record ends. The record's rectangle counts only when the column has no stems, as with C
  // below.
  ASSERT_EQ(column.GetColumnRect(&r), 1);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right, 108) << "the union of the two stems";
  CVrteCursor empty(&context, kEditRow, C);
  empty.GetColumnRect(&r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.right, 320) << "its own rectangle";

  column.OffsetColumn(10);
  EXPECT_EQ(At(A)->m_rcBounds.left, 110);
  EXPECT_EQ(At(stem2)->m_rcBounds.left, 114);

  // The result is the state before the call: 0 here, as the stems were visible, and 1 from the
  // next call. A column without stems has no such state and gives -1.
  EXPECT_EQ(column.SetStemsHidden(1), 0);
  for (int off : {stem1, note1, note2, stem2, note3})
    EXPECT_EQ(At(off)->m_bFlags & kRecordHidden, kRecordHidden) << off;
  EXPECT_EQ(At(A)->m_bFlags & kRecordHidden, 0) << "the column record itself stays";
  EXPECT_EQ(column.SetStemsHidden(-1), 1);
  EXPECT_EQ(empty.SetStemsHidden(1), -1);

  column.SelectStems();
  EXPECT_EQ(At(stem1)->m_bFlags & kRecordSelected, kRecordSelected);
  EXPECT_EQ(At(stem2)->m_bFlags & kRecordSelected, kRecordSelected);
  EXPECT_EQ(At(note1)->m_bFlags & kRecordSelected, 0);
}

TEST_F(ChordCursors, ArpeggiosAndTheFreeSpanAroundAColumn) {
  CVrteCursor last(&context, kEditRow, D);
  CSymbolCursor found;
  ASSERT_TRUE(last.FindArpeggio(&found));
  EXPECT_EQ(found.m_nOffset, arpeggio);
  EXPECT_EQ(last.GetLeftEdge(), 395);
  CVrteCursor first(&context, kEditRow, A);
  EXPECT_FALSE(first.FindArpeggio(nullptr));
  EXPECT_EQ(first.GetLeftEdge(), 100);

  int limits[2] = {0, 2000};
  CVrteCursor grace(&context, kEditRow, B);
  // The limits start out wide, 0 and 2000, and the call draws them in to the edges of the
  // neighbours. The left one becomes 100 + 20 = 120, taken from the record of column A and not
  // from its stems, which end at 108.
  ASSERT_TRUE(grace.GetNeighbourLimits(limits));
  EXPECT_EQ(limits[0], 120) << "the right edge of column A";
  EXPECT_EQ(limits[1], 300) << "the left edge of column C";
  int around[2] = {0, 2000};
  CVrteCursor empty(&context, kEditRow, C);
  ASSERT_TRUE(empty.GetNeighbourLimits(around));
  EXPECT_EQ(around[0], 220);
  EXPECT_EQ(around[1], 395) << "column D begins at its arpeggio";
  EXPECT_FALSE(empty.FindArpeggio(nullptr)) << "a column without stems has no arpeggio of the next one";
}

TEST_F(ChordCursors, LyricsOfAColumnAndTheirSerialisedForm) {
  CVrteCursor column(&context, kEditRow, A);
  // Without a target the call only counts. The serialised form is the 24-byte record, the letters
  // of the lyric and one zero, so "la" makes 24 + 2 + 1 = 27 below.
  EXPECT_EQ(column.CopyTo(nullptr), 25) << "no lyric: the record and one zero";
  ASSERT_EQ(column.SetLyric("la"), 4);
  std::vector<uint8_t> data(27);
  EXPECT_EQ(column.CopyTo(data.data()), 27);
  EXPECT_EQ(std::memcmp(data.data(), At(A), 24), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(data.data() + 24), "la");
  EXPECT_EQ(column.GetCopySize(data.data()), 27);
  EXPECT_EQ(column.GetCopySize(nullptr), 24);

  EXPECT_EQ(column.SetLyricStyleIndex(kStyleLyric), kStyleLyric);
  EXPECT_EQ(column.GetLyricStyleIndex(), kStyleLyric);
  EXPECT_EQ(column.GetLyricStyle()->m_strName, " Lyric");
  EXPECT_EQ(column.SetLyricStyleIndex(99), 0);
  EXPECT_EQ(RecU16(column.GetLyricEntry(), 0), 7);
  auto copy = CopyColumnLyricText(h, kEditRow, A);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy.get(), "la");
  // Null comes back both for a column without a lyric and for a record that is no column, so a
  // caller cannot tell the two apart by it.
  EXPECT_EQ(CopyColumnLyricText(h, kEditRow, C), nullptr);
  EXPECT_EQ(CopyColumnLyricText(h, kEditRow, stem1), nullptr);

  EXPECT_EQ(column.SetLyric(nullptr), 0);
  EXPECT_EQ(column.GetLyric(), nullptr);
  EXPECT_EQ(column.SetLyricStyleIndex(3), 3) << "without a lyric the argument comes back";
  CVrteCursor detached;
  ASSERT_EQ(detached.NewDetached(), 1);
  // A detached cursor has a column record to work on but takes no lyric, which it reports with 0.
  EXPECT_EQ(detached.SetLyric("x"), 0);
  EXPECT_NE(detached.GetColumnRecord(), nullptr);
}

TEST_F(ChordCursors, AColumnFindsItsPartnerAcrossAnArpeggioOfTwoStaves) {
  TestScore piano({.staves = 2});
  ScoreHeader* ph = piano.header;
  CStoreContext ctx(piano.store, ph);
  std::vector<int> columns;
  for (int t = 0; t < 2; ++t) {
    ASSERT_TRUE(EnterStaff(ph, kEditRow, 0, 0, 0, t));
    StaffBuilder b(ph, kEditRow);
    // Both staves get an unrelated column first, at different x, so taking the first column of the
    // other staff would give the wrong partner.
    b.Column(100 + 40 * t, 0);  // some other column first on staff 1
    columns.push_back(b.Column(300, 1));
    const int a = b.Append(SK_ARPEGGIO, 295, 5);
    SetRecU16(b.At(a), kArpeggioIdOffset, 7);
    SetRecU8(b.At(a), kArpeggioFirstStaffOffset, 0);
    SetRecU8(b.At(a), kArpeggioLastStaffOffset, 1);
    b.Stem(300, 4, 0x18);
    b.Note(130);
  }
  // The loop leaves the edit row on the second staff, but the offset in columns[0] belongs to the
  // first.
  ASSERT_TRUE(EnterStaff(ph, kEditRow, 0, 0, 0, 0));
  CVrteCursor upper(&ctx, kEditRow, columns[0]);
  CVrteCursor partner;
  ASSERT_TRUE(upper.FindLinkedColumn(&partner));
  // The partner is looked up with the walk row, which is left standing on the partner's staff; a
  // caller that was using the walk row loses its place there.
  EXPECT_EQ(partner.m_nRow, kWalkRow);
  EXPECT_EQ(partner.m_nOffset, columns[1]);
  EXPECT_EQ(GetStaffIndex(ph, kWalkRow), 1);

  CVrteCursor single(&context, kEditRow, D);  // an arpeggio of one staff
  EXPECT_FALSE(single.FindLinkedColumn(&partner));
}

}  // namespace
}  // namespace vuvoze::test
