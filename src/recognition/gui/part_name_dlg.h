#pragma once
// The Part Name dialog: the name of a score-part, offered for editing.

#include <QString>

#include "platform/gui/dialog.h"

namespace vuvoze {

constexpr int IDC_PART_NAME = 1152;

class CPartNameDlg : public CDialog {
 public:
  explicit CPartNameDlg(QWidget* parent = nullptr);
  QString m_strName;  // in: offered; out after OK: the name typed

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
};

}  // namespace vuvoze
