// The image dialogs driven through their controls: the Image Information values in each unit
// (and a page without a resolution), the file name split, the resolution correction whose
// vertical value follows the horizontal one, and the Thresholding dialog's preview loop.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include "image_views/image_views_fixture.h"
#include "images/image_files.h"
#include "images/page_image.h"
#include "imagewin/image_info_dlg.h"
#include "imagewin/resolution_dlg.h"
#include "imagewin/rotate_dlg.h"
#include "imagewin/threshold_dlg.h"

namespace vuvoze::test {
namespace {

// Drives the image dialogs in two ways. The Image Information values and the path split are
// checked on a dialog that is never run, by calling its methods and reading control texts or
// members. The other tests hand WhenModal a handler before the call that opens the dialog, because
// that call returns only once the dialog closes. The handler checks and changes controls by their
// numeric ids, then clicks the button that ends the dialog. Afterwards the test reads the result
// from the return value, the dialog's members or the loaded page.
struct InfoRow {
  int unit;
  const char* width;
  const char* height;
  const char* xres;
  const char* yres;
  const char* lengthUnit;
  const char* resUnit;
};

// Refills the dialog for the row's unit, so one dialog can serve several rows in turn. Width and
// height have separate unit labels, as do the two resolutions, which is why each unit text is
// expected at two ids.
void ExpectRow(CImageInfoDlg& dlg, const InfoRow& row) {
  SCOPED_TRACE(row.unit);
  dlg.FillValues(row.unit);
  EXPECT_EQ(dlg.GetDlgItemText(1094), row.width);
  EXPECT_EQ(dlg.GetDlgItemText(1096), row.height);
  EXPECT_EQ(dlg.GetDlgItemText(1098), row.xres);
  EXPECT_EQ(dlg.GetDlgItemText(1100), row.yres);
  EXPECT_EQ(dlg.GetDlgItemText(1095), row.lengthUnit);
  EXPECT_EQ(dlg.GetDlgItemText(1097), row.lengthUnit);
  EXPECT_EQ(dlg.GetDlgItemText(1099), row.resUnit);
  EXPECT_EQ(dlg.GetDlgItemText(1101), row.resUnit);
}

TEST(ImageInfoDlg, ShowsAnA4PageAtThreeHundredDpiInEveryUnit) {
  // CreateImage takes the height first: 3508 rows of 2480 pixels, shown as width 2480.
  ImagePtr page = CreateImage(3508, 2480);
  // 11811 pixels per metre is 299.9994 dpi, shown as 300, and 11.811 per mm, shown as 12. The
  // width is then 2480 / 300 = 8.27, shown as 8.3 inches, or 2480 / 11.811 = 209.97, shown as 210
  // mm.
  ImgSetXPelsPerMeter(page.get(), 11811);
  ImgSetYPelsPerMeter(page.get(), 11811);
  CImageInfoDlg dlg;
  dlg.SetSourceImage(page.get());
  const InfoRow rows[] = {
      {kInfoPixels, "2480", "3508", "300", "300", "pixels", "dpi"},
      {kInfoInches, "8.3", "11.7", "300", "300", "inches", "dpi"},
      {kInfoMillimetres, "210", "297", "12", "12", "mm", "dpmm"},
  };
  for (const InfoRow& row : rows) ExpectRow(dlg, row);
  EXPECT_EQ(dlg.GetDlgItemText(1093), "1");
  // The depth shown comes from this member when the values are filled: the text turns from 1 to 8
  // although the image is untouched.
  dlg.m_nBitsPerPixel = 8;
  dlg.FillValues(kInfoPixels);
  EXPECT_EQ(dlg.GetDlgItemText(1093), "8");
}

TEST(ImageInfoDlg, APageWithoutAResolutionShowsNoLengthsInsteadOfDividingByZero) {
  ImagePtr page = CreateImage(300, 200);
  ImgSetXPelsPerMeter(page.get(), 0);
  ImgSetYPelsPerMeter(page.get(), 0);
  CImageInfoDlg dlg;
  dlg.SetSourceImage(page.get());
  const InfoRow rows[] = {
      {kInfoPixels, "200", "300", "0", "0", "pixels", "dpi"},
      {kInfoInches, "-", "-", "0", "0", "inches", "dpi"},
      {kInfoMillimetres, "-", "-", "0", "0", "mm", "dpmm"},
  };
  for (const InfoRow& row : rows) ExpectRow(dlg, row);
  // Only one direction without a resolution: the other is still shown.
  ImgSetXPelsPerMeter(page.get(), 11811);
  // The width has a resolution again: 200 / 11811 m is 0.67 inches, shown as 0.7. The height keeps
  // its dash.
  dlg.FillValues(kInfoInches);
  EXPECT_EQ(dlg.GetDlgItemText(1094), "0.7");
  EXPECT_EQ(dlg.GetDlgItemText(1096), "-");
}

TEST(ImageInfoDlg, SplitsThePathIntoFolderTitleAndType) {
  struct Case {
    const char* path;
    const char* folder;
    const char* title;
    const char* type;
  } cases[] = {
      {"scan.tif", "", "scan", "TIF"},
      {"/home/ann/music/sonata.p1.tiff", "/home/ann/music", "sonata.p1", "TIFF"},
      {"/home/ann/.hidden", "/home/ann", ".hidden", ""},
      {"/home/ann/noext", "/home/ann", "noext", ""},
      {"/top.bmp", "", "/top", "BMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CImageInfoDlg dlg;
    // The folder ends at the last slash and the type starts after the last dot of the name, in
    // capitals, so sonata.p1 keeps its inner dot. A dot that begins the name starts no type, and a
    // slash at position 0 splits off no folder: /top.bmp has the title /top.
    dlg.SetFileInfo(c.path, 3);
    EXPECT_EQ(dlg.m_strFolder, c.folder);
    EXPECT_EQ(dlg.m_strTitle, c.title);
    EXPECT_EQ(dlg.m_strType, c.type);
    EXPECT_EQ(dlg.m_nPage, 3u);
  }
}

TEST(ImageInfoDlg, APageImageShownOutsideADocumentNamesItsFileOrCurrent) {
  struct Case {
    const char* path;
    const char* folder;
    const char* title;
    const char* type;
  } cases[] = {
      {"/home/ann/scan.tif", "/home/ann", "scan", "TIF"},
      {"scan.tif", "Current", "Current", "TIF"},
      {"", "Current", "Current", ""},
  };
  CPageImage page;
  // Here the width comes first, unlike in CreateImage, and 0 means success.
  ASSERT_EQ(page.CreateBlank(2480, 3508, 1), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WhenModal([&](QWidget* w) {
      // ShowPageImageInfo makes its own dialog, so the test can reach it only through the modal
      // widget. A path without a folder shows Current for both folder and title, yet its type is
      // still taken from the name.
      auto* dlg = dynamic_cast<CImageInfoDlg*>(w);
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(dlg->GetDlgItemText(1091), c.folder);
      EXPECT_EQ(dlg->GetDlgItemText(1088), c.title);
      EXPECT_EQ(dlg->GetDlgItemText(1090), c.type);
      EXPECT_EQ(dlg->GetDlgItemText(1089), "2");
      EXPECT_EQ(dlg->GetDlgItemText(1094), "2480");
      EXPECT_TRUE(dlg->m_thumb->m_bHaveBitmap);
      dlg->Item<QPushButton>(1)->click();
    });
    EXPECT_EQ(ShowPageImageInfo(page, c.path, 2, nullptr, nullptr), 1);
  }
  // Without an image there is nothing to describe: no dialog.
  CPageImage empty;
  EXPECT_EQ(ShowPageImageInfo(empty, "/home/ann/scan.tif", 1, nullptr, nullptr), 0);
}

TEST(ImageInfoDlg, StartsInTheStoredUnitAndStoresTheOneChosen) {
  ImagePtr page = CreateImage(100, 100);
  uint8_t unit = kInfoMillimetres;
  // The dialog holds a pointer to the unit, so the variable must outlive it.
  CImageInfoDlg dlg(nullptr, &unit);
  dlg.SetSourceImage(page.get());
  dlg.SetFileInfo("/tmp/page.tif", 1);
  WhenModal([&](QWidget*) {
    EXPECT_TRUE(dlg.Item<QRadioButton>(1058)->isChecked());
    EXPECT_EQ(dlg.GetDlgItemText(1095), "mm");
    EXPECT_EQ(dlg.GetDlgItemText(1088), "page");
    EXPECT_TRUE(dlg.m_thumb->m_bHaveBitmap);
    dlg.Item<QRadioButton>(1057)->click();
    EXPECT_EQ(dlg.GetDlgItemText(1095), "inches");
    dlg.Item<QPushButton>(1)->click();
  });
  EXPECT_EQ(dlg.DoModal(), 1);
  EXPECT_EQ(unit, kInfoInches);
}

TEST(ResolutionDlg, TheVerticalResolutionFollowsTheHorizontalOneAsItIsTyped) {
  CResolutionDlg dlg;
  dlg.m_strFile = "scan.tif";
  dlg.m_nPage = 2;
  // The two values start unequal to show that opening the dialog does not copy one to the other;
  // only typing does.
  dlg.m_nXDpi = 50;
  dlg.m_nYDpi = 1600;
  WhenModal([&](QWidget*) {
    EXPECT_EQ(dlg.GetDlgItemText(1153), "1600");
    auto* x = dlg.Item<QLineEdit>(1152);
    // Without the selection the digits would be added to the 50 already there instead of replacing
    // it.
    x->selectAll();
    QTest::keyClicks(x, "72");
    EXPECT_EQ(dlg.GetDlgItemText(1153), "72");
    dlg.Item<QPushButton>(1)->click();
  });
  EXPECT_EQ(dlg.DoModal(), 1);
  EXPECT_EQ(dlg.m_nXDpi, 72u);
  EXPECT_EQ(dlg.m_nYDpi, 72u);
}

TEST(RotateDlg, StartsAtFortyFiveDegreesExpandingAndReadsBothBack) {
  CRotateDlg dlg;
  WhenModal([&](QWidget*) {
    EXPECT_EQ(dlg.GetDlgItemText(1152), "45.0");
    EXPECT_TRUE(dlg.Item<QRadioButton>(1057)->isChecked());
    dlg.SetDlgItemText(1152, "-12.9");
    dlg.Item<QRadioButton>(1056)->click();
    dlg.Item<QPushButton>(1)->click();
  });
  EXPECT_EQ(dlg.DoModal(), 1);
  // The dialog keeps the fraction; cutting the angle to whole degrees is left to the document's
  // rotate command.
  EXPECT_DOUBLE_EQ(dlg.m_dAngle, -12.9);
  EXPECT_EQ(dlg.m_nMode, CRotateDlg::kClip);
}

TEST(ThresholdDlg, ReopensAfterPreviewWhereItWasWithTheSameValue) {
  CThresholdDlg dlg;
  dlg.m_nThreshold = 90;
  dlg.m_bShowExplanation = false;
  QRect place;
  WhenModal([&](QWidget*) {
    EXPECT_FALSE(dlg.item(2033)->isVisible());
    EXPECT_EQ(dlg.m_slider->value(), 90);
    EXPECT_EQ(dlg.m_slider->maximum(), 255);
    dlg.move(dlg.pos() + QPoint(37, 21));
    // Taken after the move and before the click, since Preview closes the dialog; m_rcLast must
    // match it for the next opening.
    place = dlg.geometry();
    dlg.m_slider->setValue(150);
    dlg.Item<QPushButton>(IDC_PREVIEW)->click();
  });
  EXPECT_EQ(dlg.DoModal(), IDC_PREVIEW);
  EXPECT_EQ(dlg.m_nThreshold, 150);
  EXPECT_EQ(dlg.m_rcLast, place);
  WhenModal([&](QWidget*) {
    EXPECT_EQ(dlg.geometry(), place);
    EXPECT_EQ(dlg.m_slider->value(), 150);
    dlg.Item<QPushButton>(2)->click();
  });
  EXPECT_EQ(dlg.DoModal(), 2);
  // Cancel does not go back to the 90 from before the preview.
  EXPECT_EQ(dlg.m_nThreshold, 150);
}

TEST(ThresholdDlg, TheLibrarysQuestionKeepsItsProposalUnlessOkIsPressed) {
  struct Case {
    int button;
    int slider;
    int expected;
  } cases[] = {{2, 200, 117}, {1, 200, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    WhenModal([&](QWidget* w) {
      auto* dlg = dynamic_cast<CThresholdDlg*>(w);
      ASSERT_NE(dlg, nullptr);
      // isVisibleTo asks whether the item shows within the dialog, whatever the state of the
      // dialog's own window.
      EXPECT_TRUE(dlg->item(2033)->isVisibleTo(dlg));
      EXPECT_EQ(dlg->m_slider->value(), 117);
      dlg->m_slider->setValue(c.slider);
      dlg->Item<QPushButton>(c.button)->click();
    });
    // Cancel with the slider at 200 still gives the proposed 117; OK gives 200.
    EXPECT_EQ(AskThreshold(117), c.expected);
  }
}

TEST_F(ImageViewsTest, GreyPagesLoadedWithTheQuestionTakeTheThresholdChosen) {
  ImagePtr grey = GreyPage(40, 30);
  const std::filesystem::path path = WriteTiff("grey.tif", {grey.get()});
  SetThresholdAsker(ThresholdQuestion());
  // A threshold below every grey value makes the whole page paper.
  WhenModal([&](QWidget* w) {
    auto* dlg = dynamic_cast<CThresholdDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->m_slider->setValue(10);
    dlg->Item<QPushButton>(1)->click();
  });
  CPageImage page;
  ASSERT_EQ(page.LoadFromFile(path, 1, true), kImgOk);
  // The asker is set apart from the page and would otherwise stay in place for later loads.
  SetThresholdAsker(nullptr);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(page.ToQImage().pixel(x, y), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace vuvoze::test
