#pragma once
// Symbol sizes at the scale of one staff: a symbol's extents (percent of the staff height)
// scaled to the logical or device height of a staff geometry. Built on the stack next to its
// geometry (Attach); owns nothing.

#include "notation/staff_geometry.h"
#include "notation/symbol_tables.h"
#include "platform/gfx/device_units.h"

namespace vuvoze {

class CSymbolExtents {
 public:
  // Binds to the geometry and returns it.
  const CStaffGeometry* Attach(const CStaffGeometry* geometry) {
    m_pGeometry = geometry;
    return geometry;
  }
  const CStaffGeometry* Geometry() const { return m_pGeometry; }

  // The extent of the symbol scaled by the logical (index 0) or device staff height:
  // (extent * height + 50) / 100. 0 for an invalid symbol number.
  int GetWidth(int symbol, int index) const { return Scale(GetSymbolExtentWidth(symbol), index); }
  int GetHeight(int symbol, int index) const { return Scale(GetSymbolExtentHeight(symbol), index); }
  // Both, with the logical height.
  Size GetSize(int symbol) const { return {GetWidth(symbol, 0), GetHeight(symbol, 0)}; }

 protected:
  int Scale(int extent, int index) const {
    int height = index ? m_pGeometry->m_nDevHeight : m_pGeometry->m_nLogHeight;
    return (extent * height + 50) / 100;
  }

  const CStaffGeometry* m_pGeometry = nullptr;
};

}  // namespace vuvoze
