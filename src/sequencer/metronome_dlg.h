#pragma once
// The Metronome Settings dialog (20618): whether the metronome clicks during playback and
// recording or only while recording in step time, a synchronised start or the measures
// counted in, and the port, channel, keys and volumes of the first and the other beats.
// It edits its values only; the caller takes them (CSequenceTransport::ApplyMetronome).

#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "playback/metronome.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace vuvoze {

class CMetronomeDlg : public CDialog {
 public:
  static constexpr int IDC_METRONOME_ON = 21032;
  static constexpr int IDC_STEP_ON = 21033;
  static constexpr int IDC_PORT = 21034;
  static constexpr int IDC_SYNCHRO_ON = 21035;
  static constexpr int IDC_LEAD_IN = 21036;
  static constexpr int IDC_LEAD_IN_SPIN = 21037;
  static constexpr int IDC_PRIMARY_ON = 21038;
  static constexpr int IDC_PRIMARY_PITCH = 21039;
  static constexpr int IDC_PRIMARY_VOLUME = 21040;
  static constexpr int IDC_PRIMARY_VOLUME_SPIN = 21041;
  static constexpr int IDC_SECONDARY_ON = 21042;
  static constexpr int IDC_SECONDARY_PITCH = 21043;
  static constexpr int IDC_SECONDARY_VOLUME = 21044;
  static constexpr int IDC_SECONDARY_VOLUME_SPIN = 21045;
  static constexpr int IDC_CHANNEL = 20905;
  static constexpr int kMaxValue = 127;

  // The names of the keys a channel code (port << 4 | channel) plays: a drum channel names
  // its drums. Item i of a pitch list names key kTopMetronomeKey - i.
  using KeyNamer = std::function<std::string(int channelCode, int key)>;

  CMetronomeDlg(const MetronomeChoice& values, std::vector<std::string> ports, KeyNamer keyNames,
                QWidget* parent = nullptr);

  const MetronomeChoice& Values() const { return m_values; }

  // The check boxes: "Metronome On" and "Step On" exclude each other; "Synchro On" sets the
  // lead-in to 0.
  void OnMetronomeOn();
  void OnStepOn();
  void OnSynchroOn();
  void OnPortChanged(int index);
  void OnChannelChanged(int index);
  // A spin bar moved one of the three numbers by delta (kept within 0-127); a lead-in above
  // 0 cancels the synchronised start.
  void OnSpin(int editId, int delta);
  // A number's text changed: anything but digits (or nothing) is undone with a beep.
  void OnEditChanged(int editId);
  // A number's edit lost the focus: its text becomes the value.
  void OnEditDone(int editId);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  int* ValueOf(int editId);
  void ShowValue(int editId);
  void FillPitches();
  void SetCheck(int id, bool on);
  // Counting in and the synchronised start exclude each other.
  void CancelSynchroForLeadIn();

  MetronomeChoice m_values;
  std::vector<std::string> m_ports;
  KeyNamer m_keyNames;
  // The last acceptable text of each number, which a wrong one is undone to.
  std::map<int, QString> m_goodText;
};

}  // namespace vuvoze
