// The page image: loading a page of a file, saving alone or appended, the polarity it holds
// pages in, fitting and drawing at a zoom, the reduced copy, rotation, cropping and drawing
// into a band of the page.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <fstream>

#include "common/test_env.h"
#include "images/image_files.h"
#include "images/image_ops.h"
#include "images/image_test_util.h"
#include "images/page_image.h"

namespace fs = std::filesystem;

namespace vuvoze {
namespace {

using test::MakeBilevel;
using test::Px;

// A page (library polarity) with a frame and a diagonal, different for each seed.
ImagePtr Sample(int width, int height, int seed) {
  return MakeBilevel(width, height, [=](int x, int y) {
    return x == 0 || y == 0 || x == width - 1 || y == height - 1 || (x + seed) % 11 == y % 11;
  });
}

fs::path WritePages(const fs::path& dir, const std::string& name, const std::vector<ImagePtr>& pages) {
  std::vector<const EngineImage*> raw;
  for (const ImagePtr& p : pages) raw.push_back(p.get());
  const fs::path path = dir / name;
  EXPECT_EQ(SaveImages(path, raw, kFormatTiffG4), kImgOk);
  return path;
}

// Pixel (x, y) of a page image as ink (true) or paper.
bool Ink(const CPageImage& page, int x, int y) { return Px(page.m_pImage.get(), x, y) == 0; }

class PageImageFiles : public testing::Test {
 protected:
  fs::path dir = test::MakeTempDir("page");
};

TEST_F(PageImageFiles, LoadsAPageOrReportsWhyNot) {
  const fs::path two = WritePages(dir, "two.tif", [] {
    std::vector<ImagePtr> v;
    v.push_back(Sample(40, 30, 1));
    v.push_back(Sample(50, 20, 2));
    return v;
  }());
  const fs::path text = dir / "notes.tif";
  std::ofstream(text) << "not a picture at all";
  struct Case {
    fs::path path;
    int page;
    int result;
  } cases[] = {
      {two, 2, kImgOk},
      {two, 3, kImgNoSuchPage},
      {two, 0, kImgNoSuchPage},
      {text, 1, kImgNotAnImage},
      {dir / "missing.tif", 1, kImgFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.filename().string() + " page " + std::to_string(c.page));
    CPageImage page;
    EXPECT_EQ(page.LoadFromFile(c.path, c.page, false), c.result);
    EXPECT_EQ(page.m_nResult, c.result);
    EXPECT_EQ(page.HasImageBits(), c.result == kImgOk);
  }
  CPageImage page;
  ASSERT_EQ(page.LoadFromFile(two, 2, false), kImgOk);
  int w = 0, h = 0, bits = 0;
  page.GetInfo(&w, &h, &bits);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(bits, 1);
  EXPECT_EQ(page.m_nZoom, 100);
  EXPECT_EQ(page.GetImageRect().right, 50);
  EXPECT_EQ(page.GetDisplayRect().bottom, 20);
  // A failed load empties a page that held one.
  EXPECT_EQ(page.LoadFromFile(two, 9, false), kImgNoSuchPage);
  EXPECT_FALSE(page.HasImageBits());
}

TEST_F(PageImageFiles, HoldsPaperAsSetBitsWithBlackFirstInThePalette) {
  const ImagePtr source = Sample(33, 17, 4);
  const fs::path path = WritePages(dir, "one.tif", [&] {
    std::vector<ImagePtr> v;
    v.push_back(Sample(33, 17, 4));
    return v;
  }());
  CPageImage page;
  ASSERT_EQ(page.LoadFromFile(path, 1, false), kImgOk);
  const uint8_t* palette = page.m_pImage->dib + kBitmapInfoHeaderSize;
  EXPECT_EQ(Brightness(ReadRgbQuad(palette)), 0);
  EXPECT_EQ(Brightness(ReadRgbQuad(palette + 4)), 3 * 255);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 33; ++x) ASSERT_EQ(Ink(page, x, y), Px(source.get(), x, y) == 1) << x << "," << y;
  // Shown as it is: ink black, paper white.
  const QImage shown = page.ToQImage();
  EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(5, 5), Px(source.get(), 5, 5) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
}

TEST_F(PageImageFiles, SavedPagesReadBackWithTheSamePixels) {
  for (int format : {kFormatTiffG4, kFormatTiffNoneAlt}) {
    SCOPED_TRACE(format);
    CPageImage page;
    ASSERT_EQ(page.LoadFromFile(WritePages(dir, "in.tif",
                                           [] {
                                             std::vector<ImagePtr> v;
                                             v.push_back(Sample(61, 29, 3));
                                             return v;
                                           }()),
                                1, false),
              kImgOk);
    const fs::path out = dir / ("out" + std::to_string(format) + ".tif");
    ASSERT_EQ(page.SaveToFile(out, format, 0), kImgOk);
    CPageImage again;
    ASSERT_EQ(again.LoadFromFile(out, 1, false), kImgOk);
    EXPECT_TRUE(test::SamePixels(page.m_pImage.get(), again.m_pImage.get()));
    // Saving leaves the page in its own polarity.
    EXPECT_TRUE(Ink(page, 0, 0));
    EXPECT_EQ(test::TiffCompressions(out), std::vector<int>{format == kFormatTiffNoneAlt ? 1 : 4});
  }
}

TEST_F(PageImageFiles, AppendingAddsThePageLastAndAFailedWriteIsAFailure) {
  std::vector<ImagePtr> two;
  two.push_back(Sample(40, 30, 1));
  two.push_back(Sample(50, 20, 2));
  const fs::path path = WritePages(dir, "book.tif", two);
  CPageImage page;
  ASSERT_EQ(page.CreateBlank(24, 12, 1), kImgOk);
  ASSERT_EQ(page.SaveToFile(path, kFormatTiffG4, 1), kImgOk);
  int count = 0;
  ASSERT_EQ(GetImageFilePageCount(path, &count), kImgOk);
  EXPECT_EQ(count, 3);
  CPageImage last;
  ASSERT_EQ(last.LoadFromFile(path, 3, false), kImgOk);
  EXPECT_TRUE(test::SamePixels(page.m_pImage.get(), last.m_pImage.get()));
  CPageImage first;
  ASSERT_EQ(first.LoadFromFile(path, 1, false), kImgOk);
  EXPECT_EQ(first.m_rcImage.right, 40);

  // A format no file can be written in: the file keeps its three pages and the save fails.
  EXPECT_EQ(page.SaveToFile(path, 7, 1), kImgFailed);
  ASSERT_EQ(GetImageFilePageCount(path, &count), kImgOk);
  EXPECT_EQ(count, 3);
  // Without a page or a path nothing is written.
  CPageImage empty;
  EXPECT_EQ(empty.SaveToFile(path, kFormatTiffG4, 0), kImgFailed);
  EXPECT_EQ(page.SaveToFile("", kFormatTiffG4, 0), kImgFailed);
}

TEST(PageImage, CreatesOnlyBilevelBlankPages) {
  CPageImage page;
  EXPECT_EQ(page.CreateBlank(100, 50, 2), kImgFailed);
  EXPECT_FALSE(page.HasImageBits());
  ASSERT_EQ(page.CreateBlank(100, 50, 1), kImgOk);
  int w = 0, h = 0, bits = 0;
  page.GetInfo(&w, &h, &bits);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 50);
  EXPECT_EQ(bits, 1);
  EXPECT_TRUE(page.IsPlainBilevel());
  const QImage shown = page.ToQImage();
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(shown.pixel(x, y), qRgb(255, 255, 255));
  EXPECT_EQ(page.GetDisplayRect().right, 100);
  EXPECT_EQ(page.GetImageRect().bottom, 50);
}

