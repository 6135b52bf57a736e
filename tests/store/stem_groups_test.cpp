// Beam groups, tuplets and grace notes: group records inserted and removed after a stem with
// the rows kept on their records, beamed stems joining their neighbours' groups, renumbering
// across a barline, tuplets made and removed over rectangles, grace notes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/record_dump.h"
#include "store/staff_builder.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

constexpr int kUp = 0x08, kBeamedUp = 0x0A;
int YOf(int position) { return 40 - 5 * (position - 128); }

// One staff, 40 high, with a barline at x 800.
class StemGroups : public OneStaffTest {
 protected:
  void SetUp() override {
    OneStaffTest::SetUp();
    ASSERT_TRUE(CreateRecordAtX(h, kEditRow, 800, 32, SK_BARLINE));
  }
  StaffBlock* Staff() const { return h->m_aRow[kEditRow].m_pStaff; }
  uint8_t* At(int offset) const { return Staff()->RecordArea() + offset; }
  int Note(int x, int position, int flags = kUp, int value = 4) {
    return InsertChord(score.Context(), {x, YOf(position)}, value, 0, flags, true, 0, kAnyVoice, false);
  }
  int Eighth(int x, int position, int code) {
    return InsertChord(score.Context(), {x, YOf(position)}, 5, 0, kBeamedUp, true, code, kAnyVoice, true);
  }
  // The offset of the first record with that tag after `from`; -1.
  int Find(uint32_t tag, int from = 0) const {
    for (int at = from; at <= Staff()->m_nLastRecord; at += At(at)[4])
      if (at > from && RecU32(At(at), 0) == tag) return at;
    return -1;
  }
  std::string Dump() { return RecordDump()(h, kEditRow); }

  CStoreContext context{score.store, score.header};
};

TEST_F(StemGroups, GroupRecordsGoRightAfterTheirStemOrNowhere) {
  ASSERT_GT(Note(200, 130), 0);
  const int column = Find(kTagChordColumn), stem = Find(kTagStem);
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  EXPECT_EQ(InsertStemGroupRecord(h, kEditRow, Staff(), column, SK_BEAM, 1, 1, 0, 5), -1) << "no stem there";
  EXPECT_EQ(InsertStemGroupRecord(h, kEditRow, Staff(), stem, SK_GRACE_COLUMN, 1, 1, 0, 5), -1) << "no group kind";
  EXPECT_EQ(DeleteStemGroupRecord(h, kEditRow, Staff(), stem, column), 0) << "no group record there";
  EXPECT_EQ(StaffBytes(h, kEditRow), before);

  // A row standing on the note keeps naming it while records come and go before it.
  const int note = Find(kTagNote);
  ASSERT_TRUE(EnterStaff(h, 1, 0, 0, 0, 0));
  ASSERT_EQ(SeekRecord(h, 1, note), note);
  const int beam = InsertStemGroupRecord(h, kEditRow, Staff(), stem, SK_BEAM, 9, 1, 0, 5);
  ASSERT_EQ(beam, stem + 36);
  EXPECT_EQ(GetRecordOffset(h, 1), note + 24);
  EXPECT_EQ(GetCurrentRecord(h, 1)->m_dwTag, kTagNote);
  EXPECT_TRUE(RecU8(At(stem), kStemFlagsOffset) & kStemBeamed);
  EXPECT_EQ(GetStemGroupId(Staff(), beam, SK_BEAM), 9);
  EXPECT_EQ(RecU8(At(beam), kBeamLevelOffset) & 0x0F, 2) << "an eighth's level";
  const int tuplet = InsertStemGroupRecord(h, kEditRow, Staff(), stem, SK_TUPLET, 4, 3, 0, 0);
  EXPECT_EQ(tuplet, stem + 36) << "in front of the records already there";
  EXPECT_EQ(GetRecordOffset(h, 1), note + 24 + 30);
  SetChordPosition(h, kEditRow, column, stem, 0);
  EXPECT_EQ(FindStemGroupRecord(h, kEditRow), stem + 36 + 30) << "the beam, past the tuplet";

  EXPECT_EQ(DeleteStemGroupRecord(h, kEditRow, Staff(), stem, stem + 36 + 30), 1);
  EXPECT_FALSE(RecU8(At(stem), kStemFlagsOffset) & kStemBeamed);
  EXPECT_EQ(DeleteStemGroupRecord(h, kEditRow, Staff(), stem, stem + 36), 1);
  EXPECT_EQ(GetRecordOffset(h, 1), note);
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
}

