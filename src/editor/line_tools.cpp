// The tools of the marks that span a stretch of a staff: line marks (ottava, ritenuto,
// accelerando, decel., crescendo words), pedal lines and trills over a dragged range, and the
// arpeggio and glissando of a chord. Each action but the glissando is one undo step (the
// glissando's stem link keeps its own step, of the systems it joins); the dispatcher converts
// the staff into the sequence afterwards, so a pedal line works the pedal and an accelerando
// speeds the music up at the next Play.

#include <algorithm>

#include "editor/mark_layout.h"
#include "editor/palette_state.h"
#include "editor/palette_symbols.h"
#include "editor/record_ops.h"
#include "editor/record_resort.h"
#include "editor/score_editor.h"
#include "store/arpeggios.h"
#include "store/chord_cursors.h"
#include "store/line_groups.h"
#include "store/markings.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/symbol_kinds.h"
#include "store/undo_history.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

namespace {

constexpr int kToolPedalWithMarks = 16534;
// A pedal line dragged (nearly) level, less than this high in page units, takes hooks this
// many line spaces high: the drag gives the line, not the hooks.
constexpr int kLevelPedalHookUnits = 4;
constexpr int kLevelPedalHookSpaces = 1;
// "%1 was not drawn: drag it along the staff, from where the pedal goes down to where it comes up."
constexpr uint32_t kIdsPedalNotDragged = 65372;
constexpr uint8_t kPedalStyleOf16535 = 32;
constexpr int kMarkingId = 16;
// The settings byte with the playback of new trills.
constexpr size_t kTrillPlaybackSetting = 98;
// A changed trill is at most this many units high.
constexpr int kTrillMostHeight = 30;
// Without automatic placement a trill's range is moved this many line spaces left for the
// store (the mark stands left of the chord it ornaments) and back on the new record.
constexpr int kTrillShiftSpaces = 2;
// The arpeggio and stem-link results that mean a change reached past the staff.
constexpr unsigned kSpansStaves = 0xFFFF0000u;
constexpr int kLinkChangedStaff = 256;

// The "tri-" with the trill's id on the staff; -1.
int FindTrillEnd(StaffBlock* block, int trill) {
  const SymbolRecord* r = RecordAt(block, trill);
  if (!r || r->m_dwTag != kTagTrill) return -1;
  return FindRecordWithId(block, kTagTrillEnd, kMarkingId, RecU16(r, kMarkingId));
}

}  // namespace

int CScoreEditor::ApplyTextMarkTool(int toolId, Rect* rect, const CZoomRatio*) {
  const int index = g_LineTable.FindCommand(toolId);
  if (index < 0 || !rect) return kToolNothing;
  const PaletteSymbol& entry = g_LineTable.GetEntry(index);
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  const Rect drawn = *rect;
  const Rect range = NormalizedRect(*rect);
  if (!GetStaffBlock(kEditRow)) return kToolNothing;
  int result = kToolNothing;
  BeginUndo(kScopeStaff);
  if (editMode == kModeInsert || editMode == kModeChange) {
    CLineGroup group(this, kEditRow);
    if (group.FindAt({range.left, range.top}, entry.tag) < 0) {
      CLineGroup line(this, kEditRow);
      // Over the chords the band selected.
      const int at = line.Create(entry.tag, entry.subtype, -1, nullptr);
      if (at >= 0) {
        if (mode & kModeHiddenSymbols) CLineGroup(entry.tag, this, kEditRow, at).SetHidden(1);
        LayoutLineMark(*this, kEditRow, at, drawn);
        result = kToolChangedStaff;
      }
    }
  } else if (editMode == kModeDeleteGroup) {
    CLineGroup group(this, kEditRow);
    if (group.FindAt({range.left, range.top}, entry.tag) >= 0 && group.DeleteAt(entry.tag, {range.left, range.top}))
      result = kToolChangedStaff;
  } else if (editMode == kModeEditShape && m_nShapeItem >= 0) {
    const SymbolRecord* r = RecordAt(GetStaffBlock(kEditRow), m_nShapeItem);
    const uint32_t tag = r ? r->m_dwTag : 0;
    CLineGroup group(tag, this, kEditRow, m_nShapeItem);
    if (group.GetCount() > 0 && group.MoveTo(tag, range) >= 0) {
      result = kToolChangedSystem;
    } else if (SymbolRecord* caught = RecordAt(GetStaffBlock(kEditRow), m_nShapeItem)) {
      caught->m_rcBounds = m_rcShapeItem;
      result = kToolChangedStaff;
    }
  }
  EndUndo(result != kToolNothing);
  return result;
}

