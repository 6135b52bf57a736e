// The score view's pictures against their reviewed golden images: the two-page fixture score
// in the page layout and in both strips (staves, heading, page number, page frame and shadow),
// and the window of the scanned score with its page above the score.

#include <gtest/gtest.h>

#include "common/golden_image.h"
#include "view/view_scenes.h"

namespace vuvoze::test {
namespace {

// The view's scenes are larger than glyph scenes, so beyond the shared share a scene may differ
// in only this many pixels: a page number or a frame's shadow missing is caught.
constexpr int kMostDifferentPixels = 12;

QImage Golden(const char* name) {
  return QImage(QString(VUVOZE_TEST_DATA_DIR "/golden/%1.png").arg(name)).convertToFormat(QImage::Format_RGB32);
}

TEST(ViewGoldens, EachLayoutShowsTheScoreAsReviewed) {
  for (const ViewScene& scene : ViewScenes()) {
    SCOPED_TRACE(scene.name);
    const QImage golden = Golden(scene.name);
    ASSERT_FALSE(golden.isNull());
    const QImage drawn = DrawViewScene(scene);
    ASSERT_EQ(drawn.size(), golden.size());
    const GoldenComparison c = CompareWithGolden(drawn, golden);
    EXPECT_GT(c.ink, 500);
    EXPECT_TRUE(c.Matches());
    EXPECT_LE(c.different, kMostDifferentPixels);
  }
}

TEST(ViewGoldens, APageWithoutItsNumberOrItsShadowIsCaught) {
  for (const ViewScene& base : ViewScenes()) {
    SCOPED_TRACE(base.name);
    ViewScene scene = base;
    scene.pageNumbers = false;
    scene.frameWidth = 1;
    const GoldenComparison c = CompareWithGolden(DrawViewScene(scene), Golden(base.name));
    EXPECT_GT(c.different, kMostDifferentPixels);
  }
}

TEST(ViewGoldens, TheSplitWindowShowsTheScannedPageAboveTheScore) {
  const QImage golden = Golden("split_view");
  ASSERT_FALSE(golden.isNull());
  const QImage drawn = DrawSplitScene();
  ASSERT_EQ(drawn.size(), golden.size());
  const GoldenComparison c = CompareWithGolden(drawn, golden);
  EXPECT_GT(c.ink, 500);
  EXPECT_TRUE(c.Matches());
  EXPECT_LE(c.different, kMostDifferentPixels);
  // One more mark on the scanned page is caught.
  EXPECT_GT(CompareWithGolden(DrawSplitScene(2), golden).different, kMostDifferentPixels);
}

}  // namespace
}  // namespace vuvoze::test
