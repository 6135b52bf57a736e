// View > Associate Image Files: the dialog's lists (score pages with their images, image files
// split into their pages), pairing one image page with one score page at a time, and the
// round trip of a score whose image folder was moved: re-associated, saved and reopened.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "common/test_env.h"
#include "document/emf_doc.h"
#include "images/image_files.h"
#include "images/page_image.h"
#include "imagewin/associate_images_dlg.h"
#include "platform/core/resources.h"
#include "store/store.h"
#include "view/emf_view.h"
#include "view/view_fixture.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

std::vector<QString> Texts(QListWidget* list) {
  std::vector<QString> texts;
  for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text());
  return texts;
}

std::vector<std::pair<QString, QString>> Rows(QTreeWidget* tree) {
  std::vector<std::pair<QString, QString>> rows;
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    rows.push_back({tree->topLevelItem(i)->text(0), tree->topLevelItem(i)->text(1)});
  return rows;
}

TEST(AssociateImagesDialog, ScorePagesAreLabelledByPartOnlyWhenThereAreSeveral) {
  const std::vector<ImageAssoc> one = {{"/scans/a.tif", 1, 1, 0, 0}, {"/scans/b.tif", 2, 3, 0, 1}, {"/gone/c.tif", 1, 0, 0, 2}};
  const std::vector<ImageAssoc> two = {{"", 0, 0, 0, 0}, {"/scans/b.tif", 3, 3, 1, 0}};
  struct Case {
    std::vector<ImageAssoc> list;
    int parts;
    std::vector<std::pair<QString, QString>> rows;
  };
  const Case cases[] = {
      {one, 1, {{"page 1", "a.tif"}, {"page 2", "b.tif, p. 2"}, {"page 3", ""}}},
      {two, 2, {{"part 1, page 1", ""}, {"part 2, page 1", "b.tif, p. 3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts);
    std::vector<ImageAssoc> list = c.list;
    CAssociateImagesDlg dlg(list, c.parts);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(Rows(dlg.ScoreList()), c.rows);
    EXPECT_EQ(dlg.ScoreList()->indexOfTopLevelItem(dlg.ScoreList()->currentItem()), 0);
  }
  // The labels are the string table's, so a translated table names the rows.
  EXPECT_EQ(LoadString(24731), "part %d, page %d");
  EXPECT_EQ(LoadString(24732), "page %d");
}

TEST(AssociateImagesDialog, FilesAreSplitIntoPagesAndPairedOneAtATime) {
  const fs::path dir = MakeTempDir("associate dialog");
  FixtureShape shape;
  for (const char* name : {"a.tif", "b.tif", "c.tif"}) ASSERT_TRUE(WriteFixturePageImage(dir / name, shape, 1));
  ASSERT_TRUE(WriteFixturePageImage(dir / "one.tif", shape, 1));
  std::vector<ImageAssoc> list = {{"", 0, 0, 0, 0}, {"", 0, 0, 0, 1}};
  uint8_t previewSetting = 1;
  CAssociateImagesDlg dlg(list, 1, &previewSetting);
  ASSERT_TRUE(dlg.Create());
  EXPECT_TRUE(dlg.Item<QCheckBox>(kAssocPreviewBox)->isChecked());
  // Unreadable files add nothing; the first page added is selected and previewed.
  const fs::path missing = dir / "missing.tif";
  dlg.m_chooseFiles = [&] {
    return std::vector<std::string>{missing.string(), (dir / "a.tif").string(), (dir / "b.tif").string(),
                                    (dir / "c.tif").string(), (dir / "one.tif").string()};
  };
  dlg.Item<QPushButton>(kAssocLoadButton)->click();
  EXPECT_EQ(Texts(dlg.ImageList()), (std::vector<QString>{"a.tif", "b.tif", "c.tif", "one.tif"}));
  EXPECT_EQ(dlg.ImageList()->currentRow(), 0);
  EXPECT_TRUE(dlg.PreviewShown());
  dlg.Item<QCheckBox>(kAssocPreviewBox)->click();
  EXPECT_FALSE(dlg.PreviewShown()) << "Preview off clears it";
  dlg.Item<QCheckBox>(kAssocPreviewBox)->click();
  // The second image goes to score page 1; the list keeps its place, the next row is chosen.
  dlg.ImageList()->setCurrentRow(1);
  dlg.Item<QPushButton>(kAssocAssociateButton)->click();
  EXPECT_EQ(list[0].file, (dir / "b.tif").string());
  EXPECT_EQ(list[0].imageNumber, 1);
  EXPECT_EQ(list[0].pagesInFile, 1);
  EXPECT_EQ(list[0].page, 0) << "the score page stays itself";
  EXPECT_EQ(Texts(dlg.ImageList()), (std::vector<QString>{"a.tif", "c.tif", "one.tif"}));
  EXPECT_EQ(dlg.ImageList()->currentRow(), 1);
  EXPECT_EQ(Rows(dlg.ScoreList())[0].second, "b.tif");
  EXPECT_EQ(dlg.ScoreList()->indexOfTopLevelItem(dlg.ScoreList()->currentItem()), 1);
  // The last item of the list: the item before it is selected.
  dlg.ImageList()->setCurrentRow(2);
  dlg.Item<QPushButton>(kAssocAssociateButton)->click();
  EXPECT_EQ(list[1].file, (dir / "one.tif").string());
  EXPECT_EQ(Rows(dlg.ScoreList())[1].second, "one.tif");
  EXPECT_EQ(dlg.ImageList()->currentRow(), 1) << "the item before it";
  // Nothing selected in the image list: Associate pairs nothing.
  dlg.ImageList()->clearSelection();
  dlg.ImageList()->setCurrentRow(-1);
  dlg.Item<QPushButton>(kAssocAssociateButton)->click();
  EXPECT_EQ(dlg.ImageList()->count(), 2);
  dlg.Item<QCheckBox>(kAssocPreviewBox)->click();
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(previewSetting & 1, 0) << "the Preview box is kept";
}

TEST(AssociateImagesDialog, AssociatingTheLastImageItemEmptiesTheListAndThePreview) {
  const fs::path dir = MakeTempDir("associate last");
  ASSERT_TRUE(WriteFixturePageImage(dir / "one.tif", FixtureShape{}, 1));
  std::vector<ImageAssoc> list = {{"", 0, 0, 0, 0}};
  uint8_t previewSetting = 1;
  CAssociateImagesDlg dlg(list, 1, &previewSetting);
  ASSERT_TRUE(dlg.Create());
  dlg.LoadFiles({(dir / "one.tif").string()});
  ASSERT_TRUE(dlg.PreviewShown());
  dlg.Associate();
  EXPECT_EQ(dlg.ImageList()->count(), 0);
  EXPECT_FALSE(dlg.PreviewShown());
  EXPECT_EQ(list[0].file, (dir / "one.tif").string());
}

TEST(AssociateImagesDialog, AMultiPageFileGivesOneItemPerPage) {
  const fs::path dir = MakeTempDir("associate pages");
  const fs::path three = dir / "three.tif";
  for (int page = 1; page <= 3; ++page) ASSERT_TRUE(WriteFixturePageImage(three, FixtureShape{}, page, page > 1));
  int count = 0;
  ASSERT_EQ(GetImageFilePageCount(three.string(), &count), 0);
  ASSERT_EQ(count, 3);
  std::vector<ImageAssoc> list = {{"", 0, 0, 0, 0}, {"", 0, 0, 0, 1}};
  uint8_t previewSetting = 1;
  CAssociateImagesDlg dlg(list, 1, &previewSetting);
  ASSERT_TRUE(dlg.Create());
  dlg.LoadFiles({three.string()});
  EXPECT_EQ(Texts(dlg.ImageList()), (std::vector<QString>{"three.tif, p. 1", "three.tif, p. 2", "three.tif, p. 3"}));
  // The file's third page to the score's first page, then its first page to the second.
  dlg.ImageList()->setCurrentRow(2);
  dlg.Associate();
  dlg.ImageList()->setCurrentRow(0);
  dlg.ScoreList()->setCurrentItem(dlg.ScoreList()->topLevelItem(1));
  dlg.Associate();
  EXPECT_EQ(list[0].file, three.string());
  EXPECT_EQ(list[0].imageNumber, 3);
  EXPECT_EQ(list[0].pagesInFile, 3);
  EXPECT_EQ(list[1].imageNumber, 1);
  EXPECT_EQ(Rows(dlg.ScoreList())[0].second, "three.tif, p. 3");
  EXPECT_EQ(Rows(dlg.ScoreList())[1].second, "three.tif, p. 1");
  EXPECT_EQ(Texts(dlg.ImageList()), std::vector<QString>{"three.tif, p. 2"});
}

// The images of a scanned score were moved to another folder: the score's pages find nothing,
// the user pairs them with the moved files, and the score keeps the new references when saved
// and opened again. A page left unpaired keeps what it named.
TEST(AssociateImageFiles, AMovedImageFolderIsAssociatedAgainSavedAndReopened) {
  const fs::path dir = MakeTempDir("associate round trip");
  const fs::path scores = dir / "scores", old = dir / "old scans", moved = dir / "moved scans";
  fs::create_directories(scores);
  fs::create_directories(moved);
  FixtureShape shape;
  shape.pages = 3;
  const std::string folder = old.string();
  shape.imageFolder = folder.c_str();
  ASSERT_TRUE(WriteFixtureScore(scores / "scanned.vez", shape));
  shape.imageFolder = nullptr;
  for (int n = 1; n <= 3; ++n)
    ASSERT_TRUE(WriteFixturePageImage(moved / ("page" + std::to_string(n) + ".tif"), shape, n));

  std::vector<ImageAssoc> offered;
  {
    ViewHarness harness;
    harness.Environment().associateImages = [&](std::vector<ImageAssoc>& pages, int parts) {
      offered = pages;
      CAssociateImagesDlg dlg(pages, parts);
      if (!dlg.Create()) return false;
      // Pages 1 and 2 of the score get the moved files 2 and 1 (the scans were out of order).
      dlg.LoadFiles({(moved / "page2.tif").string(), (moved / "page1.tif").string()});
      dlg.Associate();
      dlg.Associate();
      dlg.Item<QPushButton>(IDC_OK)->click();
      return dlg.result() == IDC_OK;
    };
    CEMFView* view = harness.Open((scores / "scanned.vez").string());
    ASSERT_NE(view, nullptr);
    harness.Ui().Clear();
    CEMFDoc& doc = *harness.Document();
    ASSERT_TRUE(harness.Frame().route(32814));
    ASSERT_EQ(offered.size(), 3u);
    for (const ImageAssoc& a : offered) {
      EXPECT_EQ(a.pagesInFile, 0) << "the old folder is gone";
      EXPECT_EQ(fs::path(a.file).parent_path(), old);
    }
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.OnSaveDocument((scores / "scanned.vez").string()));
    EXPECT_FALSE(doc.IsModified());
  }
  ViewHarness harness;
  CEMFView* view = harness.Open((scores / "scanned.vez").string());
  ASSERT_NE(view, nullptr);
  std::vector<ImageAssoc> pages;
  ASSERT_EQ(harness.Document()->CollectPageImages(pages), 1);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].file, (moved / "page2.tif").string());
  EXPECT_EQ(pages[1].file, (moved / "page1.tif").string());
  EXPECT_EQ(pages[0].pagesInFile, 1);
  EXPECT_EQ(pages[1].imageNumber, 1);
  EXPECT_EQ(pages[2].file, (old / "page3.tif").string()) << "not associated: unchanged";
  EXPECT_EQ(pages[2].pagesInFile, 0);
  CPageImage image;
  EXPECT_TRUE(harness.Document()->GetPageImage(kEditRow, image)) << "the first page's new image loads";
}

}  // namespace
}  // namespace vuvoze::test
