#pragma once
// Where note heads and stem lines lie: the rectangles and reference points of heads next to
// their stem, in logical staff coordinates. Header-only and Qt-free: chord insertion and stem
// layout in the store use them as the editor does.
//
// Record fields read (offsets from the record's start): a stem's left edge (+8) and anchor
// (+6), its flags byte (+18; 0x08 the stem stands on the right of its heads); a note's step
// (+9) and placement byte (+10; 0x40 the head is drawn left of the stem line, 0x80 it lies on
// the right-hand side of the stem line).

#include <cstdint>

#include "editor/staff_geometry.h"
#include "editor/symbol_metrics.h"
#include "editor/symbol_tables.h"
#include "platform/core/geometry.h"
#include "store/chord_cursors.h"
#include "store/staff_block.h"

namespace vuvoze {

constexpr int kNoteStepByte = 9;                // "not~": the step
constexpr uint8_t kHeadLeftOfStemLine = 0x40;   // placement byte: head drawn left of the line
constexpr uint8_t kHeadRightOfStemLine = 0x80;  // placement byte: head right of the line
constexpr uint8_t kStemRightOfHeads = kStemUp;  // stem flags: the stem stands right of its heads

// The head rectangle of a note: the caller presets r->left to the stem line x. With (w, h) the
// head symbol's logical size, top = StepToY(step, 0) - (h >> 1), bottom = top + h; the head
// lies right of the line (right = x + w), or left of it (left = x - w, right = x) when the note
// has placement 0x40.
inline void CalcNoteHeadRect(const SymbolRecord* note, int headSymbol, Rect* r, const CStaffGeometry& geometry) {
  CSymbolMetrics metrics;
  metrics.Attach(&geometry);
  Size size = metrics.GetSize(headSymbol);
  int x = r->left;
  r->top = geometry.StepToY(RecU8(note, kNoteStepByte), 0) - (size.cy >> 1);
  r->bottom = r->top + size.cy;
  if (RecU8(note, kNoteSideOffset) & kHeadLeftOfStemLine) {
    r->left = x - size.cx;
    r->right = x;
  } else {
    r->right = x + size.cx;
  }
}

// The reference point of a note's head: with hw the black head's logical width, x = stem left
// + stem anchor, + hw when the stem stands right of its heads, - hw / 2 (arithmetic shift),
// + the line spacing when the head lies right of the stem line; y = StepToY(step, 0).
inline Point CalcNoteHeadPoint(const SymbolRecord* note, const SymbolRecord* stem, const CStaffGeometry& geometry) {
  int hw = (GetSymbolExtentWidth(kGlyphBlackHead) * geometry.m_nLogHeight + 50) / 100;
  int x = stem->m_rcBounds.left + stem->m_nAnchorOffset;
  if (RecU8(stem, kStemFlagsOffset) & kStemRightOfHeads) x += hw;
  x -= hw >> 1;
  if (RecU8(note, kNoteSideOffset) & kHeadRightOfStemLine) x += geometry.m_nLogSpacing;
  return {x, geometry.StepToY(RecU8(note, kNoteStepByte), 0)};
}

// x + headWidth when the stem stands right of its heads, else x.
inline int GetStemX(const SymbolRecord* stem, int x, int headWidth) {
  return RecU8(stem, kStemFlagsOffset) & kStemRightOfHeads ? x + headWidth : x;
}

// Stem left + anchor, through the geometry's zoom ratio when a geometry with one is given;
// then + headWidth when the stem stands right of its heads.
inline int GetStemRecordX(const SymbolRecord* stem, int headWidth, const CStaffGeometry* geometry) {
  int x = stem->m_rcBounds.left + stem->m_nAnchorOffset;
  if (geometry && geometry->m_pZoom) x = geometry->m_pZoom->Scale(x);
  return GetStemX(stem, x, headWidth);
}

}  // namespace vuvoze
