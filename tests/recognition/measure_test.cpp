// Run measurements: runs at a point, bars, fits, histograms and the level estimate.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "images/image_ops.h"
#include "recog_test_util.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/run_measure.h"
#include "recognition/geometry/run_store.h"
#include "store/store_units.h"

namespace vuvoze::test {
namespace {

class MeasureTest : public ::testing::Test {
 protected:
  // A 300 dpi page of width x height whose pixel (x, y) is black where black(x, y).
  void Page(int width, int height, const std::function<bool(int, int)>& black) {
    page = DrawnPage(width, height, black);
    ASSERT_TRUE(BuildRunsOnly(page));
  }
  void TearDown() override { Geo().ReleaseBuffers(); }
  TestPage page;
};

TEST_F(MeasureTest, BlackRunAtCountsFromItsPointToTheRunsEnd) {
  Page(64, 2, [](int x, int y) { return y == 0 && x >= 3 && x < 9; });
  int16_t* rec = GetRowRecord(Geo(), 0);
  int16_t end = 0;
  EXPECT_EQ(BlackRunAt(Geo(), rec, 3, &end), 6);
  EXPECT_EQ(end, 9);
  EXPECT_EQ(BlackRunAt(Geo(), rec, 9, &end), 0);
  EXPECT_EQ(BlackRunAt(Geo(), rec, 1, &end), 0);
  EXPECT_EQ(BlackRunAt(Geo(), rec, 64, &end), 0);
}

TEST_F(MeasureTest, HorizontalBarBridgesAGapShorterThanItsLimit) {
  // Two halves of a bar with a 3-pixel gap between them on row 10: 100..150 and 153..220.
  Page(400, 40, [](int x, int y) { return y == 10 && ((x >= 100 && x < 150) || (x >= 153 && x < 220)); });
  Point16 a, b;
  FindHorizontalBar(Geo(), Rect16(90, 5, 300, 20), 4, &a, &b);
  EXPECT_EQ(a.x, 100);
  EXPECT_EQ(b.x, 220);
  EXPECT_EQ(a.y, 10);
  FindHorizontalBar(Geo(), Rect16(90, 5, 300, 20), 3, &a, &b);
  EXPECT_EQ(a.x, 153);
  EXPECT_EQ(b.x, 220);
  FindHorizontalBar(Geo(), Rect16(0, 25, 300, 40), 4, &a, &b);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(b.x, 0);
  EXPECT_EQ(b.y, 0);
}

TEST_F(MeasureTest, HorizontalBarFollowsARisingBeamToItsFarEnd) {
  // A beam 3 rows thick that rises one row every 60 columns from (100, 30) to (400, 25).
  Page(500, 60, [](int x, int y) {
    if (x < 100 || x >= 400) return false;
    const int top = 30 - (x - 100) / 60;
    return y >= top && y < top + 3;
  });
  Point16 a, b;
  FindHorizontalBar(Geo(), Rect16(100, 28, 200, 34), 0, &a, &b);
  EXPECT_EQ(a.x, 100);
  EXPECT_EQ(b.x, 400);
  EXPECT_LT(b.y, a.y);
}

TEST_F(MeasureTest, VerticalBarFindsAStrokeInsideTheRect) {
  Page(100, 200, [](int x, int y) { return x >= 40 && x < 43 && y >= 20 && y < 180; });
  Point16 t, b;
  FindVerticalBar(Geo(), Rect16(30, 30, 60, 170), 0, &t, &b);
  EXPECT_EQ(t.y, 20);
  EXPECT_EQ(b.y, 180);
  EXPECT_GE(t.x, 40);
  EXPECT_LT(t.x, 43);
}

// The pieces of ink of a region against a flood fill of its pixels: a U whose arms meet only
// at its foot (two pieces joined late), strokes touching only at a corner, an arm reaching
// back above its piece's first run, and speckle; regions cutting through pieces and reaching
// off the page.
TEST_F(MeasureTest, InkPiecesAreThoseOfAFloodFillOfTheRegion) {
  uint32_t seed = 99;
  std::vector<bool> speck(80 * 60);
  for (size_t i = 0; i < speck.size(); ++i) speck[i] = ((seed = seed * 1103515245u + 12345u) >> 16) % 11 == 0;
  auto black = [&speck](int x, int y) {
    const bool u = (x == 10 || x == 20) ? y >= 5 && y < 20 : y == 19 && x > 10 && x < 20;
    const bool corner = (x >= 30 && x < 35 && y == 10) || (x >= 35 && x < 40 && y == 11);
    const bool hook =
        (y == 30 && x >= 40 && x < 60) || (x == 59 && y >= 25 && y < 30) || (y == 25 && x >= 50 && x < 59);
    return u || corner || hook || (y >= 35 && speck[size_t(y) * 80 + size_t(x)]);
  };
  Page(80, 60, black);
  const Rect regions[] = {{0, 0, 80, 60}, {15, 10, 45, 40}, {0, 0, 15, 12}, {-5, -5, 100, 100}, {35, 34, 70, 60}};
  for (const Rect& region : regions) {
    const Rect on{std::max(region.left, 0), std::max(region.top, 0), std::min(region.right, 80),
                  std::min(region.bottom, 60)};
    const int w = on.Width(), h = on.Height();
    std::vector<bool> left(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) left[size_t(y * w + x)] = black(on.left + x, on.top + y);
    std::vector<std::tuple<int, int, int, int>> expected;
    for (int y0 = 0; y0 < h; ++y0)
      for (int x0 = 0; x0 < w; ++x0) {
        if (!left[size_t(y0 * w + x0)]) continue;
        int l = x0, t = y0, r = x0, b = y0;
        std::vector<std::pair<int, int>> stack{{x0, y0}};
        left[size_t(y0 * w + x0)] = false;
        while (!stack.empty()) {
          const auto [x, y] = stack.back();
          stack.pop_back();
          l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int nx = x + dx, ny = y + dy;
              if (nx < 0 || ny < 0 || nx >= w || ny >= h || !left[size_t(ny * w + nx)]) continue;
              left[size_t(ny * w + nx)] = false;
              stack.push_back({nx, ny});
            }
        }
        expected.emplace_back(on.left + l, on.top + t, on.left + r + 1, on.top + b + 1);
      }
    std::vector<std::tuple<int, int, int, int>> got;
    for (const Rect& box : InkPieceBoxes(Geo(), region)) got.emplace_back(box.left, box.top, box.right, box.bottom);
    EXPECT_EQ(got, expected) << region.left << "," << region.top << " " << region.right << "," << region.bottom;
  }
}

TEST(Fits, LineAndParabolaThroughTheOrigin) {
  constexpr int kUnit = 2;  // 2u = 4 points are enough
  const int16_t line[] = {0, 2, 4, 6, 8, 0};
  float slope = -1, intercept = -1, residual = -1;
  EXPECT_EQ(FitLine(kUnit, line, 6, &slope, &intercept, &residual), 5);
  EXPECT_NEAR(slope, 2, 1e-5);
  EXPECT_NEAR(intercept, 0, 1e-5);
  EXPECT_NEAR(residual, 0, 1e-5);
  const int16_t parabola[] = {0, 1, 4, 9, 16, 25, 0};
  float a = 0, b = 0, c = 0;
  EXPECT_EQ(FitParabola(kUnit, parabola, 7, &a, &b, &c, &residual), 6);
  EXPECT_NEAR(a, 1, 1e-4);
  EXPECT_NEAR(b, 0, 1e-4);
  EXPECT_NEAR(c, 0, 1e-4);
  const int16_t few[] = {0, 3, 0, 0};
  slope = 7;
  EXPECT_EQ(FitLine(kUnit, few, 4, &slope, &intercept, &residual), 0);  // 2 points < 2u
  EXPECT_EQ(slope, 7);
  EXPECT_EQ(residual, 0);
}

TEST(Histogram, CountsOfProfileValuesAndTheLevel) {
  const int16_t profile[] = {5, 5, 3, 10};
  int16_t record[8 + 11] = {};
  EXPECT_EQ(BuildProfileHistogram(Rect16(0, 0, 4, 10), profile, record), 2);
  EXPECT_EQ(record[8 + 5], 2);
  EXPECT_EQ(record[8 + 3], 1);
  EXPECT_EQ(record[8 + 10], 1);
  record[kHistogramRefLength] = 3300;
  EXPECT_EQ(EstimateStaffLevel(record), kLevelUnknown);
  // A band 40 high in which most columns hold 15 black pixels (five lines of three).
  int16_t band[8 + 41] = {};
  int16_t values[100];
  for (int k = 0; k < 100; ++k) values[k] = k < 80 ? 15 : 30 + k % 5;
  const uint16_t peak = BuildProfileHistogram(Rect16(0, 0, 100, 40), values, band);
  EXPECT_EQ(peak, 80);
  band[kHistogramRefLength] = 20;
  band[kHistogramRefCount] = int16_t(peak);
  // The level is the value just above the lines' peak: columns above it are taller.
  EXPECT_EQ(EstimateStaffLevel(band), 16);
}

TEST(Histogram, HeightProfileCountsColumnsReachingEachHeight) {
  const int16_t profile[] = {0, 2, 3, 1};
  int16_t counts[4] = {9, 9, 9, 9};
  BuildHeightProfile(Rect16(10, 0, 14, 4), 10, 14, profile, counts);
  EXPECT_EQ((std::vector<int16_t>(counts, counts + 4)), (std::vector<int16_t>{4, 3, 2, 1}));
}

}  // namespace
}  // namespace vuvoze::test
