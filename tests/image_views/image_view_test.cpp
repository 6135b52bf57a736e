// The image window: a file opened through the template shows its pages as captioned
// thumbnails and its current page at a zoom step; the mouse tools (selection with its floating
// copy, line, brush, deskew line, zoom) edit the page through the document; cut, delete, paste,
// cancel, the status panes and printing to a PDF file.
#include <QScrollArea>
#include <QScrollBar>
#include <fstream>
#include <sstream>

#include "image_views/image_views_fixture.h"
#include "images/image_ops.h"
#include "images/image_test_util.h"
#include "imagewin/image_doc.h"
#include "imagewin/image_template.h"
#include "imagewin/image_view.h"
#include "imagewin/page_strip.h"
#include "imagewin/page_thumbnail.h"
#include "platform/gui/bars.h"
#include "platform/gui/winapp.h"

namespace fs = std::filesystem;

namespace vuvoze::test {
namespace {

class ImageWindow : public ImageViewsTest {
 protected:
  ImageWindow() : m_app(std::make_unique<CWinApp>()), m_frame(new CMDIFrameWnd) {
    m_status = new CStatusBar(m_frame);
    m_status->SetIndicators({0, 21, 22, 17, 18, 16});
    m_frame->SetFrameStatusBar(m_status);
    m_app->m_pMainWnd = m_frame;
    m_frame->resize(900, 700);
    m_frame->show();
    m_template = MakeImageTemplate(m_env);
  }
  ~ImageWindow() override {
    m_template->CloseAllDocuments();
    delete m_frame;
  }

  CImageView* Open(const fs::path& path) {
    if (!m_template->OpenDocumentFile(path.string())) return nullptr;
    auto* view = dynamic_cast<CImageView*>(m_frame->GetActiveView());
    if (view) view->OnActivateView(true);
    return view;
  }
  // A view on a document holding the pages given (library polarity).
  CImageView* Show(const std::vector<const EngineImage*>& pages) { return Open(WriteTiff("pages.tif", pages)); }
  QString Pane(int index) const { return m_status->GetPaneText(index); }
  bool Run(CImageView&, uint32_t id) {
    CCmdUI ui(id);
    if (!m_frame->RouteUpdate(id, ui) || !ui.m_bEnabled) return false;
    return m_frame->route(id);
  }
  // Drags with the left (or right) button from a to b through the middle.
  void Drag(CImageView& view, QPoint a, QPoint b, bool left = true) {
    if (left)
      view.OnLButtonDown(a);
    else
      view.OnRButtonDown(a);
    view.OnMouseMove((a + b) / 2, left, !left);
    view.OnMouseMove(b, left, !left);
    if (left)
      view.OnLButtonUp(b);
    else
      view.OnRButtonUp(b);
  }

