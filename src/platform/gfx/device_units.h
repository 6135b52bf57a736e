#pragma once
// Qt-free value types that layout shares with drawing: the zoom ratio between logical page
// units and device units, a size and a stored colour. Header-only, so that engines that only lay out (the
// store among them) can use them without linking the drawing layer.

#include <cstdint>

#include "platform/core/geometry.h"

namespace vuvoze {

// A colour as the settings store it: 0x00BBGGRR, red in the low byte.
using ColorRef = uint32_t;

// A width and a height (device or page units).
struct Size {
  int cx = 0;
  int cy = 0;
};

// An integer ratio numerator/denominator (neither 0). Scale(v) = (v * num + den / 2) / den
// in 32-bit integers, the division truncating toward zero (so 1/2 of -3 is -1).
class CZoomRatio {
 public:
  CZoomRatio(int32_t numerator = 1, int32_t denominator = 1) : m_num(numerator), m_den(denominator) {}
  int32_t Numerator() const { return m_num; }
  int32_t Denominator() const { return m_den; }
  int32_t Scale(int32_t v) const { return Ratio(v, m_num, m_den); }
  int32_t Unscale(int32_t v) const { return Ratio(v, m_den, m_num); }
  Point ScalePoint(Point p) const { return {Scale(p.x), Scale(p.y)}; }
  Point UnscalePoint(Point p) const { return {Unscale(p.x), Unscale(p.y)}; }
  // Left and top are scaled as values; width and height separately, then added back, so a
  // rectangle keeps its rounded size.
  Rect& ScaleRect(Rect& r) const { return ScaleRectBy(r, m_num, m_den); }
  Rect& UnscaleRect(Rect& r) const { return ScaleRectBy(r, m_den, m_num); }

 private:
  // (v * mul + div / 2) / div in 32-bit arithmetic that wraps like the stored values, the
  // half an arithmetic shift.
  static int32_t Ratio(int32_t v, int32_t mul, int32_t div) {
    int32_t product = int32_t(uint32_t(v) * uint32_t(mul));
    return int32_t(uint32_t(product) + uint32_t(div >> 1)) / div;
  }
  static Rect& ScaleRectBy(Rect& r, int32_t mul, int32_t div) {
    int32_t w = Ratio(r.right - r.left, mul, div), h = Ratio(r.bottom - r.top, mul, div);
    r.left = Ratio(r.left, mul, div);
    r.top = Ratio(r.top, mul, div);
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
  }

  int32_t m_num;
  int32_t m_den;
};

}  // namespace vuvoze
