/*
 * Shows and edits instrument-naming settings for one port and bank at a time, in a private copy of
 * the values passed in. Choosing a port or bank goes through UpdateBankControls, which settles
 * m_nBank, and then ShowSettings, which loads the matching entry into the controls. -1 in m_nPort
 * or m_nBank means all of them. Nothing goes back into m_values until OnOK, which stores what the
 * controls show then for the port and bank then chosen. Save, Load and Edit work on the shared
 * m_names object instead of that copy.
 */
#include "sequencer/instrument_settings_dlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "midi/instrument_names.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "sequencer/custom_names_dlg.h"
#include "sequencer/voice_selectors.h"

namespace vuvoze {
namespace {

constexpr int kChannels = 16;
// Rows in each system list. The string ids run on from the first one, so instrument row 2 is named
// by 20758 and drum row 2 by 20764.
constexpr int kSystems = 6;
constexpr uint32_t kStrFirstInstrumentSystem = 20756;
constexpr uint32_t kStrFirstDrumSystem = 20762;
constexpr uint32_t kStrNameFilesFilter = 24724;  // "Custom Instrument Files (*.CIF)"
constexpr uint32_t kStrAllFilesFilter = 24725;   // "All Files (*.*)"

QString Str(uint32_t id) { return QString::fromStdString(LoadString(id)); }

// Accepts only the characters 0 to 9, so a sign, a blank or a digit of another script fails, and
// so does an empty text.
bool AllDigits(const QString& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= '0' && c <= '9'; });
}

}  // namespace

CInstrumentSettingsDlg::CInstrumentSettingsDlg(const InstrumentSettingsValues& values, CInstrumentNames& names,
                                               QWidget* parent)
    : CDialog(parent), m_values(values), m_names(names) {
  setWindowTitle(tr("INSTRUMENT SETTINGS"));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  top->addLayout(form);
  auto* port = new CPortComboBox(this);
  // Has to be set before OnInitDialog fills the list with the port names.
  port->m_nLabels = CPortComboBox::kLabelName;
  AddItem(IDC_PORT, port);
  form->addRow(tr("MIDI Port:"), port);

  auto* bankRow = new QWidget(this);
  auto* h = new QHBoxLayout(bankRow);
  h->setContentsMargins(0, 0, 0, 0);
  auto* bank = new QLineEdit(bankRow);
  auto* spin = new QScrollBar(Qt::Vertical, bankRow);
  // The bar serves only as a pair of arrows: resting at 0 between -1 and 1, it has one step free
  // in either direction.
  spin->setRange(-1, 1);
  spin->setValue(0);
  auto* all = new QCheckBox(tr("All"), bankRow);
  h->addWidget(bank, 1);
  h->addWidget(spin);
  h->addWidget(all);
  auto* bankLabel = new QLabel(tr("Bank:"), this);
  AddItem(IDC_BANK_LABEL, bankLabel);
  AddItem(IDC_BANK, bank);
  AddItem(IDC_BANK_SPIN, spin);
  AddItem(IDC_ALL_BANKS, all);
  form->addRow(bankLabel, bankRow);

  auto* instruments = new QComboBox(this);
  auto* drums = new QComboBox(this);
  AddItem(IDC_INSTRUMENT_SYSTEM, instruments);
  AddItem(IDC_DRUM_SYSTEM, drums);
  form->addRow(tr("Instrument:"), instruments);
  form->addRow(tr("Drum Kit:"), drums);

  // Per channel: the upper button plays instrument names, the lower drum names.
  auto* channels = new QGroupBox(this);
  auto* grid = new QGridLayout(channels);
  for (int n = 1; n <= kChannels; ++n) {
    grid->addWidget(new QLabel(QString::number(n), channels), 0, n, Qt::AlignHCenter);
    // All 32 radio buttons share one parent, where Qt would let just one be checked. A group for
    // each channel keeps the choice between its two buttons.
    auto* group = new QButtonGroup(channels);
    auto* instrument = new QRadioButton(channels);
    auto* drum = new QRadioButton(channels);
    group->addButton(instrument);
    group->addButton(drum);
    // The ids go in pairs: channel 10 gets 21076 for instruments and 21077 for drums. ShowSettings
    // and ShownDrumMask compute the same ids.
    AddItem(IDC_FIRST_CHANNEL + 2 * (n - 1), instrument);
    AddItem(IDC_FIRST_CHANNEL + 2 * (n - 1) + 1, drum);
    grid->addWidget(instrument, 1, n, Qt::AlignHCenter);
    grid->addWidget(drum, 2, n, Qt::AlignHCenter);
  }
  grid->addWidget(new QLabel(tr("Instruments"), channels), 1, 0);
  grid->addWidget(new QLabel(tr("Drums"), channels), 2, 0);
  top->addWidget(channels);

  auto* custom = new QGroupBox(tr("Custom Instrument Names"), this);
  auto* customRow = new QHBoxLayout(custom);
  const std::pair<int, const char*> buttons[] = {{IDC_SAVE, "&Save"}, {IDC_LOAD, "&Load"}, {IDC_EDIT, "&Edit"}};
  for (const auto& [id, text] : buttons) {
    auto* b = new QPushButton(tr(text), custom);
    // In a Qt dialog an auto-default button can be pressed by Enter typed in another field, such
    // as the bank edit.
    b->setAutoDefault(false);
    AddItem(id, b);
    customRow->addWidget(b);
  }
  top->addWidget(custom);
  AddOkCancelRow(top);

  connect(port, &QComboBox::activated, this, [this](int row) { OnPortChanged(row); });
  // Qt emits clicked for the user's action but not for setChecked, so UpdateBankControls can set
  // the box without coming back here.
  connect(all, &QCheckBox::clicked, this, [this] { OnAllBanksClicked(); });
  connect(bank, &QLineEdit::textEdited, this, [this] { OnBankEdited(); });
  connect(bank, &QLineEdit::editingFinished, this, [this] { OnBankDone(); });
  // The upper arrow is the bar's subtracting step, yet it raises the bank. Qt emits this signal
  // before the slider position becomes the value, so putting the position back to 0 leaves the bar
  // centred for the next click.
  connect(spin, &QAbstractSlider::actionTriggered, this, [this, spin](int action) {
    if (action == QAbstractSlider::SliderSingleStepSub) OnBankSpin(1);
    if (action == QAbstractSlider::SliderSingleStepAdd) OnBankSpin(-1);
    spin->setSliderPosition(0);
  });
  connect(Item<QPushButton>(IDC_SAVE), &QPushButton::clicked, this, [this] { OnSave(); });
  connect(Item<QPushButton>(IDC_LOAD), &QPushButton::clicked, this, [this] { OnLoad(); });
  connect(Item<QPushButton>(IDC_EDIT), &QPushButton::clicked, this, [this] { OnEdit(); });
}

