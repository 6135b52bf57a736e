/*
 * Moves a store row through parts, pages, systems and staves, level by level from the header.
 * CSystemWalk opens the edit row's system on the walk row so that its staves can be entered by
 * index, while the two functions call visit at each system or staff they reach.
 */
#include "editor/system_walk.h"

#include "store/store_context.h"
#include "store/store_limits.h"
#include "store/store_rows.h"

namespace vuvoze {

CSystemWalk::CSystemWalk(CStoreContext& context) : m_context(context), m_keep(&context, kWalkRow, true) {
  ScoreHeader* h = context.GetScore();
  const StoreCursor* own = GetStoreCursor(h, kEditRow);
  // The edit row must stand in a system or deeper; otherwise the walk is not set up.
  if (!own || GetCursorDepth(h, kEditRow) < kDepthSystem) return;
  LeaveToHeader(h, kWalkRow);
  if (GoToPart(h, kWalkRow, own->m_nPart) && GoToPage(h, kWalkRow, own->m_nPage) &&
      GoToSystem(h, kWalkRow, own->m_nSystem))
    m_nStaves = GetStaffCount(h, kWalkRow);
}

bool CSystemWalk::Enter(int i) { return i >= 0 && i < m_nStaves && GoToStaff(m_context.GetScore(), kWalkRow, i); }

// Counts are read before each loop, so visit should not add or remove pages or systems. The row is
// not put back afterwards.
void ForEachSystemOfPart(CStoreContext& context, int row, int part, const std::function<void()>& visit) {
  ScoreHeader* h = context.GetScore();
  LeaveToHeader(h, row);
  if (!GoToPart(h, row, part)) return;
  const int pages = GetPageCount(h, row);
  for (int page = 0; page < pages; ++page) {
    LeavePage(h, row);
    if (!GoToPage(h, row, page)) continue;
    const int systems = GetSystemCount(h, row);
    for (int system = 0; system < systems; ++system) {
      // The row first leaves the system of the previous turn, wherever visit left it inside, so
      // that GoToSystem starts from the page.
      LeaveSystem(h, row);
      if (GoToSystem(h, row, system)) visit();
    }
  }
}

void ForEachStaffOfPart(CStoreContext& context, int row, int part, const std::function<void()>& visit) {
  ScoreHeader* h = context.GetScore();
  ForEachSystemOfPart(context, row, part, [&] {
    const int staves = GetStaffCount(h, row);
    for (int staff = 0; staff < staves; ++staff) {
      LeaveStaff(h, row);
      if (GoToStaff(h, row, staff)) visit();
    }
  });
}

}  // namespace vuvoze
