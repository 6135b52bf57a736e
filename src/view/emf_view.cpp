#include "view/emf_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <cstring>

#include "document/emf_doc.h"
#include "editor/text_layout.h"
#include "platform/core/messages.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gfx/draw_context.h"
#include "platform/gui/bars.h"
#include "platform/gui/winapp.h"
#include "store/row_guards.h"
#include "store/store.h"
#include "view/emf_frame.h"
#include "view/page_painter.h"
#include "view/palette_set.h"
#include "view/view_environment.h"
#include "view/zoom_wnd.h"

namespace vuvoze {
namespace {

// Application flags while a new score is being built: the view shows only the workspace.
constexpr uint32_t kBuildingFlags = 0xA033;
constexpr uint32_t kRowFollowsPagesFlag = 0x20;
// The VEZView block: the score's background colour, and which zoom new views take (the
// image-view block's second byte).
constexpr int kVezViewBackground = 8;
constexpr int kImageViewZoom = 1;
// m_dwViewFlags: paint through the offscreen picture next time.
constexpr uint32_t kViewRedrawAll = 0x1;
// Status-bar panes: part, page, point, size, zoom.
constexpr uint32_t kPanePart = 21, kPanePage = 22, kPanePoint = 17, kPaneSize = 18, kPaneZoom = 16;
constexpr int kLayoutButtonCount = 5;
// The height a new image pane asks for; the window shares its height out once it is shown.
constexpr int kFirstPaneHeight = 64;
constexpr uint32_t kIdsPartPane = 24694, kIdsPagePane = 24695;

void SetPane(uint32_t id, const QString& text) {
  CWinApp* app = CWinApp::Current();
  CStatusBar* bar = app && app->m_pMainWnd ? app->m_pMainWnd->FrameStatusBar() : nullptr;
  if (!bar) return;
  const int i = bar->CommandToIndex(id);
  if (i >= 0) bar->SetPaneText(i, text);
}

}  // namespace

CEMFView::CEMFView(CDocTemplate& tmpl, CEMFDoc& doc, CScoreViewEnvironment& env)
    : CView(tmpl, doc),
      m_doc(doc),
      m_env(env),
      m_palettes(*env.palettes),
      m_pVBar(new QScrollBar(Qt::Vertical, this)),
      m_pHBar(new QScrollBar(Qt::Horizontal, this)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Texts typed on the page may come composed by an input method.
  setAttribute(Qt::WA_InputMethodEnabled);
  setMouseTracking(true);
  if (m_env.imageView) m_nZoom = std::clamp<int>(m_env.imageView[kImageViewZoom], 0, kZoomCount - 1);
  m_zoomRatio = CZoomRatio(std::max(1, kZoomSteps[m_nZoom]), 100);
  for (QScrollBar* bar : {m_pVBar, m_pHBar}) {
    const bool vertical = bar == m_pVBar;
    QObject::connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, vertical](int action) {
      if (m_bSettingBars) return;
      int request = kScrollEnd;
      switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
          request = kScrollLineDown;
          break;
        case QAbstractSlider::SliderSingleStepSub:
          request = kScrollLineUp;
          break;
        case QAbstractSlider::SliderPageStepAdd:
          request = kScrollPageDown;
          break;
        case QAbstractSlider::SliderPageStepSub:
          request = kScrollPageUp;
          break;
        case QAbstractSlider::SliderToMinimum:
          request = kScrollTop;
          break;
        case QAbstractSlider::SliderToMaximum:
          request = kScrollBottom;
          break;
        case QAbstractSlider::SliderMove:
          request = kScrollThumbTrack;
          break;
        default:
          break;
      }
      const int code = vertical ? (kScrollEnd | request << 8) : (request | kScrollEnd << 8);
      OnScroll(code, bar->sliderPosition());
      // The view decides where the bar stands.
      bar->setSliderPosition(vertical ? m_scroll.Y().pos : m_scroll.X().pos);
    });
  }
  static const uint32_t kButtonCommands[kLayoutButtonCount] = {
      ID_VIEW_PREVIOUS_PAGE, ID_VIEW_NEXT_PAGE, ID_VIEW_TRUE_SCROLLING, ID_VIEW_VERTICAL, ID_VIEW_HORIZONTAL};
  static const char* const kButtonIcons[kLayoutButtonCount] = {"go-previous", "go-next", "view-paged",
                                                               "view-list-details", "view-list-icons"};
  static const char* const kButtonText[kLayoutButtonCount] = {"<", ">", "S", "V", "H"};
  for (int i = 0; i < kLayoutButtonCount; ++i) {
    auto* b = new QToolButton(this);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    QIcon icon = QIcon::fromTheme(kButtonIcons[i]);
    if (icon.isNull())
      b->setText(kButtonText[i]);
    else
      b->setIcon(icon);
    b->setCheckable(i >= 2);
    const uint32_t id = kButtonCommands[i];
    QObject::connect(b, &QToolButton::clicked, this, [this, id] {
      // The command decides the check mark.
      UpdateLayoutButtons();
      OnCmdMsg(id, nullptr);
      UpdateLayoutButtons();
    });
    m_aButtons[size_t(i)] = b;
  }
  m_palettes.AddCursorClient(this);
  UpdateLayoutButtons();
}

