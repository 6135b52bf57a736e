/*
 * Runs dialogs whose controls are looked up in one map from numeric id to widget. RunInit calls
 * OnInitDialog a single time, whether the dialog is opened by DoModal, by Create or by a plain
 * show, and remembers a failure. The field checks read a control through that map; a value they do
 * not accept goes to RefuseField, which works out the field's name from its label, shows the
 * message and hands the control back. They return false on refusal, so an OK handler can stop at
 * the first bad field and leave the dialog open.
 */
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
#include <QStackedWidget>
#include <algorithm>
#include <string>

#include "platform/core/resources.h"
#include "platform/core/ui.h"

namespace vuvoze {

namespace {
constexpr uint32_t kStrFieldRefused = 65380;   // "%1: %2"
constexpr uint32_t kStrFieldInteger = 65381;   // "please enter an integer between %1 and %2."
constexpr uint32_t kStrFieldMaxChars = 65382;  // "please enter no more than %1 characters."

// A label's text as a field's name: "No. of 1/2 &Steps\n(from -12 to 12)" is "No. of 1/2 Steps".
QString LabelAsName(QString text) {
  text = text.section('\n', 0, 0);
  QString name;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Skipping the mark and copying what follows turns "&Steps" into "Steps" and "A && B" into "A
    // & B"; a lone "&" at the very end is kept.
    if (text[i] == '&' && i + 1 < text.size()) ++i;  // "&&" is an ampersand
    name += text[i];
  }
  name = name.trimmed();
  while (name.endsWith(':')) name.chop(1);
  // Trimmed again because chopping the colon can bare a space: "Name :" becomes "Name " and then
  // "Name".
  name = name.trimmed();
  // A label that reads on from the control before it ("&to") starts the message capitalised.
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return name;
}

// The label a form layout puts beside field (or beside a row that holds it), searched in
// layout and the layouts within it.
QWidget* FormLabelOf(QLayout* layout, const QWidget* field) {
  if (!layout) return nullptr;
  if (auto* form = qobject_cast<QFormLayout*>(layout)) {
    // A form knows only the widget placed directly in its row, so an edit nested in a row widget
    // is found by climbing to that widget.
    for (const QWidget* w = field; w; w = w->parentWidget())
      if (QWidget* label = form->labelForField(const_cast<QWidget*>(w))) return label;
  }
  // An item that holds a widget or a spacer has no layout, so the null check above ends the
  // recursion there.
  for (int i = 0; i < layout->count(); ++i)
    if (QWidget* label = FormLabelOf(layout->itemAt(i)->layout(), field)) return label;
  return nullptr;
}
}  // namespace

CDialog::CDialog(QWidget* parent) : QDialog(parent) {}

QDialogButtonBox* CDialog::AddOkCancelRow(QBoxLayout* layout) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  AddItem(IDC_OK, buttons->button(QDialogButtonBox::Ok));
  AddItem(IDC_CANCEL, buttons->button(QDialogButtonBox::Cancel));
  // Return in any field presses OK, from the first moment (not only once the box is shown).
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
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
  // Connected only after the range and value are set, so clamping does not overwrite the edit:
  // value 500 with range 30 to 300 shows 500 in the edit while the spin stands at 300, and ReadInt
  // can still refuse it.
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
  // Empty text, letters and numbers too large for an int all clear ok. With limits 30 and 300, "
  // 45 " gives 45, while "29" is refused and *out keeps its old value.
  const int v = GetDlgItemText(id).trimmed().toInt(&ok);
  if (ok && v >= min && v <= max) {
    *out = v;
    return true;
  }
  return RefuseField(id, FormatString(kStrFieldInteger, {std::to_string(min), std::to_string(max)}));
}

bool CDialog::CheckMaxChars(int id, int max) {
  // Exactly max characters pass; nothing is trimmed, so spaces at the ends count too.
  if (GetDlgItemText(id).size() <= max) return true;
  return RefuseField(id, FormatString(kStrFieldMaxChars, {std::to_string(max)}));
}

bool CDialog::RefuseField(int id, const std::string& what) {
  const QString name = FieldName(id);
  std::string text = FormatString(kStrFieldRefused, {name.toStdString(), what});
  if (name.isEmpty()) {
    // Without a name the sentence stands alone.
    QString alone = QString::fromStdString(what);
    if (!alone.isEmpty()) alone[0] = alone[0].toUpper();
    text = alone.toStdString();
  }
  // The message comes before the hand-over, so that focus and selection are set last.
  Ui().MessageBox(text, ProgramName(), kMbOk | kMbIconWarning);
  return HandToUser(id);
}

bool CDialog::HandToUser(int id) {
  QWidget* w = item(id);
  if (!w) return false;
  // A field on a tab that is not shown is brought forward first.
  for (QWidget* child = w; child && !child->isWindow(); child = child->parentWidget()) {
    // The climb goes on up to the window, so where stacks are nested each one turns to the page
    // that holds the control.
    QWidget* up = child->parentWidget();
    if (auto* stack = qobject_cast<QStackedWidget*>(up)) stack->setCurrentWidget(child);
  }
  w->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) spin->selectAll();
  return false;
}

QString CDialog::FieldName(int id) const {
  if (auto it = m_fieldNames.find(id); it != m_fieldNames.end()) return it->second;
  const QWidget* w = item(id);
  if (!w) return {};
  // Parents of the control are tried as well, because a form row's label has the whole row widget
  // as its buddy, not the edit inside it. The dialog itself is left out.
  for (const QLabel* label : findChildren<QLabel*>())
    for (const QWidget* c = w; c && c != this; c = c->parentWidget())
      if (label->buddy() == c) return LabelAsName(label->text());
  for (const QWidget* c = w; c; c = c->parentWidget())
    if (auto* label = qobject_cast<QLabel*>(FormLabelOf(c->layout(), w))) return LabelAsName(label->text());
  return {};
}

// The map keeps a plain pointer and does not own the control. A control deleted before the dialog
// must have its id registered anew, or set to null, before the id is used again.
void CDialog::AddItem(int id, QWidget* control) {
  m_items[id] = control;
  if (control) control->setObjectName(QString("item%1").arg(id));
}

QWidget* CDialog::item(int id) const {
  auto it = m_items.find(id);
  return it == m_items.end() ? nullptr : it->second;
}

// Only buttons, labels and line edits have text here. A spin box or an unknown id reads as empty,
// so a spin row must be read through its edit id.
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
  // Set before OnInitDialog runs, so that showing the dialog from inside it does not start the
  // initialisation again.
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

// Must not go through accept() or reject(): here they call OnOK and OnCancel, whose defaults come
// back to this method without end.
void CDialog::EndDialog(int result) { done(result); }

intptr_t CDialog::OnMessage(uint32_t, uintptr_t, intptr_t) { return 0; }

bool CDialog::event(QEvent* e) { return DeliverMessage(this, e) || QDialog::event(e); }

// Catches a dialog shown without DoModal or Create; after those two, RunInit just returns the
// stored result.
void CDialog::showEvent(QShowEvent* e) {
  if (!RunInit()) {
    done(-1);
    return;
  }
  QDialog::showEvent(e);
}

}  // namespace vuvoze
