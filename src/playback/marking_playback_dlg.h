#pragma once
// How a score marking sounds: the two-slider dialog of hairpins, crescendo and decrescendo
// lines, tempo words, dynamics, slurs, accelerandos, decel. and ritenutos (270), and the
// Arpeggio properties dialog (340). Both only edit the values handed to them; the score
// editor applies them.

#include "editor/property_dialogs.h"
#include "platform/gui/dialog.h"

namespace vuvoze {

// Control ids.
constexpr int kIdcFirstSlider = 1156, kIdcSecondSlider = 1157;
constexpr int kIdcFirstEdit = 1162, kIdcSecondEdit = 1163;
constexpr int kIdcFirstLabel = 1159, kIdcSecondLabel = 1160;
constexpr int kIdcApplyAll = 1158, kIdcKeepForFuture = 1178, kIdcNone = 1197;
constexpr int kIdcBackToDefault = 1164, kIdcResetDefaults = 1165;

class CMarkingPlaybackDlg : public CDialog {
 public:
  explicit CMarkingPlaybackDlg(MarkingPlaybackValues& values, QWidget* parent = nullptr);

  // A slider moved to position: the other follows where the values must keep their order,
  // and the edits show both.
  void OnSliderMoved(int id, int position);
  // A value typed in an edit: the slider takes it, kept within its range.
  void OnEditChanged(int id);
  void OnBackToDefault();
  // The defaults become the factory values; the caller stores them when the dialog ends with
  // OK (defaultsReset). The controls keep their values.
  void OnResetDefaults();
  void OnNoneClicked();

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void ShowValues();
  void RefreshEnabled();
  MarkingPlaybackValues& m_v;
};

class CArpeggioPropDlg : public CDialog {
 public:
  explicit CArpeggioPropDlg(ArpeggioPlaybackValues& values, QWidget* parent = nullptr);

  void SetPlayCode(int code);
  int GetPlayCode() const;
  void OnBackToDefault();
  // The stored default becomes 64 at once.
  void OnResetDefaults();

 protected:
  void OnOK() override;

 private:
  ArpeggioPlaybackValues& m_v;
};

}  // namespace vuvoze
