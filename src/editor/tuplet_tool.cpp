// The tuplet tools: the stems inside the dragged rectangle become a tuplet (duplet to septuplet,
// or the custom group of the palette's Rhythmic Groups dialog) with its bracket on the side
// the rectangle was dragged from; Delete by Group dissolves the tuplet at the point. Page
// recognition enters the tuplets it finds through the same routine, without a view.

#include <algorithm>

#include "editor/palette_state.h"
#include "editor/score_editor.h"
#include "editor/tuplet_layout.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/staff_scanners.h"
#include "store/stem_groups.h"
#include "store/store.h"
#include "store/undo_history.h"

namespace vuvoze {

namespace {

constexpr int kTupletId = 16;         // the head's group id; +8 on a continuation
constexpr int kTupletSideByte = 29;   // bit 7: the rectangle was dragged upwards
constexpr int kToolCustomGroup = 16503;

struct TupletNumbers {
  int id, divisions, value;
};
constexpr TupletNumbers kTuplets[] = {
    {16498, 2, 3}, {16499, 3, 2}, {16500, 4, 3}, {16501, 5, 4}, {16502, 6, 4}, {16561, 7, 2},
};

}  // namespace

static bool TupletToolNumbers(int toolId, const IPaletteControl* palettes, int* divisions, int* value) {
  for (const TupletNumbers& t : kTuplets)
    if (t.id == toolId) {
      *divisions = t.divisions;
      *value = t.value;
      return true;
    }
  if (toolId != kToolCustomGroup) return false;
  *divisions = 3;
  *value = 2;
  if (palettes) palettes->GetCustomGroup(divisions, value);
  return *divisions > 0 && *value > 0;
}

int CScoreEditor::ApplyTupletTool(int toolId, Rect* rect, const CZoomRatio*) {
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  const bool upwards = rect->top > rect->bottom;
  const Rect range{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                   std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
  ScoreHeader* h = GetScore();

  if (editMode == kModeInsert) {
    int divisions = 0, value = 0;
    if (!TupletToolNumbers(toolId, m_pPalettes, &divisions, &value)) return kToolNothing;
    BeginUndo(kScopeStaff);
    const int head = GroupStemsInRect(h, range, divisions, value);
    SymbolRecord* t = head >= 0 ? RecordAt(GetStaffBlock(kEditRow), head) : nullptr;
    if (!t || t->m_dwTag != kTagTuplet) {
      EndUndo(false);
      return kToolNothing;
    }
    t->m_nAnchorOffset = 0;
    SetRecU8(t, kTupletSideByte, uint8_t((RecU8(t, kTupletSideByte) & 0x7F) | (upwards ? 0x80 : 0)));
    if (mode & kModeHiddenSymbols) t->m_bFlags |= kRecordHidden;
    LayoutTuplet(*this, head, kEditRow);
    LayoutRowTuplets(*this, kEditRow);
    EndUndo(true);
    return kToolChangedStaff;
  }

  if (editMode == kModeDeleteGroup) {
    BeginUndo(kScopeStaff);
    const bool gone = DeleteTupletAt(h, {range.left, range.top}) >= 0;
    if (gone) LayoutRowTuplets(*this, kEditRow);
    EndUndo(gone);
    return gone ? kToolChangedStaff : kToolNothing;
  }

  if (editMode != kModeEditShape || m_nShapeItem < 0) return kToolNothing;
  // A tuplet whose continuation is lost cannot be moved: it goes back where it was.
  BeginUndo(kScopeStaff);
  StaffBlock* block = GetStaffBlock(kEditRow);
  SymbolRecord* t = RecordAt(block, m_nShapeItem);
  if (t && CStaffScanner(this, kEditRow).FindTuplet(m_nShapeItem, RecU16(t, kTupletId)) < 0)
    t->m_rcBounds = m_rcShapeItem;
  EndUndo(true);
  return kToolChangedStaff;
}

}  // namespace vuvoze