TEST(PageImage, FitsIntoAWindowCentredAcrossTheShorterFit) {
  struct Case {
    QSize page, client;
    Rect view;
    int zoom;
  } cases[] = {
      // A tall page in a square window: 2000 x 3000 at 400 / 3000.
      {{2000, 3000}, {400, 400}, {66, 0, 332, 400}, 13},
      // A wide page in a square window: centred vertically.
      {{3000, 1500}, {300, 300}, {0, 75, 300, 225}, 10},
      // A page that fits exactly.
      {{200, 100}, {200, 100}, {0, 0, 200, 100}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page.width() << "x" << c.page.height());
    CPageImage page;
    ASSERT_EQ(page.CreateBlank(c.page.width(), c.page.height(), 1), kImgOk);
    Rect out;
    int zoom = 0;
    ASSERT_EQ(page.FitToWindow(c.client, &out, &zoom), kImgOk);
    EXPECT_EQ(out.left, c.view.left);
    EXPECT_EQ(out.top, c.view.top);
    EXPECT_EQ(out.right, c.view.right);
    EXPECT_EQ(out.bottom, c.view.bottom);
    EXPECT_EQ(zoom, c.zoom);
    EXPECT_EQ(page.m_nZoom, c.zoom);
    EXPECT_EQ(page.m_pViewImage != nullptr, c.zoom < 100);
  }
  CPageImage empty;
  EXPECT_EQ(empty.FitToWindow({100, 100}, nullptr, nullptr), kImgFailed);
  CPageImage page;
  page.CreateBlank(10, 10, 1);
  EXPECT_EQ(page.FitToWindow({0, 100}, nullptr, nullptr), kImgFailed);
}

