// Barlines of a system laid out together, the barlines at the ends of a new score's staves,
// alternative endings, and the signatures a new score's staves start with.
//
// The fixture is one page of two systems of three staves, each staff 40 high (line spacing 10,
// thickness unit 1) and 2000 wide, staves 100 apart: the gap below a staff is 60.

#include <gtest/gtest.h>

#include <vector>

#include "editor/barline_endings.h"
#include "editor/barline_layout.h"
#include "editor/staff_start_signatures.h"
#include "scorecontext/score_context.h"
#include "store/barlines.h"
#include "store/measure_numbers.h"
#include "store/rect16.h"
#include "store/staff_scanners.h"
#include "store/staff_signatures.h"
#include "store/store.h"
#include "store/store_fixture.h"
#include "store/symbol_kinds.h"

namespace vuvoze::test {
namespace {

constexpr int kStaffWidth = 2000;

class BarlineLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(score.ok());
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  }
  // Row 0 on staff `staff` of system `system`.
  void Enter(int system, int staff) { ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, system, staff)); }
  // The barlines of a staff of system 0, in record order.
  std::vector<SymbolRecord*> Barlines(int system, int staff) {
    EXPECT_TRUE(EnterStaff(h, kWalkRow, 0, 0, system, staff));
    std::vector<SymbolRecord*> out;
    CStaffScanner scan(&context, kWalkRow);
    for (int at = scan.FindNext(0, kTagBarline); at > 0; at = scan.FindNext(at, kTagBarline))
      out.push_back(reinterpret_cast<SymbolRecord*>(h->m_aRow[kWalkRow].m_pStaff->RecordArea() + at));
    return out;
  }
  // A barline of `type` entered at staff x on every staff of row 0's system; its offset on
  // row 0's staff.
  int Insert(int x, int type) {
    const Rect16 staff = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
    return InsertBarline(h, {staff.left + x, staff.top + 20}, type);
  }

  TestScore score{ScoreShape{1, 1, 2, 3, 40, 100, 600, kStaffWidth}};
  ScoreHeader* h = score.header;
  CScoreContext context{score.store, score.header};
};

// Every type gets its width and anchor on every staff, at the x of the barline laid out;
// the lines join the staves across their gaps, from half a staff above the first one down to
// the last one's bottom line.
TEST_F(BarlineLayout, TheBarlinesOfASystemShareTheirXAndJoinTheStaves) {
  const struct {
    int type;
    int width, anchor;
  } cases[] = {
      {129, 5, 2},   // plain: 4u and one more
      {131, 8, 2},   // double
      {132, 10, 2},  // final
      {136, 16, 2},  // left repeat: dots right of the line
      {137, 16, 8},  // right repeat: dots left, the line 8u in
      {140, 25, 8},  // double repeat: dots on both sides
      {141, 4, 2},   // no extra width
      {146, 11, 2},  // the last type
      {200, 4, 2},   // a type outside the table is a thin line
  };
  // The vertical edges by staff: top staff from -H/2 to the next staff's top; middle staves
  // from the staff above's bottom to the next staff's top; the last one down to its bottom.
  const int tops[3] = {-20, -60, -60}, bottoms[3] = {100, 100, 40};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TestScore fresh{ScoreShape{1, 1, 1, 3, 40, 100, 600, kStaffWidth}};
    ASSERT_TRUE(fresh.ok());
    CScoreContext ctx{fresh.store, fresh.header};
    ASSERT_TRUE(EnterStaff(fresh.header, kEditRow, 0, 0, 0, 1));
    const int at = InsertBarline(fresh.header, {500, 120}, c.type);
    ASSERT_GT(at, 0);
    ASSERT_GT(LayoutBarline(ctx, at), 0);
    for (int staff = 0; staff < 3; ++staff) {
      ASSERT_TRUE(EnterStaff(fresh.header, kWalkRow, 0, 0, 0, staff));
      const int b = CStaffScanner(&ctx, kWalkRow).FindNext(0, kTagBarline);
      ASSERT_GT(b, 0);
      const SymbolRecord* r =
          reinterpret_cast<const SymbolRecord*>(fresh.header->m_aRow[kWalkRow].m_pStaff->RecordArea() + b);
      EXPECT_EQ(r->m_rcBounds, Rect16(500 - c.anchor, tops[staff], 500 - c.anchor + c.width, bottoms[staff]))
          << "staff " << staff;
      EXPECT_EQ(r->m_nAnchorOffset, c.anchor);
      EXPECT_EQ(r->m_rcBounds.left + r->m_nAnchorOffset, 500) << "the line stays where it was entered";
    }
  }
}

