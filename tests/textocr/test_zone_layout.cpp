// Zone layout: the row test of paragraphs, tile and zone images, purging, merging and reading
// order of blocks, and the layout of rendered pages of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <string>
#include <vector>

#include "images/image_ops.h"
#include "textocr/components.h"
#include "textocr/page_reading.h"
#include "textocr/rendered_pages.h"
#include "textocr/textocr_test_util.h"
#include "textocr/zone_layout.h"

namespace vuvoze::textocr {
namespace {

using test::ImageWithRects;
using test::Rect;
using test::RectShape;
using test::RenderedPage;
using test::Rows;

TEST(ZoneLayout, TextRowsAreCountedFromTheRowHistogram) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> runs;  // (rows, black pixels per row), top to bottom
    int lines, gap;
  };
  const Case cases[] = {
      {"two lines", {{5, 0}, {20, 150}, {30, 3}, {20, 150}, {9, 0}}, 2, 30},
      {"the largest gap between counted lines", {{20, 150}, {10, 0}, {20, 150}, {40, 0}, {20, 150}}, 3, 40},
      {"margins do not count", {{200, 0}, {20, 150}, {200, 0}}, 1, 0},
      // The gap is a run of light rows: dark rows that make no line break it.
      {"eight dark rows make a line, seven do not", {{8, 150}, {5, 0}, {7, 150}, {6, 0}, {8, 150}}, 2, 6},
      {"a pale run is no line", {{20, 99}, {10, 0}, {20, 100}}, 1, 0},
      {"a run of 64 dark rows is no text", {{20, 150}, {10, 0}, {64, 150}}, 0, 10},
  };
  for (const Case& c : cases) {
    std::vector<int> rows;
    for (auto [n, black] : c.runs) rows.insert(rows.end(), size_t(n), black);
    int gap = -1;
    EXPECT_EQ(CountTextRows(rows.data(), int(rows.size()), &gap), c.lines) << c.name;
    if (c.lines > 0) {
      EXPECT_EQ(gap, c.gap) << c.name;
    }
  }
}

TEST(ZoneLayout, ParagraphsPicturesAndTheRest) {
  EXPECT_EQ(ParagraphTest(RenderedPage("one-column").image.get()), 0);
  EXPECT_EQ(ParagraphTest(ImageWithRects(100, 100, {{0, 0, 100, 90}}).get()), 1);
  EXPECT_EQ(ParagraphTest(ImageWithRects(100, 100, {{0, 0, 100, 70}}).get()), 2);
}

TEST(ZoneLayout, TileAndZoneImages) {
  ImagePtr page = ImageWithRects(50, 30, {{0, 0, 1, 1}, {49, 29, 50, 30}, {30, 2, 32, 4}});
  EngineImage tiles;
  ASSERT_EQ(BuildTileImage(&tiles, page.get(), 24, 24), 0);
  EXPECT_EQ(Rows(&tiles), std::vector<std::string>({"##.", "..#"}));

  // A block of the tiles (1, 1) and (2, 0) of 10 pixels cut out: its box holds tile (1, 0) too,
  // whose ink stays out; the zone's transform puts the pixels back in their place.
  ImagePtr src = ImageWithRects(60, 30, {{1, 1, 3, 3}, {12, 12, 14, 14}, {25, 5, 27, 7}, {15, 3, 16, 4}});
  ShapePtr block(NewShape());
  PushPoint(block.get(), 1, 1);
  PushPoint(block.get(), 2, 0);
  EngineImage zone;
  ASSERT_EQ(BuildZoneImage(&zone, src.get(), block.get(), 10, 10), 0);
  EXPECT_EQ(ImgGetWidth(&zone), 20);
  EXPECT_EQ(ImgGetHeight(&zone), 20);
  const std::vector<std::string> rows = Rows(&zone);
  EXPECT_EQ(rows[12].substr(0, 5), "..##.");  // (12, 12) of the page
  EXPECT_EQ(rows[5].substr(14, 4), ".##.");   // (25, 5)
  EXPECT_EQ(rows[3], std::string(20, '.'));   // (15, 3) lies in tile (1, 0), not in the block
  const PageBox box = MapBoxToPage(zone, 2, 12, 3, 13);
  EXPECT_EQ(box.left, 12);
  EXPECT_EQ(box.top, 12);
}

