/*
 * Draws lines and filled rectangles given relative to the staff, adding its device origin on the
 * way to the draw context; a ledger line goes through FillRect and so gets the origin once.
 */
#include "editor/staff_geometry.h"

#include "platform/gfx/draw_context.h"

namespace vuvoze {

void CStaffGeometry::DrawLine(CDrawContext& dc, int x1, int y1, int x2, int y2) const {
  dc.MoveTo(x1 + m_nDevLeft, y1 + m_nDevTop);
  dc.LineTo(x2 + m_nDevLeft, y2 + m_nDevTop);
}

void CStaffGeometry::LineTo(CDrawContext& dc, int x, int y) const { dc.LineTo(x + m_nDevLeft, y + m_nDevTop); }

void CStaffGeometry::FillRect(CDrawContext& dc, const Rect& r, ColorRef colour) const {
  dc.FillSolidRect({r.left + m_nDevLeft, r.top + m_nDevTop, r.right + m_nDevLeft, r.bottom + m_nDevTop},
                   ColorFromRef(colour));
}

void CStaffGeometry::DrawLedgerLine(CDrawContext& dc, int step, const Rect& head, ColorRef colour, int dx,
                                    int dy) const {
  // Step 138 gives -2 >> 1 = -1, one spacing above the top line.
  int top = ((kTopLineStep - step) >> 1) * m_nDevSpacing + dy;
  Rect bar{head.left - m_nDevSpacing / 2 + dx, top, head.right + m_nDevSpacing / 2 + dx, top + m_nDevUnit};
  FillRect(dc, bar, colour);
}

}  // namespace vuvoze