TEST_F(BarlineLayout, ABarlineNearTheStaffsEndMovesToIt) {
  // 5 from the end, closer than two line spaces: the line stands the type's extra width in.
  const int at = Insert(kStaffWidth - 5, kBarlineRightRepeat);
  ASSERT_GT(at, 0);
  LayoutBarline(context, at);
  for (int staff = 0; staff < 3; ++staff) {
    const SymbolRecord* r = Barlines(0, staff).at(0);
    EXPECT_EQ(r->m_rcBounds.left + r->m_nAnchorOffset, kStaffWidth - 6);
    EXPECT_EQ(r->m_rcBounds.right, kStaffWidth - 6 - 8 + 16);
  }
  // Two line spaces in, it stays.
  Enter(1, 0);
  const int kept = Insert(kStaffWidth - 20, kBarlineSingle);
  LayoutBarline(context, kept);
  EXPECT_EQ(Barlines(1, 2).at(0)->m_rcBounds.left, kStaffWidth - 22);
}

TEST_F(BarlineLayout, AStaffWithoutTheKeyIsLeftOutAndTheOthersAreLaidOut) {
  const int at = Insert(700, kBarlineSingle);
  ASSERT_GT(at, 0);
  // The middle staff's barline takes another key.
  SymbolRecord* middle = Barlines(0, 1).at(0);
  SetRecI16(middle, 18, 701);
  const Rect16 before = middle->m_rcBounds;
  EXPECT_GT(LayoutBarline(context, at), 0);
  EXPECT_EQ(middle->m_rcBounds, before);
  EXPECT_EQ(Barlines(0, 0).at(0)->m_rcBounds.Width(), 5);
  EXPECT_EQ(Barlines(0, 2).at(0)->m_rcBounds.Width(), 5);
  EXPECT_EQ(LayoutBarline(context, -1), -1);
  EXPECT_EQ(LayoutBarline(context, 0), -1) << "the staff-begin record is no barline";
}

TEST_F(BarlineLayout, LayingOutTheScopeVisitsEverySystemAndPutsRowZeroBack) {
  Insert(300, kBarlineDouble);
  Enter(1, 0);
  Insert(900, kBarlineEnding);
  Enter(0, 2);
  for (int system = 0; system < 2; ++system)
    for (int staff = 0; staff < 3; ++staff) Barlines(system, staff).at(0)->m_rcBounds.right = -1;
  EXPECT_EQ(LayoutBarlines(context, 32), 1);
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 0);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 2);
  for (int staff = 0; staff < 3; ++staff) {
    EXPECT_EQ(Barlines(0, staff).at(0)->m_rcBounds.Width(), 8);
    EXPECT_EQ(Barlines(1, staff).at(0)->m_rcBounds.Width(), 10);
  }
}

TEST_F(BarlineLayout, EveryStaffOfEverySystemGetsBarlinesAtBothEnds) {
  EXPECT_EQ(LayoutPageEdgeBarlines(context), 1);
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 0) << "row 0 is put back";
  for (int system = 0; system < 2; ++system)
    for (int staff = 0; staff < 3; ++staff) {
      SCOPED_TRACE(testing::Message() << "system " << system << " staff " << staff);
      const std::vector<SymbolRecord*> b = Barlines(system, staff);
      ASSERT_EQ(b.size(), 2u);
      EXPECT_EQ(RecU8(b[0], kBarlineTypeOffset), kBarlineSingle);
      EXPECT_EQ(b[0]->m_rcBounds.left, -2) << "the start barline's line at the staff's left end";
      EXPECT_EQ(b[0]->m_rcBounds.left + b[0]->m_nAnchorOffset, 0);
      EXPECT_EQ(b[1]->m_rcBounds.left + b[1]->m_nAnchorOffset, kStaffWidth - 1) << "one unit in from the end";
      EXPECT_EQ(b[1]->m_rcBounds.Width(), 5);
    }
}

