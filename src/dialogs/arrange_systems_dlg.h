#pragma once
// The Arrange Systems dialog (283): a fixed spacing between all systems (1193, edit 1195,
// 1 to 10000) or a fixed number of systems per page (1194, edit 1186, 1 to 20); each choice
// enables its own field. OK checks both fields and ends with the chosen button's id.

#include "platform/gui/dialog.h"
#include "structure/score_dialogs.h"

class QRadioButton;

namespace vuvoze {

constexpr int kArrangeSystemsPerPageEdit = 1186;
constexpr int kArrangeSpacingEdit = 1195;

class CArrangeSystemsDlg : public CDialog {
 public:
  explicit CArrangeSystemsDlg(ArrangeSystemsData& data, QWidget* parent = nullptr);
  // A click on one of the two choices.
  void Choose(int choice);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  ArrangeSystemsData& m_data;
  QRadioButton* m_pFixedSpacing;
  QRadioButton* m_pPerPage;
};

}  // namespace vuvoze
