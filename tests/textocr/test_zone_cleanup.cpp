// Cleaning a zone before its lines are cut: frames, rules and lone lines go, big objects are
// set aside, broken characters are joined and touching ones are left whole.
#include <gtest/gtest.h>

#include <vector>

#include "textocr/components.h"
#include "textocr/textocr_test_util.h"
#include "textocr/zone_cleanup.h"

namespace vuvoze::textocr {
namespace {

using test::ImageWithRects;
using test::Rect;
using test::RectShape;

struct Box {
  int left, top, right, bottom;
  bool operator==(const Box&) const = default;
};
std::vector<Box> Boxes(const ShapeList* list) {
  std::vector<Box> out;
  for (int i = 0; i < list->count; ++i) {
    const Shape* s = list->items[i];
    out.push_back({s->left, s->top, s->right, s->bottom});
  }
  return out;
}
ShapeListPtr ShapesOf(int width, int height, const std::vector<Rect>& rects) {
  ImagePtr img = ImageWithRects(width, height, rects);
  return ShapeListPtr(Blobify(img.get()));
}

TEST(ZoneCleanup, FramesGoAndWhatTheyHoldStays) {
  // A frame two pixels thick around two letters, and a solid block.
  ShapeListPtr shapes = ShapesOf(200, 120,
                                 {{10, 10, 190, 12},
                                  {10, 108, 190, 110},
                                  {10, 10, 12, 110},
                                  {188, 10, 190, 110},
                                  {40, 40, 55, 70},
                                  {60, 40, 75, 70},
                                  {100, 40, 180, 100}});
  ASSERT_EQ(shapes->count, 4);
  RemoveFrames(shapes.get());
  EXPECT_EQ(Boxes(shapes.get()), (std::vector<Box>{{40, 40, 54, 69}, {60, 40, 74, 69}, {100, 40, 179, 99}}));
}

TEST(ZoneCleanup, RulesAreCutOutOfTheWordsTheyTouch) {
  // An underline 3 pixels thick (rows 50 to 52) touching the feet of three letters, and a
  // descender crossing it.
  ShapeListPtr shapes = ShapesOf(260, 90,
                                 {{20, 50, 230, 53},
                                  {30, 30, 45, 50},
                                  {60, 30, 75, 50},
                                  {100, 35, 106, 58},  // descender through the rule
                                  {130, 30, 145, 50}});
  ASSERT_EQ(shapes->count, 1);
  std::vector<Rule> rules;
  FindRules(shapes.get(), rules, 45, 3);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].y, 50);  // the middle line of the rule, truncated
  EXPECT_EQ(rules[0].left, 20);
  EXPECT_EQ(rules[0].right, 229);
  // The letters come back without the row next to the rule; the descender's two parts are
  // one piece again.
  std::vector<Box> boxes = Boxes(shapes.get());
  std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.left < b.left; });
  EXPECT_EQ(boxes, (std::vector<Box>{{30, 30, 44, 48}, {60, 30, 74, 48}, {100, 35, 105, 57}, {130, 30, 144, 48}}));

  // A short bar is no rule; a bar that is too thick for its width neither.
  ShapeListPtr bars = ShapesOf(200, 60, {{10, 10, 40, 13}, {60, 10, 190, 50}});
  FindRules(bars.get(), rules, 45, 3);
  EXPECT_EQ(bars->count, 2);
  EXPECT_EQ(rules.size(), 1u);
}

TEST(ZoneCleanup, LoneLinesGoAndBigObjectsAreSetAside) {
  ShapeListPtr shapes = ShapesOf(400, 400,
                                 {{10, 10, 300, 13},     // 290 x 3: a lone line
                                  {380, 10, 383, 300},   // 3 x 290
                                  {10, 30, 70, 33},      // 60 x 3: too short
                                  {100, 100, 300, 300},  // a picture
                                  {50, 350, 65, 370}});  // a letter
  RemoveSingleLines(shapes.get());
  EXPECT_EQ(shapes->count, 3);
  ShapeListPtr big(NewShapeList());
  MoveBigObjects(shapes.get(), big.get(), 15, 20);
  EXPECT_EQ(Boxes(big.get()), (std::vector<Box>{{100, 100, 299, 299}}));
  EXPECT_EQ(shapes->count, 2);
}

