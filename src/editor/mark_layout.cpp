/*
 * Computes the rectangles of marks and writes them into their records in the store. A typical call
 * checks the record's tag and length through RecordOf, finds the glyph in a palette or lookup
 * table, and takes its size from the row's staff geometry. Trills and hairpins are then lifted
 * clear of the staff and its stems, so the stems must already have their rectangles. Vertical
 * positions count from the top staff line and grow downwards, which makes everything above the
 * staff negative.
 */
#include "editor/mark_layout.h"

#include <algorithm>
#include <vector>

#include "editor/palette_symbols.h"
#include "notation/symbol_extents.h"
#include "store/arpeggios.h"
#include "store/rect16.h"
#include "store/row_guards.h"
#include "store/staff_frame.h"
#include "store/staff_scanners.h"
#include "store/store_context.h"
#include "store/symbol_cursor.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

constexpr int kSubtypeByte = 16;
constexpr int kTrillKindByte = 18;
constexpr int kLineSubtypeByte = 20;
// "sf" and "sfz" belong to a stem.
constexpr int kDynamicSf = 11, kDynamicSfz = 12;
// A stem's dynamic keeps at least this many line spaces below the top line.
constexpr int kBelowStaffSpaces = 5;
// Guitar chord frames and line marks, in line spaces.
constexpr int kChordFrameLead = 3, kChordFrameWidth = 7, kChordFrameTop = 8;
constexpr int kLineBelowTop = 7, kLineBelowBottom = 9, kLineAboveTop = 5, kLineAboveBottom = 3;

// The record at `offset` of the row's staff when its tag is `tag` and it holds byte `needs`.
SymbolRecord* RecordOf(CStoreContext& context, int row, int offset, uint32_t tag, int needs) {
  // `needs` is a byte index, so the length must exceed it for that byte to lie inside the record.
  if (offset < 0) return nullptr;
  SymbolRecord* r = CSymbolCursor(&context, row, offset).GetRecord();
  return r && r->m_dwTag == tag && r->m_nLength > needs ? r : nullptr;
}

// The comparisons are strict: rectangles that share just an edge do not meet, so a mark set
// exactly against a stem is not moved again.
bool Meets(const Rect16& a, const Rect16& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The rectangles of the row's stems, in record order.
std::vector<Rect16> StemRects(CStoreContext& context, int row) {
  std::vector<Rect16> rects;
  CStaffScanner scan(&context, row);
  for (int at = scan.FindNext(0, kTagStem); at > 0; at = scan.FindNext(at, kTagStem))
    rects.push_back(CSymbolCursor(&context, row, at).GetRecord()->m_rcBounds);
  return rects;
}

// Lifts a mark over the staff: its bottom at least a line space above the top line, and a
// line space above every stem it meets, in record order.
void LiftAboveStaffAndStems(CStoreContext& context, int row, int ls, Rect16* r) {
  // With ls = 8 and a bottom of 4 the shift is -12, which puts the bottom at -8.
  if (r->bottom > -ls) r->Offset(0, -ls - r->bottom);
  // Meeting implies that the stem's top lies above the mark's bottom, so this shift goes upwards.
  // Later stems are tested against the mark as already lifted.
  for (const Rect16& stem : StemRects(context, row))
    if (Meets(stem, *r)) r->Offset(0, stem.top - ls - r->bottom);
}

// The record keeps its left and top edges and takes the symbol's size.
int SizeToSymbol(CStoreContext& context, int row, int offset, SymbolRecord* r, int symbol) {
  CStaffGeometry g;
  // Leaving before the first write keeps the record's old rectangle when the row has no geometry.
  if (!FillStaffGeometry(context, row, &g, nullptr)) return -1;
  CSymbolExtents extents;
  extents.Attach(&g);
  const Size size = extents.GetSize(symbol);
  r->m_rcBounds.right = int16_t(r->m_rcBounds.left + size.cx);
  r->m_rcBounds.bottom = int16_t(r->m_rcBounds.top + size.cy);
  return offset;
}

}  // namespace

int LayoutRepeatMark(CStoreContext& context, int row, int offset) {
  context.GetScore();
  SymbolRecord* r = RecordOf(context, row, offset, kTagRepeatMark, kSubtypeByte);
  const PaletteSymbol* s = r ? FindInTable(g_RepeatSymbols, kTagRepeatMark, RecU8(r, kSubtypeByte)) : nullptr;
  return s ? SizeToSymbol(context, row, offset, r, s->symbol) : -1;
}

