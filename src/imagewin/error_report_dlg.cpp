/*
 * Lists the entries of an error stack in a read-only box, one after another, and waits for Close.
 * ReportScanFailure builds the dialog only for a nonzero result; DoModal beeps first, and
 * OnInitDialog then fills the box from the entries the constructor took over.
 */
#include "imagewin/error_report_dlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace vuvoze {

CErrorReportDlg::CErrorReportDlg(std::vector<std::string> entries, QWidget* parent)
    : CDialog(parent), m_entries(std::move(entries)) {
  setWindowTitle("Error Report");
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
  AddItem(IDC_ERROR_ICON, icon);
  auto* label = new QLabel("&Error Stack:", this);
  auto* stack = new QPlainTextEdit(this);
  stack->setReadOnly(true);
  stack->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  stack->setMinimumSize(320, 110);
  label->setBuddy(stack);
  AddItem(IDC_ERROR_STACK, stack);
  auto* close = new QPushButton("&Close", this);
  close->setDefault(true);
  AddItem(IDC_OK, close);
  QObject::connect(close, &QPushButton::clicked, this, [this] { OnOK(); });
  auto* layout = new QGridLayout(this);
  layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  layout->addWidget(label, 0, 1);
  layout->addWidget(stack, 1, 1, 4, 1);
  layout->addWidget(close, 0, 2);
  // Keeping, copying and clearing the log are not offered.
  int row = 1;
  // The three buttons go in rows 1 to 3 of the third column, under Close and beside the box, which
  // spans rows 1 to 4.
  for (auto [id, text] : {std::pair{IDC_SAVE_LOG, "&Save Log..."}, std::pair{IDC_TO_CLIPBOARD, "&To Clipboard"},
                          std::pair{IDC_CLEAR_LOG, "&Clear Log"}}) {
    auto* b = new QPushButton(text, this);
    b->setEnabled(false);
    AddItem(id, b);
    layout->addWidget(b, row++, 2);
  }
}

int CErrorReportDlg::DoModal() {
  QApplication::beep();
  return CDialog::DoModal();
}

bool CErrorReportDlg::OnInitDialog() {
  m_nEntries = int(m_entries.size());
  QString text;
  // Each entry ends in a newline; trimmed() drops the last one, along with other white space at
  // either end of the whole text.
  for (const std::string& e : m_entries) text += QString::fromStdString(e) + "\n";
  Item<QPlainTextEdit>(IDC_ERROR_STACK)->setPlainText(text.trimmed());
  // Puts the dialog's centre on the parent's: a parent centred at (500, 400) and a dialog whose
  // own centre is (200, 100) give the position (300, 300).
  if (QWidget* p = parentWidget()) move(p->geometry().center() - rect().center());
  return true;
}

int ReportScanFailure(int result, const std::vector<std::string>& errorStack, QWidget* parent) {
  if (result == 0) return 0;
  CErrorReportDlg dlg(errorStack, parent);
  dlg.DoModal();
  return 1;
}

}  // namespace vuvoze
