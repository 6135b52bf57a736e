#pragma once
// The Midi devices dialog (20602): which output devices a sequence plays to and which input
// devices it records from. The synthesizer (output 0) plays alone: while it is chosen no
// other output can be (to choose devices the user first clears it), and with no output
// chosen it is chosen again. The dialog edits the two masks only; the caller applies them
// (ApplyMidiDevices).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"

class QListWidget;

namespace vuvoze {

class CMidiDevicesDlg : public CDialog {
 public:
  static constexpr int IDC_OUTPUTS = 20978;
  static constexpr int IDC_INPUTS = 20977;

  // Device n of each list is bit n of its mask.
  CMidiDevicesDlg(std::vector<std::string> outputs, std::vector<std::string> inputs, uint32_t outputMask,
                  uint32_t inputMask, QWidget* parent = nullptr);

  // Chooses or leaves an output, with the synthesizer's rule. At most 32 of each list are
  // shown (the bits of a mask).
  void SetOutputChecked(int device, bool on);
  // What the lists show.
  uint32_t OutputMask() const;
  uint32_t InputMask() const;

 protected:
  void OnOK() override;

 private:
  void OnOutputChanged();

  QListWidget* m_pOutputs;
  QListWidget* m_pInputs;
  bool m_bSettling = false;
};

}  // namespace vuvoze
