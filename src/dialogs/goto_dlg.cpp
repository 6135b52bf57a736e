/*
 * Lets the user pick a kind of target and a number, and writes both into the GoToData the caller
 * owns. The constructor builds the controls and calls ShowKind, which loads one kind's range and
 * number into the single edit and spin pair. Choosing another radio runs KeepTyped for the old
 * kind before ShowKind fills in the new one, so each kind remembers its own number. OnOK refuses a
 * number out of range before it stores the kind and the number.
 */
#include "dialogs/goto_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace vuvoze {
namespace {

// Indexed by kind; the same index is the radio's id in the button group and selects the entries of
// m_aLower, m_aUpper and m_aCurrent.
constexpr int kRadios[3] = {kGoToPartRadio, kGoToPageRadio, kGoToMeasureRadio};

int ValidKind(int kind) { return kind >= kGoToPart && kind <= kGoToMeasure ? kind : kGoToPage; }

}  // namespace

CGoToDlg::CGoToDlg(GoToData& data, QWidget* parent) : CDialog(parent), m_data(data), m_nShown(ValidKind(data.m_nKind)) {
  setWindowTitle("Go To ...");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(24);
  const char* names[3] = {"&Score Part", "&Page", "&Measure"};
  auto* group = new QButtonGroup(this);
  for (int k = 0; k < 3; ++k) {
    auto* radio = new QRadioButton(names[k], this);
    group->addButton(radio, k);
    AddItem(kRadios[k], radio);
    grid->addWidget(radio, k, 0);
  }
  auto* label = new QLabel("&number:", this);
  AddItem(kGoToLabel, label);
  grid->addWidget(label, 1, 1);
  auto* edit = new QLineEdit(this);
  label->setBuddy(edit);
  AddItem(kGoToNumberEdit, edit);
  grid->addWidget(edit, 1, 2);
  auto* spin = new QSpinBox(this);
  spin->setFixedWidth(spin->sizeHint().height());
  AddItem(kGoToNumberSpin, spin);
  grid->addWidget(spin, 1, 3);
  auto* range = new QLabel(this);
  AddItem(kGoToRange, range);
  grid->addWidget(range, 2, 2, 1, 2);
  layout->addLayout(grid);
  auto* newView = new QCheckBox("Open &target in new view", this);
  AddItem(kGoToNewView, newView);
  layout->addWidget(newView);
  AddOkCancelRow(layout);

  // The box starts clear: going there in this view is the usual wish.
  newView->setEnabled(m_data.m_bNewView);
  // The flag comes in as whether the choice is offered and goes out as the answer, so it is
  // cleared once the box has taken its state.
  m_data.m_bNewView = false;
  ShowKind(m_nShown);
  QObject::connect(spin, &QSpinBox::valueChanged, edit, [edit](int v) { edit->setText(QString::number(v)); });
  // idClicked follows user clicks only, so the setChecked in ShowKind does not lead back here.
  QObject::connect(group, &QButtonGroup::idClicked, this, [this](int k) { OnKindChosen(k); });
}

void CGoToDlg::KeepTyped() {
  const int k = m_nShown;
  bool ok = false;
  const int typed = GetDlgItemText(kGoToNumberEdit).trimmed().toInt(&ok);
  // Text that is no number leaves the stored one alone. With a range of 1 to 12, a typed 40 is
  // kept as 12.
  if (ok) m_data.m_aCurrent[k] = std::min(m_data.m_aUpper[k], std::max(typed, m_data.m_aLower[k]));
  auto* box = Item<QCheckBox>(kGoToNewView);
  m_data.m_bNewView = box->isEnabled() && box->isChecked();
}

void CGoToDlg::ShowKind(int kind) {
  m_nShown = kind;
  Item<QRadioButton>(kRadios[kind])->setChecked(true);
  // A refused number is named by its kind: "Page number".
  SetFieldName(kGoToNumberEdit, Item<QRadioButton>(kRadios[kind])->text().remove('&') + " number");
  const int lower = m_data.m_aLower[kind], upper = m_data.m_aUpper[kind];
  SetDlgItemText(kGoToRange, QString("%1 ... %2").arg(lower).arg(upper));
  auto* spin = Item<QSpinBox>(kGoToNumberSpin);
  {
    // setRange can itself move the old value and signal it, which would write a passing number
    // into the edit.
    const QSignalBlocker quiet(spin);
    spin->setRange(lower, std::max(lower, upper));
    spin->setValue(m_data.m_aCurrent[kind]);
  }
  SetDlgItemText(kGoToNumberEdit, QString::number(m_data.m_aCurrent[kind]));
  update();  // the joining line
}

void CGoToDlg::OnKindChosen(int kind) {
  kind = ValidKind(kind);
  KeepTyped();
  ShowKind(kind);
}

void CGoToDlg::OnOK() {
  // A number outside the kind's range is refused with the range, not taken as its nearest end.
  const int k = m_nShown;
  int typed = 0;
  if (!ReadInt(kGoToNumberEdit, m_data.m_aLower[k], std::max(m_data.m_aLower[k], m_data.m_aUpper[k]), &typed)) return;
  KeepTyped();
  m_data.m_aCurrent[k] = typed;
  m_data.m_nKind = k;
  EndDialog(IDC_OK);
}

void CGoToDlg::paintEvent(QPaintEvent* e) {
  CDialog::paintEvent(e);
  const QWidget* radio = item(kRadios[m_nShown]);
  const QWidget* label = item(kGoToLabel);
  if (!radio || !label) return;
  const QRect r = radio->geometry(), l = label->geometry();
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  // The line starts where the radio's own content ends, not at the edge of its grid cell.
  painter.drawLine(r.left() + radio->sizeHint().width(), r.center().y(), l.left() - 4, l.center().y());
}

}  // namespace vuvoze
