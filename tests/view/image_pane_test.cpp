// The image pane: a score whose pages name their scanned images opens with the page above the
// score, the two panes scroll together, a page whose image is missing shows the workspace and
// stays put, the hint box frames the pointer's place, and a strip keeps three pages decoded.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <filesystem>

#include "common/test_env.h"
#include "document/emf_doc.h"
#include "document/pane_image_doc.h"
#include "images/engine_image.h"
#include "platform/core/follow_messages.h"
#include "platform/gfx/dib.h"
#include "recognition/driver/recognition_dialogs.h"
#include "store/store.h"
#include "view/emf_frame.h"
#include "view/emf_view.h"
#include "view/scroll_units.h"
#include "view/view_fixture.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

constexpr int kLineDown = kScrollEnd | kScrollLineDown << 8;

class ImagePane : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = MakeTempDir("image pane"); }
  // Writes the score and the images of its pages (all but those in `missing`), opens it in a
  // window of 900 x 700 and returns the score pane.
  CEMFView* Open(int pages = 2, std::vector<int> missing = {}) {
    m_shape.pages = pages;
    const std::string folder = m_dir.string();
    m_shape.imageFolder = folder.c_str();
    const fs::path score = m_dir / "scanned.vez";
    EXPECT_TRUE(WriteFixtureScore(score, m_shape));
    m_shape.imageFolder = nullptr;
    for (int n = 1; n <= pages; ++n)
      if (std::find(missing.begin(), missing.end(), n) == missing.end()) {
        EXPECT_TRUE(WriteFixturePageImage(m_dir / ("page" + std::to_string(n) + ".tif"), m_shape, n));
      }
    CEMFView* view = m_harness.Open(score.string());
    EXPECT_NE(view, nullptr);
    if (!view) return nullptr;
    view->parentWidget()->resize(900, 700);
    ViewHarness::Pump();
    return view;
  }
  CEMFSplitter* Splitter(CEMFView* view) { return dynamic_cast<CEMFSplitter*>(view->parentWidget()); }
  CEMFView* Pane(CEMFView* view, int i) { return dynamic_cast<CEMFView*>(Splitter(view)->widget(i)); }
  static QImage Picture(CEMFView* view) {
    return view->grab(view->ClientRect()).toImage().convertToFormat(QImage::Format_RGB32);
  }
  static int Dark(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 64;
    return n;
  }

  fs::path m_dir;
  FixtureShape m_shape;
  ViewHarness m_harness;
};

TEST_F(ImagePane, AScannedScoreOpensWithItsPageAboveTheScore) {
  CEMFView* score = Open();
  ASSERT_NE(score, nullptr);
  ASSERT_EQ(Splitter(score)->count(), 2);
  CEMFView* image = Pane(score, 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Pane(score, 1), score);
  EXPECT_TRUE(image->IsImagePane());
  EXPECT_TRUE(score->IsScorePane());
  EXPECT_EQ(image->GetPartnerPane(), score);
  EXPECT_EQ(score->GetPartnerPane(), image);
  EXPECT_EQ(image->ZoomIndex(), score->ZoomIndex());
  EXPECT_EQ(image->Layout(), score->Layout());
  EXPECT_EQ(image->Row(), score->Row());
  EXPECT_EQ(m_harness.Frame().GetActiveView(), score) << "the score pane keeps the keys";
  // The pane shows the page's picture at 100%: the first page's mark, an 80-pixel square at
  // (60, 60), on the paper's colour.
  ASSERT_GT(image->ClientRect().height(), 150);
  const QImage picture = Picture(image);
  EXPECT_EQ(Dark(picture), 80 * 80);
  EXPECT_LT(qGray(picture.pixel(100, 100)), 64);
  EXPECT_GT(qGray(picture.pixel(200, 100)), 200) << "paper beside the mark";
  EXPECT_EQ(image->ImageSlots()[0].page, 0);
  EXPECT_EQ(image->ImageSlots()[0].age, 0);
}

