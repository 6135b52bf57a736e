// Measure numbering: the rules of the first staff, carried to every staff of the system.

#include <gtest/gtest.h>

#include <ostream>

#include <sstream>
#include <string>
#include <vector>

#include "store/staff_builder.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

using MeasureNumbers = StoreTest;

// Fills the row's staff from words: "clef", "key", "time", "chord", "rest4" (a one-stem
// column whose stem carries a four-measure rest), "bar" (type 129), "bar134", "bar136",
// "bar-150" / "bar-200" (a barline that many pixels left of the staff's right end).
void Fill(ScoreHeader* h, int row, const std::string& words) {
  StaffBuilder b(h, row);
  const int width = h->m_aRow[row].m_pStaff->m_rcStaff.Width();
  std::istringstream in(words);
  int x = 40;
  for (std::string w; in >> w; x += 40) {
    if (w == "clef") {
      b.Append(SK_CLEF, x, 20);
    } else if (w == "key") {
      b.Append(SK_KEY_SIG, x, 20);
    } else if (w == "time") {
      b.Append(SK_TIME_SIG, x, 20);
    } else if (w == "chord") {
      b.Column(x, 1);
      b.Stem(x, 4, 0x18);
      b.Note(130);
    } else if (w == "rest4") {
      b.Column(x, 1);
      b.Stem(x, 0x84, 0);
    } else if (w == "bar") {
      b.Barline(x);
    } else if (w.rfind("bar-", 0) == 0) {
      x = width - std::stoi(w.substr(4));
      b.Barline(x);
    } else if (w.rfind("bar", 0) == 0) {
      b.Barline(x, std::stoi(w.substr(3)));
    }
  }
}

// The measure numbers (+20) of the row's barlines, in order.
std::vector<int> Numbers(ScoreHeader* h, int row) {
  std::vector<int> n;
  for (SymbolRecord* r = FirstRecord(h, row); r; r = NextRecord(h, row))
    if (GetKindOfTag(r) == SK_BARLINE) n.push_back(RecI16(r, kBarlineMeasureOffset));
  return n;
}

struct NumberingCase {
  const char* name;
  int staffHeight;
  std::vector<std::string> systems;        // the words of each system's staves
  std::vector<std::vector<int>> expected;  // the numbers of each system's barlines
};

// Tests are named by the case, not by its bytes.
void PrintTo(const NumberingCase& c, std::ostream* os) { *os << c.name; }

class Numbering : public MeasureNumbers, public ::testing::WithParamInterface<NumberingCase> {};