TEST_F(StemGroups, TheBlockGrowsBelowTheFreeMinimum) {
  ASSERT_GT(Note(200, 130), 0);
  const int stem = Find(kTagStem);
  StaffBuilder fill(h, kEditRow);
  for (int free : {kStaffBlockMinFree - 1, kStaffBlockMinFree}) {
    SCOPED_TRACE(free);
    while (Staff()->m_nFree - 200 > free + 20) ASSERT_GE(fill.Append(SK_TEXT, 1900, 0, 200), 0);
    while (Staff()->m_nFree - 20 >= free + 20) ASSERT_GE(fill.Append(SK_TEXT, 1900, 0, 20), 0);
    ASSERT_GE(fill.Append(SK_TEXT, 1900, 0, Staff()->m_nFree - free), 0);
    ASSERT_EQ(Staff()->m_nFree, free);
    const int capacity = Staff()->m_nCapacity;
    ASSERT_GT(InsertStemGroupRecord(h, kEditRow, Staff(), stem, SK_TUPLET_CONT, 1, 1, 1, 0), 0);
    EXPECT_EQ(Staff()->m_nCapacity, free < kStaffBlockMinFree ? capacity + kStaffBlockGrowBytes : capacity);
  }
}

// Three eighths entered left to right, the first beaming toward the next stem, the others
// toward the previous one, make one group; later stems join it where they are entered.
TEST_F(StemGroups, BeamedStemsJoinTheGroupOfTheirNeighbour) {
  ASSERT_GT(Eighth(450, 132, 0x01), 0);
  const int head = Find(kTagBeam);
  EXPECT_EQ(RecU8(At(head), kGroupRecordCountOffset), 1) << "a group of one at first";
  const uint16_t id = RecU16(At(head), kGroupRecordIdOffset);
  EXPECT_NE(id, 0);
  ASSERT_GT(Eighth(520, 133, 0x10), 0);
  ASSERT_GT(Eighth(590, 134, 0x10), 0);
  // One between the first two beaming to the next: it joins as a continuation.
  ASSERT_GT(Eighth(485, 130, 0x01), 0);
  // One left of the head: it becomes the head, the old head a continuation.
  ASSERT_GT(Eighth(420, 131, 0x01), 0);
  EXPECT_EQ(Dump(),
            "sbeg\n"
            "vrte x=420 stems=1\n"
            "  stem 416..424 value=05 dots=0 up beamed notes=1 voice=0 beams=01 entered\n"
            "    beam id=#1 count=5 level=2\n"
            "    not~ pos=131 left\n"
            "vrte x=450 stems=1\n"
            "  stem 446..454 value=05 dots=0 up beamed notes=1 voice=0 beams=11 entered\n"
            "    bea~ id=#1 count=5 index=1\n"
            "    not~ pos=132 left\n"
            "vrte x=485 stems=1\n"
            "  stem 481..489 value=05 dots=0 up beamed notes=1 voice=0 beams=11 entered\n"
            "    bea~ id=#1 count=5 index=2\n"
            "    not~ pos=130 left\n"
            "vrte x=520 stems=1\n"
            "  stem 516..524 value=05 dots=0 up beamed notes=1 voice=0 beams=11 entered\n"
            "    bea~ id=#1 count=5 index=3\n"
            "    not~ pos=133 left\n"
            "vrte x=590 stems=1\n"
            "  stem 586..594 value=05 dots=0 up beamed notes=1 voice=0 beams=10 entered\n"
            "    bea~ id=#1 count=5 index=4\n"
            "    not~ pos=134 left\n"
            "barl measure=0\n"
            "send\n");
  EXPECT_EQ(RecU16(At(Find(kTagBeam)), kGroupRecordIdOffset), id) << "the group keeps its id";
}

