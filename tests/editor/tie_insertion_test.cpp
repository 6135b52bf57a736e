// Ties inserted between notes: the partner a tie goes to, the records and note bytes it
// writes, ties across a system break, ids that never collide, and deleting the tie at a note.
//
// The store fixture's staves are 40 high; two systems of one staff each.

#include <gtest/gtest.h>

#include <vector>

#include "editor/tie_insertion.h"
#include "scorecontext/score_context.h"
#include "store/chord_cursors.h"
#include "store/chord_editing.h"
#include "store/rect16.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/store_fixture.h"

#include "store/staff_builder.h"

namespace vuvoze::test {
namespace {

// A note of a chord: its step and its stem's voice.
struct ChordNote {
  int step;
  int voice = 0;
};

class TieInsertion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(score.ok());
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  }
  SymbolRecord* At(int offset, int row = kEditRow) const {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[row].m_pStaff->RecordArea() + offset);
  }
  // A chord column at x, one stem per note; the offsets of its notes.
  std::vector<int> Chord(int row, int x, const std::vector<ChordNote>& notes) {
    StaffBuilder b(h, row);
    b.Column(x, int(notes.size()));
    std::vector<int> out;
    for (const ChordNote& n : notes) {
      const int stem = b.Stem(x, 4, 0x10 | kStemUp);
      SetRecU8(b.At(stem), 19, uint8_t(n.voice));
      const int note = b.Append(SK_NOTE);
      SetRecU8(b.At(note), 9, uint8_t(n.step));
      SetRecU8(b.At(note), 10, kNoteLeftSide);
      out.push_back(note);
    }
    return out;
  }
  void Barline(int row, int x, int number) {
    StaffBuilder b(h, row);
    SetRecI16(b.At(b.Barline(x)), 20, int16_t(number));
  }
  // The offsets of the records with that tag on the row's staff.
  std::vector<int> Offsets(uint32_t tag, int row = kEditRow) {
    std::vector<int> out;
    CSymbolCursor walk(&context, row, -1);
    for (int at = walk.Next(); at >= 0; at = walk.Next())
      if (walk.GetRecord()->m_dwTag == tag) out.push_back(at);
    return out;
  }
  // The note's locator (its offset is the note's current one).
  CNoteLocator Locate(int note, int row = kEditRow) { return CNoteLocator(&context, row, note); }

  TestScore score{ScoreShape{1, 1, 2, 1}};
  ScoreHeader* h = score.header;
  CScoreContext context{score.store, score.header};
};

