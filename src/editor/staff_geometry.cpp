#include "editor/staff_geometry.h"

#include <algorithm>

#include "platform/gfx/draw_context.h"
#include "store/store.h"

namespace vuvoze {
namespace {

constexpr int kDefaultLines = 5;  // a staff without a stave template

// True when both rows stand on a staff and on the same one.
bool SameStaff(ScoreHeader* h, int a, int b) {
  if (GetCursorDepth(h, a) < kDepthStaff || GetCursorDepth(h, b) < kDepthStaff) return false;
  return GetPartIndex(h, a) == GetPartIndex(h, b) && GetPageIndex(h, a) == GetPageIndex(h, b) &&
         GetSystemIndex(h, a) == GetSystemIndex(h, b) && GetStaffIndex(h, a) == GetStaffIndex(h, b);
}

}  // namespace

bool FillStaffGeometry(CStoreContext& context, int row, CStaffGeometry* g, const CZoomRatio* zoom) {
  ScoreHeader* h = context.GetScore();
  Rect r;
  const Rect16* staff = h ? GetStaffRect(h, row) : nullptr;
  if (staff) staff->ToRect(&r);

  const StaffList* list = h ? GetStaffList(h, row) : nullptr;
  const StaveTemplateTable* templates = h ? GetStaveTemplates(h) : nullptr;
  const int index = h ? GetStaffIndex(h, row) : -1;
  // The entry of the staff, when the list holds one for its index.
  const StaffListEntry* entry = list && index >= 0 && index < list->Count() ? &list->m_aEntry[index] : nullptr;
  int lines = kDefaultLines, symSpacing = 0;
  if (entry && templates && entry->m_nTemplate < templates->Count()) {
    const StaveTemplate& t = templates->m_aTemplate[entry->m_nTemplate];
    lines = t.m_nLines;
    symSpacing = t.m_nThird;
  }
  if (entry) g->m_bEntryFlag = entry->m_bKind != 0;
  g->m_nLines = lines;
  g->m_nSpaces = lines - 1 > 1 ? lines - 1 : 1;
  g->m_bEditStaff = h && SameStaff(h, row, kEditRow);

  g->m_nLogLeft = g->m_nDevLeft = r.left;
  g->m_nLogTop = g->m_nDevTop = r.top;
  g->m_nLogWidth = g->m_nDevWidth = r.right - r.left;
  g->m_nLogHeight = g->m_nDevHeight = r.bottom - r.top;
  g->m_nLogSpacing = g->m_nDevSpacing = (g->m_nLogHeight + g->m_nSpaces / 2) / g->m_nSpaces;
  g->m_nLogSymSpacing = g->m_nDevSymSpacing = symSpacing ? symSpacing : g->m_nLogSpacing;
  g->m_nLogUnit = g->m_nDevUnit =
      ((symSpacing ? symSpacing * g->m_nSpaces : g->m_nLogHeight) + kUnitsPerStaff / 2) / kUnitsPerStaff;
  g->m_pZoom = zoom;

  if (g->HasZoom()) {
    Point origin = zoom->ScalePoint({r.left, r.top});
    g->m_nDevLeft = origin.x;
    g->m_nDevTop = origin.y;
    g->m_nDevSpacing = zoom->Scale(g->m_nLogSpacing);
    g->m_nDevWidth = zoom->Scale(g->m_nLogWidth);
    // Not the scaled height: made of whole device spacings, the steps fall on the lines.
    g->m_nDevHeight = g->m_nSpaces * g->m_nDevSpacing;
    g->m_nDevUnit = std::max(1, zoom->Scale(g->m_nLogUnit));
    g->m_nDevSymSpacing = zoom->Scale(g->m_nLogSymSpacing);
  }
  return staff != nullptr;
}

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
  int top = ((kTopLineStep - step) >> 1) * m_nDevSpacing + dy;
  Rect bar{head.left - m_nDevSpacing / 2 + dx, top, head.right + m_nDevSpacing / 2 + dx, top + m_nDevUnit};
  FillRect(dc, bar, colour);
}

}  // namespace vuvoze
