#pragma once
// Rect16: the 16-bit rectangle of symbol records, staff blocks and systems, and the plain
// functions on it.
//
// A Rect16 is stored inside fixed byte layouts (symbol records, staff blocks), so it is a
// packed record of alignment 1: four signed 16-bit edges, left, top, right, bottom, with
// right and bottom exclusive. It is empty when right <= left or bottom <= top. Edges wrap
// to 16 bits when arithmetic leaves that range, as the stored values do.

#include <bit>
#include <cstdint>

#include "platform/core/geometry.h"
#include "store/store_units.h"

namespace vuvoze {

static_assert(std::endian::native == std::endian::little, "store layouts are little-endian");

// A point of two 16-bit values.
struct Point16 {
  int16_t x = 0;
  int16_t y = 0;
};

struct __attribute__((packed)) Rect16 {
  int16_t left;
  int16_t top;
  int16_t right;
  int16_t bottom;

  Rect16() = default;
  Rect16(int l, int t, int r, int b) { Set(l, t, r, b); }
  // Keeps the low 16 bits of each edge.
  explicit Rect16(const Rect& r) { Set(r.left, r.top, r.right, r.bottom); }

  Rect16& Set(int l, int t, int r, int b);
  // Widens each edge with its sign.
  void ToRect(Rect* out) const;
  // Left and top 0x7FFF, right and bottom -32768: the start value of a union.
  void SetEmpty();
  // Smaller left and top, larger right and bottom; no emptiness test.
  void Union(const Rect16& other);
  void UnionRect(const Rect& other);
  void Offset(int dx, int dy);
  // Swaps left with right and top with bottom where they are reversed.
  void Normalize();

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect16& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};
static_assert(sizeof(Rect16) == 8 && alignof(Rect16) == 1);

bool SetRect16(Rect16& r, int left, int top, int right, int bottom);  // always true
bool OffsetRect16(Rect16& r, int dx, int dy);                         // always true
bool IsRectEmpty16(const Rect16& r);
// left <= x < right and top <= y < bottom.
bool PtInRect16(const Rect16& r, Point16 pt);
// lo <= v < hi.
bool InRange16(int v, int lo, int hi);
// True when an end of either range [a0, a1) or [b0, b1) lies in the other.
bool RangesTouch16(int a0, int a1, int b0, int b1);
// Centres inner in outer when inner is no wider and no taller (size kept); false and inner
// unchanged otherwise.
bool CenterRect16(const Rect16& outer, Rect16& inner);
// Edge-inclusive touch test: b.left <= a.right, a.left <= b.right, b.top <= a.bottom,
// a.top <= b.bottom.
bool Rect16sTouch(const Rect16& a, const Rect16& b);
// False when either is empty; else RangesTouch16 of the horizontal ranges.
bool Rect16OverlapsX(const Rect16& a, const Rect16& b);
// False (out untouched) when either is empty; else out = the overlap, true when non-empty.
bool IntersectRect16(Rect16& out, const Rect16& a, const Rect16& b);
// False (out untouched) when either is empty; else out = the bounding rectangle, true.
bool UnionRect16(Rect16& out, const Rect16& a, const Rect16& b);
// False when in is empty; else out = in clipped to the page image (a score's, GetPageImage),
// true when out is non-empty. out and in may be the same rectangle.
bool ClipRect16ToImage(const PageImageHeader& page, Rect16& out, const Rect16& in);
// Widens by dx on each side and by dy at top and bottom, then clips to the page image; true
// when the clipping changed nothing.
bool InflateRect16(const PageImageHeader& page, Rect16& r, int dx, int dy);

}  // namespace vuvoze
