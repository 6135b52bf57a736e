// The dynamics, tempo-word and hairpin tools: marks that belong to a staff rather than to a
// note head. A dynamic or tempo word is placed at the clicked point; a hairpin spans the
// dragged range and takes the playback velocities new hairpins start from. Each action is one
// undo step of the staff; the dispatcher converts the staff into the sequence afterwards, so
// that a new "p" or crescendo is heard at the next Play.
//
// The hairpin tool also serves page recognition, which has no view: without palettes the
// editor stands in Insert mode and nothing here asks a view for anything.

#include <algorithm>

#include "editor/mark_layout.h"
#include "editor/palette_state.h"
#include "editor/palette_symbols.h"
#include "editor/record_ops.h"
#include "editor/record_resort.h"
#include "editor/score_editor.h"
#include "notation/symbol_extents.h"
#include "platform/core/ui.h"
#include "store/markings.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/symbol_cursor.h"
#include "store/symbol_kinds.h"
#include "store/undo_history.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

namespace {

constexpr int kToolSforzato = 16516, kToolSforzando = 16517;
constexpr int kToolCrescendoHairpin = 16504;
constexpr int kFirstTempoWordTool = 16518;  // "Lento", code 1; "Prestissimo" 16525, code 8
constexpr int kFirstTempoWordSymbol = 1000;
constexpr int kMarkingId = 16;
// A stemless "sf" or "sfz" goes this many half line spaces left of the point.
constexpr int kNoColumnShiftHalfSpaces = 3;
// The gap between an "sf" and the chord column it precedes: a 32nd of the staff height.
constexpr int kColumnGapDivisor = 32;

// The playback velocities (settings bytes) new hairpins take, by direction.
constexpr size_t kCrescendoStartByte = 49, kCrescendoEndByte = 50;
constexpr size_t kDecrescendoEndByte = 51, kDecrescendoStartByte = 52;

// A dynamic or tempo word clicked beside its staff, left of its start or right of its end,
// would belong to no measure: it is refused with a message.
constexpr uint32_t kStrMarkBesideStaff = 65363;
bool MarkPointOnStaff(CScoreEditor& ed, Point point) {
  Rect staff;
  if (!ed.GetStaffRect(kEditRow, &staff)) return false;
  if (point.x >= staff.left && point.x <= staff.right) return true;
  MessageBoxId(kStrMarkBesideStaff, kMbOk | kMbIconWarning);
  return false;
}

// The "dyn-" with the hairpin's id on the staff; -1.
int FindHairpinEnd(StaffBlock* block, int hairpin) {
  const SymbolRecord* r = RecordAt(block, hairpin);
  if (!r || r->m_dwTag != kTagDynamicLine) return -1;
  return FindRecordWithId(block, kTagDynamicLineEnd, kMarkingId, RecU16(r, kMarkingId));
}

}  // namespace

