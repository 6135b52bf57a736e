#pragma once
// Rectangle arithmetic of the symbol recognition: page pixels, right and bottom exclusive, a
// rectangle empty when right <= left or bottom <= top.

#include <algorithm>

#include "platform/core/geometry.h"
#include "store/rect16.h"

namespace vuvoze {

// The union; an empty operand counts as none (the union of an empty rectangle with r is r).
inline Rect UnionRect(const Rect& a, const Rect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The start of a union that yields the other operand: left/right and top/bottom of r swapped.
inline Rect InvertedRect(const Rect& r) { return {r.right, r.bottom, r.left, r.top}; }

// The two rectangles share an area (right and bottom exclusive).
inline bool RectsIntersect(const Rect& a, const Rect& b) {
  return !a.IsEmpty() && !b.IsEmpty() && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The two rectangles touch or overlap, edges counted as inside.
inline bool RectsMeet(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

inline Rect ToRect(const Rect16& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace vuvoze
