// Skew detection.
#include <gtest/gtest.h>

#include <random>

#include "images/deskew.h"
#include "images/image_ops.h"
#include "images/image_test_util.h"
#include "images/rotate.h"

namespace vuvoze {
namespace {

using test::MakeBilevel;
using test::Px;

// Horizontal lines two pixels thick every `spacing` rows, with a margin.
ImagePtr LinesPage(int width, int height, int spacing) {
  return MakeBilevel(width, height, [&](int x, int y) {
    return y % spacing < 2 && y > spacing && y < height - spacing && x > width / 10 && x < width - width / 10;
  });
}

TEST(img2ptimg, ListsBlackPixelsRowByRow) {
  ImagePtr img = MakeBilevel(20, 3, [](int x, int y) { return y == 1 && (x == 0 || x == 9 || x == 19); });
  Invert(img.get());
  Invert(img.get());  // fill bits were set and cleared: no phantom points
  PointRows points;
  ASSERT_EQ(img2ptimg(&points, img.get()), 0);
  EXPECT_EQ(points.width, 20);
  ASSERT_EQ(points.rows.size(), 3u);
  EXPECT_TRUE(points.rows[0].empty());
  EXPECT_EQ(points.rows[1], (std::vector<uint16_t>{0, 9, 19}));

  ImagePtr white = CreateImage(5, 5);
  EXPECT_EQ(img2ptimg(&points, white.get()), 1);
  ImagePtr grey = test::MakeGrey(2, 2, [](int, int) { return 0; });
  EXPECT_EQ(img2ptimg(&points, grey.get()), -1);
}

TEST(VertHistoAngle, ProjectsRowsAtZeroAndTiltedFramesOtherwise) {
  ImagePtr img = test::MakeNoise(40, 30, 3, 30);
  PointRows points;
  ASSERT_EQ(img2ptimg(&points, img.get()), 0);
  std::vector<int> bins;
  ASSERT_EQ(VertHistoAngle(points, 0, &bins), 30);
  EXPECT_EQ(bins, VertHisto(img.get()));
  const int n = VertHistoAngle(points, 10, &bins);
  EXPECT_EQ(n, int(40 * std::sin(10 * M_PI / 180) + 30 * std::cos(10 * M_PI / 180) + 0.5));
  long total = 0;
  for (int b : bins) total += b;
  EXPECT_LE(total, test::CountBlack(img.get()));
  EXPECT_GE(total, test::CountBlack(img.get()) * 95 / 100);  // only pixels on the far edges may fall out
}

// Long strokes (whose pixels the projection counts a stretch at a time) and scattered pixels,
// at small and large angles either way: every pixel lands in the bin its own position gives.
TEST(VertHistoAngle, EveryPixelLandsInTheBinOfItsOwnPosition) {
  ImagePtr img = MakeBilevel(700, 60, [](int x, int y) {
    return (y % 9 < 2 && x > 20 && x < 680) || (x * 37 + y * 11) % 23 == 0 || (y == 30 && x % 40 < 33);
  });
  PointRows points;
  ASSERT_EQ(img2ptimg(&points, img.get()), 0);
  for (double angle : {0.05, -0.05, 0.4, -0.7, 1.5, -3.0, 12.0}) {
    SCOPED_TRACE(angle);
    std::vector<int> bins;
    const int n = VertHistoAngle(points, angle, &bins);
    const double t = angle * M_PI / 180, c = std::cos(t), s = std::sin(t);
    std::vector<int> expected(size_t(n), 0);
    for (int y = 0; y < 60; ++y)
      for (uint16_t x : points.rows[size_t(y)]) {
        const int bin = int(n * 0.5 + c * (y - 60 * 0.5) - s * (x - 700 * 0.5));
        if (bin >= 0 && bin < n) ++expected[size_t(bin)];
      }
    EXPECT_EQ(bins, expected);
  }
}

TEST(Deskew, MeasuresTheAngleThatStraightensThePage) {
  struct Case {
    const char* what;
    int width, height;
    double turn;  // forward mapping, counterclockwise
  };
  const Case cases[] = {
      // A projection bin holds a line until it climbs one bin over its length: the angles a page
      // can tell apart shrink with its width (about 0.05 degree for 2400 pixels at half size).
      {"straight", 2400, 1000, 0.0},
      {"+2, measured at half size", 2400, 1000, 2.0},
      {"-2, measured at half size", 2400, 1000, -2.0},
      {"+1.5", 2400, 1000, 1.5},
      {"+2, small page at full size", 900, 600, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImagePtr page = LinesPage(c.width, c.height, 40);
    EngineImage turned;
    ASSERT_EQ(Rotate(&turned, page.get(), c.turn, 1), kImgOk);
    const double angle = Deskew(&turned);
    EXPECT_NEAR(angle, -c.turn, 0.1);

    // Turning by the measured angle makes the lines horizontal again.
    EngineImage straight;
    ASSERT_EQ(Rotate(&straight, &turned, angle, 1), kImgOk);
    const int cx = ImgGetWidth(&straight) / 2, cy = ImgGetHeight(&straight) / 2;
    int y0 = cy;
    while (y0 < ImgGetHeight(&straight) && !Px(&straight, cx, y0)) ++y0;  // the line below the centre
    EXPECT_NEAR(test::SlopeNear(&straight, cx, y0, 0.0), 0.0, 0.1) << "angle " << angle;
  }
}

TEST(Deskew, ALargePageIsMeasuredOnItsHalfSizeWhereAnyBlackPixelOfFourIsBlack) {
  // Odd width and height (the last column and row are left out), lines and specks; the half-size
  // page, made by reducing to grey and taking every block with a black pixel as black, is
  // small enough to be measured as it is, and must give the very same angle.
  for (const double turn : {0.0, 1.3, -0.6}) {
    SCOPED_TRACE(turn);
    ImagePtr lines = MakeBilevel(1901, 1201, [](int x, int y) {
      return (y % 37 < 2 && x > 150 && x < 1750) || (x * 31 + y * 17) % 211 == 0 || x == 1900 || y == 1200;
    });
    EngineImage page;
    ASSERT_EQ(Rotate(&page, lines.get(), turn, 1), kImgOk);
    EngineImage grey, half;
    ASSERT_EQ(ReduceHalf(&grey, &page), kImgOk);
    ASSERT_EQ(ThresholdImage(&half, &grey, 250), kImgOk);
    ASSERT_LE(ImgGetWidth(&half), 1000);
    EXPECT_EQ(Deskew(&page), Deskew(&half));
  }
}

TEST(Deskew, GreyPagesAreMeasuredOnTheirThresholdAt127) {
  ImagePtr lines = LinesPage(900, 600, 30);
  std::mt19937 rng(5);
  ImagePtr grey = test::MakeGrey(900, 600, [&](int x, int y) {
    return Px(lines.get(), x, y) ? int(rng() % 140) : 115 + int(rng() % 141);  // overlapping levels
  });
  EngineImage turned;
  ASSERT_EQ(Rotate(&turned, grey.get(), -2.0, 1), kImgOk);  // inverse mapping: counterclockwise
  EngineImage bw;
  ASSERT_EQ(ThresholdImage(&bw, &turned, 127), kImgOk);
  const double fromGrey = Deskew(&turned);
  EXPECT_EQ(fromGrey, Deskew(&bw));
  EXPECT_NEAR(fromGrey, -2.0, 0.15);
}

TEST(Deskew, WhitePagesAndOtherTypes) {
  ImagePtr white = CreateImage(1500, 1200);
  EXPECT_EQ(Deskew(white.get()), 0.0);
  EngineImage rgb;
  ImgInit(&rgb, 4, 4, kPixRgb24);
  test::MessageCapture messages;
  EXPECT_EQ(Deskew(&rgb), -1000.0);
  EXPECT_TRUE(messages.Contains("1 Deskew: Works only with BINARY or GRAY images"));
}

}  // namespace
}  // namespace vuvoze
