#pragma once
// The staff geometry of a cursor row: the frame of the row's current staff, its lines and
// spacing from the staff's stave template (the arithmetic itself is notation/staff_geometry.h).

#include "notation/staff_geometry.h"
#include "platform/core/geometry.h"
#include "platform/gfx/device_units.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"

namespace vuvoze {

// True when both rows stand on a staff and on the same one.
inline bool IsSameStaff(ScoreHeader* h, int a, int b) {
  if (GetCursorDepth(h, a) < kDepthStaff || GetCursorDepth(h, b) < kDepthStaff) return false;
  return GetPartIndex(h, a) == GetPartIndex(h, b) && GetPageIndex(h, a) == GetPageIndex(h, b) &&
         GetSystemIndex(h, a) == GetSystemIndex(h, b) && GetStaffIndex(h, a) == GetStaffIndex(h, b);
}

// Fills the geometry for the current staff of cursor row `row` of the context's score
// (the context's store is made current). The line count and the symbol spacing come from the
// stave template of the staff's StaffList entry; a staff without a list entry, or whose entry
// names a template the table does not hold, has five lines and no symbol spacing of its own.
// m_bEntryFlag is set from the entry when there is one and otherwise keeps its value. With a
// zoom ratio whose numerator differs from its denominator the device values are made through
// it; otherwise they equal the logical ones. A row that is not at a staff gives a geometry of
// zero size (at least one space, so nothing divides by zero) and false; true otherwise.
inline bool FillStaffGeometry(CStoreContext& context, int row, CStaffGeometry* g, const CZoomRatio* zoom) {
  ScoreHeader* h = context.GetScore();
  Rect r;
  const Rect16* staff = h ? GetStaffRect(h, row) : nullptr;
  if (staff) staff->ToRect(&r);

  const StaffList* list = h ? GetStaffList(h, row) : nullptr;
  const StaveTemplateTable* templates = h ? GetStaveTemplates(h) : nullptr;
  const int index = h ? GetStaffIndex(h, row) : -1;
  // The entry of the staff, when the list holds one for its index.
  const StaffListEntry* entry = list && index >= 0 && index < list->Count() ? &list->m_aEntry[index] : nullptr;
  int lines = kDefaultStaffLines, symSpacing = 0;
  if (entry && templates && entry->m_nTemplate < templates->Count()) {
    const StaveTemplate& t = templates->m_aTemplate[entry->m_nTemplate];
    lines = t.m_nLines;
    symSpacing = t.m_nThird;
  }
  if (entry) g->m_bEntryFlag = entry->m_bKind != 0;
  g->m_nLines = lines;
  g->m_nSpaces = lines - 1 > 1 ? lines - 1 : 1;
  g->m_bEditStaff = h && IsSameStaff(h, row, kEditRow);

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

}  // namespace vuvoze
