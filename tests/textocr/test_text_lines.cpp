// Text lines: taking a line out of a zone, its mean sizes, its base and top lines, its pitch
// and word gaps; on small fixtures with known answers and on lines rendered in each font.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "textocr/char_result.h"
#include "textocr/components.h"
#include "textocr/text_lines.h"
#include "textocr/textocr_test_util.h"
#include "textocr/zone_cleanup.h"
#include "textpage/text_page.h"

namespace vuvoze::textocr {
namespace {

using test::RectShape;

ShapeListPtr ListOf(const std::vector<test::Rect>& boxes) {
  ShapeListPtr list(NewShapeList());
  for (const test::Rect& r : boxes) PushShape(list.get(), RectShape(r.x0, r.y0, r.x1, r.y1));
  return list;
}

std::vector<int> Lefts(const ShapeList* list) {
  std::vector<int> out;
  for (int i = 0; i < list->count; ++i) out.push_back(list->items[i]->left);
  return out;
}

TEST(TextLines, TheTopLineIsTakenLeftToRightAndMarksDoNotMoveItsCentre) {
  // Two lines of letters 20 high; an accent over the second letter of the first line, and a
  // letter of the second line further left than any of the first.
  ShapeListPtr zone = ListOf({{30, 10, 40, 29},
                              {50, 4, 54, 7},  // accent above the line
                              {50, 12, 60, 29},
                              {70, 10, 80, 29},
                              {5, 50, 15, 69},
                              {90, 12, 100, 31},
                              {25, 50, 35, 69}});
  ShapeListPtr line(ExtractLine(zone.get(), 20));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(Lefts(line.get()), std::vector<int>({30, 50, 50, 70, 90}));
  ShapeListPtr second(ExtractLine(zone.get(), 20));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Lefts(second.get()), std::vector<int>({5, 25}));
  EXPECT_EQ(ExtractLine(zone.get(), 20), nullptr);
}

// A speck on the line's tall letter makes it the only shape near the top: the reference found
// from it lies so high that the g starting the line, whose middle is low, is no start. The line
// still takes it, and the letters after it, rather than leaving it for a line of its own.
TEST(TextLines, ALetterLeftOfTheStartIsTakenWhenASpeckStandsAboveTheLine) {
  ShapeListPtr zone = ListOf({{5, 40, 15, 66},   // g
                              {25, 40, 35, 59},  // e
                              {45, 18, 55, 59},  // h with a speck on its top
                              {65, 40, 75, 59},  // n
                              {85, 32, 95, 59},  // l
                              {5, 90, 15, 109},
                              {25, 90, 35, 109}});
  ShapeListPtr line(ExtractLine(zone.get(), 28));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(Lefts(line.get()), std::vector<int>({5, 25, 45, 65, 85}));
  ShapeListPtr second(ExtractLine(zone.get(), 28));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Lefts(second.get()), std::vector<int>({5, 25}));
}

TEST(TextLines, AShortLineIsLevelThroughItsHighestTopAndMeanBottom) {
  TextLine line;
  line.shapes = ListOf({{0, 10, 8, 30}, {10, 5, 18, 30}, {20, 12, 28, 33}});
  ComputeStats(line.shapes.get(), &line.meanWidth, &line.meanHeight, nullptr, nullptr);
  EXPECT_NEAR(line.meanWidth, 9.0, 1e-9);
  FitLineGeometry(line);
  EXPECT_EQ(line.slope, 0.0);
  EXPECT_EQ(line.topIntercept, 5.0);
  EXPECT_NEAR(line.baseIntercept, 31.0, 1e-9);
}

TEST(TextLines, ALongLineFitsItsSlopeThroughTheBulkOfItsBottoms) {
  // Thirty letters on a base line falling 1 pixel in 10, with descenders and a tall blot.
  TextLine line;
  line.shapes.reset(NewShapeList());
  for (int i = 0; i < 30; ++i) {
    const int x = 20 * i, base = 100 + (x + 5) / 10;
    const bool descender = i % 7 == 3, tall = i % 3 == 0;
    PushShape(line.shapes.get(), RectShape(x, base - (tall ? 30 : 20), x + 10, base + (descender ? 9 : 0)));
  }
  ComputeStats(line.shapes.get(), &line.meanWidth, &line.meanHeight, nullptr, nullptr);
  FitLineGeometry(line);
  EXPECT_NEAR(line.slope, 0.1, 0.005);
  EXPECT_NEAR(line.BaseAt(305), 130, 0.6);
  EXPECT_NEAR(line.TopAt(305) - line.BaseAt(305), -30, 1.0);
}

