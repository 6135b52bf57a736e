#pragma once
// Stepping a structure dialog through the score: the six navigation buttons of the System
// Manager, Re-link Parts and Instrument Templates dialogs move row 0 of the score by part,
// page or system while the dialog stays open, and the question asked before changes made
// for the old position are left behind.

#include <cstdint>
#include <functional>

namespace vuvoze {

class CScoreContext;

enum StructureNavButton : int {
  kNavPrevPart = 1029,
  kNavPrevPage = 1030,
  kNavPrevSystem = 1031,
  kNavNextSystem = 1032,
  kNavNextPage = 1033,
  kNavNextPart = 1034,
};
constexpr int kNavButtonCount = 6;
// Bit of a button in NavButtonsEnabled's mask.
constexpr unsigned NavBit(int button) { return 1u << unsigned(button - kNavPrevPart); }

// The buttons that can move row 0 from where it stands; none without a context or with row
// 0 above staff depth.
unsigned NavButtonsEnabled(CScoreContext* context);
// Moves row 0 as the button says, to the first staff of the system reached; false when it
// cannot move (row 0 stays).
bool NavMove(CScoreContext& context, int button);

// Show bit of the question before leaving a position with changes pending, and the bit that
// keeps the answer given when the question is no longer asked (set: apply).
constexpr uint32_t kPendingQuestionShowBit = 0x1;
constexpr uint32_t kPendingApplyBit = 0x8;
// Before a move: true when the dialog may leave its position. Pending changes are applied
// (apply runs) or discarded (pending cleared) as the user answers the question (string 112),
// or as the remembered answer says when it is no longer asked; Cancel keeps the position. An
// apply that did not happen (refused, or stopped by a question of its own) answers false and
// keeps the position too: leaving would drop the changes the user asked to apply.
bool ConfirmPendingChanges(bool& pending, const std::function<bool()>& apply);

}  // namespace vuvoze
