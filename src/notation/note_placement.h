#pragma once
// Where note heads and stem lines lie: the rectangles and reference points of heads next to
// their stem line, in logical staff coordinates, from the plain values a note and a stem
// hold (store/note_heads.h reads them from the records).

#include <cstdint>

#include "notation/staff_geometry.h"
#include "notation/symbol_extents.h"
#include "notation/symbol_tables.h"
#include "platform/core/geometry.h"

namespace vuvoze {

constexpr uint8_t kHeadLeftOfStemLine = 0x40;    // placement byte: head drawn left of the line
constexpr uint8_t kHeadRightOfStemLine = 0x80;   // placement byte: head right of the line
constexpr uint8_t kStemFlagRightOfHeads = 0x08;  // stem flags: the stem stands right of its heads

// The head rectangle of a note at `step` with placement byte `placement`: the caller presets
// r->left to the stem line x. With (w, h) the head symbol's logical size, top = StepToY(step,
// 0) - (h >> 1), bottom = top + h; the head lies right of the line (right = x + w), or left of
// it (left = x - w, right = x) with placement 0x40.
inline void CalcHeadRect(int step, uint8_t placement, int headSymbol, Rect* r, const CStaffGeometry& geometry) {
  CSymbolExtents extents;
  extents.Attach(&geometry);
  Size size = extents.GetSize(headSymbol);
  int x = r->left;
  r->top = geometry.StepToY(step, 0) - (size.cy >> 1);
  r->bottom = r->top + size.cy;
  if (placement & kHeadLeftOfStemLine) {
    r->left = x - size.cx;
    r->right = x;
  } else {
    r->right = x + size.cx;
  }
}

// The reference point of a head: with hw the black head's logical width, x = stemX (the stem
// record's left + anchor), + hw when the stem stands right of its heads, - hw / 2 (arithmetic
// shift), + the line spacing when the head lies right of the stem line; y = StepToY(step, 0).
inline Point CalcHeadPoint(int step, uint8_t placement, int stemX, uint8_t stemFlags, const CStaffGeometry& geometry) {
  int hw = (GetSymbolExtentWidth(kGlyphBlackHead) * geometry.m_nLogHeight + 50) / 100;
  int x = stemX;
  if (stemFlags & kStemFlagRightOfHeads) x += hw;
  x -= hw >> 1;
  if (placement & kHeadRightOfStemLine) x += geometry.m_nLogSpacing;
  return {x, geometry.StepToY(step, 0)};
}

// x + headWidth when the stem stands right of its heads, else x.
constexpr int StemLineX(uint8_t stemFlags, int x, int headWidth) {
  return stemFlags & kStemFlagRightOfHeads ? x + headWidth : x;
}

}  // namespace vuvoze
