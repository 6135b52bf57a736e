// Skew detection and the preparation of images for text recognition.
#include <gtest/gtest.h>

#include <random>

#include "images/deskew.h"
#include "images/image_ops.h"
#include "images/image_test_util.h"
#include "images/rotate.h"
#include "images/text_prepare.h"
#include "textocr/text_engine.h"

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

// Records what the text engine was given.
class RecordingEngine : public ITextEngine {
 public:
  struct Call {
    std::string kind;
    int width, height, xdpi, ydpi, stretched;
    long black;
    const EngineImage* image;
    int start, end;
  };
  std::vector<Call> calls;
  void RecognizePageText(EngineImage& page) override { Record("page", page, -1, -1); }
  void FindSkewing(EngineImage& zone, int start, int end) override { Record("zone", zone, start, end); }

 private:
  void Record(const char* kind, EngineImage& img, int start, int end) {
    calls.push_back({kind, ImgGetWidth(&img), ImgGetHeight(&img), ImgGetXDpi(&img), ImgGetYDpi(&img), img.stretched,
                     test::CountBlack(&img), &img, start, end});
  }
};

class TextPreparation : public testing::Test {
 protected:
  RecordingEngine engine;

  ImagePtr Page(int xdpi, int ydpi) {
    ImagePtr img = MakeBilevel(30, 20, [](int x, int y) { return (x == 5 && y == 5) || (y == 10 && x > 3); });
    ImgSetXDpi(img.get(), xdpi);
    ImgSetYDpi(img.get(), ydpi);
    img->originX = 7;
    img->angle = 0.3;
    return img;
  }
};

TEST_F(TextPreparation, BringsPagesToSquarePixels) {
  struct Case {
    int xdpi, ydpi;
    int width, height, stretched, dpi;
  };
  const Case cases[] = {{200, 100, 30, 40, 1, 200}, {100, 200, 60, 20, 1, 200}, {300, 300, 30, 20, 0, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xdpi << "x" << c.ydpi);
    engine.calls.clear();
    ImagePtr img = Page(c.xdpi, c.ydpi);
    EXPECT_EQ(RecognizeTextImage(img.get(), 0, engine), 0);
    ASSERT_EQ(engine.calls.size(), 1u);
    const RecordingEngine::Call& call = engine.calls[0];
    EXPECT_EQ(call.kind, "page");
    EXPECT_EQ(call.width, c.width);
    EXPECT_EQ(call.height, c.height);
    EXPECT_EQ(call.stretched, c.stretched);
    EXPECT_EQ(call.xdpi, c.dpi);
    EXPECT_EQ(call.ydpi, c.dpi);
    EXPECT_EQ(call.black, test::CountBlack(img.get()) * (c.stretched ? 2 : 1));
    EXPECT_EQ(img->originX, 0.0);  // the transform is reset
    EXPECT_EQ(img->angle, 0.0);
    if (!c.stretched) {
      EXPECT_EQ(call.image, img.get());  // read in place
    }
  }
}

TEST_F(TextPreparation, DespecklesACopyAndPassesTheProgressRange) {
  ImagePtr img = Page(300, 300);
  const long black = test::CountBlack(img.get());
  EXPECT_EQ(RecognizeTextImageEx(img.get(), 1, 20, 60, engine), 0);
  ASSERT_EQ(engine.calls.size(), 1u);
  EXPECT_EQ(engine.calls[0].kind, "zone");
  EXPECT_EQ(engine.calls[0].start, 20);
  EXPECT_EQ(engine.calls[0].end, 60);
  EXPECT_NE(engine.calls[0].image, img.get());
  EXPECT_LT(engine.calls[0].black, black);  // the speck at (5, 5) went, in the copy only
  EXPECT_EQ(test::CountBlack(img.get()), black);
  EXPECT_EQ(RecognizeTextImageArea(img.get(), 0, engine), 0);
  ASSERT_EQ(engine.calls.size(), 2u);
  EXPECT_EQ(engine.calls[1].start, 0);
  EXPECT_EQ(engine.calls[1].end, 100);
}

TEST_F(TextPreparation, AnEmptyRecordNeverReachesTheEngine) {
  EngineImage empty;
  EXPECT_EQ(RecognizeTextImage(&empty, 1, engine), 0);
  EXPECT_EQ(RecognizeTextImageArea(&empty, 0, engine), 0);
  EXPECT_EQ(RecognizeTextImage(nullptr, 0, engine), 0);
  EXPECT_TRUE(engine.calls.empty());
}

}  // namespace
}  // namespace vuvoze
