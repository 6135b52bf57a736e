// The text pool of a staff block and the text cursor: ids, sizes, renumbering, styles,
// growth, copying texts between staves, and pools damaged from outside.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/staff_builder.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

// Checks the strings that a staff block keeps in a pool at its end, and the text records and chord
// columns that refer to them by id. An id is the distance from the end of the block to the entry's
// four-byte head, which holds the size and the style, and the characters with their zero lie just
// below that head. The pool grows downward and ends in a four-byte terminator, so removing an
// entry lowers the ids of those added after it, and each record that holds one must be changed
// along with it. The tests follow this through adding, removing, growing, copying and damage.
class TextPool : public OneStaffTest {
 protected:
  CStoreContext context{score.store, score.header};
  StaffBlock* Staff() const { return h->m_aRow[kEditRow].m_pStaff; }
  // A text record with a string, at staff x; its cursor.
  CTextCursor Text(int x, const char* text) {
    // The returned cursor remembers only an offset, so a later insert or delete in front of its
    // record makes it stale.
    CTextCursor c(&context, kEditRow, -1);
    EXPECT_GE(c.Insert(Rect{x, 5, x + 30, 20}, text), 0);
    return c;
  }
  int IdOf(const CTextCursor& c) const { return RecI16(c.GetRecord(), kTextIdOffset); }
};

TEST_F(TextPool, IdsAndSizesOfNewEntries) {
  const int free = Staff()->m_nFree;
  // An empty pool is just its terminator, 4 bytes.
  EXPECT_EQ(Staff()->m_nPoolSize, 4);
  CTextPool pool(&context, kEditRow);
  EXPECT_EQ(pool.FirstId(), 0);
  CTextCursor first = Text(100, "ab");
  CTextCursor second = Text(200, "cd");
  EXPECT_EQ(IdOf(first), 4);
  // The size counts the head, the characters and the zero: 4 + 2 + 1 = 7. The next id is therefore
  // 4 + 7 = 11.
  EXPECT_EQ(RecU16(pool.GetEntry(4), 0), 7);
  EXPECT_EQ(IdOf(second), 11);
  EXPECT_EQ(Staff()->m_nPoolSize, 18);
  // Each text takes a 20-byte record from the front and a 7-byte entry from the back of the same
  // free space.
  EXPECT_EQ(Staff()->m_nFree, free - 2 * 20 - 14);
  EXPECT_STREQ(second.GetText(), "cd");
  EXPECT_EQ(RecU16(Staff()->Bytes(), 1024 - 18), 0) << "the terminator sits at the bottom";
  std::vector<std::string> walked;
  // NextEntry sets the id to 0 after the last entry, and 0 is never the id of an entry.
  for (int id = pool.FirstId(); id;) walked.push_back(pool.GetText(id)), pool.NextEntry(&id);
  EXPECT_EQ(walked, (std::vector<std::string>{"ab", "cd"}));
}

TEST_F(TextPool, RemovingAnEntryRenumbersTheRecordsAfterIt) {
  CTextCursor first = Text(100, "ab");
  CTextCursor second = Text(200, "cd");
  // A lyric of a chord column after it in the pool.
  StaffBuilder b(h, kEditRow);
  CVrteCursor column(&context, kEditRow, b.Column(300, 0));
  // The lyric comes third in the pool: 4 + 7 + 7 = 18.
  ASSERT_EQ(column.SetLyric("efg"), 18);
  ASSERT_EQ(second.m_nOffset, 18 + 20);
  ASSERT_EQ(first.DeleteText(), 1);
  CTextCursor again(&context, kEditRow, 18);  // the second text moved down into the first's place
  EXPECT_EQ(IdOf(again), 4);
  EXPECT_STREQ(again.GetText(), "cd");
  EXPECT_EQ(Staff()->m_nPoolSize, 19);
  // Deleting the 20-byte text record moved the column down, so the cursor has to find it again
  // before its record is read.
  column.MoveToColumn();
  // The removed entry took 7 bytes, so the lyric's id falls from 18 to 11.
  EXPECT_EQ(RecI16(column.GetRecord(), kColumnLyricOffset), 11);
  EXPECT_STREQ(column.GetLyric(), "efg");
  // The pool shrank from 26 to 19 bytes; this points at its old bottom, the 7 bytes now given
  // back.
  const uint8_t* bottom = Staff()->Bytes() + 1024 - 19 - 7;
  for (int i = 0; i < 7; ++i) EXPECT_EQ(bottom[i], 0) << "the vacated bytes are zero";
  EXPECT_EQ(bottom[7 + 4], 'e') << "above them the terminator, then the entries moved up";
}

