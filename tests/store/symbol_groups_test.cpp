// Symbol groups: pedal lines and line spanners made, marked, moved and copied; groups found
// from any member, numbered, measured and deleted; beam groups (their point stems flipped and
// their columns laid out) and spanner pairs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/chord_cursors.h"
#include "store/editor_bridge_fake.h"
#include "store/record_tags.h"
#include "store/staff_builder.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

// Checks group objects against the packed records of one staff. A group holds cursors into the
// staff's record area, while the links between its members (a shared id, an index, a distance from
// the line's left) are fields in the records themselves, so a second group object built from a
// member's offset can find the same members. The tests read those fields by byte offset and
// compare snapshots of the whole staff to show that a refused or failed call wrote nothing.
// Records are addressed by offset, which an insertion or deletion earlier in the staff can shift,
// so offsets are collected after the edits they must reflect.
class SymbolGroups : public OneStaffTest {
 protected:
  // The offset is not checked, so it must be the start of an existing record. The address is
  // worked out anew on each call instead of being kept across edits.
  uint8_t* At(int offset) const { return h->m_aRow[kEditRow].m_pStaff->RecordArea() + offset; }
  const StaffBlock* Staff() const { return h->m_aRow[kEditRow].m_pStaff; }
  std::vector<int> Offsets(uint32_t tag) const {
    std::vector<int> found;
    // Byte 4 of a record is its length, which leads to the next record; a zero length would keep
    // the walk from advancing. m_nLastRecord is the offset of the last record, not the end of the
    // data, hence the inclusive bound.
    for (int at = 0; at <= Staff()->m_nLastRecord; at += At(at)[4])
      if (RecU32(At(at), 0) == tag) found.push_back(at);
    return found;
  }
  // A pedal line from x 100 to 300 with marks at distances 50 and 120 and its closing one.
  int PedalLine(CPedalGroup* group) {
    // The returned offset stays usable after the marks go in, because they are placed behind the
    // begin record.
    const int begin = group->Create({100, 50, 300, 60}, kPedalStyleWithMarks);
    if (begin < 0) return -1;
    // The farther mark goes in first, so members come out ascending only if InsertMark sorts them
    // by position: 220 - 100 gives 120, then 150 - 100 gives 50, which must land before it.
    for (int x : {220, 150}) group->InsertMark({x, 55}, 0);
    return begin;
  }
  // Reads the distances in member order, so comparing the result checks the order as well as the
  // values. Member 0 is skipped because it is the begin record, from which the others are
  // measured.
  std::vector<int> Distances(CSymbolGroup& g) {
    std::vector<int> d;
    for (int i = 1; i < g.GetCount(); ++i) d.push_back(RecU16(g.GetMemberRecord(i), 8));
    return d;
  }

  // Groups are given the address of this context, so it has to outlive them; as a fixture member
  // it does.
  CStoreContext context{score.store, score.header};
};

TEST_F(SymbolGroups, APedalLineTooNarrowIsRefusedOneWideEnoughIsMade) {
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  // Two rectangles are 4 wide, one of them with its sides swapped, and the third is wide enough
  // but has no height.
  for (const Rect& r : {Rect{100, 50, 104, 60}, Rect{104, 50, 100, 60}, Rect{100, 50, 200, 50}}) {
    CPedalGroup narrow(&context, kEditRow);
    EXPECT_EQ(narrow.Create(r, 16), -1) << r.left << ".." << r.right;
  }
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
  CPedalGroup pedal(&context, kEditRow);
  // Both axes are reversed. Normalised, this is 100 to 105 by 50 to 60, and a width of 5 is
  // accepted where 4 was refused.
  const int begin = pedal.Create({105, 60, 100, 50}, 16);
  ASSERT_GT(begin, 0);
  EXPECT_EQ(Offsets(kTagPedalLine).size(), 1u);
  EXPECT_EQ(Offsets(kTagPedalLineEnd).size(), 1u);
  ASSERT_EQ(pedal.GetCount(), 2);
  EXPECT_EQ(RecU16(pedal.GetMemberRecord(1), 8), 5) << "the closing mark's distance is the width";
  EXPECT_EQ(RecU8(pedal.GetMemberRecord(1), 14), 16);
  // The id sits at byte 16 of the begin record but at byte 10 of a mark; equal values tie the two
  // together, and the id must not be zero.
  EXPECT_EQ(RecU16(pedal.GetFirstRecord(), 16), RecU16(pedal.GetMemberRecord(1), 10));
  EXPECT_NE(RecU16(pedal.GetFirstRecord(), 16), 0);
}