CEMFView::~CEMFView() {
  m_palettes.RemoveCursorClient(this);
  // The last source gone, the Zoom Window has nothing to show.
  if (CZoomWnd* zoom = ZoomWindow(); zoom && zoom->RemoveSource(this) == 0) {
    zoom->SetImage({}, 0, {});
    zoom->Update(nullptr, 0, true);
  }
  // The views that remain count their rows again; a document already gone has no editor.
  if (GetDocument()) {
    if (CScoreEditor* ed = Editor()) {
      ed->DetachView(this);
      // The controller panes over the staves are this window's children and go with it.
      ed->m_Panes.ReleaseViewPanes(this);
    }
    GetDocument()->RemoveView(this);
    ScoreViewRows rows;
    GetDocument()->UpdateAllViews(nullptr, kHintRegisterViews, &rows);
    m_doc.m_nScoreViews = (rows.m_aView[1] ? 1 : 0) + (rows.m_aView[2] ? 1 : 0);
  }
}

CScoreEditor* CEMFView::Editor() const { return m_doc.m_pEditor.get(); }

uint8_t* CEMFView::ViewSettings() const {
  const CScoreEditor* ed = Editor();
  CScoreStore* store = ed ? StoreOf(ed->m_pHeader) : nullptr;
  return store ? ScoreViewSettings(store) : m_env.vezView;
}

void CEMFView::ViewSettingsChanged(size_t offset, size_t count) {
  const uint8_t* v = ViewSettings();
  if (!v || !m_env.vezView || v == m_env.vezView || offset > kVezViewSettingsBytes ||
      count > kVezViewSettingsBytes - offset)
    return;
  std::memmove(m_env.vezView + offset, v + offset, count);
}

bool CEMFView::IsBuilding() const { return m_env.appFlags && (m_env.appFlags() & kBuildingFlags); }

QColor CEMFView::BackgroundColour() const {
  const uint8_t* v = ViewSettings();
  return v ? ColorFromRef(BlockDword(v, kVezViewBackground)) : QColor(Qt::white);
}

QColor CEMFView::WorkspaceColour() const { return palette().color(QPalette::Dark); }

// ---- life and updates ----

