// The stem candidate finder: strokes of a drawn staff kept or dropped by length, width,
// nearness to their staff and the claimed areas; the sorted, merging table.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "recog_test_util.h"
#include "recognition/classifiers/stem_finder.h"

namespace vuvoze::test {
namespace {

using C = CStemFinder::Candidate;
using Box = std::array<int, 4>;

// The edges come out in the order the tests write their boxes, left, top, right, bottom, so a
// candidate compares directly with a literal.
Box B(const C& c) { return {c.left, c.top, c.right, c.bottom}; }

// Draws five lines per staff, each two rows thick and 20 rows apart, over columns 20 to 379, then
// adds the ink boxes. Right and bottom edges are exclusive, so {100, 90, 103, 170} is 3 columns by
// 80 rows. A failed assertion here leaves only this helper; the calling test runs on.
void DrawPage(const std::vector<int>& staffTops, const std::vector<Box>& ink) {
  const TestPage page = DrawnPage(400, 460, [&](int x, int y) {
    for (int t : staffTops)
      for (int i = 0; i < 5; ++i)
        if (x >= 20 && x < 380 && y >= t + 20 * i && y < t + 20 * i + 2) return true;
    for (const Box& b : ink)
      if (x >= b[0] && x < b[2] && y >= b[1] && y < b[3]) return true;
    return false;
  });
  ASSERT_TRUE(BuildRunsOnly(page));
}

// Keeps the table's own order, so comparing the result checks the sorting as well as the contents.
std::vector<Box> Strokes(const CStemFinder& f) {
  std::vector<Box> out;
  for (const C& c : f.Candidates()) out.push_back(B(c));
  return out;
}

TEST(StemFinder, StrokesAreKeptByLengthAndWidth) {
  const StaveEntry staff = DrawnStaff(100);
  struct Case {
    const char* what;
    Box ink;
    std::vector<Box> kept;
  } cases[] = {
      {"a stem across the staff", {100, 90, 103, 170}, {{100, 90, 103, 170}}},
      {"no longer than a spacing", {100, 150, 103, 168}, {}},
      {"one pixel narrower than the limit", {100, 90, 106, 170}, {{100, 90, 106, 170}}},
      {"as wide as the limit", {100, 90, 107, 170}, {}},
      {"too low a column to scan", {100, 150, 103, 157}, {}},
  };
  for (auto& c : cases) {
    DrawPage({100}, {c.ink});
    CStemFinder f;
    const StaveEntry* staves[3] = {nullptr, &staff, nullptr};
    // The third region has equal left and right edges and so covers no columns.
    const C regions[3] = {{20, 40, 380, 240}, {20, 40, 380, 240}, {20, 40, 20, 240}};
    EXPECT_EQ(f.Run(Geo(), staves, regions), 1);
    // The limit itself is already too wide: 106 - 100 = 6 columns stay, 107 - 100 = 7 go.
    EXPECT_EQ(f.m_nMaxWidth, 7);
    EXPECT_EQ(Strokes(f), c.kept) << c.what;
  }
}

TEST(StemFinder, AStrokeBetweenStavesBelongsToTheNearerOne) {
  const StaveEntry upper = DrawnStaff(100), lower = DrawnStaff(300);
  // The upper staff's last line starts at row 100 + 4 * 20 = 180, hence 196 - 180 = 16; the lower
  // staff starts at 300, hence 300 - 240 = 60.
  DrawPage({100, 300}, {{100, 196, 103, 240}});  // 16 below the upper staff, 60 above the lower
  const C regions[3] = {{20, 190, 380, 300}, {20, 190, 380, 300}, {20, 190, 20, 300}};
  CStemFinder f;
  // The middle entry is the staff being searched, with its neighbours above and below around it;
  // null means there is none.
  const StaveEntry* asUpper[3] = {nullptr, &upper, &lower};
  f.Run(Geo(), asUpper, regions);
  EXPECT_EQ(Strokes(f), (std::vector<Box>{{100, 196, 103, 240}}));
  // Emptied first, so that the stroke kept by the first run cannot be mistaken for a result of the
  // second.
  f.ResetForStaff(1);
  EXPECT_TRUE(f.Candidates().empty());
  const StaveEntry* asLower[3] = {&upper, &lower, nullptr};
  f.Run(Geo(), asLower, regions);
  EXPECT_TRUE(f.Candidates().empty());
}

// The stroke covers rows 60 to 199. An area over rows 80 to 99 leaves 20 rows above and 100 below,
// so the lower part stays; one over rows 150 to 169 leaves 90 above and 30 below, so the upper
// part stays.
TEST(StemFinder, AClaimedAreaCutsAStrokeToItsLongerPart) {
  const StaveEntry staff = DrawnStaff(100);
  DrawPage({100}, {{100, 60, 103, 200}});
  const C regions[3] = {{20, 40, 380, 240}, {20, 40, 380, 240}, {20, 40, 20, 240}};
  const StaveEntry* staves[3] = {nullptr, &staff, nullptr};
  struct Case {
    C area;
    std::vector<Box> kept;
  } cases[] = {
      {{90, 80, 120, 100}, {{100, 100, 103, 200}}},  // the part below is longer
      {{90, 150, 120, 170}, {{100, 60, 103, 150}}},  // the part above is longer
      {{90, 50, 120, 210}, {}},                      // inside the area
      {{200, 50, 220, 210}, {{100, 60, 103, 200}}},  // elsewhere
  };
  for (auto& c : cases) {
    CStemFinder f;
    const std::vector<C> areas = {c.area};
    f.Run(Geo(), staves, regions, &areas);
    EXPECT_EQ(Strokes(f), c.kept);
  }
}

// The table runs from right to left, by falling left edge. In the last case only the heights join:
// the columns stay 20 to 23 although the second stroke reaches 24.
TEST(StemFinder, TheTableStaysSortedMergesWhatMeetsAndCountsWhatItDrops) {
  struct Case {
    std::vector<Box> inserted;
    std::vector<Box> table;
  } cases[] = {
      {{{10, 0, 12, 50}, {30, 0, 32, 50}, {20, 0, 22, 50}}, {{30, 0, 32, 50}, {20, 0, 22, 50}, {10, 0, 12, 50}}},
      {{{10, 0, 12, 50}, {10, 60, 12, 90}}, {{10, 60, 12, 90}, {10, 0, 12, 50}}},
      // tops and bottoms within a fifth of the height: one stroke, moved to its new place
      {{{20, 0, 23, 50}, {30, 0, 32, 50}, {19, 2, 22, 52}}, {{30, 0, 32, 50}, {19, 0, 23, 52}}},
      // the same column, heights far apart: the heights join
      {{{20, 0, 23, 50}, {21, 30, 24, 120}}, {{20, 0, 23, 120}}},
  };
  for (auto& c : cases) {
    CStemFinder f;
    for (const Box& b : c.inserted) EXPECT_TRUE(f.InsertSorted({b[0], b[1], b[2], b[3]}));
    EXPECT_EQ(Strokes(f), c.table);
  }
  CStemFinder f;
  // Strokes 2 wide at a pitch of 4 never touch, so none merge and each takes a place of its own
  // until the table is full.
  for (int i = 0; i < kMaxStemStrokes; ++i) ASSERT_TRUE(f.InsertSorted({4 * i, 0, 4 * i + 2, 40}));
  EXPECT_FALSE(f.InsertSorted({-10, 0, -8, 40}));
  EXPECT_EQ(int(f.Candidates().size()), kMaxStemStrokes);
  EXPECT_EQ(f.Dropped(), 1);
}

TEST(StemFinder, NestedNeighboursAreRemoved) {
  CStemFinder f;
  // The boxes are given in the table's right-to-left order, which puts a nested or equal box right
  // beside its partner. Of two equal boxes one must survive.
  for (Box b : std::vector<Box>{{50, 10, 53, 90}, {50, 20, 53, 60}, {40, 0, 43, 50}, {30, 0, 33, 50}, {30, 0, 33, 50}})
    f.Add({b[0], b[1], b[2], b[3]});
  f.RemoveNested();
  EXPECT_EQ(Strokes(f), (std::vector<Box>{{50, 10, 53, 90}, {40, 0, 43, 50}, {30, 0, 33, 50}}));
}

}  // namespace
}  // namespace vuvoze::test
