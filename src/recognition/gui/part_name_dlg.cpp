#include "recognition/gui/part_name_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vuvoze {

namespace {
// The longest part name a score-part holds.
constexpr int kPartNameChars = 127;
}  // namespace

CPartNameDlg::CPartNameDlg(QWidget* parent) : CDialog(parent) {
  setWindowTitle("Part Name");
  auto* edit = new QLineEdit(this);
  edit->setMaxLength(kPartNameChars);
  AddItem(IDC_PART_NAME, edit);
  auto* form = new QFormLayout;
  form->addRow("&Part name:", edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  AddItem(IDC_OK, buttons->button(QDialogButtonBox::Ok));
  AddItem(IDC_CANCEL, buttons->button(QDialogButtonBox::Cancel));
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

bool CPartNameDlg::OnInitDialog() {
  SetDlgItemText(IDC_PART_NAME, m_strName);
  return true;
}

void CPartNameDlg::OnOK() {
  m_strName = GetDlgItemText(IDC_PART_NAME);
  CDialog::OnOK();
}

}  // namespace vuvoze
