#pragma once
// Small computations for the staff drawing, the score view and the score document: the
// height of the graphical-controller bands drawn with a staff, a redraw-area record and a
// pixel-to-inch conversion.
//
// The band settings are two bytes of the VEZView settings block (176 bytes; the caller passes
// the block in use): byte 104, whose high nibble is the band layout (0x1 or 0x2), and byte 105,
// two 4-bit band factors in eighths of the staff height (the low nibble for layout 0x1, the
// high nibble for layout 0x2).

#include <cstdint>

#include "platform/core/geometry.h"

namespace vuvoze {

// (staffHeight x f + 4) / 8 with the factor f of the band layout; 0 for any other layout.
int GetControllerBandHeight(int staffHeight, const uint8_t* viewSettings);
// The staff's share of a height that includes its bands: 4 x total / (f + 4); the total
// itself when f is 0.
int GetStaffHeightInBand(int total, const uint8_t* viewSettings);
// The same from the two band bytes themselves (byte 104 and byte 105 of the block), for
// callers that took them out of the block once (drawing reads its settings once a paint).
int GetControllerBandHeight(int staffHeight, uint8_t bandLayout, uint8_t bandFactors);
int GetStaffHeightInBand(int total, uint8_t bandLayout, uint8_t bandFactors);

// A rectangle to redraw with two values its creator keeps beside it; the rectangle starts
// empty.
struct RedrawRect {
  RedrawRect(int32_t first, int32_t second) : m_nFirst(first), m_nSecond(second) {}
  Rect m_rc;
  int32_t m_nFirst;
  int32_t m_nSecond;
};

// A length in pixels at a resolution (pixels per inch) in inches.
double PixelsToInches(double pixels, double resolution);

}  // namespace vuvoze
