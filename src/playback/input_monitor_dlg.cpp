/*
 * Shows the messages CMidiInputs queues from the timing thread in a short scrolling list.
 * OnInitDialog opens the monitor queue and starts a timer, each tick of which empties the queue
 * through Drain into AddInput. Closing the dialog stops the timer and shuts the queue again, so
 * input is not queued with nobody to take it.
 */
#include "playback/input_monitor_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "platform/core/resources.h"

namespace vuvoze {
namespace {

constexpr uint32_t kIdsMidiMapper = 24704;  // "MIDI Mapper"
constexpr int kListWidth = 320;             // pixels

}  // namespace

CMidiMonitorDlg::CMidiMonitorDlg(CMidiInputs& inputs, std::function<void(bool)> setThru, QWidget* parent)
    : CDialog(parent), m_inputs(inputs), m_setThru(std::move(setThru)), m_pList(new QListWidget(this)) {
  setWindowTitle("MIDI Input Monitor");
  auto* layout = new QVBoxLayout(this);
  m_pList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_pList->setFont(QFont("monospace"));
  layout->addWidget(m_pList);
  auto* row = new QHBoxLayout;
  auto* thru = new QCheckBox("T&hru", this);
  auto* output = new QComboBox(this);
  auto* close = new QPushButton("&Close Inputs", this);
  row->addWidget(thru);
  row->addWidget(new QLabel("Output:", this));
  row->addWidget(output, 1);
  row->addWidget(close);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  AddItem(IDC_MONITOR_LIST, m_pList);
  AddItem(IDC_MONITOR_THRU, thru);
  AddItem(IDC_OUTPUT_DEVICE, output);
  AddItem(IDC_CLOSE_INPUTS, close);
  AddItem(IDC_OK, buttons->button(QDialogButtonBox::Ok));
  AddItem(IDC_CANCEL, buttons->button(QDialogButtonBox::Cancel));
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
  QObject::connect(thru, &QCheckBox::toggled, this, [this](bool on) {
    // The callback may be empty, in which case the check box changes nothing.
    if (m_setThru) m_setThru(on);
  });
  QObject::connect(close, &QPushButton::clicked, this, [this] { m_inputs.CloseMidiInputs(); });
  QObject::connect(&m_drain, &QTimer::timeout, this, [this] { Drain(); });
}

// Covers a dialog destroyed without OK or Cancel; clearing the flag a second time does no harm.
CMidiMonitorDlg::~CMidiMonitorDlg() { m_inputs.SetMonitorOpen(false); }

bool CMidiMonitorDlg::OnInitDialog() {
  m_pList->setMinimumWidth(kListWidth);
  m_pList->setMinimumHeight(kMaxLines * m_pList->fontMetrics().height());
  Item<QCheckBox>(IDC_MONITOR_THRU)->setChecked(m_inputs.IsMidiThruOn());
  Item<QComboBox>(IDC_OUTPUT_DEVICE)->addItem(QString::fromStdString(LoadString(kIdsMidiMapper)));
  // Opening discards messages left from an earlier session. It pops from the queue, so it belongs
  // on the same thread as Drain, the queue's single consumer.
  m_inputs.SetMonitorOpen(true);
  m_drain.start(kDrainMs);
  return true;
}

// The time stamp keeps its last seven digits, so 12345678 ms shows as 2345678, and the message
// shows as six hex digits with the status byte last. A full list drops its oldest rows first;
// takeItem hands over ownership, hence the delete.
void CMidiMonitorDlg::AddInput(const MonitorInput& input) {
  char text[32];
  std::snprintf(text, sizeof text, "%07u: %06X ", input.timestampMs % 10'000'000, input.message & 0xFFFFFF);
  // Repainting waits until the row is added and selected, which avoids flicker when many messages
  // arrive in one tick.
  m_pList->setUpdatesEnabled(false);
  while (m_pList->count() >= kMaxLines) delete m_pList->takeItem(0);
  m_pList->addItem(QString::fromLatin1(text));
  m_pList->setCurrentRow(m_pList->count() - 1);
  m_pList->setUpdatesEnabled(true);
}

void CMidiMonitorDlg::Drain() {
  MonitorInput input;
  while (m_inputs.TakeMonitorInput(input)) AddInput(input);
}

void CMidiMonitorDlg::OnOK() {
  m_drain.stop();
  m_inputs.SetMonitorOpen(false);
  CDialog::OnOK();
}

void CMidiMonitorDlg::OnCancel() {
  m_drain.stop();
  m_inputs.SetMonitorOpen(false);
  CDialog::OnCancel();
}

}  // namespace vuvoze
