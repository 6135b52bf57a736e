// The slur tool ("Legato"): a slur over the chords of the dragged range (they are selected by
// the band while it is dragged), bent above when the range was dragged downwards and below
// when it was dragged upwards. Change puts a new slur in place of the one there, Delete by
// Group removes it, and Edit Shape writes a reshaped slur back. One undo step of the staff.

#include <cstring>
#include <limits>

#include "editor/curve_layout.h"
#include "editor/palette_state.h"
#include "editor/record_ops.h"
#include "editor/record_resort.h"
#include "editor/score_editor.h"
#include "editor/shape_edit.h"
#include "store/markings.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/symbol_kinds.h"
#include "store/undo_history.h"

namespace vuvoze {

namespace {

constexpr int kCurveId = 16;
constexpr int kCurveHeadBytes = 42;  // the part of a slur record its end record copies

// The "slu-" record with the slur's id after it on the row's staff; -1.
int FindSlurEnd(StaffBlock* block, int slur) {
  const SymbolRecord* s = RecordAt(block, slur);
  if (!s) return -1;
  const uint16_t id = RecU16(s, kCurveId);
  int end = -1;
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    if (at > slur && r->m_dwTag == kTagSlurEnd && RecU16(r, kCurveId) == id) end = at;
    return end < 0;
  });
  return end;
}

}  // namespace

int CScoreEditor::ApplySlurTool(int, Rect* rect, const CZoomRatio*) {
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  // The drag's direction decides the side: its first corner above its second bends it above.
  const int bend = rect->top < rect->bottom ? -1 : 1;
  const Rect range = NormalizedRect(*rect);
  const Rect16 band(range);
  ScoreHeader* h = GetScore();

  if (editMode == kModeInsert || editMode == kModeChange) {
    BeginUndo(kScopeStaff);
    const int made = editMode == kModeInsert ? InsertMarking(*this, band, SK_SLUR, 0, true, false, false)
                                             : ReplaceMarking(*this, band, SK_SLUR, 0, true);
    int result = kToolNothing;
    if (made >= 0) {
      const int begin = made & 0xFFFF, end = (made >> 16) & 0xFFFF;
      StaffBlock* block = GetStaffBlock(kEditRow);
      SymbolRecord* slur = RecordAt(block, begin);
      if (slur && slur->m_dwTag == kTagSlur) {
        slur->m_nAnchorOffset = 0;
        if (mode & kModeHiddenSymbols) slur->m_bFlags |= kRecordHidden;
        // The slur's width is that of the selected chords it spans; its height is where it was
        // dragged, beside the staff and clear of the notes, so the chords are looked for over
        // the slur's width at any height.
        Rect chords;
        slur->m_rcBounds.ToRect(&chords);
        chords.top = std::numeric_limits<int16_t>::min();
        chords.bottom = std::numeric_limits<int16_t>::max();
        if (ShapeSlur(*this, kEditRow, begin, end, chords, bend, nullptr, nullptr) < 0) {
          // A slur that cannot be shaped does not stay.
          DeleteMarking(h, Rect16(-1, -1, -1, int16_t(begin)), SK_SLUR, 0);
        } else {
          result = kToolChangedStaff;
        }
      }
    }
    EndUndo(result != kToolNothing);
    return result;
  }

  if (editMode == kModeDeleteGroup) {
    BeginUndo(kScopeStaff);
    const bool gone = DeleteMarking(h, band, SK_SLUR, 0) >= 0;
    EndUndo(gone);
    return gone ? kToolChangedStaff : kToolNothing;
  }

  if (editMode != kModeEditShape || m_nShapeItem < 0) return kToolNothing;
  BeginUndo(kScopeStaff);
  StaffBlock* block = GetStaffBlock(kEditRow);
  SymbolRecord* slur = RecordAt(block, m_nShapeItem);
  const int end = slur && slur->m_dwTag == kTagSlur ? FindSlurEnd(block, m_nShapeItem) : -1;
  if (end < 0) {
    if (slur) slur->m_rcBounds = m_rcShapeItem;
    EndUndo(false);
    return kToolNothing;
  }
  // The end record is the slur's copy but for its tag.
  SymbolRecord* tail = RecordAt(block, end);
  const uint8_t tailLength = tail->m_nLength;
  std::memcpy(tail, slur, std::min<int>(kCurveHeadBytes, std::min<int>(slur->m_nLength, tailLength)));
  tail->m_nLength = tailLength;
  tail->m_dwTag = kTagSlurEnd;
  slur->m_nAnchorOffset = int16_t(GetCurveStartX(*this, kEditRow, m_nShapeItem) - slur->m_rcBounds.left);
  tail->m_nAnchorOffset = int16_t(GetCurveEndX(*this, kEditRow, end) - tail->m_rcBounds.left);
  // Dragged across the staff's top line, the slur bends to the side it now lies on.
  const bool aboveNow = slur->m_rcBounds.top < 1, aboveBefore = m_rcShapeItem.top < 1;
  if (aboveNow != aboveBefore) {
    Rect chords;
    slur->m_rcBounds.ToRect(&chords);
    ShapeSlur(*this, kEditRow, m_nShapeItem, end, chords, aboveNow ? -1 : 1, nullptr, nullptr);
  } else {
    const uint16_t id = RecU16(slur, kCurveId);
    ResortRecord(*this, kEditRow, end, -1, true);
    // The slur's place may have moved with its end: found again by its id.
    int again = -1;
    WalkRecords(GetStaffBlock(kEditRow), 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag == kTagSlur && RecU16(r, kCurveId) == id) again = at;
      return again < 0;
    });
    if (again >= 0) ResortRecord(*this, kEditRow, again, -1, true);
  }
  EndUndo(true);
  return kToolChangedStaff;
}

}  // namespace vuvoze
