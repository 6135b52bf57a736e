/*
 * Does rectangle arithmetic on 16-bit edges: operands widen to int, the result is worked out
 * there, and Set cuts each edge back to 16 bits as it stores it. IntersectRect16, UnionRect16 and
 * ClipRect16ToImage turn away empty input before they write. Set takes its arguments by value, so
 * their target may also be one of their inputs.
 */
#include "store/rect16.h"

#include <algorithm>

#include "store/store_units.h"

namespace vuvoze {
namespace {

// The extremes of the 16-bit range, so the first Union yields exactly the other rectangle,
// whatever its edges.
constexpr int16_t kEmptyLow = 0x7FFF;   // start value of left and top in a union
constexpr int16_t kEmptyHigh = -32768;  // start value of right and bottom in a union

// 40000 becomes -25536.
int16_t Low16(int v) { return static_cast<int16_t>(v); }

}  // namespace

Rect16& Rect16::Set(int l, int t, int r, int b) {
  left = Low16(l);
  top = Low16(t);
  right = Low16(r);
  bottom = Low16(b);
  return *this;
}

void Rect16::ToRect(Rect* out) const { *out = Rect{left, top, right, bottom}; }

void Rect16::SetEmpty() { Set(kEmptyLow, kEmptyLow, kEmptyHigh, kEmptyHigh); }

void Rect16::Union(const Rect16& o) {
  Set(std::min<int>(left, o.left), std::min<int>(top, o.top), std::max<int>(right, o.right),
      std::max<int>(bottom, o.bottom));
}

void Rect16::UnionRect(const Rect& o) {
  Set(std::min<int>(left, o.left), std::min<int>(top, o.top), std::max<int>(right, o.right),
      std::max<int>(bottom, o.bottom));
}

// Edges wrap one by one: moving left 100 and right 32760 by 10 gives 110 and -32766, which then
// reads as empty.
void Rect16::Offset(int dx, int dy) { Set(left + dx, top + dy, right + dx, bottom + dy); }

void Rect16::Normalize() {
  Set(std::min<int>(left, right), std::min<int>(top, bottom), std::max<int>(left, right), std::max<int>(top, bottom));
}

bool SetRect16(Rect16& r, int left, int top, int right, int bottom) {
  r.Set(left, top, right, bottom);
  return true;
}

bool OffsetRect16(Rect16& r, int dx, int dy) {
  r.Offset(dx, dy);
  return true;
}

bool IsRectEmpty16(const Rect16& r) { return r.right <= r.left || r.bottom <= r.top; }

bool PtInRect16(const Rect16& r, Point16 pt) {
  return InRange16(pt.x, r.left, r.right) && InRange16(pt.y, r.top, r.bottom);
}

bool InRange16(int v, int lo, int hi) { return lo <= v && v < hi; }

bool RangesTouch16(int a0, int a1, int b0, int b1) {
  // Exclusive ends are tested like points, so ranges that only meet count: for [0, 10) and [10,
  // 20) the last test finds 10 in the second range. [0, 10) and [11, 20) fail all four.
  return InRange16(b0, a0, a1) || InRange16(b1, a0, a1) || InRange16(a0, b0, b1) || InRange16(a1, b0, b1);
}

bool CenterRect16(const Rect16& outer, Rect16& inner) {
  int w = inner.Width();
  int h = inner.Height();
  if (w > outer.Width() || h > outer.Height()) return false;
  // The shift rounds down: width 50 in 0 to 101 gives left 25, leaving 25 before and 26 after.
  int left = (outer.left + outer.right - w) >> 1;
  int top = (outer.top + outer.bottom - h) >> 1;
  inner.Set(left, top, left + w, top + h);
  return true;
}

bool Rect16sTouch(const Rect16& a, const Rect16& b) {
  return b.left <= a.right && a.left <= b.right && b.top <= a.bottom && a.top <= b.bottom;
}

bool Rect16OverlapsX(const Rect16& a, const Rect16& b) {
  if (IsRectEmpty16(a) || IsRectEmpty16(b)) return false;
  return RangesTouch16(a.left, a.right, b.left, b.right);
}

bool IntersectRect16(Rect16& out, const Rect16& a, const Rect16& b) {
  if (IsRectEmpty16(a) || IsRectEmpty16(b)) return false;
  // Disjoint inputs still overwrite out: 0 to 10 and 20 to 30 give left 20 and right 10, which the
  // emptiness test below reports as false.
  out.Set(std::max<int>(a.left, b.left), std::max<int>(a.top, b.top), std::min<int>(a.right, b.right),
          std::min<int>(a.bottom, b.bottom));
  return !IsRectEmpty16(out);
}

bool UnionRect16(Rect16& out, const Rect16& a, const Rect16& b) {
  if (IsRectEmpty16(a) || IsRectEmpty16(b)) return false;
  out.Set(std::min<int>(a.left, b.left), std::min<int>(a.top, b.top), std::max<int>(a.right, b.right),
          std::max<int>(a.bottom, b.bottom));
  return true;
}

bool ClipRect16ToImage(const PageImageHeader& page, Rect16& out, const Rect16& in) {
  if (IsRectEmpty16(in)) return false;
  out.Set(std::max<int>(in.left, 0), std::max<int>(in.top, 0), std::min<int>(in.right, page.width),
          std::min<int>(in.bottom, page.height));
  return !IsRectEmpty16(out);
}

bool InflateRect16(const PageImageHeader& page, Rect16& r, int dx, int dy) {
  r.Set(r.left - dx, r.top - dy, r.right + dx, r.bottom + dy);
  // The widened edges are kept for the comparison; r itself stays clipped when the result is
  // false. A negative dx that shrinks r to nothing makes the clip leave it alone, so the result is
  // true.
  Rect16 before = r;
  ClipRect16ToImage(page, r, before);
  return r == before;
}

}  // namespace vuvoze