void CEMFView::OnInitialUpdate() {
  CScoreEditor* ed = Editor();
  // A view of its own takes a free cursor row: the first of 1 and 2 that no other view holds.
  ScoreViewRows rows;
  m_doc.UpdateAllViews(this, kHintRegisterViews, &rows);
  m_nRow = !rows.m_aView[1] ? 1 : !rows.m_aView[2] ? 2 : kEditRow;
  m_doc.m_nScoreViews = (m_nRow == 1 || rows.m_aView[1] ? 1 : 0) + (m_nRow == 2 || rows.m_aView[2] ? 1 : 0);
  if (ed && m_nRow != kEditRow) {
    CopyCursorPosition(ed->GetScore(), kEditRow, m_nRow);
  }
  if (!m_palettes.GetCurrentTool()) m_palettes.SelectTool(kToolQuarter);
  m_palettes.RefreshCursor();
  if (ed) {
    ed->AttachView(this);
    ed->SetPalettes(&m_palettes);
  }
  m_bInitialised = true;
  // The Zoom Window is made with the first score view and shows this one's score from now on.
  if (CZoomWnd* zoom = ZoomWindow()) {
    CWinApp* app = CWinApp::Current();
    zoom->Create(app && app->m_pMainWnd ? static_cast<QWidget*>(app->m_pMainWnd) : window());
    zoom->AddSource(this);
  }
  OnUpdate(nullptr, kHintRelayout, nullptr);
  // A score with scanned pages shows the page above the score: the window's splitter is asked
  // for a second pane (it refuses while the page has no image file that can be found).
  if (QWidget* splitter = parentWidget(); splitter && GetPartnerPane() == this)
    PostMessage(splitter, WM_SPLITSCOREVIEW, kFirstPaneHeight);
}

void CEMFView::FollowEditRow(int depth) {
  CScoreEditor* ed = Editor();
  if (!ed || m_nRow == kEditRow) return;
  ScoreHeader* h = ed->GetScore();
  const int part = GetPartIndex(h, kEditRow), page = GetPageIndex(h, kEditRow);
  LeaveToHeader(h, m_nRow);
  if (part < 0 || !GoToPart(h, m_nRow, part)) return;
  if (depth >= kDepthPage && page >= 0) GoToPage(h, m_nRow, page);
}

void CEMFView::OnUpdate(IDocumentObserver*, long hint, void* object) {
  if (hint >= kHintFirstTyped) return;
  if (IsBuilding()) {
    if (m_env.appFlags() & kRowFollowsPagesFlag) FollowEditRow(kDepthPage);
    update();
    return;
  }
  switch (hint & 0xFFFF) {
    case kHintRepaint: {
      if (IsImagePane()) return;  // the score's changes do not change the scanned page
      m_dwViewFlags |= kViewRedrawAll;
      // While the Zoom Window tracks the mouse, the move that comes with this redraw does not
      // move the window's piece too.
      if (CZoomWnd* zoom = ZoomWindow(); zoom && (zoom->Options() & kZoomMouseTrack))
        zoom->SetOptions(zoom->Options() | kZoomSkipUpdate);
      auto* area = static_cast<ScoreRedrawArea*>(object);
      if (area && !area->m_rect.IsEmpty()) {
        Rect r = area->m_rect;
        m_zoomRatio.ScaleRect(r);
        const QRect client = ClientRect();
        PageSlot slot;
        QPoint origin(0, 0);
        if (m_nLayout != kLayoutPage && Editor() && SlotOfRowPage(*Editor(), m_nRow, StripGeometry(), &slot))
          origin = m_nLayout == kLayoutVertical ? QPoint(slot.cross, slot.along) : QPoint(slot.along, slot.cross);
        update(QRect(int(r.left + origin.x() - m_scroll.TrueX()) + client.left(),
                     int(r.top + origin.y() - m_scroll.TrueY()) + client.top(), r.Width() + 1, r.Height() + 1));
      } else {
        update();
      }
      return;
    }
    case kHintRegisterViews:
      if (auto* rows = static_cast<ScoreViewRows*>(object); rows && m_nRow >= 0 && m_nRow < 3)
        rows->m_aView[m_nRow] = this;
      return;
    case kHintRedrawTempo:
      update();
      return;
    case kHintShowErrorMark:
      ScrollToMark();
      return;
    case kHintStructureEdited: {
      // The pages move under the view, not the place the user was looking at.
      const int64_t x = m_scroll.TrueX(), y = m_scroll.TrueY();
      Relayout();
      ScrollToDevicePoint(x, y);
      return;
    }
    default:
      Relayout();
      return;
  }
}

