// Connected components: 8-connectivity, raster order of the shapes, merges keeping the smaller
// index, grey images, the shape table's limit.
#include <gtest/gtest.h>

#include "images/image_ops.h"
#include "textocr/components.h"
#include "textocr/textocr_test_util.h"

namespace vuvoze::textocr {
namespace {

using test::ImageFromRows;
using test::Rows;

struct Found {
  int left, top, right, bottom, points;
  bool operator==(const Found&) const = default;
};
std::vector<Found> Shapes(const ShapeList* list) {
  std::vector<Found> out;
  for (int i = 0; i < list->count; ++i) {
    const Shape* s = list->items[i];
    out.push_back({s->left, s->top, s->right, s->bottom, s->pointCount});
  }
  return out;
}

TEST(Blobify, FindsEightConnectedShapesInRasterOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<Found> shapes;
  };
  const Case cases[] = {
      {"empty", {"....", "...."}, {}},
      {"diagonals touch", {"#..#", ".##.", "....", "#..."}, {{0, 0, 3, 1, 4}, {0, 3, 0, 3, 1}}},
      {"anti-diagonal", {".#", "#."}, {{0, 0, 1, 1, 2}}},
      // A U whose arms meet only at the bottom: one shape, first found at the left arm.
      {"U", {"#...#", "#...#", "#####"}, {{0, 0, 4, 2, 9}}},
      // Ordered by the topmost then leftmost pixel, not by size or x.
      {"order", {"....#", "##...", "##..#"}, {{4, 0, 4, 0, 1}, {0, 1, 1, 2, 4}, {4, 2, 4, 2, 1}}},
      {"one column", {"#", "#", ".", "#"}, {{0, 0, 0, 1, 2}, {0, 3, 0, 3, 1}}},
      {"one row", {"##.#"}, {{0, 0, 1, 0, 2}, {3, 0, 3, 0, 1}}},
      // The right edge joins with its left and upper neighbours.
      {"right edge", {"..#", ".#.", "..#"}, {{1, 0, 2, 2, 3}}},
      // A spiral that merges two provisional shapes several times.
      {"spiral", {"#####", "#...#", "#.#.#", "#.###"}, {{0, 0, 4, 3, 14}}},
  };
  for (const Case& c : cases) {
    ImagePtr img = ImageFromRows(c.rows);
    ShapeListPtr list(Blobify(img.get()));
    ASSERT_NE(list, nullptr) << c.name;
    EXPECT_EQ(Shapes(list.get()), c.shapes) << c.name;
    for (int i = 0; i < list->count; ++i) {
      const Shape* s = list->items[i];
      EXPECT_EQ(s->refCount, 1);
      EXPECT_EQ(s->pointCapacity, s->pointCount);
      EXPECT_EQ(s->image, nullptr);
    }
  }
}

TEST(Blobify, TheMergedShapeKeepsTheLeftArmsIndexAndEveryPoint) {
  // Two arms meet under a third shape found between them: the right arm is merged into the
  // left one; the middle shape keeps its place in the order.
  ImagePtr img = ImageFromRows({"#.#.#", "#...#", "#####"});
  ShapeListPtr list(Blobify(img.get()));
  ASSERT_EQ(list->count, 2);
  EXPECT_EQ(Shapes(list.get())[0], (Found{0, 0, 4, 2, 9}));
  EXPECT_EQ(Shapes(list.get())[1], (Found{2, 0, 2, 0, 1}));
  EXPECT_EQ(Rows(GetShapeImg(list->items[0])), std::vector<std::string>({"#...#", "#...#", "#####"}));
}

TEST(Blobify, GreyImagesAreBlackBelow127AndOtherTypesAreRefused) {
  ImagePtr grey = NewImage();
  ASSERT_EQ(ImgInit(grey.get(), 1, 3, kPixGrey8), kImgOk);
  uint8_t* row = ImgGetRow(grey.get(), 0);
  row[0] = 126;
  row[1] = 127;
  row[2] = 0;
  ShapeListPtr list(Blobify(grey.get()));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Shapes(list.get()), (std::vector<Found>{{0, 0, 0, 0, 1}, {2, 0, 2, 0, 1}}));

  ImagePtr colour = NewImage();
  ASSERT_EQ(ImgInit(colour.get(), 2, 2, kPixRgb24), kImgOk);
  EXPECT_EQ(Blobify(colour.get()), nullptr);
  EXPECT_EQ(Blobify(nullptr), nullptr);
}

TEST(Blobify, ATableFullOfShapesEndsTheScanWithTheShapesFound) {
  // 8 x 8 pixels hold at most 16 shapes; a dot on every second pixel of every second row
  // makes 16, and a 17th in the last row is never found.
  std::vector<std::string> rows(8, "........");
  for (int y = 0; y < 8; y += 2)
    for (int x = 0; x < 8; x += 2) rows[size_t(y)][size_t(x)] = '#';
  rows[7][7] = '#';
  ImagePtr img = ImageFromRows(rows);
  ShapeListPtr list(Blobify(img.get()));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 16);
  EXPECT_EQ(list->items[15]->top, 6);
}

}  // namespace
}  // namespace vuvoze::textocr
