#include "platform/gui/dialog.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <string>

#include "platform/core/resources.h"
#include "platform/core/ui.h"

namespace vuvoze {

namespace {
constexpr uint32_t kStrEnterInteger = 61715;   // "Please enter an integer between %1 and %2."
constexpr uint32_t kStrEnterMaxChars = 61720;  // "Please enter no more than %1 characters."
}  // namespace

CDialog::CDialog(QWidget* parent) : QDialog(parent) {}

QDialogButtonBox* CDialog::AddOkCancelRow(QBoxLayout* layout) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  AddItem(IDC_OK, buttons->button(QDialogButtonBox::Ok));
  AddItem(IDC_CANCEL, buttons->button(QDialogButtonBox::Cancel));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
  return buttons;
}

QLineEdit* CDialog::AddSpinEdit(QFormLayout* form, const QString& label, int editId, int spinId, int value, int min,
                                int max) {
  auto* row = new QWidget(this);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  auto* edit = new QLineEdit(QString::number(value), row);
  auto* spin = new QSpinBox(row);
  spin->setRange(min, max);
  spin->setValue(std::clamp(value, min, max));
  spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  spin->setFixedWidth(spin->sizeHint().height());
  QObject::connect(spin, &QSpinBox::valueChanged, edit, [edit](int v) { edit->setText(QString::number(v)); });
  h->addWidget(edit);
  h->addWidget(spin);
  form->addRow(label, row);
  AddItem(editId, edit);
  AddItem(spinId, spin);
  return edit;
}

bool CDialog::ReadInt(int id, int min, int max, int* out) {
  bool ok = false;
  const int v = GetDlgItemText(id).trimmed().toInt(&ok);
  if (ok && v >= min && v <= max) {
    *out = v;
    return true;
  }
  MessageBoxId(kStrEnterInteger, kMbOk | kMbIconWarning, 0, std::to_string(min), std::to_string(max));
  if (QWidget* w = item(id)) w->setFocus();
  return false;
}

bool CDialog::CheckMaxChars(int id, int max) {
  if (GetDlgItemText(id).size() <= max) return true;
  MessageBoxId(kStrEnterMaxChars, kMbOk | kMbIconWarning, 0, std::to_string(max));
  if (QWidget* w = item(id)) w->setFocus();
  return false;
}

void CDialog::AddItem(int id, QWidget* control) {
  m_items[id] = control;
  if (control) control->setObjectName(QString("item%1").arg(id));
}

QWidget* CDialog::item(int id) const {
  auto it = m_items.find(id);
  return it == m_items.end() ? nullptr : it->second;
}

QString CDialog::GetDlgItemText(int id) const {
  QWidget* w = item(id);
  if (auto* b = dynamic_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = dynamic_cast<QLabel*>(w)) return l->text();
  if (auto* e = dynamic_cast<QLineEdit*>(w)) return e->text();
  return {};
}

void CDialog::SetDlgItemText(int id, const QString& text) {
  QWidget* w = item(id);
  if (auto* b = dynamic_cast<QAbstractButton*>(w))
    b->setText(text);
  else if (auto* l = dynamic_cast<QLabel*>(w))
    l->setText(text);
  else if (auto* e = dynamic_cast<QLineEdit*>(w))
    e->setText(text);
}

bool CDialog::RunInit() {
  if (m_bInitialised) return !m_bInitFailed;
  m_bInitialised = true;
  m_bInitFailed = !OnInitDialog();
  return !m_bInitFailed;
}

int CDialog::DoModal() {
  if (!RunInit()) return -1;
  return exec();
}

bool CDialog::Create() {
  if (!RunInit()) return false;
  show();
  return true;
}

void CDialog::EndDialog(int result) { done(result); }

intptr_t CDialog::OnMessage(uint32_t, uintptr_t, intptr_t) { return 0; }

bool CDialog::event(QEvent* e) { return DeliverMessage(this, e) || QDialog::event(e); }

void CDialog::showEvent(QShowEvent* e) {
  if (!RunInit()) {
    done(-1);
    return;
  }
  QDialog::showEvent(e);
}

}  // namespace vuvoze
