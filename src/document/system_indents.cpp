// The left indents of a score-part's systems, as wide as their staff labels need.

#include "document/system_indents.h"

#include "editor/score_drawer.h"
#include "scorecontext/score_context.h"
#include "store/row_guards.h"
#include "store/store.h"
#include "store/system_spacing.h"

namespace vuvoze {
namespace {

// Row 0 stands on a system: its own list takes `width` as its indent and the system and its
// staves move their left edge by the change, each staff's content refitted to its new width.
void SetSystemIndentWidth(CScoreContext& score, int width) {
  ScoreHeader* h = score.GetScore();
  ScoreSystem* system = score.GetSystemBlock(kEditRow);
  if (!system) return;
  const int old = system->m_OwnList.m_nLeftIndent;
  const int change = width - old;
  system->m_rcSystem.left = int16_t(system->m_rcSystem.left + change);
  system->m_OwnList.m_nLeftIndent = int16_t(width);
  if (change == 0) return;
  LeaveStaff(h, kEditRow);
  const int staves = score.GetStaffCount(kEditRow);
  for (int i = 0; i < staves; ++i) {
    if (!GoToStaff(h, kEditRow, i)) continue;
    StaffBlock* staff = score.GetStaffBlock(kEditRow);
    if (!staff) continue;
    staff->m_rcStaff.left = int16_t(staff->m_rcStaff.left + change);
    // A wider indent leaves the staff narrower: its symbols close up to the new width.
    RespaceStaff(score, -change);
    LeaveStaff(h, kEditRow);
  }
}

// Row 0 to system `n` of its part, counted across the pages; false when there is none.
bool EnterPartSystem(ScoreHeader* h, int n) { return GoToPartSystem(h, kEditRow, GetPartIndex(h, kEditRow), n); }

// Row 0's score-part, the first one when row 0 stands above the parts (as after a conversion).
bool OnPart(ScoreHeader* h) {
  if (GetPartIndex(h, kEditRow) >= 0) return true;
  return GetPartCount(h) > 0 && GoToPart(h, kEditRow, 0);
}

}  // namespace

bool IndentFirstSystem(CScoreContext& score) {
  ScoreHeader* h = score.GetScore();
  if (!h || !OnPart(h) || !EnterPartSystem(h, 0)) return true;
  SetSystemIndentWidth(score, MeasurePartNameWidth(score, kEditRow, nullptr));
  LeaveStaff(h, kEditRow);
  GoToStaff(h, kEditRow, 0);
  return true;
}

bool IndentOtherSystems(CScoreContext& score) {
  ScoreHeader* h = score.GetScore();
  if (!h) return true;
  CRowPosition back(&score, kEditRow, true);
  if (!OnPart(h)) return true;
  // One width for all: the short names as the second system of the part measures them.
  if (!EnterPartSystem(h, 1)) return true;
  const int width = MeasurePartNameWidth(score, kEditRow, nullptr);
  for (int n = 1; EnterPartSystem(h, n); ++n) SetSystemIndentWidth(score, width);
  return true;
}

}  // namespace vuvoze
