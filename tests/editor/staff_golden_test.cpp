// The staff scene drawn now against its reviewed golden image: glyphs of every family on a
// staff, placed through the staff geometry and symbol metrics.

#include <gtest/gtest.h>

#include "common/golden_image.h"

#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "staff_scene.h"

namespace vuvoze::test {
namespace {

TEST(StaffGolden, SceneMatchesTheReviewedImage) {
  const QImage golden(QStringLiteral(VUVOZE_TEST_DATA_DIR "/golden/staff_glyphs.png"));
  ASSERT_FALSE(golden.isNull());
  const QImage scene = DrawStaffScene();
  ASSERT_FALSE(scene.isNull()) << "the music font is fetched by scripts/setup";
  ASSERT_EQ(scene.size(), golden.size());
  const GoldenComparison c = CompareWithGolden(scene, golden);
  EXPECT_GT(c.ink, 500);  // the golden shows the scene, not a blank page
  EXPECT_TRUE(c.MatchesEverywhere()) << c.different
                                     << " pixels differ; run editor_goldens to look at the scene as drawn now";
}

}  // namespace
}  // namespace vuvoze::test
