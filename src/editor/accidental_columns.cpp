/*
 * Turns the accidental boxes of one chord into columns that stand clear of each other. The order
 * of the vector decides the result, because a box yields only to those before it, so an exchange
 * of boxes has to come before the arranging. Finish runs the steps in that order, then stores in
 * each note how far its accidental lies from the stem and returns the area covered.
 */
#include "editor/accidental_columns.h"

#include <algorithm>
#include <utility>

#include "store/staff_block.h"

namespace vuvoze {

namespace {

constexpr int kAccidentalOffsetByte = 16;  // "not~": the heads' x minus the accidental's left

// Flat glyphs, normal and small.
constexpr int kFirstFlatGlyph = 35, kLastFlatGlyph = 38, kSmallFlatGlyph = 97, kSmallDoubleFlatGlyph = 98;

bool IsFlatGlyph(int glyph) {
  return (glyph >= kFirstFlatGlyph && glyph <= kLastFlatGlyph) || glyph == kSmallFlatGlyph ||
         glyph == kSmallDoubleFlatGlyph;
}

bool Intersects(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// With a head from 10 to 18 and q 20, the top is (28 - 20) >> 1 = 4, or -1 for a flat after the
// further 20 >> 2.
Rect AccidentalBoxBeside(const Rect& head, int glyph, int q, int v, int headsLeft, int unit, int spacing) {
  Rect box;
  box.top = (head.top + head.bottom - q) >> 1;
  if (IsFlatGlyph(glyph)) box.top -= q >> 2;
  box.right = headsLeft - unit;
  box.left = box.right - v - spacing / 6;
  box.bottom = box.top + q;
  return box;
}

void AccidentalColumns::ReorderThirds() {
  const size_t count = m_aBoxes.size();
  if (count <= 3) return;
  // The pairs (1,3), (4,6), ... share no index, so no box is exchanged twice.
  for (size_t k = 3; k < count; k += 3) std::swap(m_aBoxes[k - 2], m_aBoxes[k]);
}

void AccidentalColumns::Arrange(bool overlap) {
  for (size_t i = 1; i < m_aBoxes.size(); ++i) {
    Rect& box = m_aBoxes[i].box;
    // Every move takes the box's right edge strictly further left, so the restarts end.
    for (size_t j = 0; j < i; ++j) {
      const AccidentalBox& earlier = m_aBoxes[j];
      if (overlap && earlier.step == m_aBoxes[i].step && (earlier.code >> 2) == (m_aBoxes[i].code >> 2)) {
        const int dx = earlier.box.left - box.left;
        box.left += dx;
        box.right += dx;
        break;
      }
      if (Intersects(box, earlier.box)) {
        const int dx = earlier.box.left - box.right;
        box.left += dx;
        box.right += dx;
        // The loop's ++j wraps this to 0; a move can bring the box onto one it had already passed.
        j = size_t(-1);  // compare again from the first box
      }
    }
  }
}

Rect AccidentalColumns::Finish(uint8_t stackingRule, bool overlap) {
  if (stackingRule == kAccidentalStackingZigZag) ReorderThirds();
  Arrange(overlap);
  Rect all;
  bool first = true;
  for (const AccidentalBox& a : m_aBoxes) {
    if (first) {
      all = a.box;
      first = false;
    } else {
      all.left = std::min(all.left, a.box.left);
      all.top = std::min(all.top, a.box.top);
      all.right = std::max(all.right, a.box.right);
      all.bottom = std::max(all.bottom, a.box.bottom);
    }
    // A record too short to hold bytes 16 and 17 is left unwritten.
    if (a.note && a.note->m_nLength >= kAccidentalOffsetByte + 2)
      SetRecU16(a.note, kAccidentalOffsetByte, uint16_t(int16_t(a.stemX - a.box.left)));
  }
  return all;
}

}  // namespace vuvoze
