#pragma once
// The Measure Settings dialog (20598): one measure of a sequence's measure map, with its tempo,
// time and key signature, punch-in and punch-out, the Fine, Segno and Coda marks, the repeat
// it begins or ends with its passes, the ending it begins or ends with the passes it plays
// on, and a jump (da capo, dal segno, to the coda or to a measure, on one pass only or on
// all, "al fine", "al segno" or "al coda"). The controls keep each other consistent as the
// user goes; the dialog edits its values only and the caller writes them into the map.

#include <cstdint>
#include <memory>

#include "midi/sequence_views.h"
#include "platform/gui/dialog.h"

namespace vuvoze {

class CTempoField;

class CMeasureSettingsDlg : public CDialog {
 public:
  static constexpr int IDC_KEY = 20951;
  static constexpr int IDC_DENOMINATOR = 20950;
  static constexpr int IDC_NUMERATOR = 20949;
  static constexpr int IDC_TEMPO = 20959;
  static constexpr int IDC_TEMPO_BAR = 21013;
  static constexpr int IDC_MAJOR = 20952;
  static constexpr int IDC_MINOR = 20953;
  static constexpr int IDC_PUNCH_IN = 20976;
  static constexpr int IDC_PUNCH_OUT = 20977;
  static constexpr int IDC_ENDING_FIRST = 1063;
  static constexpr int IDC_ENDING_LAST = 1064;
  static constexpr int IDC_FINE = 20978;
  static constexpr int IDC_JUMP = 1065;
  static constexpr int IDC_AL_FINE = 1076;
  static constexpr int IDC_AL_SEGNO = 1077;
  static constexpr int IDC_ON_PASS = 1073;
  static constexpr int IDC_REPEAT_FIRST = 1061;
  static constexpr int IDC_REPEAT_LAST = 1062;
  static constexpr int IDC_SEGNO = 20979;
  static constexpr int IDC_JUMP_PASS = 1071;
  static constexpr int IDC_JUMP_PASS_SPIN = 1072;
  static constexpr int IDC_TARGET = 1079;
  static constexpr int IDC_TARGET_SPIN = 1080;
  static constexpr int IDC_PASSES = 1067;
  static constexpr int IDC_PASSES_SPIN = 1068;
  static constexpr int IDC_DA_CAPO = 1074;  // the four jump kinds, in order
  static constexpr int IDC_DAL_SEGNO = 1075;
  static constexpr int IDC_TO_CODA = 1087;
  static constexpr int IDC_TO_MEASURE = 1078;
  static constexpr int IDC_CODA = 20980;
  static constexpr int IDC_AL_CODA = 1088;
  static constexpr int IDC_ENDING_PASSES = 1115;
  static constexpr int kEndingPassItems = 10;

  explicit CMeasureSettingsDlg(const MeasureSettingsValues& values, QWidget* parent = nullptr);
  ~CMeasureSettingsDlg() override;
  // What the dialog was given, and after OK what it hands back.
  const MeasureSettingsValues& Values() const { return m_v; }

  // The handlers, as the controls call them.
  void OnJump();
  void OnJumpKind(int kind);
  void OnAlCheck(int id);
  void OnOnPass();
  void OnRepeatFirst();
  void OnEndingFirst();
  // A number edit's text changed (a non-digit is undone with a beep) or the edit lost the
  // focus (a number within the edit's range is taken, anything else undone with a beep).
  void OnNumberEdited(int id);
  void OnNumberDone(int id);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  struct Number;
  Number& NumberOf(int id);
  void ShowNumber(int id);
  void UpdateJumpControls();
  void FillEndingPasses();
  bool Checked(int id) const;
  void Check(int id, bool on);

  MeasureSettingsValues m_v;
  MeasureSettingsValues m_w;  // what the controls show while the dialog runs
  std::unique_ptr<CTempoField> m_pTempo;
  struct Number {
    int editId, spinId, min, max, acceptMin;
    int* value;
    QString good;
  };
  Number m_numbers[3];
};

}  // namespace vuvoze
