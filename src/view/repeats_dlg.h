#pragma once
// The Repeats dialog (215): how many times an alternative ending is played, 1 to 10, in edit
// 1152 with its spin button 1168. CQtRepeatsDialog is what the ending tool asks through.

#include "editor/repeats_dialog.h"
#include "platform/gui/dialog.h"

namespace vuvoze {

class CRepeatsDlg : public CDialog {
 public:
  explicit CRepeatsDlg(int count = kMinRepeatCount, QWidget* parent = nullptr);
  // The count the dialog took on OK.
  int Count() const { return m_nCount; }

 protected:
  // A count outside 1..10 is refused with the range message; the dialog stays open.
  void OnOK() override;

 private:
  int m_nCount;
};

class CQtRepeatsDialog final : public IRepeatsDialog {
 public:
  bool AskRepeatCount(int* count) override;
};

}  // namespace vuvoze
