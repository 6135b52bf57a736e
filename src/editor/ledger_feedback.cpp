/*
 * Shows ledger strokes by inversion: Draw wipes those at the remembered device position, then
 * inverts in those at the new one.
 */
#include "editor/ledger_feedback.h"

#include <QColor>

#include "notation/staff_geometry.h"
#include "platform/gfx/draw_context.h"

namespace vuvoze {

namespace {

// Inverts the ledger strokes a device position needs on the staff.
void InvertStrokes(CDrawContext& dc, const CStaffGeometry& g, Point at, int dx, int dy) {
  const int spacing = g.m_nDevSpacing, top = g.m_nDevTop, height = g.m_nDevHeight;
  if (spacing <= 0) return;
  if (at.x < g.m_nDevLeft || at.x > g.m_nDevLeft + g.m_nDevWidth) return;
  if (at.y < top - spacing - height || at.y > top + 2 * height + spacing) return;
  auto stroke = [&](int y) {
    dc.InvertRect({at.x - spacing + dx, y + dy, at.x + spacing + dx, y + 1 + dy}, Qt::white);
  };
  // With top 100, spacing 10 and the point at y 75, strokes fall at 90, 80 and 70; a point inside
  // the staff gets none.
  for (int y = top - spacing; y > at.y - spacing; y -= spacing) stroke(y);
  for (int y = top + g.m_nLines * spacing; y < at.y + spacing; y += spacing) stroke(y);
}

}  // namespace

int CLedgerFeedback::Draw(CDrawContext* dc, const Point* page, const CStaffGeometry* geometry, int dx, int dy) {
  if (!dc || !page || !geometry) {
    Clear();
    return 0;
  }
  const Point device = geometry->m_pZoom ? geometry->m_pZoom->ScalePoint(*page) : *page;
  m_current = device;
  // Leaves m_previous alone, so it still names the position whose strokes were last drawn.
  if (geometry->m_bEntryFlag) return 1;
  // The same position again keeps its strokes: inverting them twice would wipe them.
  if (m_previous && m_previous->x == device.x && m_previous->y == device.y) return 1;
  // Erasing works only if geometry, dx and dy match those the old strokes were drawn with;
  // otherwise call Clear after a redraw.
  if (m_previous) InvertStrokes(*dc, *geometry, *m_previous, dx, dy);
  InvertStrokes(*dc, *geometry, device, dx, dy);
  m_previous = m_current;
  return 1;
}

void CLedgerFeedback::Clear() {
  m_previous.reset();
  m_current.reset();
}

}  // namespace vuvoze