// A page of thin horizontal lines one pixel high, every fourth row, in page polarity.
CPageImage ThinLines(int width, int height) {
  CPageImage page;
  page.CreateBlank(width, height, 1);
  for (int y = 1; y < height; y += 4)
    for (int x = 0; x < width; ++x) ClearBit(ImgGetRow(page.m_pImage.get(), y), x);
  return page;
}

TEST(PageImage, DrawsBelowFullSizeFromTheReducedCopyThatKeepsThinLines) {
  CPageImage page = ThinLines(64, 64);
  page.SetZoom(50);
  ASSERT_NE(page.m_pViewImage, nullptr);
  EXPECT_EQ(ImgGetWidth(page.m_pViewImage.get()), 32);
  QImage canvas(32, 32, QImage::Format_RGB32);
  canvas.fill(Qt::red);
  QPainter p(&canvas);
  ASSERT_EQ(page.Draw(p, 50, false), kImgOk);
  p.end();
  // Every 2 x 2 box holding a line pixel is black: the lines all survive, one row in two.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(canvas.pixel(x, y), y % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << x << "," << y;
}

TEST(PageImage, DrawsWithTheAndOperationSoOnlyWhiteOverWhiteStaysWhite) {
  CPageImage page = ThinLines(40, 40);
  page.m_dwRop = kRopSrcAnd;
  QImage canvas(40, 40, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  for (int x = 0; x < 40; ++x) canvas.setPixel(x, 10, qRgb(0, 0, 0));  // a line already there
  QPainter p(&canvas);
  ASSERT_EQ(page.Draw(p, 100, false), kImgOk);
  p.end();
  for (int y = 0; y < 40; ++y) {
    const bool black = y == 10 || y % 4 == 1;
    ASSERT_EQ(canvas.pixel(7, y), black ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << y;
  }
  // Drawing only part of the page leaves the rest of the canvas alone.
  canvas.fill(Qt::red);
  page.m_dwRop = kRopSrcCopy;
  QPainter q(&canvas);
  const Rect area{10, 0, 20, 40};
  page.Draw(q, 100, false, &area);
  q.end();
  EXPECT_EQ(canvas.pixel(5, 0), QColor(Qt::red).rgb());
  EXPECT_EQ(canvas.pixel(15, 0), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.pixel(15, 1), qRgb(0, 0, 0));
}

TEST(PageImage, TurnsClockwiseExactlyOrWithinItsFrame) {
  // A mark in the top-left corner of a wide page.
  CPageImage page;
  page.CreateBlank(30, 10, 1);
  ClearBit(ImgGetRow(page.m_pImage.get(), 0), 0);
  ASSERT_EQ(page.Rotate(90, true), kImgOk);
  int w = 0, h = 0;
  page.GetInfo(&w, &h, nullptr);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 30);
  EXPECT_TRUE(Ink(page, 9, 0));  // clockwise: the top-left corner goes to the top-right
  EXPECT_FALSE(Ink(page, 0, 0));
  EXPECT_EQ(page.GetImageRect().right, 10);
  // The palette stays the page's: paper is still shown white.
  EXPECT_EQ(page.ToQImage().pixel(0, 0), qRgb(255, 255, 255));

  // Within the frame the page keeps its size and what was turned in from outside is paper.
  CPageImage framed;
  framed.CreateBlank(40, 40, 1);
  for (int x = 0; x < 40; ++x) ClearBit(ImgGetRow(framed.m_pImage.get(), 20), x);
  ASSERT_EQ(framed.Rotate(10, false), kImgOk);
  framed.GetInfo(&w, &h, nullptr);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 40);
  EXPECT_FALSE(Ink(framed, 0, 0));
  // A line through the middle turned clockwise falls to the right of the centre.
  EXPECT_TRUE(Ink(framed, 20, 20));
  EXPECT_FALSE(Ink(framed, 39, 20));
}

TEST(PageImage, CropsAndCopiesOnlyWhatLiesOnThePage) {
  CPageImage page;
  page.CreateBlank(50, 40, 1);
  ClearBit(ImgGetRow(page.m_pImage.get(), 5), 45);
  // A rectangle reaching past the right and bottom edges and beyond the top-left corner.
  ASSERT_EQ(CropPage(page.PageHandle(), {40, -10, 80, 90}), kImgOk);
  int w = 0, h = 0;
  page.GetInfo(&w, &h, nullptr);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 40);
  EXPECT_TRUE(Ink(page, 5, 5));
  EXPECT_EQ(page.ToQImage().pixel(0, 0), qRgb(255, 255, 255));
  // Wholly outside: nothing to crop, the page stays.
  EXPECT_EQ(CropPage(page.PageHandle(), {100, 100, 120, 120}), kImgFailed);
  page.GetInfo(&w, &h, nullptr);
  EXPECT_EQ(w, 10);
}

