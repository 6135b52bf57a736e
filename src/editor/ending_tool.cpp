// The ending tools: the start and the end of an alternative ending are nibbles of a barline's
// ending byte, with the number of passes of the ending that starts there. The start tool asks
// that number in the Repeats dialog when the palettes drive it (page recognition enters
// endings without a view and keeps the count). After a start, the tool turns into the end tool
// so that the two are placed one after the other. Whatever happens, the score's repeats are
// applied to the sequence again.

#include "editor/barline_endings.h"
#include "editor/barline_layout.h"
#include "editor/palette_state.h"
#include "editor/repeats_dialog.h"
#include "editor/score_editor.h"
#include "platform/core/ui.h"
#include "scoremidi/score_midi_api.h"
#include "store/barlines.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/store_limits.h"
#include "store/symbol_cursor.h"
#include "store/undo_history.h"

namespace vuvoze {

namespace {

IRepeatsDialog g_InertRepeatsDialog;

constexpr int kToolEndingStart = 16468, kToolEndingEnd = 16469;
constexpr uint8_t kStartNibble = 0x0F, kEndNibble = 0xF0;
constexpr uint32_t kMsgLastBarline = 134;

}  // namespace

bool IRepeatsDialog::AskRepeatCount(int*) { return true; }
ServiceSlot<IRepeatsDialog> g_RepeatsDialog("IRepeatsDialog", &g_InertRepeatsDialog);

int CScoreEditor::FindEndingHandle(int x, int y) {
  ScoreHeader* h = GetScore();
  CRowPosition keep(this, kWalkRow, true);
  if (CopyRowPosition(kWalkRow, kEditRow, kDepthPage) != kDepthPage) return 0;
  for (int system = 0; vuvoze::GoToSystem(h, kWalkRow, system == 0 ? 0 : kStepNext); ++system) {
    if (!vuvoze::GoToStaff(h, kWalkRow, 0)) continue;
    StaffBlock* block = GetStaffBlock(kWalkRow);
    if (!block) continue;
    const Rect16 staff = block->m_rcStaff;
    const int side = (staff.bottom - staff.top) / 2;
    int found = 0;
    WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag != kTagBarline || !(RecU8(r, kBarlineRepeatNibblesOffset) & kStartNibble)) return true;
      const int left = staff.left + r->m_rcBounds.right;
      if (x >= left && x <= left + side && y >= staff.top - side && y <= staff.top) found = (system << 16) | at;
      return found == 0;
    });
    vuvoze::LeaveStaff(h, kWalkRow);
    if (found) return found;
  }
  return 0;
}

int CScoreEditor::ApplyEndingTool(int toolId, Rect* rect, const CZoomRatio*) {
  const uint8_t mask = toolId == kToolEndingStart ? kStartNibble : toolId == kToolEndingEnd ? kEndNibble : 0;
  if (!mask) return kToolNothing;
  const uint32_t editMode = GetPaletteMode() & kEditModeMask;
  ScoreHeader* h = GetScore();
  // The barline: by its ending handle (row 0 then goes to that system's first staff), else
  // the one under the point.
  int barline = -1;
  if (const int handle = FindEndingHandle(rect->left, rect->top)) {
    const ScorePos here = GetRowPosition(kEditRow);
    const ScorePos first = (here & ~ScorePos(0xFFFF)) | ScorePos((handle >> 16) & 0xFF) << 8;
    if (GoToPosition(first, kEditRow)) barline = handle & 0xFFFF;
  }
  StaffBlock* block = GetStaffBlock(kEditRow);
  if (barline < 0 && block) {
    CSymbolCursor cursor(this, kEditRow, -1);
    barline = cursor.FindAt(rect->left - block->m_rcStaff.left, rect->top - block->m_rcStaff.top, kTagBarline);
  }
  block = GetStaffBlock(kEditRow);
  const SymbolRecord* b = barline >= 0 && block ? RecordAt(block, barline) : nullptr;
  if (!b || b->m_dwTag != kTagBarline) return kToolNothing;
  // The barline's key is signed: a system's opening barline, left of the staff, has a negative one.
  const int number = RecI16(b, kBarlineEntryXOffset);
  const uint8_t ending = RecU8(b, kBarlineRepeatNibblesOffset);
  int count = std::max<int>(kMinRepeatCount, RecU8(b, kBarlineRepeatValueOffset));
  const Rect16 barRect = b->m_rcBounds, staff = block->m_rcStaff;

  BeginUndo(kScopeSystem);
  int result = kToolNothing;
  if (editMode == kModeInsert || editMode == kModeChange) {
    bool go = true;
    if (mask == kStartNibble) {
      // An ending cannot start at the end of a system: it would have no bar to stand over.
      if (staff.bottom - staff.top >= (staff.right - staff.left) - barRect.right) {
        MessageBoxId(kMsgLastBarline, kMbOk | kMbIconWarning);
        go = false;
      } else if (m_pPalettes && !g_RepeatsDialog.Get().AskRepeatCount(&count)) {
        go = false;
      }
    }
    if (go && SetBarlineEnding(*this, number, ending | mask, count) >= 0) {
      NumberEndings(*this);
      block = GetStaffBlock(kEditRow);
      const SymbolRecord* now = RecordAt(block, barline);
      SetEndingBarline(*this, number, now ? RecU8(now, kBarlineRepeatNibblesOffset) : ending | mask);
      LayoutBarline(*this, barline);
      result = kToolChangedAll;
      // Start and end are placed one after the other.
      if (!(ending & kStartNibble) && m_pPalettes)
        m_pPalettes->SelectTool(toolId == kToolEndingStart ? kToolEndingEnd : kToolEndingStart);
    }
  } else if (editMode == kModeDeleteGroup) {
    if (SetBarlineEnding(*this, number, ending & ~mask, 0) >= 0) {
      NumberEndings(*this);
      const SymbolRecord* now = RecordAt(GetStaffBlock(kEditRow), barline);
      SetEndingBarline(*this, number, now ? RecU8(now, kBarlineRepeatNibblesOffset) : ending & ~mask);
      result = kToolChangedAll;
    }
  }
  if (result != kToolNothing) SettleSystemEdit();
  EndUndo(result != kToolNothing);
  ScoreMidi().UpdateScoreMidiRepeats(m_pStore, h);
  return result;
}

}  // namespace vuvoze
