#pragma once
// CStaffGeometry: the frame of one staff in which the editor places, measures, hit-tests and
// draws symbols: where the staff lies on the page, its line spacing and thickness unit, and
// the same values in device units of a view's zoom.
//
// Units. Page (logical) units are the store's 16-bit coordinates; device units are page units
// after a CZoomRatio. Drawing takes staff-relative device coordinates, measured from the
// staff's device origin (m_nDevLeft, m_nDevTop), and adds the origin itself. Where a member
// takes an index, 0 selects the logical and any other value the device quantity.
//
// Staff steps. A vertical position is a step in half line spaces: 136 is the top line of the
// staff, each step down subtracts one, so a five-line staff has its lines on 136, 134, ...,
// 128; steps outside are ledger positions. Note records keep their step in one byte.
//
// The arithmetic members and FillStaffGeometry are inline and Qt-free, so the store's layout
// code and the score context can use a geometry by including this header. The drawing
// members (DrawLine ... DrawLedgerLine) live in the editor library.
//
// A geometry lives on the stack of one layout, hit-test or drawing call; it is valid only
// for the zoom ratio it was made with (none for layout, the view's for drawing).

#include <algorithm>
#include <cstdint>

#include "platform/core/geometry.h"
#include "platform/gfx/device_units.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"

namespace vuvoze {

class CDrawContext;

constexpr int kTopLineStep = 136;      // step of a five-line staff's top line
constexpr int kBottomLineStep = 128;   // and of its bottom line
constexpr int kUnitsPerStaff = 32;     // the thickness unit is one 32nd of the staff
constexpr int kDefaultStaffLines = 5;  // a staff without a stave template

class CStaffGeometry {
 public:
  // All fields zero.
  CStaffGeometry() = default;

  // True when the geometry was made with a zoom ratio whose numerator and denominator differ.
  bool HasZoom() const { return m_pZoom && m_pZoom->Numerator() != m_pZoom->Denominator(); }

  // Offset below the staff top of a step: ((136 - step) * H + S) / (2 * S), H the logical
  // (index 0) or device height, S the number of spaces, truncating toward zero.
  int StepToY(int step, int index) const {
    int height = index ? m_nDevHeight : m_nLogHeight, spaces = m_nSpaces > 0 ? m_nSpaces : 1;
    return ((kTopLineStep - step) * height + spaces) / (2 * spaces);
  }

  // A vertical logical distance in device units: (v * device height + logical height / 2) /
  // logical height. A staff of no logical height has no such ratio: v then goes through the
  // zoom ratio alone (unchanged without one).
  int ScaleY(int v) const {
    if (m_nLogHeight == 0) return m_pZoom ? m_pZoom->Scale(v) : v;
    return (v * m_nDevHeight + m_nLogHeight / 2) / m_nLogHeight;
  }

  // x through the zoom ratio (unchanged without one), y as ScaleY.
  Point ScalePoint(int x, int y) const { return {m_pZoom ? m_pZoom->Scale(x) : x, ScaleY(y)}; }
  // The same for a point packed as x in the low and y in the high signed 16-bit half.
  Point ScalePackedPoint(uint32_t packed) const { return ScalePoint(int16_t(packed & 0xFFFF), int16_t(packed >> 16)); }
  // With HasZoom: left and right through the zoom ratio, top and bottom as ScaleY; otherwise
  // unchanged.
  Rect& ScaleRect(Rect& r) const {
    if (!HasZoom()) return r;
    r.left = m_pZoom->Scale(r.left);
    r.right = m_pZoom->Scale(r.right);
    r.top = ScaleY(r.top);
    r.bottom = ScaleY(r.bottom);
    return r;
  }

  // A device y of the page back in page units: (y - device top) * logical height / (4 *
  // device spacing) + logical top, truncating; the logical top when the spacing is 0.
  int DeviceToLogicalY(int y) const {
    if (m_nDevSpacing == 0) return m_nLogTop;
    return (y - m_nDevTop) * m_nLogHeight / (4 * m_nDevSpacing) + m_nLogTop;
  }

  // ---- drawing at staff-relative device points (editor library) ---------------------------
  // A line with the context's current pen; LineTo continues from the current position.
  void DrawLine(CDrawContext& dc, int x1, int y1, int x2, int y2) const;
  void LineTo(CDrawContext& dc, int x, int y) const;
  // The rectangle filled in the colour.
  void FillRect(CDrawContext& dc, const Rect& r, ColorRef colour) const;
  // The ledger line of an even step across a head rectangle: from half a spacing left of the
  // head to half a spacing right of it, its top at ((136 - step) >> 1) * spacing, one unit
  // thick, moved by (dx, dy); filled like FillRect.
  void DrawLedgerLine(CDrawContext& dc, int step, const Rect& head, ColorRef colour, int dx, int dy) const;

  int32_t m_nLogLeft = 0;  // staff rectangle's left edge, page units
  int32_t m_nLogTop = 0;   // its top edge
  int32_t m_nDevLeft = 0;  // the same in device units
  int32_t m_nDevTop = 0;
  int32_t m_nLogWidth = 0;   // right - left, page units
  int32_t m_nLogHeight = 0;  // bottom - top
  int32_t m_nDevWidth = 0;
  int32_t m_nDevHeight = 0;   // spaces x device spacing when zoomed, so steps fall on lines
  int32_t m_nLogSpacing = 0;  // line spacing
  int32_t m_nDevSpacing = 0;
  int32_t m_nLogUnit = 0;               // thickness unit, one 32nd of the staff
  int32_t m_nDevUnit = 0;               // at least 1 when zoomed
  const CZoomRatio* m_pZoom = nullptr;  // the ratio the device values were made with
  bool m_bEditStaff = false;            // the staff is the one the editing row (row 0) stands on
  bool m_bEntryFlag = false;            // the staff-list entry's first byte is set: the music font
                                        // follows the symbol spacing
  int32_t m_nLines = 0;                 // staff lines (5 without a stave template)
  int32_t m_nSpaces = 0;                // lines - 1, at least 1
  int32_t m_nLogSymSpacing = 0;         // symbol spacing: the template's spacing value, else the line
  int32_t m_nDevSymSpacing = 0;         // spacing
};

// The step of an offset dy below the top of a staff of height H: with u = (H + 4) / 8 (1 when
// that is 0) and d = H - dy, 128 + (d + u/2) / u for d > 0, 128 + (d - u/2) / u for d < 0 and
// 128 for d = 0: rounded to the nearest step, halves away from the bottom line.
inline int YToStep(int height, int dy) {
  int u = (height + 4) / 8;
  if (u == 0) u = 1;
  int d = height - dy;
  if (d > 0) return kBottomLineStep + (d + u / 2) / u;
  if (d < 0) return kBottomLineStep + (d - u / 2) / u;
  return kBottomLineStep;
}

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