void CEMFView::OnActivateView(bool active) {
  if (!active) return;
  // The score's sequence follows into the view the user works in.
  if (m_env.viewActivated) m_env.viewActivated(m_doc, this);
  if (CScoreEditor* ed = Editor()) ed->m_nScorePart = std::max(0, GetPartIndex(ed->GetScore(), m_nRow));
  ShowStatus();
}

// ---- layout and zoom ----

PageStripGeometry CEMFView::StripGeometry() const {
  PageStripGeometry g;
  g.layout = m_nLayout;
  g.gap = m_nPageGap;
  g.frameWidth = m_nFrameWidth;
  g.zoom = m_zoomRatio;
  const QRect c = ClientRect();
  g.clientCross = m_nLayout == kLayoutHorizontal ? c.height() : c.width();
  return g;
}

void CEMFView::Relayout(const QPoint* anchor, int oldZoomPercent) {
  CScoreEditor* ed = Editor();
  if (!ed) {
    m_scroll.SetLayoutSize(0, 0, ClientRect().width(), ClientRect().height());
    UpdateScrollBars();
    update();
    return;
  }
  // Texts that recognition placed hold their base line only, and draw nothing, until they are
  // fitted to their fonts: the view fits them when it shows them first.
  MeasureTextsAwaitingFit(*ed);
  // While playback is followed the view shows the played page, not the edited one.
  if (!m_bFollowing) FollowEditRow(kDepthPage);
  LayOutRowPage(anchor, oldZoomPercent);
}

void CEMFView::LayOutRowPage(const QPoint* anchor, int oldZoomPercent) {
  CScoreEditor* ed = Editor();
  if (!ed) return;
  Size logical = StripLayoutSize(*ed, m_nRow, m_nLayout, m_nPageGap, m_nFrameWidth);
  m_sizeLayout = logical;
  const QRect c = ClientRect();
  // The strips are at least as large as the client, so that pages centre in it.
  if (m_nLayout != kLayoutPage) {
    logical.cx = std::max(logical.cx, m_zoomRatio.Unscale(c.width()));
    logical.cy = std::max(logical.cy, m_zoomRatio.Unscale(c.height()));
  }
  const int oldW = int(m_scroll.X().deviceSize), oldH = int(m_scroll.Y().deviceSize);
  const int64_t oldX = m_scroll.TrueX(), oldY = m_scroll.TrueY();
  m_scroll.SetLayoutSize(m_zoomRatio.Scale(logical.cx), m_zoomRatio.Scale(logical.cy), c.width(), c.height());
  if (oldZoomPercent > 0 && anchor) {
    // The clicked point of the old picture stays where it was.
    const int ax = int(oldX + anchor->x()), ay = int(oldY + anchor->y());
    m_scroll.KeepScrollCentre(oldW, oldH, oldX, oldY, &ax, &ay);
  } else {
    m_scroll.KeepScrollCentre(oldW, oldH, oldX, oldY);
  }
  ed->m_nScorePart = std::max(0, GetPartIndex(ed->GetScore(), m_nRow));
  if (RowPageHasImage()) m_dwViewFlags |= kViewPageImages;
  // The two panes show the same layout at the same place: the score pane leads.
  if (CEMFView* partner = GetPartnerPane(); partner != this) {
    if (IsImagePane())
      m_scroll.ScrollToDevicePoint(partner->m_scroll.TrueX(), partner->m_scroll.TrueY());
    else
      ScrollPartner();
  }
  UpdateScrollBars();
  m_ledgerPage.reset();  // its staff may have moved or been scaled
  m_dwViewFlags |= kViewRedrawAll;
  update();
  ShowStatus();
}

void CEMFView::SetLayout(int layout) {
  if (layout < kLayoutPage || layout > kLayoutHorizontal) return;
  m_nLayout = layout;
  ForgetFollowSlot();
  UpdateLayoutButtons();
  EmptyImageCache();
  if (CEMFView* partner = GetPartnerPane(); partner != this) {
    partner->m_nLayout = layout;
    partner->EmptyImageCache();
    partner->Relayout();
  }
  Relayout();
}

