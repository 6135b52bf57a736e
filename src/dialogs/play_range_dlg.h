#pragma once
// The Set MIDI Play Range dialog (168): the measures playback covers, or the whole piece, and
// whether it loops. Measures are numbers as the user sees them; the caller turns the result
// into its play range and loop setting.

#include "platform/gui/dialog.h"

class QWidget;

namespace vuvoze {

// Control ids of the Set MIDI Play Range dialog.
constexpr int kPlayRangeFromEdit = 1152, kPlayRangeToEdit = 1153, kPlayRangeFromSpin = 1168, kPlayRangeToSpin = 1169;
constexpr int kPlayRangeRangeRadio = 1056, kPlayRangeAllRadio = 1057, kPlayRangeLoop = 1040;
constexpr int kPlayRangeToFirst = 1024, kPlayRangeToLast = 1025;
// Modes.
constexpr int kPlayRangeMode = 0, kPlayAllMode = 1;

class CPlayRangeDlg : public CDialog {
 public:
  // The piece runs from measure `first` to `last`; the current range is start..end. A start
  // below the first measure (no range set) opens in Play All with the whole piece shown.
  // Set m_bLoop before running it.
  CPlayRangeDlg(int first, int last, int start, int end, QWidget* parent = nullptr);

  // A mode was chosen: what was typed is checked and kept first (a refusal keeps the mode).
  void OnModeChosen(int mode);
  // "|<" and ">|".
  void OnToFirst();
  void OnToLast();

  int m_nFrom;
  int m_nTo;
  int m_nMode;
  bool m_bLoop = false;
  const int m_nFirst;
  const int m_nLast;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  // From must lie within first..last and to within from..last (the integer message otherwise).
  bool Validate();
  void EnableRange();
};

}  // namespace vuvoze