int LayoutTempoWord(CStoreContext& context, int row, int offset) {
  context.GetScore();
  SymbolRecord* r = RecordOf(context, row, offset, kTagTempoWord, kSubtypeByte);
  if (!r) return -1;
  const int code = RecU8(r, kSubtypeByte);
  const auto& codes = lookup_data::kTempoCodes;
  // Unknown codes have to stop here, because the symbol looked up below is used without a further
  // check.
  if (std::find(std::begin(codes), std::end(codes), code) == std::end(codes)) return -1;
  int32_t symbol[kMaxLookupColumns] = {};
  LookupSymbolColumn(code, TempoTextLookup, symbol);
  return SizeToSymbol(context, row, offset, r, symbol[0]);
}

int LayoutDynamic(CStoreContext& context, int row, int offset) {
  context.GetScore();
  SymbolRecord* r = RecordOf(context, row, offset, kTagDynamic, kSubtypeByte);
  const int subtype = r ? RecU8(r, kSubtypeByte) : 0;
  const PaletteSymbol* s = r ? FindInTable(g_DynamicSymbols, kTagDynamic, subtype) : nullptr;
  // This also proves that the row has geometry, which is why the second FillStaffGeometry below
  // goes unchecked.
  if (!s || SizeToSymbol(context, row, offset, r, s->symbol) < 0) return -1;
  if (subtype != kDynamicSf && subtype != kDynamicSfz) return offset;
  CStaffGeometry g;
  FillStaffGeometry(context, row, &g, nullptr);
  const int ls = g.m_nLogSpacing;
  // The moves are made on a copy, and the record gets the result once, after the loop; if no stem
  // is met it gets back the same rectangle.
  Rect16 box = r->m_rcBounds;
  for (const Rect16& stem : StemRects(context, row)) {
    if (!Meets(stem, box)) continue;
    // For a stem from 100 to 102 and a box from 90 to 106 the centres are 101 and 98, so the box
    // moves 3 to the right.
    box.Offset((stem.left + stem.right) / 2 - (box.left + box.right) / 2, 0);
    // The side follows from where the mark already is: a centre level with the stem's or lower
    // puts it underneath. With ls = 8 and a stem ending at 30, the top first becomes 38 and is
    // then pushed down to 40.
    if ((box.top + box.bottom) / 2 >= (stem.top + stem.bottom) / 2) {
      box.Offset(0, stem.bottom + ls - box.top);
      if (box.top < kBelowStaffSpaces * ls) box.Offset(0, kBelowStaffSpaces * ls - box.top);
    } else {
      box.Offset(0, stem.top - ls - box.bottom);
      if (box.bottom > -ls) box.Offset(0, -ls - box.bottom);
    }
    // The first stem met decides the place; the moved box is not compared with the stems after it.
    break;
  }
  r->m_rcBounds = box;
  return offset;
}

int LayoutGuitarChord(CStoreContext& context, int row, int offset, int x, bool final, bool staffRelative) {
  context.GetScore();
  CSymbolCursor chord(&context, row, offset);
  CStaffGeometry g;
  if (!RecordOf(context, row, offset, kTagGuitarChord, 0) || !FillStaffGeometry(context, row, &g, nullptr)) return -1;
  const int ls = g.m_nLogSpacing;
  if (!final) x -= kChordFrameLead * ls;
  if (!staffRelative) x -= g.m_nLogLeft;
  // With ls = 8, a staff left of 50 and a page click at x = 200, the left edge is 200 - 24 - 50 =
  // 126, giving the rectangle (126, -64, 182, -8).
  chord.SetRecordRect({x, -kChordFrameTop * ls, x + kChordFrameWidth * ls, -ls}, 0);
  return offset;
}

int LayoutArpeggio(CStoreContext& context, int row, int offset) {
  context.GetScore();
  if (offset < 0) return -1;
  CArpgCursor arpeggio(&context, row, offset);
  if (!arpeggio.GetRecordOf(arpeggio.GetTag(), arpeggio.GetRecordLength())) return -1;
  // Stays in scope until SetStyle has returned its result.
  CRecordPosition keep(&context, row, true);
  return arpeggio.SetStyle(-1);
}