// The pane shows the page of the row under the cursor from its image document: the score
// document hands each page over, and going to the next page hands over that page.
TEST_F(ImagePane, ThePaneShowsTheRowsPageFromItsImageDocument) {
  CEMFView* score = Open();
  ASSERT_NE(score, nullptr);
  ASSERT_EQ(Splitter(score)->count(), 2);
  CEMFView* image = Pane(score, 0);
  const IPaneImageDoc* doc = image->ImageDoc();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(score->ImageDoc(), nullptr) << "the score pane shows no pages";
  ASSERT_EQ(doc->GetPageCount(), 1);
  // The page as the document holds it: ink set, the first page's one mark at (60, 60).
  auto inkAt = [&](int page, int x, int y) {
    const EngineImage* img = doc->GetPage(page);
    if (!img || !img->topRow) return false;
    const uint8_t* row = img->topRow - ptrdiff_t(y) * img->stride;
    return ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0;
  };
  EXPECT_TRUE(inkAt(0, 100, 100));
  EXPECT_FALSE(inkAt(0, 220, 100)) << "page 1 has one mark";

  ASSERT_TRUE(m_harness.Frame().route(ID_VIEW_NEXT_PAGE));
  ViewHarness::Pump();
  ASSERT_EQ(GetPageIndex(m_harness.Document()->GetEditorHeader(), image->Row()), 1);
  const QImage picture = Picture(image);
  ASSERT_EQ(doc->GetPageCount(), 2) << "the second page went into the next slot";
  EXPECT_TRUE(inkAt(1, 220, 100)) << "page 2 has two marks";
  EXPECT_EQ(Dark(picture), 2 * 80 * 80);
  EXPECT_LT(qGray(picture.pixel(220, 100)), 64) << "the pane shows the second page's picture";
}

// Without an image document (the program provides none) the pane has nowhere to keep a page:
// it shows the workspace only.
TEST_F(ImagePane, WithoutAnImageDocumentThePaneShowsNoPage) {
  IPaneImageDocs* installed = g_PaneImageDocs.Install(nullptr);
  CEMFView* score = Open();
  g_PaneImageDocs.Install(installed);
  ASSERT_NE(score, nullptr);
  ASSERT_EQ(Splitter(score)->count(), 2);
  CEMFView* image = Pane(score, 0);
  EXPECT_EQ(image->ImageDoc(), nullptr);
  EXPECT_EQ(Dark(Picture(image)), 0);
}

// A scanned page whose resolution looks wrong is offered for correction once, after the paint
// that loaded it, with its file and page number; the answer becomes the resolution of the
// page in the image document. A plausible resolution asks nothing.
class RecordedResolutionDialog : public IRecognitionDialogs {
 public:
  bool CorrectResolution(const std::string& file, int page, uint32_t* xDpi, uint32_t* yDpi) override {
    asked.push_back({file, page, *xDpi, *yDpi});
    if (!accept) return false;
    *xDpi = 300;
    *yDpi = 300;
    return true;
  }
  struct Question {
    std::string file;
    int page;
    uint32_t xDpi, yDpi;
  };
  bool accept = true;
  std::vector<Question> asked;
};