void CEMFView::SetZoom(int index, const QPoint* point) {
  index = std::clamp(index, 0, kZoomCount - 1);
  if (index == m_nZoom) return;
  const int oldPercent = ZoomPercent();
  m_nZoom = index;
  if (m_env.imageView) m_env.imageView[kImageViewZoom] = uint8_t(index);
  m_zoomRatio = CZoomRatio(std::max(1, kZoomSteps[index]), 100);
  m_tracker.m_rect = {};
  m_offscreen = QImage();
  EmptyImageCache();
  if (CEMFView* partner = GetPartnerPane(); partner != this) {
    partner->m_nZoom = index;
    partner->m_zoomRatio = m_zoomRatio;
    partner->EmptyImageCache();
    partner->Relayout();
  }
  Relayout(point, oldPercent);
}

// ---- scrolling ----

QRect CEMFView::ClientRect() const {
  const int bw = m_pVBar->sizeHint().width(), bh = m_pHBar->sizeHint().height();
  return QRect(0, 0, std::max(0, width() - bw), std::max(0, height() - bh));
}

void CEMFView::PlaceChildren() {
  const QRect c = ClientRect();
  const int bw = width() - c.width();
  // The layout buttons take three squares below the vertical bar: 0 and 3 share the first,
  // 1 and 4 the second, 2 the third.
  const int squares = IsImagePane() ? 0 : 3;
  const int vHeight = std::max(0, c.height() - squares * bw);
  m_pVBar->setGeometry(c.width(), 0, bw, vHeight);
  m_pHBar->setGeometry(0, c.height(), c.width(), height() - c.height());
  const int slot[kLayoutButtonCount] = {0, 1, 2, 0, 1};
  for (int i = 0; i < kLayoutButtonCount; ++i)
    m_aButtons[size_t(i)]->setGeometry(c.width(), vHeight + slot[i] * bw, bw, bw);
  UpdateLayoutButtons();
}

void CEMFView::UpdateLayoutButtons() {
  if (IsImagePane()) {  // the score pane below keeps the buttons
    for (QToolButton* b : m_aButtons) b->hide();
    return;
  }
  const bool strip = m_nLayout != kLayoutPage;
  m_aButtons[0]->setVisible(!strip);
  m_aButtons[1]->setVisible(!strip);
  m_aButtons[3]->setVisible(strip);
  m_aButtons[4]->setVisible(strip);
  m_aButtons[2]->setChecked(strip);
  m_aButtons[3]->setChecked(m_nLayout == kLayoutVertical);
  m_aButtons[4]->setChecked(m_nLayout == kLayoutHorizontal);
  m_aButtons[0]->setEnabled(!IsFirstPageOfScore());
  m_aButtons[1]->setEnabled(!IsLastPageOfScore());
}

void CEMFView::UpdateScrollBars() {
  m_bSettingBars = true;
  for (auto [bar, axis] : {std::pair{m_pVBar, &m_scroll.Y()}, std::pair{m_pHBar, &m_scroll.X()}}) {
    bar->setRange(0, axis->Limit());
    bar->setPageStep(std::max(1, axis->client));
    bar->setSingleStep(std::max(1, axis->lineStep / std::max(1, axis->unit)));
    bar->setValue(axis->pos);
    bar->setEnabled(axis->Enabled());
  }
  m_bSettingBars = false;
}

bool CEMFView::OnScroll(int code, int thumb) {
  int dx = 0, dy = 0;
  const bool moved = m_scroll.OnScroll(code, thumb, &dx, &dy);
  if (moved) {
    UpdateScrollBars();
    const QRect c = ClientRect();
    // The picture moves; only what comes into view is drawn.
    scroll(dx, dy, c);
    ScrollPartner();
  }
  return moved;
}

void CEMFView::ScrollToDevicePoint(int64_t x, int64_t y) {
  m_scroll.ScrollToDevicePoint(x, y);
  UpdateScrollBars();
  update();
  ScrollPartner();
}

