#include "scorecontext/system_removal.h"

namespace vuvoze {
namespace {

constexpr int kLastRow = 3;

}  // namespace

int KeepLayoutOnSystemRemoval(CScoreContext& score, int row) {
  if (row < 0 || row > kLastRow) return 2;
  if (score.IsLastSystemOfPart(row) || !score.HasPageImages(row)) return 1;
  ScoreHeader* h = score.GetScore();
  CRowPosition keep(&score, row, true);
  const StaffList* list = GetStaffList(h, row);
  if (!list || list->Count() == 0) return -1;
  const int room = list->GetTotalHeight(GetStaveTemplates(h), false);
  const int system = GetSystemIndex(h, row);
  LeaveSystem(h, row);
  if (system > 0) {
    if (!GoToSystem(h, row, system - 1)) return -1;
    StaffList* previous = GetOwnStaffList(h, row);
    if (!previous || previous->m_nSystemsPerPage == 0) {
      // The system shows its part's list: it takes a copy of its own, so that the other
      // systems of the part keep their spacing.
      StaffList copy = *GetStaffList(h, row);
      if (!ApplySystemStaffList(score.m_pStore, h, row, &copy)) return -1;
      previous = GetOwnStaffList(h, row);
    }
    if (!previous || previous->Count() == 0) return -1;
    StaffListEntry& last = previous->m_aEntry[previous->Count() - 1];
    last.m_nSpacing = int16_t(last.m_nSpacing + room);
    return 0;
  }
  // The page's own format grows, not the part's or the score's that other pages share.
  PageFormat* own = GetLevelPageFormat(h, row);
  if (!own) return -1;
  if (!own->m_nDefined) {
    const PageFormat* inForce = GetPageFormat(h, row);
    if (!inForce) return -1;
    const PageFormat copy = *inForce;
    SetPageFormat(h, row, &copy);
    own = GetLevelPageFormat(h, row);
  }
  own->m_nMarginTop = int16_t(own->m_nMarginTop + room);
  return 0;
}

}  // namespace vuvoze
