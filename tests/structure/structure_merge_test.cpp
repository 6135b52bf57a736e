// Score parts merged measure by measure from the staves of several open scores: the piano's
// upper staff beside the flute, each system of the new part made and filled by the merge.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "document/score_clipboard.h"
#include "editor/barline_layout.h"
#include "editor/tie_insertion.h"
#include "scorestructure/measure_merge.h"
#include "store/barlines.h"
#include "store/chord_editing.h"
#include "store/chord_insertion.h"
#include "store/measure_numbers.h"
#include "store/store_structure.h"
#include "structure_build_fixture.h"

namespace vuvoze::test {
namespace {

// The measure numbers of the barlines of the row's staff, in order.
std::vector<int> BarNumbers(ScoreHeader* h, int row) {
  std::vector<int> out;
  for (int off : RecordOffsets(h, row)) {
    const uint8_t* r = RecordAt(h, row, off);
    if (RecU32(r, 0) == TagWord("barl")) out.push_back(RecI16(r, kBarlineMeasureOffset));
  }
  return out;
}

class StructureMergeTest : public StructureBuildTest {
 protected:
  void SetUp() override {
    StructureBuildTest::SetUp();
    if (HasFatalFailure()) return;
    // The flute plays in both measures (one a system), under the piano's two voices.
    for (int system : {0, 1}) ASSERT_TRUE(AddNote(*flute, 0, 0, 500, 2, system));
  }
  CScoreStructure Duet(std::vector<int> upperVoices) {
    CScoreStructure s = OneScore({Part(piano.get(), 0, "Right", upperVoices), Part(flute.get(), 0, "Flute", {0})}, "Duet");
    s.m_Documents[0].m_ScoreParts[0].m_strName = "Duet";
    return s;
  }
  // Per system of the first new score: stems per voice of each staff.
  std::vector<std::vector<std::array<int, 4>>> Stems() {
    std::vector<std::vector<std::array<int, 4>>> out;
    ScoreHeader* h = made.at(0)->GetEditorHeader();
    ForEachStaff(h, kWalkRow, [&](int part, int page, int system, int staff) {
      ASSERT_TRUE(EnterStaff(h, kWalkRow, part, page, system, staff));
      if (staff == 0) out.emplace_back();
      out.back().push_back(VoiceStems(h, kWalkRow));
    });
    return out;
  }
  // Cuts the flute's score to its first system.
  void DropFluteSecondSystem() {
    ScoreHeader* h = flute->GetEditorHeader();
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 1, 0));
    ASSERT_TRUE(LeaveStaff(h, kEditRow));
    ASSERT_TRUE(RemoveSystem(flute->m_pStore, h));
    LeaveToHeader(h, kEditRow);
  }
};

TEST_F(StructureMergeTest, EachStaffTakesItsSourcesMeasuresAndVoices) {
  using Staves = std::vector<std::array<int, 4>>;
  const struct {
    const char* name;
    std::vector<int> upperVoices;
    bool shortFlute;
    std::vector<Staves> stems;  // per system, per staff
  } cases[] = {
      {"both voices of the upper staff", {0, 1}, false, {{{1, 1, 0, 0}, {1, 0, 0, 0}}, {{1, 1, 0, 0}, {1, 0, 0, 0}}}},
      {"its second voice alone becomes voice 0", {1}, false, {{{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}}},
      {"voices in the entries' order", {1, 0}, false, {{{1, 1, 0, 0}, {1, 0, 0, 0}}, {{1, 1, 0, 0}, {1, 0, 0, 0}}}},
      // The flute has one measure, the piano two: the flute's staff stays empty in the second.
      {"a shorter source", {0, 1}, true, {{{1, 1, 0, 0}, {1, 0, 0, 0}}, {{1, 1, 0, 0}, {0, 0, 0, 0}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    made.clear();
    if (c.shortFlute) DropFluteSecondSystem();
    Build(Duet(c.upperVoices));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Stems(), c.stems);
    ScoreHeader* h = made[0]->GetEditorHeader();
    ASSERT_EQ(GetPartCount(h), 1);
    for (int system : {0, 1})
      for (int staff : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "system " << system << " staff " << staff);
        ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, system, staff));
        EXPECT_EQ(FirstClef(h, kWalkRow), kClefTreble) << "every system starts with its clef";
        EXPECT_EQ(CountTag(h, kWalkRow, "clef"), 1);
        EXPECT_EQ(BarNumbers(h, kWalkRow), (std::vector<int>{system + 1, -(system + 2)}))
            << "one measure a system, numbered on";
      }
  }
  // Which source voice became voice 0 shows in the note heights: the piano's voice 1 stands
  // lower than its voice 0.
  made.clear();
  Build(Duet({1, 0}));
  ScoreHeader* h = made.at(0)->GetEditorHeader();
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 0, 0));
  int position[2] = {-1, -1}, voice = -1;
  for (int off : RecordOffsets(h, kWalkRow)) {
    const uint8_t* r = RecordAt(h, kWalkRow, off);
    if (RecU32(r, 0) == TagWord("stem")) voice = r[kStemVoiceOffset] & 3;
    if (RecU32(r, 0) == TagWord("not~") && voice >= 0 && voice < 2) position[voice] = r[kNotePositionOffset];
  }
  EXPECT_LT(position[0], position[1]) << "voice 0 holds what was the lower voice 1";
}

