// Character grids: the four ways of resampling a shape's image into the classifier's grid,
// and the slant test of a word.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "images/image_ops.h"
#include "textocr/char_grid.h"
#include "textocr/textocr_test_util.h"

namespace vuvoze::textocr {
namespace {

using test::ImageFromRows;
using test::ImageWithRects;

std::vector<double> Grid(int aspectClass, const EngineImage* img) {
  std::vector<double> grid(kMaxGridCells, -1.0);
  EXPECT_EQ(ImgToLum(aspectClass, img, grid.data()), 0);
  const GridSize g = kGridSizes[size_t(aspectClass)];
  grid.resize(size_t(g.width * g.height));
  return grid;
}

TEST(CharGrid, AnImageOfTheGridsSizeIsCopied) {
  std::vector<std::string> rows(10, "......");
  rows[0] = "#.....";
  rows[9] = ".....#";
  rows[4] = "..##..";
  const std::vector<double> grid = Grid(0, ImageFromRows(rows).get());
  for (int i = 0; i < 60; ++i) {
    const bool black = rows[size_t(i / 6)][size_t(i % 6)] == '#';
    EXPECT_EQ(grid[size_t(i)], black ? 1.0 : 0.0) << i;
  }
}

TEST(CharGrid, NarrowImagesAreResampledByExactArea) {
  // One black column of ten rows for a 6 x 10 grid: each cell holds a sixth of the pixel.
  std::vector<double> grid = Grid(0, ImageFromRows(std::vector<std::string>(10, "#")).get());
  for (double v : grid) EXPECT_NEAR(v, 1.0, 1e-12);  // 1 px wide: every cell lies in the pixel
  // Nine pixels wide (less than twice six and no multiple of it), two columns black: cells
  // are 1.5 pixels wide, so cell 0 is black, cell 1 black over 0.5 of its 1.5 pixels.
  std::vector<std::string> rows(10, "##.......");
  grid = Grid(0, ImageFromRows(rows).get());
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(grid[size_t(6 * i)], 1.0, 1e-12);
    EXPECT_NEAR(grid[size_t(6 * i + 1)], 1.0 / 3, 1e-12);
    EXPECT_NEAR(grid[size_t(6 * i + 2)], 0.0, 1e-12);
  }
}

TEST(CharGrid, ImagesOfTwiceTheGridAreHalvedThroughTheTable) {
  // 16 x 16 for the 8 x 8 grid: blocks with 1, 2 and 3 black pixels of 4.
  std::vector<std::string> rows(16, std::string(16, '.'));
  rows[0][0] = '#';                                                 // block (0, 0): one
  rows[0][2] = rows[1][3] = '#';                                    // block (1, 0): two
  rows[2][0] = rows[2][1] = rows[3][1] = '#';                       // block (0, 1): three
  rows[14][14] = rows[14][15] = rows[15][14] = rows[15][15] = '#';  // block (7, 7): four
  const std::vector<double> grid = Grid(2, ImageFromRows(rows).get());
  EXPECT_NEAR(grid[0], 64.0 / 255, 1e-12);
  EXPECT_NEAR(grid[1], 128.0 / 255, 1e-12);
  EXPECT_NEAR(grid[8], 192.0 / 255, 1e-12);
  EXPECT_NEAR(grid[63], 1.0, 1e-12);
  EXPECT_NEAR(grid[2], 0.0, 1e-12);
}

TEST(CharGrid, LargeImagesAreBlockAveraged) {
  // 18 x 30 for the 6 x 10 grid: 3 x 3 blocks; one block with 2 black pixels of 9.
  ImagePtr img = ImageWithRects(18, 30, {{0, 0, 3, 30}, {3, 3, 5, 4}});
  const std::vector<double> grid = Grid(0, img.get());
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(grid[size_t(6 * i)], 1.0, 1e-12);
  // (255 x 7 white) / 9 = 198 -> (255 - 198) / 255.
  EXPECT_NEAR(grid[7], (255.0 - 198) / 255, 1e-12);
  EXPECT_NEAR(grid[8], 0.0, 1e-12);
}

// Vertical strokes two pixels wide, each row shifted right by `shear` pixels per row.
ImagePtr Strokes(double shear) {
  const int h = 40, strokes = 6, spacing = 9;
  std::vector<test::Rect> rects;
  for (int y = 0; y < h; ++y) {
    const int shift = int(std::lround((h - 1 - y) * shear));  // the top leans right
    for (int k = 0; k < strokes; ++k) rects.push_back({k * spacing + shift, y, k * spacing + shift + 2, y + 1});
  }
  return ImageWithRects(strokes * spacing + int(h * shear) + 2, h, rects);
}

TEST(CharGrid, WordsLeanWhenASheerMakesThemSharper) {
  EXPECT_EQ(IsWordSlanted(Strokes(0.0).get()), 0);
  EXPECT_EQ(IsWordSlanted(Strokes(0.25).get()), 1);
  EXPECT_EQ(IsWordSlanted(Strokes(0.2).get()), 1);
  ImagePtr upright = Strokes(0.0);
  EXPECT_GT(SlantSharpness(upright.get(), 0.0), SlantSharpness(upright.get(), kSlantShearMedium));
  ImagePtr grey = NewImage();
  ASSERT_EQ(ImgInit(grey.get(), 4, 4, kPixGrey8), kImgOk);
  EXPECT_EQ(IsWordSlanted(grey.get()), -1);
}

TEST(CharGrid, SlantSharpnessIsTheFullestHalfOfTheShearedColumns) {
  // Row i moves right by trunc(shear i + 0.5); a thousand times the sum of the width / 2
  // fullest columns, over width / 2 + 0.1.
  struct Case {
    std::vector<std::string> rows;
    double shear;
    int sharpness;
  };
  const std::vector<std::string> fallingStep = {"##....", ".##...", "..##..", "...##."};
  const std::vector<std::string> risingStep = {"...##", "..##.", ".##..", "##..."};
  const Case cases[] = {
      {fallingStep, 0.0, 1935},                       // columns 1 2 2 2 1 0: 6000.1 / 3.1
      {fallingStep, kSlantShearLight, 1612},          // shifts 0 0 0 1: columns 1 2 2 1 1 1 0
      {fallingStep, kSlantShearMedium, 1612},         // shifts 0 0 1 1: columns 1 2 1 1 2 1 0
      {risingStep, 0.0, 1904},                        // columns 1 2 2 2 1: 4000.1 / 2.1
      {risingStep, kSlantShearStrong, 2857},          // shifts 0 0 1 1: columns 0 1 3 3 1 0
      {{"#####", "#####"}, kSlantShearStrong, 1904},  // shifts 0 0: two full columns of 2
  };
  for (const Case& c : cases) {
    ImagePtr img = ImageFromRows(c.rows);
    EXPECT_EQ(SlantSharpness(img.get(), c.shear), c.sharpness) << testing::PrintToString(c.rows) << " " << c.shear;
  }
  EXPECT_EQ(IsWordSlanted(ImageFromRows(fallingStep).get()), 0);
  EXPECT_EQ(IsWordSlanted(ImageFromRows(risingStep).get()), 1);
}

}  // namespace
}  // namespace vuvoze::textocr