TEST_F(SymbolGroups, MarksOfAPedalLine) {
  CPedalGroup plain(&context, kEditRow);
  // This line stays on the staff while the next one gets its marks, so the counts below also show
  // that marks join their own line.
  ASSERT_GT(plain.Create({400, 50, 500, 60}, 1), 0);
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  EXPECT_EQ(plain.InsertMark({450, 55}, 16), -1) << "a line whose style carries no marks";
  EXPECT_EQ(StaffBytes(h, kEditRow), before);

  CPedalGroup pedal(&context, kEditRow);
  ASSERT_GT(PedalLine(&pedal), 0);
  EXPECT_EQ(pedal.GetCount(), 4);
  EXPECT_EQ(Distances(pedal), (std::vector<int>{50, 120, 200})) << "ascending along the members";
  // The begin record's count includes itself: 1 begin, 2 marks and 1 closing mark make 4.
  EXPECT_EQ(RecU16(pedal.GetFirstRecord(), 18), 4);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(RecU16(pedal.GetMemberRecord(i), 12), i);
}

TEST_F(SymbolGroups, AGroupIsTheSameFromAnyOfItsMembers) {
  CPedalGroup pedal(&context, kEditRow);
  const int begin = PedalLine(&pedal);
  ASSERT_GT(begin, 0);
  // Inserted marks and the closing mark carry the same tag, so this goes through three records,
  // each of which has to lead back to the begin record.
  for (int member : Offsets(kTagPedalLineEnd)) {
    CPedalGroup again(&context, kEditRow, member);
    ASSERT_EQ(again.GetCount(), 4) << member;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(again.GetMemberOffset(i), CPedalGroup(&context, kEditRow, begin).GetMemberOffset(i));
  }
  // With a null target CopyTo only returns the size, which is how a caller sizes its buffer.
  std::vector<uint8_t> copy(size_t(pedal.CopyTo(nullptr)));
  EXPECT_EQ(pedal.CopyTo(copy.data()), 22 + 3 * 16);
  EXPECT_EQ(pedal.GetCopySize(copy.data()), 22 + 3 * 16);
  // GetCopySize works from the count stored in the copy, not from the group's own: 22 + (1 - 1) *
  // 16 is 22.
  SetRecU16(copy.data(), 18, 1);
  EXPECT_EQ(pedal.GetCopySize(copy.data()), 22) << "a count of 1 is the begin record alone";
  EXPECT_EQ(pedal.GetCopySize(nullptr), 22);
}

TEST_F(SymbolGroups, MembersCollectedNumberedAndDeleted) {
  CPedalGroup pedal(&context, kEditRow);
  const int begin = PedalLine(&pedal);
  ASSERT_GT(begin, 0);
  const uint16_t id = RecU16(At(begin), 16);
  // The begin record says 5 members: only the three marks match.
  SetRecU16(At(begin), 18, 5);
  CSymbolGroup group(&context, kEditRow, begin, kTagPedalLine);
  EXPECT_EQ(group.GetCount(), 5);
  // GetCount gives the slots the begin record asks for, CollectMembers the ones it could attach,
  // so they differ here: 5 against 4.
  EXPECT_EQ(group.CollectMembers(), 4);
  EXPECT_EQ(group.GetMemberOffset(4), -1) << "the fifth member stays unattached";
  EXPECT_EQ(group.GetMemberRecord(4), nullptr);
  EXPECT_EQ(group.GetMemberRecord(5), nullptr) << "outside the group";
  // Numbering keeps a set id and renumbers the indices in array order.
  std::swap(group.m_aCursors[1], group.m_aCursors[3]);
  // The result is the slot count, including the unattached fifth, not the number of records
  // written.
  EXPECT_EQ(group.AssignGroupId(), 5);
  EXPECT_EQ(RecU16(At(begin), 16), id);
  // After the swap, slot 1 holds the former closing mark, whose index was 3; it now reads 1
  // because the slot decides.
  EXPECT_EQ(RecU16(group.GetMemberRecord(1), 12), 1);
  EXPECT_EQ(RecU16(group.GetMemberRecord(3), 12), 3);
  EXPECT_EQ(group.SelectAll(true), 5);
  EXPECT_TRUE(At(begin)[5] & kRecordSelected);
  // Deleting removes the line and its three marks, last first.
  const int records = int(Offsets(kTagPedalLine).size() + Offsets(kTagPedalLineEnd).size());
  ASSERT_EQ(records, 4);
  // A fresh group is built from the begin record, since the one above has swapped cursors. The
  // result is 1, not the number of records removed.
  EXPECT_EQ(CPedalGroup(&context, kEditRow, begin).DeleteAll(), 1);
  EXPECT_TRUE(Offsets(kTagPedalLine).empty());
  EXPECT_TRUE(Offsets(kTagPedalLineEnd).empty());
}

