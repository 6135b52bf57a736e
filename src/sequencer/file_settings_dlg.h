#pragma once
// The File Settings dialog (20595): the tempo in beats of the metre's beat unit, the time
// base in ticks a quarter note, the time and key signature at the start and the naming
// system of the instruments. It edits its values only; the sequence takes them
// (CMidiSong::ApplyFileSettings).

#include <QString>
#include <memory>

#include "midi/sequence_views.h"
#include "platform/gui/dialog.h"

namespace vuvoze {

class CTempoField;

class CFileSettingsDlg : public CDialog {
 public:
  static constexpr int IDC_TIME_BASE = 20948;
  static constexpr int IDC_NUMERATOR = 20949;
  static constexpr int IDC_DENOMINATOR = 20950;
  static constexpr int IDC_KEY = 20951;
  static constexpr int IDC_MAJOR = 20952;
  static constexpr int IDC_MINOR = 20953;
  static constexpr int IDC_TEMPO = 20959;
  static constexpr int IDC_INSTRUMENT_SET = 20981;
  static constexpr int IDC_TEMPO_BAR = 21013;
  explicit CFileSettingsDlg(const FileSettingsValues& values, QWidget* parent = nullptr);
  ~CFileSettingsDlg() override;
  const FileSettingsValues& Values() const { return m_values; }

  // Shows a tempo (at least 1) in the edit and on the bar, whose range widens to hold it.
  void ShowTempo(int tempo);
  // The tempo's edit lost the focus: a text starting with a digit becomes the tempo.
  void OnTempoDone();

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  FileSettingsValues m_values;
  std::unique_ptr<CTempoField> m_pTempo;
};

}  // namespace vuvoze
