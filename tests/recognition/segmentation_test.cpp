// The segmentation of left-over ink into blobs, its classifier dispatch and pair pass, and
// the blob refinement and moment features of the sign classifiers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "recog_test_util.h"
#include "recognition/classifiers/blob_features.h"
#include "recognition/classifiers/symbol_segmenter.h"
#include "recognition/geometry/loc_exc.h"

namespace vuvoze::test {
namespace {

using Box = std::vector<int>;

Box B(const int b[4]) { return {b[0], b[1], b[2], b[3]}; }
Box B(const SegmentBox& s) { return {s.trueLeft(), s.top, s.right, s.bottom}; }

std::unique_ptr<StavesTable> Staves(std::initializer_list<StaveEntry> list) {
  auto t = std::make_unique<StavesTable>();
  for (const StaveEntry& e : list) t->entries[t->staffCount++] = e;
  return t;
}

// A page of filled rectangles {left, top, right, bottom}, run stores only.
void RectPage(int width, int height, const std::vector<Box>& rects) {
  const TestPage page = DrawnPage(width, height, [&](int x, int y) {
    for (const Box& r : rects)
      if (x >= r[0] && x < r[2] && y >= r[1] && y < r[3]) return true;
    return false;
  });
  ASSERT_TRUE(BuildRunsOnly(page));
}

// Classifiers answering from functions; every call is logged.
struct ScriptedClients : ISegmentClients {
  std::function<int(int*, int)> rest;
  std::function<bool(int*, int)> heads, sign;
  std::function<bool(const int*, int)> arpeggio;
  bool throwOnAddRest = false;
  std::vector<std::pair<Box, int>> rests;
  std::vector<Box> asked, arpeggios;

