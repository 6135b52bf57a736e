/*
 * Places the brackets of tuplets and stacks those that crowd each other beside one staff.
 * LayoutTuplet derives a rectangle from the group's first and last stems, or from its beam, and
 * writes it into the tuplet record. LayoutRowTuplets has StackTuplets count each bracket's
 * neighbours and turn the counts into levels in the place byte, then lays out the brackets it
 * returns with those levels. The counting reads the rectangles already stored in the records, so
 * its result depends on the layout before it.
 */
#include "editor/tuplet_layout.h"

#include <algorithm>
#include <utility>

#include "editor/beam_layout.h"
#include "editor/record_ops.h"
#include "notation/symbol_extents.h"
#include "store/chord_cursors.h"
#include "store/note_heads.h"
#include "store/staff_frame.h"
#include "store/staff_scanners.h"
#include "store/store_context.h"
#include "store/symbol_cursor.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

// The highest byte used here is 29, so a record of this length can be read and written without
// running past its end.
constexpr int kTupletRecordBytes = 30;
constexpr int kTupletHeightsByte = 20;  // two signed 16-bit heights where the user placed the ends
constexpr int kTupletPlaceByte = 29;
constexpr uint8_t kTupletBelow = 0x80;
constexpr uint8_t kTupletLevelBits = 0x7F;
constexpr int kHeadGlyph = 13;
constexpr int kSmallDigitGlyph = 78;  // the bracket's number
constexpr int kStackSpaces = 3;       // line spaces between two stacking levels
// Brackets are compared for stacking within this many staff heights beside the staff.
constexpr int kStackBandStaves = 7;
constexpr uint8_t kSlopeFalling = 0x10, kSlopeRising = 0x20;
constexpr uint8_t kSlopeBits = 0xF0;

SymbolRecord* RecordAt(CStoreContext& context, int row, int offset) {
  return offset < 0 ? nullptr : CSymbolCursor(&context, row, offset).GetRecord();
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The offsets of the row's "tupl" records in record order.
std::vector<int> RowTuplets(CStoreContext& context, int row) {
  std::vector<int> out;
  CSymbolCursor walk(&context, row, -1);
  for (int at = walk.Next(); at >= 0; at = walk.Next()) {
    const SymbolRecord* r = walk.GetRecord();
    if (!r || r->m_dwTag == kTagStaffEnd) break;
    if (r->m_dwTag == kTagTuplet && r->m_nLength >= kTupletRecordBytes) out.push_back(at);
  }
  return out;
}

}  // namespace

// Returns the tuplet's offset, or -1 with the record unchanged, since its one write is the last
// step.
int LayoutTuplet(CStoreContext& context, int tuplet, int row) {
  if (tuplet < 0) return -1;
  context.GetScore();  // makes the context's store current
  SymbolRecord* t = RecordAt(context, row, tuplet);
  if (!t || t->m_dwTag != kTagTuplet || t->m_nLength < kTupletRecordBytes) return -1;
  CStaffGeometry g;
  if (!FillStaffGeometry(context, row, &g, nullptr)) return -1;
  CSymbolExtents extents;
  extents.Attach(&g);
  const int H = g.m_nLogHeight, ls = g.m_nLogSpacing;
  const int W = extents.GetWidth(kHeadGlyph, 0), E = extents.GetHeight(kSmallDigitGlyph, 0);

  const int column = CStaffScanner(&context, row).LastChordBefore(tuplet);
  const SymbolRecord* col = RecordAt(context, row, column);
  if (!col || col->m_dwTag != kTagChordColumn) return -1;
  CBeamWalker walker(&context, row, column, tuplet);
  const int firstStem = walker.First(kTagChordColumn);
  if (firstStem < 0) return -1;
  int lastStem = firstStem;
  for (int s = walker.Next(); s >= 0; s = walker.Next()) lastStem = s;
  const SymbolRecord* first = RecordAt(context, row, firstStem);
  const SymbolRecord* last = RecordAt(context, row, lastStem);
  if (!first || !last) return -1;
  const bool firstUp = RecU8(first, kStemFlagsOffset) & kStemUp;
  const bool firstDown = RecU8(first, kStemFlagsOffset) & kStemDown;
  const bool lastDown = RecU8(last, kStemFlagsOffset) & kStemDown;
  const int x1 = GetStemRecordX(first, W, nullptr), x2 = GetStemRecordX(last, W, nullptr);
  // An up stem stands right of its head and a down stem left of it, hence the corrections by the
  // head's width. With W 12, a first up stem at 100 starts the bracket at 88; a last down stem at
  // 200 ends it at 212, another at 206.
  const int xs = firstUp ? x1 - W : x1;
  const int xe = x2 + W / 2 + (lastDown ? W / 2 : 0);

  const bool below = RecU8(t, kTupletPlaceByte) & kTupletBelow;
  const int end1 = below ? first->m_rcBounds.bottom : first->m_rcBounds.top;
  const int end2 = below ? last->m_rcBounds.bottom : last->m_rcBounds.top;
  // The bracket follows the group's beam when it has one, moved to clear the stem ends on its
  // side; else the line between the two stem ends.
  int xa = x1, ya = end1, xb = x2, yb = end2;
  // y grows downward, so a smaller first end means a line falling to the right.
  uint8_t slope = end1 < end2 ? kSlopeFalling : end1 > end2 ? kSlopeRising : 0;
  const int beam = (RecU8(first, kStemFlagsOffset) & kStemBeamed)
                       ? CStemCursor(&context, row, firstStem).FindGroupRecord(kTagBeam, false, true)
                       : -1;
  if (const SymbolRecord* b = RecordAt(context, row, beam); b && b->m_dwTag == kTagBeam) {
    const BeamLine line = RecordedBeamLine(b, firstDown, BeamMeasures::ForStaff(H, false));
    // One shift for both ends keeps the beam's slant.
    const int shift = std::max(end1 - line.y1, end2 - line.y2);
    xa = line.x1;
    xb = line.x2;
    ya = line.y1 + shift;
    yb = line.y2 + shift;
    slope = RecU8(b, kSpannerStyleByte) & kSlopeBits;
  }
  const int ys = InterpolateY(xa, ya, xb, yb, xs);
  const int ye = InterpolateY(xa, ys, xb, yb, xe);
  Rect r{std::min(xs, xe), std::min(ys, ye), std::max(xs, xe), std::max(ys, ye)};

  // Room for the number on the far side of the line, and clear of the staff.
  auto moveDown = [&r](int dy) {
    r.top += dy;
    r.bottom += dy;
  };
  const int level = RecU8(t, kTupletPlaceByte) & kTupletLevelBits;
  if (below) {
    moveDown(H / 3);
    r.bottom += ls / 2 + E;
    r.top -= ls;
    // The staff spans 0 to H. With H 40 and ls 10, a top of 35 moves by 10 to 45, half a space
    // below the staff; level 2 then adds 60.
    if (r.top < H) moveDown(H + ls / 2 - r.top);
    moveDown(kStackSpaces * ls * level);
  } else {
    moveDown(-(H / 2));
    r.top -= ls / 2 + E;
    r.bottom += ls;
    if (r.bottom > 0) moveDown(-ls / 2 - r.bottom);
    moveDown(-kStackSpaces * ls * level);
  }

  const int a = RecI16(t, kTupletHeightsByte), b = RecI16(t, kTupletHeightsByte + 2);
  if (a != 0 || b != 0) {
    // Two zeros mean that no heights were set, so -1 stands for a real height of 0. Set heights
    // replace the vertical result, its level shift included.
    const int ya2 = a == -1 ? 0 : a, yb2 = b == -1 ? 0 : b;
    r.top = std::min(ya2, yb2) - (below ? ls : H);
    r.bottom = std::max(ya2, yb2) + (below ? H : ls);
  }
  // The rectangle can't tell which end is higher, so the slope is passed along with it.
  SetSpannerRect(t, r, slope);
  return tuplet;
}

