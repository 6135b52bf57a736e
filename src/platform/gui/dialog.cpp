#include "platform/gui/dialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace vuvoze {

CDialog::CDialog(QWidget* parent) : QDialog(parent) {}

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
