// The search for small filled blocks, and the staccato and tenuto detectors of a stem, on
// drawn shapes.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "recog_test_util.h"
#include "recognition/classifiers/filled_block.h"
#include "recognition/classifiers/stem_articulations.h"

namespace vuvoze::test {
namespace {

using Box = std::array<int, 4>;

void Draw(const std::vector<Box>& ink) {
  const TestPage page = DrawnPage(300, 300, [&](int x, int y) {
    for (const Box& b : ink)
      if (x >= b[0] && x < b[2] && y >= b[1] && y < b[3]) return true;
    return false;
  });
  ASSERT_TRUE(BuildRunsOnly(page));
}

// A disc of radius r around (cx, cy), as a list of one-row boxes.
std::vector<Box> Disc(int cx, int cy, int r) {
  std::vector<Box> rows;
  for (int dy = -r; dy <= r; ++dy) {
    int w = 0;
    while ((w + 1) * (w + 1) + dy * dy <= r * r) ++w;
    rows.push_back({cx - w, cy + dy, cx + w + 1, cy + dy + 1});
  }
  return rows;
}

TEST(FilledBlock, CompactSolidBlocksBetweenTheSizeLimitsAreFound) {
  const int region[4] = {50, 50, 150, 150};
  struct Case {
    const char* what;
    std::vector<Box> ink;
    int16_t result;
    Box rect;
  } cases[] = {
      {"a 5 x 5 square", {{80, 90, 85, 95}}, 84, {80, 90, 84, 95}},
      // a disc of radius 4: its one-pixel tips are no rows of the block, and its edges are the
      // second widest (the widest row alone may be a stray)
      {"a round dot", Disc(100, 100, 4), 104, {97, 97, 103, 104}},
      {"a bar 12 long and 5 high", {{80, 90, 92, 95}}, 0, {}},
      {"a bar of 3 rows", {{80, 90, 92, 93}}, 0, {}},
      {"a square too large", {{80, 90, 100, 110}}, 0, {}},
      {"a line through the region", {{0, 100, 300, 105}}, 0, {}},
      {"a ring", {{80, 80, 98, 82}, {80, 96, 98, 98}, {80, 80, 82, 98}, {96, 80, 98, 98}}, 0, {}},
  };
  for (auto& c : cases) {
    Draw(c.ink);
    int out[4] = {};
    EXPECT_EQ(FindFilledBlock(Geo(), region, 4, 15, 0, out), c.result) << c.what;
    if (c.result) {
      EXPECT_EQ((Box{out[0], out[1], out[2], out[3]}), c.rect) << c.what;
    }
  }
  // The block must end more than the margin before the region's right edge.
  Draw({{140, 90, 145, 95}});
  int out[4] = {};
  EXPECT_EQ(FindFilledBlock(Geo(), region, 4, 15, 0, out), 144);
  EXPECT_EQ(FindFilledBlock(Geo(), region, 4, 15, 6, out), 0);
}

TEST(FilledBlock, StaccatoDotsAreSoughtBelowTheStemFirstThenAbove) {
  // A stem with its head: x 100 .. 124, y 60 .. 140; line distance 20: dots 4 to 15 across,
  // within 30 pixels of its ends.
  const int stem[4] = {100, 60, 124, 140};
  struct Case {
    const char* what;
    std::vector<Box> ink;
    int flags;
    Box rect;
  } cases[] = {
      {"a dot below", {{110, 150, 115, 155}}, kStaccatoBelow, {110, 150, 114, 155}},
      {"a dot above", {{110, 40, 115, 45}}, kStaccatoAbove, {110, 40, 114, 45}},
      {"dots on both sides: the one below",
       {{110, 150, 115, 155}, {110, 40, 115, 45}},
       kStaccatoBelow,
       {110, 150, 114, 155}},
      {"a dot too far below", {{110, 175, 115, 180}}, 0, {}},
      {"a dot beside the stem's columns", {{140, 150, 145, 155}}, 0, {}},
  };
  for (auto& c : cases) {
    Draw(c.ink);
    int above[4] = {}, below[4] = {};
    EXPECT_EQ(DetectStaccato(Geo(), stem, 20, above, below), c.flags) << c.what;
    const int* got = c.flags == kStaccatoAbove ? above : below;
    if (c.flags) {
      EXPECT_EQ((Box{got[0], got[1], got[2], got[3]}), c.rect) << c.what;
    }
  }
}

TEST(Tenuto, AShortThickLineCentredOnTheStemIsATenutoAndOtherLinesAreNot) {
  // The stem with its head: x 100 .. 124 (the head as wide as the mean, 24), y 60 .. 140;
  // line distance 20: a line 18 to 48 long, 2 to 13 rows thick, within 60 rows.
  const int stem[4] = {100, 60, 124, 140};
  struct Case {
    const char* what;
    std::vector<Box> ink;
    int flags;
    Box rect;
  } cases[] = {
      {"a line below", {{100, 150, 124, 153}}, kTenutoBelow, {100, 150, 124, 153}},
      {"a line above", {{100, 45, 124, 48}}, kTenutoAbove, {100, 45, 124, 48}},
      {"lines on both sides",
       {{100, 150, 124, 153}, {100, 45, 124, 48}},
       kTenutoAbove | kTenutoBelow,
       {100, 150, 124, 153}},
      {"longer than twice the head", {{87, 150, 137, 153}}, 0, {}},
      {"shorter than three quarters of the head", {{104, 150, 120, 153}}, 0, {}},
      {"centred beside the stem's columns", {{118, 150, 142, 153}}, 0, {}},
      {"one row", {{100, 150, 124, 151}}, 0, {}},
      {"thicker than two thirds of a line distance", {{100, 150, 124, 165}}, 0, {}},
      {"a staff line across the region", {{0, 150, 300, 153}}, 0, {}},
  };
  for (auto& c : cases) {
    Draw(c.ink);
    int above[4] = {}, below[4] = {};
    EXPECT_EQ(DetectTenuto(Geo(), stem, 20, 24, above, below), c.flags) << c.what;
    const int* got = c.flags & kTenutoBelow ? below : above;
    if (c.flags) {
      EXPECT_EQ((Box{got[0], got[1], got[2], got[3]}), c.rect) << c.what;
    }
  }
}

}  // namespace
}  // namespace vuvoze::test
