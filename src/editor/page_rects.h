#pragma once
// The page rectangles the editing code hands back to the view as areas to redraw: a union
// that starts from nothing, moved and grown rectangles, and a record's 16-bit rectangle
// widened.

#include <algorithm>

#include "platform/core/geometry.h"
#include "store/rect16.h"

namespace vuvoze {

// The union of an area with r; an area still all zero (nothing gathered yet) gives r.
inline Rect Union(const Rect& area, const Rect& r) {
  if (area.left == 0 && area.top == 0 && area.right == 0 && area.bottom == 0) return r;
  return {std::min(area.left, r.left), std::min(area.top, r.top), std::max(area.right, r.right),
          std::max(area.bottom, r.bottom)};
}

inline Rect Offset(const Rect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

inline Rect Grow(const Rect& r, int dx, int dy) { return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy}; }
inline Rect Grow(const Rect& r, int d) { return Grow(r, d, d); }

inline Rect WidenedRect(const Rect16& r) {
  Rect out;
  r.ToRect(&out);
  return out;
}

}  // namespace vuvoze
