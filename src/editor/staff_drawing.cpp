/*
 * Adds a staff's device origin to staff-relative points before they reach the draw context.
 * DrawLedgerLine builds its bar without the origin, since FillStaffRect adds it.
 */
#include "editor/staff_drawing.h"

#include "platform/gfx/draw_context.h"

namespace vuvoze {

void DrawStaffSegment(CDrawContext& dc, const CStaffGeometry& g, int x1, int y1, int x2, int y2) {
  dc.MoveTo(x1 + g.m_nDevLeft, y1 + g.m_nDevTop);
  dc.LineTo(x2 + g.m_nDevLeft, y2 + g.m_nDevTop);
}

void FillStaffRect(CDrawContext& dc, const CStaffGeometry& g, const Rect& r, ColorRef colour) {
  dc.FillSolidRect({r.left + g.m_nDevLeft, r.top + g.m_nDevTop, r.right + g.m_nDevLeft, r.bottom + g.m_nDevTop},
                   ColorFromRef(colour));
}

void DrawLedgerLine(CDrawContext& dc, const CStaffGeometry& g, int step, const Rect& head, ColorRef colour, int dx,
                    int dy) {
  // Step 134 at a spacing of 10 gives (2 >> 1) * 10 = 10, one spacing below the top line.
  int top = ((kTopLineStep - step) >> 1) * g.m_nDevSpacing + dy;
  Rect bar{head.left - g.m_nDevSpacing / 2 + dx, top, head.right + g.m_nDevSpacing / 2 + dx, top + g.m_nDevUnit};
  FillStaffRect(dc, g, bar, colour);
}

}  // namespace vuvoze
