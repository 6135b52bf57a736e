// The metronome-mark tool: a beat note with its beats per minute above the staff, chosen in
// the Tempo dialog. A new mark starts from the score's tempo; a mark clicked in Change (or
// Properties) mode shows its own. Cancelling the dialog leaves no undo step.

#include <cstdlib>

#include "editor/palette_state.h"
#include "editor/property_dialogs.h"
#include "editor/record_ops.h"
#include "editor/record_resort.h"
#include "editor/score_editor.h"
#include "editor/store_services.h"
#include "scoremidi/score_midi_api.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/tempo_marks.h"
#include "store/undo_history.h"

namespace vuvoze {

namespace {

// Inserts, edits, deletes or re-sorts a tempo mark on the edited row, depending on the edit mode.
// The tool entry passes on only the edit-mode bits, and ApplyMetronomeMark does the work. Where a
// dialog is needed it runs before BeginUndo, so the early returns have no undo step to close; the
// branches that do open one meet at a single EndUndo.
constexpr int kDefaultQuarterTempo = 120;

}  // namespace

int CScoreEditor::ApplyMetronomeTool(int, Rect* rect, const CZoomRatio*) {
  return ApplyMetronomeMark(GetPaletteMode() & kEditModeMask, rect);
}

int CScoreEditor::ApplyMetronomeMark(uint32_t mode, Rect* rect) {
  if (!rect) return kToolNothing;
  ScoreHeader* h = GetScore();
  CStaffGeometry g;
  if (!GetStaffBlock(kEditRow) || !GetStaffGeometry(kEditRow, &g, nullptr)) return kToolNothing;
  const Rect range = NormalizedRect(*rect);
  const Point point{range.left, range.top};
  int result = kToolNothing;
  if (mode == kModeInsert) {
    // The dialog starts from the score's tempo.
    CTemkCursor mark(this, kEditRow, -1);
    // This cursor only helps work out the dialog's starting values; the record placed in the staff
    // comes from a second cursor, once the dialog is accepted.
    if (!mark.NewDetached()) return kToolNothing;
    const uint16_t scoreNote = h->m_nTempoNote > 0 ? uint16_t(h->m_nTempoNote) : uint16_t(kQuarterNoteValue);
    // The sign of the stored tempo is dropped and zero means unset: -96 gives 96, 0 gives 120.
    const int quarter = h->m_nTempo != 0 ? std::abs(h->m_nTempo) : kDefaultQuarterTempo;
    uint16_t value = NoteValueToTicks(scoreNote) ? scoreNote : uint16_t(kQuarterNoteValue);
    int beats = mark.SetQuarterTempo(quarter, value);
    if (beats <= 0) beats = quarter;
    if (!g_PropertyDialogs.Get().RunTempoMark(&value, &beats)) return kToolNothing;
    BeginUndo(kScopeStaff);
    CTemkCursor inserted(this, kEditRow, -1);
    const int at = inserted.Insert(range, value, beats);
    if (at >= 0) {
      if (GetPaletteMode() & kModeHiddenSymbols) inserted.SetHidden(1);
      // A mark that was inserted but could not be laid out leaves the result at kToolNothing, so
      // EndUndo receives false.
      if (LayoutTempoMark(*this, kEditRow, at, range.left, false) > 0) result = kToolChangedRecord;
    }
  } else if (mode == kModeChange || mode == kModeProperties) {
    // FindAt takes staff coordinates, hence the subtraction: x 300 with the staff's left at 100
    // searches at 200. DeleteAt below gets the unshifted point.
    const int at = CSymbolCursor(this, kEditRow, -1).FindAt(point.x - g.m_nLogLeft, point.y - g.m_nLogTop, kTagTempoMark);
    if (at < 0) return kToolNothing;
    const SymbolRecord* r = RecordAt(GetStaffBlock(kEditRow), at);
    uint16_t value = RecU16(r, kTempoBeatOffset);
    int beats = RecU16(r, kTempoBpmOffset);
    if (!g_PropertyDialogs.Get().RunTempoMark(&value, &beats)) return kToolNothing;
    BeginUndo(kScopeStaff);
    // The record is looked up again by offset, so the write does not rely on a pointer taken
    // before the dialog and BeginUndo.
    SymbolRecord* w = RecordAt(GetStaffBlock(kEditRow), at);
    SetRecU16(w, kTempoBeatOffset, value);
    SetRecU16(w, kTempoBpmOffset, uint16_t(beats));
    result = kToolChangedRecord;
  } else if (mode == kModeDeleteGroup) {
    BeginUndo(kScopeStaff);
    if (CSymbolCursor(this, kEditRow, -1).DeleteAt(point, kTagTempoMark) > 0) result = kToolChangedStaff;
  } else if (mode == kModeEditShape && m_nShapeItem >= 0) {
    BeginUndo(kScopeStaff);
    ResortRecord(*this, kEditRow, m_nShapeItem, -1, true);
    result = kToolChangedStaff;
  } else {
    return kToolNothing;
  }
  // Any branch that reaches this point must have called BeginUndo exactly once.
  EndUndo(result != kToolNothing);
  if (result != kToolNothing) WarnTempoGraph();
  return result;
}

}  // namespace vuvoze