// A group whose offsets went stale is moved onto another begin record: the members are
// collected there, however many that line has; a position that is no begin record leaves
// the caller told so.
TEST_F(SymbolGroups, AGroupReattachedToAnotherLineTakesThatLinesMembers) {
  CPedalGroup first(&context, kEditRow);
  ASSERT_GT(PedalLine(&first), 0);
  CPedalGroup second(&context, kEditRow);
  ASSERT_GT(second.Create({400, 50, 500, 60}, kPedalStyleWithMarks), 0);
  const std::vector<int> begins = Offsets(kTagPedalLine);
  ASSERT_EQ(begins.size(), 2u);
  CSymbolGroup group(&context, kEditRow, begins[0], kTagPedalLine);
  ASSERT_EQ(group.GetCount(), 4);

  // The group starts with four cursors and the target line has a begin record and a closing mark
  // only, so the cursor array has to shrink to two.
  ASSERT_EQ(group.Reattach(begins[1]), begins[1]);
  const CPedalGroup line(&context, kEditRow, begins[1]);
  ASSERT_EQ(group.GetCount(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(group.GetMemberOffset(i), line.GetMemberOffset(i)) << i;
  ASSERT_NE(group.GetMembers(), nullptr);
  EXPECT_EQ(group.GetMembers()[1].m_nOffset, line.GetMemberOffset(1));

  const int mark = line.GetMemberOffset(1);
  // Offset 0, a negative offset and the closing mark of a line are all refused; the last is a real
  // record of the right group, but not its begin.
  for (int offset : {0, -4, mark}) EXPECT_EQ(group.Reattach(offset), -1) << offset;
  EXPECT_EQ(CSymbolGroup().GetMembers(), nullptr);
  EXPECT_EQ(CSymbolGroup().Reattach(begins[0]), -1) << "an empty group has no member to move";
}

TEST_F(SymbolGroups, MovingAPedalLineKeepsItsIdentity) {
  CPedalGroup pedal(&context, kEditRow);
  const int begin = PedalLine(&pedal);
  ASSERT_GT(begin, 0);
  const uint16_t id = RecU16(At(begin), 16);
  // The result is the number of members moved. The new rectangle is 200 wide like the old one, so
  // the distances can stay as they are.
  EXPECT_EQ(pedal.MoveTo({600, 40, 800, 70}), 4);
  EXPECT_EQ(RecU16(pedal.GetFirstRecord(), 16), id);
  EXPECT_EQ(pedal.GetFirstRecord()->m_rcBounds.left, 600);
  EXPECT_EQ(Distances(pedal), (std::vector<int>{50, 120, 200}));
  CPedalGroup after(&context, kEditRow, pedal.GetMemberOffset(2));
  EXPECT_EQ(RecU16(after.GetFirstRecord(), 16), id) << "a group made after the move has the same id";
}

// A move that fails halfway (the line fits, a mark falls beyond the staff's end) puts the
// staff's records and the group back as they were.
TEST_F(SymbolGroups, AMoveThatFailsHalfwayRestoresTheGroup) {
  CPedalGroup pedal(&context, kEditRow);
  ASSERT_GT(PedalLine(&pedal), 0);
  CLineGroup line(&context, kEditRow);
  // An explicit rectangle sets the line's extent; LineSpanners passes null instead and gets it
  // from the selected stems.
  const Rect over{900, 50, 1000, 60};
  ASSERT_GT(line.Create(kTagCrescendo, 1, 0, &over), 0);
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  const std::vector<int> offsets = {pedal.GetMemberOffset(0), pedal.GetMemberOffset(1), pedal.GetMemberOffset(2),
                                    pedal.GetMemberOffset(3)};
  const int pageEnd = GetPageImage(h).width;
  // The left edge and the mark at 50 still fit, but the mark at 120 lands at pageEnd + 20. By then
  // part of the move may be done, so both the records and the cursors must be put back.
  EXPECT_EQ(pedal.MoveTo({pageEnd - 100, 50, pageEnd + 100, 60}), -1);
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pedal.GetMemberOffset(i), offsets[size_t(i)]);
  EXPECT_EQ(line.MoveTo(kTagCrescendo, {pageEnd - 10, 50, pageEnd + 300, 60}), -1);
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
  // Moving again proves more than equal bytes do: the cursors must still point at usable records
  // after the restore.
  EXPECT_EQ(line.MoveTo(kTagCrescendo, {1100, 50, 1200, 60}), 2) << "the restored groups move again";
  EXPECT_EQ(pedal.MoveTo({500, 50, 700, 60}), 4);
}

TEST_F(SymbolGroups, ACopiedPedalLineIsMadeAgain) {
  CPedalGroup pedal(&context, kEditRow);
  ASSERT_GT(PedalLine(&pedal), 0);
  std::vector<uint8_t> copy(size_t(pedal.CopyTo(nullptr)));
  pedal.CopyTo(copy.data());
  // The copy is plain bytes in the test's own buffer, so it can be pasted after its source is
  // gone.
  pedal.DeleteAll();
  // The copy's line is moved half beyond the staff's left edge: 100 of it are left.
  reinterpret_cast<SymbolRecord*>(copy.data())->m_rcBounds.Set(-100, 50, 100, 60);
  CPedalGroup paste(&context, kEditRow);
  // The result is the size of the copy read, 70 bytes, although fewer records are made from it.
  EXPECT_EQ(paste.CopyFrom(copy.data()), 22 + 3 * 16);
  ASSERT_GT(paste.GetCount(), 0);
  EXPECT_EQ(paste.GetFirstRecord()->m_rcBounds.left, 0) << "clipped to the staff";
  // The clipped line runs from 0 to 100, so the closing mark's distance drops from 200 to 100.
  EXPECT_EQ(Distances(paste), (std::vector<int>{50, 100})) << "the mark at 120 lies beyond the clipped width";
  EXPECT_EQ(CPedalGroup(&context, kEditRow).CopyFrom(nullptr), 0);
}

TEST_F(SymbolGroups, LineSpanners) {
  // Over selected stems of voices 1 and 2 a crescendo applies to all voices.
  StaffBuilder b(h, kEditRow);
  for (int i = 0; i < 2; ++i) {
    b.Column(300 + 100 * i, 1);
    const int stem = b.Stem(300 + 100 * i, 4, 0x18);
    reinterpret_cast<SymbolRecord*>(At(stem))->m_rcBounds.Set(300 + 100 * i, 5, 304 + 100 * i, 35);
    At(stem)[5] |= kRecordSelected;
    // The stems get different voices, so no single voice fits the selection and the spanner stores
    // -1.
    At(stem)[kStemVoiceOffset] = uint8_t(1 + i);
  }
  CLineGroup crescendo(&context, kEditRow);
  const int begin = crescendo.Create(kTagCrescendo, 1, 7, nullptr);
  ASSERT_GT(begin, 0);
  EXPECT_EQ(RecI16(At(begin), 24), -1);
  EXPECT_EQ(crescendo.GetFirstRecord()->m_rcBounds.left, 300 - 10) << "widened by a quarter staff height";
  const SymbolRecord* end = crescendo.GetMemberRecord(1);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->m_dwTag, kTagCrescendoEnd);
  EXPECT_EQ(RecI16(end, 18), -1);
  // The selected stems span 300 to 404; with 10 added on both sides the line runs from 290 to 414,
  // a width of 124.
  EXPECT_EQ(RecU16(end, 8), 404 + 10 - 290);
  EXPECT_EQ(crescendo.SetVoice(2), 1);
  // The voice is kept in both records, at byte 24 of the begin and byte 18 of the end, and a
  // change must reach both.
  EXPECT_EQ(RecI16(end, 18), 2);

  // A copied line spanner is made again with its style and voice.
  std::vector<uint8_t> copy(size_t(crescendo.CopyTo(nullptr)));
  ASSERT_EQ(crescendo.CopyTo(copy.data()), 26 + 20);
  CLineGroup empty(kTagCrescendo, &context, kEditRow, -1);
  EXPECT_EQ(empty.CopyFrom(copy.data()), 26 + 20) << "a group without members only measures";
  CLineGroup paste(&context, kEditRow);
  EXPECT_EQ(paste.CopyFrom(copy.data()), 26 + 20);
  ASSERT_EQ(paste.GetCount(), 2);
  EXPECT_EQ(RecU16(paste.GetFirstRecord(), 20), 1);
  EXPECT_EQ(RecI16(paste.GetFirstRecord(), 24), 2);
  const std::vector<int> lines = Offsets(kTagCrescendo);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(RecU16(At(lines[0]), 16), RecU16(At(lines[1]), 16)) << "a group of its own";

  // A line group of another size is left alone.
  CLineGroup three(kTagCrescendo, &context, kEditRow, Offsets(kTagCrescendo)[1]);
  // Repeating the end cursor makes a group of three without touching the staff. MoveTo then
  // returns that count although it moves nothing, so its result alone does not show that a move
  // took place.
  three.m_aCursors.push_back(three.m_aCursors[1]);
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  EXPECT_EQ(three.MoveTo(kTagCrescendo, {600, 50, 700, 60}), 3);
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
}