bool CInstrumentSettingsDlg::OnInitDialog() {
  // The selected ports by name, "All devices" first when there are several.
  auto* port = Item<CPortComboBox>(IDC_PORT);
  PortDevices devices;
  devices.nCount = int(m_values.Ports.size());
  devices.bSelected = uint8_t(m_values.dwSelectedPorts);
  for (const OutputPort& p : m_values.Ports) devices.Names.push_back(p.strName);
  port->SetDevices(devices, false);
  m_nDefaultDevice = 0;
  m_nPort = m_values.nPort;
  m_nBank = m_values.nBank;
  // A port number outside the list counts as all ports.
  if (m_nPort < 0 || m_nPort >= int(m_values.Ports.size())) m_nPort = -1;
  port->SetMode(QRect(), nullptr, m_nPort < 0 ? kAllPortsItem : m_nPort, false, IDC_PORT, true, true);
  // One port and no choice of all: that port is all there is.
  if (m_nPort < 0 && port->GetSelectedPort() != kAllPortsItem) m_nPort = port->GetSelectedPort();
  auto* instruments = Item<QComboBox>(IDC_INSTRUMENT_SYSTEM);
  auto* drums = Item<QComboBox>(IDC_DRUM_SYSTEM);
  for (int s = 0; s < kSystems; ++s) {
    instruments->addItem(Str(kStrFirstInstrumentSystem + uint32_t(s)));
    drums->addItem(Str(kStrFirstDrumSystem + uint32_t(s)));
  }
  // Must come before ShowSettings: with all ports chosen it turns a stored bank such as 5 into -1,
  // and the settings are then read from bank 0.
  UpdateBankControls();
  ShowSettings();
  return true;
}

