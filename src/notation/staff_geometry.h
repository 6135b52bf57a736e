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
// Plain arithmetic, header-only and free of Qt and of the store: the store, the score context
// and the editor share it. A geometry is filled from a cursor row by FillStaffGeometry
// (store/staff_frame.h); drawing at staff-relative points is the editor's
// (editor/staff_drawing.h).
//
// A geometry lives on the stack of one layout, hit-test or drawing call; it is valid only
// for the zoom ratio it was made with (none for layout, the view's for drawing).

#include <algorithm>
#include <cstdint>

#include "platform/core/geometry.h"
#include "platform/gfx/device_units.h"

namespace vuvoze {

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

}  // namespace vuvoze
