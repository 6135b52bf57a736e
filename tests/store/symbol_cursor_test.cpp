// The symbol cursor base: addressing, walking, finding, inserting and removing records,
// detached records and their ownership.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "store/record_tags.h"
#include "store/staff_builder.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

constexpr int kStaffLeft = 0;
constexpr int kStaffTop = 0;  // staff 0 of system 0 of the test score
// As the record stream starts with the staff-begin record, this is also the offset of the first
// symbol on a staff.
constexpr int kFrame = 18;    // length of the staff-begin and staff-end records

// A one-staff score with row 0 on its staff and a context on it.
class SymbolCursor : public OneStaffTest {
 protected:
  // The score is a member of the base class, so it is built before the context that points to it
  // and destroyed after it.
  CStoreContext context{score.store, score.header};
  // The pointer is read from the row on each call and not kept, so it follows the row when that
  // moves.
  StaffBlock* Staff() const { return h->m_aRow[kEditRow].m_pStaff; }
};

TEST_F(SymbolCursor, WalkingVisitsEveryRecordAndStopsAtTheStaffEnd) {
  StaffBuilder b(h, kEditRow);
  const int clef = b.Append(SK_CLEF, 20, 10);
  const int dynamic = b.Append(SK_DYNAMIC, 60, 10);
  const int barline = b.Barline(100);
  CSymbolCursor c(&context, kEditRow, -1);
  std::vector<int> visited;
  // Tag 0 matches any record, and from offset -1 the search begins with the staff-begin record
  // itself. Behind the staff-end record it returns -1 and leaves the cursor on no record, which
  // ends the loop.
  for (int off = c.FindNext(0); off >= 0; off = c.FindNext(0)) visited.push_back(off);
  EXPECT_EQ(visited, (std::vector<int>{0, clef, dynamic, barline, Staff()->m_nLastRecord}));
  EXPECT_EQ(c.m_nOffset, -1);
  EXPECT_EQ(c.GetRecord(), nullptr);
  EXPECT_EQ(c.Next(), 0) << "no current record: the staff-begin record";

  // The cursor is set back to no record so that the next search covers the whole staff. Otherwise
  // it would go on behind the current record.
  c.m_nOffset = -1;
  EXPECT_EQ(c.FindNext(kTagDynamic), dynamic);
  EXPECT_EQ(c.FindNext(kTagDynamic), -1) << "a tag never finds a record of another tag";
  c.m_nOffset = -1;
  // The limit is not included: the barline's own offset is passed and the dynamic in front of it
  // is found. With a limit of 0 nothing can lie below.
  EXPECT_EQ(c.FindPrev(barline, 0), dynamic) << "the last record below the limit";
  c.m_nOffset = -1;
  EXPECT_EQ(c.FindPrev(0, kTagDynamic), -1);
}

// A record is of a kind when its tag is that kind's; a cursor on no record, or a number that
// is no kind, answers no.
TEST_F(SymbolCursor, KindOfTheCurrentRecord) {
  StaffBuilder b(h, kEditRow);
  const int clef = b.Append(SK_CLEF, 20, 10);
  const int dynamic = b.Append(SK_DYNAMIC, 60, 10);
  struct Case {
    int offset, kind;
    bool is;
  };
  // The kinds -1 and SK_KIND_COUNT lie just outside the valid numbers on either side, so they
  // check the range test before any lookup by kind.
  const Case cases[] = {{clef, SK_CLEF, true}, {clef, SK_DYNAMIC, false},       {dynamic, SK_DYNAMIC, true},
                        {dynamic, -1, false},  {dynamic, SK_KIND_COUNT, false}, {-1, SK_CLEF, false}};
  for (const Case& c : cases) {
    CSymbolCursor cursor(&context, kEditRow, c.offset);
    EXPECT_EQ(cursor.IsKind(c.kind), c.is) << c.offset << " kind " << c.kind;
  }
}