TEST_F(TextPool, SettingAStringKeepsItsPlaceOrMovesWithItsStyle) {
  CTextCursor first = Text(100, "ab");
  CTextCursor second = Text(200, "cd");
  ASSERT_EQ(first.SetStyleIndex(kStyleLyric), kStyleLyric);
  EXPECT_EQ(first.SetText("xy"), 4) << "same length: in place";
  EXPECT_STREQ(first.GetText(), "xy");
  // Removing the old string gives the second text id 4, so the new entry follows at 4 + 7 = 11,
  // and the style has to be carried over to it.
  EXPECT_EQ(first.SetText("longer"), 4 + 7) << "removed, then added after the second";
  EXPECT_STREQ(first.GetText(), "longer");
  EXPECT_EQ(first.GetStyleIndex(true), kStyleLyric);
  CTextCursor movedSecond(&context, kEditRow, second.m_nOffset);
  EXPECT_EQ(IdOf(movedSecond), 4);
  EXPECT_EQ(first.SetText(nullptr), 0);
  EXPECT_EQ(first.GetText(), nullptr);
  // Only the terminator and "cd" are left.
  EXPECT_EQ(Staff()->m_nPoolSize, 4 + 7);
}

TEST_F(TextPool, StyleIndexesMustNameAStyle) {
  CTextCursor text = Text(100, "ab");
  const int styles = context.m_TextStyles.Count();
  // Valid indexes run from 0 to the count less one; one past that is refused with 0.
  EXPECT_EQ(text.SetStyleIndex(styles), 0);
  EXPECT_EQ(text.SetStyleIndex(styles - 1), styles - 1);
  EXPECT_EQ(text.GetStyle()->m_strName, " Instrument name");
  // The style is the word at +2 of the entry's head, written here past the check in SetStyleIndex.
  SetRecU16(text.GetTextEntry(), 2, uint16_t(styles + 3));  // as a damaged file could leave it
  // With true an index outside the table is read as 0; with false the stored number comes back as
  // it is.
  EXPECT_EQ(text.GetStyleIndex(true), 0);
  EXPECT_EQ(text.GetStyleIndex(false), styles + 3);
  EXPECT_EQ(text.GetStyle(), nullptr);
  CTextCursor empty(&context, kEditRow, text.m_nOffset);
  ASSERT_EQ(empty.SetText(nullptr), 0);
  EXPECT_EQ(empty.SetStyleIndex(2), 2) << "without a string the argument comes back";
}

TEST_F(TextPool, ATextLeftOfTheStaffSortsAtStaffXOne) {
  CTextCursor c(&context, kEditRow, -1);
  ASSERT_GE(c.Insert(Rect{-25, 0, 5, 10}, "intro"), 0);
  Rect r{};
  const int anchor = c.GetRecordRect(&r);
  EXPECT_EQ(r.left, -25);
  EXPECT_EQ(r.right, 5);
  // The returned 26 is the distance from the left edge to the anchor: 1 - (-25).
  EXPECT_EQ(anchor, 26);
  EXPECT_EQ(GetAnchorX(c.GetRecord()), 1);
  EXPECT_EQ(c.Insert(Rect{-40000, 0, 0, 10}, "far"), -1);
}

TEST_F(TextPool, AStringThatDoesNotFitGrowsTheBlock) {
  const std::string longText(1500, 'x');
  CTextCursor c = Text(100, longText.c_str());
  EXPECT_EQ(Staff()->m_nCapacity, 2048);
  // Ids count from the end of the block, so growing it leaves them unchanged.
  EXPECT_EQ(IdOf(c), 4);
  EXPECT_EQ(c.GetText(), longText);
  EXPECT_EQ(Staff()->m_nPoolSize, 4 + 1505);
  // Header, records, free space and pool always add up to the capacity; a change to one of them
  // must be matched in another.
  EXPECT_EQ(kStaffBlockHeaderBytes + Staff()->m_nUsed + Staff()->m_nFree + Staff()->m_nPoolSize, 2048);
}

