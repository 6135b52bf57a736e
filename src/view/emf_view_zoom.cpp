// The score view as the Zoom Window's source: it paints the magnified piece of its page (the
// laid-out score, or the scanned image of the page) around the window's point, steers the
// window from presses and moves of the mouse, and runs the View > Zoom Window commands, which
// trade the window for the image pane of a split score window.

#include <QPainter>
#include <QSplitter>
#include <algorithm>
#include <cstring>

#include "document/emf_doc.h"
#include "editor/draw_settings.h"
#include "store/row_guards.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "view/emf_frame.h"
#include "view/emf_view.h"
#include "view/page_painter.h"
#include "view/view_environment.h"
#include "view/zoom_wnd.h"

namespace vuvoze {
namespace {

// VEZView byte 104: the graphical controllers' display in its low nibble (0 invisible).
constexpr int kControllerByte = 104;
constexpr uint8_t kControllerDisplayMask = 0x0F;
// VEZView: the 32-bit view options.
constexpr int kViewOptionsOffset = 0;
constexpr size_t kImageNameBytes = sizeof(ScorePage::m_szImageFile);

}  // namespace

CZoomWnd* CEMFView::ZoomWindow() const { return m_env.zoomWnd; }

bool CEMFView::ZoomPaintsAll() const {
  CZoomWnd* zoom = ZoomWindow();
  if (!zoom || !zoom->IsVisible()) return false;
  if ((zoom->Options() & kZoomImage) && zoom->HasImageBits()) return true;
  return ZoomShowsScore();
}

bool CEMFView::ZoomShowsScore() const {
  const uint8_t* v = ViewSettings();
  return Editor() && !IsBuilding() && !(v && (v[kControllerByte] & kControllerDisplayMask));
}

bool CEMFView::PaintZoom(QPainter& p, intptr_t paintValue) {
  CZoomWnd* zoom = ZoomWindow();
  CScoreEditor* ed = Editor();
  if (!zoom || !zoom->IsVisible() || !ed) return false;
  const int f = std::max(1, ZoomPercent() * zoom->Magnification());
  const CZoomRatio ratio(f, 100);
  const QSize client = zoom->Window()->size();
  const QPoint at = zoom->ZoomPoint();
  const int px = ratio.Scale(at.x()) - (client.width() >> 1), py = ratio.Scale(at.y()) - (client.height() >> 1);
  // The view's row stands on the page of the point while the window draws (in the strips the
  // pointer may be over another page than the one the row shows), and goes back after.
  ScoreHeader* h = ed->GetScore();
  CRowPosition keep(ed, m_nRow, true);
  if (m_nZoomPart >= 0 && m_nZoomPage >= 0 &&
      (GetPartIndex(h, m_nRow) != m_nZoomPart || GetPageIndex(h, m_nRow) != m_nZoomPage)) {
    LeaveToHeader(h, m_nRow);
    if (!GoToPart(h, m_nRow, m_nZoomPart) || !GoToPage(h, m_nRow, m_nZoomPage)) return true;
  }
  if (zoom->Options() & kZoomImage) {
    const char* stored = GetPageImageName(h, m_nRow);
    const std::string name = stored ? std::string(stored, strnlen(stored, kImageNameBytes)) : std::string();
    const int row = m_nRow;
    zoom->SetImage(name, GetPageImageNumber(h, row),
                   [this, row](CPageImage& image) { return m_doc.GetPageImage(row, image); });
    if (zoom->HasImageBits()) {
      if (zoom->TakeImageLoaded() || paintValue == 0) PreparePageImage(zoom->Image(), f);
      // Beyond the page's edges the window shows the workspace.
      p.fillRect(QRect(QPoint(0, 0), client), WorkspaceColour());
      p.save();
      p.translate(-px, -py);
      zoom->Image().Draw(p, -1, false);
      p.restore();
      return true;
    }
    // A page with no scanned image to magnify (a new score, an import, a page whose image file
    // is gone): the window shows the score there, not an empty area.
  }
  if (!ZoomShowsScore()) return true;
  // Drawn off the screen first, so that the window never shows a half-drawn page.
  QImage picture(client, QImage::Format_RGB32);
  picture.fill(BackgroundColour());
  {
    // A score set to print in black still shows its colours magnified: the option is off
    // while the window draws and back as it was after.
    uint8_t* view = ViewSettings();
    const uint32_t options = view ? RecU32(view, kViewOptionsOffset) : 0;
    if (view) SetRecU32(view, kViewOptionsOffset, options & ~kViewBlackLyrics);
    QPainter q(&picture);
    q.translate(-px, -py);
    PaintScorePage(*ed, m_nRow, q, ratio, m_bStructureMode, false);
    if (view)
      SetRecU32(view, kViewOptionsOffset,
                (RecU32(view, kViewOptionsOffset) & ~kViewBlackLyrics) | (options & kViewBlackLyrics));
  }
  p.drawImage(0, 0, picture);
  return true;
}

void CEMFView::SteerZoomWindow(const Point& page) {
  CZoomWnd* zoom = ZoomWindow();
  if (!zoom) return;
  CEMFView& source = ScorePane();
  if (CScoreEditor* ed = Editor()) {
    source.m_nZoomPart = GetPartIndex(ed->GetScore(), kEditRow);
    source.m_nZoomPage = GetPageIndex(ed->GetScore(), kEditRow);
  }
  zoom->MoveToFront(&source);
  const QPoint point(page.x, page.y);
  zoom->Update(&point, 1, false);
}

CEMFView& CEMFView::ScorePane() {
  CEMFView* partner = GetPartnerPane();
  return IsImagePane() && partner ? *partner : *this;
}

void CEMFView::SplitForImagePane() {
  auto* splitter = dynamic_cast<CEMFSplitter*>(parentWidget());
  if (!splitter || splitter->count() >= 2) return;
  splitter->SplitRow(splitter->height() / 2);
}

void CEMFView::OnZoomWindow(uint32_t id) {
  CZoomWnd* zoom = ZoomWindow();
  if (!zoom || !zoom->Exists()) return;
  CEMFView& view = ScorePane();
  if (id == ID_ZOOMWND_NONE || (id == ID_ZOOMWND_TOGGLE && zoom->IsVisible())) {
    zoom->Hide();
    view.SplitForImagePane();
    return;
  }
  if (id != ID_ZOOMWND_TOGGLE) {
    zoom->SetOption(CZoomWnd::FindMenuRow(id));
    if (zoom->IsVisible()) return;
  }
  // The window takes the place of the image pane.
  if (CEMFView* image = view.GetPartnerPane(); image != &view && image->IsImagePane()) {
    image->hide();
    image->setParent(nullptr);
    image->deleteLater();
  }
  zoom->MoveToFront(&view);
  zoom->Show();
}

void CEMFView::OnUpdateZoomWindow(CCmdUI& ui) {
  CZoomWnd* zoom = ZoomWindow();
  ui.Enable(zoom && zoom->Exists());
  if (!zoom || !zoom->Exists()) return;
  const bool visible = zoom->IsVisible();
  switch (ui.m_nID) {
    case ID_ZOOMWND_NONE:
      ui.SetCheck(visible ? 0 : 1);
      break;
    case ID_ZOOMWND_TOGGLE:
      ui.SetCheck(visible ? 1 : 0);
      break;
    case ID_ZOOMWND_IMAGE:
    case ID_ZOOMWND_VEZ:
      ui.SetCheck(visible && zoom->IsRowChecked(CZoomWnd::FindMenuRow(ui.m_nID)) ? 1 : 0);
      break;
    default:
      ui.SetCheck(zoom->IsRowChecked(CZoomWnd::FindMenuRow(ui.m_nID)) ? 1 : 0);
      break;
  }
}

}  // namespace vuvoze
