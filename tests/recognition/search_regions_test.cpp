// The regions where a staff's symbols are sought, and the sorted rectangle tables.

#include <gtest/gtest.h>

#include <vector>

#include "recog_test_util.h"
#include "recognition/classifiers/search_regions.h"

namespace vuvoze::test {
namespace {

// Staves 40 high (lines 10 apart) from x 100 to 1100, the top line at `top`.
StaveEntry Staff(int top) { return DrawnStaff(top, 10, 100, 1100); }

TEST(SearchRegions, RegionsReachTwoStaffHeightsAndStopShortOfTheNeighbouringStaves) {
  // Three staves: the gap between the first two is 60 pixels, between the last two 200.
  const StaveEntry first = Staff(50), second = Staff(150), third = Staff(390);
  const struct {
    const char* what;
    StaffContext context;
    int aboveTop, aboveBottom, bandTop, bandBottom, belowTop, belowBottom;
  } cases[] = {
      // First staff: above from max(0, top - 2 x 40); below stops t / 4 short of the next.
      {"first", {nullptr, const_cast<StaveEntry*>(&first), &second}, 0, 50, 30, 110, 90, 140},
      // Its band starts half a staff height above the top line: 20 is less than 3/4 of 60.
      {"second", {&first, const_cast<StaveEntry*>(&second), &third}, 100, 150, 130, 210, 190, 270},
      // Last staff: below to min(bottom + 2 x 40, page height).
      {"last", {&second, const_cast<StaveEntry*>(&third), nullptr}, 310, 390, 370, 450, 430, 450},
  };
  for (const auto& c : cases) {
    SearchRegions r{};
    ASSERT_EQ(MakeStaffSearchRegions(c.context, 450, r), 1);
    EXPECT_EQ(r.upper, Rect16(100, c.aboveTop, 1100, c.aboveBottom)) << c.what;
    EXPECT_EQ(r.staff, Rect16(100, c.bandTop, 1100, c.bandBottom)) << c.what;
    EXPECT_EQ(r.lower, Rect16(100, c.belowTop, 1100, c.belowBottom)) << c.what;
  }
  SearchRegions r{};
  EXPECT_EQ(MakeStaffSearchRegions(StaffContext{}, 450, r), 0);
}

TEST(SearchRegions, MeasuresRunInsideTheirBarsAndNoneStartsAtTheStaffsEnd) {
  StaveEntry staff = Staff(150);
  const StaffContext context{nullptr, &staff, nullptr};
  BarlineBlock bars{};
  bars.setCount(3);  // bars at 400 and 1095
  bars.rec[1].left = 400;
  bars.rec[1].right = 404;
  bars.rec[2].left = 1092;
  bars.rec[2].right = 1095;
  const struct {
    int measure, leadRight, made, left, right;
  } cases[] = {
      {1, 0, 1, 104, 396},                     // from the staff's start to the first bar
      {1, 200, 1, 204, 396},                   // starting after what leads the measure
      {1, 500, 1, 104, 396},                   // a leading rectangle past the measure is a later bar
      {2, 0, 1, 408, 1088},  {3, 0, 0, 0, 0},  // the last bar lies within a line spacing of the staff's end
      {4, 0, 0, 0, 0},                         // past the last bar
  };
  for (const auto& c : cases) {
    SearchRegions r{};
    r.previous = Rect16(0, 0, int16_t(c.leadRight), 0);
    EXPECT_EQ(MakeMeasureSearchRegions(c.measure, context, 4, 1000, bars, r), c.made) << c.measure;
    if (!c.made) continue;
    EXPECT_EQ(r.staff.left, c.left) << c.measure;
    EXPECT_EQ(r.staff.right, c.right) << c.measure;
    EXPECT_EQ(r.staff.top, 130) << c.measure;
  }
}

TEST(SearchRegions, RectanglesAreInsertedByLeftThenTopAndAFullTableRefuses) {
  std::vector<int16_t> table(kRectTableWords, 0);
  table[0] = kRectTableFirst;
  const struct {
    Rect16 r;
    int index;
  } inserts[] = {
      {Rect16(50, 10, 60, 20), 0}, {Rect16(20, 10, 30, 20), 0},
      {Rect16(50, 5, 60, 8), 1},    // same left, smaller top: before
      {Rect16(50, 30, 60, 40), 3},  // same left, larger top: after
      {Rect16(50, 10, 70, 20), 3},  // same left and top: after the one there
  };
  for (const auto& i : inserts) {
    ASSERT_EQ(InsertRectSorted(i.r, table.data()), 1);
    EXPECT_EQ(table[1], i.index) << i.r.left << "," << i.r.top;
  }
  const std::vector<std::vector<int>> want = {
      {20, 10, 30, 20}, {50, 5, 60, 8}, {50, 10, 60, 20}, {50, 10, 70, 20}, {50, 30, 60, 40}};
  ASSERT_EQ(table[0], kRectTableFirst + 4 * int(want.size()));
  for (size_t k = 0; k < want.size(); ++k)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(table[kRectTableFirst + 4 * k + size_t(j)], want[k][size_t(j)]) << k;
  table[0] = kRectTableWords;
  EXPECT_EQ(InsertRectSorted(Rect16(1, 1, 2, 2), table.data()), 0);
  EXPECT_EQ(table[0], kRectTableWords);
}

}  // namespace
}  // namespace vuvoze::test
