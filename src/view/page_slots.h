#pragma once
// Where the pages of a score lie in the view's three layouts. The page layout shows the
// row's page alone. The strip layouts lay every page of every score-part one after the other,
// top to bottom (vertical) or left to right (horizontal), each page in a slot of its size
// plus a gap, with half a gap before the first page, centred across the strip.
//
// Positions here are device pixels at the view's zoom; sizes of the layout are logical page
// units. The functions move the row they are given and say where they leave it.

#include <cstdint>

#include "platform/core/geometry.h"
#include "platform/gfx/device_units.h"

namespace vuvoze {

class CScoreContext;

enum ViewLayout : int {
  kLayoutPage = 0,
  kLayoutVertical = 1,
  kLayoutHorizontal = 2,
};

struct PageStripGeometry {
  int layout = kLayoutPage;
  int gap = 200;        // logical units between pages
  int frameWidth = 3;   // pixels of the page frame
  CZoomRatio zoom;      // logical units to device pixels
  int clientCross = 0;  // the client's size across the strip, in pixels
};

// One page's slot in a strip.
struct PageSlot {
  int along = 0;      // slot origin along the strip (its page starts here)
  int extent = 0;     // slot size along the strip (page + gap), scaled
  int cross = 0;      // the page's offset across the strip
  int crossSize = 0;  // the page's size across the strip, scaled
  int pageAlong = 0;  // the page's size along the strip, scaled
  int part = 0;       // score-part and page index of the slot's page
  int page = 0;
};

// The layout's logical size: the row's page format in the page layout (0, 0 without one);
// in the strips the sum of (page + gap) along and the widest page plus the frame across. The
// row is put back.
Size StripLayoutSize(CScoreContext& ctx, int row, int layout, int gap, int frameWidth);

// Moves the row to the first page of the first score-part and walks forward to the slot that
// holds coordinate `along` (device pixels along the strip) or, with along -1, to the count-th
// page. False (the row on the last page) when the score ends first.
bool FindPageSlot(CScoreContext& ctx, int row, const PageStripGeometry& g, int along, int count, PageSlot* slot);
// Steps the row to the next page (across score-parts) and the slot after `slot`. False at the
// end of the score.
bool NextPageSlot(CScoreContext& ctx, int row, const PageStripGeometry& g, PageSlot* slot);
// The slot of the page the row stands on, found by walking from the first page; the row is
// put back. False when the row stands on no page.
bool SlotOfRowPage(CScoreContext& ctx, int row, const PageStripGeometry& g, PageSlot* slot);

}  // namespace vuvoze
