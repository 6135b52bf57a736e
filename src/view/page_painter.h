#pragma once
// Drawing one page of a score for the view, the printer and pictures: the one call through
// which every picture of a page is made, so screen, print and copy agree.

#include "platform/gfx/device_units.h"

class QPainter;

namespace vuvoze {

class CScoreContext;

// Draws the page the row stands on, its top-left at the painter's origin, at zoom. The
// painter's device decides the resolution (a printer's page is drawn at the printer's). With
// structure the structure display is drawn. The row is put back.
void PaintScorePage(CScoreContext& ctx, int row, QPainter& painter, const CZoomRatio& zoom, bool structure,
                    bool printing);

}  // namespace vuvoze