TEST(TextLines, EvenlySpacedShapesAreFixedPitch) {
  struct Case {
    const char* name;
    std::vector<int> lefts;
    bool fixed;
  };
  const Case cases[] = {
      {"even", {0, 30, 60, 90, 120, 150, 180, 210}, true},
      {"a gap of two cells", {0, 30, 60, 120, 150, 180, 210, 240}, true},
      {"proportional", {0, 21, 60, 75, 120, 126, 170, 222}, false},
  };
  for (const Case& c : cases) {
    ShapeListPtr line(NewShapeList());
    for (int x : c.lefts) PushShape(line.get(), RectShape(x + 4, 0, x + 22, 25));
    double pitch, deviation;
    EXPECT_EQ(EstimatePitch(line.get(), 19, &pitch, &deviation), c.fixed) << c.name;
    if (c.fixed) {
      EXPECT_NEAR(pitch, 30.0, 0.5) << c.name;
      EXPECT_LT(deviation, 1.0) << c.name;
    }
  }
  ShapeListPtr none(NewShapeList());
  PushShape(none.get(), RectShape(0, 0, 1, 20));
  double pitch, deviation;
  EXPECT_FALSE(PitchByLeftEdges(none.get(), 12, &pitch, &deviation));
  EXPECT_EQ(pitch, 12.0);
  EXPECT_EQ(deviation, kNoPitchDeviation);
}

TEST(TextLines, GapsFollowThePunctuationTheShapeWasReadAs) {
  ShapePtr dot(RectShape(100, 0, 107, 7));
  EXPECT_EQ(GapRight(dot.get()), 107);  // not classified: its right edge
  CharResult* r = EnsureCharResult(dot.get());
  r->character = '.';
  r->bestScore = 1.0;
  EXPECT_EQ(GapRight(dot.get()), 111);  // half its width further
  r->bestScore = 0.5;
  EXPECT_EQ(GapRight(dot.get()), 109);
  r->character = 'f';
  r->bestScore = 1.0;
  EXPECT_EQ(GapRight(dot.get()), 105);
  EXPECT_EQ(GapLeft(dot.get()), 100);

  ShapeListPtr line = ListOf({{0, 0, 9, 20}, {12, 0, 21, 20}});
  EXPECT_EQ(WordGapFixed(line.get(), 20.0), 6);
  EXPECT_EQ(WordGapFixed(line.get(), 30.0), 9);
  // E = (0.6 x 30 + 10) x 0.5 x 0.33 = 4.62; the one gap (3) is below it.
  EXPECT_EQ(WordGapProportional(line.get(), 10, 30), int(4.62 + 3) + 1);
  ShapeListPtr single = ListOf({{0, 0, 9, 20}});
  EXPECT_EQ(WordGapFixed(single.get(), 20.0), 0);
  EXPECT_EQ(WordGapProportional(single.get(), 10, 30), 0);
}

// A line of each font rendered at each resolution: its base line, top line, x-height line
// and pitch as measured against the ink drawn.
TEST(TextLines, RenderedLinesAreMeasuredWithinAPixelOfTheirInk) {
  for (int dpi : {200, 300, 600}) {
    for (textpage::Font font : textpage::kAllFonts) {
      for (bool italic : {false, true}) {
        SCOPED_TRACE(testing::Message() << textpage::FontName(font) << (italic ? " italic " : " ") << dpi);
        textpage::PageRecipe recipe;
        recipe.dpi = dpi;
        recipe.widthInches = 6.5;
        textpage::Block block;
        block.font = font;
        block.italic = italic;
        block.lines = {"Sing we the morning hymn and play it softly with joy"};
        recipe.blocks.push_back(block);
        const textpage::Page page = textpage::MakePage(recipe);
        const textpage::LineTruth& truth = page.truth.zones.at(0).lines.at(0);

        ShapeListPtr shapes(Blobify(page.image.get()));
        double w, h;
        ComputeStats(shapes.get(), &w, &h, nullptr, nullptr);
        FuseShapes(shapes.get(), int(w), int(h));
        ComputeStats(shapes.get(), &w, &h, nullptr, nullptr);
        TextLine line;
        line.shapes.reset(ExtractLine(shapes.get(), int(h)));
        ASSERT_NE(line.shapes, nullptr);
        EXPECT_EQ(shapes->count, 0);  // every shape is on the line
        ComputeStats(line.shapes.get(), &line.meanWidth, &line.meanHeight, nullptr, nullptr);
        FitLineGeometry(line);
        line.fixedPitch = EstimatePitch(line.shapes.get(), int(line.meanWidth), &line.pitch, &line.pitchDeviation);
        // The lines are real-valued fits; rounded to rows they lie within a pixel of the ink.
        const double middle = (truth.box.left + truth.box.right) / 2.0;
        EXPECT_LE(std::abs(std::lround(line.BaseAt(middle)) - truth.baseLine), 1.0);
        EXPECT_LE(std::abs(std::lround(line.TopAt(middle)) - truth.topLine), 1.0);
        ASSERT_TRUE(line.hasXLine);
        EXPECT_LE(std::abs(std::lround(line.XAt(middle)) - truth.xLine), 1.0);
        EXPECT_LT(std::fabs(line.slope), 0.002);
        EXPECT_EQ(line.fixedPitch, textpage::IsMonospaced(font));
        if (textpage::IsMonospaced(font)) {
          EXPECT_NEAR(line.pitch, truth.pitch, 1.0);
        }
      }
    }
  }
}

}  // namespace
}  // namespace vuvoze::textocr