TEST(ZoneCleanup, PiecesOfBrokenCharactersAreJoinedAndNeighboursAreNot) {
  struct Case {
    const char* name;
    std::vector<Rect> pieces;
    int shapesAfter;
  };
  const Case cases[] = {
      {"i with its dot", {{10, 10, 16, 16}, {10, 20, 16, 50}}, 1},
      {"l broken across", {{10, 10, 16, 28}, {10, 31, 16, 50}}, 1},
      {"o broken into arcs", {{10, 25, 30, 35}, {10, 38, 30, 50}}, 1},
      {"side by side", {{10, 20, 25, 50}, {30, 20, 45, 50}}, 2},
      {"lines apart", {{10, 0, 25, 30}, {10, 60, 25, 90}}, 2},
      {"a speck beside a letter", {{32, 25, 34, 27}, {10, 20, 30, 50}}, 2},
  };
  for (const Case& c : cases) {
    ShapeListPtr shapes = ShapesOf(100, 100, c.pieces);
    FuseShapes(shapes.get(), 15, 30);
    EXPECT_EQ(shapes->count, c.shapesAfter) << c.name;
  }
  // Letters that touch stay one shape: splitting them is word recognition's task.
  ShapeListPtr touching = ShapesOf(100, 100, {{10, 20, 25, 50}, {25, 20, 40, 50}});
  FuseShapes(touching.get(), 15, 30);
  EXPECT_EQ(Boxes(touching.get()), (std::vector<Box>{{10, 20, 39, 49}}));
}

TEST(ZoneCleanup, SplittingAtARowAndOverlaps) {
  ShapePtr s(RectShape(0, 10, 4, 19));
  ShapePtr upper, lower;
  SplitShapeAtY(s.get(), 15, &upper, &lower);
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(upper->bottom, 14);
  EXPECT_EQ(lower->top, 15);
  EXPECT_EQ(upper->pointCount + lower->pointCount, 50);
  SplitShapeAtY(s.get(), 10, &upper, &lower);
  EXPECT_EQ(upper, nullptr);
  EXPECT_EQ(lower->pointCount, 50);

  ShapePtr a(RectShape(0, 0, 9, 0)), b(RectShape(5, 0, 24, 0));
  EXPECT_DOUBLE_EQ(HorizontalOverlapRatio(a.get(), b.get()), 0.5);
  ShapePtr far(RectShape(30, 0, 31, 0));
  EXPECT_EQ(HorizontalOverlapRatio(a.get(), far.get()), 0.0);
  EXPECT_TRUE(CountPointsOnLine(0.0, 0.0, 9, a.get()));
  EXPECT_FALSE(CountPointsOnLine(0.0, 0.0, 10, a.get()));
  EXPECT_FALSE(CountPointsOnLine(0.0, 1.0, 0, a.get()));
}

TEST(ZoneCleanup, PointsPerLineCountsWhatEachLineWalkedAloneFinds) {
  // The one-pass count of a rule's lines must agree with walking each line over every point,
  // the top row included (where truncation puts the points of two lines on y = 0), for flat,
  // rising and falling lines starting above the shape and inside it.
  ShapePtr block(RectShape(0, 0, 39, 12));
  ShapePtr slanted(NewShape());
  for (int x = 0; x < 60; ++x)
    for (int t = 0; t < 3; ++t) ASSERT_EQ(PushPoint(slanted.get(), x, 2 + x / 7 + t), 0);
  const struct {
    const Shape* shape;
    double slope, c0;
  } cases[] = {
      {block.get(), 0.0, 0.0},   {block.get(), 0.0, -0.75},      {block.get(), 0.013, -0.4},
      {block.get(), -0.02, 0.6}, {slanted.get(), 1.0 / 7, -1.5}, {slanted.get(), 0.1, 0.25},
  };
  constexpr int kLines = 20;
  for (const auto& c : cases) {
    const std::vector<int> on = PointsPerLine(c.slope, c.c0, kLines, c.shape);
    ASSERT_EQ(on.size(), size_t(kLines));
    int total = 0;
    for (int k = 0; k < kLines; ++k) {
      int walked = 0;  // CountPointsOnLine says whether more than n lie on the line
      while (walked <= c.shape->pointCount && CountPointsOnLine(c.slope, c.c0 + k, walked, c.shape)) ++walked;
      EXPECT_EQ(on[size_t(k)], walked) << "slope " << c.slope << " c0 " << c.c0 << " line " << k;
      total += walked;
    }
    EXPECT_GT(total, 0);
  }
  EXPECT_TRUE(PointsPerLine(0.0, 0.0, 0, block.get()).empty());
}

}  // namespace
}  // namespace vuvoze::textocr
