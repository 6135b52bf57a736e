// The pieces of barline detection and of the writing of a page's layout on small inputs:
// profile runs, bar measurements, candidate shapes on a drawn staff, the weight vote, the
// cleaning of blocks, the agreement of a system's bars, alignment without division by zero,
// stave templates, grouping flags, line repair, fixed buffers and wavy lines where a bar is looked for.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/memory.h"
#include "platform/core/progress.h"
#include "recog_test_util.h"
#include "recognition/geometry/barline_context.h"
#include "recognition/geometry/barline_measure.h"
#include "recognition/geometry/barline_pass.h"
#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/repeat_dots.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/score_barlines.h"
#include "recognition/geometry/score_systems.h"
#include "recognition/geometry/space_barlines.h"
#include "recognition/geometry/staff_tables.h"
#include "recognition/geometry/system_barlines.h"
#include "recognition/geometry/wavy_line.h"
#include "store/score_tables.h"
#include "store/store_units.h"

namespace vuvoze::test {
namespace {

// Tables of a page and a context over them, on the page in (&Geo().m_PageImageHeader).
struct Tables {
  std::unique_ptr<StavesTable> staves = std::make_unique<StavesTable>();
  std::unique_ptr<BarlineTable> bars = std::make_unique<BarlineTable>();
  std::unique_ptr<BarlineTable> spaces = std::make_unique<BarlineTable>();
  std::unique_ptr<BarlineContext> c;
  Tables() {
    *staves = StavesTable{};
    *bars = BarlineTable{};
    *spaces = BarlineTable{};
    c = std::make_unique<BarlineContext>(Geo(), staves.get(), bars.get(), spaces.get(), nullptr);
  }
  // Sets staff s's block to bars (left, width, flags), count bars + 1.
  void Bars(int s, std::initializer_list<std::array<int, 3>> list) {
    BarlineBlock& b = bars->staff[s];
    int k = 1;
    for (auto [left, width, flags] : list)
      b.rec[k++] = {int16_t(left), 100, int16_t(left + width), 200, int16_t(flags)};
    b.setCount(k);
  }
  std::vector<int> Flags(int s) const {
    std::vector<int> f;
    for (int k = 1; k < bars->staff[s].count(); ++k) f.push_back(bars->staff[s].rec[k].flags);
    return f;
  }
};

void Units300() {
  Geo().SetUnits(300);
  Geo().SetGeometry(2550, 3300, 11811);
}

TEST(ProfileRuns, PairsFromTheRectanglesLeftAndAtMostNinetyNine) {
  std::vector<int16_t> profile(260);
  for (size_t k = 0; k < profile.size(); ++k) profile[k] = int16_t(k % 2 == 0 ? 5 : 0);
  profile[0] = profile[1] = profile[2] = 9;
  int16_t runs[kRunListWords] = {};
  EXPECT_EQ(FindProfileRuns(5, Box{100, 0, 360, 10}, profile.data(), runs), 2 * kMaxProfileRuns);
  EXPECT_EQ(runs[1], 0);
  EXPECT_EQ(runs[2], 100);  // the first run: columns 0 to 2
  EXPECT_EQ(runs[3], 3);
  EXPECT_EQ(runs[4], 104);
  EXPECT_EQ(runs[5], 1);
  EXPECT_EQ(runs[2 * kMaxProfileRuns], 100 + 2 * kMaxProfileRuns);  // the 99th run, no more
  EXPECT_EQ(FindProfileRuns(10, Box{100, 0, 360, 10}, profile.data(), runs), 0);
}

// Bar measurements at 300 dpi (u = 4) in a window 92 rows high whose staff lines give 16.
TEST(BarMeasurements, ThinThickAndTooWide) {
  Units300();
  Tables t;
  const BarlineContext& c = *t.c;
  struct Case {
    const char* what;
    int width;     // columns of the bar, centred in a window of 40 columns
    int reaching;  // of them, columns that reach the window height less 3u (92 - 12 = 80)
    int expected;
  } cases[] = {
      {"a 3-pixel bar", 3, 3, kBarThin},
      {"a 10-pixel bar, 7 columns full", 10, 7, kBarThick},
      {"only 6 columns full", 10, 6, 0},
      {"a 17-pixel dark run", 17, 17, 0},
  };
  for (const Case& k : cases) {
    std::vector<int16_t> P(40, 16);
    for (int x = 0; x < k.width; ++x) P[size_t(20 - k.width / 2 + x)] = int16_t(x < k.reaching ? 90 : 70);
    const BarWindow w{P.data(), 40, 1000, 92, 90, 30};
    BarSpan bar;
    EXPECT_EQ(MeasureBar(c, w, 40, &bar), k.expected) << k.what;
    EXPECT_EQ(bar.x, 1000 + 20 - k.width / 2) << k.what;
    EXPECT_EQ(bar.w, k.width) << k.what;
  }
  std::vector<int16_t> flat(40, 16);
  BarSpan bar;
  EXPECT_EQ(MeasureBar(c, {flat.data(), 40, 0, 92, 16, 16}, 40, &bar), -1);
  EXPECT_EQ(MeasureBarLenient(c, {flat.data(), 40, 0, 92, 16, 16}, 40, &bar), 0);
}

TEST(BarMeasurements, ConnectingStrokesByWidth) {
  Units300();
  Tables t;
  struct Case {
    int width, expected;
  } cases[] = {{8, kBarThin}, {9, kBarThick}, {20, kBarThick}, {21, kBarLeftOfStaff}};  // u2 = 8
  for (const Case& k : cases) {
    std::vector<int16_t> P(60, 0);
    for (int x = 0; x < k.width; ++x) P[size_t(20 + x)] = 50;
    BarSpan bar;
    EXPECT_EQ(MeasureSpaceBar(*t.c, {P.data(), 60, 500, 60, 50, 10}, 40, &bar), k.expected) << k.width;
    EXPECT_EQ(bar.x, 520);
    EXPECT_EQ(bar.w, k.width);
  }
  std::vector<int16_t> none(60, 3);
  BarSpan bar;
  EXPECT_EQ(MeasureSpaceBar(*t.c, {none.data(), 60, 500, 60, 3, 3}, 40, &bar), 0);
  EXPECT_EQ(bar.x, 530);
  EXPECT_EQ(bar.w, 0);
}

// One stroke beside a drawn five-line staff (300 dpi, lines 3 pixels thick, 20 apart): what
// the barline search keeps of it.
// A note head centred at (cx, cy) as the engraver draws it: an ellipse tilted up to the right,
// 25 by 17 pixels (for lines 20 pixels apart), hollow or filled.
bool HeadAt(int x, int y, int cx, int cy, bool hollow) {
  auto inside = [&](double rx, double ry, double angle) {
    const double ux = x - cx, uy = y - cy, c = std::cos(angle), s = std::sin(angle);
    const double a = (ux * c - uy * s) / rx, b = (uy * c + ux * s) / ry;
    return a * a + b * b <= 1;
  };
  return inside(12.5, 8.5, 0.35) && !(hollow && inside(9, 3.5, 0.6));
}

TEST(CandidateShapes, BarsAreKeptStemsAndBlobsAreNot) {
  constexpr int kTop = 200, kLeft = 100, kRight = 1500, kX = 800;
  struct Case {
    const char* what;
    std::function<bool(int, int)> shape;
    std::vector<int> flags;  // of the staff's records after the search
  } cases[] = {
      {"a 3-pixel bar from line to line",
       [](int x, int y) { return x >= kX && x < kX + 3 && y >= kTop && y < kTop + 83; },
       {kBarThin}},
      // Alone a bar of any width is thin (the weight vote sees one width); beside a thin one a
      // 10-pixel bar is thick.
      {"a 10-pixel bar alone",
       [](int x, int y) { return x >= kX && x < kX + 10 && y >= kTop && y < kTop + 83; },
       {kBarThin}},
      {"a thin and a 10-pixel bar",
       [](int x, int y) {
         return ((x >= kX && x < kX + 3) || (x >= kX + 300 && x < kX + 310)) && y >= kTop && y < kTop + 83;
       },
       {kBarThin, kBarThick}},
      {"a 17-pixel block", [](int x, int y) { return x >= kX && x < kX + 17 && y >= kTop && y < kTop + 83; }, {}},
      {"a stem reaching 8 units above the staff",
       [](int x, int y) { return x >= kX && x < kX + 3 && y >= kTop - 40 && y < kTop + 83; },
       {}},
      // A half note on the top line, stem down on the left of its tilted head, stopping a
      // line thickness and more short of the bottom line: it spans more than 3.5 spacings and
      // stands clear like a bar, but does not reach from line to line.
      {"a stem of a head on the top line that stops short of the bottom line",
       [](int x, int y) {
         const double ux = x - (kX + 13), uy = y - (kTop - 1), c = std::cos(0.35), s = std::sin(0.35);
         const double rx = (ux * c + uy * s) / 11, ry = (uy * c - ux * s) / 7;
         return (x >= kX && x < kX + 3 && y >= kTop + 2 && y < kTop + 75) || rx * rx + ry * ry <= 1;
       },
       {}},
      // A bar is no stem for a beam that ends just before it.
      {"a bar after a beam that ends a head's width before it",
       [](int x, int y) {
         const bool beam = x >= kX - 200 && x < kX - 30 && y >= kTop - 22 && y < kTop - 12;
         return (x >= kX && x < kX + 3 && y >= kTop && y < kTop + 83) || beam;
       },
       {kBarThin}},
      // The stem of a beamed note stopping in its beam above the staff, short of a stem's reach:
      // black to its side over the beam's eight rows.
      {"a stem ending in a beam just above the staff",
       [](int x, int y) {
         const bool beam = x >= kX - 150 && x < kX + 3 && y >= kTop - 18 && y < kTop - 10;
         return (x >= kX && x < kX + 3 && y >= kTop - 18 && y < kTop + 83) || beam;
       },
       {}},
      // Heavier print makes a stem as wide as a thin bar. A note in the bottom space with its
      // stem up, or in the top space with its stem down, has a stem from line to line; its head,
      // joined to the stem in that space alone, tells it from a bar (a half note's hollow head
      // as printed heavier, 40 % of the space's middle beside the stem, and a filled one). A bar
      // with a head a gap before it stays a bar.
      {"a hollow head in the bottom space, its 6-pixel stem up to the top line",
       [](int x, int y) {
         return (x >= kX && x < kX + 6 && y >= kTop && y < kTop + 76) || HeadAt(x, y, kX - 7, kTop + 71, true);
       },
       {}},
      {"a hollow head in the top space, its 6-pixel stem down to the bottom line",
       [](int x, int y) {
         return (x >= kX && x < kX + 6 && y >= kTop + 8 && y < kTop + 83) || HeadAt(x, y, kX + 13, kTop + 11, true);
       },
       {}},
      {"a 6-pixel bar with a filled head a gap before it in the bottom space",
       [](int x, int y) {
         return (x >= kX && x < kX + 6 && y >= kTop && y < kTop + 83) || HeadAt(x, y, kX - 20, kTop + 71, false);
       },
       {kBarThin}},
  };
  ScriptedUi ui;
  ScopedUserInterface scoped{ui};
  for (const Case& k : cases) {
    const TestPage page = DrawnPage(1600, 500, [&](int x, int y) {
      const bool line = x >= kLeft && x < kRight && (y - kTop) % 20 < 3 && y >= kTop && y < kTop + 83;
      return line || k.shape(x, y);
    });
    ASSERT_TRUE(SetUpPage(page)) << k.what;
    ASSERT_EQ(Geo().m_pStavesTable->staffCount, 1) << k.what;
    std::vector<int> flags;
    const BarlineBlock& b = Geo().m_pBarlineTable->staff[0];
    for (int r = 1; r < b.count(); ++r) flags.push_back(b.rec[r].flags & ~kBarSystemStart);
    EXPECT_EQ(flags, k.flags) << k.what;
    Geo().ReleaseBuffers();
  }
}

// The weight vote of a lone staff at u = 4: widths 3, 3, 4, 11 and 12 make two clusters (3 and
// 12) 3 or more apart, so the boundary 8 makes 11 and 12 thick; one width makes all thin. A
// record without a rectangle (no bar found on that staff) takes no class.
TEST(WeightVote, TwoWidthsMakeThinAndThick) {
  Units300();
  Tables t;
  t.staves->staffCount = 2;
  t.Bars(0, {{100, 3, kBarUncertain}, {300, 3, 2}, {500, 4, 2}, {700, 11, 2}, {900, 12, 1}});
  ClassifyBarlineWeights(*t.c, 0, 1);
  EXPECT_EQ(t.Flags(0), (std::vector<int>{2, 2, 2, 4, 4}));
  t.Bars(1, {{100, 3, 4}, {300, 3, 1}, {500, 3, 2}});
  ClassifyBarlineWeights(*t.c, 1, 2);
  EXPECT_EQ(t.Flags(1), (std::vector<int>{2, 2, 2}));
  t.Bars(0, {{100, 3, 2}, {300, 3, 2}});
  t.Bars(1, {{100, 3, 2}, {0, 0, 0}});
  ClassifyBarlineWeights(*t.c, 0, 2);
  EXPECT_EQ(t.Flags(0), (std::vector<int>{2, 2}));
  EXPECT_EQ(t.Flags(1), (std::vector<int>{2, 0}));
}

TEST(PairBarlines, RejectedRecordsAreDropped) {
  Units300();
  const TestPage page = DrawnPage(1000, 300, [](int, int) { return false; });
  ASSERT_TRUE(BuildRunsOnly(page));
  Tables t;
  t.staves->staffCount = 2;
  t.Bars(0, {{100, 3, 2}, {200, 3, 0}, {300, 3, 0}, {400, 10, 4}});
  PairBarlines(*t.c);
  EXPECT_EQ(t.bars->staff[0].count(), 3);
  EXPECT_EQ(t.Flags(0), (std::vector<int>{2, 4}));
  EXPECT_EQ(t.bars->staff[0].rec[2].left, 400);
  EXPECT_EQ(t.bars->staff[1].count(), 0);  // never written: read as empty, left so
  Geo().ReleaseBuffers();
}

// The bars of a system agree at u = 4 (tolerance 20 for four staves, quorum 2).
TEST(SystemAgreement, BarsOnTooFewStavesGoAndCountsBecomeTheSmallest) {
  Tables t;
  t.staves->staffCount = 4;
  t.Bars(0, {{100, 3, 2}, {500, 3, 2}, {900, 3, 2}});
  t.Bars(1, {{101, 3, 2}, {502, 3, 2}, {900, 3, 2}});
  t.Bars(2, {{100, 3, 2}, {300, 3, 2}, {500, 3, 2}, {901, 3, 2}});  // 300: on this staff only
  t.Bars(3, {{99, 3, 2}, {500, 3, 2}, {899, 3, 2}});
  AlignSystemBarlineBlocks(t.staves.get(), t.bars.get(), 0, 4, 4);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(t.bars->staff[s].count(), 4) << s;
  EXPECT_EQ(t.bars->staff[2].rec[2].left, 500);
  EXPECT_EQ(t.bars->staff[2].rec[3].left, 901);

  t.staves->staffCount = 3;
  t.Bars(0, {{100, 3, 2}, {300, 3, 2}, {500, 3, 2}, {700, 3, 2}, {900, 3, 2}});
  t.Bars(1, {{100, 3, 2}, {300, 3, 2}, {500, 3, 2}, {700, 3, 2}, {900, 3, 2}, {1100, 3, 2}});
  t.Bars(2, {{100, 3, 2}, {300, 3, 2}, {500, 3, 2}, {700, 3, 2}, {900, 3, 2}, {1100, 3, 2}});
  AlignSystemBarlineBlocks(t.staves.get(), t.bars.get(), 0, 3, 4);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(t.bars->staff[s].count(), 6) << s;  // 5 bars each
}

// The alignment of a system's staves: a level staff (drift 0) and a staff of no width map x to
// itself instead of dividing by zero; otherwise by slope or by the offsets of the ends.
TEST(SystemFrame, MappingNeverDividesByZero) {
  StaveEntry e{};
  e.left = 200;
  e.right = 2200;
  e.drift = 0;
  EXPECT_EQ(MapToSystemFrame(e, kAlignBySlope, 700, 150, 100), 700);
  EXPECT_EQ(PredictOnStaff(e, kAlignBySlope, 700, 150, 700, 100), 700);
  e.drift = 50;  // 50 columns a row: 40 rows below yRef is one column right
  EXPECT_EQ(MapToSystemFrame(e, kAlignBySlope, 700, 140, 100), 700 + (40 + 25) / 50);
  e.leftOffset = 10;
  e.rightOffset = 30;
  EXPECT_EQ(MapToSystemFrame(e, kAlignByOffsets, 1200, 0, 0), 1200 - (30 * 1000 + 10 * 1000) / 2000);
  EXPECT_EQ(PredictOnStaff(e, kAlignByOffsets, 1200, 0, 1200, 0), 1200 + (10 * 1000 + 30 * 1000) / 2000);
  e.right = e.left;
  EXPECT_EQ(MapToSystemFrame(e, kAlignByOffsets, 1200, 0, 0), 1200);
  EXPECT_EQ(PredictOnStaff(e, kAlignByOffsets, 1200, 0, 1200, 0), 1200);
}

// The merge chooses its alignment from the staves' ends: changes below 2u (8 pixels at 300 dpi)
// align by offsets, 8 or more by slope; drift words in columns per row, 0x7FFF when level.
TEST(SystemFrame, MergeChoosesOffsetsOrSlope) {
  Units300();
  const TestPage page = DrawnPage(1000, 300, [](int, int) { return false; });
  ASSERT_TRUE(BuildRunsOnly(page));
  for (int shift : {7, 8}) {
    Tables t;
    t.staves->staffCount = 2;
    for (int s = 0; s < 2; ++s) {
      StaveEntry& e = t.staves->entries[s];
      e.sampleCount = 2;
      e.left = e.sample[0].x = 100 + s * shift;
      e.right = e.sample[1].x = 900;
      for (int i = 0; i < 5; ++i) e.sample[0].y[i] = e.sample[1].y[i] = 50 + 100 * s + 10 * i;
      e.systemFlags = s == 0 ? kStaffJoinedNext : kStaffJoinedPrev;
      t.spaces->staff[s].setCount(1);
    }
    t.staves->entries[1].sample[1].y[0] += 4;  // falls 4 rows over 800 - shift columns
    MergeSystemSpaceBarlines(*t.c);
    EXPECT_EQ(t.staves->entries[0].alignMode, shift < 8 ? kAlignByOffsets : kAlignBySlope) << shift;
    EXPECT_EQ(t.staves->entries[0].drift, 0);
    EXPECT_EQ(t.staves->entries[1].drift, (800 - shift + 2) / 4);
    EXPECT_EQ(t.staves->entries[1].leftOffset, shift);
  }
  Geo().ReleaseBuffers();
}

// Stave templates from staff heights (5 lines): heights within 5 share a template whose height
// is their mean brought to a multiple of 4; near ones and existing ones add none.
TEST(StaveTemplates, HeightsClusteredAndRounded) {
  Units300();
  struct Case {
    std::vector<int> heights;
    std::vector<int> existing;
    std::vector<int> templates;
  } cases[] = {
      {{80, 83}, {}, {84}},   {{80, 86}, {}, {80, 88}}, {{85, 91}, {}, {88}},
      {{83, 83}, {84}, {84}}, {{85}, {89}, {89}},       {{90}, {87}, {87, 92}},
  };
  for (const Case& k : cases) {
    StaveTemplateTable table{};
    for (int h : k.existing) table.Add(5, h, 25);
    StavesTable st{};
    st.staffCount = int(k.heights.size());
    for (size_t i = 0; i < k.heights.size(); ++i) {
      st.entries[i].sampleCount = 1;
      st.entries[i].sample[0].y[0] = 100;
      st.entries[i].sample[0].y[4] = 100 + k.heights[i];
    }
    BuildStaveTemplates(&table, &st);
    std::vector<int> heights;
    for (int i = 0; i < table.Count(); ++i) heights.push_back(table.HeightOf(i));
    EXPECT_EQ(heights, k.templates) << k.heights[0];
    EXPECT_EQ(st.entries[0].spacing, (k.heights[0] + 2) / 4);
  }
  StaveTemplateTable table{};
  table.Add(5, 80, 25);
  table.Add(5, 90, 25);
  table.Add(5, 100, 25);
  EXPECT_EQ(FindStaveTemplate(85, table), 0);  // a tie goes to the lower index
  EXPECT_EQ(FindStaveTemplate(86, table), 1);
  EXPECT_EQ(FindStaveTemplate(500, table), 2);
}

TEST(GroupFlags, MemberFirstAndLastOfEachGroup) {
  struct Case {
    int gap, bracket, brace, expected;
  } cases[] = {
      {0, 0, kGroupWithBelow, 0x306},
      {0, 0, kGroupWithAbove, 0x506},
      {kGroupWithBelow | kGroupWithAbove, 0, 0, 0x001},
      {kGroupWithBelow, kGroupWithBelow | kGroupWithAbove, 0, 0x013},
      {0, 0, 0, 0x006},  // a gap group of its own
  };
  for (const Case& k : cases) {
    StaveEntry e{};
    e.barlineMarks = k.gap;
    e.bracketFlags = k.bracket;
    e.braceFlags = k.brace;
    EXPECT_EQ(StaffListGroupFlags(e), k.expected);
  }
}

// The page's systems from the staves' join flags: a lone staff is a system of its own, a join
// flag on the last staff reaches no further than the table, and a count outside the table's
// bounds is held to them.
TEST(JoinedSystems, GroupsOfJoinedStavesTopToBottom) {
  using Systems = std::vector<std::pair<int, int>>;
  struct Case {
    const char* what;
    int staffCount;
    std::vector<int> joinedNext;
    Systems expected;
  } cases[] = {
      {"empty page", 0, {}, {}},
      {"negative count", -3, {0}, {}},
      {"lone staves", 3, {}, {{0, 1}, {1, 1}, {2, 1}}},
      {"pairs", 4, {0, 2}, {{0, 2}, {2, 2}}},
      {"lone, three, lone", 5, {1, 2}, {{0, 1}, {1, 3}, {4, 1}}},
      {"last staff flagged", 3, {1, 2}, {{0, 1}, {1, 2}}},
      {"one system of the whole page", kMaxPageStaves + 5, {}, {}},
  };
  for (Case& k : cases) {
    auto table = std::make_unique<StavesTable>();
    *table = StavesTable{};
    table->staffCount = k.staffCount;
    std::vector<int> joined = k.joinedNext;
    if (k.staffCount > kMaxPageStaves) {
      for (int s = 0; s < kMaxPageStaves; ++s) joined.push_back(s);
      k.expected = {{0, kMaxPageStaves}};
    }
    for (int s : joined) table->entries[s].systemFlags |= kStaffJoinedNext;
    EXPECT_EQ(JoinedSystems(*table), k.expected) << k.what;
  }
}

// Line repair at 300 dpi (tolerance 16 pixels): one gap of 40 where the spacing is 20 moves
// the lower line of that gap; two such gaps remove the staff, whose barline blocks leave with
// it, and the staff before no longer joins a system with it.
TEST(LineRepair, OneBadGapIsRepairedTwoRemoveTheStaff) {
  Units300();
  auto table = std::make_unique<StavesTable>();
  auto bars = std::make_unique<BarlineTable>();
  *table = StavesTable{};
  *bars = BarlineTable{};
  table->staffCount = 3;
  const int lines[3][5] = {{100, 120, 140, 160, 180}, {300, 320, 360, 380, 400}, {600, 620, 660, 700, 720}};
  for (int s = 0; s < 3; ++s) {
    StaveEntry& e = table->entries[s];
    e.sampleCount = 1;
    e.spacing = 20;
    for (int i = 0; i < 5; ++i) e.sample[0].y[i] = lines[s][i];
    bars->staff[s].setCount(s + 2);
  }
  table->entries[1].systemFlags = kStaffJoinedNext;
  table->entries[2].systemFlags = kStaffJoinedPrev;
  table->entries[1].braceFlags = kGroupWithBelow;
  RepairStaffLines(table.get(), bars.get(), nullptr, Geo().m_nRecogUnit);
  ASSERT_EQ(table->staffCount, 2);
  EXPECT_EQ(table->entries[0].sample[0].y[0], 100);
  // Staff 1: gaps 20, 40, 20, 20; estimates of the top line 300, 320, 320 give 313.
  EXPECT_EQ(table->entries[1].sample[0].y[2], 2 * 20 + (300 + 320 + 320 + 2) / 3);
  EXPECT_EQ(bars->staff[1].count(), 3);
  EXPECT_EQ(bars->staff[2].count(), 0);
  EXPECT_EQ(table->entries[1].systemFlags & kStaffJoinedNext, 0);
  EXPECT_EQ(table->entries[1].braceFlags, 0);
}

// A profile never passes its buffer: a rectangle wider than the buffer is not taken.
TEST(FixedBuffers, AProfileWiderThanItsBufferIsNotTaken) {
  Units300();
  const TestPage page = DrawnPage(200, 50, [](int x, int) { return x % 3 == 0; });
  ASSERT_TRUE(BuildRunsOnly(page));
  Tables t;
  int16_t buffer[12];
  std::fill(buffer, buffer + 12, int16_t(-7));
  ProfileStats st;
  Box used;
  EXPECT_EQ(t.c->ColumnProfile({10, 0, 30, 50}, buffer, 8, &st, &used), 0);
  EXPECT_EQ(buffer[0], -7);
  EXPECT_EQ(st.max, 0);
  EXPECT_EQ(t.c->ColumnProfile({10, 0, 18, 50}, buffer, 8, &st, &used), 8);
  EXPECT_EQ(buffer[2], 50);  // column 12
  EXPECT_EQ(buffer[8], -7);
  Geo().ReleaseBuffers();
}

// The level histogram holds a word per row of the band: a band too tall for it keeps the
// default level instead of writing past the histogram.
TEST(FixedBuffers, ABandTallerThanTheHistogramKeepsTheDefaultLevel) {
  Units300();
  const TestPage page = DrawnPage(600, 2300, [](int x, int y) {
    const bool tall = y % 497 == 10, small = y >= 2100 && y < 2183 && (y - 2100) % 20 < 3;
    return x > 50 && x < 550 && (tall || small);
  });
  ASSERT_TRUE(BuildRunsOnly(page));
  Tables t;
  std::vector<int16_t> band(8 * Geo().m_PageImageHeader.bytesPerRow);
  t.c->band = band.data();
  t.c->bandWords = int(band.size());
  t.staves->staffCount = 2;
  for (int s = 0; s < 2; ++s) {
    StaveEntry& e = t.staves->entries[s];
    e.sampleCount = 2;
    e.left = e.sample[0].x = 60;
    e.right = e.sample[1].x = 540;
    // Staff 0's band is 4 x 497 + 2u = 1996 rows: it fits the profile but its histogram would
    // need 1996 + 9 words.
    e.spacing = s == 0 ? 497 : 20;
    for (int i = 0; i < 5; ++i) e.sample[0].y[i] = e.sample[1].y[i] = (s == 0 ? 10 : 2100) + e.spacing * i;
  }
  EXPECT_EQ(EstimateBandLevel(*t.c, 0), 2);  // the default at u = 4
  EXPECT_NE(EstimateBandLevel(*t.c, 1), 2);
  Geo().ReleaseBuffers();
}

// The band profile buffer that barline detection takes for the page cannot be had: its
// message, and no barlines.
TEST(FixedBuffers, ABandBufferThatCannotBeHadFailsWithItsMessage) {
  ScriptedUi ui;
  ScopedUserInterface scoped{ui};
  const TestPage page = MakeTestPage("dpi=300 systems=2b");
  ASSERT_TRUE(SetUpPage(page));
  BarlineContext c(Geo(), nullptr);
  MemFailAfter(0);
  const int result = GetBarlines(c);
  MemFailAfter(-1);
  EXPECT_EQ(result, 0);
  Geo().m_Messages.ShowAll();  // the page's message, shown when its turn comes
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "Get barlines: Not enough memory");
  EXPECT_EQ(ui.Messages()[0].caption, "ERROR");
  Geo().ReleaseBuffers();
}

TEST(WavyBarline, ARegularSwingIsWavyABarASlantOrALongBendIsNot) {
  Units300();
  struct Case {
    const char* what;
    std::function<bool(int, int)> black;
    bool expected;
  } cases[] = {
      {"a wavy line", [](int x, int y) { return std::abs(x - (50 + int(std::lround(3 * std::sin(y / 3.5))))) <= 3; },
       true},
      // Its waves (41 rows) are longer than 3/2 of a fifth of its height (30 rows).
      {"waves too long for its height",
       [](int x, int y) { return std::abs(x - (50 + int(std::lround(3 * std::sin(y / 6.5))))) <= 3; }, false},
      {"a straight bar", [](int x, int) { return x >= 49 && x < 52; }, false},
      {"a slanted line", [](int x, int y) { return std::abs(x - (40 + y / 5)) <= 1; }, false},
  };
  for (const Case& k : cases) {
    const TestPage page = DrawnPage(100, 120, [&](int x, int y) { return y >= 10 && y < 110 && k.black(x, y); });
    ASSERT_TRUE(BuildRunsOnly(page));
    EXPECT_EQ(IsWavyBarline(Geo(), Rect16(40, 10, 60, 110)), k.expected) << k.what;
    Geo().ReleaseBuffers();
  }
}

}  // namespace
}  // namespace vuvoze::test
