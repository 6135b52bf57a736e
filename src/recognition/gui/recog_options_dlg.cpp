/*
 * Fills the option controls from the settings block when the dialog opens and writes them back to
 * the same block on either way of closing.
 */
#include "recognition/gui/recog_options_dlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "recognition/gui/recog_option_controls.h"

namespace vuvoze {

// The block is kept as a bare pointer and written on closing, so it must outlive the dialog.
CRecogOptionsDlg::CRecogOptionsDlg(uint8_t* block, QWidget* parent) : CDialog(parent), m_pBlock(block) {
  setWindowTitle("Recognition Options");
  auto* group = new QGroupBox("Options", this);
  auto* inner = new QVBoxLayout(group);
  inner->addWidget(CreateRecogOptionControls(this));
  QDialogButtonBox* buttons = CreateBeginButtons(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
}

bool CRecogOptionsDlg::OnInitDialog() {
  ExchangeRecogOptions(this, false, m_pBlock);
  UpdateOptionEnables(this);
  return true;
}

void CRecogOptionsDlg::OnOK() {
  ExchangeRecogOptions(this, true, m_pBlock);
  CDialog::OnOK();
}

void CRecogOptionsDlg::OnCancel() {
  ExchangeRecogOptions(this, true, m_pBlock);
  CDialog::OnCancel();
}

}  // namespace vuvoze
