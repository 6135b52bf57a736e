// The articulation tools and the small marks of the marks palette.
//
// Articulations, ornaments, augmentation dots, fermatas and bowings are fields of the stem of
// the clicked note: the store sets them and the chord is laid out again. Fingerings and
// rehearsal numbers, breath marks and pedal signs are 18-byte records of their own tag at the
// clicked place. Each action is one undo step of the staff; the dispatcher converts the staff
// into the sequence afterwards, so a staccato is heard short and a fermata held.

#include "editor/chord_layout.h"
#include "editor/mark_layout.h"
#include "editor/palette_state.h"
#include "editor/palette_symbols.h"
#include "editor/record_resort.h"
#include "editor/score_editor.h"
#include "store/articulations.h"
#include "store/record_stream.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/tagged_cursors.h"
#include "store/undo_history.h"

namespace vuvoze {

namespace {

constexpr int kMarkValueOffset = 16;

// A palette articulation tool: the store's code and its second value (tremolo strokes, dots).
struct ArticulationTool {
  int toolId;
  int code;
  int value;
};
constexpr ArticulationTool kArticulationTools[] = {
    {16434, kArtStaccato, 0},       {16435, kArtTenuto, 0},  {16437, kArtAccent, 0},   {16438, kArtSoftAccent, 0},
    {16441, kArtMordent, 0},        {16442, kArtInvertedMordent, 0},                    {16443, kArtTremolo, 1},
    {16444, kArtTremolo, 2},        {16445, kArtTremolo, 3}, {16446, kArtTremolo, 4},  {16432, kArtDots, 1},
    {16433, kArtDots, 2},           {16439, kArtFermata, 0}, {16548, kArtTurn, 0},     {16549, kArtDownBow, 0},
    {16550, kArtUpBow, 0},
};

const ArticulationTool* FindArticulationTool(int toolId) {
  for (const ArticulationTool& t : kArticulationTools)
    if (t.toolId == toolId) return &t;
  return nullptr;
}

}  // namespace

int CScoreEditor::ApplyArticulationTool(int toolId, Rect* rect, const CZoomRatio*) {
  const ArticulationTool* tool = FindArticulationTool(toolId);
  if (!tool || !rect) return kToolNothing;
  const uint32_t editMode = GetPaletteMode() & kEditModeMask;
  if (editMode != kModeInsert && editMode != kModeChange && editMode != kModeDeleteGroup) return kToolNothing;
  ScoreHeader* h = GetScore();
  if (!GetStaffBlock(kEditRow)) return kToolNothing;
  const Point point{rect->left, rect->top};
  BeginUndo(kScopeStaff);
  int done = -1;
  if (editMode == kModeInsert)
    done = SetArticulation(h, point, tool->code, tool->value);
  else if (editMode == kModeChange)
    done = ReplaceArticulation(h, point, tool->code, tool->value);
  else
    done = ClearArticulation(h, point, tool->code);
  if (done <= 0) {
    EndUndo(false);
    return kToolNothing;
  }
  LayoutChord(*this, GetColumnOffset(h, kEditRow), kChordModeAuto, kEditRow, 0);
  EndUndo(true);
  return kToolChangedStaff;
}

int CScoreEditor::ApplyMarkTool(int toolId, Rect* rect, const CZoomRatio*) {
  const int index = g_MarkTable.FindCommand(toolId);
  if (index < 0 || !rect) return kToolNothing;
  const PaletteSymbol& entry = g_MarkTable.GetEntry(index);
  const uint32_t mode = GetPaletteMode();
  const uint32_t editMode = mode & kEditModeMask;
  StaffBlock* block = GetStaffBlock(kEditRow);
  if (!block) return kToolNothing;
  const Rect range = *rect;
  CTaggedCursor cursor(entry.tag, this, kEditRow, -1);
  int result = kToolNothing;
  BeginUndo(kScopeStaff);
  if (editMode == kModeInsert) {
    const int at = cursor.Insert(range, entry.subtype);
    if (at >= 0) {
      if (mode & kModeHiddenSymbols) cursor.SetHidden(1);
      LayoutMark(*this, kEditRow, entry.tag, at);
      result = kToolChangedRecord;
    }
  } else if (editMode == kModeChange) {
    Point staff;
    cursor.PageToStaff(&staff, range.left, range.top);
    const int at = cursor.FindAt(staff.x, staff.y, entry.tag);
    if (SymbolRecord* r = at >= 0 ? RecordAt(GetStaffBlock(kEditRow), at) : nullptr) {
      SetRecU8(r, kMarkValueOffset, uint8_t(entry.subtype));
      SeekRecord(GetScore(), kEditRow, at);
      LayoutMark(*this, kEditRow, entry.tag, at);
      result = kToolChangedRecord;
    }
  } else if (editMode == kModeDeleteGroup) {
    if (cursor.DeleteAt({range.left, range.top}, entry.tag) > 0) result = kToolChangedStaff;
  } else if (editMode == kModeEditShape && m_nShapeItem >= 0) {
    ResortRecord(*this, kEditRow, m_nShapeItem, -1, false);
    result = kToolChangedSystem;
  }
  EndUndo(result != kToolNothing);
  return result;
}

}  // namespace vuvoze
