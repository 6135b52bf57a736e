// Staves of a score-part: adding, inserting and removing them keeps the list, the instrument
// records and the voice entries in step and the brackets and braces whole; staff names.

#include <gtest/gtest.h>

#include <cstring>

#include "scorecontext/part_staves.h"
#include "store/score_blocks.h"
#include "store/store_fixture.h"

namespace vuvoze::test {
namespace {

constexpr uint16_t kBracket = 0x010, kBracketFirst = 0x020, kBracketLast = 0x040;
constexpr uint16_t kBrace = 0x100, kBraceFirst = 0x200, kBraceLast = 0x400;

class PartStavesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadDefaultInstruments(&instruments);
    instruments.m_aEntry[68].m_bDrum = 1;  // the drum entry
  }
  // A part of n staves: staff i plays instrument i, shows part staff i, has spacing 100 + i
  // and voice bytes marked with i.
  void MakePart(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(p.AppendStaff(&instruments, i, 0), i);
      StaffListEntry& e = p.m_List.m_aEntry[i];
      e.m_nPartStaff = uint8_t(i);
      std::memset(e.m_aInstrument, i, 4);
      e.m_nSpacing = int16_t(100 + i);
      p.SetStaffInstrument(i, i, &instruments);
      for (auto& v : p.m_aVoice[i]) std::memset(v.m_aBytes, 0x40 + i, sizeof v.m_aBytes);
    }
  }
  uint16_t Groups(int i) const { return p.m_List.m_aEntry[i].m_wGroups; }

  InstrumentTable instruments{};
  PartStaves p{};
};

TEST_F(PartStavesTest, AnAppendedStaffExtendsTheGroupsThatEndedAtTheLastStaff) {
  MakePart(2);
  p.m_List.m_aEntry[0].m_wGroups = kBracket | kBracketFirst;
  p.m_List.m_aEntry[1].m_wGroups = kBracket | kBracketLast;
  ASSERT_EQ(p.AppendStaff(&instruments, 7, 0), 2);
  EXPECT_EQ(Groups(0), kBracket | kBracketFirst);
  EXPECT_EQ(Groups(1), kBracket);
  EXPECT_EQ(Groups(2), kBracket | kBracketLast);
  EXPECT_EQ(p.m_List.m_aEntry[2].m_nIndex, 7);
  EXPECT_EQ(p.m_List.m_aEntry[1].m_nSpacing, 100) << "the former last staff takes its predecessor's spacing";
  EXPECT_EQ(p.m_List.m_aEntry[2].m_nSpacing, 101) << "the new last staff keeps the last spacing";
  EXPECT_EQ(p.GetStaffName(2, &instruments), "PianoL") << "a copy of the last staff";

  // Another kind of staff plays the first instrument of its kind on every voice.
  ASSERT_EQ(p.AppendStaff(&instruments, 8, 1), 3);
  EXPECT_EQ(p.m_List.m_aEntry[3].m_bKind, 1);
  for (uint8_t v : p.m_List.m_aEntry[3].m_aInstrument) EXPECT_EQ(v, 68);
}