void CEMFView::ScrollToRowPoint(int row, int x, int y) {
  if (m_nLayout == kLayoutPage || !Editor()) {
    ScrollToDevicePoint(x, y);
    return;
  }
  PageSlot slot;
  if (!SlotOfRowPage(*Editor(), row, StripGeometry(), &slot)) return;
  if (m_nLayout == kLayoutVertical)
    ScrollToDevicePoint(int64_t(slot.cross) + x, int64_t(slot.along) + y);
  else
    ScrollToDevicePoint(int64_t(slot.along) + x, int64_t(slot.cross) + y);
}

void CEMFView::resizeEvent(QResizeEvent*) {
  PlaceChildren();
  ForgetFollowSlot();
  if (width() > 0 && height() > 0 && m_bInitialised) Relayout();
}

void CEMFView::wheelEvent(QWheelEvent* e) {
  const int steps = e->angleDelta().y() / 120;
  if (steps == 0) return;
  const int lines = -steps * 3;
  for (int i = 0; i < std::abs(lines); ++i)
    OnScroll(kScrollEnd | (lines < 0 ? kScrollLineUp : kScrollLineDown) << 8, 0);
  e->accept();
}

// ---- painting ----

void CEMFView::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const QRect client = ClientRect();
  const QRect rect = e->rect().intersected(client);
  if (rect.isEmpty()) return;
  if (IsBuilding() || !Editor()) {
    p.fillRect(rect, WorkspaceColour());
    return;
  }
  p.setClipRect(rect);
  if (IsImagePane())
    DrawImagePane(p, rect);
  else
    DrawScorePane(p, rect);
}

void CEMFView::DrawScorePane(QPainter& p, const QRect& rect) {
  BeginControllerPaint(rect);
  if (m_nLayout == kLayoutPage)
    DrawPageLayout(p, rect);
  else
    DrawStrip(p, rect);
  EndControllerPaint();
  m_dwViewFlags &= ~kViewRedrawAll;
}

bool CEMFView::BandFrameShown() const {
  // A band dragged up or to the left is not normalised until it ends.
  if (NormalizeRect(m_tracker.m_rect).IsEmpty()) return false;
  return m_bBandActive ? m_bBandShown : m_palettes.HasMode(kModeSelectRight);
}

void CEMFView::DrawPageLayout(QPainter& p, const QRect& rect) {
  const int64_t sx = m_scroll.TrueX(), sy = m_scroll.TrueY();
  const QRect page(int(-sx), int(-sy), m_zoomRatio.Scale(m_sizeLayout.cx), m_zoomRatio.Scale(m_sizeLayout.cy));
  // Outside the page the workspace, inside the score's background.
  p.fillRect(rect, WorkspaceColour());
  p.fillRect(rect.intersected(page), BackgroundColour());
  p.save();
  p.translate(page.topLeft());
  SetControllerOrigin(page.topLeft());
  PaintScorePage(*Editor(), m_nRow, p, m_zoomRatio, m_bStructureMode, false);
  DrawLedgerFeedback(p);
  DrawTextCaret(p);
  p.restore();
  if (BandFrameShown()) {
    p.save();
    p.translate(page.topLeft());
    m_tracker.DrawFrame(p);
    p.restore();
  }
}