TEST_F(TextPool, ATextTravelsToAnotherStaffWithItsStringAndStyle) {
  CTextCursor source = Text(100, "hello");
  source.SetStyleIndex(kStyleTitle);
  // CopyTo with null only returns the size needed, so the buffer can be made before the real copy.
  std::vector<uint8_t> data(size_t(source.CopyTo(nullptr)));
  EXPECT_EQ(source.CopyTo(data.data()), 20 + 2 + 5 + 1);
  EXPECT_EQ(source.GetCopySize(data.data()), int(data.size()));
  EXPECT_EQ(source.GetCopySize(nullptr), 20);

  TestScore other({.staves = 2});
  CStoreContext ctx(other.store, other.header);
  ASSERT_TRUE(EnterStaff(other.header, kEditRow, 0, 0, 0, 1));
  CTextPool(&ctx, kEditRow).Add("occupied");  // the pasted string gets a new id there
  CTextCursor target(&ctx, kEditRow, -1);
  int offset = -1;
  EXPECT_EQ(target.PasteRecord(data.data(), &offset), 20 + 5 + 3);
  ASSERT_EQ(offset, 18);
  EXPECT_STREQ(target.GetText(), "hello");
  EXPECT_EQ(target.GetStyleIndex(true), kStyleTitle);
  // The entry of "occupied" takes 8 + 5 = 13 bytes, so the pasted string gets id 17 although it
  // had id 4 at home.
  EXPECT_EQ(RecI16(target.GetRecord(), kTextIdOffset), 4 + 13);
  Rect from{}, to{};
  source.GetRecordRect(&from);
  target.GetRecordRect(&to);
  EXPECT_EQ(to.Width(), from.Width()) << "unmeasured, it takes the source's size";
  EXPECT_EQ(to.Height(), from.Height());

  CTextCursor bare(&context, kEditRow, source.m_nOffset);
  bare.SetText(nullptr);
  EXPECT_EQ(bare.CopyTo(nullptr), 23) << "a text without a string";
}

TEST_F(TextPool, DamagedEntriesAreNotRead) {
  CTextCursor text = Text(100, "ab");
  CTextPool pool(&context, kEditRow);
  EXPECT_EQ(pool.GetEntry(0), nullptr);
  // The first possible id is 4, so 3 would start the entry's head inside the last 4 bytes of the
  // block.
  EXPECT_EQ(pool.GetEntry(3), nullptr);
  EXPECT_EQ(pool.GetEntry(11), nullptr) << "the terminator is no entry";
  EXPECT_EQ(pool.GetEntry(400), nullptr);
  uint8_t* entry = pool.GetEntry(4);
  ASSERT_NE(entry, nullptr);
  SetRecU16(entry, 0, 300);  // a size reaching below the pool
  EXPECT_EQ(pool.GetEntry(4), nullptr);
  EXPECT_EQ(text.GetText(), nullptr);
  // The right size is put back so that the next check fails on the missing zero alone.
  SetRecU16(entry, 0, 7);
  // The string ends directly below the head, so the byte before the entry is its zero.
  entry[-1] = 'z';  // no terminating zero
  EXPECT_EQ(pool.GetText(4), nullptr);
  EXPECT_EQ(pool.Remove(0), 0);
  EXPECT_EQ(pool.Set(-1, "x"), 0);
}

TEST_F(TextPool, DeletingATextAtAPointTakesItsString) {
  CTextCursor text = Text(100, "ab");
  CTextCursor other = Text(300, "cd");
  CTextCursor finder(&context, kEditRow, -1);
  EXPECT_EQ(finder.DeleteAt(Point{110, 10}), 1);
  // One entry of 7 bytes is left above the 4-byte terminator, so the string went with its record.
  EXPECT_EQ(Staff()->m_nPoolSize, 11);
  EXPECT_EQ(finder.DeleteAt(Point{600, 10}), 0);
  // Offset 0 holds a record that is no text, and DeleteText must refuse it.
  CTextCursor notText(&context, kEditRow, 0);
  EXPECT_EQ(notText.DeleteText(), 0);
}

}  // namespace
}  // namespace vuvoze::test
