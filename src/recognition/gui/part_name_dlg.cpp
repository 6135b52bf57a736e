/*
 * Edits one string, m_strName, which the caller fills before the dialog runs: OnInitDialog copies
 * it into the edit field, and OnOK copies the field back once the length check has passed. Cancel
 * writes nothing, so the string then still holds the offered name.
 */
#include "recognition/gui/part_name_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vuvoze {

namespace {
// The longest name the dialog takes: a longer one is refused with the standard message rather
// than cut short unseen.
constexpr int kPartNameChars = 64;
}  // namespace

CPartNameDlg::CPartNameDlg(QWidget* parent) : CDialog(parent) {
  setWindowTitle("Part Name");
  auto* edit = new QLineEdit(this);
  AddItem(IDC_PART_NAME, edit);
  auto* form = new QFormLayout;
  form->addRow("Part &Name", edit);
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
  // Returning here skips both the copy and the base class's OnOK, so a name over 64 characters
  // leaves m_strName untouched.
  if (!CheckMaxChars(IDC_PART_NAME, kPartNameChars)) return;
  m_strName = GetDlgItemText(IDC_PART_NAME);
  CDialog::OnOK();
}

}  // namespace vuvoze
