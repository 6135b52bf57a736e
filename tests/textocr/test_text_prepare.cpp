// The preparation of page images for text recognition: square pixels, a despeckled copy, the
// progress range and the areas handed to the text engine.
#include <gtest/gtest.h>

#include "images/image_ops.h"
#include "images/image_test_util.h"
#include "textocr/text_engine.h"
#include "textocr/text_prepare.h"

namespace vuvoze {
namespace {

using test::MakeBilevel;

// Records what the text engine was given.
class RecordingEngine : public ITextEngine {
 public:
  struct Call {
    std::string kind;
    int width, height, xdpi, ydpi, stretched;
    long black;
    // Kept to compare addresses only: it tells whether the engine got the caller's image or a
    // copy, and the tests never read through it after the call.
    const EngineImage* image;
    // Both are -1 for a whole-page call, which carries no progress range.
    int start, end;
  };
  std::vector<Call> calls;
  void RecognizePageText(EngineImage& page) override { Record("page", page, -1, -1); }
  void FindSkewing(EngineImage& zone, int start, int end) override { Record("zone", zone, start, end); }

 private:
  // Measures the image while the engine holds it, so the checks made later do not depend on a
  // prepared copy still existing.
  void Record(const char* kind, EngineImage& img, int start, int end) {
    calls.push_back({kind, ImgGetWidth(&img), ImgGetHeight(&img), ImgGetXDpi(&img), ImgGetYDpi(&img), img.stretched,
                     test::CountBlack(&img), &img, start, end});
  }
};

class TextPreparation : public testing::Test {
 protected:
  RecordingEngine engine;

  ImagePtr Page(int xdpi, int ydpi) {
    // 27 black pixels: a row of 26 (x from 4 to 29) at y 10, and a lone speck at (5, 5) for the
    // despeckling to take out.
    ImagePtr img = MakeBilevel(30, 20, [](int x, int y) { return (x == 5 && y == 5) || (y == 10 && x > 3); });
    ImgSetXDpi(img.get(), xdpi);
    ImgSetYDpi(img.get(), ydpi);
    // The origin and angle start away from zero so that their reset by the preparation shows.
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
  // The coarser direction is stretched to the finer one: at 200 x 100 dpi the 20 rows become 20 x
  // 200 / 100 = 40, and both resolutions read 200.
  const Case cases[] = {{200, 100, 30, 40, 1, 200}, {100, 200, 60, 20, 1, 200}, {300, 300, 30, 20, 0, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xdpi << "x" << c.ydpi);
    // The engine is shared by all the cases, so the calls of the one before must go.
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
    // Doubling one direction doubles the ink, 27 to 54, while the caller's image keeps its own
    // count.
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
  // Without a range given, the area call reports progress over the full 0 to 100.
  EXPECT_EQ(RecognizeTextImageArea(img.get(), 0, engine), 0);
  ASSERT_EQ(engine.calls.size(), 2u);
  EXPECT_EQ(engine.calls[1].start, 0);
  EXPECT_EQ(engine.calls[1].end, 100);
}

TEST_F(TextPreparation, AnEmptyRecordNeverReachesTheEngine) {
  EngineImage empty;
  EXPECT_EQ(RecognizeTextImage(&empty, 1, engine), 0);
  EXPECT_EQ(RecognizeTextImageArea(&empty, 0, engine), 0);
  // A null image also returns 0, as a successful reading does, so only the empty call list shows
  // that nothing was read.
  EXPECT_EQ(RecognizeTextImage(nullptr, 0, engine), 0);
  EXPECT_TRUE(engine.calls.empty());
}

}  // namespace
}  // namespace vuvoze