int CScoreEditor::ApplyPedalTool(int toolId, Rect* rect, const CZoomRatio*) {
  if (!rect) return kToolNothing;
  const int style = toolId == kToolPedalWithMarks ? kPedalStyleWithMarks : kPedalStyleOf16535;
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  const Rect range = NormalizedRect(*rect);
  const Point corner{range.left, range.top};
  StaffBlock* block = GetStaffBlock(kEditRow);
  if (!block) return kToolNothing;
  if (editMode == kModeEditShape && m_nShapeItem >= 0) {
    const SymbolRecord* r = RecordAt(block, m_nShapeItem);
    // The marks of the marks palette and the line marks are written back through this tool
    // too: they keep their own place by x.
    if (!r || (r->m_dwTag != kTagPedalLine && r->m_dwTag != kTagPedalLineEnd)) {
      if (const int line = r ? g_LineTable.FindTag(r->m_dwTag, -1) : -1; line >= 0)
        return ApplyTextMarkTool(g_LineTable.GetEntry(line).toolId, rect, nullptr);
      if (const int mark = r ? g_MarkTable.FindTag(r->m_dwTag, -1) : -1; mark >= 0)
        return ApplyMarkTool(g_MarkTable.GetEntry(mark).toolId, rect, nullptr);
      return PlaceShapeItem();
    }
  }
  int result = kToolNothing;
  BeginUndo(kScopeStaff);
  if (editMode == kModeInsert || editMode == kModeChange) {
    CPedalGroup existing(this, kEditRow);
    const bool there = existing.FindAt(corner, kTagPedalLine) >= 0;
    if (editMode == kModeInsert && !there) {
      // A line dragged level is the line itself: its hooks reach up from it a line space.
      Rect drawn = range;
      if (drawn.bottom - drawn.top < kLevelPedalHookUnits) {
        CStaffGeometry g;
        const int space = GetStaffGeometry(kEditRow, &g, nullptr) ? g.m_nLogSpacing : 0;
        drawn.top = drawn.bottom - std::max(space * kLevelPedalHookSpaces, kLevelPedalHookUnits);
      }
      CPedalGroup line(this, kEditRow);
      const int at = line.Create(drawn, style);
      if (at >= 0) {
        if (mode & kModeHiddenSymbols) CPedalGroup(this, kEditRow, at).SetHidden(1);
        result = kToolChangedStaff;
      } else {
        // A level drag has its hooks by now: what fails is a click, or a drag too short for a line.
        Refuse(kIdsPedalNotDragged);
      }
    } else {
      CPedalGroup line(this, kEditRow);
      if (line.InsertMark(corner, style) > 0) result = kToolChangedStaff;
    }
  } else if (editMode == kModeDeleteGroup) {
    CPedalGroup line(this, kEditRow);
    if (line.FindAt(corner, kTagPedalLine) >= 0 && line.DeleteAt(corner)) result = kToolChangedStaff;
  } else if (editMode == kModeEditShape && m_nShapeItem >= 0) {
    CPedalGroup line(this, kEditRow, m_nShapeItem);
    if (line.GetCount() > 0 && line.MoveTo(range) >= 0) {
      result = kToolChangedSystem;
    } else if (SymbolRecord* caught = RecordAt(GetStaffBlock(kEditRow), m_nShapeItem)) {
      caught->m_rcBounds = m_rcShapeItem;
      result = kToolChangedStaff;
    }
  }
  EndUndo(result != kToolNothing);
  return result;
}

