/*
 * Lets the user choose between a range of measures and the whole piece, and keeps the range edits
 * enabled only in range mode. The members hold the last accepted values while the edits hold what
 * is typed; Validate carries the one into the other, both on OK and before a change of mode. The
 * caller reads the public members after the dialog has ended with IDC_OK.
 */
#include "dialogs/play_range_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace vuvoze {

// With first 1, last 40 and start 0 the dialog opens in Play All showing 1 to 40; with start 5 and
// end 9 it opens in Play Range showing 5 to 9. m_nLast is never below m_nFirst, so the limits
// given to the edits cannot be inverted.
CPlayRangeDlg::CPlayRangeDlg(int first, int last, int start, int end, QWidget* parent)
    : CDialog(parent),
      m_nFrom(start < first ? first : start),
      m_nTo(start < first ? last : end),
      m_nMode(start < first ? kPlayAllMode : kPlayRangeMode),
      m_nFirst(first),
      m_nLast(std::max(first, last)) {
  setWindowTitle("Set MIDI Play Range");
  auto* layout = new QVBoxLayout(this);
  // The button ids are the mode values, so idClicked hands OnModeChosen a mode directly. It
  // reports clicks only, so the setChecked calls in this class do not come back here.
  auto* group = new QButtonGroup(this);
  auto* range = new QRadioButton("Play &Range", this);
  auto* all = new QRadioButton("Play &All", this);
  group->addButton(range, kPlayRangeMode);
  group->addButton(all, kPlayAllMode);
  AddItem(kPlayRangeRangeRadio, range);
  AddItem(kPlayRangeAllRadio, all);
  layout->addWidget(range);

  auto* form = new QFormLayout;
  AddSpinEdit(form, "&From", kPlayRangeFromEdit, kPlayRangeFromSpin, m_nFrom, m_nFirst, m_nLast);
  AddSpinEdit(form, "&to", kPlayRangeToEdit, kPlayRangeToSpin, m_nTo, m_nFirst, m_nLast);
  layout->addLayout(form);
  auto* arrows = new QHBoxLayout;
  auto* toFirst = new QPushButton("|<", this);
  auto* toLast = new QPushButton(">|", this);
  AddItem(kPlayRangeToFirst, toFirst);
  AddItem(kPlayRangeToLast, toLast);
  arrows->addWidget(toFirst);
  arrows->addWidget(toLast);
  layout->addLayout(arrows);
  layout->addWidget(all);
  auto* loop = new QCheckBox("&Loop", this);
  AddItem(kPlayRangeLoop, loop);
  layout->addWidget(loop);
  AddOkCancelRow(layout);

  QObject::connect(group, &QButtonGroup::idClicked, this, [this](int mode) { OnModeChosen(mode); });
  QObject::connect(toFirst, &QPushButton::clicked, this, [this] { OnToFirst(); });
  QObject::connect(toLast, &QPushButton::clicked, this, [this] { OnToLast(); });
  // The controls show the values at once, so that the dialog's logic runs before it is shown.
  Item<QRadioButton>(m_nMode == kPlayAllMode ? kPlayRangeAllRadio : kPlayRangeRangeRadio)->setChecked(true);
  EnableRange();
}

bool CPlayRangeDlg::OnInitDialog() {
  // The caller sets m_bLoop after construction, so the box can only be filled here.
  Item<QCheckBox>(kPlayRangeLoop)->setChecked(m_bLoop);
  return true;
}

void CPlayRangeDlg::EnableRange() {
  const bool on = m_nMode == kPlayRangeMode;
  for (int id : {kPlayRangeFromEdit, kPlayRangeFromSpin, kPlayRangeToEdit, kPlayRangeToSpin, kPlayRangeToFirst,
                 kPlayRangeToLast})
    if (QWidget* w = item(id)) w->setEnabled(on);
}

bool CPlayRangeDlg::Validate() {
  if (m_nMode == kPlayRangeMode) {
    int from = 0, to = 0;
    if (!ReadInt(kPlayRangeFromEdit, m_nFirst, m_nLast, &from)) return false;
    // The lower limit is the From just read: with From 12 and last measure 40, To must be 12 to
    // 40. Both members are stored only after both reads succeed, so a refusal never leaves half a
    // new range.
    if (!ReadInt(kPlayRangeToEdit, from, m_nLast, &to)) return false;
    m_nFrom = from;
    m_nTo = to;
  }
  m_bLoop = Item<QCheckBox>(kPlayRangeLoop)->isChecked();
  return true;
}

void CPlayRangeDlg::OnModeChosen(int mode) {
  if (mode == m_nMode) return;
  if (!Validate()) {
    // The click has already moved the radio button, so it is set back to the mode still in force.
    Item<QRadioButton>(m_nMode == kPlayAllMode ? kPlayRangeAllRadio : kPlayRangeRangeRadio)->setChecked(true);
    return;
  }
  m_nMode = mode == kPlayAllMode ? kPlayAllMode : kPlayRangeMode;
  Item<QRadioButton>(m_nMode == kPlayAllMode ? kPlayRangeAllRadio : kPlayRangeRangeRadio)->setChecked(true);
  EnableRange();
}

// Only the edit's text changes; m_nFrom follows when Validate next reads it.
void CPlayRangeDlg::OnToFirst() { SetDlgItemText(kPlayRangeFromEdit, QString::number(m_nFirst)); }

void CPlayRangeDlg::OnToLast() { SetDlgItemText(kPlayRangeToEdit, QString::number(m_nLast)); }

void CPlayRangeDlg::OnOK() {
  if (Validate()) EndDialog(IDC_OK);
}

}  // namespace vuvoze
