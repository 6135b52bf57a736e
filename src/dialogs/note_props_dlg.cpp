/*
 * Two dialogs build their controls in code and edit values that the caller owns, held by
 * reference. The stem dialog shares one set of controls between its tabs: a tab change first reads
 * the controls into the slot being left, then fills them from the slot entered. The trill dialog
 * has one set of values and takes over the slider whenever the mode changes. Tab changes, mode
 * changes and Back to default therefore reach the caller's values before OK, while Reset defaults
 * touches only the stored default bytes. Controls are filled with signals blocked or before
 * handlers are connected, so filling them never counts as user input.
 */
#include "dialogs/note_props_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/core/resources.h"
#include "platform/gui/dialog_rows.h"

namespace vuvoze {

namespace {

QString Text(uint32_t id) { return QString::fromStdString(LoadString(id)); }

// The texts of a tab kind: caption, description, do-not box and apply-to-all box.
struct TabTexts {
  uint32_t caption, description, doNot, applyAll;
};
// Indexed by tab kind, so the rows must keep the order of the kind values. The beam kind needs
// only its caption, because Show returns for it before loading the other three texts.
constexpr TabTexts kTabTexts[kStemTabKinds] = {
    {63010, 63014, 63015, 63016}, {63011, 63017, 63018, 63019}, {63012, 63020, 63021, 63022},
    {63013, 63023, 63024, 63025}, {33211, 0, 0, 0},
};
// The slider pulls a value outside these ends to the nearer one: 0 shows as 1 and 63 as 32.
constexpr int kTrillMinValue = 1, kTrillMaxValue = 32;

}  // namespace

// ---- Note Properties ---------------------------------------------------------------------------------

CStemPropDlg::CStemPropDlg(CStemProperties& properties, uint8_t* defaults, QWidget* parent)
    : CDialog(parent), m_props(properties), m_pDefaults(defaults) {
  setWindowTitle("Note Properties");
  auto* layout = new QVBoxLayout(this);
  m_pTabs = new QTabBar(this);
  AddItem(kIdcStemTabs, m_pTabs);
  layout->addWidget(m_pTabs);
  auto* description = new QLabel(this);
  AddItem(kIdcStemDescription, description);
  layout->addWidget(description);
  auto* row = new QHBoxLayout;
  auto* slider = new QSlider(Qt::Horizontal, this);
  auto* edit = new QLineEdit(this);
  edit->setReadOnly(true);
  edit->setMaximumWidth(50);
  auto* percent = new QLabel("%", this);
  AddItem(kIdcStemSlider, slider);
  AddItem(kIdcStemEdit, edit);
  AddItem(kIdcStemPercent, percent);
  row->addWidget(slider);
  row->addWidget(edit);
  row->addWidget(percent);
  layout->addLayout(row);
  auto* left = new QRadioButton("Left beam", this);
  auto* right = new QRadioButton("Right beam", this);
  AddItem(kIdcLeftBeam, left);
  AddItem(kIdcRightBeam, right);
  layout->addWidget(left);
  layout->addWidget(right);
  for (int id : {kIdcStemDoNot, kIdcStemApplyAll}) {
    auto* box = new QCheckBox(id == kIdcStemDoNot ? "Don't use" : "Apply to all", this);
    AddItem(id, box);
    layout->addWidget(box);
  }
  auto* future = new QCheckBox("Apply these settings in for all future files.", this);
  AddItem(kIdcStemFuture, future);
  layout->addWidget(future);
  AddButtonRow(*this, layout,
               {{kIdcStemBackToDefault, "Back to default", [this] { OnBackToDefault(); }},
                {kIdcStemResetDefaults, "Reset defaults", [this] { OnResetDefaults(); }}});
  AddOkCancelRow(layout);

  // Both boxes start unticked in each new dialog, whatever the caller's slots still hold from an
  // earlier one.
  for (int i = 0; i < m_props.m_nTabs; ++i) {
    StemPropTab& t = m_props.m_tabs[size_t(i)];
    t.applyAll = false;
    t.keepForFuture = false;
    m_pTabs->addTab(Text(kTabTexts[t.kind].caption));
  }
  // With no tabs this returns at once and m_nShown stays -1, which the handlers that index the
  // slots test for.
  Show(0);
  // Connected only after the tabs are in: a tab bar reports a current tab as soon as the first one
  // is added, which would run SelectTab during construction.
  QObject::connect(m_pTabs, &QTabBar::currentChanged, this, [this](int i) { SelectTab(i); });
  QObject::connect(slider, &QSlider::valueChanged, this, [this](int v) { OnSliderMoved(v); });
  QObject::connect(Item<QCheckBox>(kIdcStemDoNot), &QCheckBox::clicked, this, [this] { OnDoNotClicked(); });
}

// Stores into the slot m_nShown names, not the tab bar's current one: when SelectTab runs, the bar
// has already moved on and the controls still belong to the slot being left.
void CStemPropDlg::ReadBack() {
  if (m_nShown < 0 || m_nShown >= m_props.m_nTabs) return;
  StemPropTab& t = m_props.m_tabs[size_t(m_nShown)];
  // A beam uses only the value, 0 for left and 1 for right. The hidden slider and boxes may still
  // hold another tab's state, so they must not be read here.
  if (t.kind == kTabBeam) {
    t.value = Item<QRadioButton>(kIdcRightBeam)->isChecked() ? 1 : 0;
    return;
  }
  t.value = Item<QSlider>(kIdcStemSlider)->value();
  t.doNot = Item<QCheckBox>(kIdcStemDoNot)->isChecked();
  t.applyAll = Item<QCheckBox>(kIdcStemApplyAll)->isChecked();
  t.keepForFuture = Item<QCheckBox>(kIdcStemFuture)->isChecked();
}

void CStemPropDlg::Show(int index) {
  if (index < 0 || index >= m_props.m_nTabs) return;
  m_nShown = index;
  // Coming from SelectTab the bar is already there. Otherwise its signal must stay blocked: it
  // would run SelectTab, whose ReadBack would put the old tab's controls into the new slot, as
  // m_nShown has already changed.
  if (m_pTabs->currentIndex() != index) {
    const QSignalBlocker quiet(m_pTabs);
    m_pTabs->setCurrentIndex(index);
  }
  const StemPropTab& t = m_props.m_tabs[size_t(index)];
  const bool beam = t.kind == kTabBeam;
  for (int id : {kIdcStemSlider, kIdcStemEdit, kIdcStemPercent, kIdcStemDescription, kIdcStemDoNot, kIdcStemApplyAll,
                 kIdcStemFuture, kIdcStemBackToDefault, kIdcStemResetDefaults})
    item(id)->setHidden(beam);
  for (int id : {kIdcLeftBeam, kIdcRightBeam}) item(id)->setHidden(!beam);
  if (beam) {
    Item<QRadioButton>(t.value ? kIdcRightBeam : kIdcLeftBeam)->setChecked(true);
    return;
  }
  const TabTexts& texts = kTabTexts[t.kind];
  SetDlgItemText(kIdcStemDescription, Text(texts.description));
  Item<QCheckBox>(kIdcStemDoNot)->setText(Text(texts.doNot));
  Item<QCheckBox>(kIdcStemApplyAll)->setText(Text(texts.applyAll));
  auto* slider = Item<QSlider>(kIdcStemSlider);
  {
    // A new range can itself move the slider and emit valueChanged. The edit is written afterwards
    // from the slider, so it shows the value as the range admits it.
    const QSignalBlocker quiet(slider);
    slider->setRange(t.minimum, t.maximum);
    slider->setValue(t.value);
  }
  SetDlgItemText(kIdcStemEdit, QString::number(slider->value()));
  Item<QCheckBox>(kIdcStemDoNot)->setChecked(t.doNot);
  Item<QCheckBox>(kIdcStemApplyAll)->setChecked(t.applyAll);
  Item<QCheckBox>(kIdcStemFuture)->setChecked(t.keepForFuture);
  // setChecked does not emit clicked, so the slider's enabling has to be brought in line by hand.
  OnDoNotClicked();
}

void CStemPropDlg::SelectTab(int index) {
  // Must come before Show, which changes m_nShown and overwrites the controls.
  ReadBack();
  Show(index);
}

void CStemPropDlg::OnSliderMoved(int position) { SetDlgItemText(kIdcStemEdit, QString::number(position)); }

void CStemPropDlg::OnDoNotClicked() {
  // A ticked box only greys the value; ReadBack still stores it, so unticking brings it back.
  const bool on = !Item<QCheckBox>(kIdcStemDoNot)->isChecked();
  for (int id : {kIdcStemSlider, kIdcStemEdit, kIdcStemPercent}) item(id)->setEnabled(on);
}

void CStemPropDlg::OnBackToDefault() {
  if (m_nShown < 0 || !m_pDefaults) return;
  StemPropTab& t = m_props.m_tabs[size_t(m_nShown)];
  if (t.kind == kTabBeam) return;
  // Show refills every box from the slot, so ticks for apply-to-all and future files would be lost
  // if they were not stored first.
  ReadBack();
  const StemPropTab d = CStemProperties::TabOf(t.kind, m_pDefaults[t.kind]);
  t.value = d.value;
  t.doNot = d.doNot;
  Show(m_nShown);
}

// Changes the stored byte alone. The tab keeps its value until Back to default decodes the new
// byte into it.
void CStemPropDlg::OnResetDefaults() {
  if (m_nShown < 0 || !m_pDefaults) return;
  const StemPropTab& t = m_props.m_tabs[size_t(m_nShown)];
  if (t.kind != kTabBeam) m_pDefaults[t.kind] = kStemFactoryDefaults[size_t(t.kind)];
}

void CStemPropDlg::OnOK() {
  // The other tabs were read when they were left, so only the shown one is still outstanding.
  ReadBack();
  for (int i = 0; i < m_props.m_nTabs; ++i) {
    const StemPropTab& t = m_props.m_tabs[size_t(i)];
    // The bytes are indexed by kind, not by tab position, since a stem's tabs need not start at
    // the first kind.
    if (t.kind != kTabBeam && t.keepForFuture && m_pDefaults) m_pDefaults[t.kind] = CStemProperties::ByteOf(t);
  }
  EndDialog(IDC_OK);
}

// ---- Trill Properties --------------------------------------------------------------------------------

CTrillPropDlg::CTrillPropDlg(TrillPlaybackValues& values, QWidget* parent) : CDialog(parent), m_v(values) {
  setWindowTitle("Trill Properties");
  auto* layout = new QVBoxLayout(this);
  // Button ids are the mode values, so idClicked hands the mode straight to OnModeChosen.
  auto* modes = new QButtonGroup(this);
  const struct {
    int id;
    const char* text;
    int mode;
  } radios[] = {{kIdcFixedDuration, "Fixed duration", kTrillFixedDuration},
                {kIdcVariableDuration, "Variable duration", kTrillVariableDuration},
                {kIdcFixedDivisions, "Fixed number of divisions", kTrillFixedDivisions}};
  for (const auto& r : radios) {
    auto* button = new QRadioButton(r.text, this);
    AddItem(r.id, button);
    modes->addButton(button, r.mode);
    layout->addWidget(button);
  }
  auto* row = new QHBoxLayout;
  auto* label = new QLabel("Permutation value", this);
  auto* slider = new QSlider(Qt::Horizontal, this);
  slider->setRange(kTrillMinValue, kTrillMaxValue);
  auto* edit = new QLineEdit(this);
  edit->setReadOnly(true);
  edit->setMaximumWidth(50);
  AddItem(kIdcTrillValueLabel, label);
  AddItem(kIdcTrillSlider, slider);
  AddItem(kIdcTrillEdit, edit);
  row->addWidget(label);
  row->addWidget(slider);
  row->addWidget(edit);
  layout->addLayout(row);
  auto* future = new QCheckBox("Apply these settings in for all future files?", this);
  auto* all = new QCheckBox("Apply this settings to all trills", this);
  AddItem(kIdcTrillFuture, future);
  AddItem(kIdcTrillApplyAll, all);
  layout->addWidget(future);
  layout->addWidget(all);
  AddButtonRow(*this, layout,
               {{kIdcTrillBackToDefault, "Back to default", [this] { OnBackToDefault(); }},
                {kIdcTrillResetDefaults, "Reset Defaults", [this] { OnResetDefaults(); }}});
  AddOkCancelRow(layout);
  Show();
  QObject::connect(modes, &QButtonGroup::idClicked, this, [this](int mode) { OnModeChosen(mode); });
  QObject::connect(slider, &QSlider::valueChanged, this, [this](int v) { OnSliderMoved(v); });
}

void CTrillPropDlg::Show() {
  // Indexed by mode, so the order must match the mode values. The clamp ticks the nearest button
  // for a mode out of range, such as the third for 5.
  const int ids[3] = {kIdcFixedDuration, kIdcVariableDuration, kIdcFixedDivisions};
  Item<QRadioButton>(ids[std::clamp(m_v.mode, 0, 2)])->setChecked(true);
  auto* slider = Item<QSlider>(kIdcTrillSlider);
  {
    const QSignalBlocker quiet(slider);
    slider->setValue(m_v.value);
  }
  SetDlgItemText(kIdcTrillEdit, QString::number(slider->value()));
  const bool on = m_v.mode != kTrillFixedDuration;
  for (int id : {kIdcTrillSlider, kIdcTrillEdit, kIdcTrillValueLabel}) item(id)->setEnabled(on);
}

// Reads the buttons rather than m_v, and gives variable duration when neither of the other two is
// checked.
int CTrillPropDlg::Mode() const {
  if (Item<QRadioButton>(kIdcFixedDuration)->isChecked()) return kTrillFixedDuration;
  return Item<QRadioButton>(kIdcFixedDivisions)->isChecked() ? kTrillFixedDivisions : kTrillVariableDuration;
}

void CTrillPropDlg::OnModeChosen(int mode) {
  // Taken first because Show sets the slider from m_v.value and would otherwise undo a move made
  // since the last fill.
  m_v.value = Item<QSlider>(kIdcTrillSlider)->value();
  m_v.mode = mode;
  Show();
}

void CTrillPropDlg::OnSliderMoved(int position) { SetDlgItemText(kIdcTrillEdit, QString::number(position)); }

void CTrillPropDlg::OnBackToDefault() {
  if (!m_v.defaultByte) return;
  // The low six bits are the value and the mode comes from the same byte: 0x84 gives 0x84 & 0x3F =
  // 4. The two boxes keep their ticks, as Show does not touch them.
  m_v.value = *m_v.defaultByte & 0x3F;
  m_v.mode = TrillModeOfByte(*m_v.defaultByte);
  Show();
}

void CTrillPropDlg::OnResetDefaults() {
  if (m_v.defaultByte) *m_v.defaultByte = kTrillFactoryByte;
}

void CTrillPropDlg::OnOK() {
  m_v.value = Item<QSlider>(kIdcTrillSlider)->value();
  m_v.mode = Mode();
  // Unlike the stem dialog, OK does not write the default byte here; the choice is only handed
  // back in the values.
  m_v.keepForFuture = Item<QCheckBox>(kIdcTrillFuture)->isChecked();
  m_v.applyAll = Item<QCheckBox>(kIdcTrillApplyAll)->isChecked();
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