TEST(ZoneLayout, AZoneHoldsThePixelsOfItsBlocksTilesAndNoOthers) {
  // Tiles of 7 pixels (no whole bytes), listed out of order, side by side and apart, two of
  // them cut off by the page's right and bottom edges: every pixel of the zone is the page's
  // pixel when its tile is the block's, white otherwise.
  const int w = 61, h = 33, tw = 7, th = 7;
  std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x * 7 + y * 13) % 5 < 2) rows[size_t(y)][size_t(x)] = '#';
  ImagePtr page = test::ImageFromRows(rows);
  const std::vector<std::pair<int, int>> tiles = {{5, 1}, {3, 1}, {4, 1}, {8, 4}, {1, 2}, {8, 1}, {7, 1}, {2, 4}};
  ShapePtr block(NewShape());
  for (auto [x, y] : tiles) PushPoint(block.get(), x, y);
  EngineImage zone;
  ASSERT_EQ(BuildZoneImage(&zone, page.get(), block.get(), tw, th), 0);
  ASSERT_EQ(ImgGetWidth(&zone), 8 * tw);
  ASSERT_EQ(ImgGetHeight(&zone), 4 * th);
  const std::vector<std::string> got = Rows(&zone);
  for (int y = 0; y < 4 * th; ++y)
    for (int x = 0; x < 8 * tw; ++x) {
      const int px = x + tw, py = y + th;  // the block's box starts at tile (1, 1)
      const bool inBlock =
          std::find(tiles.begin(), tiles.end(), std::pair{px / tw, py / th}) != tiles.end() && px < w && py < h;
      const char expected = inBlock ? rows[size_t(py)][size_t(px)] : '.';
      ASSERT_EQ(got[size_t(y)][size_t(x)], expected) << x << "," << y;
    }
}

TEST(ZoneLayout, BarsAndSparseBlocksArePurged) {
  struct Case {
    const char* name;
    Rect tiles;  // [x0, x1) x [y0, y1) in tiles, filled
    int ink;     // pixels of ink in each tile (a square in its corner)
    bool kept;
  };
  const Case cases[] = {
      {"a bar 12 tiles high and 1 wide", {0, 0, 1, 12}, 100, false},
      {"10 high and 1 wide is no bar", {0, 0, 1, 10}, 100, true},
      {"a compact block", {0, 0, 6, 4}, 4, true},
      {"a sparse rule", {0, 0, 12, 1}, 4, false},
      {"a dense rule", {0, 0, 12, 1}, 100, true},
  };
  for (const Case& c : cases) {
    std::vector<Rect> rects;
    for (int ty = c.tiles.y0; ty < c.tiles.y1; ++ty) {
      for (int tx = c.tiles.x0; tx < c.tiles.x1; ++tx) {
        const int side = c.ink >= 100 ? 20 : 2;
        rects.push_back({tx * 20, ty * 20, tx * 20 + side, ty * 20 + side});
      }
    }
    ImagePtr img = ImageWithRects(300, 300, rects);
    ShapeListPtr blocks(NewShapeList());
    Shape* block = NewShape();
    for (int ty = c.tiles.y0; ty < c.tiles.y1; ++ty)
      for (int tx = c.tiles.x0; tx < c.tiles.x1; ++tx) PushPoint(block, tx, ty);
    PushShape(blocks.get(), block);
    PurgeZones(blocks.get(), img.get(), 20, 20);
    EXPECT_EQ(blocks->count, c.kept ? 1 : 0) << c.name;
  }
}