TEST_F(SymbolGroups, BeamGroupsAndPairs) {
  const int codes[] = {0x01, 0x10};
  for (int i = 0; i < 2; ++i)
    ASSERT_GT(InsertChord(score.Context(), {300 + 60 * i, 20}, 5, 0, 0x0A, true, codes[i], kAnyVoice, true), 0);
  // Entered last but placed at x 200, this unbeamed chord comes before the beamed ones at 300 and
  // 360.
  ASSERT_GT(InsertChord(score.Context(), {200, 20}, 4, 0, 0x08, true, 0, kAnyVoice, false), 0);
  const int plain = GetStemOffset(h, kEditRow);
  CBeamGroup fromPlain(&context, kEditRow, plain, kTagBeam);
  ASSERT_EQ(fromPlain.GetCount(), 2) << "from a stem without a beam: the next beam after it";
  const int continuation = fromPlain.GetMemberOffset(1);
  EXPECT_EQ(RecU32(At(continuation), 0), kTagBeamCont);
  EXPECT_EQ(CBeamGroup(&context, kEditRow, continuation, kTagBeam).GetMemberOffset(0), fromPlain.GetMemberOffset(0));
  EXPECT_EQ(CBeamGroup(&context, kEditRow, plain, kTagSlur).GetCount(), 0) << "only beams and tuplets";
  // Overwriting the field that ties the continuation to its head leaves no beam to match, and the
  // group comes out empty instead of holding the continuation alone.
  SetRecU16(At(continuation), 8, 999);
  EXPECT_EQ(CBeamGroup(&context, kEditRow, continuation, kTagBeam).GetCount(), 0) << "its head is missing";

  StaffBuilder b(h, kEditRow);
  const int tie = b.Append(SK_TIE, 600, 40);
  SetRecU16(At(tie), 16, 5);
  // An end with id 6 lies nearer to the tie than the one with id 5, so the pair below is right
  // only if partners are matched by id and not by position.
  const int other = b.Append(SK_TIE_END, 650, 40);
  SetRecU16(At(other), 16, 6);
  const int end = b.Append(SK_TIE_END, 700, 40);
  SetRecU16(At(end), 16, 5);
  CSymbolPair pair(&context, kEditRow, tie, kTagTie);
  EXPECT_EQ(pair.m_aMember[1].m_nOffset, end);
  EXPECT_EQ(pair.SetHidden(1), 0);
  EXPECT_TRUE(At(end)[5] & kRecordHidden);
  CSymbolPair single(&context, kEditRow, end, kTagTieEnd);
  EXPECT_EQ(single.FindPartner(), 1) << "a tie's end has no partner after it";
}

