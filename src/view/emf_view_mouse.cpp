// The score view's mouse: the page under the pointer, clicks without a palette tool, and the
// ledger strokes that follow the pointer while notes are entered.

#include <QPainter>

#include "document/emf_doc.h"
#include "editor/layout_dispatch.h"
#include "platform/gfx/draw_context.h"
#include "store/row_guards.h"
#include "store/selection.h"
#include "store/store.h"
#include "view/emf_view.h"
#include "view/page_slots.h"
#include "view/palette_set.h"
#include "view/palette_tools.h"

namespace vuvoze {

namespace {
// The note and rest tools that enter notes, from the breve to the cluster.
constexpr int kFirstEntryTool = kToolBreve;
constexpr int kLastEntryTool = kToolCluster;
}  // namespace

bool CEMFView::EditRowToPageAt(const QPoint& client, Point* page) {
  CScoreEditor* ed = Editor();
  if (!ed || !page) return false;
  int64_t x = client.x() + m_scroll.TrueX(), y = client.y() + m_scroll.TrueY();
  if (m_nLayout == kLayoutPage) {
    if (ed->CopyRowPosition(kEditRow, m_nRow, kDepthPage) != kDepthPage) return false;
  } else {
    const bool vertical = m_nLayout == kLayoutVertical;
    CRowPosition keep(ed, kWalkRow, true);
    PageSlot slot;
    if (!FindPageSlot(*ed, kWalkRow, StripGeometry(), int(vertical ? y : x), 0, &slot)) return false;
    if (ed->CopyRowPosition(kEditRow, kWalkRow, kDepthPage) != kDepthPage) return false;
    x -= vertical ? slot.cross : slot.along;
    y -= vertical ? slot.along : slot.cross;
  }
  page->x = m_zoomRatio.Unscale(int(x));
  page->y = m_zoomRatio.Unscale(int(y));
  const Size size = StripLayoutSize(*ed, kEditRow, kLayoutPage, m_nPageGap, m_nFrameWidth);
  return page->x >= 0 && page->y >= 0 && page->x < size.cx && page->y < size.cy;
}

void CEMFView::RelayoutAt(const QPoint& client, unsigned buttons) {
  CScoreEditor* ed = Editor();
  Point page;
  if (!ed || !EditRowToPageAt(client, &page) || !FindStaffAtY(ed->GetScore(), page)) return;
  if (RelayoutAtPoint(*ed, page, buttons) != kRelayoutDone) return;
  m_doc.SetModifiedFlag(true);
  m_doc.UpdateAllViews(nullptr, kHintRepaint, nullptr);
}

void CEMFView::TrackLedgerFeedback(const QPoint& client) {
  QRect dirty = LedgerArea();
  m_ledgerPage.reset();
  const int tool = m_palettes.GetCurrentTool();
  CScoreEditor* ed = Editor();
  if (ed && !IsBuilding() && m_nLayout == kLayoutPage && tool >= kFirstEntryTool && tool <= kLastEntryTool &&
      (m_palettes.Mode() & kEditModeMask) == kModeInsert) {
    // The staff nearest the pointer is found on row 0, which stays where the user left it.
    CRowPosition keep(ed, kEditRow, true);
    Point page;
    if (EditRowToPageAt(client, &page) && FindStaffAtY(ed->GetScore(), page) &&
        ed->GetStaffGeometry(kEditRow, &m_ledgerStaff, &m_zoomRatio))
      m_ledgerPage = page;
  }
  dirty |= LedgerArea();
  if (!dirty.isEmpty()) update(dirty);
}

QRect CEMFView::LedgerArea() const {
  if (!m_ledgerPage) return {};
  const CStaffGeometry& g = m_ledgerStaff;
  const int spacing = std::max(1, g.m_nDevSpacing), height = g.m_nDevHeight;
  const int x = m_zoomRatio.Scale(m_ledgerPage->x) - int(m_scroll.TrueX());
  const int top = g.m_nDevTop - int(m_scroll.TrueY());
  // The strokes reach a staff height and a line spacing beyond the staff on either side.
  return QRect(x - spacing - 1, top - height - 2 * spacing, 2 * spacing + 3, 3 * height + 4 * spacing);
}

void CEMFView::DrawLedgerFeedback(QPainter& p) {
  if (!m_ledgerPage) return;
  CDrawContext dc(&p);
  // Each paint draws the page afresh, so the strokes of this position are drawn anew.
  m_ledger.Clear();
  m_ledger.Draw(&dc, &*m_ledgerPage, &m_ledgerStaff, 0, 0);
}

}  // namespace vuvoze
