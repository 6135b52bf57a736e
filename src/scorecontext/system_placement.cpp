// Placing systems and staves on a page from the page format, the staff list and the stave
// templates; a score-part's staff list.

#include <cmath>

#include "scorecontext/score_context.h"
#include "store/row_guards.h"
#include "store/store.h"
#include "store/system_spacing.h"

namespace vuvoze {

int CScoreContext::SetPartStaffList(const StaffList* list, int row) {
  PartStaves* staves = GetPartStaves(row);
  ScoreHeader* h = GetScore();
  if (!staves || !list || !h) return 0;
  staves->m_List = *list;
  // Must follow the assignment above, as it reads each new entry's first instrument and applies it
  // through the score's instrument table.
  for (int i = 0; i < staves->m_List.Count(); ++i)
    staves->SetStaffInstrument(i, staves->m_List.m_aEntry[i].m_aInstrument[0], &h->m_Instruments);
  return 1;
}

int CScoreContext::PlaceSystem(Rect* out, int top, const StaffList* list, const PageFormat* format) {
  ScoreHeader* h = GetScore();
  if (!list || !format || !h || !out) return 0;
  const StaveTemplateTable& templates = h->m_StaveTemplates;
  const int height = list->GetTotalHeight(&templates, true);
  out->left = format->m_nMarginLeft + list->m_nLeftIndent;
  out->right = format->m_nWidth - format->m_nMarginRight - list->m_nRightIndent;
  out->top = top;
  out->bottom = top + height + 1;
  const int n = list->Count();
  const int lastHeight = n > 0 ? templates.HeightOf(list->m_aEntry[n - 1].m_nTemplate) : 0;
  // This is not the rectangle's bottom. With top 100, a total height of 500 and a last template of
  // 90, the bottom is 601 and the result 690.
  return top + height + lastHeight;
}

int CScoreContext::PlaceStaff(Rect* out, int top, int i, int row) {
  ScoreHeader* h = GetScore();
  const PageFormat* format = GetPageFormat(row);
  const StaffList* list = GetRowStaffList(row);
  // A failure returns top unchanged, so a caller that stacks staves keeps its place.
  if (!h || !format || !list || !out || i < 0 || i >= list->Count()) return top;
  // The extra insets come from the staff the row stands on, whatever i is, and are 0 when it
  // stands on none.
  const StaffBlock* staff = GetStaffBlock(row);
  const int ownLeft = staff ? staff->m_nLayout1 : 0;
  const int ownRight = staff ? staff->m_nLayout2 : 0;
  const StaffListEntry& e = list->m_aEntry[i];
  out->left = ownLeft + format->m_nMarginLeft + list->m_nLeftIndent;
  out->right = format->m_nWidth - ownRight - format->m_nMarginRight - list->m_nRightIndent;
  out->top = top;
  out->bottom = top + h->m_StaveTemplates.HeightOf(e.m_nTemplate) + 1;
  // The 1 added to the bottom is taken off again: top 100, height 90 and spacing 200 give a bottom
  // of 191 and a next top of 390.
  return out->bottom + e.m_nSpacing - 1;
}

double CScoreContext::GetSystemIndent(int row) {
  const PageFormat* format = GetPageFormat(row);
  Rect system;
  // The resolution is checked because it divides below; -1.0 means that no indent could be
  // measured.
  if (!format || format->m_nResolution <= 0 || !GetSystemRect(row, &system)) return -1.0;
  return double(system.left - format->m_nMarginLeft) / format->m_nResolution;
}

double CScoreContext::GetFirstSystemIndent(int row) {
  ScoreHeader* h = GetScore();
  // Only the first system on the part's first page has this indent; on other systems the result is
  // -1.0.
  if (GetPageIndex(h, row) != 0 || GetSystemIndex(h, row) != 0) return -1.0;
  return GetSystemIndent(row);
}

int CScoreContext::SetSystemIndent(double inches) {
  const PageFormat* format = GetPageFormat(kEditRow);
  Rect system;
  if (!format || !GetSystemRect(kEditRow, &system)) return 0;
  // Rounded: an indent measured in inches from a system must give that system's edge back,
  // or every lay-out would creep it a dot to the left.
  const int newLeft = int(std::lround(inches * format->m_nResolution)) + format->m_nMarginLeft;
  system.left = newLeft;
  SetSystemRect(kEditRow, &system);
  // The loop below moves the row from staff to staff, so its position is kept first.
  CRowPosition back(this, kEditRow, true);
  const int staves = GetStaffCount(kEditRow);
  for (int i = 0; i < staves; ++i) {
    Rect staff;
    if (!GoToStaff(kEditRow, i) || !GetStaffRect(kEditRow, &staff)) continue;
    // Positive when the staff grows to the left. With the edge moving from 300 to 450 it is -150,
    // and RespaceStaff gets this once the new rectangle is stored.
    const int growth = staff.left - newLeft;
    staff.left = newLeft;
    SetStaffRect(kEditRow, &staff);
    if (growth != 0) RespaceStaff(*this, growth);
  }
  return 1;
}

// Works on the part's first page only and leaves the row moved; ApplyFirstSystemIndent holds the
// position that puts it back.
void CScoreContext::SetPageIndents(double inches) {
  ScoreHeader* h = GetScore();
  if (GetPartIndex(h, kEditRow) < 0) return;
  LeavePage(h, kEditRow);
  if (!GoToPage(h, kEditRow, 0)) return;
  const int systems = GetSystemCount(h, kEditRow);
  for (int s = 0; s < systems; ++s) {
    if (!GoToSystem(h, kEditRow, s)) break;
    // Systems after the first are set flush with the margin, which also removes an indent they had
    // before.
    SetSystemIndent(s == 0 ? inches : 0.0);
    LeaveSystem(h, kEditRow);
  }
}

void CScoreContext::ApplyFirstSystemIndent(int scope, double inches) {
  ScoreHeader* h = GetScore();
  CRowPosition back(this, kEditRow, true);
  // Any scope other than the header means just the part on which the row stands.
  if (scope != kDepthHeader) {
    SetPageIndents(inches);
    return;
  }
  const int parts = GetPartCount(h);
  for (int p = 0; p < parts; ++p) {
    LeaveToHeader(h, kEditRow);
    if (GoToPart(h, kEditRow, p)) SetPageIndents(inches);
  }
}

}  // namespace vuvoze