TEST_F(StemGroups, ABeamedStemWithoutPartnerBeforeTheBarlineIsAGroupOfOne) {
  ASSERT_GT(Eighth(900, 130, 0x01), 0) << "right of the barline: nothing follows";
  ASSERT_GT(Eighth(700, 130, 0x01), 0) << "the barline stops the search";
  ASSERT_GT(Eighth(850, 131, 0x10), 0) << "toward the previous stem across the barline";
  EXPECT_EQ(Dump(),
            "sbeg\n"
            "vrte x=700 stems=1\n"
            "  stem 696..704 value=05 dots=0 up beamed notes=1 voice=0 beams=01 entered\n"
            "    beam id=#1 count=1 level=2\n"
            "    not~ pos=130 left\n"
            "barl measure=0\n"
            "vrte x=850 stems=1\n"
            "  stem 846..854 value=05 dots=0 up beamed notes=1 voice=0 beams=10 breaks=F0 entered\n"
            "    beam id=#2 count=1 level=2\n"
            "    not~ pos=131 left\n"
            "vrte x=900 stems=1\n"
            "  stem 896..904 value=05 dots=0 up beamed notes=1 voice=0 beams=01 entered\n"
            "    beam id=#3 count=1 level=2\n"
            "    not~ pos=130 left\n"
            "send\n");
  // A group of one reaches 10 right of its stem and keeps the quarter of the stem's height
  // at the far end: here the stem's top and bottom are both at its note.
  const SymbolRecord* beam = reinterpret_cast<const SymbolRecord*>(At(Find(kTagBeam)));
  EXPECT_EQ(beam->m_rcBounds.top, YOf(130));
  EXPECT_EQ(beam->m_rcBounds.bottom, YOf(130));
}

// Of two beamed stems of one direction in the neighbouring column, the one whose note-head
// end is nearer the new note is the partner; a voice that a stem of the new stem's column
// already beams toward the previous stem has no partner at all.
TEST_F(StemGroups, ThePartnerIsTheNearestStemOfAVoiceNotBeamedYet) {
  for (int position : {136, 128})
    ASSERT_GT(InsertChord(score.Context(), {450, YOf(position)}, 5, 0, kBeamedUp, true, 0x01, 0, true), 0);
  std::vector<int> heads;
  for (int at = Find(kTagBeam); at >= 0; at = Find(kTagBeam, at)) heads.push_back(at);
  ASSERT_EQ(heads.size(), 2u);
  const uint16_t lowerId = RecU16(At(heads[1]), kGroupRecordIdOffset);
  ASSERT_GT(Eighth(520, 129, 0x10), 0);
  const int link = Find(kTagBeamCont);
  ASSERT_GT(link, 0);
  EXPECT_EQ(RecU16(At(link), kContinuationIdOffset), lowerId) << "the stem whose bottom is nearer";
  ASSERT_GT(InsertChord(score.Context(), {520, YOf(135)}, 5, 0, kBeamedUp, true, 0x10, 3, true), 0);
  const int second = Find(kTagBeam, link);
  ASSERT_GT(second, 0) << "voice 0 already beams toward the previous stem here";
  EXPECT_EQ(RecU8(At(second), kGroupRecordCountOffset), 1);
  EXPECT_EQ(RecU8(At(Find(kTagStem, link)), kStemBreakOffset), kBreakBefore);
}

