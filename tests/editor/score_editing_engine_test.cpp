// The editing engine on hand-built staves: the mouse-down behaviour of every edit mode and
// tool, the hit test's priorities, x-order resorting and its byte rotation, the selection's
// queries, hiding groups, and the dispatcher's families and failed edits.
//
// The staff of the store fixture is 40 high (line spacing 10) and 2000 wide, at the page's
// top-left corner, so page and staff points coincide.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "editor/hit_test.h"
#include "editor/record_resort.h"
#include "editor/score_editor.h"
#include "editor/score_selection.h"
#include "editor/symbol_hiding.h"
#include "platform/core/ui.h"
#include "store/record_walk.h"
#include "store/staff_builder.h"
#include "store/store.h"
#include "store/store_fixture.h"

namespace vuvoze::test {
namespace {

// ---- mouse-down behaviour -------------------------------------------------------------------------

TEST(MouseDownBehaviour, EveryEditModeAndToolGivesItsWord) {
  // The whole word is compared, not single bits, so a behaviour that gains an extra bit fails its
  // row. Several rows expect 0, which is a result in its own right here.
  struct Case {
    const char* what;
    uint32_t mode;
    int tool;
    unsigned buttons;
    int word;
  };
  // Mode, tool and button are varied against each other. The trill gives 0 when inserting but 0x09
  // when changing, while the quarter note gives 0 in both. With kModeSelectRight in the mode, a
  // left press gives the same 0x11 as a right press in plain select mode.
  const Case cases[] = {
      {"voice colour, any tool", kModeVoiceColor, 16403, kMouseLeft, 0x20},
      {"delete by group, a range tool", kModeDeleteGroup, 16499, kMouseLeft, 0},
      {"select, left", kModeSelect, 0, kMouseLeft, 0x03},
      {"select, right", kModeSelect, 0, kMouseRight, 0x11},
      {"select entered with the right button", kModeSelect | kModeSelectRight, 0, kMouseLeft, 0x11},
      {"insert, trill", kModeInsert, 16440, kMouseLeft, 0},
      {"change, trill", kModeChange, 16440, kMouseLeft, 0x09},
      {"insert, pedal", kModeInsert, 16534, kMouseLeft, 0x09},
      {"insert, pedal with marks", kModeInsert, 16535, kMouseLeft, 0x09},
      {"insert, triplet", kModeInsert, 16499, kMouseLeft, 0x0F},
      {"insert, septuplet", kModeInsert, 16561, kMouseLeft, 0x0F},
      {"insert, legato", kModeInsert, 16436, kMouseLeft, 0x0F},
      {"insert, arpeggio", kModeInsert, 16556, kMouseLeft, 0x0F},
      {"insert, hairpin", kModeInsert, 16505, kMouseLeft, 0x0F},
      {"insert, worded crescendo (line-mark table)", kModeInsert, 16506, kMouseLeft, 0x0F},
      {"insert, ottava", kModeInsert, 16546, kMouseLeft, 0x0F},
      {"insert, quarter note", kModeInsert, 16403, kMouseLeft, 0},
      {"change, quarter note", kModeChange, 16403, kMouseLeft, 0},
      {"edit shape, no tool", kModeEditShape, 0, kMouseLeft, 0},
      {"delete any, legato", kModeDeleteAny, 16436, kMouseLeft, 0x0F},
      {"insert, dynamic piano", kModeInsert, 16510, kMouseLeft, 0},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's text
  // tells which one failed.
  for (const Case& c : cases) EXPECT_EQ(GetMouseDownBehaviour(c.mode, c.tool, c.buttons), c.word) << c.what;
}

// ---- a hand-built staff ---------------------------------------------------------------------------

class EditEngine : public ::testing::Test {
 protected:
  // The row has to stand on a staff before a test builds its StaffBuilder or calls At, since both
  // work on the staff that kEditRow has entered. ASSERT stops the test here if the score could not
  // be made.
  void SetUp() override {
    ASSERT_TRUE(score.ok());
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  }
  // Looks the record up again on each call. Tests keep offsets and not pointers, but an offset too
  // names a different record once a resort has moved bytes across it.
  SymbolRecord* At(int offset) const { return RecordAt(h->m_aRow[kEditRow].m_pStaff, offset); }
  // Spells the staff's record order as text by copying the four tag bytes as they lie in memory,
  // each followed by a space. An untouched staff with one text reads "sbeg text send ", so
  // expected strings need the trailing space.
  std::string Tags() const {
    std::string tags;
    WalkRecords(h->m_aRow[kEditRow].m_pStaff, 0, [&](int, SymbolRecord* r) {
      tags.append(reinterpret_cast<const char*>(&r->m_dwTag), 4);
      tags += ' ';
      return true;
    });
    return tags;
  }
  // The search takes the point by address, so it gets a local copy and the caller's coordinates
  // stay as they were.
  int Hit(int x, int y) {
    Point p{x, y};
    return FindRecordAtPoint(editor, kEditRow, &p);
  }

  // Declaration order matters: members are initialised from top to bottom, and both h and editor
  // read score, so score must stay first.
  TestScore score;
  ScoreHeader* h = score.header;
  CScoreEditor editor{score.store, score.header};
};

// The x and width of each record set up the overlaps. Tie and beam both cover 100 to 150 and the
// stem 120 to 130, so x 125 lies in all three and x 105 only in the two spanners. The texts start
// at 500 and 510, so 520 lies in both and 505 only in the first.
TEST_F(EditEngine, OverlappingRecordsGoToTheUnlistedOneThenToTheSmallerSpannerIndex) {
  StaffBuilder b(h, kEditRow);
  const int tie = b.Append(SK_TIE, 100, 50);
  const int beam = b.Append(SK_BEAM, 100, 50);
  const int stem = b.Append(SK_STEM, 120, 10);
  const int slur = b.Append(SK_SLUR, 300, 50);
  const int text1 = b.Append(SK_TEXT, 500, 50);
  const int text2 = b.Append(SK_TEXT, 510, 50);
  const int zero = b.Append(SK_CLEF, 700, 0);
  EXPECT_EQ(Hit(125, 10), stem) << "an unlisted record beats two spanners";
  EXPECT_EQ(Hit(105, 10), tie) << "the tie (6) beats the beam (16) before or after it";
  EXPECT_EQ(Hit(320, 10), slur);
  EXPECT_EQ(Hit(520, 10), text2) << "of two unlisted records, the later";
  EXPECT_EQ(Hit(505, 10), text1);
  EXPECT_EQ(Hit(700, 10), -1) << "a rectangle of no width never hits";
  EXPECT_EQ(Hit(150, 10), -1) << "right edges are outside";
  (void)beam;
  (void)zero;
  // A row above staff depth hits nothing.
  LeaveStaff(h, kEditRow);
  // The same point found the stem at the start of the test, so only the row's depth has changed.
  EXPECT_EQ(Hit(125, 10), -1);
}

// The two numbers are the lengths of neighbouring runs and together span the buffer: 3 and 2 split
// "abcde" into "abc" and "de", which gives "deabc". The second case has the longer run last, 4 and
// 8. A zero length on either side is refused.
TEST(RotateBytes, ExchangesTheRunsInPlace) {
  std::string s = "abcde";
  EXPECT_TRUE(RotateBytes(reinterpret_cast<uint8_t*>(s.data()), 3, 2));
  EXPECT_EQ(s, "deabc");
  std::string t = "0123456789ab";
  EXPECT_TRUE(RotateBytes(reinterpret_cast<uint8_t*>(t.data()), 4, 8));
  EXPECT_EQ(t, "456789ab0123");
  EXPECT_FALSE(RotateBytes(reinterpret_cast<uint8_t*>(t.data()), 0, 3));
  EXPECT_FALSE(RotateBytes(reinterpret_cast<uint8_t*>(t.data()), 3, 0));
}

TEST_F(EditEngine, AMovedRecordGoesToItsPlaceByXAndTheStaffHeadIsNeverPassed) {
  StaffBuilder b(h, kEditRow);
  const int clef = b.Append(SK_CLEF, 10, 20);
  // The clef at the head of the staff carries 1 in byte 16, while the clef change added later
  // carries 0x81, so the two differ in the 0x80 bit.
  SetRecU8(At(clef), 16, 1);
  b.Append(SK_KEY_SIG, 40, 20);
  b.Append(SK_TEXT, 200, 20);
  const int dynamic = b.Append(SK_DYNAMIC, 400, 20);
  const int moved = b.Append(SK_TEXT, 600, 20);
  ASSERT_EQ(Tags(), "sbeg clef kysg text dyns text send ");
  // Already in order: stays; the result is the record after it, 0 for the last record.
  EXPECT_EQ(ResortRecord(editor, kEditRow, dynamic, -1, false), moved);
  // 0 means that no record but the staff end follows; a refusal is -1, so callers must keep the
  // two apart.
  EXPECT_EQ(ResortRecord(editor, kEditRow, moved, -1, false), 0);
  EXPECT_EQ(Tags(), "sbeg clef kysg text dyns text send ");
  // Dragged left between the two others.
  At(moved)->m_rcBounds = Rect16(300, 0, 320, 40);
  // Once the record has really moved, the result is its own new offset, not the record after it.
  // The old offset in moved must not be used for it any more.
  const int place = ResortRecord(editor, kEditRow, moved, -1, false);
  EXPECT_GT(place, 0);
  EXPECT_EQ(Tags(), "sbeg clef kysg text text dyns send ");
  // Both texts read the same in the tag string, so the left edge proves which one this is: 300 is
  // the dragged text, 200 the one that stayed.
  EXPECT_EQ(At(place)->m_rcBounds.left, 300);
  // A clef change dragged before the key signature stays after the staff head.
  const int change = b.Append(SK_CLEF, 800, 20);
  SetRecU8(At(change), 16, 0x81);
  // Left edge 5 is smaller than the head clef's 10, so by x alone this record would come first on
  // the staff.
  At(change)->m_rcBounds = Rect16(5, 0, 15, 40);
  ResortRecord(editor, kEditRow, change, -1, false);
  EXPECT_EQ(Tags(), "sbeg clef kysg clef text text dyns send ");
  // Refused: an arpeggio, offset -1.
  const int arpeggio = b.Append(SK_ARPEGGIO, 900, 5);
  EXPECT_EQ(ResortRecord(editor, kEditRow, arpeggio, -1, false), -1);
  EXPECT_EQ(ResortRecord(editor, kEditRow, -1, -1, false), -1);
}

// Both offsets must be starts of records, so one byte past either is refused, as is a last
// argument of 0. The tag string is checked after the three refusals to show that nothing was moved
// before the arguments were rejected.
TEST_F(EditEngine, MovingRecordBytesIsRefusedOutsideRecordStarts) {
  StaffBuilder b(h, kEditRow);
  const int a = b.Append(SK_TEXT, 10, 20);
  const int c = b.Append(SK_DYNAMIC, 50, 20);
  EXPECT_FALSE(MoveRecordBytes(editor, kEditRow, a + 1, c, 1));
  EXPECT_FALSE(MoveRecordBytes(editor, kEditRow, a, c + 1, 1));
  EXPECT_FALSE(MoveRecordBytes(editor, kEditRow, a, c, 0));
  EXPECT_EQ(Tags(), "sbeg text dyns send ");
  EXPECT_TRUE(MoveRecordBytes(editor, kEditRow, c, a, 1));
  EXPECT_EQ(Tags(), "sbeg dyns text send ");
}

TEST_F(EditEngine, TheSelectedMeasureRangeCountsFromTheBarlinesAndTheChordPartsOfAnOffset) {
  StaffBuilder b(h, kEditRow);
  const int bar = b.Barline(300);
  // Gives the barline the number 5, which the range below reports for the stem that follows it.
  SetRecI16(At(bar), 20, 5);
  const int column = b.Column(400, 1);
  // The high four bits of the flags hold the stem's note count, so 0x10 announces the one note
  // appended next.
  const int stem = b.Stem(405, 4, 0x10 | kStemUp);
  const int note = b.Note(130);
  EXPECT_EQ(GetSelectedMeasureRange(editor, kEditRow), 0u);
  At(stem)->m_bFlags |= kRecordSelected;
  // The range packs two measure numbers into one word, 16 bits each. With one stem selected in
  // measure 5 both halves are 5, giving 0x00050005, and 0 stands for no selection.
  EXPECT_EQ(GetSelectedMeasureRange(editor, kEditRow), (5u << 16) | 5u);
  EXPECT_EQ(GetSelectedMeasureRangeInStaff(editor, kEditRow), (5u << 16) | 5u);
  int c, s, n;
  GetChordParts(editor, kEditRow, note, &c, &s, &n);
  EXPECT_EQ(c, column);
  EXPECT_EQ(s, stem);
  EXPECT_EQ(n, note);
  // From a column the call fills in its first stem and note and also returns the note's offset, so
  // 0 can serve as the refusal.
  EXPECT_EQ(GetFirstStemAndNote(editor, kEditRow, column, &s, &n), note);
  EXPECT_EQ(GetFirstStemAndNote(editor, kEditRow, stem, &s, &n), 0) << "refused on a stem";
}

// The chord has three records: column, stem and note. All lie under one band, but the count and
// the area returned on clearing leave the column out.
TEST_F(EditEngine, ClearingASelectionReportsTheRecordsItClearedWithoutChordColumns) {
  StaffBuilder b(h, kEditRow);
  const int column = b.Column(400, 1);
  const int stem = b.Stem(405, 4, 0x10 | kStemUp);
  b.Note(130);
  Rect band{395, 0, 420, 40};
  EXPECT_TRUE(SelectInRect(editor, kEditRow, &band, true, kAllVoices));
  EXPECT_TRUE(At(stem)->m_bFlags & kRecordSelected);
  EXPECT_TRUE(At(column)->m_bFlags & kRecordSelected);
  EXPECT_FALSE(band.IsEmpty());
  // The same band again changes nothing.
  Rect again{395, 0, 420, 40};
  SelectInRect(editor, kEditRow, &again, true, kAllVoices);
  // The rectangle is both input and output: it went in 25 wide and comes back with no width
  // because nothing changed. That is why a fresh one is passed instead of reusing band.
  EXPECT_EQ(again.Width(), 0);
  Rect area;
  EXPECT_EQ(ClearSelection(editor, kEditRow, &area), 2) << "the stem, not its column";
  // The area starts at 405, where the stem was built, and not at the column's 400.
  EXPECT_EQ(area.left, 405);
  EXPECT_FALSE(At(stem)->m_bFlags & kRecordSelected);
  EXPECT_FALSE(At(column)->m_bFlags & kRecordSelected);
  EXPECT_EQ(editor.m_nSelectedCount, 0);
}

// Tuplet and continuation belong together through the shared id 7, which sits at offset 16 in the
// first and at offset 8 in the second.
TEST_F(EditEngine, ATupletStaysSelectedOnlyWithItsFirstStem) {
  StaffBuilder b(h, kEditRow);
  b.Column(400, 1);
  const int first = b.Stem(405, 5, 0x10 | kStemUp);
  const int tuplet = b.Append(SK_TUPLET, 400, 100);
  SetRecU16(At(tuplet), 16, 7);
  b.Column(450, 1);
  const int second = b.Stem(455, 5, 0x10 | kStemUp);
  const int cont = b.Append(SK_TUPLET_CONT);
  SetRecU16(At(cont), 8, 7);
  h->m_aRow[kEditRow].m_pStaff->m_bFlags |= 0x80;
  At(tuplet)->m_bFlags |= kRecordSelected;
  At(second)->m_bFlags |= kRecordSelected;
  // Here the tuplet and the second stem are marked but the first stem is not, so a selected later
  // stem does not keep the tuplet selected.
  FixTupletSelection(editor, kEditRow);
  EXPECT_FALSE(At(tuplet)->m_bFlags & kRecordSelected) << "its first stem is not selected";
  At(first)->m_bFlags |= kRecordSelected;
  // The call before cleared this bit, so it is set again. The continuation has not been marked by
  // the test at all; its bit below comes from the call.
  At(tuplet)->m_bFlags |= kRecordSelected;
  FixTupletSelection(editor, kEditRow);
  EXPECT_TRUE(At(tuplet)->m_bFlags & kRecordSelected);
  EXPECT_TRUE(At(cont)->m_bFlags & kRecordSelected) << "its continuation over a selected stem joins it";
}

// Slur and end share id 3 at offset 16. The pair is hidden through the begin record and shown
// again through the end record, so either offset reaches both.
TEST_F(EditEngine, HidingASlurHidesItsEndAndAPlainRecordReportsItsBit) {
  StaffBuilder b(h, kEditRow);
  const int slur = b.Append(SK_SLUR, 100, 200);
  SetRecU16(At(slur), 16, 3);
  const int end = b.Append(SK_SLUR_END, 280, 20);
  SetRecU16(At(end), 16, 3);
  const int text = b.Append(SK_TEXT, 500, 20);
  SetSymbolHidden(editor, kEditRow, slur, kHideSymbol);
  EXPECT_TRUE(At(slur)->m_bFlags & kRecordHidden);
  EXPECT_TRUE(At(end)->m_bFlags & kRecordHidden);
  SetSymbolHidden(editor, kEditRow, end, kShowSymbol);
  EXPECT_FALSE(At(slur)->m_bFlags & kRecordHidden);
  EXPECT_FALSE(At(end)->m_bFlags & kRecordHidden);
  // The result is 0 although the text ends up hidden, so 0 is no failure; the refused offset below
  // gives -1.
  EXPECT_EQ(SetSymbolHidden(editor, kEditRow, text, kToggleHidden), 0);
  EXPECT_TRUE(At(text)->m_bFlags & kRecordHidden);
  EXPECT_EQ(SetSymbolHidden(editor, kEditRow, -1, kToggleHidden), -1);
}

TEST(ToolDispatch, EveryPaletteIdReachesItsFamilyInTheDispatchOrder) {
  struct Case {
    int tool;
    const char* family;
  };
  // Families are not single runs of ids: 16432 and 16549 are both articulations, and 16431 just
  // below the first belongs to notes and rests. Neighbours such as 16467 and 16468 pin the borders
  // between families.
  const Case cases[] = {
      {16447, "clefs"},           {16553, "clefs"},         {16461, "barlines"},
      {16468, "endings"},         {16467, "repeat marks"},  {16403, "notes and rests"},
      {16431, "notes and rests"}, {16497, "time signatures"}, {16496, "key signatures"},
      {16549, "articulations"},   {16432, "articulations"}, {16418, "accidentals"},
      {16415, "ties"},            {16524, "tempo words"},   {16561, "tuplets"},
      {16504, "hairpins"},        {16436, "slurs"},         {16556, "arpeggios"},
      {16557, "glissandi"},       {16440, "trills"},        {16529, "texts"},
      {16530, "lyrics"},          {16531, "guitar chords"}, {16535, "pedal lines"},
      {16551, "marks"},           {16540, "marks"},         {16506, "line marks"},
      {16547, "line marks"},      {16510, "dynamics"},      {16516, "dynamics"},
      {16528, "metronome marks"},
  };
  for (const Case& c : cases) {
    const CScoreEditor::ToolFamily* f = CScoreEditor::FindToolFamily(c.tool);
    // ASSERT is needed because the next line reads through the pointer.
    ASSERT_NE(f, nullptr) << c.tool;
    EXPECT_STREQ(f->name, c.family) << c.tool;
  }
  // Ids 16410 to 16413 and 16421 lie between ids that do have a family, so a lookup by one wide
  // range would wrongly accept them.
  for (int id : {16410, 16411, 16412, 16413, 16421, 0, 12345}) EXPECT_EQ(CScoreEditor::FindToolFamily(id), nullptr) << id;
}

}  // namespace
}  // namespace vuvoze::test
