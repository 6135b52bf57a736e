// The writing of a recognised ending bracket: its start and end marks go on the barlines
// nearest its ends, on its system's first staff, the start of one that opens the system on the
// barline at the system's start; a bracket closed at its end over less than half its measure
// writes nothing, and a bracket over a lower staff of a system writes nothing.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "recognition/classifiers/line_localizer.h"
#include "recognition/classifiers/line_symbol_inserter.h"
#include "store/staff_builder.h"
#include "store/store_fixture.h"
#include "store/symbol_kinds.h"

namespace vuvoze::test {
namespace {

constexpr int kEndingStart = 16468, kEndingEnd = 16469;

// Each ending mark asked for: its palette symbol and the barline's page x.
class RecordingInserter : public ILineSymbolInserter {
 public:
  int InsertEnding(ScoreHeader*, int, int symbol, const Point& at, CStoreContext*) override {
    marks.push_back({symbol, at.x});
    return 1;
  }
  int InsertSystemStartEnding(ScoreHeader*, int, CStoreContext*) override {
    marks.push_back({kEndingStart, kSystemStart});
    return 1;
  }
  // The x recorded for a start on the barline that opens the system.
  static constexpr int kSystemStart = -1;
  std::vector<std::pair<int, int>> marks;
};

TEST(EndingWriter, MarksTheBarlinesAtTheBracketsEndsOnTheSystemsFirstStaff) {
  // Two staves in one system, barlines at x 250, 500 and 750 (their middles one pixel right),
  // with the first note's stem at 150 (`stems`) or without notes.
  constexpr int kOpening = RecordingInserter::kSystemStart;
  const struct {
    const char* name;
    int staff, left, right;
    bool leftHook, rightHook;
    int result;
    std::vector<std::pair<int, int>> marks;
    bool stems = false;
  } cases[] = {
      // A bracket starting before the first barline and the first note opens the system: its
      // start had gone on the barline at 250, a measure late (where it is numbered anew).
      {"an ending opening the system", 0, 120, 245, true, true, 1, {{kEndingStart, kOpening}, {kEndingEnd, 251}}, true},
      {"an ending opening the system, open at its end", 0, 120, 495, true, false, 1, {{kEndingStart, kOpening}}, true},
      {"an ending opening a system of no notes", 0, 120, 495, true, false, 1, {{kEndingStart, kOpening}}},
      {"a bracket starting after the first note", 0, 160, 495, true, false, 1, {{kEndingStart, 251}}, true},
      // A tie continued from the line before, bent down at the system's start, is no ending.
      {"a hooked line at the system's start short of its first barline", 0, 120, 140, true, false, 1, {}, true},
      {"an ending closed at its end", 0, 256, 495, true, true, 1, {{kEndingStart, 251}, {kEndingEnd, 501}}},
      {"an ending open at its end", 0, 256, 495, true, false, 1, {{kEndingStart, 251}}},
      {"a line ending an ending", 0, 256, 745, false, true, 1, {{kEndingEnd, 751}}},
      {"closed over less than half its measure", 0, 256, 370, true, true, 1, {}},
      {"open over less than half its measure", 0, 256, 370, true, false, 1, {{kEndingStart, 251}}},
      {"over the system's second staff", 1, 256, 495, true, true, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestScore score(ScoreShape{1, 1, 1, 2});
    ASSERT_TRUE(score.ok());
    ScoreHeader* h = score.header;
    for (int staff = 0; staff < 2; ++staff) {
      ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, staff));
      StaffBuilder b(h, kEditRow);
      if (c.stems) {
        ASSERT_GE(b.Stem(150, 1, 0), 0);
      }
      for (int x : {250, 500, 750}) ASSERT_GE(b.Append(SK_BARLINE, x, 2), 0);
    }
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    const int top = c.staff * score.shape().staffSpacing;
    CEndingCandidate e;
    e.staff = c.staff;
    e.rect = {c.left, top - 60, c.right, top - 30};
    e.leftHook = c.leftHook;
    e.rightHook = c.rightHook;
    RecordingInserter inserter;
    ILineSymbolInserter* previous = SetLineSymbolInserter(&inserter);
    EXPECT_EQ(e.Emit(h, kEditRow), c.result);
    SetLineSymbolInserter(previous);
    EXPECT_EQ(inserter.marks, c.marks);
  }
}

}  // namespace
}  // namespace vuvoze::test
