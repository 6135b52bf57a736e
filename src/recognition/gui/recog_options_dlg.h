#pragma once
// The Recognition Options dialog: the recognition options alone, for a score recognised from
// one given image file. OK ("Begin Recognition") and Cancel both keep the options as set.

#include <cstdint>

#include "platform/gui/dialog.h"

namespace vuvoze {

class CRecogOptionsDlg : public CDialog {
 public:
  // block: the score-document settings block the options live in.
  explicit CRecogOptionsDlg(uint8_t* block, QWidget* parent = nullptr);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  uint8_t* m_pBlock;
};

}  // namespace vuvoze
