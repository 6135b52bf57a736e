#pragma once
// The Rotate dialog: an angle in degrees and whether the turned page is clipped to its frame
// or expanded to hold all of it.

#include "platform/gui/dialog.h"

namespace vuvoze {

class CRotateDlg : public CDialog {
 public:
  enum Mode { kClip = 0, kExpand = 1 };
  explicit CRotateDlg(QWidget* parent = nullptr);

  // Read after OK.
  double m_dAngle = 45.0;
  int m_nMode = kExpand;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
};

}  // namespace vuvoze
