/*
 * Steps row 0 of the score by part, page or system for a dialog that stays open. PlaceOf reads
 * where row 0 stands and how many siblings each level has; NavButtonsEnabled turns that into a
 * mask, and NavMove consults the same mask before it lets Enter walk from the header down to the
 * target. A walk that fails puts row 0 back. ConfirmPendingChanges moves nothing: its result tells
 * the dialog whether it may leave its position.
 */
#include "scorestructure/structure_nav.h"

#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "scorecontext/score_context.h"
#include "store/program_options.h"
#include "store/store.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrPendingChanges = 112;
constexpr uint32_t kStrDoNotShowAgain = 30;
constexpr uint32_t kStrApply = 24634, kStrDiscard = 24650, kStrCancel = 24603;

// The counts belong to row 0's own branch: the pages of its part and the systems of its page. The
// last system of a page is therefore not the last of the part while pages follow.
struct Place {
  int part, page, system, parts, pages, systems;
};

bool PlaceOf(ScoreHeader* h, Place* p) {
  if (GetCursorDepth(h, kEditRow) != kDepthStaff) return false;
  *p = {GetPartIndex(h, kEditRow), GetPageIndex(h, kEditRow), GetSystemIndex(h, kEditRow),
        GetPartCount(h),           GetPageCount(h, kEditRow),  GetSystemCount(h, kEditRow)};
  return true;
}

// Row 0 to part, page (-1: the last) and system (-1: the last), then the first staff.
bool Enter(ScoreHeader* h, int part, int page, int system) {
  // Each step down can fail, so the position is kept first; fail() climbs back to the header
  // before restoring it, because the walk may have stopped at different depths.
  StorePosition keep{};
  SavePosition(h, kEditRow, &keep);
  auto fail = [&] {
    LeaveToHeader(h, kEditRow);
    RestorePosition(h, kEditRow, &keep);
    return false;
  };
  if (!LeaveToHeader(h, kEditRow) || !GoToPart(h, kEditRow, part)) return fail();
  // A part without pages gives 0 - 1 = -1 here, which the next line refuses; an empty page is
  // refused alike.
  if (page < 0) page = GetPageCount(h, kEditRow) - 1;
  if (page < 0 || !GoToPage(h, kEditRow, page)) return fail();
  if (system < 0) system = GetSystemCount(h, kEditRow) - 1;
  if (system < 0 || !GoToSystem(h, kEditRow, system) || !GoToStaff(h, kEditRow, 0)) return fail();
  return true;
}

}  // namespace

unsigned NavButtonsEnabled(CScoreContext* context) {
  Place p{};
  if (!context || !PlaceOf(context->GetScore(), &p)) return 0;
  unsigned mask = 0;
  if (p.part > 0) mask |= NavBit(kNavPrevPart);
  if (p.page > 0) mask |= NavBit(kNavPrevPage);
  if (p.page > 0 || p.system > 0) mask |= NavBit(kNavPrevSystem);
  if (p.page < p.pages - 1 || p.system < p.systems - 1) mask |= NavBit(kNavNextSystem);
  if (p.page < p.pages - 1) mask |= NavBit(kNavNextPage);
  if (p.part < p.parts - 1) mask |= NavBit(kNavNextPart);
  return mask;
}

bool NavMove(CScoreContext& context, int button) {
  ScoreHeader* h = context.GetScore();
  Place p{};
  if (!PlaceOf(h, &p) || !(NavButtonsEnabled(&context) & NavBit(button))) return false;
  switch (button) {
    case kNavPrevPart:
      return Enter(h, p.part - 1, -1, -1);
    case kNavPrevPage:
      return Enter(h, p.part, p.page - 1, -1);
    case kNavPrevSystem:
      // From system 0 of page 2 this goes to the last system of page 1.
      return p.system > 0 ? Enter(h, p.part, p.page, p.system - 1) : Enter(h, p.part, p.page - 1, -1);
    case kNavNextSystem:
      return p.system < p.systems - 1 ? Enter(h, p.part, p.page, p.system + 1) : Enter(h, p.part, p.page + 1, 0);
    case kNavNextPage:
      return Enter(h, p.part, p.page + 1, 0);
    case kNavNextPart:
      return Enter(h, p.part + 1, 0, 0);
  }
  return false;
}

bool ConfirmPendingChanges(bool& pending, const std::function<bool()>& apply) {
  if (!pending) return true;
  IProgramOptions& options = ProgramOptions();
  const int answer = ShowOnceMessageBox(options, kPendingQuestionShowBit,
                                        {LoadString(kStrPendingChanges),
                                         LoadString(kStrDoNotShowAgain),
                                         kMbYesNoCancel | kMbIconQuestion,
                                         {LoadString(kStrApply), LoadString(kStrDiscard), LoadString(kStrCancel)}});
  // Not asked: the remembered answer applies, if it was Apply.
  if (!answer) return !(options.GetShowBits() & kPendingApplyBit) || apply();
  if (answer == kIdCancel) return false;
  const uint32_t bits = options.GetShowBits();
  // Apply and Discard are both remembered, for the day the question is no longer asked; Cancel
  // returned above and leaves the bits alone.
  options.SetShowBits(answer == kIdYes ? bits | kPendingApplyBit : bits & ~kPendingApplyBit);
  if (answer == kIdYes) return apply();
  pending = false;
  return true;
}

}  // namespace vuvoze
