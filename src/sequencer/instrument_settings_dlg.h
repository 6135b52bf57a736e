#pragma once
// The Instrument Settings dialog (20614): for an output port (or all of them) and a bank (or
// all banks), which name set names the programs, which names the drum notes, and which of
// the 16 channels play drums; and the custom names: saved to and loaded from a custom
// instrument-name file (".CIF"), edited in the Custom Instrument Names dialog. It edits a
// copy of the ports; the sequence takes them back on OK (CMidDoc::EditInstrumentSettings).

#include <QString>

#include "midi/midi_devices.h"
#include "midi/sequence_views.h"
#include "platform/gui/dialog.h"

namespace vuvoze {

class CInstrumentNames;

class CInstrumentSettingsDlg : public CDialog {
 public:
  static constexpr int IDC_INSTRUMENT_SYSTEM = 21022;
  static constexpr int IDC_DRUM_SYSTEM = 21023;
  static constexpr int IDC_PORT = 21026;
  static constexpr int IDC_BANK = 21027;
  static constexpr int IDC_BANK_SPIN = 21028;
  static constexpr int IDC_ALL_BANKS = 21029;
  static constexpr int IDC_BANK_LABEL = 21030;
  // Channel n (1-16): its instrument button is 21058 + 2 (n - 1), its drum button one more.
  static constexpr int IDC_FIRST_CHANNEL = 21058;
  static constexpr int IDC_SAVE = 1024;
  static constexpr int IDC_LOAD = 1025;
  static constexpr int IDC_EDIT = 1026;
  static constexpr int kAllPortsItem = 255;
  static constexpr int kMaxBank = 0x3FFF;

  // names: the custom names that Save, Load and Edit work on.
  CInstrumentSettingsDlg(const InstrumentSettingsValues& values, CInstrumentNames& names, QWidget* parent = nullptr);
  const InstrumentSettingsValues& Values() const { return m_values; }
  int Port() const { return m_nPort; }
  int Bank() const { return m_nBank; }

  // The port list's choice (its row).
  void OnPortChanged(int row);
  void OnAllBanksClicked();
  // The bank's text changed: anything but digits is undone with a beep.
  void OnBankEdited();
  // The bank's edit lost the focus: its number becomes the bank.
  void OnBankDone();
  // The spin: one bank up (steps > 0) or down, within 0..16383.
  void OnBankSpin(int steps);
  // Save and Load of the custom names (the file chosen through the user interface).
  void OnSave();
  void OnLoad();
  // Edit: the Custom Instrument Names dialog.
  void OnEdit();
  // Drum channel bits as the buttons show them.
  uint16_t ShownDrumMask() const;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void UpdateBankControls();
  void ShowSettings();
  void SetSystems(int instrumentSet, int drumSet);

  InstrumentSettingsValues m_values;
  CInstrumentNames& m_names;
  int m_nPort = -1;
  int m_nBank = -1;
  int m_nDefaultDevice = 0;
  int m_nInstrumentSystem = kNameSetGeneralMidi;
  int m_nDrumSystem = kNameSetGeneralMidiDrums;
  uint16_t m_wDrumMask = kDefaultDrumChannels;
  QString m_goodBank;
};

}  // namespace vuvoze
