// The mapping of the sequencer views: ticks and pitch to pixels and back with rounding to the
// nearest, the halves of the extents, sizes, rectangles drawn at least a pixel wide, times far
// beyond 16 bits of pixels, and the inverted drag frame that a second drawing removes.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "sequencer/mapping_dc.h"

namespace vuvoze::test {
namespace {

// A mapping with both origins and extents given.
void Map(CMappingDC& dc, int32_t wox, int32_t wex, int32_t vox, int32_t vex, int32_t woy = 0, int32_t wey = 4096,
         int32_t voy = 200, int32_t vey = -400) {
  dc.SetViewportExt(vex, vey);
  dc.SetWindowExt(wex, wey);
  dc.SetViewportOrg(vox, voy);
  dc.SetWindowOrg(wox, woy);
}

TEST(MappingDC, TicksToPixelsAndBackRoundToTheNearest) {
  const struct {
    int32_t windOrg, windExt, viewOrg, viewExt;
    int32_t logical, device, back;
  } cases[] = {
      // 16 ticks a pixel: halves round away from zero on the positive side only.
      {0, 16000, 0, 1000, 8, 1, 16},
      {0, 16000, 0, 1000, 7, 0, 0},
      {0, 16000, 0, 1000, -8, 0, 0},
      {0, 16000, 0, 1000, -9, -1, -16},
      {0, 16000, 0, 1000, 1600, 100, 1600},
      // Origins on both sides: the note area starts at pixel 100 with tick 3840.
      {3840, 16000, 100, 1000, 3840, 100, 3840},
      {3840, 16000, 100, 1000, 3848, 101, 3856},
      {3840, 16000, 100, 1000, 3000, 48, 3008},
      // Zoomed in: 2 pixels a tick.
      {0, 500, 0, 1000, 7, 14, 7},
      // A time of hours: four million ticks from the origin is 250,000 pixels, far beyond 16
      // bits, and its product with the extent beyond 32.
      {0, 16000, 0, 1000, 4000000, 250000, 4000000},
      {100000000, 128, 100, 1000, 100000064, 600, 100000064},
      {0, 128, 100, 1000, 2000000000, 2147483647, 274877894},
  };
  for (const auto& c : cases) {
    CMappingDC dc;
    Map(dc, c.windOrg, c.windExt, c.viewOrg, c.viewExt);
    SCOPED_TRACE(std::to_string(c.windOrg) + "/" + std::to_string(c.windExt) + " " + std::to_string(c.logical));
    EXPECT_EQ(dc.LPtoDPX(c.logical), c.device);
    EXPECT_EQ(dc.DPtoLPX(c.device), c.back);
  }
}

TEST(MappingDC, PitchRunsUpwardsWithANegativeViewportExtent) {
  CMappingDC dc;
  // 4096 units (32 key rows) over 400 pixels, middle C's lower edge at pixel 200.
  Map(dc, 0, 16000, 0, 1000, 0, 4096, 200, -400);
  const struct {
    int32_t logical, device;
  } cases[] = {{0, 200}, {128, 188}, {-128, 213}, {2048, 0}, {-2048, 400}, {64, 194}};
  for (const auto& c : cases) {
    EXPECT_EQ(dc.LPtoDPY(c.logical), c.device) << c.logical;
  }
  EXPECT_EQ(dc.DPtoLPY(188), 123);
  EXPECT_EQ(dc.DPtoLPY(0), 2048);
  // Sizes keep their sign: a key row's height is negative in pixels.
  EXPECT_EQ(dc.LPtoDPSizeY(128), -12);
  EXPECT_EQ(dc.LPtoDPSizeY(-85), 8);
  EXPECT_EQ(dc.DPtoLPSize({10, -10}), (MapPair{160, 102}));
  MidiRect r = dc.LPtoDPRect({0, 128, 1600, 0});
  EXPECT_EQ(r, (MidiRect{0, 188, 100, 200}));
}

TEST(MappingDC, ExtentsKeepTheirHalvesAndAZeroViewportYieldsZero) {
  CMappingDC dc;
  EXPECT_EQ(dc.SetWindowExt(-7, 9), (MapPair{0, 0}));
  EXPECT_EQ(dc.HalfWindXExt, 3);
  EXPECT_EQ(dc.HalfWindYExt, 4);
  EXPECT_EQ(dc.SetWindowExt(16000, 4096), (MapPair{-7, 9}));
  dc.SetViewportExt(1000, 0);
  EXPECT_EQ(dc.HalfViewYExt, 0);
  for (int32_t v : {0, 1, -1, 1000, -100000}) EXPECT_EQ(dc.DPtoLPY(v), 0) << v;
  dc.SetViewportExt(0, 0);
  EXPECT_EQ(dc.DPtoLPX(123), 0);
  EXPECT_EQ(dc.DPtoLPSizeX(123), 0);
  EXPECT_EQ(dc.SetMinSize(0, 3), (MapPair{1, 1}));
}

TEST(MappingDC, RectanglesAreDrawnAtLeastTheirMinimumSize) {
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  CMappingDC dc;
  Map(dc, 0, 16000, 0, 1000, 0, 4096, 50, -400);
  dc.Bind(&p);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  // A note one tick long at 16 ticks a pixel.
  dc.SetMinSize(3, 1);
  MidiRect out;
  dc.RectangleLP({1600, 64, 1601, 0}, &out);
  EXPECT_EQ(out.right - out.left, 3);
  EXPECT_EQ(out.left, 99);
  dc.SetMinSize(0, 0);
  dc.RectangleLP({3200, 64, 3201, 0}, &out);
  EXPECT_EQ(out.right - out.left, 0);
  p.end();
  EXPECT_EQ(image.pixel(99, 46) & 0xFFFFFF, 0u);
  EXPECT_EQ(image.pixel(101, 46) & 0xFFFFFF, 0u);
  EXPECT_EQ(image.pixel(102, 46) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(image.pixel(200 - 1, 46) & 0xFFFFFF, 0xFFFFFFu);
}

// Drawing in logical units: clip areas added and taken out, the visibility test against the
// clip, lines from the current position, text at a point, and points taken back to logical
// units. 10 logical x units a pixel; 4096 y units over 400 pixels upwards from pixel 100.
TEST(MappingDC, ClipsLinesAndTextAreDrawnWhereTheirLogicalUnitsMap) {
  const auto black = [](const QImage& im, int x, int y) { return (im.pixel(x, y) & 0xFFFFFF) == 0; };
  QImage image(100, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  CMappingDC dc;
  Map(dc, 0, 1000, 0, 100, 0, 4096, 100, -400);
  dc.Bind(&p);
  EXPECT_TRUE(dc.RectVisibleLP({600, 1024, 900, 512})) << "no clip yet: everything is visible";
  dc.AddClipRectLP({0, 1024, 500, 512});  // pixels 0-50 x 0-50
  EXPECT_FALSE(dc.RectVisibleLP({600, 1024, 900, 512}));
  EXPECT_TRUE(dc.RectVisibleLP({400, 1024, 600, 512}));
  dc.ExcludeClipRectLP({0, 1024, 200, 768});  // pixels 0-20 x 0-25 taken out again
  p.fillRect(image.rect(), Qt::black);
  p.setClipping(false);
  // A line from the current position: the move answers where the position was.
  dc.MoveToLP(0, 256);
  EXPECT_EQ(dc.MoveToLP(100, 256), (MapPair{0, 256}));
  p.setPen(QPen(Qt::black, 1));
  dc.LineToLP(900, 256);       // pixels 10-90 on row 75
  dc.TextOutLP(300, 0, "Ab");  // its baseline at pixel (30, 100)
  p.end();
  EXPECT_TRUE(black(image, 30, 30));
  EXPECT_FALSE(black(image, 10, 10)) << "taken out of the clip";
  EXPECT_FALSE(black(image, 70, 10));
  EXPECT_FALSE(black(image, 30, 60));
  EXPECT_TRUE(black(image, 10, 75));
  EXPECT_TRUE(black(image, 89, 75));
  EXPECT_FALSE(black(image, 5, 75));
  EXPECT_FALSE(black(image, 95, 75));
  int ink = 0;
  for (int y = 80; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (black(image, x, y)) {
        ++ink;
        EXPECT_GE(x, 29) << "text left of its point";
      }
  EXPECT_GT(ink, 0) << "the text was drawn";

  MapPair device[2] = {{50, 50}, {0, 100}}, logical[2];
  dc.DPtoLPPoints(device, logical, 2);
  EXPECT_EQ(logical[0], (MapPair{500, 512}));
  EXPECT_EQ(logical[1], (MapPair{0, 0}));
}

TEST(MappingDC, ADragFrameDrawnTwiceLeavesThePictureAsItWas) {
  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(QColor(224, 224, 208));
  {
    QPainter p(&image);
    p.fillRect(QRect(10, 10, 20, 10), QColor(255, 0, 0));
  }
  const QImage before = image.copy();
  QPainter p(&image);
  CMappingDC dc;
  dc.Bind(&p);
  dc.DrawDragFrame({5, 5, 40, 30});
  p.end();
  EXPECT_NE(image, before);
  EXPECT_NE(image.pixel(5, 5), before.pixel(5, 5));
  EXPECT_EQ(image.pixel(20, 15), before.pixel(20, 15));  // inside stays
  p.begin(&image);
  dc.Bind(&p);
  dc.DrawDragFrame({40, 30, 5, 5});  // the same frame, corners given the other way
  p.end();
  EXPECT_EQ(image, before);
}

}  // namespace
}  // namespace vuvoze::test
