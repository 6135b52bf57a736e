// The stem links at the edges of a staff: what reaches into the previous or next system.

#include "scorecontext/score_context.h"
#include "store/stem_links.h"
#include "store/store_rows.h"

namespace vuvoze {

int CScoreContext::CheckEdgeLinks(int row, ScorePos pos, ScorePos* before, ScorePos* after) {
  ScoreHeader* h = GetScore();
  // The neighbour look-ups walk with row 3; the caller's rows come back as they were.
  StorePosition saved{}, walk{};
  SavePosition(h, row, &saved);
  SavePosition(h, kWalkRow, &walk);
  const int remaining = GoToPosition(pos, row) ? RepairEdgeLinks(this, row) : 0;
  if ((remaining & kEdgeLinkBackward) && before) GetPrevSystemStaff(pos, before, true, -1);
  if ((remaining & kEdgeLinkForward) && after) GetNextSystemStaff(pos, after, true, -1);
  RestorePosition(h, kWalkRow, &walk);
  RestorePosition(h, row, &saved);
  return remaining;
}

}  // namespace vuvoze