  std::unique_ptr<CWinApp> m_app;
  CMDIFrameWnd* m_frame;
  CStatusBar* m_status;
  std::unique_ptr<CDocTemplate> m_template;
};

TEST_F(ImageWindow, AThreePageFileShowsThreeCaptionedThumbnailsAndItsFirstPage) {
  CImageView* view = Open(WriteTiff("three.tif", 3, 120, 90));
  ASSERT_NE(view, nullptr);
  CImageDoc* doc = view->GetImageDoc();
  EXPECT_EQ(doc->GetPageCount(), 3);
  CPageStrip* strip = view->PageStrip();
  ASSERT_EQ(strip->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(strip->Caption(i), QString("three.tif, p. %1").arg(i + 1));
    EXPECT_TRUE(strip->Thumbnail(i)->m_bHaveBitmap);
  }
  EXPECT_EQ(strip->Current(), 0);
  EXPECT_EQ(Pane(kPanePage), "Page 1 / 3");
  EXPECT_EQ(Pane(kPaneSize), QString("120\u00D790"));
  EXPECT_EQ(Pane(kPaneZoom), "100%");
  // A click on the third thumbnail shows the third page.
  strip->Choose(2);
  EXPECT_EQ(doc->GetCurrentPageIndex(), 2);
  EXPECT_EQ(strip->Current(), 2);
  EXPECT_EQ(Pane(kPanePage), "Page 3 / 3");
  ImagePtr third = SamplePage(120, 90, 2);
  EXPECT_EQ(view->m_bmPage, ImageToBitmap(third.get()).convertToFormat(QImage::Format_RGB32));
  // A file of one page is captioned with its name alone.
  CImageView* single = Open(WriteTiff("single.tif", 1));
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->PageStrip()->Caption(0), "single.tif");
}

TEST_F(ImageWindow, ZoomStepsMapCoordinatesAndStopAtBothEnds) {
  CImageView* view = Open(WriteTiff("page.tif", 1, 200, 100));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Run(*view, ID_IMAGE_ZOOM_FIRST + 8));  // 50%
  EXPECT_EQ(view->Zoom(), 50);
  EXPECT_EQ(view->ToImage(33), 66);
  EXPECT_EQ(view->ToView(99), 49);
  EXPECT_EQ(view->m_bmPage.size(), QSize(100, 50));
  EXPECT_EQ(Pane(kPaneZoom), "50%");
  view->GetImageDoc()->SetEditMode(kEditZoom);
  // At 400% neither the plus key nor a click zooms further.
  view->SetZoomStep(11);
  view->OnKeyDown(Qt::Key_Plus, Qt::KeypadModifier);
  view->OnLButtonDown({5, 5});
  EXPECT_EQ(view->m_nZoomStep, 11);
  // At 10% the right button stops, the minus key goes on to 8%.
  view->SetZoomStep(1);
  view->OnRButtonDown({5, 5});
  EXPECT_EQ(view->m_nZoomStep, 1);
  view->OnKeyDown(Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(view->m_nZoomStep, 0);
  EXPECT_EQ(view->Zoom(), 8);
  // The step chosen last is kept for the next view.
  m_template->CloseAllDocuments();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(m_viewSettings[kImageViewZoomStep], 0);
}

TEST_F(ImageWindow, ALeftDragLiftsAndWhitensARightDragLiftsACopy) {
  ImagePtr black = MakeBilevel(80, 60, [](int, int) { return true; });
  for (bool left : {true, false}) {
    SCOPED_TRACE(left ? "left" : "right");
    CImageView* view = Show({black.get()});
    ASSERT_NE(view, nullptr);
    CImageDoc* doc = view->GetImageDoc();
    Drag(*view, {9, 9}, {71, 51});  // a selection (10, 10) to (70, 50) inside its frame
    ASSERT_EQ(NormalizeRect(view->m_tracker.m_rect).Width(), 62);
    // Dragging it from inside lifts it and moves it by (20, 10).
    Drag(*view, {40, 30}, {60, 40}, left);
    ASSERT_NE(doc->GetFloating(), nullptr);
    EXPECT_EQ(ImgGetWidth(doc->GetFloating()), 60);
    EXPECT_EQ(view->m_tracker.m_rect.left, 29);
    EXPECT_EQ(Px(doc->GetCurrentPage(), 15, 15), left ? 0 : 1);  // under it: paper, or as it was
    EXPECT_EQ(Px(doc->GetCurrentPage(), 5, 5), 1);
    EXPECT_TRUE(doc->HasUndo());
    m_template->CloseAllDocuments();
  }
}

TEST_F(ImageWindow, ARectangleDrawnPastThePageIsClippedToThePageAndItsFrame) {
  CImageView* view = Open(WriteTiff("page.tif", 1, 80, 60));
  ASSERT_NE(view, nullptr);
  Drag(*view, {40, 30}, {300, 200});
  const Rect r = view->m_tracker.m_rect;
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right, 81);
  EXPECT_EQ(r.bottom, 61);
  // Cropped to it, the page keeps what lay on it.
  ASSERT_TRUE(Run(*view, ID_IMAGE_CROP));
  EXPECT_EQ(ImgGetWidth(view->GetImageDoc()->GetCurrentPage()), 40);
  EXPECT_EQ(ImgGetHeight(view->GetImageDoc()->GetCurrentPage()), 30);
  EXPECT_TRUE(NormalizeRect(view->m_tracker.m_rect).IsEmpty());
}