// Brings the bank controls in line with m_nPort and m_nBank. A single bank can be chosen only for
// a single port, so all ports force all banks. The edit is empty while all banks are chosen.
void CInstrumentSettingsDlg::UpdateBankControls() {
  if (m_nPort < 0) m_nBank = -1;
  item(IDC_ALL_BANKS)->setEnabled(m_nPort >= 0);
  item(IDC_BANK_LABEL)->setEnabled(m_nPort >= 0);
  const bool allBanks = m_nBank < 0;
  Item<QCheckBox>(IDC_ALL_BANKS)->setChecked(allBanks);
  item(IDC_BANK)->setEnabled(!allBanks);
  item(IDC_BANK_SPIN)->setEnabled(!allBanks);
  m_goodBank = allBanks ? QString() : QString::number(m_nBank);
  SetDlgItemText(IDC_BANK, m_goodBank);
}

// Loads the chosen entry into the members and the controls. All ports are represented by the
// default device and all banks by bank 0. A bank with no entry yet leaves the members as they
// were, so the settings last held there are shown for it.
void CInstrumentSettingsDlg::ShowSettings() {
  const int device = m_nPort >= 0 ? m_nPort : m_nDefaultDevice;
  const int bank = std::max(m_nBank, 0);
  if (device < int(m_values.Ports.size()) && bank < int(m_values.Ports[size_t(device)].Banks.size())) {
    const InstrumentBank& entry = m_values.Ports[size_t(device)].Banks[size_t(bank)];
    m_wDrumMask = entry.wDrumChannels;
    m_nInstrumentSystem = entry.wInstrumentSet;
    m_nDrumSystem = entry.wDrumSet;
  }
  Item<QComboBox>(IDC_INSTRUMENT_SYSTEM)->setCurrentIndex(std::clamp(m_nInstrumentSystem, 0, kSystems - 1));
  // Drum sets are numbered from kFirstDrumSet, list rows from 0. A set number outside the list
  // shows as the first or last row.
  Item<QComboBox>(IDC_DRUM_SYSTEM)->setCurrentIndex(std::clamp(m_nDrumSystem - kFirstDrumSet, 0, kSystems - 1));
  for (int n = 0; n < kChannels; ++n) {
    const bool drum = (m_wDrumMask >> n) & 1;
    // Checking one button of the group unchecks the other.
    Item<QRadioButton>(IDC_FIRST_CHANNEL + 2 * n + (drum ? 1 : 0))->setChecked(true);
  }
}

void CInstrumentSettingsDlg::OnPortChanged(int row) {
  const int data = Item<QComboBox>(IDC_PORT)->itemData(row).toInt();
  // The row's data holds the port number, which need not equal the row, as an all-ports item may
  // stand in the list.
  m_nPort = data == kAllPortsItem ? -1 : data;
  m_nBank = -1;
  UpdateBankControls();
  ShowSettings();
}

void CInstrumentSettingsDlg::OnAllBanksClicked() {
  // Unticking the box starts at bank 0.
  m_nBank = Item<QCheckBox>(IDC_ALL_BANKS)->isChecked() ? -1 : 0;
  UpdateBankControls();
  ShowSettings();
}

void CInstrumentSettingsDlg::OnBankEdited() {
  auto* edit = Item<QLineEdit>(IDC_BANK);
  if (AllDigits(edit->text())) {
    m_goodBank = edit->text();
    return;
  }
  // Goes back to the last text that passed. Clearing the field is undone too, since an empty text
  // fails the test.
  edit->setText(m_goodBank);
  edit->selectAll();
  QApplication::beep();
}

void CInstrumentSettingsDlg::OnBankDone() {
  if (m_nBank < 0 || !AllDigits(GetDlgItemText(IDC_BANK))) return;
  // Six digits fit an int, whereas toInt gives 0 on overflow. So 99999999999 is cut to 999999 and
  // then limited to 16383.
  m_nBank = std::min(GetDlgItemText(IDC_BANK).left(6).toInt(), int(kMaxBank));
  SetDlgItemText(IDC_BANK, QString::number(m_nBank));
  m_goodBank = GetDlgItemText(IDC_BANK);
  ShowSettings();
}

void CInstrumentSettingsDlg::OnBankSpin(int steps) {
  if (m_nBank < 0) return;
  // Takes in a number typed but not yet finished, so typing 12 and pressing the upper arrow gives
  // 13.
  OnBankDone();
  m_nBank = std::clamp(m_nBank + steps, 0, int(kMaxBank));
  m_goodBank = QString::number(m_nBank);
  SetDlgItemText(IDC_BANK, m_goodBank);
  ShowSettings();
}