// The row's slot holds the column the row last stood on; a cursor reads it back, and a
// cursor whose row has no staff block reads 0.
TEST_F(SymbolCursor, SlotColumnOffsetIsTheRowsAndZeroWithoutAStaff) {
  StaffBuilder b(h, kEditRow);
  const int column = b.Append(SK_CLEF, 20, 10);
  StoreCursor& row = h->m_aRow[kEditRow];
  // The slot is chosen by the staff index of the row, since every staff of the system has its own.
  // It is written directly here, without moving the row.
  row.m_aSlot[row.m_nStaff].m_nColumn = int16_t(column);
  EXPECT_EQ(CSymbolCursor(&context, kEditRow, -1).GetSlotColumnOffset(), column);
  LeaveToHeader(h, kWalkRow);
  EXPECT_EQ(CSymbolCursor(&context, kWalkRow, -1).GetSlotColumnOffset(), 0);
}

TEST_F(SymbolCursor, FindAtIncludesEveryEdgeAndHitTestExcludesRightAndBottom) {
  StaffBuilder b(h, kEditRow);
  const int clef = b.Append(SK_CLEF, 50, 20);  // x 50..70, y 0..40
  CSymbolCursor c(&context, kEditRow, -1);
  // The point (70, 40) is the lower right corner, which FindAt still counts as inside. HitTest
  // stops one short, at (69, 39).
  EXPECT_EQ(c.FindAt(70, 40, kTagClef), clef);
  EXPECT_EQ(c.FindAt(50, 0, kTagClef), clef);
  EXPECT_EQ(c.FindAt(71, 20, kTagClef), -1);
  EXPECT_EQ(c.HitTest(70, 20, kTagClef, 0, 0), -1);
  EXPECT_EQ(c.HitTest(69, 39, kTagClef, 0, 0), clef);
  // With dx = 3 the record reaches from 47 to 73, and 72 lies inside.
  EXPECT_EQ(c.HitTest(72, 20, kTagClef, 3, 0), clef) << "grown by dx";
  EXPECT_EQ(c.FindAt(60, 20, kTagDynamic), -1);
}

TEST_F(SymbolCursor, AnEmptyRectangleIsGrownByAQuarterStaffAroundItsPoint) {
  // The test staff is 40 pixels high: q = 10.
  CSymbolCursor c(&context, kEditRow, -1);
  // Left equals right and top equals bottom, so this is only the point (300, 20). Grown by q = 10
  // on each side it becomes 290..310 by 10..30.
  const int at =
      c.InsertRecord(Rect{kStaffLeft + 300, kStaffTop + 20, kStaffLeft + 300, kStaffTop + 20}, kTagDynamic, 18);
  ASSERT_EQ(at, kFrame);
  Rect r{};
  // The return value is the amount by which the rectangle was grown, 10 here. The record below
  // that was inserted with an area gives 0.
  EXPECT_EQ(c.GetRecordRect(&r), 10);
  EXPECT_EQ(r.left, 290);
  EXPECT_EQ(r.Width(), 20);
  EXPECT_EQ(r.Height(), 20);
  // The anchor is the original point, not the left edge 290. The order of the records on the staff
  // goes by this x.
  EXPECT_EQ(GetAnchorX(c.GetRecord()), 300);
  EXPECT_EQ(GetRecordOffset(h, kEditRow), at) << "the row's walk restarts at the new record";

  // A rectangle with area is kept as it is; records stay in anchor-x order.
  const int before = c.InsertRecord(Rect{100, 5, 130, 25}, kTagDynamic, 18);
  // Its x is smaller than 300, so the new record takes the first place and pushes the earlier one
  // back.
  EXPECT_EQ(before, kFrame);
  EXPECT_EQ(c.GetRecordRect(&r), 0);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right, 130);

  // A continuation kind keeps no rectangle.
  const int cont = c.InsertRecord(Rect{400, 10, 400, 10}, kTagBeamCont, 12);
  ASSERT_GT(cont, 0);
  // These values are there to show that GetRecordRect writes nothing when the record has no
  // rectangle.
  Rect untouched{1, 2, 3, 4};
  EXPECT_EQ(c.GetRecordRect(&untouched), 0);
  EXPECT_EQ(untouched.left, 1);
  EXPECT_EQ(c.SetRecordRect(Rect{0, 0, 5, 5}, 0), 0);
  // The first five bytes are the tag and the length. All the rest of the 12 bytes must stay zero,
  // even after SetRecordRect.
  for (int i = 5; i < 12; ++i) EXPECT_EQ(RecU8(c.GetRecord(), i), 0) << "no rectangle written, byte " << i;
}

