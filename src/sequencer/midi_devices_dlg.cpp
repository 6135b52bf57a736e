/*
 * Shows two multiple-selection lists of MIDI devices and reports the choice as bit masks. The
 * selection in the lists is the only record of that choice: the masks passed in set it once, and
 * both getters work it out again at each call. A change in the output list runs OnOutputChanged,
 * which settles the selection by the rule for output 0, while the input list keeps whatever is
 * chosen.
 */
#include "sequencer/midi_devices_dlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace vuvoze {
namespace {

constexpr int kMaxDevices = 32;

// A list of devices to choose several of (a click chooses one, Ctrl+click adds); each item
// carries its bit of the mask.
QListWidget* DeviceList(const std::vector<std::string>& names, uint32_t mask, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (size_t i = 0; i < names.size() && i < size_t(kMaxDevices); ++i) {
    auto* row = new QListWidgetItem(QString::fromStdString(names[i]), list);
    row->setData(Qt::UserRole, int(i));
    // The selection is kept by the list, so the item has to be in it first; passing the list to
    // the item's constructor sees to that.
    row->setSelected(mask & (1u << i));
  }
  return list;
}

// Takes the bit from the number stored in each item: items 1 and 3 selected give 2 | 8 = 10.
// DeviceList stores numbers below 32 only, which keeps the shift within the mask.
uint32_t MaskOf(const QListWidget* list) {
  uint32_t mask = 0;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->isSelected()) mask |= 1u << list->item(i)->data(Qt::UserRole).toInt();
  return mask;
}

// An index outside the list does nothing, so output 0 can be asked for even when there are no
// outputs.
void SetChecked(QListWidget* list, int i, bool on) {
  if (i >= 0 && i < list->count()) list->item(i)->setSelected(on);
}

}  // namespace

CMidiDevicesDlg::CMidiDevicesDlg(std::vector<std::string> outputs, std::vector<std::string> inputs, uint32_t outputMask,
                                 uint32_t inputMask, QWidget* parent)
    : CDialog(parent) {
  setWindowTitle("Midi devices");
  auto* layout = new QVBoxLayout(this);
  auto* lists = new QHBoxLayout;
  auto* outBox = new QGroupBox("&Output:", this);
  auto* outLayout = new QVBoxLayout(outBox);
  m_pOutputs = DeviceList(outputs, outputMask, outBox);
  outLayout->addWidget(m_pOutputs);
  auto* inBox = new QGroupBox("&Input:", this);
  auto* inLayout = new QVBoxLayout(inBox);
  m_pInputs = DeviceList(inputs, inputMask, inBox);
  if (inputs.empty()) inLayout->addWidget(new QLabel("No MIDI input devices", inBox));
  inLayout->addWidget(m_pInputs);
  lists->addWidget(outBox);
  lists->addWidget(inBox);
  layout->addLayout(lists);
  AddItem(IDC_OUTPUTS, m_pOutputs);
  AddItem(IDC_INPUTS, m_pInputs);
  AddOkCancelRow(layout);
  QObject::connect(m_pOutputs, &QListWidget::itemSelectionChanged, this, [this] { OnOutputChanged(); });
  // The synthesizer's rule holds for what the dialog starts with too.
  OnOutputChanged();
}

void CMidiDevicesDlg::OnOutputChanged() {
  if (m_bSettling || m_pOutputs->count() == 0) return;
  // SetChecked makes the list signal again before it returns; the flag turns those nested calls
  // away until the correction is done. Example: Ctrl+click on output 2 while 0 is chosen gives
  // mask 5, and the loop clears outputs 1 and up, leaving 1.
  m_bSettling = true;
  const uint32_t mask = OutputMask();
  if (mask == 0)
    SetChecked(m_pOutputs, 0, true);  // playback needs somewhere to go
  else if ((mask & 1) && mask != 1)
    for (int i = 1; i < m_pOutputs->count(); ++i) SetChecked(m_pOutputs, i, false);
  m_bSettling = false;
}

void CMidiDevicesDlg::SetOutputChecked(int device, bool on) { SetChecked(m_pOutputs, device, on); }
uint32_t CMidiDevicesDlg::OutputMask() const { return MaskOf(m_pOutputs); }
uint32_t CMidiDevicesDlg::InputMask() const { return MaskOf(m_pInputs); }

void CMidiDevicesDlg::OnOK() {
  // Playback needs somewhere to go: with nothing chosen, the synthesizer plays.
  if (OutputMask() == 0) SetChecked(m_pOutputs, 0, true);
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