TEST_F(StructureMergeTest, AStaffWithoutSourceIsEmptyAndTheSourcesAreOnlyRead) {
  CScoreStructure s = Duet({0, 1});
  StructurePart inserted;
  inserted.m_strName = "New";
  s.m_Documents[0].m_ScoreParts[0].m_Parts.push_back(inserted);
  Build(s);
  EXPECT_EQ(Stems(), (std::vector<std::vector<std::array<int, 4>>>{{{1, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}},
                                                                   {{1, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}}}));
  ScoreHeader* h = made.at(0)->GetEditorHeader();
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 1, 2));
  EXPECT_EQ(BarNumbers(h, kWalkRow), (std::vector<int>{2, -3})) << "its measures are the others'";
  // The sources keep their notes and their rows.
  ScoreHeader* source = piano->GetEditorHeader();
  ASSERT_TRUE(EnterStaff(source, kWalkRow, 0, 0, 0, 0));
  EXPECT_EQ(VoiceStems(source, kWalkRow), (std::array<int, 4>{1, 1, 0, 0}));
}

// A merged measure is as wide as the widest of its sources: the piano's first measure ends
// further right than the flute's.
TEST_F(StructureMergeTest, TheSlotTakesTheWiderSourceMeasure) {
  auto split = [](CEMFDoc& doc, int x) {
    ScoreHeader* h = doc.GetEditorHeader();
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    const Rect16 r = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
    const int at = InsertBarline(h, {r.left + x, (r.top + r.bottom) / 2}, kBarlineSingle);
    ASSERT_GE(at, 0);
    ASSERT_GE(LayoutBarline(*doc.m_pEditor, at), 0);
    ASSERT_EQ(RenumberMeasures(h, 0), 1);
  };
  split(*piano, 1200);
  split(*flute, 800);
  CScoreStructure s = Duet({0, 1});
  MergedScorePart merged(s.m_Documents[0].m_ScoreParts[0]);
  EXPECT_EQ(merged.m_nMeasureCount, 4) << "three measures, the last barline numbering a fourth";
  EXPECT_EQ(merged.m_nCurrent, 1);
  EXPECT_EQ(merged.m_nNext, 2);
  const MeasureSlot first = merged.Slot();
  int pianoWidth = 0, fluteWidth = 0, bar = 0;
  bool empty = true;
  ASSERT_TRUE(merged.m_Staves[0].m_Sources[0].m_Current.Measure(&pianoWidth, &bar, &empty));
  EXPECT_FALSE(empty);
  ASSERT_TRUE(merged.m_Staves[1].m_Sources[0].m_Current.Measure(&fluteWidth, &bar, &empty));
  EXPECT_GT(pianoWidth, fluteWidth + 300);
  EXPECT_EQ(first.m_nWidth, pianoWidth);
  EXPECT_EQ(first.m_nCount, 1);
  EXPECT_TRUE(merged.Advance(first.m_nCount));
  EXPECT_EQ(merged.m_nPlaced, 2);
  EXPECT_TRUE(merged.Advance(1));
  EXPECT_FALSE(merged.Advance(1)) << "the third measure was the last";

  // The new score: the first system holds the two first measures, the second the third.
  Build(s);
  ScoreHeader* h = made.at(0)->GetEditorHeader();
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 0, 1));
  EXPECT_EQ(BarNumbers(h, kWalkRow), (std::vector<int>{1, 2, -3}));
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 1, 1));
  EXPECT_EQ(BarNumbers(h, kWalkRow), (std::vector<int>{3, -4}));
}

