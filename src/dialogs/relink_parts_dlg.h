#pragma once
// Re-link Parts (dialog 183): the staves of the current part, each with a check box; the
// checked ones are the staves the current system shows. "App&ly" (and OK) write the choice as
// one structure edit, to the system or (Apply To "System +") also to the later systems that
// showed the same staves; the navigation buttons step through the score, asking first when a
// choice is not yet applied. The check boxes sit in the list's rows.

#include <memory>

#include "dialogs/structure_nav_dlg.h"
#include "scorestructure/relink_parts.h"

class QTreeWidget;

namespace vuvoze {

constexpr int kRelinkList = 1120;
constexpr int kRelinkApplyTo = 1136;
constexpr int kRelinkApply = 1028;
constexpr int kRelinkMergeWith = 1165;

class CRelinkPartsDlg : public CStructureNavDlg {
 public:
  CRelinkPartsDlg(CEMFDoc& doc, QWidget* parent = nullptr);

  // Part staff i checked or not, as a click on its box does.
  void OnCheck(int i, bool checked);
  // The Apply operation: false (message 78 or 79 shown, nothing changed) when the number of
  // checked staves differs from the system's.
  bool Apply();

  std::unique_ptr<CRelinkParts> m_pModel;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool CanLeave() override;
  void OnPositionChanged() override;
  bool OnSystemButton(bool next) override;
  bool ApplyChanges() override;

 private:
  void Fill();
  CEMFDoc& m_Doc;
  QTreeWidget* m_pList = nullptr;
  bool m_bFilling = false;
};

}  // namespace vuvoze
