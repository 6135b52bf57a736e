/*
 * Lets the user choose between two ways of laying out systems and hands the choice and both
 * numbers back in the caller's ArrangeSystemsData. The constructor fills the fields from that
 * data, and Choose keeps the buttons and the fields in step, both at the start and after each
 * click. The data stays as it was until OnOK has accepted both fields.
 */
#include "dialogs/arrange_systems_dlg.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vuvoze {
namespace {

constexpr int kMaxSpacing = 10000, kMaxSystemsPerPage = 20;

}  // namespace

CArrangeSystemsDlg::CArrangeSystemsDlg(ArrangeSystemsData& data, QWidget* parent) : CDialog(parent), m_data(data) {
  setWindowTitle("Arrange Systems");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  m_pFixedSpacing = new QRadioButton("Set fixed spacing between all systems", this);
  m_pPerPage = new QRadioButton("Set fixed number of systems per page", this);
  auto* spacing = new QLineEdit(QString::number(data.m_nSpacing), this);
  auto* perPage = new QLineEdit(QString::number(data.m_nSystemsPerPage), this);
  AddItem(kArrangeFixedSpacing, m_pFixedSpacing);
  AddItem(kArrangeSystemsPerPage, m_pPerPage);
  AddItem(kArrangeSpacingEdit, spacing);
  AddItem(kArrangeSystemsPerPageEdit, perPage);
  form->addRow(m_pFixedSpacing, spacing);
  form->addRow(m_pPerPage, perPage);
  layout->addLayout(form);
  // The clicked signal comes from the user and not from setChecked, so the setChecked calls in
  // Choose don't bring it back here.
  QObject::connect(m_pFixedSpacing, &QRadioButton::clicked, this, [this] { Choose(kArrangeFixedSpacing); });
  QObject::connect(m_pPerPage, &QRadioButton::clicked, this, [this] { Choose(kArrangeSystemsPerPage); });
  AddOkCancelRow(layout);
}

bool CArrangeSystemsDlg::OnInitDialog() {
  Choose(kArrangeFixedSpacing);
  return true;
}

void CArrangeSystemsDlg::Choose(int choice) {
  const bool fixed = choice == kArrangeFixedSpacing;
  m_pFixedSpacing->setChecked(fixed);
  m_pPerPage->setChecked(!fixed);
  item(kArrangeSpacingEdit)->setEnabled(fixed);
  item(kArrangeSystemsPerPageEdit)->setEnabled(!fixed);
}

void CArrangeSystemsDlg::OnOK() {
  // Both fields are checked, the one not chosen too.
  int perPage = 0, spacing = 0;
  // Reads into locals first, so a number refused in either field leaves m_data untouched and the
  // dialog open.
  if (!ReadInt(kArrangeSystemsPerPageEdit, 1, kMaxSystemsPerPage, &perPage) ||
      !ReadInt(kArrangeSpacingEdit, 1, kMaxSpacing, &spacing))
    return;
  m_data.m_nSystemsPerPage = perPage;
  m_data.m_nSpacing = spacing;
  m_data.m_nChoice = m_pFixedSpacing->isChecked() ? kArrangeFixedSpacing : kArrangeSystemsPerPage;
  EndDialog(m_data.m_nChoice);
}

}  // namespace vuvoze
