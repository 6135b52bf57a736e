// Column candidates of a measure: runs of strong columns, the three regions' runs merged by
// x, and the merged list refined into vertical strokes.

#include <gtest/gtest.h>

#include <vector>

#include "drawn_ink.h"
#include "recog_test_util.h"
#include "recognition/classifiers/column_candidates.h"
#include "recognition/classifiers/search_regions.h"

namespace vuvoze::test {
namespace {

using Entries = std::vector<std::vector<int>>;

std::vector<int16_t> Table(const Entries& entries) {
  std::vector<int16_t> t(kColumnTableWords + 8, 0);
  t[0] = kColumnTableFirst;
  for (const auto& e : entries) {
    for (int k = 0; k < 4; ++k) t[size_t(t[0] + k)] = int16_t(e[size_t(k)]);
    t[0] = int16_t(t[0] + 4);
  }
  return t;
}

Entries EntriesOf(const std::vector<int16_t>& t) {
  Entries out;
  for (int k = kColumnTableFirst; k + 4 <= t[0]; k += 4)
    out.push_back({t[size_t(k)], t[size_t(k + 1)], t[size_t(k + 2)], t[size_t(k + 3)]});
  return out;
}

TEST(ColumnCandidates, RunsOfColumnsAtTheThresholdAreAppended) {
  const int16_t profile[] = {0, 5, 6, 0, 7, 7, 7, 2, 9};
  const Rect16 r(100, 0, 109, 50);
  const struct {
    int threshold;
    Entries before, want;
  } cases[] = {
      {5, {}, {{101, 2, 6, 0}, {104, 3, 7, 0}, {108, 1, 9, 0}}},
      {7, {{10, 1, 1, 1}}, {{10, 1, 1, 1}, {104, 3, 7, 0}, {108, 1, 9, 0}}},
      // Above every count: the table is left as it was and its count returned.
      {10, {{10, 1, 1, 1}}, {{10, 1, 1, 1}}},
  };
  for (const auto& c : cases) {
    std::vector<int16_t> t = Table(c.before);
    EXPECT_EQ(CollectProfileRuns(c.threshold, r, profile, t.data()), int(c.want.size())) << c.threshold;
    EXPECT_EQ(EntriesOf(t), c.want) << c.threshold;
  }
  // A full table takes nothing more.
  std::vector<int16_t> full = Table({});
  full[0] = kColumnTableWords;
  CollectProfileRuns(5, r, profile, full.data());
  EXPECT_EQ(full[0], kColumnTableWords);
}

TEST(ColumnCandidates, MergingWidensByTheUnitAndJoinsWhatLiesWithinTheGapLimit) {
  const struct {
    const char* what;
    int unit;
    Entries a, b, c, want;
  } cases[] = {
      // Unit 4: the gap limit is 2. The first entry ends at 98 + 14 = 112; a head at 110 lies
      // 110 + 4 - 112 = 2 away and joins it, one at 111 does not.
      {"gap at the limit", 4, {{100, 10, 40, 5}}, {{110, 3, 8, 6}}, {}, {{98, 19, 10, 5}}},
      {"one more", 4, {{100, 10, 40, 5}}, {{111, 3, 8, 6}}, {}, {{98, 14, 10, 5}, {109, 7, 8, 6}}},
      // Unit 8: the limit is half the unit.
      {"unit 8 at the limit", 8, {{100, 10, 40, 5}}, {}, {{110, 2, 8, 6}}, {{96, 24, 16, 5}}},
      {"unit 8 one more", 8, {{100, 10, 40, 5}}, {}, {{111, 2, 8, 6}}, {{96, 18, 16, 5}, {107, 10, 16, 6}}},
      // Equal x: the second table first, then the third, then the first; values are a quarter
      // of the heads', the entry keeps the first one's row, and a joined head reaches a unit
      // past its own right end.
      {"ties", 4, {{50, 2, 80, 1}}, {{50, 2, 40, 2}}, {{50, 2, 60, 3}}, {{48, 8, 20, 2}}},
      {"sorted by x",
       4,
       {{300, 2, 8, 1}},
       {{100, 2, 8, 2}},
       {{200, 2, 8, 3}},
       {{98, 6, 8, 2}, {198, 6, 8, 3}, {298, 6, 8, 1}}},
      {"nothing", 4, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    const std::vector<int16_t> a = Table(c.a), b = Table(c.b), cc = Table(c.c);
    std::vector<int16_t> out = Table({{1, 1, 1, 1}});
    EXPECT_EQ(MergeColumnCandidates(out.data(), a.data(), b.data(), cc.data(), c.unit), int(c.want.size())) << c.what;
    EXPECT_EQ(EntriesOf(out), c.want) << c.what;
  }
  // The output stops at its limit, however much the inputs hold.
  Entries odd, even;
  for (int k = 0; k < 249; ++k) {
    odd.push_back({100 + 20 * k, 2, 8, 0});
    even.push_back({110 + 20 * k, 2, 8, 0});
  }
  const std::vector<int16_t> a = Table(odd), b = Table(even), none = Table({});
  std::vector<int16_t> out = Table({});
  EXPECT_EQ(MergeColumnCandidates(out.data(), a.data(), b.data(), none.data(), 4), 249);
  EXPECT_EQ(out[0], kColumnTableWords);
}

TEST(ColumnCandidates, AnOverlappingProfileIsSubtractedOverTheCommonColumnsOnly) {
  const struct {
    Rect16 other;
    int result;
    std::vector<int> want;
  } cases[] = {
      {Rect16(105, 0, 120, 10), 1, {10, 10, 10, 10, 10, 9, 8, 7, 6, 5}},
      {Rect16(90, 0, 102, 10), 1, {-1, -2, 10, 10, 10, 10, 10, 10, 10, 10}},
      {Rect16(110, 0, 120, 10), 0, std::vector<int>(10, 10)},   // touching edges share no column
      {Rect16(100, 20, 110, 30), 0, std::vector<int>(10, 10)},  // below it
  };
  for (const auto& c : cases) {
    std::vector<int16_t> region(10, 10);
    std::vector<int16_t> other;  // 1, 2, 3, ... from the other's left edge
    for (int k = 0; k < c.other.right - c.other.left; ++k) other.push_back(int16_t(1 + k));
    EXPECT_EQ(SubtractProfileOverlap(Rect16(100, 0, 110, 10), region.data(), c.other, other.data()), c.result);
    EXPECT_EQ(std::vector<int>(region.begin(), region.end()), c.want) << c.other.left;
  }
}

// A staff of lines two pixels thick, 20 apart, from x 20 to 580, its top line at 150 (column
// level 10): what stands out of the staff's columns becomes strokes.
TEST(ColumnCandidates, RefiningKeepsTheStrokesThatStandOutAndCutsThemIntoStretches) {
  Ink ink;
  for (int k = 0; k < 5; ++k) ink.Box(20, 150 + 20 * k, 580, 152 + 20 * k);
  ink.Box(100, 160, 104, 260)   // a stem down from the staff
      .Box(200, 100, 206, 140)  // a stroke above it, wider than a stem
      .Box(300, 300, 307, 307)  // a dot below: too little ink in its columns
      .Box(400, 20, 404, 100)   // a stroke inside a chord diagram
      .Box(500, 250, 504, 300)  // a stroke with a one-row gap ...
      .Erase(500, 280, 504, 281)
      .Box(500, 303, 504, 330)   // ... and one three rows further down
      .Box(550, 250, 555, 300);  // outside the measure
  ASSERT_TRUE(DrawInk(600, 400, ink));
  StaveEntry staff = DrawnStaff(150, 20, 20, 580);
  staff.level = 10;
  const StaffContext context{nullptr, &staff, nullptr};
  MeasureBox regions{};
  ASSERT_EQ(MakeStaffSearchRegions(context, 400, regions), 1);
  for (Rect16* r : {&regions.upper, &regions.staff, &regions.lower}) r->right = 520;

  std::vector<int16_t> table = Table({{98, 8, 10, 0},
                                      {198, 4, 10, 0},
                                      {202, 4, 10, 0},
                                      {298, 10, 10, 0},
                                      {398, 8, 10, 0},
                                      {498, 8, 10, 0},
                                      {550, 5, 77, 9}});
  std::vector<int16_t> diagrams = Table({{390, 10, 420, 110}}), lower = Table({});
  std::vector<int16_t> profile(1000), other(1000);
  ColumnRefineTables tables;
  tables.candidates = table.data();
  tables.diagrams = diagrams.data();
  tables.lower = lower.data();
  tables.profile = profile.data();
  tables.otherProfile = other.data();
  const Entries want = {
      {100, 4, 100, 210},  // the stem's rows; the staff lines are too short to count
      {200, 20, 40, 120},  // two candidates on one stroke: joined, a line spacing wide
      {500, 4, 50, 275},   // the one-row gap is bridged
      {500, 4, 27, 316},   // three rows are not
      {550, 5, 77, 9},     // untouched
  };
  EXPECT_EQ(RefineMeasureColumns(Geo(), context, tables, regions), int(want.size()));
  EXPECT_EQ(EntriesOf(table), want);

  // An area below the staff bounds the stretches from below.
  table = Table({{98, 8, 10, 0}});
  lower = Table({{90, 200, 110, 220}});
  tables.candidates = table.data();
  tables.lower = lower.data();
  EXPECT_EQ(RefineMeasureColumns(Geo(), context, tables, regions), 1);
  EXPECT_EQ(EntriesOf(table), (Entries{{100, 4, 40, 180}}));
  Geo().ReleaseBuffers();
}

}  // namespace
}  // namespace vuvoze::test
