// The error check on small scores: a measure one eighth short in one voice, one too long, a
// pickup measure, a grace note, a correct score; Ignore going on after the measure reported.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/ui_recorder.h"
#include "scorecontext/score_context.h"
#include "store/store.h"
#include "store/store_fixture.h"
#include "view/error_check.h"
#include "view/error_check_dlg.h"

namespace vuvoze::test {
namespace {

// Builds small one-staff scores from lists of value codes and runs the measure check over them.
// CheckScore writes the symbols straight into a store and reports through ok whether that worked,
// so each test that builds one asserts ok before it trusts a result. The check keeps its position
// in the context's m_ErrorMark, which RunErrorCheck, SkipErrorMeasure and ResetErrorCheck share;
// the tests therefore follow that mark across calls as well as the returned result. A counting
// pass and the dialog without a score are tested separately.
constexpr int kQuarter = 4, kEighth = 5, kHalf = 3;

// One staff in 4/4: a treble clef, a time signature and, per measure, the value codes of its
// notes in voice 1 (a value above 0x40: a grace note of value & 0x3F before the measure's
// notes); barlines between the measures.
class CheckScore {
 public:
  // h and context are initialised from score, so score has to stay declared before them. Build
  // runs in the body, once all members exist.
  explicit CheckScore(const std::vector<std::vector<int>>& measures)
      : score({.systems = 1, .staves = 1}), h(score.header), context(score.store, score.header) {
    ok = Build(measures);
  }
  TestScore score;
  ScoreHeader* h;
  CScoreContext context;
  bool ok = false;