TEST_F(SymbolCursor, InsertBeforePlacesARecordInFrontOfTheCurrentOneWhateverItsX) {
  StaffBuilder b(h, kEditRow);
  b.Append(SK_DYNAMIC, 500, 10);
  const int stem = b.Stem(100, 4, 0x18);
  CSymbolCursor c(&context, kEditRow, stem);
  // An ordinary insertion would sort x 900 behind the stem at 100. Here the new record takes the
  // stem's offset and the stem moves on by the 24 bytes inserted.
  const int at = c.InsertBefore(Rect{900, 0, 910, 40}, kTagArpeggio, 24, SK_ARPEGGIO);
  EXPECT_EQ(at, stem);
  EXPECT_EQ(c.GetRecord()->m_dwTag, kTagArpeggio);
  EXPECT_EQ(RecU32(GetRecordArea(h, kEditRow), stem + 24), kTagStem);
  CSymbolCursor none(&context, kEditRow, -1);
  // Without a current record there is no place to insert in front of, so the call fails with -1.
  EXPECT_EQ(none.InsertBefore(Rect{}, kTagArpeggio, 24, SK_ARPEGGIO), -1);
}

TEST_F(SymbolCursor, RemovingARecordZeroesTheFreedTail) {
  StaffBuilder b(h, kEditRow);
  const int clef = b.Append(SK_CLEF, 20, 10);
  b.Append(SK_DYNAMIC, 60, 10);
  const int free = Staff()->m_nFree;
  const int used = Staff()->m_nUsed;
  CSymbolCursor c(&context, kEditRow, clef);
  // -1 stands for the record's own length, 18 bytes for this clef. The free and used counts must
  // move by the same amount in opposite directions.
  ASSERT_EQ(c.RemoveRecord(-1), 1);
  EXPECT_EQ(Staff()->m_nFree, free + 18);
  EXPECT_EQ(Staff()->m_nUsed, used - 18);
  EXPECT_EQ(c.m_nOffset, -1);
  for (int i = used - 18; i < used; ++i) EXPECT_EQ(Staff()->RecordArea()[i], 0) << i;
  // The records behind slide down, so the dynamic now starts where the clef was. The cursor is
  // left on no record instead of on this neighbour.
  EXPECT_EQ(RecU32(Staff()->RecordArea(), clef), kTagDynamic);
}

TEST_F(SymbolCursor, RemovalRefusesTheFrameRecordsAndBytesPastTheStream) {
  StaffBuilder b(h, kEditRow);
  const int dynamic = b.Append(SK_DYNAMIC, 60, 10);
  // The whole block is compared after every refusal, so a removal that fails only after moving
  // some bytes would be noticed.
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  struct Case {
    const char* what;
    int offset;
    int bytes;
  };
  // The dynamic is 18 bytes long with the staff-end record right behind it, so a length of 19
  // would cut one byte into that record. Only -1 is accepted as a negative length.
  const Case cases[] = {
      {"the staff-begin record", 0, -1},
      {"bytes inside the staff-begin record", 0, 4},
      {"the staff-end record", dynamic + 18, -1},
      {"a length reaching into the staff-end record", dynamic, 19},
      {"a length past the used bytes", dynamic, 400},
      {"no length", dynamic, 0},
      {"a negative length", dynamic, -2},
      {"an offset past the stream", 600, -1},
  };
  for (const Case& k : cases) {
    CSymbolCursor c(&context, kEditRow, k.offset);
    EXPECT_EQ(c.RemoveRecord(k.bytes), 0) << k.what;
    EXPECT_EQ(StaffBytes(h, kEditRow), before) << k.what;
  }
  CSymbolCursor detached;
  // Four tag bytes and then the length byte, the least that makes these bytes a record. A detached
  // record lies in no staff, so there is nothing to remove it from.
  uint8_t record[18] = {'d', 'y', 'n', 's', 18};
  detached.SetDetached(record);
  EXPECT_EQ(detached.RemoveRecord(-1), 0);
}

