#include "sequencer/midi_devices_dlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace vuvoze {
namespace {

constexpr int kMaxDevices = 32;

QListWidget* CheckList(const std::vector<std::string>& names, uint32_t mask, QWidget* parent) {
  auto* list = new QListWidget(parent);
  for (size_t i = 0; i < names.size() && i < size_t(kMaxDevices); ++i) {
    auto* row = new QListWidgetItem(QString::fromStdString(names[i]), list);
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    row->setCheckState(mask & (1u << i) ? Qt::Checked : Qt::Unchecked);
  }
  return list;
}

uint32_t MaskOf(const QListWidget* list) {
  uint32_t mask = 0;
  for (int i = 0; i < list->count() && i < kMaxDevices; ++i)
    if (list->item(i)->checkState() == Qt::Checked) mask |= 1u << i;
  return mask;
}

void SetChecked(QListWidget* list, int i, bool on) {
  if (i >= 0 && i < list->count()) list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

CMidiDevicesDlg::CMidiDevicesDlg(std::vector<std::string> outputs, std::vector<std::string> inputs, uint32_t outputMask,
                                 uint32_t inputMask, QWidget* parent)
    : CDialog(parent) {
  setWindowTitle("Midi devices");
  auto* layout = new QVBoxLayout(this);
  auto* lists = new QHBoxLayout;
  auto* outBox = new QGroupBox("&Output devices", this);
  auto* outLayout = new QVBoxLayout(outBox);
  // The synthesizer excludes the others, also in what the dialog starts with.
  m_pOutputs = CheckList(outputs, (outputMask & 1) ? 1 : outputMask, outBox);
  outLayout->addWidget(m_pOutputs);
  auto* inBox = new QGroupBox("&Input devices", this);
  auto* inLayout = new QVBoxLayout(inBox);
  m_pInputs = CheckList(inputs, inputMask, inBox);
  if (inputs.empty()) inLayout->addWidget(new QLabel("No MIDI input devices", inBox));
  inLayout->addWidget(m_pInputs);
  lists->addWidget(outBox);
  lists->addWidget(inBox);
  layout->addLayout(lists);
  AddItem(IDC_OUTPUTS, m_pOutputs);
  AddItem(IDC_INPUTS, m_pInputs);
  AddOkCancelRow(layout);
  QObject::connect(m_pOutputs, &QListWidget::itemChanged, this,
                   [this](QListWidgetItem* row) { OnOutputChanged(m_pOutputs->row(row)); });
}

void CMidiDevicesDlg::OnOutputChanged(int device) {
  if (m_bSettling || device < 0 || m_pOutputs->item(device)->checkState() != Qt::Checked) return;
  m_bSettling = true;
  if (device == 0)
    for (int i = 1; i < m_pOutputs->count(); ++i) SetChecked(m_pOutputs, i, false);
  else
    SetChecked(m_pOutputs, 0, false);
  m_bSettling = false;
}

void CMidiDevicesDlg::SetOutputChecked(int device, bool on) { SetChecked(m_pOutputs, device, on); }
void CMidiDevicesDlg::SetInputChecked(int device, bool on) { SetChecked(m_pInputs, device, on); }
uint32_t CMidiDevicesDlg::OutputMask() const { return MaskOf(m_pOutputs); }
uint32_t CMidiDevicesDlg::InputMask() const { return MaskOf(m_pInputs); }

void CMidiDevicesDlg::OnOK() {
  // Playback needs somewhere to go: with nothing chosen, the synthesizer plays.
  if (OutputMask() == 0) SetChecked(m_pOutputs, 0, true);
  EndDialog(IDC_OK);
}

}  // namespace vuvoze