TEST_F(ImageWindow, AFloatingSelectionCarriedToTheNextPageIsDroppedThere) {
  ImagePtr ink = MakeBilevel(200, 120, [](int x, int y) { return x < 60 && y < 40; });
  ImagePtr blank = CreateImage(120, 200);
  CImageView* view = Show({ink.get(), blank.get()});
  ASSERT_NE(view, nullptr);
  CImageDoc* doc = view->GetImageDoc();
  Drag(*view, {-1, -1}, {61, 41});
  Drag(*view, {30, 20}, {60, 25}, false);  // a copy moved right by 30 and down by 5
  ASSERT_NE(doc->GetFloating(), nullptr);
  ASSERT_TRUE(Run(*view, ID_VIEW_NEXT_PAGE));
  EXPECT_EQ(doc->GetCurrentPageIndex(), 1);
  ASSERT_NE(doc->GetFloating(), nullptr);
  // A click outside drops it into the second page where it floats.
  view->OnLButtonDown({150, 100});
  view->OnLButtonUp({150, 100});
  EXPECT_EQ(doc->GetFloating(), nullptr);
  EXPECT_EQ(Px(doc->GetPage(1), 30, 5), 1);
  EXPECT_EQ(Px(doc->GetPage(1), 89, 44), 1);
  EXPECT_EQ(Px(doc->GetPage(1), 29, 5), 0);
  EXPECT_EQ(Px(doc->GetPage(1), 90, 44), 0);
  EXPECT_EQ(Px(doc->GetPage(1), 89, 45), 0);
  EXPECT_EQ(Px(doc->GetPage(0), 5, 5), 1);  // the first page kept its ink
}

TEST_F(ImageWindow, AGreySelectionOverABilevelPageIsShownAndDroppedThresholded) {
  ImagePtr grey = MakeGrey(40, 30, [](int x, int) { return x < 20 ? 30 : 220; });
  ImagePtr blank = CreateImage(60, 80);
  CImageView* view = Show({blank.get()});
  ASSERT_NE(view, nullptr);
  CImageDoc* doc = view->GetImageDoc();
  doc->SetFloating([&] {
    ImagePtr copy = NewImage();
    CopyImage(copy.get(), grey.get());
    return copy;
  }());
  view->m_tracker.m_rect = {-1, -1, 41, 31};
  doc->UpdateAllViews(nullptr, kHintImageRefresh);
  EXPECT_TRUE(view->m_bFloatingThresholded);
  EXPECT_EQ(view->m_bmFloating.pixel(5, 5), qRgb(0, 0, 0));
  EXPECT_EQ(view->m_bmFloating.pixel(30, 5), qRgb(255, 255, 255));
  view->OnLButtonDown({70, 50});
  view->OnLButtonUp({70, 50});
  EXPECT_EQ(GetImageBitCount(doc->GetCurrentPage()), 1);
  EXPECT_EQ(Px(doc->GetCurrentPage(), 5, 5), 1);
  EXPECT_EQ(Px(doc->GetCurrentPage(), 30, 5), 0);
}

TEST_F(ImageWindow, LinesAndStrokesAreDrawnWithThePenAndUndone) {
  ImagePtr blank = CreateImage(60, 80);
  CImageView* view = Show({blank.get()});
  ASSERT_NE(view, nullptr);
  CImageDoc* doc = view->GetImageDoc();
  doc->SetPenWidth(1);
  ASSERT_TRUE(Run(*view, ID_IMAGE_TOOL_FIRST + kEditLine));
  Drag(*view, {10, 20}, {70, 20});
  for (int x = 10; x <= 70; ++x) ASSERT_EQ(Px(doc->GetCurrentPage(), x, 20), 1) << x;
  EXPECT_EQ(Px(doc->GetCurrentPage(), 40, 22), 0);
  ASSERT_TRUE(Run(*view, ID_EDIT_UNDO));
  EXPECT_EQ(Px(doc->GetCurrentPage(), 40, 20), 0);
  // A white brush stroke over black erases along its points.
  ASSERT_TRUE(Run(*view, ID_PEN_WHITE));
  ASSERT_TRUE(Run(*view, ID_IMAGE_INVERT));
  ASSERT_TRUE(Run(*view, ID_IMAGE_TOOL_FIRST + kEditBrush));
  view->OnLButtonDown({5, 40});
  for (int y = 40; y <= 50; ++y) view->OnMouseMove({5 + (y - 40) * 3, y}, true, false);
  EXPECT_EQ(view->m_strokePoints.size(), 12u);
  view->OnLButtonUp({35, 50});
  EXPECT_TRUE(view->m_strokePoints.empty());
  EXPECT_EQ(Px(doc->GetCurrentPage(), 5, 40), 0);
  EXPECT_EQ(Px(doc->GetCurrentPage(), 35, 50), 0);
  EXPECT_EQ(Px(doc->GetCurrentPage(), 50, 10), 1);
}