TEST_F(SymbolCursor, DetachedRecordsAreOwnedOrBorrowed) {
  uint8_t buffer[18] = {'d', 'y', 'n', 's', 18, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 7, 7};
  const std::vector<uint8_t> copy(buffer, buffer + sizeof buffer);
  // The cursor also gets an offset into the staff, to show that the detached record takes
  // precedence over it while both are set.
  CSymbolCursor borrowed(&context, kEditRow, 18);
  ASSERT_EQ(borrowed.SetDetached(buffer), 1);
  EXPECT_EQ(borrowed.GetRecord()->Bytes(), buffer);
  EXPECT_EQ(borrowed.m_nOffset, 18) << "kept, but ignored";
  EXPECT_EQ(borrowed.FindNext(kTagDynamic), 0) << "a detached record matches only itself";
  EXPECT_EQ(borrowed.FindNext(kTagStem), -1);
  EXPECT_EQ(borrowed.Next(), -1);
  // Delete succeeds for a borrowed record but does not touch the buffer, which belongs to the
  // caller.
  EXPECT_EQ(borrowed.Delete(), 1);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + sizeof buffer), copy) << "a borrowed buffer is left intact";
  EXPECT_EQ(borrowed.SetDetached(nullptr), 0);

  CSymbolCursor owner;
  ASSERT_EQ(owner.CreateDetached(kTagDynamic, 18), 1);
  EXPECT_TRUE(owner.OwnsDetached());
  EXPECT_EQ(owner.m_pContext, nullptr);
  EXPECT_EQ(owner.GetRecord()->m_nLength, 18);
  // Asking for a length of 0 fails, and the record owned before is given up as well, so the cursor
  // is no longer detached.
  EXPECT_EQ(owner.CreateDetached(kTagDynamic, 0), 0);
  EXPECT_FALSE(owner.IsDetached());
}

TEST_F(SymbolCursor, CopyingAnOwningCursorNeverFreesARecordTwice) {
  auto owner = std::make_unique<CSymbolCursor>();
  ASSERT_EQ(owner->CreateDetached(kTagDynamic, 18), 1);
  owner->GetRecord()->m_bFlags = 5;
  CSymbolCursor copied(*owner);
  CSymbolCursor assigned;
  assigned = *owner;
  for (const CSymbolCursor* c : {&copied, &assigned}) {
    ASSERT_TRUE(c->OwnsDetached());
    EXPECT_NE(c->GetRecord(), owner->GetRecord()) << "each cursor has a record of its own";
    EXPECT_EQ(std::memcmp(c->GetRecord(), owner->GetRecord(), 18), 0);
  }
  owner.reset();  // the copies stay valid (the sanitizers would see a double free or a use after it)
  EXPECT_EQ(copied.GetRecord()->m_bFlags, 5);
  // Assigning to a cursor that already owns a record must release that record first. Assigning to
  // itself must not, or it would copy from memory it has just freed.
  copied = assigned;
  copied = copied;
  EXPECT_EQ(copied.GetRecord()->m_bFlags, 5);

  uint8_t buffer[18] = {'d', 'y', 'n', 's', 18};
  CSymbolCursor borrowing;
  borrowing.SetDetached(buffer);
  // Copying a borrowing cursor copies only the pointer, so both cursors read the same buffer and
  // it has to outlive them.
  CSymbolCursor again(borrowing);
  EXPECT_FALSE(again.OwnsDetached());
  EXPECT_EQ(again.GetRecord()->Bytes(), buffer);
}

TEST_F(SymbolCursor, AttachingRefusesABadContextOrRow) {
  CSymbolCursor c(&context, kEditRow, 18);
  // Attach returns the offset the cursor ends up with. A null context or row 4 is refused and the
  // old 18 comes back, while row 1 is accepted and gives 36.
  EXPECT_EQ(c.Attach(nullptr, kEditRow, 36), 18);
  EXPECT_EQ(c.Attach(&context, 4, 36), 18);
  EXPECT_EQ(c.Attach(&context, 1, 36), 36);
  EXPECT_EQ(c.m_nRow, 1);
  // Attaching does not need the row to stand on a staff. The block is looked up when it is asked
  // for.
  EXPECT_EQ(c.GetStaffBlock(), nullptr) << "row 1 stands on no staff";
  CSymbolCursor bad(&context, 7, 0);
  EXPECT_EQ(bad.m_pContext, nullptr);
}

