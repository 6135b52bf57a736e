#pragma once
// Whether a rectangle holds a wavy vertical line (an arpeggio sign): a tall stroke whose left
// and right edges, followed row by row through the row runs, swing regularly from side to
// side. A straight bar, a slanted line or a blob is not wavy.

#include "store/rect16.h"

namespace vuvoze {

class CRecogPage;

// 1 when the rectangle (page pixels, clipped to the page) holds such a stroke, else 0.
// Reads the page's row store only.
int IsWavyVerticalStroke(const CRecogPage& page, const Rect16& rect);

}  // namespace vuvoze