int CScoreEditor::ApplyTrillTool(int, Rect* rect, const CZoomRatio*) {
  if (!rect) return kToolNothing;
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  ScoreHeader* h = GetScore();
  CStaffGeometry g;
  if (!GetStaffBlock(kEditRow) || !GetStaffGeometry(kEditRow, &g, nullptr)) return kToolNothing;
  const Rect range = NormalizedRect(*rect);
  const uint8_t playback = ScoreDocSettings(h)[kTrillPlaybackSetting];

  if (editMode == kModeEditShape) {
    if (m_nShapeItem < 0) return kToolNothing;
    BeginUndo(kScopeStaff);
    StaffBlock* block = GetStaffBlock(kEditRow);
    SymbolRecord* trill = RecordAt(block, m_nShapeItem);
    const int end = FindTrillEnd(block, m_nShapeItem);
    if (!trill || end < 0) {
      if (trill) trill->m_rcBounds = m_rcShapeItem;
      EndUndo(false);
      return kToolChangedStaff;
    }
    RecordAt(block, end)->m_rcBounds = trill->m_rcBounds;
    const uint16_t id = RecU16(trill, kMarkingId);
    ResortRecord(*this, kEditRow, end, -1, true);
    const int again = FindRecordWithId(GetStaffBlock(kEditRow), kTagTrill, kMarkingId, id);
    if (again >= 0) ResortRecord(*this, kEditRow, again, -1, true);
    EndUndo(true);
    return kToolChangedStaff;
  }

  int result = kToolNothing;
  if (editMode == kModeInsert) {
    // A trill ornaments a chord: a stem must stand at the range's first corner.
    CSymbolCursor finder(this, kEditRow, -1);
    if (finder.HitTest(range.left - g.m_nLogLeft, range.top - g.m_nLogTop, kTagStem, g.m_nLogSpacing, 0) < 0)
      return kToolNothing;
    // Without automatic placement the range is stored two line spaces to the left (its right
    // edge too when it is wider than that) and the new trill shifted back; with it, the trill
    // spans the selected chords.
    const bool autoPlace = IsAutoPlacing();
    Rect stored = range;
    const int shift = autoPlace ? 0 : kTrillShiftSpaces * g.m_nLogSpacing;
    const bool wide = range.Width() > shift;
    stored.left -= shift;
    if (wide) stored.right -= shift;
    BeginUndo(kScopeStaff);
    const int made = InsertMarking(*this, Rect16(stored), SK_TRILL, 1, true, autoPlace, false);
    StaffBlock* block = GetStaffBlock(kEditRow);
    const int begin = made >= 0 ? made & 0xFFFF : -1, end = made >= 0 ? (made >> 16) & 0xFFFF : -1;
    SymbolRecord* r = begin >= 0 ? RecordAt(block, begin) : nullptr;
    if (r && r->m_dwTag == kTagTrill) {
      r->m_rcBounds.Offset(shift, 0);
      if (!wide) r->m_rcBounds.right = int16_t(r->m_rcBounds.right - shift);
      r->m_nAnchorOffset = 0;
      SetRecU8(r, kMarkingPlaybackOffset, playback);
      if (mode & kModeHiddenSymbols) r->m_bFlags |= kRecordHidden;
      LayoutTrill(*this, kEditRow, begin, end);
      result = kToolChangedRecord;
    }
    EndUndo(result != kToolNothing);
    return result;
  }
  BeginUndo(kScopeStaff);
  if (editMode == kModeChange) {
    const int made = ReplaceMarking(*this, Rect16(range), SK_TRILL, 1, true);
    StaffBlock* block = GetStaffBlock(kEditRow);
    const int begin = made >= 0 ? made & 0xFFFF : -1, end = made >= 0 ? (made >> 16) & 0xFFFF : -1;
    if (SymbolRecord* r = begin >= 0 ? RecordAt(block, begin) : nullptr) {
      SetRecU8(r, kMarkingPlaybackOffset, playback);
      if (r->m_rcBounds.Height() > kTrillMostHeight) {
        r->m_rcBounds.top = int16_t(r->m_rcBounds.bottom - kTrillMostHeight);
        if (SymbolRecord* tail = RecordAt(block, end)) tail->m_rcBounds.top = r->m_rcBounds.top;
      }
      LayoutTrill(*this, kEditRow, begin, end);
      result = kToolChangedStaff;
    }
  } else if (editMode == kModeDeleteGroup) {
    if (DeleteMarking(h, Rect16(range), SK_TRILL, 1) >= 0) result = kToolChangedStaff;
  }
  EndUndo(result != kToolNothing);
  return result;
}

