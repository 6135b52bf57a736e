// The image pane of a score window: the scanned pages of a recognised score shown above the
// score, at the score pane's zoom, in its layout and scrolled with it, so that each misread
// symbol can be compared with the page it came from.

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <algorithm>

#include "document/emf_doc.h"
#include "store/row_guards.h"
#include "store/store.h"
#include "view/emf_view.h"
#include "view/view_environment.h"

namespace vuvoze {
namespace {

// The VEZView block: the colours bilevel page images are shown in, as red, green, blue.
constexpr int kVezViewPaperColour = 4;
constexpr int kVezViewInkColour = 12;
constexpr int kHintPenWidth = 2;

uint32_t ColourRefAt(const uint8_t* block, int at) {
  return uint32_t(block[at]) | uint32_t(block[at + 1]) << 8 | uint32_t(block[at + 2]) << 16;
}

}  // namespace

CEMFView* CEMFView::GetPartnerPane() const {
  auto* splitter = qobject_cast<QSplitter*>(parentWidget());
  if (!splitter || splitter->count() < 2) return const_cast<CEMFView*>(this);
  auto* first = dynamic_cast<CEMFView*>(splitter->widget(0));
  auto* second = dynamic_cast<CEMFView*>(splitter->widget(1));
  return first == this ? second : first;
}

void CEMFView::BecomeImagePane(const CEMFView& partner) {
  m_bImagePane = true;
  m_pImageDoc = g_PaneImageDocs.Get().NewImageDoc();
  m_nZoom = partner.m_nZoom;
  m_zoomRatio = partner.m_zoomRatio;
  m_nRow = partner.m_nRow;
  m_nLayout = partner.m_nLayout;
  m_bInitialised = true;
  PlaceChildren();
  EmptyImageCache();
}

void CEMFView::EmptyImageCache() { m_imageSlots.fill(ImageSlot{}); }

bool CEMFView::RowPageHasImage() const { return m_doc.ResolvePageImagePath(m_nRow); }

PageColours CEMFView::PageImageColours() const {
  const uint8_t* v = ViewSettings();
  if (!v) return {};
  return {ColourRefAt(v, kVezViewInkColour), ColourRefAt(v, kVezViewPaperColour)};
}

void CEMFView::PreparePageImage(CPageImage& image, int percent) const {
  image.SetZoom(percent > 0 ? percent : ZoomPercent());
  image.SetDisplayRect({0, 0, 0, 0}, 0, 0);
  image.UpdateRects();
  const BitmapInfoHeader info = image.GetBitmapInfo();
  if (info.biBitCount == 1 && ViewSettings()) {
    const PageColours colours = PageImageColours();
    image.SetPaletteEntry(0, colours.ink);
    image.SetPaletteEntry(1, colours.paper);
    image.RebuildViewImage();
  }
}

bool CEMFView::LoadPageImage(int slot) {
  if (!(m_dwViewFlags & kViewPageImages) || !m_pImageDoc) return false;
  return m_doc.PutPageImage(m_nRow, *m_pImageDoc, slot);
}

int CEMFView::CachedPageImage(int part, int page) {
  for (size_t i = 0; i < m_imageSlots.size(); ++i)
    if (m_imageSlots[i].age >= 0 && m_imageSlots[i].part == part && m_imageSlots[i].page == page) {
      // Drawn now: every filled slot younger than it ages by one.
      const int was = m_imageSlots[i].age;
      for (ImageSlot& s : m_imageSlots)
        if (s.age >= 0 && s.age < was) ++s.age;
      m_imageSlots[i].age = 0;
      return int(i);
    }
  // A free slot, else the one drawn longest ago.
  size_t free = m_imageSlots.size();
  for (size_t i = 0; i < m_imageSlots.size() && free == m_imageSlots.size(); ++i)
    if (m_imageSlots[i].age < 0 || m_imageSlots[i].age >= int(m_imageSlots.size()) - 1) free = i;
  if (free == m_imageSlots.size()) return -1;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool loaded = LoadPageImage(int(free));
  QApplication::restoreOverrideCursor();
  if (!loaded) {
    m_imageSlots[free] = ImageSlot{};
    return -1;
  }
  const bool wasEmpty = m_imageSlots[free].age < 0;
  for (ImageSlot& s : m_imageSlots)
    if (s.age >= 0 && (wasEmpty || s.age < m_imageSlots[free].age)) ++s.age;
  m_imageSlots[free] = ImageSlot{part, page, 0};
  if (m_doc.HasPageResolutionQuestions()) PostResolutionQuestions();
  return int(free);
}

void CEMFView::PostResolutionQuestions() {
  if (m_bResolutionAskPosted) return;
  m_bResolutionAskPosted = true;
  QPointer<CEMFView> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self) return;
        self->m_bResolutionAskPosted = false;
        if (!self->m_doc.AskPageResolutions()) return;
        self->EmptyImageCache();
        self->update();
      },
      Qt::QueuedConnection);
}

