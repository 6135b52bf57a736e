/*
 * Answers what lies under a point and what a press there does. FindRecordAtPoint walks the row's
 * records and weighs overlapping hits by SpannerPriority, leaving the row on the winner, while
 * GetMouseDownBehaviour only maps mode, tool and buttons to flags. ToggleStemSelection flips a
 * flag bit on a stem and its column, then brings the marks on staff, system and page into step.
 */
#include "editor/hit_test.h"

#include "editor/palette_state.h"
#include "editor/palette_symbols.h"
#include "editor/stem_services.h"
#include "platform/core/ui.h"
#include "scorecontext/score_context.h"
#include "store/chord_cursors.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/row_guards.h"
#include "store/staff_frame.h"
#include "store/symbol_cursor.h"

namespace vuvoze {

namespace {

constexpr int kToolTrill = 16440;
constexpr int kToolPedalLine = 16534;
constexpr int kToolPedalLineMarks = 16535;
// The tools whose symbol is dragged out over a range: tuplets, Legato, Arpeggio, hairpins.
constexpr int kRangeTools[] = {16498, 16499, 16500, 16501, 16502, 16561, 16503, 16436, 16556, 16504, 16505};

// Page, system and staff marks of "holds a selection".
constexpr uint8_t kHoldsSelection = 0x40;
constexpr uint8_t kStaffHoldsSelected = 0x80;

}  // namespace

int SpannerPriority(uint32_t tag) {
  for (int i = 0; i < int(std::size(kSpannerPriority)); ++i)
    if (kSpannerPriority[i] == tag) return i;
  return -1;
}

int FindRecordAtPoint(CScoreContext& context, int row, Point* pt) {
  ScoreHeader* h = context.GetScore();
  CStaffGeometry g;
  if (!FillStaffGeometry(context, row, &g, nullptr)) return -1;
  // From here on *pt is a staff point, even when -1 is returned for a miss; it stays a page point
  // when the row has no staff geometry.
  pt->x -= g.m_nLogLeft;
  pt->y -= g.m_nLogTop;
  if (SeekRecord(h, row, 0) < 0) return -1;
  int found = -1, foundPriority = -1;
  // The staff-begin record at offset 0 is passed.
  for (int offset = StepRecord(h, row); offset >= 0; offset = StepRecord(h, row)) {
    const SymbolRecord* r = GetCurrentRecord(h, row);
    if (!r || IsContinuationTag(r->m_dwTag) || r->m_nLength < kRecordHeaderBytes) continue;
    const Rect16 box = r->m_rcBounds;
    if (box.right - box.left < 0) continue;
    if (pt->x < box.left || pt->x >= box.right || pt->y < box.top || pt->y >= box.bottom) continue;
    const int priority = SpannerPriority(r->m_dwTag);
    // The test on found lets a listed spanner be the first hit, since foundPriority also starts at
    // -1. After a beam (16) a tie (6) takes over, a slur (12) after that does not, and an unlisted
    // record (-1) beats them all.
    if (found < 0 || priority <= foundPriority) {
      found = offset;
      foundPriority = priority;
    }
  }
  if (found >= 0) SeekRecord(h, row, found);
  return found;
}

int GetMouseDownBehaviour(uint32_t paletteMode, int toolId, unsigned mouseButtons) {
  const uint32_t mode = paletteMode & kEditModeMask;
  if (mode == kModeVoiceColor) return kPressAssignsVoice;
  if (mode == kModeDeleteGroup) return 0;
  if (mode == kModeSelect)
    return (mouseButtons & kMouseRight) ? kPressStartsBand | kPressKeepsBand : kPressStartsBand | kPressSelectsLive;
  // This reads the whole palette word, not the masked mode, and comes after the voice, delete and
  // select modes, which therefore win over it.
  if (paletteMode & kModeSelectRight) return kPressStartsBand | kPressKeepsBand;
  // Trill in insert mode has to be caught before the next test, which would give it a band.
  if (mode == kModeInsert && toolId == kToolTrill) return 0;
  if (toolId == kToolTrill || toolId == kToolPedalLine || toolId == kToolPedalLineMarks)
    return kPressStartsBand | kPressAppliesTool;
  for (int id : kRangeTools)
    if (id == toolId) return kPressStartsBand | kPressSelectsLive | kPressSelectsAtEnd | kPressAppliesTool;
  if (g_LineTable.FindCommand(toolId) >= 0)
    return kPressStartsBand | kPressSelectsLive | kPressSelectsAtEnd | kPressAppliesTool;
  return 0;
}

int ToggleStemSelection(CScoreContext& context, Point page, uint8_t* nowSelected) {
  int offset;
  {
    // The guards end with this block, so both rows are back in place before the cursors below are
    // opened on the stem.
    CRecordPosition keep0(&context, kEditRow, true), keep3(&context, kWalkRow, true);
    offset = FindStemAtPoint(context, kEditRow, page);
  }
  if (offset < 1) return -1;
  CSymbolCursor stem(&context, kEditRow, offset);
  SymbolRecord* r = stem.GetRecord();
  if (!r) return -1;
  SymbolRecord* column = nullptr;
  if (const int c = stem.FindOwnerColumn(); c >= 0) column = CSymbolCursor(&context, kEditRow, c).GetRecord();
  StaffBlock* staff = context.GetStaffBlock(kEditRow);
  ScoreSystem* system = context.GetSystemBlock(kEditRow);
  ScorePage* pageBlock = context.GetPageBlock(kEditRow);
  if (r->m_bFlags & kRecordSelected) {
    r->m_bFlags &= ~kRecordSelected;
    if (column) column->m_bFlags &= ~kRecordSelected;
    // The stem's own bit is already cleared, so the count covers the others alone and the marks go
    // when none is left.
    if (CountSelectedStems(context) == 0) {
      if (staff) staff->m_bFlags &= ~kStaffHoldsSelected;
      if (system) system->m_bFlags &= ~kHoldsSelection;
      if (pageBlock) pageBlock->m_bFlags &= ~kHoldsSelection;
    }
    if (nowSelected) *nowSelected = 0;
  } else {
    r->m_bFlags |= kRecordSelected;
    if (column) column->m_bFlags |= kRecordSelected;
    if (staff) staff->m_bFlags |= kStaffHoldsSelected;
    if (system) system->m_bFlags |= kHoldsSelection;
    if (pageBlock) pageBlock->m_bFlags |= kHoldsSelection;
    if (nowSelected) *nowSelected = 1;
  }
  return offset;
}

Rect GetRow0RecordPageRect(CScoreContext& context, int offset) {
  Rect r;
  CSymbolCursor(&context, kEditRow, offset).GetRecordPageRect(&r);
  return r;
}

int FindTextAt(CScoreContext& context, int row, Point page) {
  CSymbolCursor cursor(&context, row, -1);
  Point staff;
  // The search works in staff coordinates, so the page point is converted through the same cursor
  // first.
  cursor.PageToStaff(&staff, page.x, page.y);
  return cursor.FindAt(staff.x, staff.y, kTagText);
}

}  // namespace vuvoze