int CountTupletOverlaps(CStoreContext& context, int row, int tuplet) {
  SymbolRecord* t = RecordAt(context, row, tuplet);
  CStaffGeometry g;
  if (!t || t->m_dwTag != kTagTuplet || t->m_nLength < kTupletRecordBytes ||
      !FillStaffGeometry(context, row, &g, nullptr))
    return -1;
  Rect own;
  t->m_rcBounds.ToRect(&own);
  const int h = g.m_nLogHeight;
  // The band lies on the bracket's own side and spans its width: with h 40, from 40 to 320 below
  // or from -280 to 0 above.
  const Rect area = own.top > 0 ? Rect{own.left, h, own.right, (kStackBandStaves + 1) * h}
                                : Rect{own.left, -kStackBandStaves * h, own.right, 0};
  // For a bracket from 100 to 200, a neighbour from 120 to 180 counts and one from 90 to 210
  // doesn't, so the inner of two gets the lower count and the lower level.
  int count = 0;
  bool near = false;
  for (int other : RowTuplets(context, row)) {
    if (other == tuplet) continue;
    Rect r;
    RecordAt(context, row, other)->m_rcBounds.ToRect(&r);
    if (!Overlap(r, area)) continue;
    // Kept apart from the count: a bracket with enclosing neighbours alone returns 0 and is still
    // stacked, while one without neighbours returns -1 and drops out.
    near = true;
    // A bracket that reaches over both ends of this one encloses it and does not count.
    if (r.left > own.left || r.right < own.right) ++count;
  }
  t = RecordAt(context, row, tuplet);
  // The cap at 127 keeps a large count out of the side bit. StackTuplets replaces this count by a
  // level for brackets with neighbours.
  SetRecU8(t, kTupletPlaceByte,
           uint8_t((RecU8(t, kTupletPlaceByte) & kTupletBelow) | std::min<int>(count, kTupletLevelBits)));
  return near ? count : -1;
}

std::vector<int> StackTuplets(CStoreContext& context, int row) {
  std::vector<std::pair<int, int>> counted;  // (count, offset) of the brackets near others
  for (int at : RowTuplets(context, row))
    if (const int count = CountTupletOverlaps(context, row, at); count >= 0) counted.push_back({count, at});
  std::stable_sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int> out;
  int level = 0;
  for (size_t i = 0; i < counted.size(); ++i) {
    // Equal counts share a level and gaps close up, over the whole row: counts 1, 3, 3, 7 become
    // levels 0, 1, 1, 2.
    if (i > 0 && counted[i].first != counted[i - 1].first) ++level;
    SymbolRecord* t = RecordAt(context, row, counted[i].second);
    SetRecU8(t, kTupletPlaceByte,
             uint8_t((RecU8(t, kTupletPlaceByte) & kTupletBelow) | std::min<int>(level, kTupletLevelBits)));
    out.push_back(counted[i].second);
  }
  return out;
}

int LayoutRowTuplets(CStoreContext& context, int row) {
  // All levels are written before the first layout, which reads them from the place byte. Brackets
  // without neighbours aren't in the list and keep their rectangles.
  const std::vector<int> stacked = StackTuplets(context, row);
  for (int at : stacked) LayoutTuplet(context, at, row);
  return int(stacked.size());
}

}  // namespace vuvoze
