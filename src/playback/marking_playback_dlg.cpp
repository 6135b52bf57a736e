/*
 * Builds two dialogs that edit playback values through a reference to the caller's struct. In the
 * marking dialog, slider moves and typed numbers both pass through OnSliderMoved, which keeps the
 * two values in order, and ShowValues then writes them back to the controls. Its values change in
 * the struct while the user edits, whereas the check boxes are read on OK. The arpeggio dialog has
 * one slider, whose code is stored on OK.
 */
#include "playback/marking_playback_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/core/resources.h"
#include "platform/gui/dialog_rows.h"

namespace vuvoze {

namespace {

constexpr uint32_t kIdsMarkingTitle = 61450;  // used when the editor gives no title
// The highest slider position; counting from 0 this gives five stops.
constexpr int kArpeggioPositions = 4;
constexpr uint8_t kArpeggioFactoryCode = 64;

// An id of 0 stands for no text and gives an empty string without a resource lookup.
QString Text(uint32_t id) { return id ? QString::fromStdString(LoadString(id)) : QString(); }

QSlider* NewSlider(QWidget* parent) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setTracking(true);
  return s;
}

}  // namespace

// ---- the marking playback dialog -------------------------------------------------------------------

CMarkingPlaybackDlg::CMarkingPlaybackDlg(MarkingPlaybackValues& values, QWidget* parent)
    : CDialog(parent), m_v(values) {
  setWindowTitle(Text(m_v.titleId ? m_v.titleId : kIdsMarkingTitle));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // Row i holds the controls of m_v.values[i]; the other methods rely on the same order.
  const int rows[2][3] = {{kIdcFirstLabel, kIdcFirstSlider, kIdcFirstEdit},
                          {kIdcSecondLabel, kIdcSecondSlider, kIdcSecondEdit}};
  for (int i = 0; i < 2; ++i) {
    auto* label = new QLabel(Text(i == 0 ? m_v.firstLabelId : m_v.secondLabelId), this);
    auto* slider = NewSlider(this);
    auto* edit = new QLineEdit(this);
    edit->setMaximumWidth(60);
    AddItem(rows[i][0], label);
    AddItem(rows[i][1], slider);
    AddItem(rows[i][2], edit);
    grid->addWidget(label, i, 0);
    grid->addWidget(slider, i, 1);
    grid->addWidget(edit, i, 2);
    // Copied into locals so that each lambda captures its own row's ids by value; i is gone by the
    // time a signal arrives.
    const int sliderId = rows[i][1], editId = rows[i][2];
    QObject::connect(slider, &QSlider::valueChanged, this, [this, sliderId](int v) { OnSliderMoved(sliderId, v); });
    // editingFinished comes on Enter or loss of focus, so a half-typed number is not clamped while
    // the user is still typing.
    QObject::connect(edit, &QLineEdit::editingFinished, this, [this, editId] { OnEditChanged(editId); });
  }
  layout->addLayout(grid);
  auto* none = new QCheckBox("None", this);
  AddItem(kIdcNone, none);
  layout->addWidget(none);
  // clicked, unlike toggled, does not fire on setChecked, so code that sets the box must refresh
  // the enabled state itself.
  QObject::connect(none, &QCheckBox::clicked, this, [this] { OnNoneClicked(); });
  auto* all = new QCheckBox(Text(m_v.applyAllTextId), this);
  AddItem(kIdcApplyAll, all);
  layout->addWidget(all);
  auto* future = new QCheckBox("Apply these settings in for all future files?", this);
  AddItem(kIdcKeepForFuture, future);
  layout->addWidget(future);
  AddButtonRow(*this, layout,
               {{kIdcBackToDefault, "Back to default", [this] { OnBackToDefault(); }},
                {kIdcResetDefaults, "Reset Defaults", [this] { OnResetDefaults(); }}});
  AddOkCancelRow(layout);
  // Comes last because OnInitDialog looks up the controls by id and needs them all registered.
  OnInitDialog();
}