int CScoreEditor::ApplyArpeggioTool(int, Rect* rect, const CZoomRatio*) {
  if (!rect) return kToolNothing;
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  const bool downwards = rect->top < rect->bottom;
  const Rect range = NormalizedRect(*rect);
  if (!GetStaffBlock(kEditRow)) return kToolNothing;
  BeginUndo(kScopeSystem);
  CArpgCursor arpeggio(this, kEditRow, -1);
  int result = kToolNothing;
  if (editMode == kModeInsert) {
    const int made = arpeggio.InsertOnSelection(downwards ? 1 : 0, (mode & kModeHiddenSymbols) != 0);
    if (made != -1) result = (unsigned(made) & kSpansStaves) != kSpansStaves ? kToolChangedSystem : kToolChangedStaff;
  } else if (editMode == kModeChange) {
    const int made = arpeggio.ChangeAt({range.left, range.top}, -1);
    if (made != -1) result = (unsigned(made) & kSpansStaves) != kSpansStaves ? kToolChangedSystem : kToolChangedStaff;
  } else if (editMode == kModeDeleteGroup) {
    const int gone = arpeggio.DeleteAt({range.left, range.top});
    if (gone > 0) result = gone == 1 ? kToolChangedStaff : kToolChangedSystem;
  } else if (editMode == kModeEditShape && m_nShapeItem >= 0) {
    CArpgCursor caught(this, kEditRow, m_nShapeItem);
    const SymbolRecord* r = caught.GetRecord();
    const int made = caught.SetStyle(-1);
    if (made != -1) {
      const bool oneStaff = r && RecU8(r, 18) == RecU8(r, 19);
      result = oneStaff || (unsigned(made) & kSpansStaves) == kSpansStaves ? kToolChangedStaff : kToolChangedSystem;
    }
  }
  EndUndo(result != kToolNothing);
  return result;
}

int CScoreEditor::ApplyGlissandoTool(int, Rect* rect, const CZoomRatio*) {
  if (!rect) return kToolNothing;
  const uint32_t editMode = GetPaletteMode() & kEditModeMask;
  CStaffGeometry g;
  if (!GetStaffBlock(kEditRow) || !GetStaffGeometry(kEditRow, &g, nullptr)) return kToolNothing;
  const Rect range = NormalizedRect(*rect);
  CSymbolCursor finder(this, kEditRow, -1);
  const int stem = finder.HitTest(range.left - g.m_nLogLeft, range.top - g.m_nLogTop, kTagStem, g.m_nLogSpacing / 2, 0);
  if (stem < 0) return kToolNothing;
  CStemCursor cursor(this, kEditRow, stem);
  int done = 0;
  if (editMode == kModeInsert || editMode == kModeChange)
    done = cursor.Link();
  else if (editMode == kModeDeleteGroup)
    done = cursor.Unlink(true);
  if (done == 0) return kToolNothing;
  return done == kLinkChangedStaff ? kToolChangedStaff : kToolChangedAll;
}

}  // namespace vuvoze
