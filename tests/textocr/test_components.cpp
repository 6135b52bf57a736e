// Connected components: 8-connectivity, raster order of the shapes, merges keeping the smaller
// index, grey images, the shape table's limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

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

// The components by flood fill, in the raster order of their first pixel: what one pass has
// to agree with, whatever it keeps of the rows it has passed.
std::vector<Found> FloodFilled(const std::vector<std::string>& rows) {
  const int h = int(rows.size()), w = int(rows[0].size());
  std::vector<std::vector<bool>> seen(size_t(h), std::vector<bool>(size_t(w), false));
  std::vector<Found> out;
  for (int y0 = 0; y0 < h; ++y0)
    for (int x0 = 0; x0 < w; ++x0) {
      if (rows[size_t(y0)][size_t(x0)] != '#' || seen[size_t(y0)][size_t(x0)]) continue;
      Found f{x0, y0, x0, y0, 0};
      std::vector<std::pair<int, int>> todo{{x0, y0}};
      seen[size_t(y0)][size_t(x0)] = true;
      while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        ++f.points;
        f = {std::min(f.left, x), std::min(f.top, y), std::max(f.right, x), std::max(f.bottom, y), f.points};
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || rows[size_t(ny)][size_t(nx)] != '#' ||
                seen[size_t(ny)][size_t(nx)])
              continue;
            seen[size_t(ny)][size_t(nx)] = true;
            todo.push_back({nx, ny});
          }
      }
      out.push_back(f);
    }
  return out;
}

TEST(Blobify, ShapesThatMeetFarBelowWhereTheyStartedAreOneShape) {
  // Arms that run down many rows apart and meet at the bottom (a comb, and a U inside a U), then
  // carry on below the meeting: the merge happens long after the arms' first rows were passed,
  // and what follows the meeting must still join the merged shape. Random pictures of every
  // density add merges of every kind.
  std::vector<std::vector<std::string>> pictures = {
      {"#.#.#.#", "#.#.#.#", "#.#.#.#", "#.#.#.#", "#######", "...#...", "...#...", "..#.#..", ".#...#."},
      {"#.....#", "#.###.#", "#.#.#.#", "#.#.#.#", "#.#.#.#", "#.#.#.#", "#.....#", "#######", "#......"},
      {"#......", ".#....#", "..#..#.", "...##..", "....#..", "....#..", "...#...", "..#....", "#.....#"},
  };
  std::mt19937 random(37);
  for (const double density : {0.1, 0.3, 0.45, 0.6}) {
    std::bernoulli_distribution black(density);
    for (int n = 0; n < 6; ++n) {
      std::vector<std::string> rows(size_t(5 + n * 7), std::string(size_t(3 + n * 9), '.'));
      for (std::string& row : rows)
        for (char& c : row) c = black(random) ? '#' : '.';
      pictures.push_back(rows);
    }
  }
  for (const std::vector<std::string>& rows : pictures) {
    ImagePtr img = ImageFromRows(rows);
    ShapeListPtr list(Blobify(img.get()));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Shapes(list.get()), FloodFilled(rows)) << testing::PrintToString(rows);
  }
}

// The points of each shape in the order a pass that visits the pixels one at a time gives
// them: a pixel joins the smallest label among its visited neighbours, and another label
// there is merged into it, its points appended. Later steps see the points in this order.
using PointList = std::vector<std::pair<int, int>>;

std::vector<PointList> PixelByPixel(const std::vector<std::string>& rows) {
  const int h = int(rows.size()), w = int(rows[0].size());
  std::vector<std::vector<int>> label(size_t(h), std::vector<int>(size_t(w), -1));
  std::vector<PointList> shapes;
  std::vector<bool> live;
  auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w ? -1 : label[size_t(y)][size_t(x)]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (rows[size_t(y)][size_t(x)] != '#') continue;
      std::vector<int> near;
      for (int l : {at(x - 1, y), at(x - 1, y - 1), at(x, y - 1), at(x + 1, y - 1)})
        if (l >= 0) near.push_back(l);
      if (near.empty()) {
        label[size_t(y)][size_t(x)] = int(shapes.size());
        shapes.push_back({{x, y}});
        live.push_back(true);
        continue;
      }
      const int v = *std::min_element(near.begin(), near.end());
      for (int other : near) {
        if (other == v) continue;
        for (const auto& [px, py] : shapes[size_t(other)]) label[size_t(py)][size_t(px)] = v;
        shapes[size_t(v)].insert(shapes[size_t(v)].end(), shapes[size_t(other)].begin(), shapes[size_t(other)].end());
        shapes[size_t(other)].clear();
        live[size_t(other)] = false;
        break;
      }
      label[size_t(y)][size_t(x)] = v;
      shapes[size_t(v)].push_back({x, y});
    }
  std::vector<PointList> out;
  for (size_t i = 0; i < shapes.size(); ++i)
    if (live[i]) out.push_back(shapes[i]);
  return out;
}

std::vector<PointList> PointsOf(const ShapeList* list) {
  std::vector<PointList> out;
  for (int i = 0; i < list->count; ++i) {
    const Shape* s = list->items[i];
    PointList& points = out.emplace_back();
    for (int k = 0; k < s->pointCount; ++k) points.emplace_back(s->points[k].x, s->points[k].y);
  }
  return out;
}

TEST(Blobify, LongRunsKeepThePointsInTheOrderOfAPixelByPixelPass) {
  // Black runs are taken a stretch at a time; where a shape above-right meets a run part way
  // along, the merge must happen at that pixel, as it would one pixel at a time. Staff-like
  // lines under stems and heads, a line whose shapes merge into it from above and below (a
  // shape with more points than two rows have pixels), runs to the right edge of a width that
  // is no multiple of 8, and random pictures of long runs.
  std::vector<std::vector<std::string>> pictures = {
      {"..#...#....#..", ".#...##...#...", "##############", "..............", "##############"},
      {"#.#.#.#.#.#.#.#.#.#", "###################", "#.#.#.#.#.#.#.#.#.#", "###################"},
      {"....#####", "###.....#", "..#######", "#.......#", "#########"},
      {".........#", "#########.", "..........", "##########"},
  };
  std::mt19937 random(11);
  for (const int width : {13, 40, 67}) {
    std::bernoulli_distribution starts(0.15), carries(0.85);
    for (int n = 0; n < 8; ++n) {
      std::vector<std::string> rows(size_t(4 + n * 3), std::string(size_t(width), '.'));
      for (std::string& row : rows) {
        bool black = false;
        for (char& c : row) {
          black = black ? carries(random) : starts(random);
          c = black ? '#' : '.';
        }
      }
      pictures.push_back(rows);
    }
  }
  for (const std::vector<std::string>& rows : pictures) {
    ImagePtr img = ImageFromRows(rows);
    ShapeListPtr list(Blobify(img.get()));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(PointsOf(list.get()), PixelByPixel(rows)) << testing::PrintToString(rows);
    EXPECT_EQ(Shapes(list.get()), FloodFilled(rows)) << testing::PrintToString(rows);
  }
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