TEST_F(ImageWindow, TheDeskewToolStraightensAlongTheLineDrawn) {
  const int w = 800, h = 300;
  ImagePtr page = MakeBilevel(w, h, [](int x, int y) { return x >= 100 && x < 700 && y == 100 + (x - 100) * 4 / 100; });
  CImageView* view = Show({page.get()});
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Run(*view, ID_IMAGE_TOOL_FIRST + kEditDeskew));
  Drag(*view, {100, 100}, {200, 104});
  EXPECT_NEAR(SlopeNear(view->GetImageDoc()->GetCurrentPage(), 400, 112, 0.29), 0.29, 0.1);
  EXPECT_TRUE(view->GetImageDoc()->IsModified());
}

TEST_F(ImageWindow, CutWhitensAndCopiesDeleteWhitensPastePlacesAFloatingCopy) {
  ImagePtr black = MakeBilevel(80, 60, [](int, int) { return true; });
  CImageView* view = Show({black.get()});
  ASSERT_NE(view, nullptr);
  CImageDoc* doc = view->GetImageDoc();
  Drag(*view, {9, 9}, {31, 21});
  ASSERT_TRUE(Run(*view, ID_IMAGE_CUT));
  EXPECT_EQ(Px(doc->GetCurrentPage(), 15, 15), 0);
  EXPECT_EQ(Px(doc->GetCurrentPage(), 5, 5), 1);
  EXPECT_TRUE(NormalizeRect(view->m_tracker.m_rect).IsEmpty());
  EXPECT_FALSE(Run(*view, ID_IMAGE_CUT));  // nothing selected now
  ASSERT_TRUE(Run(*view, ID_IMAGE_PASTE));
  ASSERT_NE(doc->GetFloating(), nullptr);
  EXPECT_GE(ImgGetWidth(doc->GetFloating()), 22);
  EXPECT_EQ(view->m_tracker.m_rect.left, -1);
  EXPECT_EQ(view->m_tracker.m_rect.top, -1);
  // Esc: the selection and the floating copy go.
  ASSERT_TRUE(Run(*view, ID_IMAGE_CANCEL));
  EXPECT_TRUE(NormalizeRect(view->m_tracker.m_rect).IsEmpty());
  EXPECT_EQ(doc->GetFloating(), nullptr);
  // Delete whitens without the clipboard.
  Drag(*view, {49, 29}, {71, 51});
  ASSERT_TRUE(Run(*view, ID_IMAGE_DELETE));
  EXPECT_EQ(Px(doc->GetCurrentPage(), 60, 40), 0);
}

TEST_F(ImageWindow, EscapeEmptiesTheSelectionAndTheBrushPoints) {
  CImageView* view = Open(WriteTiff("page.tif", 1));
  ASSERT_NE(view, nullptr);
  Drag(*view, {5, 5}, {30, 30});
  ASSERT_FALSE(NormalizeRect(view->m_tracker.m_rect).IsEmpty());
  view->m_strokePoints = {{1, 1}, {2, 2}};
  ASSERT_TRUE(Run(*view, ID_IMAGE_CANCEL));
  EXPECT_TRUE(NormalizeRect(view->m_tracker.m_rect).IsEmpty());
  EXPECT_TRUE(view->m_strokePoints.empty());
}

TEST_F(ImageWindow, PrintsEveryPageIntoAPdfFile) {
  CImageView* view = Open(WriteTiff("three.tif", 3, 200, 280));
  ASSERT_NE(view, nullptr);
  const fs::path pdf = m_dir / "three.pdf";
  m_ui.AnswerSave(pdf.string(), 0);
  ASSERT_TRUE(Run(*view, ID_IMAGE_PRINT_PDF));
  std::ifstream in(pdf, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  ASSERT_EQ(text.rfind("%PDF", 0), 0u);
  size_t pages = 0;
  for (size_t at = text.find("/Type /Page\n"); at != std::string::npos; at = text.find("/Type /Page\n", at + 1))
    ++pages;
  EXPECT_EQ(pages, 3u);
}

}  // namespace
}  // namespace vuvoze::test
