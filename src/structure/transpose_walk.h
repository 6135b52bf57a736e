#pragma once
// The walk that every pass of a transposition shares: each staff of each system of each page
// of one score-part, in store order, on row 0, with one progress step per staff.

#include <cstdint>

#include "platform/core/progress.h"
#include "scorecontext/score_context.h"
#include "store/store.h"

namespace vuvoze {

// The signed key (fifths, flats negative) of a key-signature record.
int SignedKeyOf(const SymbolRecord* keySignature);

// Calls staff(firstSystem) with row 0 on each staff of score-part `part` (firstSystem: the
// staff lies in the first system of its page). The progress bar starts at 0 and steps once
// per staff. False when the user cancelled (the walk stops at once) or staff returned false;
// true otherwise, also when the part cannot be entered (nothing visited).
template <typename StaffFn>
bool WalkPartStaves(CScoreContext& context, int part, StaffFn&& staff) {
  ScoreHeader* h = context.GetScore();
  SetProgressPos(0);
  LeaveToHeader(h, kEditRow);
  if (!GoToPart(h, kEditRow, part)) return true;
  for (int g = 0; GoToPage(h, kEditRow, g == 0 ? 0 : kStepNext); ++g)
    for (int y = 0; GoToSystem(h, kEditRow, y == 0 ? 0 : kStepNext); ++y)
      for (int t = 0; GoToStaff(h, kEditRow, t == 0 ? 0 : kStepNext); ++t) {
        if (!StepProgress()) return false;
        if (!staff(GetSystemIndex(h, kEditRow) == 0)) return false;
      }
  return true;
}

}  // namespace vuvoze
