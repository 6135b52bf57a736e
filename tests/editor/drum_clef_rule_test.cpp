// The percussion clef rule: a percussion clef may only be inserted, changed or deleted at the
// start of a part staff's first system; a refusal tells the user once the show bit allows.
//
// The store fixture: one part, two systems of two staves 40 high (part staves 0 and 1).

#include <gtest/gtest.h>

#include "editor/drum_clef_rule.h"
#include "platform/core/ui_recorder.h"
#include "scorecontext/score_context.h"
#include "store/program_options_fake.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/store_fixture.h"

#include "store/staff_builder.h"

namespace vuvoze::test {
namespace {

class DrumClefRule : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(score.ok());
    previousUi = SetUserInterface(&ui);
  }
  void TearDown() override { SetUserInterface(previousUi); }
  // A clef of `code` at the start of staff (system, staff), 30 wide.
  void PutClef(int system, int staff, int code) {
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, system, staff));
    StaffBuilder b(h, kEditRow);
    const int at = b.Append(SK_CLEF, 0, 30);
    ASSERT_GE(at, 0);
    SetRecU8(b.At(at), kClefTypeOffset, uint8_t(code));
  }
  // CheckDrumClef at staff x 10 (or `x`) on (system, staff), row 0 standing there.
  bool Check(int system, int staff, int mode, int code, int* result, int x = 10) {
    EXPECT_TRUE(EnterStaff(h, kEditRow, 0, 0, system, staff));
    const Rect16 r = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
    return CheckDrumClef(context, mode, code, Point{r.left + x, r.top + 20}, result);
  }

  TestScore score{ScoreShape{1, 1, 2, 2}};
  ScoreHeader* h = score.header;
  CScoreContext context{score.store, score.header};
  ScriptedUi ui;
  FakeProgramOptions options{kShowDrumClefMessage};
  IUserInterface* previousUi = nullptr;
};

TEST_F(DrumClefRule, JudgesEachEditByWhereThePartStaffFirstAppears) {
  PutClef(0, 1, kClefPercussion);
  PutClef(1, 0, 1);
  PutClef(1, 1, kClefPercussion | 0x80);  // a small clef change counts as percussion too
  const struct {
    const char* what;
    int system, staff, mode, code, x;
    bool allowed;
    int result;
  } cases[] = {
      {"percussion inserted at a first system's start", 0, 0, kClefEditInsert, kClefPercussion, 10, true, 1},
      {"inserted within twice the staff height", 0, 0, kClefEditInsert, kClefPercussion, 80, true, 1},
      {"inserted past twice the staff height", 0, 0, kClefEditInsert, kClefPercussion, 81, false, 1},
      {"percussion inserted in a later system", 1, 0, kClefEditInsert, kClefPercussion, 10, false, 1},
      {"another clef inserted in a later system", 1, 0, kClefEditInsert, 1, 10, true, 0},
      {"a clef changed to percussion in a later system", 1, 0, kClefEditChange, kClefPercussion, 10, false, 1},
      {"a percussion clef changed away in a later system", 1, 1, kClefEditChange, 1, 10, false, -1},
      {"a percussion clef changed away in the first system", 0, 1, kClefEditChange, 1, 10, true, -1},
      {"a plain clef changed to another", 1, 0, kClefEditChange, 2, 10, true, 0},
      {"a percussion clef deleted in a later system", 1, 1, kClefEditDelete, 0, 10, false, -1},
      {"a plain clef deleted in a later system", 1, 0, kClefEditDelete, 0, 10, true, 0},
      {"a point beside the clef is no clef", 1, 1, kClefEditDelete, 0, 200, true, 0},
      {"an edit of another kind", 1, 1, 128, kClefPercussion, 10, true, 0},
  };
  options.showBits = 0;
  for (const auto& c : cases) {
    int result = 99;
    EXPECT_EQ(Check(c.system, c.staff, c.mode, c.code, &result, c.x), c.allowed) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
  }
  EXPECT_TRUE(ui.Messages().empty()) << "no message without the show bit";
}

TEST_F(DrumClefRule, APartStaffFirstShownInALaterSystemMayTakeThePercussionClef) {
  // System 0 has a list of its own that shows part staves 0 and 7: part staff 1 appears
  // first in system 1.
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  LeaveStaff(h, kEditRow);
  StaffList* own = GetOwnStaffList(h, kEditRow);
  ASSERT_NE(own, nullptr);
  while (own->Count() < 2) ASSERT_GE(own->Append(own->Count(), false), 0);
  own->m_nSystemsPerPage = 1;
  own->m_aEntry[0].m_nPartStaff = 0;
  own->m_aEntry[1].m_nPartStaff = 7;
  int result = 0;
  EXPECT_TRUE(Check(1, 1, kClefEditInsert, kClefPercussion, &result));
  EXPECT_FALSE(Check(1, 0, kClefEditInsert, kClefPercussion, &result));
}

TEST_F(DrumClefRule, ARefusalTellsTheUserUntilTheBoxIsTicked) {
  int result = 0;
  ui.Answer(kIdOk, false);
  EXPECT_FALSE(Check(1, 0, kClefEditInsert, kClefPercussion, &result));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find("Drum clef may be placed only in the first staff of voice."), std::string::npos);
  EXPECT_EQ(ui.Messages()[0].checkText, "Do not display this information in the future");
  EXPECT_TRUE(ui.Messages()[0].style & kMbIconInformation);
  EXPECT_EQ(options.showBits, kShowDrumClefMessage);

  ui.Answer(kIdOk, true);
  EXPECT_FALSE(Check(1, 0, kClefEditInsert, kClefPercussion, &result));
  EXPECT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(options.showBits, 0u) << "the ticked box silences the message";

  EXPECT_FALSE(Check(0, 0, kClefEditInsert, kClefPercussion, &result, 500));
  EXPECT_EQ(ui.Messages().size(), 2u);
}

TEST_F(DrumClefRule, TheRowsStayWhereTheyStood) {
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 1, 1));
  int result = 0;
  Check(1, 0, kClefEditInsert, kClefPercussion, &result);
  EXPECT_EQ(GetSystemIndex(h, kWalkRow), 1);
  EXPECT_EQ(GetStaffIndex(h, kWalkRow), 1);
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 1);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 0);
}

}  // namespace
}  // namespace vuvoze::test
