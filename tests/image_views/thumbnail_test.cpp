// The page thumbnail: its reduction factor, the grey down-sampling that keeps thin lines, the
// margin auto-crop of a scanned page, and what the control shows.
#include <QImage>

#include "image_views/image_views_fixture.h"
#include "images/image_ops.h"
#include "images/image_test_util.h"
#include "images/page_image.h"
#include "imagewin/page_thumbnail.h"

namespace vuvoze::test {
namespace {

TEST(ThumbnailFactor, GrowsUntilTheReducedPageFits) {
  struct Case {
    int w, h, cw, ch, factor;
  } cases[] = {
      // max(3508 / 240, 2480 / 180) = 14, but 3508 / 14 = 250 > 240: 15, giving 165 x 233.
      {2480, 3508, 180, 240, 15},
      {100, 80, 180, 240, 1},   // smaller than the control: shown at its own size
      {360, 480, 180, 240, 2},  // exactly twice the control
      {361, 480, 180, 240, 2},  // one pixel wider than twice: 361 / 2 = 180 still fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const int f = ThumbnailFactor(c.w, c.h, c.cw, c.ch);
    EXPECT_LE(c.w / f, c.cw);
    EXPECT_LE(c.h / f, c.ch);
    EXPECT_EQ(f, c.factor);
  }
  EXPECT_EQ(2480 / ThumbnailFactor(2480, 3508, 180, 240), 165);
  EXPECT_EQ(3508 / ThumbnailFactor(2480, 3508, 180, 240), 233);
}

TEST(DownsampleBilevel, DarkestBlocksBlackEmptyBlocksWhiteAndHalfDarkLifted) {
  // Blocks of 4 x 4: the first column fully ink, the second half ink, the rest paper.
  ImagePtr page = MakeBilevel(16, 8, [](int x, int y) { return x < 4 || (x >= 4 && x < 8 && y % 2 == 0); });
  const QImage t = DownsampleBilevel(page.get(), 4, true);
  ASSERT_EQ(t.size(), QSize(4, 2));
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(t.pixel(0, y), qRgb(0, 0, 0));
    // Half the darkest block (darkness 127 of 255): x = 0.502, g = 255 x (1 - 0.252) = 190,
    // shown as 65, where a straight scale would show 128.
    EXPECT_EQ(t.pixel(1, y), qRgb(65, 65, 65));
    EXPECT_EQ(t.pixel(2, y), qRgb(255, 255, 255));
  }
  // The same page in page polarity (set bits paper) reads the same.
  EngineImage inverted;
  ASSERT_EQ(CopyImage(&inverted, page.get()), kImgOk);
  Invert(&inverted);
  EXPECT_EQ(DownsampleBilevel(&inverted, 4, false), t);
  // No ink at all: white.
  ImagePtr blank = CreateImage(8, 8);
  const QImage white = DownsampleBilevel(blank.get(), 2, true);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(white.pixel(x, y), qRgb(255, 255, 255));
}

TEST(DownsampleBilevel, ThinStaffLinesStayVisibleAtStrongReduction) {
  // One-pixel lines every 24 rows of an A4 page at 300 dpi, reduced by 15.
  ImagePtr page = MakeBilevel(2480, 3508, [](int, int y) { return y % 24 == 0; });
  const QImage t = DownsampleBilevel(page.get(), ThumbnailFactor(2480, 3508, 180, 240), true);
  ASSERT_EQ(t.size(), QSize(165, 233));
  int dark = 0;
  for (int y = 0; y < t.height(); ++y) dark += qGray(t.pixel(80, y)) < 128;
  // Each line falls in one block row of 15 and darkens it fully: 3508 / 24 lines.
  EXPECT_GE(dark, 140);
}

TEST(FindPageContent, FindsTheBusyAreaInBandsOfEightWithAMargin) {
  // A page of 640 x 480 whose content (a texture, neither empty nor full) spans columns 100 to
  // 499 and rows 120 to 359.
  ImagePtr page = MakeBilevel(
      640, 480, [](int x, int y) { return x >= 100 && x < 500 && y >= 120 && y < 360 && (x + y) % 3 == 0; });
  const Rect r = FindPageContent(page.get());
  const int margin = std::min(640 / 32, 480 / 32);  // 15
  // The first pass finds the band from 96 (which holds column 100), the band from 496 and the
  // seventh busy row from either end (126 and 353); the second pass, over that rectangle, the
  // last band starting below 496 (488) and again the seventh busy rows (132 and 346).
  EXPECT_EQ(r.left, 96 - margin);
  EXPECT_EQ(r.top, 132 - margin);
  EXPECT_EQ(r.right, 488 + margin);
  EXPECT_EQ(r.bottom, 346 + margin);

  // No run of seven busy rows: the whole page, its margin clamped away.
  ImagePtr sparse = MakeBilevel(320, 320, [](int x, int y) { return y % 8 == 0 && x % 2 == 0; });
  const Rect whole = FindPageContent(sparse.get());
  EXPECT_EQ(whole.left, 0);
  EXPECT_EQ(whole.top, 0);
  EXPECT_EQ(whole.right, 319);
  EXPECT_EQ(whole.bottom, 319);
}

TEST(PageThumbnail, ShowsASmallPageUnscaledAndCentred) {
  CPageThumbnail thumb;
  thumb.setFrameStyle(QFrame::NoFrame);
  thumb.resize(180, 240);
  CPageImage page;
  ASSERT_EQ(page.CreateBlank(100, 60, 1), kImgOk);
  ClearBit(ImgGetRow(page.m_pImage.get(), 30), 50);  // one ink pixel
  ASSERT_EQ(thumb.SetPageImage(page, false), 1);
  EXPECT_EQ(thumb.m_nFactor, 1);
  const QImage shown = thumb.Rendered();
  EXPECT_EQ(thumb.m_ptOrigin, QPoint(40, 90));
  EXPECT_EQ(shown.pixel(40 + 50, 90 + 30), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(40 + 10, 90 + 10), qRgb(255, 255, 255));
  // Inverted on the screen.
  thumb.m_bInverted = true;
  EXPECT_EQ(thumb.Rendered().pixel(40 + 50, 90 + 30), qRgb(255, 255, 255));
  // Outside the thumbnail the control's background.
  EXPECT_EQ(shown.pixel(5, 5), thumb.palette().button().color().rgb());
}

TEST(PageThumbnail, EmptyPagesShowNothingAndANullImageKeepsWhatIsShown) {
  CPageThumbnail thumb;
  thumb.resize(100, 100);
  CPageImage empty;
  EXPECT_EQ(thumb.SetPageImage(empty, true), 0);
  EXPECT_FALSE(thumb.m_bHaveBitmap);
  ImagePtr page = SamplePage(50, 50, 1);
  EXPECT_EQ(thumb.ShowEngineImage(page.get()), 1);
  EXPECT_TRUE(thumb.m_bHaveBitmap);
  EXPECT_EQ(thumb.ShowEngineImage(nullptr), 0);
  EXPECT_TRUE(thumb.m_bHaveBitmap);
  EXPECT_EQ(thumb.ShowFilePage("", 1), 0);
  EXPECT_FALSE(thumb.m_bHaveBitmap);
  // A grey page is scaled like a picture.
  ImagePtr grey = GreyPage(300, 300);
  EXPECT_EQ(thumb.ShowEngineImage(grey.get()), 1);
  EXPECT_EQ(thumb.m_nFactor, 4);
  EXPECT_EQ(thumb.m_bitmap.size(), QSize(75, 75));
}

TEST_F(ImageViewsTest, ThumbnailsShowPagesOfFilesAndFindTheContentOfAFittedPage) {
  CPageThumbnail thumb;
  thumb.setFrameStyle(QFrame::NoFrame);
  thumb.resize(80, 60);
  const std::filesystem::path file = WriteTiff("two.tif", 2, 160, 120);
  EXPECT_EQ(thumb.ShowFilePage(file, 2), 1);
  EXPECT_EQ(thumb.m_nFactor, 2);
  EXPECT_EQ(thumb.ShowFilePage(file, 3), 0);
  EXPECT_FALSE(thumb.FindContentRect(nullptr));  // nothing fitted yet

  CPageImage page;
  ASSERT_EQ(page.LoadFromFile(file, 1, false), kImgOk);
  ASSERT_EQ(thumb.SetPageImage(page, true), 1);
  Rect content;
  EXPECT_TRUE(thumb.FindContentRect(&content));
  // The page's frame fills its first band: the content starts at the left edge and lies
  // within the thumbnail.
  EXPECT_EQ(content.left, 0);
  EXPECT_GT(content.right, 60);
  EXPECT_LE(content.right, 80);
  EXPECT_LE(content.bottom, 60);
}

}  // namespace
}  // namespace vuvoze::test
