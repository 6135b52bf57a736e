// The clef tools: ten clefs inserted, changed, deleted and moved on one staff. The percussion
// clef is guarded by its rule (a part staff's first appearance only) and moves the staff's
// voices onto the drum channel, or off it again when it goes.
//
// Also the undo scope that the three signature families share: a signature edit that a later
// signature of its kind on the staff bounds stays within its system; one after the last
// reaches every later system and is recorded with the whole score.

#include "editor/drum_clef_rule.h"
#include "editor/palette_state.h"
#include "editor/record_ops.h"
#include "editor/record_resort.h"
#include "editor/score_editor.h"
#include "editor/signature_layout.h"
#include "notation/symbol_extents.h"
#include "scoremidi/score_midi_api.h"
#include "store/barlines.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/signatures.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/store_limits.h"
#include "store/undo_history.h"

namespace vuvoze {

namespace {

constexpr int kClefTypeByte = 16;
constexpr int kDrumChannel = 9;
constexpr int kAllVoicesOfStaff = 255;

struct ClefTool {
  int id, symbol, type;
};
constexpr ClefTool kClefTools[] = {
    {16447, 24, 1}, {16448, 25, 2}, {16454, 25, 8}, {16455, 25, 9}, {16450, 26, 4},
    {16449, 26, 3}, {16451, 26, 5}, {16452, 24, 6}, {16453, 24, 7}, {16553, 119, 10},
};

const ClefTool* FindClefTool(int id) {
  for (const ClefTool& t : kClefTools)
    if (t.id == id) return &t;
  return nullptr;
}

}  // namespace

bool CScoreEditor::IsLocalSignatureChange(int row, int x, uint32_t tag) {
  if (IsLastSystemOfPart(row)) return true;
  StaffBlock* block = GetStaffBlock(row);
  if (!block) return false;
  int lastLeft = -1;
  bool any = false;
  WalkRecords(block, 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag == tag) {
      any = true;
      lastLeft = r->m_rcBounds.left;
    }
    return true;
  });
  return any && x - block->m_rcStaff.left < lastLeft;
}

void CScoreEditor::SettleSystemEdit() {
  ScoreHeader* h = GetScore();
  IScoreMidi& midi = ScoreMidi();
  const bool held = EnableMidiSync(StoreOf(h), true);
  midi.UpdateMidiForSystem(h, kEditRow, vuvoze::GetSystemIndex(h, kEditRow), vuvoze::GetPageIndex(h, kEditRow),
                           vuvoze::GetPartIndex(h, kEditRow));
  EnableMidiSync(StoreOf(h), held);
  // The system's barlines joined across its staves, as an undo of a system leaves them, and
  // the measures numbered.
  UpdateBarlines(h, kDepthSystem, true);
}

int CScoreEditor::SignatureUndoScope(int x, uint32_t tag) {
  return IsLocalSignatureChange(kEditRow, x, tag) ? kScopeSystem : kScopeScore;
}