TEST_F(BarlineLayout, EndingBytesGiveTheirBarlineTypes) {
  const struct {
    int ending;
    int type;  // 0: unchanged
  } cases[] = {
      {0x10, kBarlineRightRepeat},  // the first ending ends here
      {0x20, kBarlineEnding},       // a later one ends here
      {0x01, kBarlineSingle},       // one starts here
      {0x12, kBarlineRightRepeat},  // one ends and the next starts
      {0x32, kBarlineRightRepeat}, {0x00, 0},
  };
  const int at = Insert(400, kBarlineDouble);
  ASSERT_GT(at, 0);
  const int key = RecI16(Barlines(0, 0).at(0), 18);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    for (int staff = 0; staff < 3; ++staff) SetRecU8(Barlines(0, staff).at(0), kBarlineTypeOffset, kBarlineDouble);
    EXPECT_EQ(SetEndingBarline(context, key, c.ending), c.type);
    for (int staff = 0; staff < 3; ++staff)
      EXPECT_EQ(RecU8(Barlines(0, staff).at(0), kBarlineTypeOffset), c.type ? c.type : kBarlineDouble);
  }
  EXPECT_EQ(SetBarlineEnding(context, key, 0x21, 3), 0x21);
  for (int staff = 0; staff < 3; ++staff) {
    EXPECT_EQ(RecU8(Barlines(0, staff).at(0), kBarlineRepeatNibblesOffset), 0x21);
    EXPECT_EQ(RecU8(Barlines(0, staff).at(0), kBarlineRepeatValueOffset), 3);
  }
  EXPECT_EQ(SetBarlineEnding(context, key, 0x01, 0), 0x01);
  EXPECT_EQ(RecU8(Barlines(0, 1).at(0), kBarlineRepeatValueOffset), 3) << "a count of 0 keeps the passes";
}

// Endings numbered along the part: "1." starts, ends where "2." starts (both nibbles 2); a
// "2." continued at the next system's start keeps its number; a left repeat starts afresh.
TEST_F(BarlineLayout, EndingsAreNumberedAlongThePart) {
  struct Mark {
    int system, x, type, ending, passes;
    int16_t measure;
  };
  const Mark marks[] = {
      {0, 400, kBarlineSingle, 0x01, 0, 2},      // "1." starts
      {0, 800, kBarlineSingle, 0x11, 0, 3},      // "1." ends, "2." starts
      {0, 1200, kBarlineSingle, 0x10, 0, 4},     // "2." ends: the run is over
      {0, 1500, kBarlineSingle, 0x01, 0, 5},     // a new "1." starts
      {0, 1990, kBarlineSingle, 0x10, 0, -1},    // and ends at the system's end
      {1, 0, kBarlineSingle, 0x01, 0, 6},        // "2." at the next system's start
      {1, 600, kBarlineSingle, 0x10, 0, -1},     // ends on a barline that begins no measure
      {1, 800, kBarlineLeftRepeat, 0x00, 0, 7},  // a repeat starts: the count restarts
      {1, 900, kBarlineSingle, 0x01, 2, 8},      // "1." of two passes
      {1, 1300, kBarlineSingle, 0x11, 0, 9},     // the next one counts both passes
  };
  for (const Mark& m : marks) {
    Enter(m.system, 0);
    ASSERT_GT(Insert(m.x, m.type), 0) << m.x;
  }
  for (const Mark& m : marks)
    for (int staff = 0; staff < 3; ++staff)
      for (SymbolRecord* r : Barlines(m.system, staff))
        if (r->m_rcBounds.left + r->m_nAnchorOffset == m.x) {
          SetRecU8(r, kBarlineRepeatNibblesOffset, uint8_t(m.ending));
          SetRecU8(r, kBarlineRepeatValueOffset, uint8_t(m.passes));
          SetRecI16(r, kBarlineMeasureOffset, m.measure);
          // The barline at a system's start stands left of the staff.
          if (m.x == 0) {
            r->m_rcBounds.left = -2;
            r->m_nAnchorOffset = 2;
          }
        }
  Enter(1, 2);
  const int last = NumberEndings(context);
  const int expected[] = {0x01, 0x22, 0x20, 0x01, 0x10, 0x02, 0x20, 0x00, 0x01, 0x33};
  for (int staff = 0; staff < 3; ++staff) {
    std::vector<int> got;
    for (int system = 0; system < 2; ++system)
      for (SymbolRecord* r : Barlines(system, staff)) got.push_back(RecU8(r, kBarlineRepeatNibblesOffset));
    EXPECT_EQ(got, std::vector<int>(std::begin(expected), std::end(expected))) << "staff " << staff;
  }
  EXPECT_EQ(last, 3) << "the two passes of the last run's first ending count";
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 1);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 2);
}

}  // namespace
}  // namespace vuvoze::test

