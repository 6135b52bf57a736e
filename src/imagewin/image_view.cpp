/*
 * Shows the current page of an image document at one of a fixed row of zoom steps, and turns
 * mouse, keys and commands into edits of it. A canvas inside a scroll area hands painting and
 * mouse events to the view. The view keeps the zoomed page, the tracker rectangle and the floating
 * selection's picture in canvas pixels; ToImage and ToView convert where these meet the document,
 * which works in page pixels. An edit is drawn into a full-size picture and given back through
 * PageFromBitmap, and UpdateAllViews then leads to Refresh.
 */
#include "imagewin/image_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "images/image_ops.h"
#include "images/page_image.h"
#include "imagewin/page_strip.h"
#include "platform/core/resources.h"
#include "platform/gfx/dib_clipboard.h"
#include "platform/gui/bars.h"
#include "platform/gui/winapp.h"

namespace vuvoze {

namespace {

constexpr uint32_t kIdsPageOf = 24695;  // "Page %1 / %2"
// Status pane ids of the main frame that the view fills: zoom, position, size, page.
constexpr uint32_t kPaneIdZoom = 16;
// Zoom, position and size must keep consecutive ids, because the command table covers them as one
// range.
constexpr uint32_t kPaneIdPosition = 17;
constexpr uint32_t kPaneIdSize = 18;
constexpr uint32_t kPaneIdPage = 22;
// Auto-scroll: within this many pixels of an edge of the window, the view scrolls this far.
constexpr int kAutoScrollMargin = 10;
constexpr int kAutoScrollStep = 10;
// The colour of the deskew tool's line.
const QColor kDeskewColor(255, 0, 0);

// Only two ink colours are drawn: a value other than kPenWhite gives black.
QColor PenColor(uint32_t colorRef) { return colorRef == kPenWhite ? Qt::white : Qt::black; }

// The tracker's frame lies one pixel outside the selected area, so this gives the area itself: {9,
// 19, 111, 71} becomes {10, 20, 110, 70}, 100 by 50 pixels.
Rect Shrunk(const Rect& r) { return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}; }

// The page drawn at the zoomed size. A bilevel page reduced below full size is shown in grey
// levels of its ink (a box filter), so that staff lines thinner than a screen pixel stay;
// otherwise pixels are repeated or sampled. Null when the picture cannot be made.
QImage ZoomedPicture(const EngineImage* page, const Rect& zoomed) {
  // Refresh takes a null picture as the sign to try a smaller zoom step.
  if (zoomed.IsEmpty()) return {};
  const int w = ImgGetWidth(page), h = ImgGetHeight(page);
  // The grey way is taken only when both sides shrink. At full size or above, a bilevel page goes
  // through the plain scaling below.
  if (GetImageBitCount(page) == 1 && zoomed.Width() < w && zoomed.Height() < h) {
    EngineImage grey;
    if (ResizeToGrey(&grey, page, zoomed.Width(), zoomed.Height()) != kImgOk) return {};
    return ImageToBitmap(&grey).convertToFormat(QImage::Format_RGB32);
  }
  const QImage shown = ImageToBitmap(page);
  if (shown.isNull()) return {};
  return shown.scaled(zoomed.Width(), zoomed.Height(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
      .convertToFormat(QImage::Format_RGB32);
}

// A solid pen of the document's width as the page is drawn with it.
QPen PagePen(uint32_t colorRef, int width) {
  // Holds the width at 1 or more, since Qt gives a pen of width 0 a meaning of its own. Round caps
  // and joins leave no gaps where a brush stroke bends.
  return QPen(PenColor(colorRef), std::max(width, 1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

}  // namespace

// The page area inside the scroll area: it paints what the view keeps and hands the mouse on.
class CImageCanvas final : public QWidget {
 public:
  // Made without a parent, because setWidget of the scroll area takes ownership of it.
  explicit CImageCanvas(CImageView* view) : QWidget(nullptr), m_view(view) {
    // Without tracking, Qt would send moves only while a button is down, and the position pane
    // would not follow the mouse.
    setMouseTracking(true);
    // Qt no longer clears the background, so Paint has to cover the whole area it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    m_view->Paint(p, e->rect());
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) m_view->OnLButtonDown(e->position().toPoint());
    if (e->button() == Qt::RightButton) m_view->OnRButtonDown(e->position().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) m_view->OnLButtonUp(e->position().toPoint());
    if (e->button() == Qt::RightButton) m_view->OnRButtonUp(e->position().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // A move event names no button of its own, so the buttons held down are passed instead.
    m_view->OnMouseMove(e->position().toPoint(), e->buttons() & Qt::LeftButton, e->buttons() & Qt::RightButton);
  }

 private:
  CImageView* m_view;
};

// Each entry holds a first and last id, the handler and the update handler, either of which may be
// null. Cut and Delete share OnCut, which tells them apart by the id. The status panes have no
// command, only an update handler.
struct ImageViewCommands {
  static constexpr CommandEntry<CImageView> kTable[] = {
      {ID_IMAGE_ZOOM_FIRST, ID_IMAGE_ZOOM_LAST, &CImageView::OnZoom, &CImageView::OnUpdateZoom},
      {ID_IMAGE_CROP, ID_IMAGE_CROP, &CImageView::OnCrop, &CImageView::OnUpdateSelectionCommand},
      {ID_IMAGE_COPY, ID_IMAGE_COPY, &CImageView::OnCopy, &CImageView::OnUpdateSelectionCommand},
      {ID_IMAGE_CUT, ID_IMAGE_CUT, &CImageView::OnCut, &CImageView::OnUpdateSelectionCommand},
      {ID_IMAGE_DELETE, ID_IMAGE_DELETE, &CImageView::OnCut, nullptr},
      {ID_IMAGE_PASTE, ID_IMAGE_PASTE, &CImageView::OnPaste, &CImageView::OnUpdatePaste},
      {ID_IMAGE_CANCEL, ID_IMAGE_CANCEL, &CImageView::OnCancel, nullptr},
      {ID_IMAGE_PRINT, ID_IMAGE_PRINT, &CImageView::OnPrint, nullptr},
      {ID_IMAGE_PRINT_PDF, ID_IMAGE_PRINT_PDF, &CImageView::OnPrint, nullptr},
      {kPaneIdZoom, kPaneIdSize, nullptr, &CImageView::OnUpdatePane},
      {kPaneIdPage, kPaneIdPage, nullptr, &CImageView::OnUpdatePane},
  };
};

CImageView::CImageView(CDocTemplate& tmpl, CImageDoc& doc)
    : CView(tmpl, doc),
      m_env(doc.Environment()),
      m_pScroll(new QScrollArea(this)),
      m_pCanvas(new CImageCanvas(this)),
      m_pStrip(new CPageStrip(this)) {
  // The stored byte may lie outside the zoom table, so it is clamped before it is used as an
  // index.
  if (const uint8_t* s = m_env.viewSettings)
    m_nZoomStep = std::clamp(int(s[kImageViewZoomStep]), 0, int(kImageZoomSteps.size()) - 1);
  m_pScroll->setWidget(m_pCanvas);
  m_pScroll->setBackgroundRole(QPalette::Dark);  // the workspace around the page
  // Focus meant for the scroll area goes to the view, whose keyPressEvent handles the keys.
  m_pScroll->setFocusProxy(this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_pStrip);
  layout->addWidget(m_pScroll, 1);
  // A choice of the page already shown is ignored, so ChangePage runs only for a real change.
  m_pStrip->onPageChosen = [this](int index) {
    if (CImageDoc* d = GetImageDoc(); d && index != d->GetCurrentPageIndex()) d->ChangePage(index);
  };
}

CImageView::~CImageView() {
  // When several views share the settings, the one destroyed last decides the zoom that the next
  // new view starts with.
  if (m_env.viewSettings) m_env.viewSettings[kImageViewZoomStep] = uint8_t(m_nZoomStep);
}

// Both conversions cut toward zero, so a round trip can lose a pixel: at 50 percent, page position
// 101 becomes 50 in the view, and 50 becomes 100 on the page.
int CImageView::ToImage(int v) const { return int(v * (1.0 / (Zoom() * 0.01))); }
int CImageView::ToView(int n) const { return int(n * Zoom() * 0.01); }

// Empty without a page. A very small page can also come out empty, when a zoomed side is cut to 0.
Rect CImageView::ZoomedPageRect() const {
  const EngineImage* page = GetImageDoc() ? GetImageDoc()->GetCurrentPage() : nullptr;
  if (!page) return {};
  return {0, 0, ToView(ImgGetWidth(page)), ToView(ImgGetHeight(page))};
}

void CImageView::OnInitialUpdate() {
  // The strip is filled first, so Refresh finds the page counts equal and renews only the current
  // page in it.
  if (CImageDoc* doc = GetImageDoc()) m_pStrip->SetPages(*doc);
  Refresh();
}

void CImageView::OnUpdate(IDocumentObserver*, long hint, void*) {
  // Returns without Refresh: the page has not changed, so its zoomed picture need not be made
  // again.
  if (hint == kHintImageClearSelection) {
    ClearSelection();
    return;
  }
  Refresh();
}

void CImageView::OnActivateView(bool active) {
  // The status panes are shared by the views, and SetPane ignores a view that is not the active
  // one, so a view fills them again when it becomes active.
  if (active) UpdateStatusPanes();
}

// ---- update and drawing ----

void CImageView::Refresh() {
  // Brings all that the view keeps in line with the document: page picture, canvas size,
  // selection, page strip and status panes. The edit commands rely on it to tidy up after them.
  CImageDoc* doc = GetImageDoc();
  const EngineImage* page = doc ? doc->GetCurrentPage() : nullptr;
  if (!page) {
    m_bmPage = QImage();
    m_pCanvas->resize(0, 0);
    update();
    return;
  }
  // The page at the current zoom; a zoom too large for a picture steps down until one fits.
  for (;;) {
    // The lower step is kept, so the zoom pane then shows the zoom really used. At step 0 the loop
    // ends even if no picture could be made.
    m_bmPage = ZoomedPicture(page, ZoomedPageRect());
    if (!m_bmPage.isNull() || m_nZoomStep == 0) break;
    --m_nZoomStep;
  }
  // The canvas size is also what the scroll bars take their range from.
  m_pCanvas->resize(m_bmPage.size());
  // The order of these steps matters. Leaving select mode empties the rectangle, an empty
  // rectangle drops the floating selection from the document, and only then is its picture here
  // discarded.
  if (doc->GetEditMode() != kEditSelect) m_tracker.m_rect = {};
  if (doc->GetFloating() && NormalizeRect(m_tracker.m_rect).IsEmpty()) doc->DropFloating();
  if (!m_bmFloating.isNull() && !doc->GetFloating()) {
    m_bmFloating = QImage();
    m_bFloatingThresholded = false;
  }
  // Made anew each time, because the zoom or the page's bit depth may have changed.
  if (doc->GetFloating()) DrawFloatingBitmap();
  // The strip follows the pages: all anew when their number changed, else the current one.
  if (m_pStrip->Count() != doc->GetPageCount())
    m_pStrip->SetPages(*doc);
  else
    m_pStrip->UpdatePage(*doc, doc->GetCurrentPageIndex());
  m_pStrip->SetCurrent(doc->GetCurrentPageIndex());
  UpdateStatusPanes();
  if (doc->Environment().showPenColor) doc->Environment().showPenColor(doc->GetPenColor());
  m_pCanvas->update();
}

// Makes the view's picture of the floating selection at the current zoom. The document's own
// floating image is left as it is.
void CImageView::DrawFloatingBitmap() {
  CImageDoc* doc = GetImageDoc();
  const EngineImage* floating = doc->GetFloating();
  const EngineImage* page = doc->GetCurrentPage();
  if (!floating || !page) return;
  ImagePtr thresholded;
  const int pageBits = GetImageBitCount(page), floatBits = GetImageBitCount(floating);
  // A grey selection carried onto a bilevel page is shown (and dropped) thresholded.
  if (pageBits == 1 && floatBits == 8) {
    thresholded = NewImage();
    if (thresholded && ThresholdImage(thresholded.get(), floating, AutoThreshold(floating)) == kImgOk) {
      floating = thresholded.get();
      // Tells DrawEditIntoPage to threshold in the same way, so that the page receives what was
      // shown.
      m_bFloatingThresholded = true;
    }
  } else if (pageBits == 8) {
    m_bFloatingThresholded = false;
  }
  const QImage shown = ImageToBitmap(floating);
  // Each side is held at 1 or more: scaling to 0 would give a null picture, and Paint would treat
  // the selection as absent.
  m_bmFloating = shown
                     .scaled(std::max(ToView(ImgGetWidth(floating)), 1), std::max(ToView(ImgGetHeight(floating)), 1),
                             Qt::IgnoreAspectRatio, Qt::FastTransformation)
                     .convertToFormat(QImage::Format_RGB32);
}

void CImageView::Paint(QPainter& p, const QRect& area) {
  // Covers the whole area first, as the canvas is never cleared by Qt.
  p.fillRect(area, palette().color(QPalette::Dark));
  if (m_bmPage.isNull()) return;
  p.drawImage(0, 0, m_bmPage);
  CImageDoc* doc = GetImageDoc();
  const Rect r = NormalizeRect(m_tracker.m_rect);
  if (!m_bmFloating.isNull() && !r.IsEmpty()) {
    // The selection inside the rectangle, clipped to the page's right and bottom edge plus one.
    const QRect frame(r.left, r.top, r.Width(), r.Height());
    // With a page of 600 by 800 canvas pixels the clip ends at 601 by 801, so the frame of a
    // selection lying flush with the edge stays visible.
    const QRect clip = frame.intersected(QRect(0, 0, m_bmPage.width() + 1, m_bmPage.height() + 1));
    const QRect inside = frame.adjusted(1, 1, -1, -1);
    p.save();
    p.setClipRect(clip);
    // With AND, white selection pixels leave the page as it is and black ones print over it, so
    // the page shows through.
    if (doc->GetSelectionRop() == kRopSrcAnd) {
      p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
      p.drawImage(inside.topLeft(), m_bmFloating);
    } else {
      // Fills the whole frame black and then puts the picture one pixel inside it, which leaves a
      // black border one pixel wide.
      p.fillRect(frame, Qt::black);
      p.drawImage(inside.topLeft(), m_bmFloating);
    }
    p.restore();
  }
  // What the tool in hand shows while the mouse is down.
  p.save();
  switch (doc->GetEditMode()) {
    case kEditSelect:
      if (m_bmFloating.isNull()) m_tracker.DrawFrame(p);
      break;
    case kEditLine:
      // Rounded up so that a thin pen stays visible: width 1 at 25 percent is 0.25 and is drawn as
      // 1.
      if (m_bCaptured) m_tracker.DrawLine(p, int(std::ceil(doc->GetPenWidth() * Zoom() / 100.0)), Qt::black);
      break;
    case kEditBrush:
      if (m_bCaptured && !m_strokePoints.empty()) {
        p.setPen(PagePen(doc->GetPenColor(), int(std::ceil(doc->GetPenWidth() * Zoom() / 100.0))));
        QPolygon stroke;
        // Stroke points are kept in page pixels, so they are converted for each paint, while
        // DrawEditIntoPage uses them unchanged.
        for (const QPoint& q : m_strokePoints) stroke << QPoint(ToView(q.x()), ToView(q.y()));
        // A polyline of one point draws nothing, so a click without a move is drawn as a dot.
        if (stroke.size() == 1)
          p.drawPoint(stroke[0]);
        else
          p.drawPolyline(stroke);
      }
      break;
    case kEditDeskew:
      if (m_bCaptured) m_tracker.DrawLine(p, 1, kDeskewColor);
      break;
    default:
      break;
  }
  p.restore();
}

// ---- status panes ----

void CImageView::SetPane(int index, const QString& text) {
  CWinApp* app = CWinApp::Current();
  CStatusBar* bar = app && app->m_pMainWnd ? app->m_pMainWnd->FrameStatusBar() : nullptr;
  // With several image windows open, only the active view may write to the shared status bar. When
  // no child window is active, the text is let through.
  if (bar && (!app->m_pMainWnd->MDIGetActive() || app->m_pMainWnd->GetActiveView() == this))
    bar->SetPaneText(index, text);
}

void CImageView::UpdateStatusPanes() {
  CImageDoc* doc = GetImageDoc();
  const EngineImage* page = doc ? doc->GetCurrentPage() : nullptr;
  if (!page) return;
  SetPane(kPaneZoom, QString("%1%").arg(Zoom()));
  // The index counts from 0 and the text from 1: index 0 of 5 pages fills in 1 and 5.
  SetPane(kPanePage,
          QString::fromStdString(LoadString(kIdsPageOf)).arg(doc->GetCurrentPageIndex() + 1).arg(doc->GetPageCount()));
  SetPane(kPaneSize, QString("%1\u00D7%2").arg(ImgGetWidth(page)).arg(ImgGetHeight(page)));
}

// ---- selection ----

void CImageView::ClearSelection() {
  m_bmFloating = QImage();
  if (CImageDoc* doc = GetImageDoc(); doc && doc->GetFloating()) doc->DropFloating();
  m_tracker.m_rect = {};
  m_pCanvas->update();
}

// Turns the selected area into the document's floating selection. With clear set, the place it
// came from is painted white, as for a move; without it the page keeps its pixels, as for a copy.
void CImageView::Lift(bool clear) {
  CImageDoc* doc = GetImageDoc();
  const Rect inner = Shrunk(NormalizeRect(m_tracker.m_rect));
  // Kept so that OnMouseMove can show how far the selection has been dragged.
  m_ptLiftOrigin = QPoint(m_tracker.m_rect.left, m_tracker.m_rect.top);
  // A failed lift returns here, before anything on the page is painted over.
  if (!doc->LiftSelection(ToImage(inner.left), ToImage(inner.top), ToImage(inner.right), ToImage(inner.bottom))) return;
  DrawFloatingBitmap();
  if (clear) PaintWhite(inner);
}

// Whitens an area given in canvas pixels by drawing on a full-size picture of the page and handing
// that back to the document. The page's resolution is passed along, as is whether it was bilevel.
bool CImageView::PaintWhite(const Rect& viewRect) {
  CImageDoc* doc = GetImageDoc();
  ImagePtr* slot = doc ? doc->GetCurrentPageSlot() : nullptr;
  if (!slot || !*slot) return false;
  const EngineImage* page = slot->get();
  QImage picture = RenderPageToImage(page);
  {
    // The inner block ends the painter before the picture is passed on.
    QPainter p(&picture);
    const Rect r = NormalizeRect(viewRect);
    // A QRect made from two points includes both, while right and bottom of Rect lie just past the
    // area. At 100 percent a right side of 110 therefore ends at column 109.
    p.fillRect(QRect(QPoint(ToImage(r.left), ToImage(r.top)), QPoint(ToImage(r.right) - 1, ToImage(r.bottom) - 1)),
               Qt::white);
  }
  const bool ok = doc->PageFromBitmap(picture, slot, ImgGetXPelsPerMeter(page), ImgGetYPelsPerMeter(page),
                                      GetImageBitCount(page) == 1);
  doc->SetModifiedFlag(true);
  doc->UpdateAllViews(nullptr, kHintImageRefresh);
  return ok;
}

// Makes the edit of the current tool permanent. Callers must leave the tracker rectangle, the
// stroke points and the floating selection in place until it returns, since the drawing is made
// from them.
bool CImageView::DrawEditIntoPage() {
  CImageDoc* doc = GetImageDoc();
  ImagePtr* slot = doc ? doc->GetCurrentPageSlot() : nullptr;
  if (!slot || !*slot) return false;
  const EngineImage* page = slot->get();
  const bool bilevel = GetImageBitCount(page) == 1;
  // Read before PageFromBitmap is given the slot, because page points to the image held there.
  const int32_t xppm = ImgGetXPelsPerMeter(page), yppm = ImgGetYPelsPerMeter(page);
  QImage picture = RenderPageToImage(page);
  {
    QPainter p(&picture);
    switch (doc->GetEditMode()) {
      case kEditSelect: {
        const EngineImage* floating = doc->GetFloating();
        if (!floating) break;
        ImagePtr thresholded;
        if (m_bFloatingThresholded) {
          thresholded = NewImage();
          if (thresholded && ThresholdImage(thresholded.get(), floating, AutoThreshold(floating)) == kImgOk)
            floating = thresholded.get();
        }
        const QImage selection = RenderPageToImage(floating);
        const Rect inner = Shrunk(NormalizeRect(m_tracker.m_rect));
        // Parts left of or above the page are clipped off; at most the selection's own size.
        const int x = ToImage(inner.left), y = ToImage(inner.top);
        // Example: a selection of 100 by 50 pixels at x = -30, y = 5 is read from column 30 on and
        // lands at 0, 5 with a size of 70 by 50.
        const QRect source(std::max(-x, 0), std::max(-y, 0), selection.width(), selection.height());
        const QRect target(std::max(x, 0), std::max(y, 0), selection.width() - source.x(),
                           selection.height() - source.y());
        // The same choice as in Paint, so the result matches what was shown.
        if (doc->GetSelectionRop() == kRopSrcAnd) p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.drawImage(target, selection, QRect(source.topLeft(), target.size()));
        break;
      }
      case kEditLine:
        p.setPen(PagePen(doc->GetPenColor(), doc->GetPenWidth()));
        // The corners are used as they stand. NormalizeRect would turn a line that rises to the
        // right into one that falls.
        p.drawLine(ToImage(m_tracker.m_rect.left), ToImage(m_tracker.m_rect.top), ToImage(m_tracker.m_rect.right),
                   ToImage(m_tracker.m_rect.bottom));
        break;
      case kEditBrush: {
        p.setPen(PagePen(doc->GetPenColor(), doc->GetPenWidth()));
        QPolygon stroke;
        for (const QPoint& q : m_strokePoints) stroke << q;
        if (stroke.size() == 1)
          p.drawPoint(stroke[0]);
        else if (!stroke.isEmpty())
          p.drawPolyline(stroke);
        // Emptied so that the finished stroke is not drawn again as part of the next one.
        m_strokePoints.clear();
        break;
      }
      default:
        break;
    }
  }
  const bool ok = doc->PageFromBitmap(picture, slot, xppm, yppm, bilevel);
  m_pCanvas->update();
  doc->SetModifiedFlag(true);
  doc->UpdateAllViews(nullptr, kHintImageRefresh);
  return ok;
}

void CImageView::DropFloatingIntoPage() {
  CImageDoc* doc = GetImageDoc();
  CImageDoc::BeginBusy();
  // Comes before TakeFloating, because the drawing still reads the selection from the document.
  DrawEditIntoPage();
  doc->TakeFloating();
  m_bmFloating = QImage();
  m_bFloatingThresholded = false;
  // A second update is needed: during the one inside DrawEditIntoPage the document still held the
  // floating selection.
  doc->UpdateAllViews(nullptr, kHintImageRefresh);
  CImageDoc::EndBusy();
}

// ---- mouse ----

void CImageView::OnLButtonDown(QPoint point) {
  CImageDoc* doc = GetImageDoc();
  if (!doc || !doc->GetCurrentPage()) return;
  setFocus();
  // Kept for the deskew tool, which needs the point where the line began.
  m_ptPress = point;
  switch (doc->GetEditMode()) {
    case kEditSelect: {
      const int hit = m_tracker.HitTest(point.x(), point.y());
      // A press outside the selection first makes a floating one part of the page and then starts
      // a new rectangle.
      if (hit == CSelectionTracker::kIdle) {
        if (doc->GetFloating()) DropFloatingIntoPage();
        m_tracker.Begin(point.x(), point.y(), nullptr, CSelectionTracker::kIdle);
      } else if (hit == CSelectionTracker::kMove) {
        // Lifted only at the first drag. Later drags move the selection that already floats, so
        // the page is not painted white a second time.
        if (!doc->GetFloating()) Lift(true);
        m_tracker.Begin(point.x(), point.y(), nullptr, CSelectionTracker::kMove);
      } else {
        // A floating selection can be moved but not resized, so a press on one of its handles
        // starts nothing.
        if (doc->GetFloating()) return;
        m_tracker.Begin(point.x(), point.y(), nullptr, hit);
      }
      m_bCaptured = true;
      break;
    }
    case kEditBrush:
      m_strokePoints.clear();
      // The press is already the first point, so a click without a move still leaves a dot.
      m_strokePoints.push_back(QPoint(ToImage(point.x()), ToImage(point.y())));
      m_tracker.Begin(point.x(), point.y(), nullptr, CSelectionTracker::kLine);
      m_bCaptured = true;
      break;
    case kEditLine:
    case kEditDeskew:
      // Cleared before HitTest, so that the rectangle of an earlier drag has no part in the new
      // one.
      m_tracker.m_rect = {};
      m_tracker.Begin(point.x(), point.y(), nullptr, m_tracker.HitTest(point.x(), point.y()));
      m_bCaptured = true;
      break;
    case kEditZoom:
      if (m_nZoomStep + 1 < int(kImageZoomSteps.size())) {
        CImageDoc::BeginBusy();
        SetZoomStep(m_nZoomStep + 1);
        CImageDoc::EndBusy();
      }
      break;
    default:
      break;
  }
  m_pCanvas->update();
}

void CImageView::OnRButtonDown(QPoint point) {
  CImageDoc* doc = GetImageDoc();
  // While a drag holds the mouse, a press of the right button is ignored and cannot restart the
  // tracker.
  if (!doc || !doc->GetCurrentPage() || m_bCaptured) return;
  if (doc->GetEditMode() == kEditSelect) {
    const int hit = m_tracker.HitTest(point.x(), point.y());
    if (hit == CSelectionTracker::kMove && !doc->GetFloating()) {
      Lift(false);  // a copy is dragged; the page stays as it was
    } else if (doc->GetFloating()) {
      return;
    }
    m_tracker.Begin(point.x(), point.y(), nullptr, hit);
    m_bCaptured = true;
    m_pCanvas->update();
  } else if (doc->GetEditMode() == kEditZoom && m_nZoomStep - 1 > 0) {
    CImageDoc::BeginBusy();
    SetZoomStep(m_nZoomStep - 1);
    CImageDoc::EndBusy();
  }
}

void CImageView::OnRButtonUp(QPoint) {
  if (!m_bCaptured || m_tracker.m_nType == CSelectionTracker::kMove) {
    m_tracker.End(true);
    m_bCaptured = false;
    m_pCanvas->update();
  }
}

// The point is on the canvas, so the scroll offsets are taken off to see how near the window's
// edge it is. With the bar at 400, canvas x 405 is 5 pixels from the left edge, and the bar goes
// to 390. It is called from mouse moves, so the scrolling stops when the mouse rests.
void CImageView::AutoScroll(QPoint viewPoint) {
  const QPoint client =
      viewPoint - QPoint(m_pScroll->horizontalScrollBar()->value(), m_pScroll->verticalScrollBar()->value());
  const QSize size = m_pScroll->viewport()->size();
  int dx = 0, dy = 0;
  if (client.x() < kAutoScrollMargin) dx -= kAutoScrollStep;
  if (client.x() > size.width() - kAutoScrollMargin) dx += kAutoScrollStep;
  if (client.y() < kAutoScrollMargin) dy -= kAutoScrollStep;
  if (client.y() > size.height() - kAutoScrollMargin) dy += kAutoScrollStep;
  if (dx) m_pScroll->horizontalScrollBar()->setValue(m_pScroll->horizontalScrollBar()->value() + dx);
  if (dy) m_pScroll->verticalScrollBar()->setValue(m_pScroll->verticalScrollBar()->value() + dy);
}

void CImageView::OnMouseMove(QPoint point, bool leftButton, bool rightButton) {
  CImageDoc* doc = GetImageDoc();
  if (!doc || !doc->GetCurrentPage()) return;
  const QPoint image(ToImage(point.x()), ToImage(point.y()));
  // Without a drag begun by this view, a move only updates the position pane.
  if (!(leftButton || rightButton) || !m_bCaptured) {
    SetPane(kPanePosition, QString("%1,%2").arg(image.x()).arg(image.y()));
    return;
  }
  AutoScroll(point);
  const int mode = doc->GetEditMode();
  // Either button will do, because the right one drags a copy. The size pane shows the distance
  // from the lift origin meanwhile.
  if (mode == kEditSelect && doc->GetFloating()) {
    m_tracker.MoveTo(point.x(), point.y());
    SetPane(kPaneSize, QString("%1\u00D7%2")
                           .arg(ToImage(m_tracker.m_rect.left - m_ptLiftOrigin.x()))
                           .arg(ToImage(m_tracker.m_rect.top - m_ptLiftOrigin.y())));
  } else if (mode == kEditSelect && leftButton) {
    m_tracker.MoveTo(point.x(), point.y());
    // Put in order for the display only; the tracker keeps the direction of the drag.
    const Rect r = NormalizeRect(m_tracker.m_rect);
    SetPane(kPanePosition, QString("%1,%2").arg(ToImage(r.left)).arg(ToImage(r.top)));
    SetPane(kPaneSize, QString("%1\u00D7%2").arg(ToImage(r.Width())).arg(ToImage(r.Height())));
  } else if (mode == kEditBrush && leftButton) {
    m_tracker.MoveTo(point.x(), point.y());
    m_strokePoints.push_back(image);
  } else if ((mode == kEditLine || mode == kEditDeskew) && leftButton) {
    m_tracker.MoveTo(point.x(), point.y());
    const Rect r = NormalizeRect(m_tracker.m_rect);
    if (!r.IsEmpty()) {
      SetPane(kPanePosition, QString("%1,%2").arg(ToImage(r.left)).arg(ToImage(r.top)));
      SetPane(kPaneSize, QString("%1\u00D7%2").arg(std::abs(image.x())).arg(std::abs(image.y())));
    }
  } else {
    SetPane(kPanePosition, QString("%1,%2").arg(image.x()).arg(image.y()));
  }
  m_pCanvas->update();
}

void CImageView::OnLButtonUp(QPoint point) {
  CImageDoc* doc = GetImageDoc();
  if (!doc || !m_bCaptured) return;
  m_bCaptured = false;
  switch (doc->GetEditMode()) {
    case kEditSelect: {
      m_tracker.End(true);
      // A floating selection stays in hand after the release and can be dragged again. A later
      // press outside it draws it into the page.
      if (doc->GetFloating()) break;
      // A rectangle reaching past the page keeps what lies on the page and its frame.
      const Rect page = ZoomedPageRect();
      Rect r = m_tracker.m_rect;
      // On a zoomed page of 600 by 800, {-20, 50, 700, 400} becomes {-1, 50, 601, 400}. Shrunk
      // then gives columns 0 to 600, the page's exact width.
      r = {std::max(r.left, page.left - 1), std::max(r.top, page.top - 1), std::min(r.right, page.right + 1),
           std::min(r.bottom, page.bottom + 1)};
      m_tracker.m_rect = r.IsEmpty() ? Rect{} : r;
      if (!r.IsEmpty()) SetPane(kPanePosition, QString("%1,%2").arg(ToImage(r.left)).arg(ToImage(r.top)));
      break;
    }
    case kEditLine:
      CImageDoc::BeginBusy();
      m_tracker.MoveTo(point.x(), point.y());
      m_tracker.End(false);
      // Must come before the drawing, or the undo copy would already hold the line.
      doc->SaveUndo();
      DrawEditIntoPage();
      m_tracker.m_rect = {};
      CImageDoc::EndBusy();
      break;
    case kEditBrush:
      CImageDoc::BeginBusy();
      m_tracker.End(true);
      doc->SaveUndo();
      DrawEditIntoPage();
      m_tracker.m_rect = {};
      CImageDoc::EndBusy();
      break;
    case kEditDeskew:
      // Both points are passed in canvas pixels. The zoom is the same in both directions, so the
      // line's angle is that on the page.
      CImageDoc::BeginBusy();
      m_tracker.End(true);
      // The line as drawn, from the press to the release (not put in order).
      doc->DeskewByLine(m_ptPress.x(), m_ptPress.y(), point.x(), point.y());
      m_tracker.m_rect = {};
      CImageDoc::EndBusy();
      break;
    default:
      m_tracker.End(true);
      break;
  }
  m_pCanvas->update();
}

// ---- keys ----

void CImageView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  CImageDoc* doc = GetImageDoc();
  if (!doc || !doc->GetCurrentPage()) return;
  // Arrows scroll a line, or a page with Shift; the keypad's plus and minus zoom a step.
  const bool page = modifiers & Qt::ShiftModifier;
  QScrollBar* bar = nullptr;
  bool forward = false;
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
      bar = m_pScroll->horizontalScrollBar();
      forward = key == Qt::Key_Right;
      break;
    case Qt::Key_Up:
    case Qt::Key_Down:
      bar = m_pScroll->verticalScrollBar();
      forward = key == Qt::Key_Down;
      break;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
      // Plus and minus of the main keyboard do nothing. At either end of the zoom table
      // SetZoomStep ignores the step, so no check is needed here.
      if (modifiers & Qt::KeypadModifier) SetZoomStep(m_nZoomStep + (key == Qt::Key_Plus ? 1 : -1));
      return;
    default:
      return;
  }
  bar->triggerAction(page ? (forward ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub)
                          : (forward ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub));
}

void CImageView::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Escape ends here; other keys are passed on to the base class as well.
    OnCancel(ID_IMAGE_CANCEL);
    return;
  }
  OnKeyDown(e->key(), e->modifiers());
  CView::keyPressEvent(e);
}

// ---- commands ----

bool CImageView::OnCmdMsg(uint32_t id, CCmdUI* ui) {
  return DispatchCommand<CImageView>(this, ImageViewCommands::kTable, id, ui);
}

// Ignores a step outside the table and the step already set. The new step belongs to this view
// alone, although the update goes out through the document.
void CImageView::SetZoomStep(int step) {
  if (step < 0 || step >= int(kImageZoomSteps.size()) || step == m_nZoomStep) return;
  // The selection keeps its place on the page.
  const double scale = double(kImageZoomSteps[size_t(step)]) / Zoom();
  // The scale is worked out before m_nZoomStep changes, because Zoom depends on it. From 50 to 100
  // percent it is 2, and {10, 20, 30, 40} becomes {20, 40, 60, 80}.
  Rect& r = m_tracker.m_rect;
  r = {int(r.left * scale), int(r.top * scale), int(r.right * scale), int(r.bottom * scale)};
  m_nZoomStep = step;
  if (CImageDoc* doc = GetImageDoc()) doc->UpdateAllViews(nullptr, kHintImageRefresh);
}

// The command ids must run in the order of kImageZoomSteps, as the distance from the first id is
// the step.
void CImageView::OnZoom(uint32_t id) { SetZoomStep(int(id - ID_IMAGE_ZOOM_FIRST)); }

void CImageView::OnUpdateZoom(CCmdUI& ui) {
  ui.Enable(true);
  ui.SetCheck(int(ui.m_nID - ID_IMAGE_ZOOM_FIRST) == m_nZoomStep);
}

void CImageView::OnUpdateSelectionCommand(CCmdUI& ui) {
  CImageDoc* doc = GetImageDoc();
  ui.Enable(doc && doc->GetCurrentPage() && doc->GetEditMode() == kEditSelect &&
            !NormalizeRect(m_tracker.m_rect).IsEmpty());
}

void CImageView::OnCrop(uint32_t) {
  CImageDoc* doc = GetImageDoc();
  const Rect r = NormalizeRect(m_tracker.m_rect);
  if (r.IsEmpty()) return;
  CImageDoc::BeginBusy();
  m_bmFloating = QImage();
  doc->CropToRect(ToImage(r.left), ToImage(r.top), ToImage(r.right), ToImage(r.bottom), true);
  // The rectangle was measured on the page before the crop and no longer fits it.
  m_tracker.m_rect = {};
  doc->UpdateAllViews(nullptr, kHintImageRefresh);
  CImageDoc::EndBusy();
}

void CImageView::OnCopy(uint32_t) {
  CImageDoc* doc = GetImageDoc();
  if (doc->GetEditMode() != kEditSelect || NormalizeRect(m_tracker.m_rect).IsEmpty()) return;
  CImageDoc::BeginBusy();
  m_tracker.End(true);
  // Read after End(true), because the corners are not passed through NormalizeRect here.
  const Rect r = m_tracker.m_rect;
  doc->CopyToClipboard(ToImage(r.left), ToImage(r.top), ToImage(r.right), ToImage(r.bottom));
  CImageDoc::EndBusy();
}

// Serves Cut and Delete, which differ only in whether the clipboard gets a copy. A floating
// selection is simply dropped; otherwise the selected area of the page is painted white.
void CImageView::OnCut(uint32_t id) {
  CImageDoc* doc = GetImageDoc();
  const bool toClipboard = id == ID_IMAGE_CUT;
  if (doc->GetEditMode() != kEditSelect || NormalizeRect(m_tracker.m_rect).IsEmpty()) {
    // Delete with nothing selected drops a floating selection, if any.
    if (!toClipboard && doc->GetFloating()) ClearSelection();
    return;
  }
  CImageDoc::BeginBusy();
  m_tracker.End(true);
  const Rect r = m_tracker.m_rect;
  if (doc->GetFloating()) {
    if (toClipboard) doc->CopyToClipboard(ToImage(r.left), ToImage(r.top), ToImage(r.right), ToImage(r.bottom));
    m_bmFloating = QImage();
    doc->DropFloating();
  } else {
    // Saved before PaintWhite, so that undo brings the area back.
    doc->SaveUndo();
    if (toClipboard) doc->CopyToClipboard(ToImage(r.left), ToImage(r.top), ToImage(r.right), ToImage(r.bottom));
    PaintWhite(Shrunk(r));
  }
  m_tracker.m_rect = {};
  doc->SetModifiedFlag(true);
  doc->UpdateAllViews(nullptr, kHintImageRefresh);
  CImageDoc::EndBusy();
}

void CImageView::OnPaste(uint32_t) {
  CImageDoc* doc = GetImageDoc();
  CImageDoc::BeginBusy();
  if (!NormalizeRect(m_tracker.m_rect).IsEmpty() && !doc->GetFloating()) {
    m_tracker.End(false);
    m_tracker.m_rect = {};
  }
  // If the undo copy cannot be made, nothing is pasted.
  if (doc->SaveUndo() && doc->PasteFromClipboard()) {
    const EngineImage* floating = doc->GetFloating();
    const int x = m_pScroll->horizontalScrollBar()->value(), y = m_pScroll->verticalScrollBar()->value();
    // Places the selection at the visible top left corner with its frame one pixel outside:
    // scrolled to 200, 100, a picture of 80 by 40 at 100 percent gives {199, 99, 281, 141}. It
    // must be set before the update, since Refresh drops a floating selection whose rectangle is
    // empty.
    m_tracker.m_rect = {x - 1, y - 1, x + ToView(ImgGetWidth(floating)) + 1, y + ToView(ImgGetHeight(floating)) + 1};
    DrawFloatingBitmap();
    doc->UpdateAllViews(nullptr, kHintImageRefresh);
  }
  CImageDoc::EndBusy();
}

void CImageView::OnUpdatePaste(CCmdUI& ui) {
  CImageDoc* doc = GetImageDoc();
  ui.Enable(doc && doc->GetCurrentPage() && ClipboardHasDib());
}

// Abandons the drag under way and the selection. The stroke points are cleared without being
// drawn, and Refresh drops a floating selection because the rectangle is now empty.
void CImageView::OnCancel(uint32_t) {
  if (!NormalizeRect(m_tracker.m_rect).IsEmpty()) {
    m_tracker.End(false);
    m_tracker.m_rect = {};
  }
  m_bCaptured = false;
  m_strokePoints.clear();
  m_bFloatingThresholded = false;
  Refresh();
}

void CImageView::OnUpdatePane(CCmdUI& ui) { ui.Enable(GetImageDoc() && GetImageDoc()->GetCurrentPage()); }

}  // namespace vuvoze
