// File > Recognize in the program as a new user starts it: a TIFF opened, recognised through
// the Begin Recognition dialog, and the new score shown in its window, as the reviewed golden
// picture shows it.

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <iterator>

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
#include "recognition/gui/report_dialogs.h"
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

// Add Files with a good page and files that cannot be recognised (empty, cut short, a damaged
// Group 4 page, a MIDI file, a text file, a 4-bit bitmap): one message names each bad file
// with its reason, the good page alone is listed, and Begin makes its score. (The bad files
// had been called "a color image" or taken without a word, and Begin had then failed the whole
// run, the good page with it.)
TEST_F(RecognizeTest, AddFilesNamesTheFilesThatCannotBeRecognisedAndBeginMakesTheGoodPagesScore) {
  constexpr uint32_t kFileRecognize = 32863;
  ASSERT_TRUE(Start());
  const std::filesystem::path good = WriteRecognizeScenePage(m_dir);
  ASSERT_FALSE(good.empty());
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 100u);
  auto write = [&](const std::string& name, const std::string& content) {
    const std::filesystem::path p = m_dir / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  };
  // The page's coded rows zeroed, its header and page directory whole: it opens and counts its
  // page, which cannot be decoded.
  std::string zeroed = bytes;
  uint32_t directory = 0;
  for (int i = 3; i >= 0; --i) directory = directory << 8 | uint8_t(zeroed[size_t(4 + i)]);
  ASSERT_EQ(zeroed.substr(0, 2), "II");
  ASSERT_GT(directory, 8u);
  std::fill(zeroed.begin() + 8, zeroed.begin() + directory, '\0');
  // A 4-bit bitmap of 8 x 8 pixels: file header, info header, 16 colours, rows of 4 bytes.
  std::string bmp(14 + 40 + 64 + 32, '\0');
  auto le = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bmp[at + size_t(i)] = char(v >> (8 * i));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  le(2, uint32_t(bmp.size()), 4), le(10, 14 + 40 + 64, 4), le(14, 40, 4), le(18, 8, 4), le(22, 8, 4), le(26, 1, 2);
  le(28, 4, 2), le(46, 16, 4);
  for (int c = 0; c < 16; ++c) le(54 + size_t(c) * 4, uint32_t(c * 0x110000 + c * 0x0011 + 0x000700), 4);
  struct Bad {
    std::string path;
    const char* reason;
  };
  const Bad bad[] = {
      {write("empty.tif", ""), "the file is empty"},
      {write("cut.tif", bytes.substr(0, 40)), "cut short"},
      {write("damaged.tif", zeroed), "page 1 is damaged"},
      {write("song.mid", std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14)), "not a BMP or TIFF image file"},
      {write("notes.txt", "words, not a page"), "not a BMP or TIFF image file"},
      {write("colours.bmp", bmp), "only black and white or grey bitmaps are read"},
  };
  std::vector<std::string> chosen = {good.string()};
  for (const Bad& b : bad) chosen.push_back(b.path);

  std::vector<std::string> rows, said;
  QTimer reports;  // the System Report and the question to unify, after recognition
  reports.setInterval(20);
  QObject::connect(&reports, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* unify = dynamic_cast<CUnifyAfterRecogDlg*>(modal)) unify->Item<QPushButton>(IDC_CANCEL)->click();
    if (auto* report = dynamic_cast<CSystemReportDlg*>(modal)) report->Item<QPushButton>(IDC_CANCEL)->click();
  });
  ModalSteps steps;
  steps.Then<CBeginRecognitionDlg>([&](CBeginRecognitionDlg& d) {
    m_ui.AnswerFiles(chosen);
    d.OnAddFiles();
    said = Texts();
    for (int r = 0; r < d.RowCount(); ++r)
      if (const CRecogPageItem* item = d.RowItem(r)) rows.push_back(item->m_strPath);
    m_ui.Clear();
    reports.start();
    d.Item<QPushButton>(IDC_OK)->click();
  });
  steps.Start();
  Frame().route(kFileRecognize);
  reports.stop();
  ASSERT_EQ(steps.Done(), steps.Count());
  EXPECT_EQ(rows, std::vector<std::string>{good.string()});
  ASSERT_EQ(said.size(), 1u) << "one message for all the files not added";
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.path);
    const size_t at = said[0].find(b.path + ": ");
    ASSERT_NE(at, std::string::npos) << said[0];
    const size_t end = said[0].find('\n', at);
    EXPECT_NE(said[0].substr(at, end - at).find(b.reason), std::string::npos) << said[0];
  }
  EXPECT_EQ(said[0].find(good.string() + ":"), std::string::npos) << "the good page is not named";
  // The good page's score, with nothing more said.
  auto* view = dynamic_cast<CEMFView*>(Frame().GetActiveView());
  ASSERT_NE(view, nullptr);
  ScoreHeader* h = view->Document().GetEditorHeader();
  LeaveToHeader(h, 3);
  ASSERT_TRUE(GoToPart(h, 3, 0));
  ASSERT_EQ(GetPageCount(h, 3), 1);
  ASSERT_TRUE(GoToPage(h, 3, 0));
  EXPECT_EQ(GetSystemCount(h, 3), 2);
  LeaveToHeader(h, 3);
  EXPECT_TRUE(Texts().empty()) << Texts().front();
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