TEST_F(ImagePane, APageOfAnImplausibleResolutionIsOfferedForCorrectionOnce) {
  struct Case {
    int dpi;
    bool accept;
    int asked;
    int dpiAfter;
  };
  const Case cases[] = {{72, true, 1, 300},  {72, false, 1, 72},  {1300, true, 1, 300},
                        {300, true, 0, 300}, {100, true, 0, 100}, {1200, true, 0, 1200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi, " << (c.accept ? "OK" : "Cancel"));
    RecordedResolutionDialog dialog;
    dialog.accept = c.accept;
    IRecognitionDialogs* installed = g_RecognitionDialogs.Install(&dialog);
    ASSERT_TRUE(WriteFixturePageImage(m_dir / "page1.tif", m_shape, 1, false, c.dpi));
    CEMFView* score = Open(2, {1});  // page 1 is written here, at the case's resolution
    ASSERT_NE(score, nullptr);
    ASSERT_EQ(Splitter(score)->count(), 2);
    CEMFView* image = Pane(score, 0);
    Picture(image);
    ViewHarness::Pump();
    Picture(image);
    ViewHarness::Pump();
    ASSERT_EQ(dialog.asked.size(), size_t(c.asked));
    if (c.asked) {
      EXPECT_EQ(fs::path(dialog.asked[0].file), m_dir / "page1.tif");
      EXPECT_EQ(dialog.asked[0].page, 1);
      EXPECT_EQ(dialog.asked[0].xDpi, uint32_t(c.dpi));
      EXPECT_EQ(dialog.asked[0].yDpi, uint32_t(c.dpi));
    }
    const IPaneImageDoc* doc = image->ImageDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_GE(doc->GetPageCount(), 1);
    const BitmapInfoHeader header = GetImageHeader(doc->GetPage(0));
    EXPECT_EQ(PelsPerMeterToDpi(header.biXPelsPerMeter), c.dpiAfter);
    EXPECT_EQ(PelsPerMeterToDpi(header.biYPelsPerMeter), c.dpiAfter);
    EXPECT_GT(Dark(Picture(image)), 0) << "the page shows all the same";
    m_harness.Template().CloseAllDocuments();
    ViewHarness::Pump();
    g_RecognitionDialogs.Install(installed);
  }
}

TEST_F(ImagePane, ScrollingOnePaneScrollsTheOther) {
  CEMFView* score = Open();
  ASSERT_NE(score, nullptr);
  ASSERT_EQ(Splitter(score)->count(), 2);
  CEMFView* image = Pane(score, 0);
  for (int i = 0; i < 5; ++i) score->OnScroll(kLineDown, 0);
  ASSERT_GT(score->Scroll().TrueY(), 0);
  EXPECT_EQ(image->Scroll().TrueY(), score->Scroll().TrueY());
  EXPECT_EQ(image->Scroll().TrueX(), score->Scroll().TrueX());
  // The image pane leads as well.
  for (int i = 0; i < 3; ++i) image->OnScroll(kLineDown, 0);
  EXPECT_EQ(score->Scroll().TrueY(), image->Scroll().TrueY());
  // The same place of the page: what the pane shows moved up with the score.
  const int64_t before = image->Scroll().TrueY();
  score->ScrollToDevicePoint(0, 450);
  EXPECT_EQ(image->Scroll().TrueY(), 450);
  EXPECT_NE(before, 450);
  const QImage picture = Picture(image);
  EXPECT_LT(qGray(picture.pixel(300, 5)), 64) << "the first system's bar now starts at the top";
}

TEST_F(ImagePane, AMissingImageFileShowsTheWorkspaceAndStaysPut) {
  // No pane is split off while the page's image cannot be found.
  CEMFView* alone = Open(2, {1});
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(Splitter(alone)->count(), 1);
  EXPECT_EQ(alone->GetPartnerPane(), alone);
  m_harness.Template().CloseAllDocuments();
  ViewHarness::Pump();

  // Found when the score opened, gone afterwards.
  CEMFView* score = Open();
  ASSERT_NE(score, nullptr);
  ASSERT_EQ(Splitter(score)->count(), 2);
  CEMFView* image = Pane(score, 0);
  ASSERT_TRUE(fs::remove(m_dir / "page1.tif"));
  image->update();
  ViewHarness::Pump();
  const QImage picture = Picture(image);
  const QRgb workspace = picture.pixel(0, 0);
  int other = 0;
  for (int y = 0; y < picture.height(); y += 7)
    for (int x = 0; x < picture.width(); x += 7) other += picture.pixel(x, y) != workspace;
  EXPECT_EQ(other, 0) << "nothing but the workspace";
  for (int i = 0; i < 5; ++i) score->OnScroll(kLineDown, 0);
  EXPECT_GT(score->Scroll().TrueY(), 0);
  EXPECT_EQ(image->Scroll().TrueY(), 0) << "the pane does not follow a page it cannot show";
}

TEST_F(ImagePane, TheHintBoxFramesThePointersPlaceInTheImagePane) {
  CEMFView* score = Open();
  ASSERT_NE(score, nullptr);
  ASSERT_EQ(Splitter(score)->count(), 2);
  CEMFView* image = Pane(score, 0);
  const QImage plain = Picture(image);
  auto move = [&](QPoint at) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(score->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(score, &e);
    ViewHarness::Pump();
  };
  // Off: no box.
  move({300, 100});
  EXPECT_TRUE(image->HintBox().isEmpty());
  // View > Hint Box on: 81 x 81 around the pointer, in the image pane only.
  SetBlockDword(m_harness.appSettings, 0, BlockDword(m_harness.appSettings, 0) | kAppHintBoxBit);
  move({300, 100});
  EXPECT_EQ(image->HintBox(), QRect(260, 60, 81, 81));
  EXPECT_TRUE(score->HintBox().isEmpty());
  const QImage boxed = Picture(image);
  EXPECT_NE(boxed.pixel(260, 100), plain.pixel(260, 100)) << "the box's left edge is drawn";
  EXPECT_EQ(boxed.pixel(300, 100), plain.pixel(300, 100)) << "inside the box the page shows";
  // The box follows; the old one goes.
  move({500, 120});
  EXPECT_EQ(image->HintBox(), QRect(460, 80, 81, 81));
  const QImage moved = Picture(image);
  EXPECT_EQ(moved.pixel(260, 100), plain.pixel(260, 100));
  // The pointer leaves the window: the box goes.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(score, &leave);
  ViewHarness::Pump();
  EXPECT_TRUE(image->HintBox().isEmpty());
  EXPECT_EQ(Picture(image), plain);
}

TEST_F(ImagePane, AStripKeepsThreePagesDecodedReplacingTheOneDrawnLongestAgo) {
  CEMFView* score = Open(4);
  ASSERT_NE(score, nullptr);
  ASSERT_EQ(Splitter(score)->count(), 2);
  CEMFView* image = Pane(score, 0);
  // Four pages side by side at 8%, all in view.
  score->SetZoom(0);
  score->SetLayout(kLayoutHorizontal);
  ViewHarness::Pump();
  EXPECT_EQ(image->Layout(), kLayoutHorizontal);
  EXPECT_EQ(image->ZoomIndex(), 0);
  const QImage picture = Picture(image);
  std::vector<int> pages, ages;
  for (const auto& slot : image->ImageSlots()) {
    pages.push_back(slot.page);
    ages.push_back(slot.age);
  }
  std::sort(ages.begin(), ages.end());
  EXPECT_EQ(ages, (std::vector<int>{0, 1, 2}));
  // The paint drew pages 1 to 4 in order: the fourth replaced the first.
  std::sort(pages.begin(), pages.end());
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 3}));
  // Every page shows its picture: four pages' bars.
  EXPECT_GT(Dark(picture), 4 * 100);
}

