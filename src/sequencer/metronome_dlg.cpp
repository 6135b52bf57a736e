/*
 * Builds the settings form in code and keeps m_values, a private copy of the caller's choice, in
 * step with its controls. The constructor creates and connects the controls, OnInitDialog fills
 * them from m_values, and the handlers write the user's changes back into it. Where two settings
 * exclude each other, a handler changes both the value and the control of the other one. Typed
 * numbers reach m_values only when the edit is finished, so OnOK collects them once more before
 * the base class ends the dialog.
 */
#include "sequencer/metronome_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "sequencer/voice_selectors.h"

namespace vuvoze {
namespace {

constexpr int kChannels = 16;
constexpr int kPitchItems = kTopMetronomeKey + 1;
// Room for three digits, in pixels.
constexpr int kNumberWidth = 48;

// Arrows only: the number stands in the edit beside them.
class CStepArrows : public QSpinBox {
 public:
  explicit CStepArrows(QWidget* parent) : QSpinBox(parent) { lineEdit()->setVisible(false); }
};

// The test for empty text is needed because all_of is true for an empty range; without it an
// emptied edit would count as a number.
bool AllDigits(const QString& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

}  // namespace

CMetronomeDlg::CMetronomeDlg(const MetronomeChoice& values, std::vector<std::string> ports, KeyNamer keyNames,
                             QWidget* parent)
    : CDialog(parent), m_values(values), m_ports(std::move(ports)), m_keyNames(std::move(keyNames)) {
  setWindowTitle(tr("METRONOME SETTINGS"));
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  top->addLayout(grid);

  // The slot hangs on clicked, which setChecked does not emit, so a handler can correct any of
  // these boxes without starting another handler.
  auto check = [this](int id, const QString& text, void (CMetronomeDlg::*handler)()) {
    auto* box = new QCheckBox(text, this);
    AddItem(id, box);
    // The value decides the check: a click asks the handler, which sets it.
    connect(box, &QCheckBox::clicked, this, [this, handler] { (this->*handler)(); });
    return box;
  };
  // A number edit with a spin bar beside it.
  auto number = [this](int editId, int spinId) {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QLineEdit(row);
    edit->setMaxLength(3);
    edit->setMaximumWidth(kNumberWidth);
    auto* spin = new CStepArrows(row);
    // The lower end of -1 leaves room for a step down from the resting 0; with a range from 0 the
    // down arrow could not move.
    spin->setRange(-1, kMaxValue + 1);
    spin->setValue(0);
    spin->setFixedWidth(spin->sizeHint().height());
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    h->addWidget(edit);
    h->addWidget(spin);
    AddItem(editId, edit);
    AddItem(spinId, spin);
    connect(edit, &QLineEdit::textEdited, this, [this, editId] { OnEditChanged(editId); });
    connect(edit, &QLineEdit::editingFinished, this, [this, editId] { OnEditDone(editId); });
    // The spin box stands at 0 between steps: its value is the step.
    connect(spin, &QSpinBox::valueChanged, this, [this, spin, editId](int step) {
      if (step == 0) return;
      // Without the return to 0 a second click up would arrive as 2 instead of 1. The blocker
      // keeps the reset itself from being reported as a change.
      QSignalBlocker block(spin);
      spin->setValue(0);
      OnSpin(editId, step);
    });
    return row;
  };

  grid->addWidget(check(IDC_METRONOME_ON, tr("Metronome On"), &CMetronomeDlg::OnMetronomeOn), 0, 0);
  grid->addWidget(check(IDC_STEP_ON, tr("Step On"), &CMetronomeDlg::OnStepOn), 0, 1);
  grid->addWidget(check(IDC_SYNCHRO_ON, tr("Synchro On"), &CMetronomeDlg::OnSynchroOn), 1, 0);
  auto* leadIn = new QFormLayout;
  leadIn->addRow(tr("Lead-in meas.:"), number(IDC_LEAD_IN, IDC_LEAD_IN_SPIN));
  grid->addLayout(leadIn, 1, 1);

  auto* output = new QFormLayout;
  auto* port = new CPortComboBox(this);
  port->m_nLabels = CPortComboBox::kLabelName;
  AddItem(IDC_PORT, port);
  output->addRow(tr("MIDI Port"), port);
  auto* channel = new QComboBox(this);
  for (int c = 1; c <= kChannels; ++c) channel->addItem(QString::number(c));
  AddItem(IDC_CHANNEL, channel);
  output->addRow(tr("MIDI Channel"), channel);
  top->addLayout(output);

  auto beat = [&](const QString& title, int onId, int pitchId, int volumeId, int spinId, bool MetronomeChoice::*on) {
    auto* group = new QGroupBox(title, this);
    auto* form = new QFormLayout(group);
    auto* box = new QCheckBox(tr("On"), group);
    AddItem(onId, box);
    // The member pointer is captured by value because this slot outlives the constructor, while
    // the enclosing lambda may capture its locals by reference.
    connect(box, &QCheckBox::toggled, this, [this, on](bool checked) { m_values.*on = checked; });
    form->addRow(box);
    auto* pitch = new QComboBox(group);
    AddItem(pitchId, pitch);
    form->addRow(tr("Pitch"), pitch);
    form->addRow(tr("Volume:"), number(volumeId, spinId));
    return group;
  };
  auto* beats = new QHBoxLayout;
  beats->addWidget(beat(tr("Primary Beat"), IDC_PRIMARY_ON, IDC_PRIMARY_PITCH, IDC_PRIMARY_VOLUME,
                        IDC_PRIMARY_VOLUME_SPIN, &MetronomeChoice::primaryOn));
  beats->addWidget(beat(tr("Secondary Beat"), IDC_SECONDARY_ON, IDC_SECONDARY_PITCH, IDC_SECONDARY_VOLUME,
                        IDC_SECONDARY_VOLUME_SPIN, &MetronomeChoice::secondaryOn));
  top->addLayout(beats);

  // Connected only now that the channel list is filled: the first item added to an empty combo box
  // becomes current and is reported as index 0, which would overwrite the caller's channel.
  connect(port, &QComboBox::currentIndexChanged, this, [this](int i) { OnPortChanged(i); });
  connect(channel, &QComboBox::currentIndexChanged, this, [this](int i) { OnChannelChanged(i); });
  connect(Item<QComboBox>(IDC_PRIMARY_PITCH), &QComboBox::currentIndexChanged, this,
          [this](int i) { m_values.primaryPitchIndex = i; });
  connect(Item<QComboBox>(IDC_SECONDARY_PITCH), &QComboBox::currentIndexChanged, this,
          [this](int i) { m_values.secondaryPitchIndex = i; });

  AddOkCancelRow(top);
}

bool CMetronomeDlg::OnInitDialog() {
  SetCheck(IDC_METRONOME_ON, m_values.metronomeOn);
  SetCheck(IDC_STEP_ON, m_values.stepOn);
  SetCheck(IDC_SYNCHRO_ON, m_values.synchroOn);
  SetCheck(IDC_PRIMARY_ON, m_values.primaryOn);
  SetCheck(IDC_SECONDARY_ON, m_values.secondaryOn);
  for (int id : {IDC_LEAD_IN, IDC_PRIMARY_VOLUME, IDC_SECONDARY_VOLUME}) ShowValue(id);
  auto* port = Item<CPortComboBox>(IDC_PORT);
  {
    QSignalBlocker block(port);
    PortDevices devices;
    devices.nCount = int(m_ports.size());
    // One low bit for each port, at most eight because the mask is cut to eight bits: three ports
    // give (1 << 3) - 1 = 7, eight or more give 255, none gives 0.
    devices.bSelected = uint8_t((1u << std::min<size_t>(m_ports.size(), 8)) - 1);
    devices.Names = m_ports;
    port->SetDevices(devices, false);
    // With two ports a stored port of 5 is passed as 1. The inner max keeps the upper bound at 0
    // for an empty list, as std::clamp must not get a high bound below its low one.
    port->SetMode(QRect(), nullptr, std::clamp(m_values.port, 0, std::max(0, devices.nCount - 1)), false, IDC_PORT,
                  false, true);
  }
  {
    auto* channel = Item<QComboBox>(IDC_CHANNEL);
    QSignalBlocker block(channel);
    channel->setCurrentIndex(m_values.channelIndex);
  }
  // The port and channel were set with their signals blocked, so nothing has filled the pitch
  // lists yet.
  FillPitches();
  return true;
}

// The beat boxes store their state on toggled, which setChecked does emit; the blocker keeps a
// change made by the program from coming back as one made by the user.
void CMetronomeDlg::SetCheck(int id, bool on) {
  auto* box = Item<QCheckBox>(id);
  QSignalBlocker block(box);
  box->setChecked(on);
}

// Returns a pointer into m_values, through which callers both read and write; an id that is not
// one of the number edits gives null, which they test for.
int* CMetronomeDlg::ValueOf(int editId) {
  switch (editId) {
    case IDC_LEAD_IN:
      return &m_values.leadIn;
    case IDC_PRIMARY_VOLUME:
      return &m_values.primaryVolume;
    case IDC_SECONDARY_VOLUME:
      return &m_values.secondaryVolume;
    default:
      return nullptr;
  }
}

// Recording the text here keeps the undo text up to date after a spin step or a clamped entry, not
// just after typing.
void CMetronomeDlg::ShowValue(int editId) {
  const int* value = ValueOf(editId);
  if (!value) return;
  QString text = QString::number(unsigned(*value));
  SetDlgItemText(editId, text);
  m_goodText[editId] = text;
}

void CMetronomeDlg::FillPitches() {
  // Port 2 with channel index 9 gives 2 << 4 | 9 = 41.
  const int code = m_values.port << 4 | (m_values.channelIndex & 15);
  for (auto [id, index] : {std::pair{IDC_PRIMARY_PITCH, m_values.primaryPitchIndex},
                           std::pair{IDC_SECONDARY_PITCH, m_values.secondaryPitchIndex}}) {
    auto* combo = Item<QComboBox>(id);
    // Unblocked, clear() and the first addItem would report -1 and 0, and the slots would store
    // them as the pitch on the way to the right index.
    QSignalBlocker block(combo);
    combo->clear();
    for (int i = 0; i < kPitchItems; ++i)
      combo->addItem(QString::fromStdString(m_keyNames ? m_keyNames(code, MetronomeKey(i)) : std::to_string(i)));
    combo->setCurrentIndex(index);
  }
}

// Step On is cleared directly, since OnStepOn flips its value and would turn it on if it was off.
// Switching the metronome off leaves Step On alone, so both can be off.
void CMetronomeDlg::OnMetronomeOn() {
  m_values.metronomeOn = !m_values.metronomeOn;
  SetCheck(IDC_METRONOME_ON, m_values.metronomeOn);
  if (m_values.metronomeOn) {
    m_values.stepOn = false;
    SetCheck(IDC_STEP_ON, false);
  }
}

void CMetronomeDlg::OnStepOn() {
  m_values.stepOn = !m_values.stepOn;
  SetCheck(IDC_STEP_ON, m_values.stepOn);
  if (m_values.stepOn) {
    m_values.metronomeOn = false;
    SetCheck(IDC_METRONOME_ON, false);
  }
}

// The old lead-in is not remembered: with 2 measures set, checking the box gives 0, and unchecking
// it leaves 0.
void CMetronomeDlg::OnSynchroOn() {
  m_values.synchroOn = !m_values.synchroOn;
  SetCheck(IDC_SYNCHRO_ON, m_values.synchroOn);
  if (m_values.synchroOn) {
    m_values.leadIn = 0;
    ShowValue(IDC_LEAD_IN);
  }
}

void CMetronomeDlg::OnPortChanged(int index) {
  if (index < 0) return;
  // The port is asked of the box rather than taken from index; a negative answer counts as port 0.
  m_values.port = std::max(0, Item<CPortComboBox>(IDC_PORT)->GetSelectedPort());
  FillPitches();
}

void CMetronomeDlg::OnChannelChanged(int index) {
  if (index < 0) return;
  m_values.channelIndex = index;
  FillPitches();
}

// Tests the stored lead-in, so callers must write the new number into m_values first.
void CMetronomeDlg::CancelSynchroForLeadIn() {
  if (m_values.leadIn == 0 || !m_values.synchroOn) return;
  m_values.synchroOn = false;
  SetCheck(IDC_SYNCHRO_ON, false);
}

// The step is added to the stored value, not to the text in the edit.
void CMetronomeDlg::OnSpin(int editId, int delta) {
  int* value = ValueOf(editId);
  if (!value) return;
  *value = std::clamp(*value + delta, 0, kMaxValue);
  ShowValue(editId);
  if (editId == IDC_LEAD_IN) CancelSynchroForLeadIn();
}

// Only the undo text changes here, not the value: 300 may stand in the edit while it is being
// typed, and OnEditDone makes it 127.
void CMetronomeDlg::OnEditChanged(int editId) {
  auto* edit = Item<QLineEdit>(editId);
  if (!edit || !edit->isEnabled()) return;
  if (AllDigits(edit->text())) {
    m_goodText[editId] = edit->text();
    return;
  }
  // setText does not emit textEdited, so restoring the text does not call this handler again.
  edit->setText(m_goodText[editId]);
  QApplication::beep();
  edit->selectAll();
}

// Empty text leaves the old value in force. ShowValue then rewrites the edit in plain form, so 007
// becomes 7. A second run on the same text changes nothing, which lets OnOK call this again.
void CMetronomeDlg::OnEditDone(int editId) {
  int* value = ValueOf(editId);
  const QString text = GetDlgItemText(editId);
  if (!value || text.isEmpty()) return;
  bool ok = false;
  int v = text.toInt(&ok);
  if (!ok) return;
  *value = std::clamp(v, 0, kMaxValue);
  ShowValue(editId);
  if (editId == IDC_LEAD_IN) CancelSynchroForLeadIn();
}

void CMetronomeDlg::OnOK() {
  // A number still being typed counts.
  for (int id : {IDC_LEAD_IN, IDC_PRIMARY_VOLUME, IDC_SECONDARY_VOLUME}) OnEditDone(id);
  // Needed even if the user touched nothing: OnInitDialog may have clamped the port it showed,
  // with signals blocked, while m_values kept the stored one.
  m_values.port = std::max(0, Item<CPortComboBox>(IDC_PORT)->GetSelectedPort());
  m_values.primaryPitchIndex = Item<QComboBox>(IDC_PRIMARY_PITCH)->currentIndex();
  m_values.secondaryPitchIndex = Item<QComboBox>(IDC_SECONDARY_PITCH)->currentIndex();
  CDialog::OnOK();
}

}  // namespace vuvoze
