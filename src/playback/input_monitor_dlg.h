#pragma once
// The MIDI input monitor: a diagnostic window that lists the messages arriving on the open
// input devices (the last 16, newest selected), with the thru switch and a button that closes
// every input device.
//
// Input reaches it from the timing thread through the inputs' lock-free queue, which the
// dialog drains on the main thread while it is open.

#include <QTimer>
#include <functional>

#include "platform/gui/dialog.h"
#include "playback/midi_input.h"

class QListWidget;

namespace vuvoze {

class CMidiMonitorDlg : public CDialog {
 public:
  static constexpr int IDC_MONITOR_LIST = 1120;
  static constexpr int IDC_MONITOR_THRU = 1040;
  static constexpr int IDC_CLOSE_INPUTS = 1025;
  static constexpr int IDC_OUTPUT_DEVICE = 1137;
  // Lines the list keeps.
  static constexpr int kMaxLines = 16;
  // How often the queue of input is looked at (milliseconds).
  static constexpr int kDrainMs = 20;

  // setThru switches thru on or off (and keeps the setting).
  CMidiMonitorDlg(CMidiInputs& inputs, std::function<void(bool)> setThru, QWidget* parent = nullptr);
  ~CMidiMonitorDlg() override;

  // Shows one received message: "%07d: %06X " (time stamp, message).
  void AddInput(const MonitorInput& input);
  // Takes what the inputs queued.
  void Drain();
  QListWidget* List() const { return m_pList; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  CMidiInputs& m_inputs;
  std::function<void(bool)> m_setThru;
  QListWidget* m_pList;
  QTimer m_drain;
};

}  // namespace vuvoze
