/*
 * Walks the systems of a page, handing each staff's number and rectangle to a callback.
 */
#include "notescore/page_staves.h"

#include "store/store_rows.h"

namespace vuvoze::notescore {

void ForEachPageStaff(ScoreHeader* h, int row, int part, int page,
                      const std::function<void(int pageStaff, const Rect16& origin)>& f) {
  LeaveToHeader(h, row);
  if (!GoToPart(h, row, part) || !GoToPage(h, row, page)) return;
  int base = 0;
  for (int s = 0; GoToSystem(h, row, s); ++s) {
    int staves = 0;
    for (int i = 0; GoToStaff(h, row, i); ++i, ++staves) f(base + i, GetStoreCursor(h, row)->m_pStaff->m_rcStaff);
    // After a system of two staves the next one starts at 2.
    base += staves;
  }
  LeaveToHeader(h, row);
}

}  // namespace vuvoze::notescore