// Each measure is copied on its own: a tie from the last note of one measure into the next
// measure must be made again in the new part, bent to the same side, and no note may keep
// the marks the copy left on it.
TEST_F(StructureMergeTest, ATieIntoTheNextMeasureIsKept) {
  const struct {
    const char* name;
    bool splitFirstSystem;  // a barline at 1200 makes the tie cross it inside the system
    int fromX, toX, toSystem;
    int direction;  // < 0 above
  } cases[] = {
      {"across a barline, below", true, 1000, 1400, 0, 1},
      {"across a barline, above", true, 1000, 1400, 0, -1},
      {"across the source's system break", false, 1400, 200, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto solo = MakeScore(0, "", "Solo.vez");
    ASSERT_TRUE(solo);
    ScoreHeader* hs = solo->GetEditorHeader();
    if (c.splitFirstSystem) {
      ASSERT_TRUE(EnterStaff(hs, kEditRow, 0, 0, 0, 0));
      const Rect16 r = hs->m_aRow[kEditRow].m_pStaff->m_rcStaff;
      const int at = InsertBarline(hs, {r.left + 1200, (r.top + r.bottom) / 2}, kBarlineSingle);
      ASSERT_GE(at, 0);
      ASSERT_GE(LayoutBarline(*solo->m_pEditor, at), 0);
      ASSERT_EQ(RenumberMeasures(hs, 0), 1);
    }
    ASSERT_TRUE(AddNote(*solo, 0, 0, 300, 0, 0));
    ASSERT_TRUE(AddNote(*solo, 0, 0, c.toX, 2, c.toSystem));
    ASSERT_TRUE(AddNote(*solo, 0, 0, c.fromX, 2, 0));
    const int note = GetNoteOffset(hs, kEditRow);
    ASSERT_GT(note, 0);
    ASSERT_EQ(InsertTie(*solo->m_pEditor, CNoteLocator(solo->m_pEditor.get(), kEditRow, note), CNoteLocator(),
                        c.direction, nullptr, false),
              1);

    made.clear();
    CScoreStructure s = OneScore({Part(solo.get(), 0, "Solo", {0}), Part(flute.get(), 0, "Flute", {0})}, "Duo");
    s.m_Documents[0].m_ScoreParts[0].m_strName = "Duo";
    Build(s);
    ASSERT_EQ(made.size(), 1u);
    ScoreHeader* h = made[0]->GetEditorHeader();
    int begins = 0, ends = 0;
    std::vector<int> starts;  // the tie bits of the notes a tie leaves
    ForEachStaff(h, kWalkRow, [&](int part, int page, int system, int staff) {
      ASSERT_TRUE(EnterStaff(h, kWalkRow, part, page, system, staff));
      for (int off : RecordOffsets(h, kWalkRow)) {
        const uint8_t* r = RecordAt(h, kWalkRow, off);
        begins += RecU32(r, 0) == TagWord("tieb");
        ends += RecU32(r, 0) == TagWord("tie-");
        if (RecU32(r, 0) != TagWord("not~")) continue;
        EXPECT_EQ(r[kNoteTieMarksOffset] & kNoteTieMarks, 0) << "system " << system << " staff " << staff;
        if (r[kNoteTiesOffset] & 0xF0) starts.push_back(r[kNoteTiesOffset] & 0xF0);
      }
    });
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(starts.size(), 1u) << "one note is tied on";
    // Within a system or across a break of the new part, the tie bends as it did.
    const bool above = starts[0] == 0x80 || starts[0] == 0xA0;
    EXPECT_EQ(above, c.direction < 0) << "tie bits " << starts[0];
    made.clear();
  }
}

// Two sources holding a rest of four measures at the same place give one slot of four
// measures, and the new staves a rest of four there.
TEST_F(StructureMergeTest, RestsOfFourMeasuresInBothSourcesMakeOneSlotOfFour) {
  auto oboe = MakeScore(0, "", "Oboe.vez"), horn = MakeScore(0, "", "Horn.vez");
  ASSERT_TRUE(oboe && horn);
  for (CEMFDoc* doc : {oboe.get(), horn.get()}) {
    ASSERT_TRUE(AddNote(*doc, 0, 0, 500, 1, 0));
    ScoreHeader* h = doc->GetEditorHeader();
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 1, 0));
    const Rect16 r = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
    ASSERT_GE(
        InsertMeasureRest(*doc->m_pEditor, {r.left + 1200, (r.top + r.bottom) / 2}, kValueRest | 4, r.Height() / 4), 0);
  }
  CScoreStructure s = OneScore({Part(oboe.get(), 0, "Oboe", {0}), Part(horn.get(), 0, "Horn", {0})}, "Winds");
  s.m_Documents[0].m_ScoreParts[0].m_strName = "Winds";
  MergedScorePart merged(s.m_Documents[0].m_ScoreParts[0]);
  EXPECT_EQ(merged.m_nMeasureCount, 6) << "measure 1 and the rest's four";
  EXPECT_TRUE(merged.Advance(merged.Slot().m_nCount));
  EXPECT_EQ(merged.m_nCurrent, 2);
  EXPECT_EQ(merged.Slot().m_nCount, 4);
  Build(s);
  ScoreHeader* h = made.at(0)->GetEditorHeader();
  for (int staff : {0, 1}) {
    SCOPED_TRACE(staff);
    ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 1, staff));
    EXPECT_EQ(BarNumbers(h, kWalkRow), (std::vector<int>{2, -6}));
    int rests = 0;
    for (int off : RecordOffsets(h, kWalkRow)) {
      const uint8_t* r = RecordAt(h, kWalkRow, off);
      if (RecU32(r, 0) == TagWord("stem")) rests += r[kStemValueOffset] == (kValueRest | 4);
    }
    EXPECT_EQ(rests, 1) << "one rest of four measures";
  }
}

}  // namespace
}  // namespace vuvoze::test