// A group built by hand across a barline: renumbering marks the break on both sides and
// completes the middle stem's beam code.
TEST_F(OneStaffTest, RenumberingMarksTheBarlineInsideAGroup) {
  StaffBuilder b(h, kEditRow);
  auto At = [&](int offset) { return h->m_aRow[kEditRow].m_pStaff->RecordArea() + offset; };
  b.Column(100, 1);
  const int s1 = b.Stem(100, 5, 0x1A);
  const int head = b.Append(SK_BEAM);
  SetRecU16(At(head), 16, 7);
  SetRecU8(At(head), 18, 3);
  b.Column(200, 1);
  const int s2 = b.Stem(200, 5, 0x1A);
  SetRecU8(At(s2), kStemBeamCodeOffset, 0x10);
  SetRecU16(At(b.Append(SK_BEAM_CONT)), 8, 7);
  b.Barline(300);
  b.Column(400, 1);
  const int s3 = b.Stem(400, 5, 0x1A);
  SetRecU16(At(b.Append(SK_BEAM_CONT)), 8, 7);
  UpdateBeamGroupMembers(h, kEditRow, head);
  EXPECT_EQ(RecU8(At(s2), kStemBreakOffset), kBreakAfter);
  EXPECT_EQ(RecU8(At(s3), kStemBreakOffset), kBreakBefore);
  EXPECT_EQ(RecU8(At(s1), kStemBreakOffset), 0);
  EXPECT_EQ(RecU8(At(s2), kStemBeamCodeOffset), 0x11);
  const SymbolRecord* beam = reinterpret_cast<const SymbolRecord*>(At(head));
  EXPECT_EQ(beam->m_rcBounds.left, 100);
  EXPECT_EQ(beam->m_rcBounds.right, 404);
  const int second = s2 + 36, third = s3 + 36;
  EXPECT_EQ(RecU8(At(second), kContinuationIndexOffset), 1);
  EXPECT_EQ(RecU8(At(third), kContinuationIndexOffset), 2);
  EXPECT_EQ(RecU8(At(third), kContinuationCountOffset), 3);
}

TEST_F(StemGroups, NextGroupIdSharesTheCounterOfTheScoresSymbolIds) {
  StoreOf(h)->m_wLastSymbolId = 7;
  EXPECT_EQ(NextGroupId(h), 8);
  EXPECT_EQ(NewSymbolId(h), 9);
  StoreOf(h)->m_wLastSymbolId = 65535;
  EXPECT_EQ(NextGroupId(h), 1) << "0 is never handed out";
}

class Tuplets : public StemGroups {
 protected:
  void SetUp() override {
    StemGroups::SetUp();
    for (int x : {300, 400, 500, 600}) ASSERT_GT(Note(x, 130), 0);
    ASSERT_GT(Note(900, 130), 0);
    triplet = GroupStemsInRect(h, {290, 0, 510, 40}, 3, 2);
    ASSERT_GT(triplet, 0);
  }
  int Count(uint32_t tag) const {
    int n = 0;
    for (int at = Find(tag); at >= 0; at = Find(tag, at)) ++n;
    return n;
  }
  int triplet = -1;
};

TEST_F(Tuplets, ARectangleMayHoldWholeTupletsButNotCutAcrossOne) {
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  EXPECT_EQ(GroupStemsInRect(h, {390, 0, 610, 40}, 3, 2), -1) << "the last two stems and the one after";
  EXPECT_EQ(GroupStemsInRect(h, {700, 0, 750, 40}, 3, 2), -1) << "no stem touched";
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
  const int nested = GroupStemsInRect(h, {290, 0, 510, 40}, 2, 3);
  ASSERT_GT(nested, 0) << "the same three stems again";
  EXPECT_EQ(Count(kTagTuplet), 2);
  EXPECT_EQ(Count(kTagTupletCont), 4);
  EXPECT_EQ(RecU8(At(nested), kGroupRecordCountOffset), 3);
  // Over two measures: the group ends at the barline.
  const int wide = GroupStemsInRect(h, {590, 0, 950, 40}, 2, 3);
  ASSERT_GT(wide, 0);
  EXPECT_EQ(RecU8(At(wide), kGroupRecordCountOffset), 1);
}

TEST_F(Tuplets, OnlyTheFirstStemOfAColumnJoinsAndGraceStemsNever) {
  ASSERT_GT(Note(700, 128, 0x04), 0);
  ASSERT_GT(Note(700, 136, kUp), 0);
  ASSERT_GT(InsertGraceNote(h, {680, YOf(131)}, 5, 0, kUp, true, 0), 0);
  const int tuplet = GroupStemsInRect(h, {670, 0, 710, 40}, 2, 3);
  ASSERT_GT(tuplet, 0);
  EXPECT_EQ(RecU8(At(tuplet), kGroupRecordCountOffset), 1) << "one column touched, its grace column not";
  ASSERT_EQ(RecU32(At(tuplet - 36), 0), kTagStem);
  EXPECT_EQ(RecU32(At(tuplet - 36 - 24), 0), kTagChordColumn) << "the column's first stem";
  EXPECT_EQ(RecU8(At(Find(kTagNote, tuplet)), kNotePositionOffset), 136);
}

