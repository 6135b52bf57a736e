// File > Recognize in the program as a new user starts it: a TIFF opened, recognised through
// the Begin Recognition dialog, and the new score shown in its window, as the reviewed golden
// picture shows it.

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/modal_steps.h"
#include "app/recognize_scene.h"
#include "common/golden_image.h"
#include "document/emf_doc.h"
#include "images/engine_image.h"
#include "images/image_files.h"
#include "recognition/driver/recog_page_list.h"
#include "recognition/gui/begin_recognition_dlg.h"
#include "store/store.h"
#include "view/emf_view.h"

namespace vuvoze::test {
namespace {

class RecognizeTest : public AppTest {};

TEST_F(RecognizeTest, ATiffRecognisedFromTheMenusShowsItsScore) {
  ASSERT_TRUE(Start());
  const std::filesystem::path page = WriteRecognizeScenePage(m_dir);
  ASSERT_FALSE(page.empty());
  std::string why;
  AfterRecognition after;
  const QImage drawn = RecognizeThroughTheMenus(App(), m_ui, page, &why, &after);
  ASSERT_FALSE(drawn.isNull()) << why;

  auto* view = dynamic_cast<CEMFView*>(Frame().GetActiveView());
  ASSERT_NE(view, nullptr);
  CEMFDoc& doc = view->Document();
  EXPECT_EQ(doc.GetTitle(), "prelude.vez");
  ScoreHeader* h = doc.GetEditorHeader();
  ASSERT_EQ(GetPartCount(h), 1);
  LeaveToHeader(h, 3);
  ASSERT_TRUE(GoToPart(h, 3, 0));
  EXPECT_STREQ(GetStoreCursor(h, 3)->m_pPart->m_szName, "prelude");
  ASSERT_EQ(GetPageCount(h, 3), 1);
  ASSERT_TRUE(GoToPage(h, 3, 0));
  EXPECT_EQ(GetSystemCount(h, 3), 2);
  LeaveToHeader(h, 3);
  // No message came: recognition neither failed nor asked anything.
  EXPECT_TRUE(Texts().empty()) << Texts().front();
  // Then the System Report of its systems came (the signatures agree: no question of them).
  EXPECT_EQ(after.report,
            "Number of Systems Found = 2  system(s) found on 1 pages\r\n"
            "Largest System Found = 2 parts found in 2 systems\r\n"
            "Smallest System Found = 2 parts found in 2 systems\r\n");
  EXPECT_FALSE(after.unifyAsked);

  const QImage golden(QString(VUVOZE_SOURCE_DIR) + "/tests/app/golden/recognized_score.png");
  ASSERT_FALSE(golden.isNull()) << "the reviewed golden picture is missing";
  ASSERT_EQ(drawn.size(), golden.size());
  const GoldenComparison c = CompareWithGolden(drawn, golden.convertToFormat(QImage::Format_RGB32));
  EXPECT_GT(c.ink, 0);
  const std::string kept = (m_dir / "recognized_score.png").string();
  EXPECT_TRUE(c.MatchesEverywhere()) << c.different << " pixels differ, " << c.worstTile << " in one tile; drawn: "
                                     << (drawn.save(QString::fromStdString(kept)) ? kept : "not kept");
  Stop();
}

// With two pieces open as page images, File > Recognize lists the pages of the one in front
// only (both had been listed, and the two pieces recognised into one score); the user adds
// another file when it belongs.
TEST_F(RecognizeTest, TheListStartsWithThePagesOfThePageImageInFrontOnly) {
  constexpr uint32_t kFileRecognize = 32863;
  ASSERT_TRUE(Start());
  auto pagesFile = [&](int count, const std::string& name) {
    std::vector<ImagePtr> pages;
    std::vector<const EngineImage*> raw;
    for (int i = 0; i < count; ++i) {
      pages.push_back(CreateImage(80, 60));
      raw.push_back(pages.back().get());
    }
    const std::filesystem::path p = m_dir / name;
    EXPECT_EQ(SaveImages(p, raw, kFormatTiffG4), kImgOk);
    return p;
  };
  const std::filesystem::path waltz = pagesFile(3, "waltz.tif"), march = pagesFile(2, "march.tif");
  ASSERT_NE(App().OpenDocumentFile(waltz.string()), nullptr);
  ASSERT_NE(App().OpenDocumentFile(march.string()), nullptr);
  QMdiArea* area = Frame().MdiArea();
  ASSERT_EQ(area->subWindowList().size(), 2);

  struct Case {
    int window;  // the window in front, in the order opened
    std::filesystem::path listed;
    int pages;
  };
  const Case cases[] = {{1, march, 2}, {0, waltz, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed.filename().string());
    area->setActiveSubWindow(area->subWindowList()[c.window]);
    ASSERT_TRUE(WaitFor([&] { return area->activeSubWindow() == area->subWindowList()[c.window]; }));
    std::vector<std::string> rows;
    ModalSteps steps;
    steps.Then<CBeginRecognitionDlg>([&](CBeginRecognitionDlg& d) {
      for (int r = 0; r < d.RowCount(); ++r)
        if (const CRecogPageItem* item = d.RowItem(r)) rows.push_back(item->m_strPath);
      d.Item<QPushButton>(IDC_CANCEL)->click();
    });
    steps.Start();
    Frame().route(kFileRecognize);
    ASSERT_EQ(steps.Done(), steps.Count());
    EXPECT_EQ(rows, std::vector<std::string>(size_t(c.pages), c.listed.string()));
  }
  EXPECT_EQ(App().CountOpenDocuments(kMaskScore), 0) << "Cancel makes no score";
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