int LayoutTrill(CStoreContext& context, int row, int begin, int continuation) {
  context.GetScore();
  SymbolRecord* r = RecordOf(context, row, begin, kTagTrill, kTrillKindByte);
  CStaffGeometry g;
  if (!r || !FillStaffGeometry(context, row, &g, nullptr)) return -1;
  CSymbolExtents extents;
  extents.Attach(&g);
  int32_t glyph[kMaxLookupColumns] = {};
  LookupSymbolColumn(RecU8(r, kTrillKindByte), TrillGlyphLookup, glyph);
  const Size size = extents.GetSize(glyph[0]);
  Rect16 box = r->m_rcBounds;
  // A 20 by 12 glyph entered at (100, -30) gets the box (90, -36, 110, -24). A box that has any
  // extent keeps its left and top and grows to the glyph's size where it is smaller, but never
  // shrinks.
  if (box.left == box.right && box.top == box.bottom) {
    // Entered as a point: the glyph's box centred on it.
    const int left = box.left - size.cx / 2, top = box.top - size.cy / 2;
    box = Rect16(left, top, left + size.cx, top + size.cy);
  } else {
    if (box.Width() < size.cx) box.right = int16_t(box.left + size.cx);
    if (box.Height() < size.cy) box.bottom = int16_t(box.top + size.cy);
  }
  // Must follow the sizing, since the lift works from the bottom edge.
  LiftAboveStaffAndStems(context, row, g.m_nLogSpacing, &box);
  r->m_rcBounds = box;
  // Zero or a negative offset means there is no continuation, and a record with another tag is
  // left untouched.
  if (SymbolRecord* c = continuation > 0 ? CSymbolCursor(&context, row, continuation).GetRecord() : nullptr;
      c && c->m_dwTag == kTagTrillEnd) {
    c->m_rcBounds = box;
    c->m_nAnchorOffset = r->m_nAnchorOffset;
  }
  return begin;
}

int PlaceHairpin(CStoreContext& context, int row, int begin, int end) {
  context.GetScore();
  if (begin < 0) return -1;
  SymbolRecord* r = CSymbolCursor(&context, row, begin).GetRecord();
  CStaffGeometry g;
  if (!r || !KindHasRect(GetKindOfTag(r)) || !FillStaffGeometry(context, row, &g, nullptr)) return -1;
  const int ls = g.m_nLogSpacing;
  Rect16 box = r->m_rcBounds;
  // The height is given before the lift so that the final bottom edge is the one cleared; ls = 8
  // gives 12.
  if (box.Height() == 0) box.bottom = int16_t(box.top + ls + ls / 2);
  LiftAboveStaffAndStems(context, row, ls, &box);
  r->m_rcBounds = box;
  if (SymbolRecord* e = end > 0 ? CSymbolCursor(&context, row, end).GetRecord() : nullptr) e->m_rcBounds = box;
  return begin;
}

int LayoutMark(CStoreContext& context, int row, uint32_t tag, int offset) {
  context.GetScore();
  SymbolRecord* r = RecordOf(context, row, offset, tag, kSubtypeByte);
  const PaletteSymbol* s = r ? FindInTable(g_MarkSymbols, tag, RecU8(r, kSubtypeByte)) : nullptr;
  if (!s || SizeToSymbol(context, row, offset, r, s->symbol) < 0) return -1;
  // The width is valid only after SizeToSymbol has set the right edge.
  r->m_nAnchorOffset = int16_t(r->m_rcBounds.Width() / 2);
  return offset;
}

int LayoutLineMark(CStoreContext& context, int row, int offset, const Rect& drawn) {
  context.GetScore();
  if (offset < 0) return -1;
  SymbolRecord* r = CSymbolCursor(&context, row, offset).GetRecord();
  CStaffGeometry g;
  // The subtype is 16 bits wide here, so its second byte must also lie inside the record.
  if (!r || r->m_nLength <= kLineSubtypeByte + 1 ||
      !FindInTable(g_LineSymbols, r->m_dwTag, RecU16(r, kLineSubtypeByte)) ||
      !FillStaffGeometry(context, row, &g, nullptr))
    return -1;
  const int ls = g.m_nLogSpacing;
  const bool below = drawn.bottom < drawn.top;
  // With ls = 8 a mark below the staff spans 56 to 72 and one above it -40 to -24.
  r->m_rcBounds.top = int16_t((below ? kLineBelowTop : -kLineAboveTop) * ls);
  r->m_rcBounds.bottom = int16_t((below ? kLineBelowBottom : -kLineAboveBottom) * ls);
  return offset;
}

}  // namespace vuvoze