void CEMFView::DrawStrip(QPainter& p, const QRect& rect) {
  CScoreEditor& ed = *Editor();
  CRowPosition keep(&ed, m_nRow, true);
  const bool vertical = m_nLayout == kLayoutVertical;
  const int64_t sx = m_scroll.TrueX(), sy = m_scroll.TrueY();
  const PageStripGeometry g = StripGeometry();
  const int64_t alongScroll = vertical ? sy : sx, crossScroll = vertical ? sx : sy;
  const int rectAlong = vertical ? rect.top() : rect.left();
  const int rectAlongEnd = vertical ? rect.bottom() + 1 : rect.right() + 1;
  PageSlot slot;
  p.fillRect(rect, WorkspaceColour());
  if (!FindPageSlot(ed, m_nRow, g, int(alongScroll + rectAlong), 0, &slot)) return;
  do {
    const int along = int(slot.along - alongScroll), cross = int(slot.cross - crossScroll);
    if (along >= rectAlongEnd) break;
    const QRect page = vertical ? QRect(cross, along, slot.crossSize, slot.pageAlong)
                                : QRect(along, cross, slot.pageAlong, slot.crossSize);
    if (page.intersects(rect)) {
      p.fillRect(page.intersected(rect), BackgroundColour());
      p.save();
      p.translate(page.topLeft());
      SetControllerOrigin(page.topLeft());
      PaintScorePage(ed, m_nRow, p, m_zoomRatio, m_bStructureMode, false);
      DrawTextCaret(p);
      p.restore();
    }
    // The frame: an outline along the page and a shadow to its right and below.
    if (m_nFrameWidth > 0) {
      p.save();
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(page.adjusted(0, 0, -1, -1));
      if (m_nFrameWidth > 1) {
        const int s = m_nFrameWidth - 1;
        p.fillRect(QRect(page.right() + 1, page.top() + m_nFrameWidth, s, page.height() - m_nFrameWidth + s),
                   Qt::black);
        p.fillRect(QRect(page.left() + m_nFrameWidth, page.bottom() + 1, page.width() - m_nFrameWidth + 1, s),
                   Qt::black);
      }
      p.restore();
    }
  } while (NextPageSlot(ed, m_nRow, g, &slot));
  if (BandFrameShown()) {
    p.save();
    p.translate(int(-sx), int(-sy));
    m_tracker.DrawFrame(p);
    p.restore();
  }
}

// ---- status ----

void CEMFView::ShowStatus() {
  CScoreEditor* ed = Editor();
  CWinApp* app = CWinApp::Current();
  if (!ed || !app || !app->m_pMainWnd || app->m_pMainWnd->GetActiveView() != this) return;
  ScoreHeader* h = ed->GetScore();
  const int part = GetPartIndex(h, m_nRow), page = GetPageIndex(h, m_nRow);
  SetPane(kPanePart, QString::fromStdString(
                         FormatString(kIdsPartPane, {std::to_string(part + 1), std::to_string(GetPartCount(h))})));
  SetPane(kPanePage,
          QString::fromStdString(FormatString(
              kIdsPagePane, {std::to_string(page + 1), std::to_string(std::max(0, GetPageCount(h, m_nRow)))})));
  const PageFormat* f = ed->GetPageFormat(m_nRow);
  if (f) SetPane(kPaneSize, QString("%1×%2").arg(std::abs(f->m_nWidth)).arg(std::abs(f->m_nHeight)));
  SetPane(kPaneZoom, QString("%1%").arg(ZoomPercent()));
}

void CEMFView::ShowPointStatus(const Point& page) {
  if (CWinApp* app = CWinApp::Current(); app && app->m_pMainWnd && app->m_pMainWnd->GetActiveView() == this)
    SetPane(kPanePoint, QString("%1,%2").arg(page.x).arg(page.y));
}

void CEMFView::ShowBandStatus(const Rect& band) {
  const Rect r = NormalizeRect(band);
  SetPane(kPanePoint, QString("%1,%2").arg(r.left).arg(r.top));
  SetPane(kPaneSize, QString("%1×%2").arg(r.Width()).arg(r.Height()));
}

// ---- printing and pictures ----

int CEMFView::CountScorePages() const {
  CScoreEditor* ed = Editor();
  if (!ed) return 0;
  ScoreHeader* h = ed->GetScore();
  CRowPosition keep(ed, kWalkRow, true);
  int n = 0;
  for (int p = 0; p < GetPartCount(h); ++p) {
    LeaveToHeader(h, kWalkRow);
    if (GoToPart(h, kWalkRow, p)) n += std::max(0, GetPageCount(h, kWalkRow));
  }
  return n;
}

