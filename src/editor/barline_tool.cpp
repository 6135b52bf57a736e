// The barline tools: six kinds of barline entered across the staves of a system, retyped,
// deleted and moved. Every edit numbers the alternative endings again, converts the system
// into the sequence and numbers the measures before its undo step closes.

#include "editor/barline_endings.h"
#include "editor/barline_layout.h"
#include "editor/palette_state.h"
#include "editor/record_ops.h"
#include "editor/record_resort.h"
#include "editor/score_editor.h"
#include "store/barlines.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/staff_scanners.h"
#include "store/store.h"
#include "store/store_limits.h"
#include "store/undo_history.h"

namespace vuvoze {

namespace {

struct BarlineTool {
  int id, type;
};
constexpr BarlineTool kBarlineTools[] = {
    {16456, kBarlineSingle},     {16457, kBarlineDouble},      {16458, kBarlineEnding},
    {16459, kBarlineLeftRepeat}, {16460, kBarlineRightRepeat}, {16461, kBarlineDoubleRepeat},
};

int BarlineTypeOfTool(int id) {
  for (const BarlineTool& t : kBarlineTools)
    if (t.id == id) return t.type;
  return 0;
}

}  // namespace

int CScoreEditor::ApplyBarlineTool(int toolId, Rect* rect, const CZoomRatio*) {
  const int type = BarlineTypeOfTool(toolId);
  if (!type) return kToolNothing;
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  const Point point{rect->left, rect->top};
  ScoreHeader* h = GetScore();
  // A new barline may cut stems linked across it: then the next system changes too.
  const bool pending = IsOperationPending();
  BeginUndo(editMode == kModeInsert && !pending ? BarlineMoveScope() : kScopeSystem);
  int result = kToolNothing;
  switch (editMode) {
    case kModeInsert: {
      const int at = InsertBarline(h, point, type);
      StaffBlock* block = GetStaffBlock(kEditRow);
      SymbolRecord* r = at >= 0 && block ? RecordAt(block, at) : nullptr;
      if (!r || r->m_dwTag != kTagBarline) break;
      const int anchor = r->m_nAnchorOffset;
      SetRecordPoint(r, point.x - block->m_rcStaff.left, point.y - block->m_rcStaff.top, anchor, 0, anchor);
      if (mode & kModeHiddenSymbols) r->m_bFlags |= kRecordHidden;
      LayoutBarline(*this, at);
      NumberEndings(*this);
      result = kToolChangedAll;
      break;
    }
    case kModeChange: {
      const int at = ChangeBarlineType(h, point, type);
      if (at < 0) break;
      LayoutBarline(*this, at);
      NumberEndings(*this);
      result = kToolChangedAll;
      break;
    }
    case kModeDeleteGroup:
      if (DeleteBarline(h, point) < 0) break;
      NumberEndings(*this);
      result = kToolChangedAll;
      break;
    case kModeEditShape: {
      StaffBlock* block = GetStaffBlock(kEditRow);
      SymbolRecord* dragged = m_nShapeItem >= 0 && block ? RecordAt(block, m_nShapeItem) : nullptr;
      if (!dragged || dragged->m_dwTag != kTagBarline) break;
      result = kToolChangedAll;
      if (!MoveShapeItem(nullptr)) {
        dragged->m_rcBounds = m_rcShapeItem;
        break;
      }
      // Every staff of the system follows with its barline of the same number; when one has
      // none the move cannot stand.
      const int number = RecU16(dragged, kBarlineEntryXOffset);
      CRowPosition keep(this, kWalkRow, true);
      if (CopyRowPosition(kWalkRow, kEditRow, kDepthSystem) != kDepthSystem) break;
      const int staves = vuvoze::GetStaffCount(h, kWalkRow);
      bool everyStaff = true;
      for (int s = 0; s < staves; ++s) {
        if (!vuvoze::GoToStaff(h, kWalkRow, s)) continue;
        const int at = CStaffScanner(this, kWalkRow).FindBarline(number);
        if (at < 0)
          everyStaff = false;
        else
          ResortRecord(*this, kWalkRow, at, -1, false);
      }
      if (!everyStaff)
        if (SymbolRecord* r = RecordAt(GetStaffBlock(kEditRow), m_nShapeItem)) r->m_rcBounds = m_rcShapeItem;
      break;
    }
    default:
      break;
  }
  if (result != kToolNothing) SettleSystemEdit();
  EndUndo(result != kToolNothing);
  return result;
}

}  // namespace vuvoze