// Playback gives the score the whole window: the first played note (the image pane hands it
// to the score pane) removes the image pane; a stop while the sequence is still busy (a pause)
// leaves the window whole; the stop once the sequence is idle splits it again at half its
// height. A split asked for while the sequence plays is refused.
TEST_F(ImagePane, PlaybackTakesTheWholeWindowAndTheStopGivesThePageBack) {
  bool idle = true;
  m_harness.Environment().isSequenceIdle = [&](CEMFDoc&) { return idle; };
  int acks = 0;
  m_harness.Environment().ackFollowMessage = [&](CEMFDoc&, uint32_t) { ++acks; };
  CEMFView* score = Open();
  ASSERT_NE(score, nullptr);
  CEMFSplitter* splitter = Splitter(score);
  ASSERT_EQ(splitter->count(), 2);
  CEMFView* image = Pane(score, 0);

  idle = false;
  // Offset 0 is no note: nothing lights, but the window is handed over all the same.
  image->OnMessage(WM_FOLLOW_NOTEON, 0, 0);
  ViewHarness::Pump();
  EXPECT_EQ(splitter->count(), 1);
  EXPECT_EQ(splitter->widget(0), score);
  EXPECT_EQ(splitter->m_nPlaySplitState, CEMFSplitter::kImagePaneRemoved);
  EXPECT_EQ(acks, 1) << "the score pane acknowledged the note";
  splitter->SplitRow(100);
  EXPECT_EQ(splitter->count(), 1) << "no split while the score plays";

  score->OnMessage(WM_FOLLOW_STOP, 0, 0);  // paused: the sequence is not idle
  ViewHarness::Pump();
  EXPECT_EQ(splitter->count(), 1);

  idle = true;
  score->OnMessage(WM_FOLLOW_STOP, 0, 0);
  ViewHarness::Pump();
  ASSERT_EQ(splitter->count(), 2);
  EXPECT_TRUE(Pane(score, 0)->IsImagePane());
  EXPECT_EQ(Pane(score, 1), score);
  EXPECT_EQ(splitter->m_nPlaySplitState, CEMFSplitter::kNoFollow);
  EXPECT_NEAR(splitter->sizes()[0], splitter->height() / 2, splitter->height() / 10);
}

}  // namespace
}  // namespace vuvoze::test