int CScoreEditor::ApplyClefTool(int toolId, Rect* rect, const CZoomRatio*) {
  const ClefTool* tool = FindClefTool(toolId);
  if (!tool) return kToolNothing;
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  const Point point{rect->left, rect->top};
  ScoreHeader* h = GetScore();
  const int partStaff = GetStaffPart(kEditRow, GetStaffIndex(kEditRow));

  int drum = 0;
  const int ruleMode = editMode == kModeInsert        ? kClefEditInsert
                       : editMode == kModeChange      ? kClefEditChange
                       : editMode == kModeDeleteGroup ? kClefEditDelete
                                                      : 0;
  if (ruleMode && !CheckDrumClef(*this, ruleMode, tool->type, point, &drum)) return kToolNothing;
  BeginUndo(drum != 0 ? kScopeScore : SignatureUndoScope(point.x, kTagClef));

  int result = kToolNothing;
  StaffBlock* block = GetStaffBlock(kEditRow);
  switch (editMode) {
    case kModeInsert: {
      const int at = InsertClef(*this, point, tool->type);
      block = GetStaffBlock(kEditRow);
      SymbolRecord* clef = at >= 0 && block ? RecordAt(block, at) : nullptr;
      if (!clef || clef->m_dwTag != kTagClef) break;
      CStaffGeometry g;
      GetStaffGeometry(kEditRow, &g);
      CSymbolExtents extents;
      extents.Attach(&g);
      const int half = extents.GetWidth(tool->symbol, 0) / 2;
      SetRecordPoint(clef, point.x - block->m_rcStaff.left, point.y - block->m_rcStaff.top, half, 0, half);
      if (mode & kModeHiddenSymbols) clef->m_bFlags |= kRecordHidden;
      LayoutClef(*this, at, clef->m_rcBounds.left, kEditRow);
      result = kToolChangedSystem;
      break;
    }
    case kModeChange: {
      const int at = ChangeClef(*this, point, tool->type);
      if (at < 0) break;
      block = GetStaffBlock(kEditRow);
      if (SymbolRecord* clef = RecordAt(block, at)) LayoutClef(*this, at, clef->m_rcBounds.left, kEditRow);
      result = kToolChangedSystem;
      break;
    }
    case kModeDeleteGroup:
      if (DeleteClef(*this, point) >= 0) result = kToolChangedStaff;
      break;
    case kModeEditShape: {
      SymbolRecord* clef = m_nShapeItem >= 0 && block ? RecordAt(block, m_nShapeItem) : nullptr;
      if (!clef) break;
      if (RecU8(clef, kClefTypeByte) & kClefChangeBit) {
        // A clef change moves among the notes: the staff's place in x order, and the staves
        // whose notes cross onto this one hear it too.
        const int crossDown = block->m_nCrossDown, crossUp = block->m_nCrossUp;
        ResortRecord(*this, kEditRow, m_nShapeItem, -1, true);
        const int staff = GetStaffIndex(kEditRow), system = vuvoze::GetSystemIndex(h, kEditRow);
        const int page = vuvoze::GetPageIndex(h, kEditRow), part = vuvoze::GetPartIndex(h, kEditRow);
        if (crossDown > 0 && staff > 0) ScoreMidi().UpdateMidiForStaff(h, kWalkRow, staff - 1, system, page, part, 0);
        if (crossUp > 0 && staff + 1 < GetStaffCount(kEditRow))
          ScoreMidi().UpdateMidiForStaff(h, kWalkRow, staff + 1, system, page, part, 0);
      } else if (!MoveShapeItem(nullptr)) {
        clef->m_rcBounds = m_rcShapeItem;
      }
      result = kToolChangedAll;
      break;
    }
    default:
      break;
  }

  if (result != kToolNothing && drum != 0) {
    // The staff's voices follow the clef onto the drum channel, or off it.
    IScoreMidi& midi = ScoreMidi();
    midi.UpdateMidiForStaff(h, kEditRow, GetStaffIndex(kEditRow), vuvoze::GetSystemIndex(h, kEditRow),
                            vuvoze::GetPageIndex(h, kEditRow), vuvoze::GetPartIndex(h, kEditRow), 0);
    UnifyClefs(*this, false);
    int device = 0, channel = 0;
    if (partStaff >= 0 && midi.GetVoiceChannel(h, kEditRow, partStaff, kAllVoicesOfStaff, &device, &channel)) {
      int wanted = kDrumChannel;
      if (drum < 0) {
        int freePort = 0, freeChannel = 0;
        wanted = midi.FindFreeChannel(h, &freePort, &freeChannel) ? freeChannel : 0;
      }
      if (midi.SetVoiceChannel(h, kEditRow, partStaff, kAllVoicesOfStaff, device, wanted, false)) {
        // The dispatcher holds the sequence back while a tool runs; the channels of a whole
        // score-part cannot wait for its update of one staff.
        const bool held = EnableMidiSync(StoreOf(h), true);
        midi.UpdateMidiForScorePart(h, kEditRow, vuvoze::GetPartIndex(h, kEditRow));
        EnableMidiSync(StoreOf(h), held);
      }
    }
    result = kToolChangedAll;
  }
  if (result != kToolNothing) SettleSystemEdit();
  EndUndo(result != kToolNothing);
  return result;
}

}  // namespace vuvoze