bool CEMFView::PrintScore(QPrinter& printer, int from, int to) {
  CScoreEditor* ed = Editor();
  if (!ed) return false;
  ScoreHeader* h = ed->GetScore();
  CRowPosition keep(ed, kWalkRow, true);
  const int count = CountScorePages();
  if (from <= 0) from = 1;
  if (to <= 0 || to > count) to = count;
  if (from > to) return false;
  QPainter painter;
  int index = 0;
  bool first = true;
  for (int p = 0; p < GetPartCount(h); ++p) {
    LeaveToHeader(h, kWalkRow);
    if (!GoToPart(h, kWalkRow, p)) continue;
    for (int n = 0; n < GetPageCount(h, kWalkRow); ++n) {
      if (!GoToPage(h, kWalkRow, n)) continue;
      ++index;
      if (index < from || index > to) continue;
      const PageFormat* f = ed->GetPageFormat(kWalkRow);
      // The page's logical units are dots at its resolution; the printer draws at its own.
      const int pageDpi = f && f->m_nResolution > 0 ? f->m_nResolution : 300;
      const CZoomRatio zoom(printer.resolution(), pageDpi);
      if (first) {
        // The page's top-left corner is the paper's. A PDF takes the score's page size; a
        // printer keeps its paper and turns it as the page is turned.
        printer.setFullPage(true);
        if (f && f->m_nWidth > 0 && f->m_nHeight > 0) {
          if (printer.outputFormat() == QPrinter::PdfFormat) {
            const QPageSize size(QSizeF(double(f->m_nWidth) / pageDpi, double(f->m_nHeight) / pageDpi), QPageSize::Inch,
                                 QString(), QPageSize::ExactMatch);
            printer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF()));
          } else {
            printer.setPageOrientation(f->m_nWidth > f->m_nHeight ? QPageLayout::Landscape : QPageLayout::Portrait);
          }
        }
        if (!painter.begin(&printer)) return false;
        // A print preview shows the pages scaled down: thin lines and glyphs are blended into
        // the pixels they cover, not dropped or moved to whole pixels.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        first = false;
      } else {
        printer.newPage();
      }
      PaintScorePage(*ed, kWalkRow, painter, zoom, false, true);
      LeavePage(h, kWalkRow);
    }
  }
  if (first) return false;
  painter.end();
  return true;
}

QImage CEMFView::CopyPicture() {
  CScoreEditor* ed = Editor();
  if (!ed) return {};
  // 1:1 unless the option asks for the view's zoom.
  constexpr uint32_t kCopyAtViewZoom = 0x8000;
  const uint8_t* v = ViewSettings();
  const bool atZoom = v && (BlockWord(v, 0) & kCopyAtViewZoom);
  const CZoomRatio zoom = atZoom ? m_zoomRatio : CZoomRatio(1, 1);
  if (m_nLayout == kLayoutPage) {
    const PageFormat* f = ed->GetPageFormat(m_nRow);
    if (!f || f->m_nWidth <= 0 || f->m_nHeight <= 0) return {};
    QImage image(zoom.Scale(f->m_nWidth), zoom.Scale(f->m_nHeight), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintScorePage(*ed, m_nRow, p, zoom, false, false);
    return image;
  }
  const Rect r = NormalizeRect(m_tracker.m_rect);
  if (r.IsEmpty()) return {};
  // The tracker's rectangle is in device pixels of the strip at the view's zoom.
  QImage strip(r.Width(), r.Height(), QImage::Format_RGB32);
  strip.fill(Qt::white);
  QPainter p(&strip);
  const int64_t sx = m_scroll.TrueX(), sy = m_scroll.TrueY();
  m_scroll.ScrollToDevicePoint(r.left, r.top);
  DrawStrip(p, QRect(0, 0, r.Width(), r.Height()));
  m_scroll.ScrollToDevicePoint(sx, sy);
  p.end();
  if (atZoom) return strip;
  return strip.scaled(m_zoomRatio.Unscale(r.Width()), m_zoomRatio.Unscale(r.Height()), Qt::IgnoreAspectRatio,
                      Qt::SmoothTransformation);
}

}  // namespace vuvoze