TEST_F(SymbolCursor, HiddenBitQueriesAndToggles) {
  CSymbolCursor c(&context, kEditRow, 0);
  // -1 only asks. The changing modes return the state before the change: the first 2 returns 0 and
  // hides the record, and the second returns 1 and shows it again.
  EXPECT_EQ(c.SetHidden(-1), 0);
  EXPECT_EQ(c.SetHidden(2), 0);
  EXPECT_EQ(c.SetHidden(-1), 1);
  EXPECT_EQ(c.SetHidden(2), 1);
  EXPECT_EQ(c.SetHidden(-1), 0);
  EXPECT_EQ(c.SetHidden(1), 0);
  EXPECT_EQ(c.SetHidden(7), 1) << "other modes change nothing";
  EXPECT_EQ(c.SetHidden(0), 1);
  CSymbolCursor none;
  EXPECT_EQ(none.SetHidden(-1), -1);
}

TEST_F(SymbolCursor, SwitchingRowsMovesTheNewRowToTheStaff) {
  TestScore big({.systems = 2, .staves = 3});
  CStoreContext ctx(big.store, big.header);
  ScoreHeader* bh = big.header;
  ASSERT_TRUE(EnterStaff(bh, kEditRow, 0, 0, 1, 2));
  ASSERT_EQ(SeekRecord(bh, kEditRow, 18), 18);
  CSymbolCursor c(&ctx, kEditRow, 18);
  CRecordPosition saved;
  // Switching to the row the cursor already uses does nothing, so there is no position to save.
  EXPECT_FALSE(c.SwitchRow(kEditRow, &saved));
  EXPECT_EQ(saved.m_pContext, nullptr) << "nothing saved";
  // Row 1 is led to system 1, staff 2, where the edit row stands. The cursor keeps its offset 18
  // and so finds the same staff-end record through the new row.
  EXPECT_TRUE(c.SwitchRow(1, &saved));
  EXPECT_EQ(c.m_nRow, 1);
  EXPECT_EQ(GetStaffIndex(bh, 1), 2);
  EXPECT_EQ(GetSystemIndex(bh, 1), 1);
  EXPECT_EQ(c.GetRecord()->m_dwTag, kTagStaffEnd);
  EXPECT_EQ(saved.m_nRow, kEditRow);
  EXPECT_FALSE(saved.m_bRestore);
  // The saved position belongs to the row the cursor came from, with its record offset, so a
  // caller can go back to it.
  EXPECT_EQ(saved.m_Position.m_nCurrentAgain, 18);
  // Row 1 is now the cursor's row. Once it is at the header it gives no staff to lead row 2 to, so
  // the switch is refused and the cursor stays on row 1.
  LeaveToHeader(bh, 1);
  EXPECT_FALSE(c.SwitchRow(2)) << "the cursor's row stands nowhere now";
  EXPECT_EQ(c.m_nRow, 1);
}

TEST_F(SymbolCursor, TheBaseClassPastesNothing) {
  CSymbolCursor c(&context, kEditRow, -1);
  uint8_t record[18] = {'d', 'y', 'n', 's', 18};
  // 99 is a value no call would set, so finding it afterwards shows that the failed pastes did not
  // write the offset.
  int offset = 99;
  EXPECT_EQ(c.PasteRecord(record, &offset), -1);
  EXPECT_EQ(c.PasteRecord(nullptr, &offset), -1);
  EXPECT_EQ(offset, 99);
}

TEST_F(SymbolCursor, PageAndStaffCoordinates) {
  TestScore score2({.staves = 2, .staffSpacing = 100});
  CStoreContext ctx(score2.store, score2.header);
  ASSERT_TRUE(EnterStaff(score2.header, kEditRow, 0, 0, 0, 1));
  CSymbolCursor c(&ctx, kEditRow, 0);
  Point p;
  // Staff 1 has its top at 100, so page y 130 becomes 30. The staff's left edge is at 0 and x
  // stays as it is.
  c.PageToStaff(&p, 50, 130);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 30);
  Rect r{10, 110, 20, 120};
  // The rectangle is converted in place and the staff height, 40, is returned. A cursor without a
  // context returns 0 and leaves the rectangle alone.
  EXPECT_EQ(c.PageToStaffRect(&r), 40);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(c.StaffToPageRect(&r), 40);
  EXPECT_EQ(r.top, 110);
  CSymbolCursor none;
  Rect same{1, 2, 3, 4};
  EXPECT_EQ(none.PageToStaffRect(&same), 0);
  EXPECT_EQ(same.top, 2);
}

}  // namespace
}  // namespace vuvoze::test
