#pragma once
// Note Properties (298): how a chord's staccato, tenuto, fermata and accents play, one tab
// each, and on which side a beam's extra stroke lies. Trill Properties (277): how a trill
// plays. Both edit the values handed to them; the score editor writes them into the score.

#include "editor/property_dialogs.h"
#include "platform/gui/dialog.h"

class QTabBar;

namespace vuvoze {

// Control ids of Note Properties.
constexpr int kIdcStemTabs = 2018, kIdcStemSlider = 1156, kIdcStemEdit = 1162, kIdcStemPercent = 2019;
constexpr int kIdcStemDescription = 2017, kIdcStemDoNot = 2013, kIdcStemApplyAll = 2014, kIdcStemFuture = 2015;
constexpr int kIdcStemBackToDefault = 2012, kIdcStemResetDefaults = 2016;
constexpr int kIdcLeftBeam = 1179, kIdcRightBeam = 1180;
// Control ids of Trill Properties.
constexpr int kIdcTrillSlider = 1156, kIdcTrillEdit = 1185, kIdcTrillValueLabel = 1186;
constexpr int kIdcFixedDuration = 1179, kIdcVariableDuration = 1180, kIdcFixedDivisions = 1181;
constexpr int kIdcTrillFuture = 1178, kIdcTrillApplyAll = 1182;
constexpr int kIdcTrillBackToDefault = 1164, kIdcTrillResetDefaults = 1165;

class CStemPropDlg : public CDialog {
 public:
  // properties: the tabs of the stem (read by CStemProperties::ReadStem); defaults: the four
  // stored playback bytes of new marks, which "Reset defaults" and OK with "for all future
  // files" change at once.
  CStemPropDlg(CStemProperties& properties, uint8_t* defaults, QWidget* parent = nullptr);

  void SelectTab(int index);
  void OnSliderMoved(int position);
  void OnDoNotClicked();
  void OnBackToDefault();
  void OnResetDefaults();

 protected:
  void OnOK() override;

 private:
  // The shown tab's controls into its slot, and a slot into the controls.
  void ReadBack();
  void Show(int index);
  CStemProperties& m_props;
  uint8_t* m_pDefaults;
  QTabBar* m_pTabs = nullptr;
  int m_nShown = -1;
};

class CTrillPropDlg : public CDialog {
 public:
  explicit CTrillPropDlg(TrillPlaybackValues& values, QWidget* parent = nullptr);

  void OnModeChosen(int mode);
  void OnSliderMoved(int position);
  void OnBackToDefault();
  // The stored default becomes 0x84 (variable duration, 4) at once.
  void OnResetDefaults();
  int Mode() const;

 protected:
  void OnOK() override;

 private:
  void Show();
  TrillPlaybackValues& m_v;
};

}  // namespace vuvoze