TEST(PageImage, PageHandlesReportMissingImagesAndBadDivisors) {
  ImagePtr none;
  EXPECT_EQ(DeletePageHandle(&none), kImgFailed);
  EXPECT_EQ(InvertPage(&none), kImgFailed);
  EXPECT_FALSE(IsPageHandleValid(&none));
  BitmapInfoHeader header{};
  uint8_t* bits = nullptr;
  EXPECT_EQ(GetPageHeader(&none, &header), kImgFailed);
  EXPECT_EQ(GetPageBits(&none, &bits), kImgFailed);
  ImagePtr page;
  ASSERT_EQ(CreatePageFromDib(20, 30, {}, &page), kImgOk);
  EXPECT_EQ(ImgGetWidth(page.get()), 30);
  ASSERT_EQ(GetPageHeader(&page, &header), kImgOk);
  EXPECT_EQ(header.biWidth, 30);
  EXPECT_EQ(header.biHeight, 20);
  EXPECT_EQ(header.biBitCount, 1);
  ASSERT_EQ(GetPageBits(&page, &bits), kImgOk);
  EXPECT_EQ(bits, ImgGetBits(page.get())) << "the pixel rows, not the whole block";
  EXPECT_EQ(GetPageBits(&page, nullptr), kImgFailed);
  EXPECT_EQ(Px(page.get(), 3, 3), 1);  // white paper is set in page polarity
  EXPECT_EQ(SetPageResolution(&page, 11811, 1, 23622, 2), kImgOk);
  int32_t x = 0, xd = 0, y = 0, yd = 0, unit = 0;
  ASSERT_EQ(GetPageResolution(&page, &x, &xd, &y, &yd, &unit), kImgOk);
  EXPECT_EQ(x, 11811);
  EXPECT_EQ(y, 11811);
  EXPECT_EQ(unit, 2);
  EXPECT_EQ(SetPageResolution(&page, 100, 0, 100, 1), kImgFailed);
  EXPECT_EQ(DpiToPelsPerMetre(300), 11811);
  EXPECT_EQ(DeletePageHandle(&page), kImgOk);
  EXPECT_EQ(page, nullptr);
  // Without a path the handle stays empty and nothing fails.
  EXPECT_EQ(LoadPageFromFile("", 1, &page), kImgOk);
  EXPECT_EQ(page, nullptr);
}

TEST(PageImage, GreyPagesBecomeBilevelInPagePolarity) {
  ImagePtr grey = test::MakeGrey(20, 10, [](int x, int) { return x < 10 ? 30 : 220; });
  ImagePtr handle = std::move(grey);
  ASSERT_EQ(ConvertToBilevel(&handle, 128), kImgOk);
  EXPECT_EQ(GetImageBitCount(handle.get()), 1);
  EXPECT_EQ(Px(handle.get(), 2, 2), 0);   // dark: ink, a clear bit
  EXPECT_EQ(Px(handle.get(), 15, 2), 1);  // light: paper, a set bit
  EXPECT_EQ(ImageToBitmap(handle.get()).pixel(15, 2), qRgb(255, 255, 255));
}

TEST(PageImageDC, DrawsIntoABandGivenInEitherCornerOrder) {
  for (const Rect& given : {Rect{5, 2, 25, 12}, Rect{25, 12, 5, 2}}) {
    CPageImage page;
    page.CreateBlank(40, 20, 1);
    CPageImageDC dc;
    ASSERT_EQ(dc.Attach(&page, &given), 1);
    EXPECT_EQ(dc.Band(), QRect(5, 2, 20, 10));
    dc.Painter()->fillRect(QRect(0, 0, 40, 20), Qt::black);  // clipped to the band
    dc.Release();
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(Ink(page, x, y), x >= 5 && x < 25 && y >= 2 && y < 12) << x << "," << y;
  }
}

TEST(PageImageDC, ABandOfTheTopRowComesBackToTheTopRow) {
  CPageImage page;
  page.CreateBlank(16, 8, 1);
  CPageImageDC dc;
  const Rect top{0, 0, 16, 1};
  ASSERT_EQ(dc.Attach(&page, &top), 1);
  dc.Painter()->setPen(Qt::black);
  dc.Painter()->drawPoint(3, 0);
  EXPECT_EQ(dc.Release(), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(Ink(page, x, y), x == 3 && y == 0) << x << "," << y;
  // Nothing to draw into: no page, or a band off the page.
  CPageImage empty;
  EXPECT_EQ(dc.Attach(&empty, nullptr), 0);
  const Rect off{20, 20, 30, 30};
  EXPECT_EQ(dc.Attach(&page, &off), 0);
}

}  // namespace
}  // namespace vuvoze