TEST(ZoneLayout, BlocksThatBelongTogetherAreMerged) {
  struct Case {
    const char* name;
    Rect a, b;  // inclusive tile boxes
    int merged;
  };
  const Case cases[] = {
      {"short blocks on one line 4 tiles apart", {0, 0, 5, 1}, {9, 0, 14, 1}, 1},
      {"5 tiles apart", {0, 0, 5, 1}, {10, 0, 15, 1}, 2},
      {"tall wide blocks side by side", {0, 0, 30, 20}, {33, 0, 60, 20}, 2},
      {"a note inside a block's reach", {10, 10, 40, 30}, {42, 32, 43, 33}, 1},
      {"overlapping both ways", {0, 0, 10, 10}, {5, 3, 20, 12}, 1},
      {"one above the other", {0, 0, 30, 5}, {0, 12, 30, 20}, 2},
  };
  for (const Case& c : cases) {
    ShapeListPtr blocks(NewShapeList());
    PushShape(blocks.get(), RectShape(c.a.x0, c.a.y0, c.a.x1, c.a.y1));
    PushShape(blocks.get(), RectShape(c.b.x0, c.b.y0, c.b.x1, c.b.y1));
    MergeZones(blocks.get(), 24, 24, 2400);
    EXPECT_EQ(blocks->count, c.merged) << c.name;
  }
}

TEST(ZoneLayout, BlocksAreReadTopDownAndColumnByColumn) {
  // A title, two columns of two blocks, and a footer across; given in a scrambled order.
  const std::vector<Rect> boxes = {
      {35, 30, 60, 40},  // right column, lower
      {0, 50, 60, 52},   // footer
      {0, 10, 25, 20},   // left column, upper
      {5, 0, 55, 3},     // title
      {35, 10, 60, 20},  // right column, upper
      {0, 24, 25, 40},   // left column, lower
  };
  ShapeListPtr blocks(NewShapeList());
  for (const Rect& r : boxes) PushShape(blocks.get(), RectShape(r.x0, r.y0, r.x1, r.y1));
  std::vector<bool> used(boxes.size(), false);
  std::vector<int> order;
  const Shape* previous = nullptr;
  for (size_t k = 0; k < boxes.size(); ++k) {
    const int i = NextZoneInOrder(blocks.get(), previous, used);
    order.push_back(i);
    previous = blocks->items[i];
  }
  EXPECT_EQ(order, std::vector<int>({3, 2, 5, 4, 0, 1}));
  EXPECT_EQ(NextZoneInOrder(blocks.get(), previous, used), -1);
}

TEST(ZoneLayout, ZonesAreSplitOnlyWhileTheyAreLargeAndNotParagraphs) {
  // Squares in a grid of 23-pixel tiles, one in every sixth tile (too far apart to merge):
  // 26 of them are too many blocks for a zone laid out again, 25 are split into zones.
  auto grid = [](int count, int height) {
    std::vector<Rect> rects;
    for (int k = 0; k < count; ++k) {
      const int x = (k % 6) * 138 + 4, y = (k / 6) * 138 + 4;
      rects.push_back({x, y, x + 12, y + 12});
    }
    return ImageWithRects(830, height, rects);
  };
  struct Case {
    const char* name;
    ImagePtr image;
    int added;  // 1: the image itself is a zone
    size_t zones;
  };
  Case cases[] = {
      {"26 blocks", grid(26, 700), 1, 1},
      {"25 blocks", grid(25, 700), 0, 25},
      {"499 pixels high", grid(25, 499), 1, 1},
      {"a picture", ImageWithRects(300, 600, {{0, 0, 300, 590}}), 0, 0},
      {"empty", ImageWithRects(300, 600, {}), 0, 0},
  };
  for (Case& c : cases) {
    EngineRun run;
    test::RunRecorder out(run);
    ZoneShell shell;
    LayoutState state{1000, 1000};
    EXPECT_EQ(ZoneLayout(run, state, c.image.get(), 2, 23, 23, shell), c.added) << c.name;
    EXPECT_EQ(shell.zones.size(), c.zones) << c.name;
    EXPECT_EQ(out.events,
              c.name == std::string("a picture") ? std::vector<std::string>{"9:300x600"} : std::vector<std::string>{})
        << c.name;
  }
  // A page of one compact block that is neither paragraph nor picture (dots too small for
  // text rows) is tried with smaller and smaller tiles, then read whole.
  std::vector<Rect> dots;
  for (int y = 50; y < 620; y += 6)
    for (int x = 50; x < 450; x += 6) dots.push_back({x, y, x + 3, y + 3});
  ImagePtr block = ImageWithRects(500, 700, dots);
  EngineRun run;
  ZoneShell shell;
  LayoutState state;
  EXPECT_EQ(ZoneLayout(run, state, block.get(), 1, 24, 24, shell), 1);
  ASSERT_EQ(shell.zones.size(), 1u);
  EXPECT_EQ(shell.zones[0], block.get());
}

