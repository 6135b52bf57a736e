#pragma once
// Note-head placement read from the records (notation/note_placement.h holds the arithmetic).
//
// Record fields read (offsets from the record's start): a stem's left edge (+8) and anchor
// (+6), its flags byte (+18; 0x08 the stem stands on the right of its heads); a note's step
// (+9) and placement byte (+10; 0x40 the head is drawn left of the stem line, 0x80 it lies on
// the right-hand side of the stem line).

#include <cstdint>

#include "notation/note_placement.h"
#include "notation/staff_geometry.h"
#include "platform/core/geometry.h"
#include "store/chord_cursors.h"
#include "store/staff_block.h"

namespace vuvoze {

constexpr int kNoteStepByte = 9;                // "not~": the step
constexpr uint8_t kStemRightOfHeads = kStemUp;  // stem flags: the stem stands right of its heads
static_assert(kStemRightOfHeads == kStemFlagRightOfHeads);

// The head rectangle of a note (CalcHeadRect on its step and placement byte); r->left preset
// to the stem line x.
inline void CalcNoteHeadRect(const SymbolRecord* note, int headSymbol, Rect* r, const CStaffGeometry& geometry) {
  CalcHeadRect(RecU8(note, kNoteStepByte), RecU8(note, kNoteSideOffset), headSymbol, r, geometry);
}

// The reference point of a note's head beside its stem (CalcHeadPoint).
inline Point CalcNoteHeadPoint(const SymbolRecord* note, const SymbolRecord* stem, const CStaffGeometry& geometry) {
  return CalcHeadPoint(RecU8(note, kNoteStepByte), RecU8(note, kNoteSideOffset),
                       stem->m_rcBounds.left + stem->m_nAnchorOffset, RecU8(stem, kStemFlagsOffset), geometry);
}

// x + headWidth when the stem stands right of its heads, else x.
inline int GetStemX(const SymbolRecord* stem, int x, int headWidth) {
  return StemLineX(RecU8(stem, kStemFlagsOffset), x, headWidth);
}

// Stem left + anchor, through the geometry's zoom ratio when a geometry with one is given;
// then + headWidth when the stem stands right of its heads.
inline int GetStemRecordX(const SymbolRecord* stem, int headWidth, const CStaffGeometry* geometry) {
  int x = stem->m_rcBounds.left + stem->m_nAnchorOffset;
  if (geometry && geometry->m_pZoom) x = geometry->m_pZoom->Scale(x);
  return GetStemX(stem, x, headWidth);
}

}  // namespace vuvoze
