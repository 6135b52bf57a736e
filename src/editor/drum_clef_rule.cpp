/*
 * Decides whether an edit that adds, changes or removes a percussion clef may go on. CheckDrumClef
 * first works out from the mode, the new clef and the clef under the point whether the edit
 * concerns a percussion clef at all, and lets other edits pass. It then walks the earlier systems
 * for the same part staff, and for an insertion also checks the distance from the staff's start.
 * The walk moves kWalkRow, while the edited staff is read from row 0.
 */
#include "editor/drum_clef_rule.h"

#include <algorithm>

#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "scorecontext/score_context.h"
#include "store/program_options.h"
#include "store/row_guards.h"
#include "store/staff_block.h"
#include "store/store_limits.h"
#include "store/store_rows.h"
#include "store/symbol_cursor.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

constexpr uint32_t kIdsDrumClefRefused = 144;
constexpr uint32_t kIdsDoNotDisplayInfo = 124;
constexpr int kInsertReachLimit = 100;  // page units from the staff's start

// True when the clef record whose horizontal extent holds staff x on row 0 is a percussion
// clef.
bool IsPercussionClefAt(CScoreContext& context, int x) {
  CSymbolCursor cursor(&context, kEditRow, -1);
  for (int at = cursor.FindNext(kTagClef); at >= 0; at = cursor.FindNext(kTagClef)) {
    const SymbolRecord* r = cursor.GetRecord();
    if (x >= r->m_rcBounds.left && x <= r->m_rcBounds.right)
      return (RecU8(r, kClefTypeOffset) & kClefTypeMask) == kClefPercussion;
  }
  return false;
}

// True when a system before row 0's, in the same score-part, shows row 0's part staff.
bool PartStaffShownEarlier(CScoreContext& context) {
  ScoreHeader* h = context.GetScore();
  const int partStaff = context.GetStaffPart(kEditRow, GetStaffIndex(h, kEditRow));
  const int part = GetPartIndex(h, kEditRow), page = GetPageIndex(h, kEditRow), system = GetSystemIndex(h, kEditRow);
  // Without a part or part staff nothing can be matched, so no earlier appearance is reported.
  if (partStaff < 0 || part < 0) return false;
  CRowPosition keep(&context, kWalkRow, true);
  LeaveToHeader(h, kWalkRow);
  if (!GoToPart(h, kWalkRow, part)) return false;
  for (int g = 0; g <= page; ++g) {
    LeavePage(h, kWalkRow);
    if (!GoToPage(h, kWalkRow, g)) return false;
    // Earlier pages are searched whole, row 0's own page only up to its system: on page 2, system
    // 1, that is all of pages 0 and 1, then system 0 of page 2.
    const int systems = g == page ? system : GetSystemCount(h, kWalkRow);
    for (int s = 0; s < systems; ++s) {
      LeaveSystem(h, kWalkRow);
      if (GoToSystem(h, kWalkRow, s) && context.FindStaffOfPart(kWalkRow, partStaff) >= 0) return true;
    }
  }
  return false;
}

bool Refuse() {
  ShowOnceMessageBox(ProgramOptions(), kShowDrumClefMessage,
                     {LoadString(kIdsDrumClefRefused), LoadString(kIdsDoNotDisplayInfo)});
  return false;
}

}  // namespace

bool CheckDrumClef(CScoreContext& context, int mode, int code, Point page, int* result) {
  int dummy = 0;
  // Lets callers pass null for result.
  int& under = result ? *result : dummy;
  under = 0;
  ScoreHeader* h = context.GetScore();
  const StaffBlock* block = h ? CSymbolCursor(&context, kEditRow, -1).GetStaffBlock() : nullptr;
  if (!block) return true;
  // Clef bounds and the insertion limit are relative to the staff's top left corner.
  const Point staff{page.x - block->m_rcStaff.left, page.y - block->m_rcStaff.top};
  const bool percussion = (code & kClefTypeMask) == kClefPercussion;
  switch (mode) {
    case kClefEditInsert:
      if (!percussion) return true;
      under = 1;
      break;
    case kClefEditChange:
      // The new clef is tested first, so changing one percussion clef into another reports 1, not
      // -1.
      if (percussion)
        under = 1;
      else if (IsPercussionClefAt(context, staff.x))
        under = -1;
      else
        return true;
      break;
    case kClefEditDelete:
      if (!IsPercussionClefAt(context, staff.x)) return true;
      under = -1;
      break;
    default:
      return true;
  }
  // A refusal leaves the 1 or -1 in result.
  if (PartStaffShownEarlier(context)) return Refuse();
  if (mode == kClefEditInsert) {
    // A staff 32 units high allows 64 units, one 60 high is capped at 100; a point exactly at the
    // limit passes.
    const int reach = std::min(kInsertReachLimit, 2 * (block->m_rcStaff.bottom - block->m_rcStaff.top));
    if (staff.x > reach) return Refuse();
  }
  return true;
}

}  // namespace vuvoze
