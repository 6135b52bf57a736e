// Tempo marks: durations of beat values, quarter tempos read and written, insertion defaults,
// copies laid out by the editor. (The editor's tests draw them.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "store/editor_bridge_fake.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

// Checks the arithmetic that links beat values, beats per minute and quarter tempos, first in
// plain functions and then through a cursor on a staff record. A quarter tempo is the bpm times
// the ticks of the beat value divided by the 0x4000 ticks of a quarter, and writing one reverses
// this. The record tests read and set the two stored words directly, so defaults applied on
// insert, on reading and on writing are seen apart. The last test follows a copy from a detached
// source into the staff, where the editor has to lay it out.
TEST(TempoMarks, DurationsOfBeatValues) {
  // The low byte n gives 0x40000 >> n ticks, with 0 read as 4, and the high byte says how many
  // successive halves are added. So 0x204 is 0x4000 + 0x2000 + 0x1000 = 0x7000, and with 15 halves
  // the sum stops at 0x7FFF because the last half is 0.
  const struct {
    uint16_t value;
    uint32_t ticks;
  } cases[] = {
      {4, 0x4000},
      {5, 0x2000},
      {2, 0x10000},
      {1, 0x20000},
      {0, 0x4000},
      {0x104, 0x6000},
      {0x204, 0x7000},
      {0x103, 0xC000},
      {18, 1},
      {0xF04, 0x7FFF},
      // Codes outside the table have no duration.
      {19, 0},
      {0xFF, 0},
      {0x113, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(NoteValueToTicks(c.value), c.ticks) << std::hex << c.value;
  // 60 * 0x6000 / 0x4000 = 90.
  EXPECT_EQ(QuarterTempoOf(60, 0x104), 90);
  // The plain function answers 0 for a value without a duration, where the cursor below answers
  // -1.
  EXPECT_EQ(QuarterTempoOf(100, 19), 0);
}

class TempoMarkRecords : public OneStaffTest {
 protected:
  SymbolRecord* At(int offset) const {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[kEditRow].m_pStaff->RecordArea() + offset);
  }
  CStoreContext context{score.store, score.header};
};

TEST_F(TempoMarkRecords, QuarterTemposReadAndWritten) {
  CTemkCursor mark(&context, kEditRow, -1);
  EXPECT_EQ(mark.GetQuarterTempo(), -1) << "no record";
  EXPECT_EQ(mark.SetQuarterTempo(90, 4), -1);
  const int at = mark.Insert({100, 0, 180, 30}, 0, 0);
  ASSERT_GT(at, 0);
  EXPECT_EQ(RecU16(At(at), kTempoBeatOffset), 4) << "value 0 is stored as a quarter";
  EXPECT_EQ(RecU16(At(at), kTempoBpmOffset), 120) << "bpm 0 is stored as 120";

  const struct {
    uint16_t value, bpm;
    int quarterTempo;
  } reads[] = {{4, 0, 120}, {0x104, 0, 180}, {5, 100, 50}, {2, 30, 120}, {19, 100, -1}, {0xFF, 60, -1}};
  // The words are set directly because Insert would replace a bpm of 0 by 120. Reading applies the
  // same default: 0x104 with bpm 0 gives 120 * 1.5 = 180.
  for (const auto& r : reads) {
    SetRecU16(At(at), kTempoBeatOffset, r.value);
    SetRecU16(At(at), kTempoBpmOffset, r.bpm);
    EXPECT_EQ(mark.GetQuarterTempo(), r.quarterTempo) << std::hex << r.value;
  }

  const struct {
    int quarterTempo;
    uint16_t value;
    int bpm;
    uint16_t stored;
  } writes[] = {
      {90, 0x104, 60, 0x104}, {-90, 0x104, 60, 0x104}, {120, 0, 120, 4}, {60, 5, 120, 5}, {90, 0x100, 60, 0x104}};
  // The sign of the tempo is dropped, so -90 on 0x104 gives 90 * 0x4000 / 0x6000 = 60. A low byte
  // of 0 is stored as 4 with the high byte kept, which turns 0x100 into 0x104.
  for (const auto& w : writes) {
    EXPECT_EQ(mark.SetQuarterTempo(w.quarterTempo, w.value), w.bpm) << w.quarterTempo;
    EXPECT_EQ(RecU16(At(at), kTempoBpmOffset), w.bpm);
    EXPECT_EQ(RecU16(At(at), kTempoBeatOffset), w.stored);
  }
  // A beat value without a duration is refused before anything is written: no division by 0.
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  // The low bytes are 19, 64 and 255, all past 18, the last code with a duration.
  for (uint16_t value : {uint16_t(19), uint16_t(0x40), uint16_t(0xFFFF)})
    EXPECT_EQ(mark.SetQuarterTempo(90, value), -1);
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
}

TEST_F(TempoMarkRecords, CopiesAreLaidOutAgainOnlyInTheStore) {
  RecordingEditorBridge editor;
  context.SetEditor(&editor);
  CTemkCursor source;
  ASSERT_EQ(source.NewDetached(), 1);
  source.GetRecord()->m_rcBounds.Set(40, -40, 120, -10);
  SetRecU16(source.GetRecord(), kTempoBeatOffset, 0x104);
  SetRecU16(source.GetRecord(), kTempoBpmOffset, 66);

  CTemkCursor detached;
  ASSERT_EQ(detached.NewDetached(), 1);
  EXPECT_EQ(detached.CopyFrom(source, nullptr), 20);
  // The returned 20 is the record length and not proof of a copy: the detached record still has
  // bpm 0 instead of 66.
  EXPECT_EQ(RecU16(detached.GetRecord(), kTempoBpmOffset), 0);

  CTemkCursor mark(&context, kEditRow, -1);
  const int at = mark.Insert({100, 0, 180, 30}, 4, 100);
  ASSERT_GT(at, 0);
  EXPECT_EQ(mark.CopyFrom(source, nullptr), 20);
  EXPECT_EQ(RecU16(At(at), kTempoBpmOffset), 66);
  // The layout starts at x=40, the left edge of the source's bounds, not at the 100 where this
  // mark was inserted. The single entry also shows that Insert asks for no layout.
  EXPECT_EQ(editor.calls, std::vector<std::string>{"LayoutTempoMark row=0 " + std::to_string(at) + " x=40 flag=1"});
}

}  // namespace
}  // namespace vuvoze::test