TEST_F(PartStavesTest, AStaffInsertedInsideABraceStaysInTheBraceAndTakesItsNeighboursData) {
  MakePart(2);
  p.m_List.m_aEntry[0].m_wGroups = kBrace | kBraceFirst;
  p.m_List.m_aEntry[1].m_wGroups = kBrace | kBraceLast;
  // Copy of the staff before it (source -1).
  ASSERT_EQ(p.InsertStaffCopy(&instruments, 1, 9, -1, 0), 1);
  ASSERT_EQ(p.m_List.Count(), 3);
  EXPECT_EQ(Groups(0), kBrace | kBraceFirst);
  EXPECT_EQ(Groups(1), kBrace);
  EXPECT_EQ(Groups(2), kBrace | kBraceLast);
  EXPECT_EQ(p.GetStaffName(1, &instruments), "PianoR");
  EXPECT_EQ(p.GetStaffName(2, &instruments), "PianoL");
  EXPECT_EQ(p.m_List.m_aEntry[1].m_nSpacing, 100);
  EXPECT_EQ(p.m_aVoice[2][0].m_aBytes[0], 0x41) << "the voices move with their staff";

  // Before the first staff, copying the staff it goes before: it starts the brace, the old
  // first staff no longer does.
  ASSERT_EQ(p.InsertStaffCopy(&instruments, 0, 10, 1, 0), 0);
  EXPECT_EQ(Groups(0), kBrace | kBraceFirst);
  EXPECT_EQ(Groups(1), kBrace);
  // At the end it is an append.
  EXPECT_EQ(p.InsertStaffCopy(&instruments, 20, 11, -1, 0), 20);
  EXPECT_EQ(p.m_List.Count(), 5);
  EXPECT_EQ(Groups(4), kBrace | kBraceLast);
}

TEST_F(PartStavesTest, RemovingAStaffKeepsEveryRemainingStaffsMidiSettings) {
  MakePart(3);
  VoiceMidiSettings before[3][4];
  std::memcpy(before, p.m_aVoice, sizeof before);
  ASSERT_EQ(p.RemoveStaff(0), 0);
  ASSERT_EQ(p.m_List.Count(), 2);
  // The list and the names move down; the voice entries stay where the part-staff numbers,
  // which are not changed, still find them.
  EXPECT_EQ(p.GetStaffName(0, &instruments), "PianoL");
  EXPECT_EQ(p.GetStaffName(1, &instruments), "Electric Piano");
  for (int k = 0; k < 2; ++k) {
    const int partStaff = p.m_List.m_aEntry[k].m_nPartStaff;
    EXPECT_EQ(partStaff, k + 1);
    EXPECT_EQ(std::memcmp(p.m_aVoice[partStaff], before[k + 1], sizeof before[k + 1]), 0) << k;
  }
  EXPECT_EQ(p.RemoveStaff(2), -1);
  EXPECT_EQ(p.RemoveStaff(-1), -1);
  EXPECT_EQ(p.m_List.Count(), 2);
}

TEST_F(PartStavesTest, AStaffOfAnotherPartIsInsertedWithItsVoicesAndThePartStavesRenumbered) {
  MakePart(3);
  PartStaves other{};
  other.AppendStaff(&instruments, 0, 0);
  other.SetStaffNames(0, "Descant", "Desc", &instruments);
  std::memset(other.m_aVoice[0][2].m_aBytes, 0x77, 10);
  ASSERT_EQ(p.InsertStaff(1, other, 0), 3) << "the count before";
  ASSERT_EQ(p.m_List.Count(), 4);
  EXPECT_EQ(p.GetStaffName(1, &instruments), "Descant");
  EXPECT_EQ(p.GetStaffShortName(1, &instruments), "Desc");
  EXPECT_EQ(p.m_aVoice[1][2].m_aBytes[0], 0x77);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(p.m_List.m_aEntry[k].m_nPartStaff, k);
  EXPECT_EQ(p.m_aVoice[2][0].m_aBytes[0], 0x41);
}

TEST_F(PartStavesTest, AFullPartRefusesEveryAdditionAndStaysAsItWas) {
  MakePart(36);
  const PartStaves full = p;
  EXPECT_EQ(p.AppendStaff(&instruments, 0, 0), -1);
  EXPECT_EQ(p.InsertStaffCopy(&instruments, 3, 0, 1, 0), -1);
  EXPECT_EQ(p.InsertStaff(3, full, 0), -1);
  EXPECT_EQ(std::memcmp(&p, &full, sizeof p), 0);
}

