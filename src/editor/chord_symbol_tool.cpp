// The guitar-chord tool: a chord symbol above the staff, chosen in the Guitar Chord dialog.
// A new chord starts from the last one inserted or edited with the tool in this editor (the
// editor's template); a click on a chord symbol edits it. The dialog's two display settings
// (which parts are drawn, and the scale) are the view settings' and are kept from one use to
// the next.

#include <cstring>

#include "editor/guitar_chord.h"
#include "editor/mark_layout.h"
#include "editor/palette_state.h"
#include "editor/record_ops.h"
#include "editor/record_resort.h"
#include "editor/score_editor.h"
#include "scoremidi/score_midi_api.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/undo_history.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

namespace {

// The VEZView settings bytes of the dialog's display flags and scale.
constexpr size_t kChordFlagsSetting = 106, kChordScaleSetting = 107;

}  // namespace

int CScoreEditor::ApplyGuitarChordTool(int, Rect* rect, const CZoomRatio*) {
  if (!rect) return kToolNothing;
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  ScoreHeader* h = GetScore();
  CStaffGeometry g;
  if (!GetStaffBlock(kEditRow) || !GetStaffGeometry(kEditRow, &g, nullptr)) return kToolNothing;
  const Rect range = NormalizedRect(*rect);
  const Point point{range.left, range.top};
  const uint8_t* view = ScoreViewSettings(h);
  CGuchCursor chord(this, kEditRow, -1, view[kChordFlagsSetting], view[kChordScaleSetting]);
  int flags = view[kChordFlagsSetting], scale = view[kChordScaleSetting];
  int result = kToolNothing;
  BeginUndo(kScopeStaff);
  if (editMode == kModeInsert || editMode == kModeChange) {
    const int at = CSymbolCursor(this, kEditRow, -1).FindAt(point.x - g.m_nLogLeft, point.y - g.m_nLogTop, kTagGuitarChord);
    if (at >= 0) {
      // The chord there is edited.
      CGuchCursor there(this, kEditRow, at, view[kChordFlagsSetting], view[kChordScaleSetting]);
      if (g_GuitarChordDialog.Get().Run(there)) {
        std::memcpy(m_guchTemplate.data(), there.GetRecord(), kGuchRecordBytes);
        ScoreMidi().UpdateMidiAtCursor(h, kEditRow, at);
        flags = there.GetFlags();
        scale = there.GetScale();
        result = kToolChangedAll;
      }
    } else if (editMode == kModeInsert) {
      if (m_guchTemplate[4] != kGuchRecordBytes) {
        // No chord yet in this editor: a C with an empty default grid.
        CGuchCursor fresh(m_guchTemplate.data(), view[kChordFlagsSetting], view[kChordScaleSetting]);
        fresh.ResetChord();
      }
      chord.SetDetached(m_guchTemplate.data());
      const int made = chord.InsertWithDialog(range);
      if (made > 0) {
        SymbolRecord* r = RecordAt(GetStaffBlock(kEditRow), made);
        if (r && (mode & kModeHiddenSymbols)) r->m_bFlags |= kRecordHidden;
        LayoutGuitarChord(*this, kEditRow, made, range.left, false, false);
        if (r) std::memcpy(m_guchTemplate.data(), r, kGuchRecordBytes);
        ScoreMidi().UpdateMidiAtCursor(h, kEditRow, made);
        flags = chord.GetFlags();
        scale = chord.GetScale();
        result = kToolChangedAll;
      }
    }
  } else if (editMode == kModeDeleteGroup) {
    if (CSymbolCursor(this, kEditRow, -1).DeleteAt(point, kTagGuitarChord) > 0) result = kToolChangedAll;
  } else if (editMode == kModeEditShape && m_nShapeItem >= 0) {
    ResortRecord(*this, kEditRow, m_nShapeItem, -1, true);
    result = kToolChangedAll;
  }
  EndUndo(result != kToolNothing);
  const uint8_t settings[2] = {uint8_t(flags), uint8_t(scale)};
  if (settings[0] != view[kChordFlagsSetting] || settings[1] != view[kChordScaleSetting])
    SetScoreViewBytes(m_pStore, kChordFlagsSetting, settings, 2);
  return result;
}

}  // namespace vuvoze
