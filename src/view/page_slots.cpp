/*
 * Walks the pages of a score in reading order and turns each one's page format into a slot of
 * scaled pixels along a strip. The row is the walk's cursor: a step moves it to a page, and the
 * slot is then filled from where it stands. Each slot starts where the previous one ended, so
 * positions come only from walking forward from the first page. FindPageSlot and NextPageSlot
 * leave the row on the page they reach, while the size and row-lookup functions restore it.
 */
#include "view/page_slots.h"

#include <algorithm>

#include "scorecontext/score_context.h"
#include "store/row_guards.h"
#include "store/store.h"

namespace vuvoze {
namespace {

// The page format in force on the row's page: width and height in logical units.
Size PageSize(CScoreContext& ctx, int row) {
  // A page without a format counts as 0 by 0, so its slot in a strip is only the gap.
  const PageFormat* f = ctx.GetPageFormat(row);
  return f ? Size{f->m_nWidth, f->m_nHeight} : Size{};
}

// The row on part `part`, page `page` (false when either is missing).
bool EnterPage(CScoreContext& ctx, int row, int part, int page) {
  ScoreHeader* h = ctx.GetScore();
  LeaveToHeader(h, row);
  return GoToPart(h, row, part) && GoToPage(h, row, page);
}

void FillSlot(CScoreContext& ctx, int row, const PageStripGeometry& g, int along, PageSlot* slot) {
  const Size page = PageSize(ctx, row);
  const bool vertical = g.layout == kLayoutVertical;
  const int pageAlong = vertical ? page.cy : page.cx, pageCross = vertical ? page.cx : page.cy;
  slot->along = along;
  // Page and gap are scaled as one sum: a page of 2000 units with a gap of 200 takes Scale(2200),
  // of which Scale(2000) is page.
  slot->extent = g.zoom.Scale(pageAlong + g.gap);
  slot->pageAlong = g.zoom.Scale(pageAlong);
  slot->crossSize = g.zoom.Scale(pageCross);
  // With a client of 800 pixels, a page of 600 and a frame of 3, the page starts at 97. A page
  // wider than the client starts at 0.
  slot->cross = std::max(0, (g.clientCross - slot->crossSize) / 2 - g.frameWidth);
  ScoreHeader* h = ctx.GetScore();
  slot->part = GetPartIndex(h, row);
  slot->page = GetPageIndex(h, row);
}

// The next page of the score after the row's (the first page of the next score-part after a
// part's last); false at the end, the row left where it was.
bool StepPage(CScoreContext& ctx, int row) {
  ScoreHeader* h = ctx.GetScore();
  const int part = GetPartIndex(h, row), page = GetPageIndex(h, row);
  if (page + 1 < GetPageCount(h, row)) return EnterPage(ctx, row, part, page + 1);
  // Score-parts whose first page cannot be entered are passed over.
  for (int p = part + 1; p < GetPartCount(h); ++p)
    if (EnterPage(ctx, row, p, 0)) return true;
  // The failed attempts above have moved the row, so it is taken back to its page.
  EnterPage(ctx, row, part, page);
  return false;
}

}  // namespace

Size StripLayoutSize(CScoreContext& ctx, int row, int layout, int gap, int frameWidth) {
  CRowPosition keep(&ctx, row, true);
  if (layout == kLayoutPage) return PageSize(ctx, row);
  ScoreHeader* h = ctx.GetScore();
  // The sum is kept in 64 bits and cut to INT32_MAX at the end, so a very long score cannot
  // overflow it.
  int64_t along = 0;
  int cross = 0;
  for (int p = 0; p < GetPartCount(h); ++p) {
    LeaveToHeader(h, row);
    if (!GoToPart(h, row, p)) continue;
    for (int n = 0; n < GetPageCount(h, row); ++n) {
      if (!GoToPage(h, row, n)) continue;
      const Size s = PageSize(ctx, row);
      along += (layout == kLayoutVertical ? s.cy : s.cx) + gap;
      cross = std::max(cross, layout == kLayoutVertical ? s.cx : s.cy);
      LeavePage(h, row);
    }
  }
  const int a = int(std::min<int64_t>(along, INT32_MAX)), c = cross + frameWidth;
  return layout == kLayoutVertical ? Size{c, a} : Size{a, c};
}

bool FindPageSlot(CScoreContext& ctx, int row, const PageStripGeometry& g, int along, int count, PageSlot* slot) {
  ScoreHeader* h = ctx.GetScore();
  bool entered = false;
  for (int p = 0; p < GetPartCount(h) && !entered; ++p) entered = EnterPage(ctx, row, p, 0);
  if (!entered) return false;
  FillSlot(ctx, row, g, g.zoom.Scale(g.gap / 2), slot);
  for (int n = 0;; ++n) {
    // A coordinate in the half gap before the first page finds that page, and one in the gap after
    // a page still finds that page. A negative coordinate switches to counting, where count 0 is
    // the first page.
    if (along < 0 ? n == count : along < slot->along + slot->extent) return true;
    if (!NextPageSlot(ctx, row, g, slot)) return false;
  }
}

bool NextPageSlot(CScoreContext& ctx, int row, const PageStripGeometry& g, PageSlot* slot) {
  if (!StepPage(ctx, row)) return false;
  FillSlot(ctx, row, g, slot->along + slot->extent, slot);
  return true;
}

bool SlotOfRowPage(CScoreContext& ctx, int row, const PageStripGeometry& g, PageSlot* slot) {
  CRowPosition keep(&ctx, row, true);
  ScoreHeader* h = ctx.GetScore();
  const int part = GetPartIndex(h, row), page = GetPageIndex(h, row);
  if (part < 0 || page < 0) return false;
  // The arguments -1 and 0 ask for the first page's slot, where the walk below starts.
  if (!FindPageSlot(ctx, row, g, -1, 0, slot)) return false;
  while (slot->part != part || slot->page != page)
    if (!NextPageSlot(ctx, row, g, slot)) return false;
  return true;
}

}  // namespace vuvoze