// A beam group flips the stems of its members that are only a point (no extent yet) but have a
// direction, with their notes' sides and the flip mark; stems laid out, or without a
// direction, stay. It lays out the chord column owning each member through the editor.
TEST_F(SymbolGroups, ABeamGroupFlipsItsPointStemsAndLaysOutItsColumns) {
  RecordingEditorBridge editor;
  // The context keeps a pointer to this local object and outlives it, which is why the editor is
  // detached at the end of the test.
  context.SetEditor(&editor);
  const int codes[] = {0x01, 0x10};
  ASSERT_GT(InsertChord(context, {200, 20}, 4, 0, 0x08, true, 0, kAnyVoice, false), 0);
  for (int i = 0; i < 2; ++i)
    ASSERT_GT(InsertChord(context, {300 + 60 * i, 20}, 5, 0, 0x0A, true, codes[i], kAnyVoice, true), 0);
  // The offsets come in staff order, so index 0 belongs to the unbeamed chord at x 200 and the
  // beam's members are 1 and 2; hence the k + 1 below.
  const std::vector<int> stems = Offsets(kTagStem), notes = Offsets(kTagNote);
  const std::vector<int> columns = Offsets(kTagChordColumn);
  ASSERT_EQ(stems.size(), 3u);
  ASSERT_EQ(notes.size(), 3u);
  ASSERT_EQ(columns.size(), 3u);
  CBeamGroup group(&context, kEditRow, stems[0], kTagBeam);
  ASSERT_EQ(group.GetCount(), 2);

  struct Case {
    const char* what;
    bool point[2];   // the beamed stems' rectangles empty
    uint8_t dir[2];  // their direction bits
    int flipped;
  };
  const Case cases[] = {
      {"both laid out", {false, false}, {kStemUp, kStemDown}, 0},
      {"the first a point", {true, false}, {kStemUp, kStemUp}, 1},
      {"both points, the second without a direction", {true, true}, {kStemDown, 0}, 1},
      {"both points", {true, true}, {kStemUp, kStemDown}, 2},
  };
  // The cases run on the same records. Rectangles and directions are set anew each time, but flip
  // marks and note sides carry over, so the values before the call are saved and compared with.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t flags[2], flips[2], sides[2];
    for (int k = 0; k < 2; ++k) {
      uint8_t* stem = At(stems[size_t(k + 1)]);
      const int16_t x = int16_t(300 + 60 * k);
      reinterpret_cast<SymbolRecord*>(stem)->m_rcBounds = c.point[k] ? Rect16(x, 30, x, 30) : Rect16(x, 10, x + 2, 50);
      // Both direction bits are cleared before the case's own is set; the other flags in the byte
      // are kept.
      SetRecU8(stem, kStemFlagsOffset, uint8_t((RecU8(stem, kStemFlagsOffset) & ~kStemDirections) | c.dir[k]));
      flags[k] = RecU8(stem, kStemFlagsOffset);
      flips[k] = RecU8(stem, kStemFlipOffset);
      sides[k] = RecU8(At(notes[size_t(k + 1)]), kNoteSideOffset);
    }
    EXPECT_EQ(group.FlipPointStems(), c.flipped);
    for (int k = 0; k < 2; ++k) {
      const uint8_t* stem = At(stems[size_t(k + 1)]);
      const bool flipsThis = c.point[k] && c.dir[k];
      // With exactly one direction bit set, toggling both swaps up and down. With neither set it
      // would turn on both, so a stem without a direction has to be skipped.
      EXPECT_EQ(RecU8(stem, kStemFlagsOffset), flipsThis ? uint8_t(flags[k] ^ kStemDirections) : flags[k]) << k;
      EXPECT_EQ(RecU8(stem, kStemFlipOffset), flipsThis ? uint8_t(flips[k] ^ kStemFlipMark) : flips[k]) << k;
      EXPECT_EQ(RecU8(At(notes[size_t(k + 1)]), kNoteSideOffset),
                flipsThis ? uint8_t(sides[k] ^ kNoteSideBits) : sides[k])
          << k;
    }
  }

  // Drops the calls recorded so far, so that only those made by LayoutChords are compared.
  editor.calls.clear();
  EXPECT_EQ(group.LayoutChords(5), 2);
  const std::vector<std::string> expected = {
      "LayoutChord " + std::to_string(columns[1]) + " mode=5 row=" + std::to_string(kEditRow),
      "LayoutChord " + std::to_string(columns[2]) + " mode=5 row=" + std::to_string(kEditRow)};
  EXPECT_EQ(editor.Calls("LayoutChord"), expected);
  context.SetEditor(kWithoutEditor);
}
}  // namespace
}  // namespace vuvoze::test