int CScoreEditor::ApplyDynamicTool(int toolId, Rect* rect, const CZoomRatio*) {
  const int index = g_DynamicTable.FindCommand(toolId);
  if (index < 0 || !rect) return kToolNothing;
  const PaletteSymbol& entry = g_DynamicTable.GetEntry(index);
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  ScoreHeader* h = GetScore();
  CStaffGeometry g;
  if (!GetStaffBlock(kEditRow) || !GetStaffGeometry(kEditRow, &g, nullptr)) return kToolNothing;
  const int ls = g.m_nLogSpacing;
  Point point{rect->left, rect->top};

  if (editMode == kModeInsert) {
    if (!MarkPointOnStaff(*this, point)) return kToolNothing;
    if (toolId == kToolSforzato || toolId == kToolSforzando) {
      // An accent mark of a chord: it needs the stem it stands before.
      CSymbolCursor finder(this, kEditRow, -1);
      const int stem = finder.HitTest(point.x - g.m_nLogLeft, point.y - g.m_nLogTop, kTagStem, ls / 2, 0);
      if (stem < 0) return kToolNothing;
      const int column = CSymbolCursor(this, kEditRow, stem).FindOwnerColumn();
      const SymbolRecord* c = column >= 0 ? RecordAt(GetStaffBlock(kEditRow), column) : nullptr;
      if (c) {
        const int gap = std::max(1, g.m_nLogHeight / kColumnGapDivisor);
        point.x = std::min(point.x - 1, c->m_rcBounds.left + g.m_nLogLeft - gap);
      } else {
        point.x -= kNoColumnShiftHalfSpaces * ls / 2;
      }
    }
    BeginUndo(kScopeStaff);
    const int at = InsertDynamic(h, point, entry.subtype);
    SymbolRecord* r = at >= 0 ? RecordAt(GetStaffBlock(kEditRow), at) : nullptr;
    if (!r || r->m_dwTag != kTagDynamic) {
      EndUndo(false);
      return kToolNothing;
    }
    CSymbolExtents extents;
    extents.Attach(&g);
    const int height = extents.GetHeight(entry.symbol, 0);
    SetRecordPoint(r, point.x - g.m_nLogLeft, point.y - g.m_nLogTop - height / 2, 0, 0, -ls);
    if (mode & kModeHiddenSymbols) r->m_bFlags |= kRecordHidden;
    LayoutDynamic(*this, kEditRow, at);
    EndUndo(true);
    return kToolChangedRecord;
  }
  if (editMode == kModeChange) {
    BeginUndo(kScopeStaff);
    const int at = ChangeDynamic(h, point, entry.subtype);
    if (at >= 0) LayoutDynamic(*this, kEditRow, at);
    EndUndo(at >= 0);
    return at >= 0 ? kToolChangedRecord : kToolNothing;
  }
  if (editMode == kModeDeleteGroup) {
    BeginUndo(kScopeStaff);
    const bool gone = DeleteDynamic(h, point) >= 0;
    EndUndo(gone);
    return gone ? kToolChangedAll : kToolNothing;
  }
  if (editMode == kModeEditShape && m_nShapeItem >= 0) {
    BeginUndo(kScopeStaff);
    ResortRecord(*this, kEditRow, m_nShapeItem, -1, true);
    EndUndo(true);
    return kToolChangedStaff;
  }
  return kToolNothing;
}

int CScoreEditor::ApplyTempoWordTool(int toolId, Rect* rect, const CZoomRatio*) {
  const int code = toolId - kFirstTempoWordTool + 1;
  if (code < 1 || code > 8 || !rect) return kToolNothing;
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  ScoreHeader* h = GetScore();
  CStaffGeometry g;
  if (!GetStaffBlock(kEditRow) || !GetStaffGeometry(kEditRow, &g, nullptr)) return kToolNothing;
  const Point point{rect->left, rect->top};
  if (editMode == kModeInsert && !MarkPointOnStaff(*this, point)) return kToolNothing;
  int result = kToolNothing;
  BeginUndo(kScopeStaff);
  if (editMode == kModeInsert) {
    const int at = InsertTempoWord(h, point, code);
    SymbolRecord* r = at >= 0 ? RecordAt(GetStaffBlock(kEditRow), at) : nullptr;
    if (r && r->m_dwTag == kTagTempoWord) {
      CSymbolExtents extents;
      extents.Attach(&g);
      const int height = extents.GetHeight(kFirstTempoWordSymbol + code - 1, 0);
      SetRecordPoint(r, point.x - g.m_nLogLeft, point.y - g.m_nLogTop - height / 2, 0, 0, 0);
      if (mode & kModeHiddenSymbols) r->m_bFlags |= kRecordHidden;
      LayoutTempoWord(*this, kEditRow, at);
      result = kToolChangedRecord;
    }
  } else if (editMode == kModeChange) {
    const int at = ChangeTempoWord(h, point, code);
    if (at >= 0) {
      LayoutTempoWord(*this, kEditRow, at);
      result = kToolChangedStaff;
    }
  } else if (editMode == kModeDeleteGroup) {
    if (DeleteTempoWord(h, point) >= 0) result = kToolChangedStaff;
  } else if (editMode == kModeEditShape && m_nShapeItem >= 0) {
    ResortRecord(*this, kEditRow, m_nShapeItem, -1, true);
    result = kToolChangedStaff;
  }
  EndUndo(result != kToolNothing);
  return result;
}