TEST_F(Tuplets, DeletingATupletKeepsItsStemsAndNotes) {
  const int stems = Count(kTagStem), notes = Count(kTagNote);
  EXPECT_EQ(DeleteTupletAt(h, {700, 20}), -1) << "no tuplet rectangle there";
  const int first = DeleteTupletAt(h, {400, 20});
  EXPECT_EQ(first, Find(kTagStem));
  EXPECT_EQ(Count(kTagTuplet) + Count(kTagTupletCont), 0);
  EXPECT_EQ(Count(kTagStem), stems);
  EXPECT_EQ(Count(kTagNote), notes);
}

// The table of a staff's tuplets and a tuplet's member list grow with the staff instead of
// ending at a fixed size; deleting removes at most 128 members at once.
using TupletTables = StoreTest;
TEST_F(TupletTables, ManyTupletsAndLongTupletsStayWithinTheirTables) {
  ScoreShape shape;
  shape.staffWidth = 2500;
  TestScore wide(shape);
  ScoreHeader* w = wide.header;
  ASSERT_TRUE(EnterStaff(w, kEditRow, 0, 0, 0, 0));
  for (int i = 0; i < 105; ++i) {
    const int x = 20 + i * 12;
    ASSERT_GT(InsertChord(wide.Context(), {x, YOf(130)}, 4, 0, kUp, true, 0, kAnyVoice, false), 0);
    ASSERT_GT(GroupStemsInRect(w, {x - 2, 0, x + 2, 40}, 3, 2), 0) << i;
  }
  ASSERT_GT(GroupStemsInRect(w, {10, 0, 1280, 40}, 7, 4), 0) << "a tuplet over 105 tuplets";

  for (int i = 0; i < 130; ++i)
    ASSERT_GT(InsertChord(wide.Context(), {1300 + i * 9, YOf(130)}, 4, 0, kUp, true, 0, kAnyVoice, false), 0) << i;
  const int head = GroupStemsInRect(w, {1290, 0, 2480, 40}, 3, 2);
  ASSERT_GT(head, 0);
  EXPECT_EQ(RecU8(w->m_aRow[kEditRow].m_pStaff->RecordArea() + head, kGroupRecordCountOffset), 130);
  ASSERT_GT(DeleteTupletAt(w, {2000, 20}), 0);
  int left = 0;
  const StaffBlock* sb = w->m_aRow[kEditRow].m_pStaff;
  for (int at = 0; at <= sb->m_nLastRecord; at += sb->RecordArea()[at + 4]) {
    const uint8_t* r = sb->RecordArea() + at;
    left += RecU32(r, 0) == kTagTupletCont && r[kTupletContCountOffset] == 3;
  }
  EXPECT_EQ(left, 2) << "the members after the 128th stay";
}

TEST_F(StemGroups, GraceNotesGoInFrontOfAChord) {
  ASSERT_GT(Note(300, 130), 0);
  EXPECT_EQ(InsertGraceNote(h, {790, YOf(131)}, 5, 0, kUp, true, 0), -1) << "a barline follows";
  const int grace = InsertGraceNote(h, {280, YOf(131)}, 5, 0, kUp, true, 0);
  ASSERT_GT(grace, 0);
  EXPECT_EQ(InsertGraceNote(h, {282, YOf(133)}, 5, 0, kUp, true, 0), grace) << "the same grace column";
  EXPECT_EQ(RecU8(At(grace), kColumnStemCountOffset), 2);
  const int beamed = InsertGraceNote(h, {281, YOf(135)}, 5, 0, kBeamedUp, true, 0x01);
  EXPECT_EQ(beamed, grace);
  const int beam = Find(kTagBeam);
  ASSERT_GT(beam, 0);
  EXPECT_EQ(GetStemGroupId(Staff(), beam, SK_BEAM), 0) << "a grace beam joins no group";
  EXPECT_EQ(reinterpret_cast<const SymbolRecord*>(At(beam))->m_rcBounds.Width(), 50);
}

}  // namespace
}  // namespace vuvoze::test