 private:
  // Puts the edit row back on the first staff. Build calls it ahead of each barline and chord and
  // before the final update, and gives up as soon as it fails.
  bool Enter() { return EnterStaff(h, kEditRow, 0, 0, 0, 0); }
  bool Build(const std::vector<std::vector<int>>& measures) {
    if (!score.ok() || !Enter()) return false;
    const int top = h->m_aRow[kEditRow].m_pStaff->m_rcStaff.top;
    SymbolRecord* clef = CreateRecordAtX(h, kEditRow, 10, 18, SK_CLEF);
    if (!clef) return false;
    SetRecU8(clef, 16, 1);
    SymbolRecord* time = CreateRecordAtX(h, kEditRow, 40, g_SymbolKinds[SK_TIME_SIG].m_nLength, SK_TIME_SIG);
    if (!time) return false;
    SetRecU8(time, 18, 4);
    SetRecU8(time, 19, 4);
    constexpr int kWidth = 400, kFirst = 100;
    // Writing m + 1 < size() keeps an empty list from wrapping the unsigned size, and leaves the
    // last measure without a barline. The first barline stands at 100 + 400 - 30 = 470, just left
    // of the second measure's first note at 500.
    for (size_t m = 0; m + 1 < measures.size(); ++m)
      if (!Enter() || InsertBarline(h, {kFirst + int(m + 1) * kWidth - 30, top + 20}, 129) < 0) return false;
    for (size_t m = 0; m < measures.size(); ++m)
      for (size_t i = 0; i < measures[m].size(); ++i) {
        const int value = measures[m][i];
        // Notes stand 45 apart, so a measure followed by a barline has room for nine entries: the
        // ninth is at 100 + 8 * 45 = 460, before the barline at 470. A grace note takes up an
        // entry too.
        const int x = kFirst + int(m) * kWidth + int(i) * 45;
        // The mask removes the grace flag: 0x40 | kEighth is 0x45, and 0x45 & 0x3F gives 5, a
        // plain eighth.
        if (!Enter() || InsertChord(context, {x, top + 30}, value & 0x3F, 0, 0x08, true, 0, 0, false) < 0) return false;
        if (value & 0x40) {
          // A grace note: its column becomes a grace column.
          SymbolRecord* column = SeekColumnAtX(h, kEditRow, x);
          if (!column) return false;
          column->m_dwTag = kTagGraceColumn;
        }
      }
    return Enter() && UpdateBarlines(h, kDepthPart, true) == 0;
  }
};

struct Case {
  const char* name;
  std::vector<std::vector<int>> measures;
  // When false, the fields after it are not compared.
  bool stops;
  int measureIndex;  // where the check stands (1-based within the staff)
  uint32_t message;
  const char* voices;
};

TEST(ErrorCheck, StopsAtTheFirstMeasureWhoseVoicesDoNotAddUp) {
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  // In eighths a full measure is 8: three quarters and an eighth make 7, a half and three quarters
  // make 10.
  const Case cases[] = {
      {"correct", {{kHalf, kHalf}, {kQuarter, kQuarter, kQuarter, kQuarter}, {kHalf, kQuarter, kEighth, kEighth}},
       false, 0, 0, ""},
      {"one eighth short", {{kHalf, kHalf}, {kQuarter, kQuarter, kQuarter, kEighth}, {kHalf, kHalf}}, true, 2,
       kStrIncompleteMeasure, "1"},
      {"one too long", {{kHalf, kHalf}, {kHalf, kHalf}, {kHalf, kQuarter, kQuarter, kQuarter}}, true, 3,
       kStrVoicesExceed, "1"},
      // A pickup is a measure like any other: it is reported as incomplete.
      {"pickup", {{kQuarter}, {kHalf, kHalf}, {kHalf, kHalf}}, true, 1, kStrIncompleteMeasure, "1"},
      {"a grace note counts nothing", {{kHalf, kHalf}, {0x40 | kEighth, kQuarter, kQuarter, kQuarter, kQuarter}},
       false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckScore s(c.measures);
    ASSERT_TRUE(s.ok);
    ErrorCheckReport report;
    const ErrorCheckResult result = RunErrorCheck(s.context, &report);
    // Checked before the branch, so the wait cursor must be released whether the check finished or
    // stopped.
    EXPECT_EQ(ui.WaitCursorDepth(), 0);
    if (!c.stops) {
      EXPECT_EQ(result, ErrorCheckResult::kFinished);
      continue;
    }
    ASSERT_EQ(result, ErrorCheckResult::kStopped);
    EXPECT_EQ(report.messageId, c.message);
    EXPECT_EQ(report.voices, c.voices);
    EXPECT_EQ(report.part, 1);
    EXPECT_EQ(report.staff, 1);
    const ErrorCheckMark& mark = s.context.m_ErrorMark;
    EXPECT_EQ(mark.m_nMeasure, c.measureIndex);
    EXPECT_TRUE(mark.m_bShown);
    EXPECT_EQ(mark.m_nCleared, 0);
    EXPECT_LT(mark.m_rcMeasure.left, mark.m_rcMeasure.right) << "the highlight covers the measure";
    // Barlines were placed at 470 and 870, so integer division by the measure width gives 1 and 2
    // for the second and third measures.
    EXPECT_EQ(mark.m_rcMeasure.left / 400, c.measureIndex == 1 ? 0 : c.measureIndex - 1)
        << "the highlight starts at the measure's opening barline";
  }
}

// The recognition report counts the measures the check would stop at, over the whole score,
// and leaves where the check stands as it was.
TEST(ErrorCheck, CountsEveryMeasureThatDoesNotMatchItsSignature) {
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  const struct {
    const char* name;
    std::vector<std::vector<int>> measures;
    // In the second case the measures hold 5, 4, 1, 6 and 4 quarters, the grace note not counted:
    // two above 4 and one below.
    int overfull, shortMeasures;
  } cases[] = {
      {"correct", {{kHalf, kHalf}, {kQuarter, kQuarter, kQuarter, kQuarter}}, 0, 0},
      {"two too full, one short",
       {{kHalf, kHalf, kQuarter}, {kHalf, kHalf}, {kQuarter}, {kHalf, kHalf, kHalf}, {0x40 | kEighth, kHalf, kHalf}},
       2,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CheckScore s(c.measures);
    ASSERT_TRUE(s.ok);
    const MeasureFaultCounts counts = CountMeasureFaults(s.context);
    EXPECT_EQ(counts.overfull, c.overfull);
    EXPECT_EQ(counts.shortMeasures, c.shortMeasures);
    EXPECT_EQ(s.context.m_ErrorMark.m_nMeasure, 1);
    EXPECT_FALSE(s.context.m_ErrorMark.m_bShown);
  }
}

TEST(ErrorCheck, IgnoreGoesOnWithTheNextMeasureAndResumeRechecksTheSame) {
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  // Measures 1 and 3 are wrong, short and too long; 2 and 4 are correct and must be passed over
  // silently.
  CheckScore s({{kHalf}, {kHalf, kHalf}, {kHalf, kHalf, kHalf}, {kHalf, kHalf}});
  ASSERT_TRUE(s.ok);
  ErrorCheckReport report;
  ASSERT_EQ(RunErrorCheck(s.context, &report), ErrorCheckResult::kStopped);
  EXPECT_EQ(s.context.m_ErrorMark.m_nMeasure, 1);
  ASSERT_EQ(RunErrorCheck(s.context, &report), ErrorCheckResult::kStopped) << "Resume checks the same measure";
  EXPECT_EQ(s.context.m_ErrorMark.m_nMeasure, 1);
  SkipErrorMeasure(s.context);
  ASSERT_EQ(RunErrorCheck(s.context, &report), ErrorCheckResult::kStopped);
  EXPECT_EQ(s.context.m_ErrorMark.m_nMeasure, 3);
  EXPECT_EQ(report.messageId, kStrVoicesExceed);
  SkipErrorMeasure(s.context);
  EXPECT_EQ(RunErrorCheck(s.context, &report), ErrorCheckResult::kFinished);
  ResetErrorCheck(s.context);
  EXPECT_EQ(s.context.m_ErrorMark.m_nMeasure, 1);
  EXPECT_EQ(RunErrorCheck(s.context, &report), ErrorCheckResult::kStopped) << "a reset check starts again";
}

TEST(ErrorCheckDialog, WithoutAScoreItOffersNothingToResume) {
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  QWidget owner;
  auto* dlg = new CErrorCheckDlg(nullptr, &owner);
  EXPECT_EQ(CErrorCheckDlg::Find(&owner), dlg) << "the next command finds the open dialog";
  EXPECT_EQ(dlg->GetState(), CErrorCheckDlg::kNoScore);
  EXPECT_FALSE(dlg->item(kErrorCheckResume)->isEnabled());
  EXPECT_EQ(dlg->GetDlgItemText(kErrorCheckMeasure), "999");
  EXPECT_EQ(dlg->GetDlgItemText(kErrorCheckVoices), "1, 2, 3, 4");
  // Called directly, past the disabled button, so the handler itself has to cope with having no
  // score.
  dlg->OnResume();
  EXPECT_TRUE(ui.Texts().empty()) << "nothing runs";
}

}  // namespace
}  // namespace vuvoze::test
