// The staff scene drawn now against its reviewed golden image: glyphs of every family on a
// staff, placed through the staff geometry and symbol metrics.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "staff_scene.h"

namespace vuvoze::test {
namespace {

// Font rasterisers differ a little between versions: a pixel counts as different only when a
// channel moves by more than kChannelTolerance, and a few such pixels are allowed.
constexpr int kChannelTolerance = 64;
constexpr double kDifferentShare = 0.005;

TEST(StaffGolden, SceneMatchesTheReviewedImage) {
  const QImage golden(QStringLiteral(VUVOZE_TEST_DATA_DIR "/golden/staff_glyphs.png"));
  ASSERT_FALSE(golden.isNull());
  const QImage scene = DrawStaffScene();
  ASSERT_FALSE(scene.isNull()) << "the music font is fetched by scripts/setup";
  ASSERT_EQ(scene.size(), golden.size());
  int different = 0, ink = 0;
  for (int y = 0; y < golden.height(); ++y)
    for (int x = 0; x < golden.width(); ++x) {
      const QColor a = scene.pixelColor(x, y), b = golden.pixelColor(x, y);
      const int delta =
          std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
      different += delta > kChannelTolerance;
      ink += b.lightness() < 128;
    }
  EXPECT_GT(ink, 500);  // the golden shows the scene, not a blank page
  EXPECT_LE(different, int(kDifferentShare * golden.width() * golden.height()))
      << different << " pixels differ; run editor_goldens to look at the scene as drawn now";
}

}  // namespace
}  // namespace vuvoze::test