bool CMarkingPlaybackDlg::OnInitDialog() {
  for (int id : {kIdcFirstSlider, kIdcSecondSlider}) {
    // setRange can move the slider and so emit valueChanged. With a minimum of 20, a new slider at
    // 0 would jump to 20 and OnSliderMoved would overwrite the caller's value before ShowValues
    // has read it.
    const QSignalBlocker quiet(Item<QSlider>(id));
    Item<QSlider>(id)->setRange(m_v.minimum, m_v.maximum);
  }
  Item<QCheckBox>(kIdcNone)->setVisible(m_v.noneOption);
  Item<QCheckBox>(kIdcNone)->setChecked(m_v.none);
  Item<QCheckBox>(kIdcApplyAll)->setChecked(m_v.applyAll);
  // A hidden row is still live: its value is clamped, takes part in the order rules and is written
  // back on OK.
  for (int id : {kIdcFirstSlider, kIdcFirstEdit, kIdcFirstLabel}) item(id)->setVisible(!m_v.hideFirst);
  for (int id : {kIdcSecondSlider, kIdcSecondEdit, kIdcSecondLabel}) item(id)->setVisible(!m_v.hideSecond);
  ShowValues();
  return true;
}

// Lets the slider do the clamping: with a range of 0 to 127, a value of 200 becomes 127 in the
// slider, in m_v and in the edit. Signals are blocked because setValue would otherwise call
// OnSliderMoved, which calls this method again.
void CMarkingPlaybackDlg::ShowValues() {
  const int sliders[2] = {kIdcFirstSlider, kIdcSecondSlider}, edits[2] = {kIdcFirstEdit, kIdcSecondEdit};
  for (int i = 0; i < 2; ++i) {
    auto* slider = Item<QSlider>(sliders[i]);
    const QSignalBlocker quiet(slider);
    slider->setValue(m_v.values[size_t(i)]);
    m_v.values[size_t(i)] = slider->value();  // kept within the range
    SetDlgItemText(edits[i], QString::number(m_v.values[size_t(i)]));
  }
  RefreshEnabled();
}

// None disables the second slider and edit; the first row stays usable. Without the None option
// nothing is disabled.
void CMarkingPlaybackDlg::RefreshEnabled() {
  if (!m_v.noneOption) return;
  const bool on = !Item<QCheckBox>(kIdcNone)->isChecked();
  for (int id : {kIdcSecondSlider, kIdcSecondEdit}) item(id)->setEnabled(on);
}

// The value just moved wins and the other one gives way. With the second not allowed below the
// first and values 60 and 80, moving the first to 90 gives 90 and 90, while moving the second to
// 40 gives 40 and 40.
void CMarkingPlaybackDlg::OnSliderMoved(int id, int position) {
  const bool first = id == kIdcFirstSlider;
  m_v.values[first ? 0 : 1] = position;
  int& a = m_v.values[0];
  int& b = m_v.values[1];
  if (m_v.keepSecondNotBelowFirst && b < a) {
    if (first) b = a;  // the first pushes the second up
    else a = b;        // the second pulls the first down
  }
  // The mirrored rule: from 80 and 60, moving the first to 50 gives 50 and 50. If both rules are
  // set, the two values stay equal.
  if (m_v.keepFirstNotBelowSecond && a < b) {
    if (first) b = a;
    else a = b;
  }
  ShowValues();
}

// Typed numbers take the slider's path, so the same order rules apply. Text such as "12.5" or an
// empty edit fails the conversion and is replaced.
void CMarkingPlaybackDlg::OnEditChanged(int id) {
  const bool first = id == kIdcFirstEdit;
  bool ok = false;
  const int typed = GetDlgItemText(id).trimmed().toInt(&ok);
  if (!ok) {
    ShowValues();  // not a number: the edit shows the slider's value again
    return;
  }
  OnSliderMoved(first ? kIdcFirstSlider : kIdcSecondSlider, std::clamp(typed, m_v.minimum, m_v.maximum));
}

// After OnResetDefaults this loads the factory values, since defaults then holds them. The None
// box is set before ShowValues, which ends by refreshing the enabled state from it.
void CMarkingPlaybackDlg::OnBackToDefault() {
  m_v.values = m_v.defaults;
  if (m_v.noneOption) Item<QCheckBox>(kIdcNone)->setChecked(m_v.defaultNone);
  ShowValues();
}

void CMarkingPlaybackDlg::OnResetDefaults() {
  m_v.defaults = m_v.factory;
  m_v.defaultsReset = true;
  if (m_v.noneOption) m_v.defaultNone = false;
}

