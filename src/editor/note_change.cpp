// A note moved by the mouse: the Change action on the current note of row 0, which moves
// to the pitch under the point (the release of a note dragged with Shift held, or a click
// with Shift held or with the Cluster tool in Change mode). The Cluster tool also adds a
// note to the chord under the point (Insert) and deletes the note there (Delete by Group).

#include "editor/chord_layout.h"
#include "editor/palette_state.h"
#include "editor/stem_services.h"
#include "editor/store_services.h"
#include "editor/symbol_hiding.h"
#include "store/arpeggios.h"
#include "store/chord_insertion.h"
#include "store/record_stream.h"
#include "editor/score_editor.h"
#include "store/chord_editing.h"
#include "store/note_heads.h"
#include "store/chord_cursors.h"
#include "store/record_walk.h"
#include "store/staff_frame.h"
#include "store/store.h"
#include "store/undo_history.h"
#include "store/stem_links.h"

namespace vuvoze {

int CScoreEditor::ChangeNoteAtPoint(int toolId, const Rect* point) {
  (void)toolId;
  ScoreHeader* h = GetScore();
  CStaffGeometry g;
  if (!point || !GetStaffGeometry(kEditRow, &g, nullptr)) return kToolNothing;
  // A staff of lines only takes no notes between its lines.
  if (g.m_bEntryFlag) return kToolNothing;
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask & ~(kModeShiftChange | kModeEditShape);
  const Point at{point->left, point->top};
  if (editMode == kModeInsert) {
    // The Cluster tool adds a note to the chord under the point.
    BeginUndo(kScopeStaff);
    m_dwEditState |= kEditStateSoundNotes;
    int result = kToolNothing;
    const int column = AddNoteToChord(*this, at, 0);
    if (column >= 0) {
      const int note = GetNoteOffset(h, kEditRow);
      if ((mode & kModeHiddenSymbols) && note > 0) SetSymbolHidden(*this, kEditRow, note, kHideSymbol);
      if (LayoutChord(*this, column, kChordModeAuto, kEditRow, 0) >= 0) result = kToolChangedStaff;
    }
    m_dwEditState &= ~kEditStateSoundNotes;
    EndUndo(result != kToolNothing);
    return result;
  }
  if (editMode == kModeDeleteGroup) {
    // The note under the point goes (its stem or chord with it when it was the only one).
    const int stem = FindStemAtPoint(*this, kEditRow, at);
    const SymbolRecord* s = RecordAt(RowStaffBlock(h, kEditRow), stem);
    const int scope = s && (RecU8(s, kStemCoveredOffset) & kStemArpeggioMark) ? kScopeSystem
                      : StoreFindStemLinks(*this, kEditRow) != 0                  ? kScopeScore
                                                                             : kScopeStaff;
    BeginUndo(scope);
    int result = kToolNothing;
    const int column = DeleteNoteAt(*this, at);
    if (column >= 0) {
      if (column > 0) LayoutChord(*this, column, kChordModeAuto, kEditRow, 0);
      result = scope == kScopeSystem ? kToolChangedSystem : scope == kScopeStaff ? kToolChangedStaff : kToolChangedAll;
    }
    EndUndo(result != kToolNothing);
    return result;
  }
  // Change, also with the Shift flag and with Edit Shape on top.
  if (editMode != kModeChange) return kToolNothing;
  StaffBlock* block = RowStaffBlock(h, kEditRow);
  const int note = GetNoteOffset(h, kEditRow), stem = GetStemOffset(h, kEditRow);
  const int column = GetColumnOffset(h, kEditRow);
  const SymbolRecord* n = RecordAt(block, note);
  const SymbolRecord* s = RecordAt(block, stem);
  if (!n || !s || column < 0) return kToolNothing;
  BeginUndo(kScopeStaff);
  int result = kToolNothing;
  if ((RecU8(s, kStemFlagsOffset) >> 4) == 0) {
    // A rest has no pitch: its chord is laid out again.
    if (LayoutChord(*this, column, kChordModeAuto, kEditRow, 0) >= 0) result = kToolChangedStaff;
  } else {
    const Point head = CalcNoteHeadPoint(n, s, g);
    const Point from{head.x + g.m_nLogLeft, head.y + g.m_nLogTop};
    const int moved = MoveNoteAt(*this, from, {point->left, point->top});
    if (moved > 0) {
      const int laid = LayoutChord(*this, GetColumnOffset(h, kEditRow) >= 0 ? GetColumnOffset(h, kEditRow) : moved,
                                   kChordModeAuto, kEditRow, 0);
      if (laid >= 0) result = kToolChangedStaff;
    }
  }
  EndUndo(result != kToolNothing);
  return result;
}

}  // namespace vuvoze
