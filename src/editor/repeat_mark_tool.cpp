// The repeat-mark tools: D.C., D.S., Fine, Segno, Coda, To Coda and their combinations stand
// above the top staff at a barline; "Repeat last measure" stands in the middle of its
// measure on the staff's middle line. A mark that would cover another symbol is lifted.

#include <algorithm>

#include "editor/mark_layout.h"
#include "editor/palette_state.h"
#include "editor/palette_symbols.h"
#include "editor/record_ops.h"
#include "editor/record_resort.h"
#include "editor/score_editor.h"
#include "notation/symbol_extents.h"
#include "store/markings.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/symbol_cursor.h"
#include "store/undo_history.h"

namespace vuvoze {

namespace {

constexpr int kMarkAboveSpaces = 3;  // a mark's bottom this many line spaces above the staff
constexpr int kMaxLifts = 5;         // how often a mark is lifted over what it would cover

}  // namespace

int CScoreEditor::ApplyRepeatMarkTool(int toolId, Rect* rect, const CZoomRatio*) {
  const int index = g_RepeatTable.FindCommand(toolId);
  if (index < 0) return kToolNothing;
  const PaletteSymbol& entry = g_RepeatSymbols[index];
  const int subtype = entry.subtype;
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  Point point{rect->left, rect->top};
  ScoreHeader* h = GetScore();
  StaffBlock* block = GetStaffBlock(kEditRow);
  if (!block) return kToolNothing;
  CStaffGeometry g;
  GetStaffGeometry(kEditRow, &g);
  const Rect16 staff = block->m_rcStaff;
  const int space = g.m_nLogSpacing;

  if (editMode == kModeInsert) {
    const int staffX = point.x - staff.left, staffY = point.y - staff.top;
    int hitBarline = -1;
    if (subtype != kRepeatLastMeasureCode) {
      // Dropped onto a barline of the system's top staff.
      CSymbolCursor cursor(this, kEditRow, -1);
      hitBarline = cursor.HitTest(staffX, staffY, kTagBarline, space, space);
      if (hitBarline < 0 || GetStaffIndex(kEditRow) != 0) return kToolNothing;
    }
    // The measure around the point: the centres of the barlines before and after it.
    const int width = staff.right - staff.left, height = staff.bottom - staff.top;
    const int x = std::clamp(staffX, height / 2, std::max(height / 2, width - height / 2));
    int before = 0, after = width;
    WalkRecords(block, 0, [&](int, SymbolRecord* r) {
      if (r->m_dwTag != kTagBarline) return true;
      const int centre = (r->m_rcBounds.left + r->m_rcBounds.right) / 2;
      if (centre < x) before = centre;
      if (centre >= x) {
        after = centre;
        return false;
      }
      return true;
    });
    int markX = (before + after) / 2;
    if (hitBarline >= 0)
      if (const SymbolRecord* b = RecordAt(block, hitBarline)) markX = (b->m_rcBounds.left + b->m_rcBounds.right) / 2;
    BeginUndo(kScopeStaff);
    const int at = InsertRepeatMark(h, {markX + staff.left, point.y}, subtype);
    block = GetStaffBlock(kEditRow);
    SymbolRecord* mark = at >= 0 && block ? RecordAt(block, at) : nullptr;
    if (!mark || mark->m_dwTag != kTagRepeatMark) {
      EndUndo(false);
      return kToolNothing;
    }
    CSymbolExtents extents;
    extents.Attach(&g);
    const int w = extents.GetWidth(entry.symbol, 0), ht = extents.GetHeight(entry.symbol, 0);
    SetRecordPoint(mark, markX, staffY, w / 2, ht / 2, w / 2);
    if (mode & kModeHiddenSymbols) mark->m_bFlags |= kRecordHidden;
    const int bottom = subtype == kRepeatLastMeasureCode ? (ht + height) / 2 : -kMarkAboveSpaces * space;
    Rect r{markX - w / 2, bottom - ht, markX - w / 2 + w, bottom};
    // Lifted over whatever lies where it would stand.
    for (int lift = 0; lift < kMaxLifts; ++lift) {
      const Point c = RectCenter(r);
      const SymbolRecord* under = nullptr;
      WalkRecords(block, 0, [&](int o, SymbolRecord* other) {
        if (o == at || IsContinuationTag(other->m_dwTag) || other->m_nLength < kRecordHeaderBytes) return true;
        const Rect16 b = other->m_rcBounds;
        if (c.x >= b.left && c.x <= b.right && c.y >= b.top && c.y <= b.bottom && b.right > b.left) {
          under = other;
          return false;
        }
        return true;
      });
      if (!under) break;
      const int newBottom = under->m_rcBounds.top - space;
      r = {r.left, newBottom - ht, r.right, newBottom};
    }
    SetRecordRect(mark, r);
    EndUndo(true);
    return kToolChangedRecord;
  }

  if (editMode == kModeChange) {
    BeginUndo(kScopeStaff);
    const int at = ChangeRepeatMark(h, point, subtype);
    if (at >= 0) LayoutRepeatMark(*this, kEditRow, at);
    EndUndo(at >= 0);
    return at >= 0 ? kToolChangedSystem : kToolNothing;
  }
  if (editMode == kModeDeleteGroup) {
    BeginUndo(kScopeStaff);
    const bool gone = DeleteRepeatMark(h, point) >= 0;
    EndUndo(gone);
    return gone ? kToolChangedStaff : kToolNothing;
  }
  if (editMode == kModeEditShape && m_nShapeItem >= 0) {
    BeginUndo(kScopeStaff);
    ResortRecord(*this, kEditRow, m_nShapeItem, -1, true);
    EndUndo(true);
    return kToolChangedStaff;
  }
  return kToolNothing;
}

}  // namespace vuvoze