void CMarkingPlaybackDlg::OnNoneClicked() { RefreshEnabled(); }

void CMarkingPlaybackDlg::OnOK() {
  // A value typed and not yet confirmed still counts, kept within the range.
  const int edits[2] = {kIdcFirstEdit, kIdcSecondEdit}, sliders[2] = {kIdcFirstSlider, kIdcSecondSlider};
  for (int i = 0; i < 2; ++i) {
    bool ok = false;
    const int typed = GetDlgItemText(edits[i]).trimmed().toInt(&ok);
    // Text that is not a number falls back to the slider's value; with a range of 0 to 127, "300"
    // gives 127.
    m_v.values[size_t(i)] = ok ? std::clamp(typed, m_v.minimum, m_v.maximum) : Item<QSlider>(sliders[i])->value();
  }
  // Stays false when the dialog offers no None option, whatever the hidden box holds.
  m_v.none = m_v.noneOption && Item<QCheckBox>(kIdcNone)->isChecked();
  m_v.applyAll = Item<QCheckBox>(kIdcApplyAll)->isChecked();
  m_v.keepForFuture = Item<QCheckBox>(kIdcKeepForFuture)->isChecked();
  EndDialog(IDC_OK);
}

// ---- the arpeggio dialog ----------------------------------------------------------------------------

CArpeggioPropDlg::CArpeggioPropDlg(ArpeggioPlaybackValues& values, QWidget* parent) : CDialog(parent), m_v(values) {
  setWindowTitle("Arpeggio properties");
  auto* layout = new QVBoxLayout(this);
  auto* marks = new QHBoxLayout;
  marks->addWidget(new QLabel("Don't play arpeggio", this));
  marks->addStretch();
  marks->addWidget(new QLabel("Half duration arpeggio", this));
  marks->addStretch();
  marks->addWidget(new QLabel("Full duration arpeggio", this));
  layout->addLayout(marks);
  auto* slider = NewSlider(this);
  // The range includes both ends, so the middle label stands over position 2 and the right one
  // over position 4.
  slider->setRange(0, kArpeggioPositions);
  slider->setTickPosition(QSlider::TicksBelow);
  AddItem(kIdcFirstSlider, slider);
  layout->addWidget(slider);
  auto* all = new QCheckBox("Apply these settings to all arpeggios", this);
  AddItem(kIdcApplyAll, all);
  layout->addWidget(all);
  auto* future = new QCheckBox("Apply these settings in for all future files?", this);
  AddItem(kIdcKeepForFuture, future);
  layout->addWidget(future);
  AddButtonRow(*this, layout,
               {{kIdcBackToDefault, "Back to default", [this] { OnBackToDefault(); }},
                {kIdcResetDefaults, "Reset Defaults", [this] { OnResetDefaults(); }}});
  AddOkCancelRow(layout);
  // Needs the slider to be registered and its range set, or the position would be clamped to the
  // wrong limits.
  SetPlayCode(m_v.code);
  all->setChecked(m_v.applyAll);
}

void CArpeggioPropDlg::SetPlayCode(int code) { Item<QSlider>(kIdcFirstSlider)->setValue(ArpeggioPositionOfCode(code)); }

int CArpeggioPropDlg::GetPlayCode() const { return ArpeggioCodeOfPosition(Item<QSlider>(kIdcFirstSlider)->value()); }

// Without a default code the button leaves the slider where it is.
void CArpeggioPropDlg::OnBackToDefault() {
  if (m_v.defaultCode) SetPlayCode(*m_v.defaultCode);
}

// The slider does not move; pressing "Back to default" afterwards sets it to the new default.
void CArpeggioPropDlg::OnResetDefaults() {
  if (m_v.defaultCode) *m_v.defaultCode = kArpeggioFactoryCode;
}

// The code is read from the slider here, so until OK the caller's code is unchanged.
void CArpeggioPropDlg::OnOK() {
  m_v.code = GetPlayCode();
  m_v.applyAll = Item<QCheckBox>(kIdcApplyAll)->isChecked();
  m_v.keepForFuture = Item<QCheckBox>(kIdcKeepForFuture)->isChecked();
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