bool Contains(const PageBox& zone, const textpage::Box& box) {
  return zone.left <= box.left && zone.top <= box.top && zone.right >= box.right && zone.bottom >= box.bottom;
}
bool Meets(const PageBox& zone, const textpage::Box& box) {
  return zone.left <= box.right && box.left <= zone.right && zone.top <= box.bottom && box.top <= zone.bottom;
}

// Rendered pages of each kind: each block of text falls into a zone of its own, the zones in
// the order a reader takes the blocks; a bar in the margin is purged. A rule dense enough in
// its tiles may make a zone of its own, which holds no text (reading it finds only the rule,
// which it takes out).
TEST(ZoneLayout, RenderedPagesFallIntoTheirBlocksInReadingOrder) {
  for (const char* name :
       {"one-column", "two-columns", "separators", "dpi200", "dpi600", "italic", "mono", "pictures"}) {
    SCOPED_TRACE(name);
    const textpage::Page& page = RenderedPage(name);
    EngineImage* image = page.image.get();
    const int dpi = ImgGetXDpi(image);
    EngineRun run;
    ZoneShell shell;
    LayoutState state;
    ZoneLayout(run, state, image, 1, TileSizeForDpi(dpi), TileSizeForDpi(dpi), shell);
    std::vector<PageBox> zones;
    for (const EngineImage* z : shell.zones)
      zones.push_back(MapBoxToPage(*z, 0, 0, ImgGetWidth(z) - 1, ImgGetHeight(z) - 1));
    size_t next = 0;
    for (size_t b = 0; b < page.truth.zones.size(); ++b) {
      const textpage::Box& block = page.truth.zones[b].box;
      while (next < zones.size() && !Contains(zones[next], block)) {
        for (const auto& other : page.truth.zones)  // a zone passed over holds no text
          EXPECT_FALSE(Meets(zones[next], other.box)) << "zone " << next;
        ++next;
      }
      ASSERT_LT(next, zones.size()) << "block " << b << " is in no zone, or out of order";
      for (size_t other = 0; other < page.truth.zones.size(); ++other) {
        if (other != b) {
          EXPECT_FALSE(Meets(zones[next], page.truth.zones[other].box)) << "zone " << next << " meets block " << other;
        }
      }
      ++next;
    }
    for (; next < zones.size(); ++next)
      for (const auto& other : page.truth.zones) EXPECT_FALSE(Meets(zones[next], other.box)) << "zone " << next;
    for (const textpage::Box& bar : page.truth.bars)
      for (const PageBox& z : zones) EXPECT_FALSE(Meets(z, bar));
    // Beside the blocks of text, a rule or a picture too low to be tested as one may be a zone
    // (reading then finds no text in it).
    EXPECT_LE(zones.size(), page.truth.zones.size() + page.truth.rules.size() + page.truth.pictures.size());
  }
}

}  // namespace
}  // namespace vuvoze::textocr
