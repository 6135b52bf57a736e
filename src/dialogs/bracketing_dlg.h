#pragma once
// Bracketing Options (dialog 190): the staves of a score-part, each drawn with three bars
// that join into one per group: the brace group ("[", yellow), the grand staff ("{", green)
// and the barline group ("|", white). The buttons make the selected staves one group or take
// them out of it; "Groups &Correction" mends the groups after each change, "Brea&k Barline by
// Brackets" makes the barline groups follow the other two. OK refuses groups that do not
// hold together (message 118, Retry or Cancel).

#include <vector>

#include "platform/gui/dialog.h"
#include "scorecontext/staff_groups.h"
#include "store/score_blocks.h"

class QListWidget;

namespace vuvoze {

constexpr int kBracketList = 1120;
constexpr int kBraceSet = 1024, kBraceClear = 1029;
constexpr int kGrandStaffSet = 1025, kGrandStaffClear = 1030;
constexpr int kBarlineSet = 1027, kBarlineClearAll = 1028;
constexpr int kClearSelectedParts = 1026;
constexpr int kGroupsCorrection = 1040, kBreakByBrackets = 1041;

class CBracketingDlg : public CDialog {
 public:
  // The staves of `staves` (a copy is edited), named through `instruments` (may be null).
  CBracketingDlg(const PartStaves& staves, const InstrumentTable* instruments, QWidget* parent = nullptr);

  // The staves edited; after OK the result.
  PartStaves m_Staves;
  bool m_bBreakByBrackets = false;

  // The list's selection, in list order.
  void Select(const std::vector<int>& rows);
  std::vector<int> Selected() const;
  // "[ Set Sel ]", "{ Set Sel }", "| Set Sel |"; "[ Clear Sel ]", "{ Clear Sel }".
  void OnSetGroup(StaffGroupKind kind);
  void OnClearGroup(StaffGroupKind kind);
  // "| Clear All |" and "&Clear Selected Parts".
  void OnClearAllBarlines();
  void OnClearSelected();
  // The two check boxes, as a click sets them.
  void SetBreakByBrackets(bool on);
  void SetCorrection(bool on);
  // The row's text: the part-staff number from 1 and the staff's name.
  std::string GetItemText(int row) const;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void AfterChange(bool barlineSet);
  void UpdateButtons();
  StaffList& List() { return m_Staves.m_List; }
  const InstrumentTable* m_pInstruments;
  QListWidget* m_pList = nullptr;
  bool m_bCorrection = true;
};

}  // namespace vuvoze
