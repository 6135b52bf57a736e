#pragma once
// The Image Resolution Correction dialog: offered for a page whose resolution looks wrong, it
// lets the user type the two resolutions in dots per inch. Typing the horizontal one sets the
// vertical one to the same value.

#include <QString>
#include <cstdint>

#include "platform/gui/dialog.h"

namespace vuvoze {

class CResolutionDlg : public CDialog {
 public:
  explicit CResolutionDlg(QWidget* parent = nullptr);

  // Filled by the caller; the two resolutions are read back after OK.
  QString m_strFile;
  uint32_t m_nPage = 0;
  uint32_t m_nXDpi = 0;
  uint32_t m_nYDpi = 0;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
};

}  // namespace vuvoze