TEST_F(PartStavesTest, StaffNamesComeFromTheInstrumentOrTheStaffsOwnNames) {
  MakePart(2);
  InstrumentTable forty = instruments;
  forty.m_nCount = 40;
  struct Case {
    int instrument;
    const char* name;
    const char* shortName;
  };
  const Case cases[] = {{4, "OrganR", "OrgR"}, {39, "Trumpet (Bb)", "TrpBfl"}, {40, "", ""}, {300, "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instrument);
    p.SetStaffInstrument(0, c.instrument, &forty);
    EXPECT_EQ(p.GetStaffName(0, &forty), c.name);
    EXPECT_EQ(p.GetStaffShortName(0, &forty), c.shortName);
  }
  EXPECT_EQ(p.GetStaffName(0, nullptr), "");
  EXPECT_EQ(p.GetStaffName(36, &forty), "");

  // A name of its own keeps the instrument's short name until that is changed too.
  p.SetStaffNames(1, "Left hand", nullptr, &instruments);
  EXPECT_EQ(p.GetStaffName(1, &instruments), "Left hand");
  EXPECT_EQ(p.GetStaffShortName(1, &instruments), "PiaL");
  p.SetStaffNames(1, nullptr, "L.H.", &instruments);
  EXPECT_EQ(p.GetStaffName(1, &instruments), "Left hand");
  EXPECT_EQ(p.GetStaffShortName(1, &instruments), "L.H.");
  // Playing an instrument again drops the own names.
  p.SetStaffInstrument(1, 2, &instruments);
  EXPECT_EQ(p.GetStaffName(1, &instruments), "Electric Piano");
}

// Names set through a row reach the staves of the part where the row stands, and only there.
TEST(PartStaffNamesThroughARow, NameTheRowsPartsStaffAndRefuseWhatHasNoStaff) {
  TestScore score({.parts = 2, .staves = 2});
  ScoreHeader* h = score.header;
  ASSERT_NE(h, nullptr);
  LoadDefaultInstruments(&h->m_Instruments);
  for (int part = 0; part < 2; ++part) {
    ASSERT_TRUE(LeaveToHeader(h, 1) && GoToPart(h, 1, part));
    PartStaves& staves = GetStoreCursor(h, 1)->m_pPart->m_Staves;
    staves.SetStaffInstrument(1, 1, &h->m_Instruments);
  }
  ASSERT_TRUE(EnterStaff(h, 2, 1, 0, 0, 0));  // deeper than the part: still its staves
  EXPECT_EQ(SetStaffName(h, 2, 1, "Left hand"), 1);
  EXPECT_EQ(SetStaffShortName(h, 2, 1, "L.H."), 1);
  const PartStaves& second = GetStoreCursor(h, 2)->m_pPart->m_Staves;
  EXPECT_EQ(second.GetStaffName(1, &h->m_Instruments), "Left hand");
  EXPECT_EQ(second.GetStaffShortName(1, &h->m_Instruments), "L.H.");

  ASSERT_TRUE(LeaveToHeader(h, 1) && GoToPart(h, 1, 0));
  const PartStaves& first = GetStoreCursor(h, 1)->m_pPart->m_Staves;
  EXPECT_EQ(first.GetStaffName(1, &h->m_Instruments), "PianoL") << "the other part's staff keeps its instrument";

  struct Refused {
    const char* what;
    ScoreHeader* header;
    int row, staff;
    const char* text;
  };
  LeaveToHeader(h, 0);
  const Refused refused[] = {
      {"no header", nullptr, 1, 0, "X"}, {"row outside 0-3", h, -1, 0, "X"}, {"row above part depth", h, 0, 0, "X"},
      {"staff 36", h, 1, 36, "X"},       {"no text", h, 1, 0, nullptr},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(SetStaffName(r.header, r.row, r.staff, r.text), 0);
    EXPECT_EQ(SetStaffShortName(r.header, r.row, r.staff, r.text), 0);
  }
  EXPECT_EQ(first.GetStaffName(0, &h->m_Instruments), "PianoR");
}

}  // namespace
}  // namespace vuvoze::test