  int ClassifyRest(int box[4], int staff) override {
    asked.push_back(B(box));
    return rest ? rest(box, staff) : 0;
  }
  void AddRest(int, const int box[4], int code) override {
    if (throwOnAddRest) throw CLocExc_NoMemory();
    rests.push_back({B(box), code});
  }
  bool ClassifyStemlessHeads(int box[4], int staff) override { return heads && heads(box, staff); }
  bool IsArpeggio(const int box[4], int staff, int16_t*, int) override { return arpeggio && arpeggio(box, staff); }
  void AddArpeggio(int, const int box[4]) override { arpeggios.push_back(B(box)); }
  bool ClassifySign(int box[4], int staff) override {
    asked.push_back(B(box));
    return sign && sign(box, staff);
  }
};

TEST(Segmentation, ColumnDifferencesAreCompactedIntoOneValuePerSlope) {
  struct Case {
    std::vector<int16_t> profile, compacted;
  } cases[] = {
      // a rise of 1 then 3 is one rise of 4 at its first step; the fall likewise at its last
      {{0, 1, 4, 4, 2, 0}, {4, 0, 0, 0, -4, 0}},
      // a change of direction starts a new run at once
      {{0, 5, 2, 6, 6}, {5, -3, 4, 0, 0}},
      // a level stretch ends a run
      {{1, 2, 2, 3}, {1, 0, 1, 0}},
      {{7}, {0}},
  };
  for (auto& c : cases) {
    std::vector<int16_t> v = c.profile;
    CompactDifferences(v.data(), int(v.size()));
    EXPECT_EQ(v, c.compacted);
  }
}

TEST(Segmentation, BandsStartAboveTheThresholdAndRunWhileAtIt) {
  struct Case {
    std::vector<int16_t> profile;
    int threshold;
    std::vector<std::pair<int, int>> bands;
  } cases[] = {
      {{0, 2, 1, 1, 0, 3}, 1, {{1, 4}, {5, 6}}},  // ink that reaches the end keeps its last row
      {{1, 1, 1}, 1, {}},                         // never above the threshold
      {{4, 4, 2, 5}, 3, {{0, 2}, {3, 4}}},
  };
  for (auto& c : cases) {
    std::vector<std::pair<int, int>> got;
    ForEachBand(c.profile.data(), int(c.profile.size()), c.threshold, [&](int s, int e) { got.push_back({s, e}); });
    EXPECT_EQ(got, c.bands);
  }
}

TEST(Segmentation, AStripNeedsARiseOfFourAndMoreThanOneColumn) {
  auto staves = Staves({DrawnStaff(150, 20, 0, 300)});
  struct Case {
    Box ink;
    std::vector<Box> boxes;
  } cases[] = {
      {{50, 20, 70, 23}, {}},                  // 3 pixels high: no strip
      {{50, 20, 70, 24}, {{50, 20, 70, 24}}},  // 4 pixels high: one blob, tight
      {{50, 20, 51, 60}, {}},                  // one column: its fall follows at once
      {{50, 20, 52, 60}, {{50, 20, 52, 60}}},
  };
  for (auto& c : cases) {
    RectPage(300, 120, {c.ink});
    CSymbolSegmenter seg(Geo(), *staves, nullptr);
    seg.CutColumns(0, 0, 300, 120, 40);
    std::vector<Box> got;
    for (const SegmentBox& s : seg.Boxes()) got.push_back(B(s));
    EXPECT_EQ(got, c.boxes) << c.ink[3] - c.ink[1] << " high, " << c.ink[2] - c.ink[0] << " wide";
  }
}

TEST(Segmentation, BoxesThatTouchAreMergedAsTheyArePushedButACrossIsNot) {
  struct Case {
    std::vector<Box> pushed;
    std::vector<Box> stack;
  } cases[] = {
      {{{0, 0, 10, 10}, {5, 5, 20, 20}}, {{0, 0, 20, 20}}},
      {{{0, 0, 10, 10}, {10, 10, 20, 20}}, {{0, 0, 20, 20}}},  // a shared corner is enough
      {{{0, 0, 10, 10}, {11, 0, 20, 10}}, {{0, 0, 10, 10}, {11, 0, 20, 10}}},
      {{{0, 10, 30, 14}, {13, 0, 17, 30}}, {{0, 10, 30, 14}, {13, 0, 17, 30}}},  // a plus sign
      // the third joins the first, and the union then reaches the second
      {{{0, 0, 10, 10}, {30, 0, 40, 10}, {8, 8, 31, 9}}, {{0, 0, 40, 10}}},
  };
  RectPage(100, 100, {});
  StavesTable none{};
  for (auto& c : cases) {
    CSymbolSegmenter seg(Geo(), none, nullptr);
    for (const Box& b : c.pushed) seg.PushMerged({int16_t(b[0]), int16_t(b[1]), int16_t(b[2]), int16_t(b[3])});
    std::vector<Box> got;
    for (const SegmentBox& s : seg.Boxes()) got.push_back(B(s));
    EXPECT_EQ(got, c.stack);
  }
}

TEST(Segmentation, TheBoxStackGrowsPastItsFirstCapacity) {
  RectPage(100, 100, {});
  StavesTable none{};
  CSymbolSegmenter seg(Geo(), none, nullptr);
  for (int i = 0; i < kBoxStackStart + 5; ++i) seg.PushMerged({int16_t(3 * i), 0, int16_t(3 * i + 1), 1});
  EXPECT_EQ(int(seg.Boxes().size()), kBoxStackStart + 5);
}

TEST(Segmentation, NearestStaffWalksWhileTheDistanceFalls) {
  RectPage(100, 100, {});
  auto staves = Staves({DrawnStaff(100, 10, 0, 100), DrawnStaff(300, 10, 0, 100), DrawnStaff(500, 10, 0, 100)});
  CSymbolSegmenter seg(Geo(), *staves, nullptr);
  struct Case {
    int top, bottom, staff;
  } cases[] = {{0, 10, 0}, {190, 210, 0}, {230, 250, 1}, {600, 700, 2}};
  for (auto& c : cases) {
    const int b[4] = {0, c.top, 10, c.bottom};
    EXPECT_EQ(seg.NearestStaff(b), c.staff) << c.top;
  }
  StavesTable none{};
  CSymbolSegmenter empty(Geo(), none, nullptr);
  const int b[4] = {0, 0, 1, 1};
  EXPECT_EQ(empty.NearestStaff(b), 0);
}

// A rest found in the box; a flag stroke above the work box extends it.
TEST(Segmentation, FlaggedRestsReachForTheStrokeAboveAndClaimNothingWhenTheListFails) {
  RectPage(200, 200, {});
  auto staves = Staves({DrawnStaff(50, 10, 0, 200)});
  struct Case {
    std::vector<Box> stack;  // stack[0] is the box classified
    int firstCode;
    bool acceptsExtension, throws;
    Box claimed;
    bool aboveConsumed;
  } cases[] = {
      // an eighth rest with nothing above keeps its own rectangle
      {{{50, 60, 60, 80}}, 5, true, false, {50, 60, 60, 80}, false},
      // a stroke just above within the widened box is taken in
      {{{50, 60, 60, 80}, {48, 52, 61, 58}}, 5, true, false, {48, 52, 61, 80}, true},
      // the classifier refuses the union: the first rectangle stands, the stroke stays free
      {{{50, 60, 60, 80}, {48, 52, 61, 58}}, 5, false, false, {50, 60, 60, 80}, false},
      // a quarter rest never looks up
      {{{50, 60, 60, 80}, {48, 52, 61, 58}}, 4, true, false, {50, 60, 60, 80}, false},
      // too far above (a gap of half the height or more)
      {{{50, 60, 60, 80}, {48, 40, 61, 50}}, 6, true, false, {50, 60, 60, 80}, false},
      // the vertical-event list throws: not claimed, the stroke above stays free
      {{{50, 60, 60, 80}, {48, 52, 61, 58}}, 5, true, true, {50, 60, 60, 80}, false},
  };
  for (auto& c : cases) {
    ScriptedClients cl;
    int calls = 0;
    cl.rest = [&](int*, int) { return calls++ == 0 ? c.firstCode : (c.acceptsExtension ? c.firstCode : 0); };
    cl.throwOnAddRest = c.throws;
    CSymbolSegmenter seg(Geo(), *staves, &cl);
    seg.m_dwFlags = SEG_RESTS;
    for (const Box& b : c.stack) seg.Boxes().push_back({int16_t(b[0]), int16_t(b[1]), int16_t(b[2]), int16_t(b[3])});
    int box[4] = {c.stack[0][0], c.stack[0][1], c.stack[0][2], c.stack[0][3]};
    EXPECT_EQ(seg.ClassifyBox(box), !c.throws);
    EXPECT_EQ(B(box), c.claimed);
    if (!c.throws) {
      ASSERT_EQ(cl.rests.size(), 1u);
      EXPECT_EQ(cl.rests[0].first, c.claimed);
      EXPECT_EQ(cl.rests[0].second, c.firstCode);
    }
    if (c.stack.size() > 1) {
      EXPECT_EQ(seg.Boxes()[1].consumed(), c.aboveConsumed);
    }
  }
}

TEST(Segmentation, TheFirstClassifierThatClaimsEndsTheDispatchInItsOrder) {
  RectPage(200, 200, {});
  auto staves = Staves({DrawnStaff(50, 10, 0, 200)});
  // flags, which ones claim (rest, heads, arpeggio, sign) -> who got the box
  struct Case {
    uint32_t flags;
    bool claims[4];
    const char* winner;
  } cases[] = {
      {kFullSegmentation, {true, true, true, true}, "rest"},
      {kFullSegmentation, {false, true, true, true}, "heads"},
      {kFullSegmentation, {false, false, true, true}, "arpeggio"},
      {kFullSegmentation, {false, false, false, true}, ""},  // the full run asks no sign
      {kSignSegmentation, {true, true, true, true}, "sign"},
  };
  for (auto& c : cases) {
    ScriptedClients cl;
    std::string winner;
    cl.rest = [&](int*, int) { return c.claims[0] ? (winner = "rest", 4) : 0; };
    cl.heads = [&](int*, int) { return c.claims[1] ? (winner = "heads", true) : false; };
    cl.arpeggio = [&](const int*, int) { return c.claims[2] ? (winner = "arpeggio", true) : false; };
    cl.sign = [&](int* b, int) {
      if (!c.claims[3]) return false;
      winner = "sign";
      b[0] += 1;  // the refined box comes back
      return true;
    };
    CSymbolSegmenter seg(Geo(), *staves, &cl);
    seg.m_dwFlags = c.flags;
    int box[4] = {10, 10, 20, 20};
    EXPECT_EQ(seg.ClassifyBox(box), *c.winner != 0);
    EXPECT_EQ(winner, c.winner);
    if (winner == "sign") {
      EXPECT_EQ(box[0], 11);
    }
    if (winner == "arpeggio") {
      EXPECT_EQ(cl.arpeggios.size(), 1u);
    }
  }
}

TEST(Segmentation, ThePairPassUnitesNeighboursButNeverABoxWithOneInsideIt) {
  RectPage(400, 400, {});
  auto staves = Staves({DrawnStaff(100, 10, 0, 400)});  // pairs up to 40 pixels
  struct Case {
    std::vector<Box> boxes;
    std::vector<Box> asked;  // unions the classifier saw
  } cases[] = {
      {{{10, 10, 20, 20}, {25, 10, 35, 20}}, {{10, 10, 35, 20}}},
      {{{10, 10, 20, 20}, {10, 10, 20, 20}}, {}},  // equal
      {{{10, 10, 40, 40}, {15, 15, 20, 20}}, {}},  // inside
      {{{10, 10, 20, 20}, {45, 10, 51, 20}}, {}},  // union 41 wide
  };
  // Passes over a few boxes, one after the other on one page, move its progress forward and
  // never past the pass's end (a step once spread over boxes, not strides, overshot and swung).
  const int start = Geo().m_Progress.GetPos();
  int before = start;
  for (int round = 0; round < 3; ++round) {
    for (auto& c : cases) {
      ScriptedClients cl;
      CSymbolSegmenter seg(Geo(), *staves, &cl);
      seg.m_dwFlags = SEG_SIGNS;
      for (const Box& b : c.boxes) seg.Boxes().push_back({int16_t(b[0]), int16_t(b[1]), int16_t(b[2]), int16_t(b[3])});
      seg.MergePass(10);
      EXPECT_EQ(cl.asked, c.asked);
      const int pos = Geo().m_Progress.GetPos();
      EXPECT_GE(pos, before);
      EXPECT_LE(pos, std::max(start, 800));
      before = pos;
    }
  }
  // A claimed union takes both boxes and every free box inside it.
  ScriptedClients cl;
  cl.sign = [](int*, int) { return true; };
  CSymbolSegmenter seg(Geo(), *staves, &cl);
  seg.m_dwFlags = SEG_SIGNS;
  for (Box b : std::vector<Box>{{10, 10, 20, 20}, {30, 10, 40, 30}, {22, 15, 25, 18}, {100, 100, 110, 110}})
    seg.Boxes().push_back({int16_t(b[0]), int16_t(b[1]), int16_t(b[2]), int16_t(b[3])});
  seg.MergePass(10);
  std::vector<bool> consumed;
  for (const SegmentBox& s : seg.Boxes()) consumed.push_back(s.consumed());
  EXPECT_EQ(consumed, (std::vector<bool>{true, true, true, false}));
}

TEST(Segmentation, ARunCutsTheGapsIntoOneBoxPerMarkAndSkipsAPageWithoutStaves) {
  // Two staves 80 high (marks up to 40 wide make strips); marks above, between and below
  // them, and ink inside a staff that the sign configuration must leave alone.
  const std::vector<Box> marks = {
      {60, 30, 80, 60}, {200, 40, 215, 70}, {100, 200, 130, 230}, {300, 210, 320, 250}, {150, 380, 175, 410}};
  std::vector<Box> ink = marks;
  ink.push_back({150, 110, 170, 130});  // inside staff 0 (lines 100..180)
  RectPage(400, 460, ink);
  auto staves = Staves({DrawnStaff(100, 20, 20, 380), DrawnStaff(300, 20, 20, 380)});
  ScriptedClients cl;
  CSymbolSegmenter seg(Geo(), *staves, &cl);
  seg.m_dwFlags = kSignSegmentation;
  EXPECT_EQ(seg.Run(), 0);
  std::vector<Box> got = cl.asked;
  std::sort(got.begin(), got.end());
  std::vector<Box> want = marks;
  std::sort(want.begin(), want.end());
  // Every mark is asked about alone; the pair pass then asks about the neighbours within
  // four spacings (none here).
  EXPECT_EQ(got, want);

  StavesTable none{};
  CSymbolSegmenter empty(Geo(), none, &cl);
  empty.m_dwFlags = kFullSegmentation;
  EXPECT_EQ(empty.Run(), 0);
  EXPECT_TRUE(empty.Boxes().empty());
}

TEST(BlobMoments, DegenerateBoxesHaveNoFeatures) {
  RectPage(100, 100, {{10, 10, 40, 40}});
  struct Case {
    Box box;
    int black;
  } cases[] = {{{10, 10, 11, 40}, 30}, {{10, 10, 40, 11}, 30}, {{50, 50, 90, 90}, 0}};
  for (auto& c : cases) {
    const SignFeatures f = ComputeSignFeatures(Geo(), c.box[0], c.box[1], c.box[2], c.box[3]);
    EXPECT_EQ(f.black, c.black);
    for (int v : f.f) EXPECT_EQ(v, 0);
  }
}

TEST(BlobMoments, ASquareHasItsKnownSpreadAndNoSkewAndAnLShapeTurnsWithoutChange) {
  // A filled square of side w in its own box: each coordinate spreads (w^2 - 1) / 12 around
  // its mean, over a scale of w / sqrt 2, so Phi1 = (w^2 - 1) / (3 w^2).
  RectPage(200, 200, {{20, 20, 40, 40}});
  CBlobMoments m(Geo());
  m.Compute(20, 20, 40, 40);
  EXPECT_EQ(m.Black(), 400);
  EXPECT_NEAR(m.Phi1(), 399.0 / 1200.0, 1e-9);
  EXPECT_NEAR(m.Phi2Root(), 0, 1e-9);
  EXPECT_NEAR(m.Phi3Root(), 0, 1e-9);
  EXPECT_NEAR(m.mu11, 0, 1e-12);

  // An L and the same L turned by a quarter: the invariants agree, the raw skew does not.
  RectPage(200, 200, {{20, 20, 26, 60}, {20, 54, 50, 60}, {100, 100, 140, 106}, {100, 100, 106, 130}});
  const SignFeatures a = ComputeSignFeatures(Geo(), 20, 20, 50, 60);
  // turned: the 40-high stroke lies along the top, the 30-long foot runs down the left
  const SignFeatures b = ComputeSignFeatures(Geo(), 100, 100, 140, 130);
  EXPECT_EQ(a.black, b.black);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(a.f[i], b.f[i], 8) << "F" << i + 1;
  EXPECT_GT(a.f[2], 20);  // an L is skewed: the third invariant is not 0
}

TEST(RefineSignBox, ARoughBoxTightensAroundItsMarkAndRejectsWhatIsNoMark) {
  // Staff lines 100..140 (spacing 10), so marks may grow to 40 pixels; the thin stem is 1
  // pixel wide (below 0.2 of a spacing).
  auto staves = Staves({DrawnStaff(100, 10, 0, 400)});
  struct Case {
    const char* what;
    std::vector<Box> ink;
    Box rough;
    bool accepted;
    Box refined;  // when accepted
  } cases[] = {
      {"mark below the staff", {{100, 160, 125, 180}}, {105, 165, 120, 175}, true, {100, 160, 124, 179}},
      {"thin stroke on top",
       {{100, 160, 125, 180}, {100, 150, 101, 160}},
       {105, 165, 120, 175},
       true,
       {100, 160, 124, 179}},
      {"straddles the bottom line", {{100, 130, 125, 150}}, {105, 135, 120, 145}, false, {}},
      {"longer than four spacings", {{100, 160, 160, 180}}, {105, 165, 120, 175}, false, {}},
      {"lower than a spacing", {{100, 160, 125, 166}}, {105, 161, 120, 165}, false, {}},
      {"far above the first staff", {{100, 10, 125, 30}}, {105, 15, 120, 25}, false, {}},
  };
  for (auto& c : cases) {
    RectPage(400, 300, c.ink);
    int box[4] = {c.rough[0], c.rough[1], c.rough[2], c.rough[3]};
    EXPECT_EQ(RefineSignBox(Geo(), *staves, box, 0), c.accepted) << c.what;
    if (c.accepted) {
      EXPECT_EQ(B(box), c.refined) << c.what;
    }
  }
}

}  // namespace
}  // namespace vuvoze::test