int CScoreEditor::ApplyHairpinTool(int toolId, Rect* rect, const CZoomRatio*) {
  if (!rect) return kToolNothing;
  const uint8_t type = toolId == kToolCrescendoHairpin ? kHairpinCrescendo : kHairpinDecrescendo;
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  // A drag whose first corner was above its second puts the hairpin above the staff, one
  // dragged upwards puts it under the staff.
  const bool downwards = rect->top < rect->bottom;
  const Rect range = NormalizedRect(*rect);
  const Rect16 band(range);
  ScoreHeader* h = GetScore();
  if (!GetStaffBlock(kEditRow)) return kToolNothing;

  if (editMode == kModeEditShape) {
    if (m_nShapeItem < 0) return kToolNothing;
    BeginUndo(kScopeStaff);
    StaffBlock* block = GetStaffBlock(kEditRow);
    SymbolRecord* begin = RecordAt(block, m_nShapeItem);
    const int end = FindHairpinEnd(block, m_nShapeItem);
    if (!begin || end < 0) {
      // No partner to follow the reshaped begin: the press-time shape comes back.
      if (begin) begin->m_rcBounds = m_rcShapeItem;
      EndUndo(false);
      return kToolChangedStaff;
    }
    SymbolRecord* tail = RecordAt(block, end);
    tail->m_rcBounds = begin->m_rcBounds;
    SetRecU8(tail, kMarkingVariantOffset, RecU8(begin, kMarkingVariantOffset));
    const uint16_t id = RecU16(begin, kMarkingId);
    ResortRecord(*this, kEditRow, end, -1, true);
    // The end's move may have shifted the begin record: found again by its id.
    const int again = FindRecordWithId(GetStaffBlock(kEditRow), kTagDynamicLine, kMarkingId, id);
    if (again >= 0) ResortRecord(*this, kEditRow, again, -1, true);
    EndUndo(true);
    return kToolChangedStaff;
  }

  int result = kToolNothing;
  BeginUndo(kScopeStaff);
  if (editMode == kModeInsert) {
    const bool autoPlace = IsAutoPlacing();
    const int made = InsertMarking(*this, band, SK_DYNAMIC_LINE, type, false, autoPlace, downwards);
    StaffBlock* block = GetStaffBlock(kEditRow);
    const int begin = made >= 0 ? made & 0xFFFF : -1, end = made >= 0 ? (made >> 16) & 0xFFFF : -1;
    SymbolRecord* r = begin >= 0 ? RecordAt(block, begin) : nullptr;
    SymbolRecord* tail = end >= 0 ? RecordAt(block, end) : nullptr;
    if (r && r->m_dwTag == kTagDynamicLine) {
      const uint8_t* settings = ScoreDocSettings(h);
      const bool crescendo = type == kHairpinCrescendo;
      SetRecU8(r, kMarkingPlaybackOffset, settings[crescendo ? kCrescendoStartByte : kDecrescendoStartByte]);
      if (tail && tail->m_dwTag == kTagDynamicLineEnd)
        SetRecU8(tail, kMarkingPlaybackOffset, settings[crescendo ? kCrescendoEndByte : kDecrescendoEndByte]);
      r->m_nAnchorOffset = 0;
      if (mode & kModeHiddenSymbols) r->m_bFlags |= kRecordHidden;
      // Automatic placement moves it clear of the staff and the stems; otherwise it stays on
      // the side the user dragged it to.
      if (autoPlace) PlaceHairpin(*this, kEditRow, begin, tail ? end : -1);
      result = kToolChangedRecord;
    }
  } else if (editMode == kModeChange) {
    if (ReplaceMarking(*this, band, SK_DYNAMIC_LINE, type, false) >= 0) result = kToolChangedStaff;
  } else if (editMode == kModeDeleteGroup) {
    if (DeleteMarking(h, band, SK_DYNAMIC_LINE, type) >= 0) result = kToolChangedStaff;
  }
  EndUndo(result != kToolNothing);
  return result;
}

}  // namespace vuvoze
