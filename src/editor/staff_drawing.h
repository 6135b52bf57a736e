#pragma once
// Drawing at staff-relative device points of a staff geometry: the origin (m_nDevLeft,
// m_nDevTop) is added to every point.

#include "notation/staff_geometry.h"
#include "platform/core/geometry.h"
#include "platform/gfx/device_units.h"

namespace vuvoze {

class CDrawContext;

// A line with the context's current pen.
void DrawStaffSegment(CDrawContext& dc, const CStaffGeometry& g, int x1, int y1, int x2, int y2);
// The rectangle filled in the colour.
void FillStaffRect(CDrawContext& dc, const CStaffGeometry& g, const Rect& r, ColorRef colour);
// The ledger line of an even step across a head rectangle: from half a spacing left of the
// head to half a spacing right of it, its top at ((136 - step) >> 1) * spacing, one unit
// thick, moved by (dx, dy); filled like FillStaffRect.
void DrawLedgerLine(CDrawContext& dc, const CStaffGeometry& g, int step, const Rect& head, ColorRef colour, int dx,
                    int dy);

}  // namespace vuvoze
