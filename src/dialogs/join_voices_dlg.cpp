/*
 * Lets the user edit one whole number held in m_nDistance: the edit is filled from it when the
 * dialog starts, and OK reads it back before closing.
 */
#include "dialogs/join_voices_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vuvoze {

CJoinVoicesDlg::CJoinVoicesDlg(QWidget* parent) : CDialog(parent) {
  setWindowTitle("Join Voices");
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel("Set maximum horizontal distance for offset voices to be joined (1-20).", this);
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* edit = new QLineEdit(this);
  label->setBuddy(edit);
  SetFieldName(kJoinDistanceEdit, "Maximum horizontal distance");  // the label is a whole sentence
  AddItem(kJoinDistanceEdit, edit);
  layout->addWidget(edit);
  AddOkCancelRow(layout);
}

bool CJoinVoicesDlg::OnInitDialog() {
  // With the default of 0 the edit opens on a number below the minimum of 1, so set m_nDistance
  // first.
  SetDlgItemText(kJoinDistanceEdit, QString::number(m_nDistance));
  return true;
}

void CJoinVoicesDlg::OnOK() {
  if (!ReadInt(kJoinDistanceEdit, kJoinDistanceMin, kJoinDistanceMax, &m_nDistance)) return;
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
