/*
 * Copies the current system's staff list, its part's staves and the instrument table, lets checks
 * be flipped on those copies, and writes the outcome back as one structure edit. Load has to
 * succeed first, because the checks, the count test in Apply and the comparison of later systems
 * rest on what it copied. Apply turns the checks into an ascending list of part staves, and entry
 * i of each relinked list takes number i of it.
 */
#include "scorestructure/relink_parts.h"

#include <cstring>

#include "document/emf_doc.h"
#include "scorecontext/score_context.h"
#include "scorecontext/staff_groups.h"
#include "store/store.h"

namespace vuvoze {

CRelinkParts::CRelinkParts(CEMFDoc& doc) : m_pTable(std::make_unique<InstrumentTable>()), m_Doc(doc) {}

bool CRelinkParts::Load() {
  ScoreHeader* h = m_Doc.GetEditorHeader();
  const StaffList* list = h ? GetStaffList(h, kEditRow) : nullptr;
  const ScorePart* part = h ? GetStoreCursor(h, kEditRow)->m_pPart : nullptr;
  if (!list || !part) return false;
  m_SystemStaffList = *list;
  m_PartStaves = part->m_Staves;
  *m_pTable = h->m_Instruments;
  m_nSystemStaves = m_nChecked = m_SystemStaffList.Count();
  m_nPartStaves = m_PartStaves.m_List.Count();
  std::memset(m_aLinked, 0, sizeof m_aLinked);
  for (int i = 0; i < m_nSystemStaves; ++i) {
    // The flags are indexed by part staff, not by system staff: entries naming part staves 0 and 2
    // set flags 0 and 2 and leave 1 clear.
    const int n = m_SystemStaffList.m_aEntry[i].m_nPartStaff;
    if (n < kMaxStaffListEntries) m_aLinked[n] = true;
  }
  m_bChangesPending = false;
  return true;
}

std::string CRelinkParts::GetItemText(int i) const {
  return m_PartStaves.GetStaffName(i, m_pTable.get()) + "\t" + m_PartStaves.GetStaffShortName(i, m_pTable.get());
}

void CRelinkParts::SetLinked(int i, bool linked) {
  // A call that changes nothing ends here, so m_nChecked moves by exactly one for each real flip.
  if (i < 0 || i >= m_nPartStaves || m_aLinked[i] == linked) return;
  m_aLinked[i] = linked;
  m_nChecked += linked ? 1 : -1;
  m_bChangesPending = true;
}

void CRelinkParts::Relink(StaffList& list) const {
  for (int i = 0; i < list.Count() && i < int(m_aNewLinks.size()); ++i) {
    StaffListEntry& e = list.m_aEntry[i];
    e.m_nPartStaff = uint8_t(m_aNewLinks[i]);
    std::memcpy(e.m_aInstrument, m_PartStaves.m_List.m_aEntry[m_aNewLinks[i]].m_aInstrument, sizeof e.m_aInstrument);
  }
}

bool CRelinkParts::SameStaves(const StaffList& list) const {
  // Compares with the copy made by Load; by the time Apply asks, the live list has already been
  // rewritten.
  if (list.Count() != m_SystemStaffList.Count()) return false;
  for (int i = 0; i < list.Count(); ++i)
    if (list.m_aEntry[i].m_nPartStaff != m_SystemStaffList.m_aEntry[i].m_nPartStaff) return false;
  return true;
}

int CRelinkParts::Apply(int applyTo, unsigned* difference) {
  // With 3 system staves and 2 checks the difference is 1 and the answer kRelinkCheckMore; the
  // pending flag stays set.
  if (m_nChecked != m_nSystemStaves) {
    *difference = unsigned(m_nChecked < m_nSystemStaves ? m_nSystemStaves - m_nChecked : m_nChecked - m_nSystemStaves);
    return m_nChecked < m_nSystemStaves ? kRelinkCheckMore : kRelinkCheckFewer;
  }
  m_bChangesPending = false;
  m_aNewLinks.clear();
  for (int i = 0; i < m_nPartStaves; ++i)
    if (m_aLinked[i]) m_aNewLinks.push_back(i);
  CScoreContext work(m_Doc.m_pStore, nullptr);
  if (!m_Doc.BeginStructureEdit(work)) return 0;
  ScoreHeader* h = work.GetScore();
  GetStoreCursor(h, kEditRow)->m_pPart->m_Staves = m_PartStaves;
  h->m_Instruments = *m_pTable;
  if (StaffList* list = GetStaffList(h, kEditRow)) Relink(*list);
  m_Doc.SetModifiedFlag(true);
  if (applyTo == kRelinkSystemPlus) {
    // The later systems of the part that showed the same staves as this one.
    CRowPosition keep(&work, kEditRow, true);
    const int page = GetPageIndex(h, kEditRow), system = GetSystemIndex(h, kEditRow);
    LeaveStaff(h, kEditRow);
    // From page 1, system 2, the walk takes system 3 onwards on page 1 and then starts page 2 at
    // system 0.
    for (int g = page, s = system + 1; g < GetPageCount(h, kEditRow); ++g, s = 0) {
      LeavePage(h, kEditRow);
      if (!GoToPage(h, kEditRow, g)) continue;
      for (; s < GetSystemCount(h, kEditRow); ++s) {
        LeaveSystem(h, kEditRow);
        if (!GoToSystem(h, kEditRow, s)) continue;
        StaffList* own = GetOwnStaffList(h, kEditRow);
        if (own && own->m_nSystemsPerPage && SameStaves(*own)) Relink(*own);
      }
    }
  }
  UpdateBracketMarks(GetStoreCursor(h, kEditRow)->m_pPart->m_Staves.m_List);
  ApplyBracketsToSystems(work, kEditRow);
  m_Doc.EndStructureEdit(work, true, nullptr);
  return 0;
}

}  // namespace vuvoze