TEST_P(Numbering, BarlinesGetTheNumberOfTheMeasureAfterThem) {
  const NumberingCase& c = GetParam();
  TestScore score({.systems = int(c.systems.size()), .staves = 2, .staffHeight = c.staffHeight});
  ScoreHeader* h = score.header;
  for (size_t s = 0; s < c.systems.size(); ++s)
    for (int t = 0; t < 2; ++t) {
      ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, int(s), t));
      Fill(h, kEditRow, c.systems[s]);
    }
  EXPECT_EQ(RenumberMeasures(h, 0), 1);
  for (size_t s = 0; s < c.systems.size(); ++s)
    for (int t = 0; t < 2; ++t) {
      ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, int(s), t));
      EXPECT_EQ(Numbers(h, kEditRow), c.expected[s]) << "system " << s << " staff " << t;
    }
  EXPECT_EQ(GetStaffIndex(h, kWalkRow), 1) << "row 3 ends on the last staff walked";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Numbering,
    ::testing::Values(
        NumberingCase{"OneSystem", 40, {"clef chord bar chord"}, {{2}}},
        NumberingCase{"TwoSystems", 40, {"clef chord bar chord", "clef chord bar chord"}, {{2}, {4}}},
        NumberingCase{"ABarlineBeforeTheStaffEndStepsTheCountBack",
                      40,
                      {"clef chord bar chord bar", "clef chord bar chord"},
                      {{2, 3}, {4}}},
        NumberingCase{"ARepeatStartAfterAKeyKeepsTheMeasureInProgress", 40, {"key bar136 chord bar chord"}, {{-1, 2}}},
        NumberingCase{"AnOrdinaryBarlineAfterAKeyBeginsAMeasure", 40, {"key bar chord bar chord"}, {{2, 3}}},
        NumberingCase{"ASystemThatBeginsWithABarlineCountsThere", 40, {"bar chord bar chord"}, {{1, 2}}},
        NumberingCase{"AMultiMeasureRestJumps", 40, {"chord bar rest4 bar chord"}, {{2, 6}}},
        NumberingCase{"ABarlineNearTheEndBeforeOnlySignaturesIsNegative", 100, {"chord bar-150 clef"}, {{-2}}},
        NumberingCase{"ABarlineTwoStaffHeightsFromTheEndIsPositive", 100, {"chord bar-200 clef"}, {{2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeasureNumbers, ANumberedBarlineKeepsItsLeftEdge) {
  TestScore score({.staves = 1});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  Fill(h, kEditRow, "chord bar chord");
  RenumberMeasures(h, 0);
  for (SymbolRecord* r = FirstRecord(h, kEditRow); r; r = NextRecord(h, kEditRow)) {
    if (GetKindOfTag(r) == SK_BARLINE) {
      EXPECT_EQ(RecI16(r, kBarlineEdgeOffset), r->m_rcBounds.left);
    }
  }
}

// Numbering after a system keeps the barlines up to it: the count runs through the systems
// it keeps (as their records say, whatever numbers they hold), and the later systems are
// numbered.
TEST_F(MeasureNumbers, NumberingAfterASystemKeepsTheBarlinesUpToItAndNumbersTheLaterOnes) {
  TestScore score({.systems = 3, .staves = 2});
  ScoreHeader* h = score.header;
  const char* systems[] = {"clef chord bar chord", "clef chord bar chord bar chord", "clef chord bar chord"};
  for (int s = 0; s < 3; ++s)
    for (int t = 0; t < 2; ++t) {
      ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, s, t));
      Fill(h, kEditRow, systems[s]);
      for (SymbolRecord* r = FirstRecord(h, kEditRow); r; r = NextRecord(h, kEditRow))
        if (GetKindOfTag(r) == SK_BARLINE) SetRecI16(r, kBarlineMeasureOffset, 99);
    }
  EXPECT_EQ(RenumberMeasuresAfter(h, 0, 0, 1), 1);
  const std::vector<std::vector<int>> kept = {{99}, {99, 99}, {7}};
  for (int s = 0; s < 3; ++s)
    for (int t = 0; t < 2; ++t) {
      ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, s, t));
      EXPECT_EQ(Numbers(h, kEditRow), kept[size_t(s)]) << "system " << s << " staff " << t;
    }
  // The count through each system, whatever its barlines hold; none for a system not there.
  const int through[] = {2, 5, 7};
  for (int s = 0; s < 3; ++s) EXPECT_EQ(CountMeasuresThrough(h, 0, 0, s), through[s]) << "system " << s;
  EXPECT_EQ(CountMeasuresThrough(h, 0, 0, 3), -1);
  EXPECT_EQ(CountMeasuresThrough(h, 1, 0, 0), -1);
  // Every system, as RenumberMeasures numbers them.
  EXPECT_EQ(RenumberMeasuresAfter(h, 0, -1, -1), 1);
  const std::vector<std::vector<int>> all = {{2}, {4, 5}, {7}};
  for (int s = 0; s < 3; ++s) {
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, s, 1));
    EXPECT_EQ(Numbers(h, kEditRow), all[size_t(s)]) << "system " << s;
  }
}

TEST_F(MeasureNumbers, APartThatCannotBeEnteredIsRefused) {
  TestScore score({.staves = 1});
  EXPECT_EQ(RenumberMeasures(score.header, 1), -1);
  EXPECT_EQ(RenumberMeasures(nullptr, 0), -1);
}

// The tempo controller hears of the renumbering before and after it.
class PhaseBridge : public IScoreControllerBridge {
 public:
  PhaseBridge() : m_previous(SetScoreControllerBridge(this)) {}
  ~PhaseBridge() override { SetScoreControllerBridge(m_previous); }
  int RenumberScoreTempoEvents(ScoreHeader*, int part, int phase) override {
    calls.push_back(part * 10 + phase);
    return 0;
  }
  std::vector<int> calls;

 private:
  IScoreControllerBridge* m_previous;
};

TEST_F(MeasureNumbers, TheTempoControllerIsToldBeforeAndAfter) {
  TestScore score({.parts = 2, .staves = 1});
  PhaseBridge bridge;
  RenumberMeasures(score.header, 1);
  EXPECT_EQ(bridge.calls, (std::vector<int>{11, 10}));
}

}  // namespace
}  // namespace vuvoze::test