namespace vuvoze::test {
namespace {

// The records of a tag on every staff of a system, by staff.
std::vector<std::vector<SymbolRecord*>> RecordsBy(CScoreContext& context, int system, uint32_t tag) {
  ScoreHeader* h = context.GetScore();
  std::vector<std::vector<SymbolRecord*>> out;
  for (int staff = 0; EnterStaff(h, kWalkRow, 0, 0, system, staff); ++staff) {
    out.emplace_back();
    CStaffScanner scan(&context, kWalkRow);
    for (int at = scan.FindNext(0, tag); at > 0; at = scan.FindNext(at, tag))
      out.back().push_back(reinterpret_cast<SymbolRecord*>(h->m_aRow[kWalkRow].m_pStaff->RecordArea() + at));
  }
  return out;
}

// A new score's staves start with their template's clef and key. A template shorter than the
// system (template 1 has two entries) gives the staves beyond it the treble clef.
TEST(StaffStartSignatures, EachStaffGetsItsTemplatesClefAndKey) {
  const struct {
    int n;
    int clefs[3];
    int keys[3];  // count of sharps
  } cases[] = {
      {1, {1, 2, 1}, {0, 0, 0}},                               // the third staff lies beyond the template
      {9, {1, 2, 9}, {0, 0, 0}},  {12, {1, 1, 1}, {0, 2, 0}},  // a transposing instrument in D
      {14, {1, 1, 1}, {0, 0, 0}},                              // one value for any number of staves, never a key
      {99, {1, 1, 1}, {0, 0, 0}},                              // no such template
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    TestScore score{ScoreShape{1, 1, 1, 3, 40, 100, 600, kStaffWidth}};
    ASSERT_TRUE(score.ok());
    CScoreContext context{score.store, score.header};
    ASSERT_TRUE(EnterStaff(score.header, kEditRow, 0, 0, 0, 1));
    EXPECT_EQ(ApplyStaffStartSignatures(context, c.n), 1);
    const auto clefs = RecordsBy(context, 0, kTagClef);
    const auto keys = RecordsBy(context, 0, kTagKeySig);
    ASSERT_EQ(clefs.size(), 3u);
    for (int staff = 0; staff < 3; ++staff) {
      ASSERT_EQ(clefs[size_t(staff)].size(), 1u) << staff;
      const SymbolRecord* clef = clefs[size_t(staff)][0];
      EXPECT_EQ(RecU8(clef, kClefTypeOffset), c.clefs[staff]) << staff;
      EXPECT_EQ(clef->m_rcBounds.left, 10) << "a line space in";
      EXPECT_EQ(clef->m_nAnchorOffset, 1) << "laid out";
      ASSERT_EQ(keys[size_t(staff)].size(), c.keys[staff] ? 1u : 0u) << staff;
      if (c.keys[staff]) {
        EXPECT_EQ(RecU8(keys[size_t(staff)][0], kKeySignOffset), 16);
        EXPECT_EQ(RecU8(keys[size_t(staff)][0], kKeyCountOffset), c.keys[staff]);
        EXPECT_GT(keys[size_t(staff)][0]->m_rcBounds.left, clef->m_rcBounds.left) << "after its clef";
      }
    }
  }
}

TEST(StaffStartSignatures, EverySystemOfThePartAndTheFirstTimeSignature) {
  TestScore score{ScoreShape{1, 2, 2, 2, 40, 100, 600, kStaffWidth}};
  ASSERT_TRUE(score.ok());
  CScoreContext context{score.store, score.header};
  ASSERT_TRUE(EnterStaff(score.header, kEditRow, 0, 1, 0, 0));
  EXPECT_EQ(ApplyToAllStaves(context, 4), 1);
  EXPECT_EQ(GetPageIndex(score.header, kEditRow), 1) << "row 0 is put back";
  for (int page = 0; page < 2; ++page)
    for (int system = 0; system < 2; ++system)
      for (int staff = 0; staff < 2; ++staff) {
        ASSERT_TRUE(EnterStaff(score.header, kWalkRow, 0, page, system, staff));
        const int at = CStaffScanner(&context, kWalkRow).FindNext(0, kTagClef);
        ASSERT_GT(at, 0);
        EXPECT_EQ(score.header->m_aRow[kWalkRow].m_pStaff->RecordArea()[at + kClefTypeOffset], staff == 0 ? 1 : 2);
      }
  EXPECT_GT(InsertInitialTimeSignature(context), 0);
  const auto times = RecordsBy(context, 0, kTagTimeSig);
  ASSERT_EQ(times.size(), 2u);
  for (const auto& staff : times) {
    ASSERT_EQ(staff.size(), 1u);
    EXPECT_EQ(RecU8(staff[0], 18), 0) << "common time";
    EXPECT_EQ(RecU8(staff[0], 19), 4);
  }
  EXPECT_TRUE(RecordsBy(context, 1, kTagTimeSig)[0].empty()) << "only the first system";
}

}  // namespace
}  // namespace vuvoze::test
