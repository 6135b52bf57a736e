/*
 * Asks for a repeat count in a modal dialog. AskRepeatCount seeds the dialog with the caller's
 * number, and OnOK stores the edited one before closing, so Count is read only after OK.
 */
#include "view/repeats_dlg.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/gui/frame.h"
#include "platform/gui/winapp.h"

namespace vuvoze {
namespace {

constexpr int kEditCount = 1152, kSpinCount = 1168;

}  // namespace

CRepeatsDlg::CRepeatsDlg(int count, QWidget* parent)
    : CDialog(parent), m_nCount(std::clamp(count, kMinRepeatCount, kMaxRepeatCount)) {
  setWindowTitle("Repeats");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("&Select how many repeats for this ending:", this));
  auto* form = new QFormLayout;
  layout->addLayout(form);
  AddSpinEdit(form, QString(), kEditCount, kSpinCount, m_nCount, kMinRepeatCount, kMaxRepeatCount);
  AddOkCancelRow(layout);
}

void CRepeatsDlg::OnOK() {
  // A local takes the input, so a refused entry leaves m_nCount as it was.
  int count = m_nCount;
  if (!ReadInt(kEditCount, kMinRepeatCount, kMaxRepeatCount, &count)) return;
  m_nCount = count;
  EndDialog(IDC_OK);
}

bool CQtRepeatsDialog::AskRepeatCount(int* count) {
  CWinApp* app = CWinApp::Current();
  CRepeatsDlg dlg(*count, app && app->m_pMainWnd ? app->m_pMainWnd : nullptr);
  // On any other result the caller's count stays untouched.
  if (dlg.DoModal() != IDC_OK) return false;
  *count = dlg.Count();
  return true;
}

}  // namespace vuvoze
