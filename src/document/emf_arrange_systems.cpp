// Edit > Arrange Systems: the gap after each system of the current score-part made one fixed
// spacing, or chosen so that a fixed number of systems fills each page; one structure edit.

#include <vector>

#include "document/emf_doc.h"
#include "platform/core/ui.h"
#include "store/store.h"
#include "structure/score_dialogs.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrArrangeErrorCaption = 61493;  // "Arrange Error"
constexpr uint32_t kStrTooManySystems = 61494;
// A system's height beyond its staves and their spacing, in the staff list's units.
constexpr int kSystemHeightExtra = 2;

// The gap after the last staff of a list.
int LastSpacing(const StaffList& list) { return list.Count() > 0 ? list.m_aEntry[list.Count() - 1].m_nSpacing : 0; }
void SetLastSpacing(StaffList& list, int spacing) {
  if (list.Count() > 0) list.m_aEntry[list.Count() - 1].m_nSpacing = int16_t(spacing);
}

}  // namespace

bool CEMFDoc::OnArrangeSystems() {
  ScoreHeader* h = GetEditorHeader();
  PartStaves* part = h ? m_pEditor->GetPartStaves(kEditRow) : nullptr;
  if (!part || GetPageIndex(h, kEditRow) < 0) return false;
  ArrangeSystemsData data;
  data.m_nSpacing = LastSpacing(part->m_List);
  data.m_nSystemsPerPage = GetSystemCount(h, kEditRow);
  if (!ScoreDialogs().RunArrangeSystems(data)) return false;
  return ArrangeSystems(data);
}

bool CEMFDoc::ArrangeSystems(const ArrangeSystemsData& data) {
  ScoreHeader* live = GetEditorHeader();
  if (!live || GetPartIndex(live, kEditRow) < 0) return false;
  const int partIndex = GetPartIndex(live, kEditRow);
  Ui().WaitCursor(true);
  CScoreContext work(m_pStore, nullptr);
  if (!BeginStructureEdit(work)) {
    Ui().WaitCursor(false);
    return false;
  }
  ScoreHeader* h = work.GetScore();
  StaffList& partList = work.GetPartStaves(kEditRow)->m_List;
  const StaveTemplateTable* templates = &h->m_StaveTemplates;
  // Every system of the part, page by page: its page and the list in force for it.
  struct Place {
    int page;
    StaffList* list;
  };
  std::vector<Place> systems;
  LeaveToHeader(h, kWalkRow);
  if (GoToPart(h, kWalkRow, partIndex))
    for (int g = 0; g < GetPageCount(h, kWalkRow); ++g) {
      LeavePage(h, kWalkRow);
      if (!GoToPage(h, kWalkRow, g)) continue;
      for (int s = 0; s < GetSystemCount(h, kWalkRow); ++s) {
        LeaveSystem(h, kWalkRow);
        if (GoToSystem(h, kWalkRow, s))
          if (StaffList* list = GetStaffList(h, kWalkRow)) systems.push_back({g, list});
      }
    }
  auto freeHeight = [&](int page) {
    LeaveToHeader(h, kWalkRow);
    const PageFormat* f = GoToPart(h, kWalkRow, partIndex) && GoToPage(h, kWalkRow, page) ? GetPageFormat(h, kWalkRow)
                                                                                          : nullptr;
    return f ? f->m_nHeight - f->m_nMarginTop - f->m_nMarginBottom : 0;
  };

  bool ok = true;
  if (data.m_nChoice == kArrangeFixedSpacing) {
    SetLastSpacing(partList, data.m_nSpacing);
    for (const Place& p : systems) SetLastSpacing(*p.list, data.m_nSpacing);
  } else {
    // Groups of n consecutive systems, across pages: each group shares the room its page
    // leaves, and so fills a page.
    const int n = data.m_nSystemsPerPage;
    int d = 0, sum = 0, k = 0, first = 0, page = -1, room = 0;
    auto spaceGroup = [&](size_t end) {
      d = (room - sum) / n;
      if (d != 0) d -= 1;
      for (size_t i = size_t(first); i < end; ++i) SetLastSpacing(*systems[i].list, d);
    };
    for (size_t i = 0; i < systems.size() && ok; ++i) {
      if (systems[i].page != page) {
        page = systems[i].page;
        room = freeHeight(page);
      }
      if (n > 1 && k == 0 && sum > 0) {
        spaceGroup(i);
        sum = 0;
      }
      if (sum == 0) first = int(i);
      k = (k + 1) % n;
      sum += systems[i].list->Count() + kSystemHeightExtra + systems[i].list->GetTotalHeight(templates, true);
      if (sum > room) {
        MessageBoxId(kStrTooManySystems, kMbOk | kMbIconStop, kStrArrangeErrorCaption);
        ok = false;
        break;
      }
      if (n == 1) {
        d = room - sum;
        SetLastSpacing(*systems[i].list, d);
        sum = 0;
      }
    }
    if (ok && n > 1 && sum > 0) spaceGroup(systems.size());
    if (ok && d != 0) SetLastSpacing(partList, d);
  }
  LeaveToHeader(h, kWalkRow);
  RepaginationInfo info(false);
  EndStructureEdit(work, true, &info);
  Ui().WaitCursor(false);
  return ok && !m_bStructureEditFailed;
}

}  // namespace vuvoze