// Bit n stands for channel n + 1: drums on channel 10 alone give 0x0200.
uint16_t CInstrumentSettingsDlg::ShownDrumMask() const {
  uint16_t mask = 0;
  for (int n = 0; n < kChannels; ++n)
    if (!Item<QRadioButton>(IDC_FIRST_CHANNEL + 2 * n)->isChecked()) mask = uint16_t(mask | (1u << n));
  return mask;
}

// Changes the lists only. The members follow at OnOK, and a change of port or bank before that
// reloads the lists from m_values.
void CInstrumentSettingsDlg::SetSystems(int instrumentSet, int drumSet) {
  Item<QComboBox>(IDC_INSTRUMENT_SYSTEM)->setCurrentIndex(instrumentSet);
  Item<QComboBox>(IDC_DRUM_SYSTEM)->setCurrentIndex(drumSet - kFirstDrumSet);
}

void CInstrumentSettingsDlg::OnSave() {
  m_nInstrumentSystem = Item<QComboBox>(IDC_INSTRUMENT_SYSTEM)->currentIndex();
  m_nDrumSystem = Item<QComboBox>(IDC_DRUM_SYSTEM)->currentIndex() + kFirstDrumSet;
  IUserInterface::FileRequest request;
  request.title = "Save";
  request.fileName = CInstrumentNames::ResolvePath(m_names.CurrentFile());
  request.filters = LoadString(kStrNameFilesFilter) + ";;" + LoadString(kStrAllFilesFilter);
  request.defaultSuffix = "CIF";
  const std::string path = Ui().AskSaveFileName(request);
  if (path.empty()) return;
  // Writes the custom sets whichever systems the lists show.
  if (!m_names.SaveCustomInstrumentNames(kCustomInstrumentSet, kCustomDrumSet, path))
    MessageBoxId(kStrCannotSaveNames, kMbOk | kMbIconWarning, 0, path);
}

void CInstrumentSettingsDlg::OnLoad() {
  IUserInterface::FileRequest request;
  request.title = "Open";
  request.fileName = CInstrumentNames::ResolvePath(m_names.CurrentFile());
  request.filters = LoadString(kStrNameFilesFilter) + ";;" + LoadString(kStrAllFilesFilter);
  request.defaultSuffix = "CIF";
  const std::vector<std::string> chosen = Ui().AskOpenFileNames(request);
  if (chosen.empty() || chosen.front().empty()) return;
  if (!m_names.LoadCustomInstrumentNames(chosen.front()))
    MessageBoxId(kStrCannotLoadNames, kMbOk | kMbIconWarning, 0, chosen.front());
  // Whether or not the file was read, the custom names are what the user asked for.
  SetSystems(kCustomInstrumentSet, kCustomDrumSet);
}

void CInstrumentSettingsDlg::OnEdit() {
  CCustomNamesDlg dlg(m_names, this);
  dlg.DoModal();
}

// Stores the shown settings in the copy, then closes. The bank comes from m_nBank, not from the
// edit's text, which gets there through OnBankDone.
void CInstrumentSettingsDlg::OnOK() {
  m_wDrumMask = ShownDrumMask();
  m_nInstrumentSystem = Item<QComboBox>(IDC_INSTRUMENT_SYSTEM)->currentIndex();
  m_nDrumSystem = Item<QComboBox>(IDC_DRUM_SYSTEM)->currentIndex() + kFirstDrumSet;
  const InstrumentBank chosen{uint16_t(m_nInstrumentSystem), uint16_t(m_nDrumSystem), m_wDrumMask};
  auto store = [&](OutputPort& port) {
    if (m_nBank < 0) {
      // All banks means the banks this port already has; none are added.
      for (InstrumentBank& b : port.Banks) b = chosen;
      return;
    }
    // A bank not yet set up starts as bank 0 is; the banks between keep bank 0's names.
    if (size_t(m_nBank) >= port.Banks.size()) port.Banks.resize(size_t(m_nBank) + 1, port.Banks.front());
    // With one bank present and bank 3 chosen, the list has grown to four: banks 1 and 2 copy bank
    // 0, and bank 3 takes the new settings.
    port.Banks[size_t(m_nBank)] = chosen;
  };
  if (m_nPort < 0) {
    // m_nBank is -1 here, as UpdateBankControls sees to, so every bank of every port is
    // overwritten.
    for (OutputPort& p : m_values.Ports) store(p);
  } else if (m_nPort < int(m_values.Ports.size())) {
    store(m_values.Ports[size_t(m_nPort)]);
  }
  m_values.nPort = m_nPort;
  m_values.nBank = m_nBank;
  CDialog::OnOK();
}

}  // namespace vuvoze