// The partner is the next column's note of the same step; the search stops at a column whose
// first note is in the tied note's voice, or two measures on.
TEST_F(TieInsertion, ThePartnerIsTheNextNoteOfTheSamePitch) {
  const struct {
    const char* what;
    std::vector<std::vector<ChordNote>> columns;  // the first column's first note is tied
    std::vector<int> bars;                       // barline numbers after columns 0, 1, ...
    int partnerColumn, partnerNote;              // -1: none
  } cases[] = {
      {"the next column", {{{130}}, {{130}}}, {}, 1, 0},
      {"another step in the voice ends the search", {{{130}}, {{128}}, {{130}}}, {}, -1, 0},
      {"another voice's chord is passed over", {{{130}}, {{128, 1}}, {{130}}}, {}, 2, 0},
      {"the note of its own voice wins", {{{130}}, {{130, 1}, {130, 0}, {130, 2}}}, {}, 1, 1},
      {"else the column's last note of the step", {{{130}}, {{130, 1}, {128, 0}, {130, 2}}}, {}, 1, 2},
      {"in the next measure", {{{130}}, {{130}}}, {2}, 1, 0},
      {"not two measures on", {{{130}}, {{128, 1}}, {{130}}}, {2, 3}, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestScore fresh;
    ASSERT_TRUE(fresh.ok() && EnterStaff(fresh.header, kEditRow, 0, 0, 0, 0));
    CStoreContext ctx{fresh.store, fresh.header};
    h = fresh.header;
    std::vector<std::vector<int>> notes;
    for (size_t i = 0; i < c.columns.size(); ++i) {
      notes.push_back(Chord(kEditRow, 100 + 100 * int(i), c.columns[i]));
      if (i < c.bars.size()) Barline(kEditRow, 150 + 100 * int(i), c.bars[i]);
    }
    const CNoteLocator first(&ctx, kEditRow, notes[0][0]);
    CNoteLocator partner;
    const bool found = FindTiePartner(first, &partner, false);
    EXPECT_EQ(found, c.partnerColumn >= 0);
    if (found && c.partnerColumn >= 0) {
      EXPECT_EQ(partner.m_nNote, notes[size_t(c.partnerColumn)][size_t(c.partnerNote)]);
    }
    h = score.header;
  }
}

TEST_F(TieInsertion, ATieJoinsTwoNotesAndIsDeletedAtEither) {
  const int first = Chord(kEditRow, 100, {{130}})[0];
  Chord(kEditRow, 200, {{128}, {130, 1}});
  TieIds ids;
  ASSERT_EQ(InsertTie(context, Locate(first), CNoteLocator(), 1, &ids, false), 1);
  const std::vector<int> begins = Offsets(kTagTie), ends = Offsets(kTagTieEnd);
  ASSERT_EQ(begins, std::vector<int>{ids.begin});
  ASSERT_EQ(ends, std::vector<int>{ids.end});
  EXPECT_EQ(ids.begin, first + 18) << "right after its note";
  const int second = ids.end - 18;
  EXPECT_EQ(At(second)->m_dwTag, kTagNote);
  EXPECT_EQ(RecU8(At(second), 9), 130);
  EXPECT_EQ(RecU8(At(first), kNoteTiesOffset), 0xC0) << "a tie below starts here";
  EXPECT_EQ(RecU8(At(second), kNoteTiesOffset), 0x0C) << "and ends there";
  EXPECT_EQ(RecU16(At(ids.begin), 16), RecU16(At(ids.end), 16)) << "one id";
  EXPECT_EQ(ids.endStaff, -1);
  // Shaped: the curve runs from the first note to the second.
  EXPECT_LT(RecI16(At(ids.begin), 22), RecI16(At(ids.begin), 34));

  TieIds again;
  EXPECT_EQ(InsertTie(context, Locate(first), CNoteLocator(), 1, &again, false), 1) << "tied already";
  EXPECT_EQ(Offsets(kTagTie).size(), 1u);

  EXPECT_EQ(DeleteTieAtNote(context, second), 1);
  EXPECT_TRUE(Offsets(kTagTie).empty());
  EXPECT_TRUE(Offsets(kTagTieEnd).empty());
  EXPECT_EQ(RecU8(At(first), kNoteTiesOffset), 0);
  EXPECT_EQ(DeleteTieAtNote(context, first), 0) << "no tie left";
}

// Ties of one staff get distinct ids, so deleting one by its id leaves the other.
TEST_F(TieInsertion, EachTieOfAStaffHasItsOwnId) {
  // Chords placed so that the first notes' x + y are equal.
  const int a = Chord(kEditRow, 100, {{130}})[0];
  Chord(kEditRow, 200, {{130}});
  const int b = Chord(kEditRow, 300, {{134}})[0];
  Chord(kEditRow, 400, {{134}});
  TieIds first, second;
  ASSERT_EQ(InsertTie(context, Locate(a), CNoteLocator(), 1, &first, false), 1);
  const int bNow = b + 2 * 42;
  ASSERT_EQ(InsertTie(context, Locate(bNow), CNoteLocator(), -1, &second, false), 1);
  EXPECT_EQ(RecU8(At(bNow), kNoteTiesOffset), 0x80) << "above";
  const uint16_t idA = RecU16(At(Offsets(kTagTie)[0]), 16), idB = RecU16(At(Offsets(kTagTie)[1]), 16);
  EXPECT_NE(idA, idB);
  ASSERT_EQ(DeleteTie(h, idA), 1);
  ASSERT_EQ(Offsets(kTagTie).size(), 1u);
  EXPECT_EQ(RecU16(At(Offsets(kTagTie)[0]), 16), idB) << "the other tie stays";
  EXPECT_EQ(Offsets(kTagTieEnd).size(), 1u);
}

TEST_F(TieInsertion, AcrossASystemBreakEachSystemGetsAHalf) {
  const int first = Chord(kEditRow, 1800, {{130}})[0];
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 1, 0));
  StaffBuilder(h, kWalkRow).Append(SK_CLEF, 10, 30);
  const int partner = Chord(kWalkRow, 200, {{130}})[0];
  LeaveToHeader(h, kWalkRow);
  TieIds ids;
  ASSERT_EQ(InsertTie(context, Locate(first), CNoteLocator(), 1, &ids, false), 1);
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 0) << "row 0 is put back";
  EXPECT_EQ(ids.endStaff, 0);
  ASSERT_EQ(Offsets(kTagTie), std::vector<int>{ids.begin});
  EXPECT_TRUE(Offsets(kTagTieEnd).empty());
  EXPECT_EQ(RecU8(At(first), kNoteTiesOffset), 0x90);
  EXPECT_EQ(RecU8(At(ids.begin), 18) & 1, 1) << "continued in the next system";
  EXPECT_EQ(RecI16(At(ids.begin), 34), 2000 - 6) << "the first half runs to the staff's end";

  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 1, 0));
  ASSERT_EQ(Offsets(kTagTieEnd, kWalkRow), std::vector<int>{ids.end});
  const SymbolRecord* end = At(ids.end, kWalkRow);
  EXPECT_EQ(RecU16(end, 16), RecU16(At(ids.begin), 16));
  EXPECT_EQ(RecU8(At(partner, kWalkRow), kNoteTiesOffset), 0x09);
  EXPECT_GT(RecI16(end, 22), 40) << "the second half starts after the clef";

  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  EXPECT_EQ(DeleteTieAtNote(context, first), 1);
  EXPECT_TRUE(Offsets(kTagTieEnd, kWalkRow).empty()) << "both halves go";
}

TEST_F(TieInsertion, WithoutAPartnerNothingIsTied) {
  const int first = Chord(kEditRow, 100, {{130}})[0];
  Chord(kEditRow, 200, {{128}});
  const uint8_t* area = h->m_aRow[kEditRow].m_pStaff->RecordArea();
  const std::vector<uint8_t> before(area, area + h->m_aRow[kEditRow].m_pStaff->m_nUsed);
  TieIds ids;
  EXPECT_EQ(InsertTie(context, Locate(first), CNoteLocator(), 1, &ids, false), 0);
  EXPECT_EQ(ids.begin, -1);
  EXPECT_EQ(std::vector<uint8_t>(h->m_aRow[kEditRow].m_pStaff->RecordArea(),
                                 h->m_aRow[kEditRow].m_pStaff->RecordArea() + h->m_aRow[kEditRow].m_pStaff->m_nUsed),
            before);
  EXPECT_EQ(InsertTie(context, CNoteLocator(), CNoteLocator(), 1, &ids, false), 0) << "no note";
}

}  // namespace
}  // namespace vuvoze::test