void CEMFView::DrawImagePane(QPainter& p, const QRect& rect) {
  CScoreEditor* ed = Editor();
  p.fillRect(rect, WorkspaceColour());
  if (!ed) return;
  ScoreHeader* h = ed->GetScore();
  if (!RowPageHasImage()) return;
  const int64_t sx = m_scroll.TrueX(), sy = m_scroll.TrueY();
  const PageColours colours = PageImageColours();
  if (m_nLayout == kLayoutPage) {
    const int slot = CachedPageImage(GetPartIndex(h, m_nRow), GetPageIndex(h, m_nRow));
    if (slot < 0) return;
    p.save();
    p.translate(int(-sx), int(-sy));
    m_pImageDoc->DrawPage(p, slot, ZoomPercent(), colours.ink, colours.paper);
    p.restore();
  } else {
    // The same page slots as the score pane: each page's picture where the partner shows it.
    CRowPosition keep(ed, m_nRow, true);
    const bool vertical = m_nLayout == kLayoutVertical;
    const PageStripGeometry g = StripGeometry();
    const int64_t alongScroll = vertical ? sy : sx, crossScroll = vertical ? sx : sy;
    const int rectAlong = vertical ? rect.top() : rect.left();
    const int rectAlongEnd = vertical ? rect.bottom() + 1 : rect.right() + 1;
    PageSlot slot;
    if (FindPageSlot(*ed, m_nRow, g, int(alongScroll + rectAlong), 0, &slot)) do {
        const int along = int(slot.along - alongScroll), cross = int(slot.cross - crossScroll);
        if (along >= rectAlongEnd) break;
        const QRect page = vertical ? QRect(cross, along, slot.crossSize, slot.pageAlong)
                                    : QRect(along, cross, slot.pageAlong, slot.crossSize);
        if (page.intersects(rect) && RowPageHasImage())
          if (const int cached = CachedPageImage(slot.part, slot.page); cached >= 0) {
            p.save();
            p.setClipRect(rect.intersected(page));
            p.translate(page.topLeft());
            m_pImageDoc->DrawPage(p, cached, ZoomPercent(), colours.ink, colours.paper);
            p.restore();
          }
      } while (NextPageSlot(*ed, m_nRow, g, &slot));
  }
  // The repaint took the hint box away with what lay under it; it is drawn again over it.
  if (!m_rcHintBox.isEmpty()) {
    p.save();
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    p.setPen(QPen(Qt::black, kHintPenWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRect(m_rcHintBox);
    p.restore();
  }
}

void CEMFView::DrawHintBox(const QRect& box) {
  if (!IsImagePane() || GetPartnerPane() == this) return;
  const QRect old = m_rcHintBox;
  m_rcHintBox = box.isEmpty() ? QRect() : box;
  const int m = kHintPenWidth;
  if (!old.isEmpty()) update(old.adjusted(-m, -m, m, m));
  if (!m_rcHintBox.isEmpty()) update(m_rcHintBox.adjusted(-m, -m, m, m));
}

void CEMFView::ScrollPartner() {
  CEMFView* partner = GetPartnerPane();
  if (!partner || partner == this) return;
  // A page without its image: the image pane stays where it is.
  if (partner->IsImagePane() && !partner->RowPageHasImage()) return;
  partner->m_scroll.ScrollToDevicePoint(m_scroll.TrueX(), m_scroll.TrueY());
  partner->UpdateScrollBars();
  partner->update();
}

// The pages' image references set by hand: the document takes back what the dialog paired,
// and both panes load their pages' images again.
void CEMFView::OnAssociateImages(uint32_t) {
  std::vector<CEMFDoc::PageImageEntry> pages;
  const int parts = m_doc.CollectPageImages(pages);
  if (pages.empty() || !m_env.associateImages || !m_env.associateImages(pages, parts)) return;
  EmptyImageCache();
  if (CEMFView* partner = GetPartnerPane(); partner != this) partner->EmptyImageCache();
  m_doc.AssignPageImages(pages);
}

}  // namespace vuvoze
