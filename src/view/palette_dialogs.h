#pragma once
// The three dialogs that ask the parameter of a palette tool when it is chosen: the measure
// count of a multiple-measure rest (146), a custom time signature (147) and a custom rhythmic
// group (148). Each edit (1152, 1153) has a spin button (1168, 1169) beside it.

#include "platform/gui/dialog.h"
#include "view/palette_set.h"

namespace vuvoze {

// The dialogs' ids and their two edits.
constexpr int kDlgMultiRest = 146, kDlgTimeSig = 147, kDlgRhythmicGroups = 148;
constexpr int kIdcParamEditA = 1152, kIdcParamEditB = 1153;

class CPaletteParamDlg : public CDialog {
 public:
  // Dialog id 146, 147 or 148 on values a and b (b unused by 146).
  CPaletteParamDlg(int dialogId, int a, int b, QWidget* parent = nullptr);
  // The values as the dialog took them on OK.
  int ValueA() const { return m_nA; }
  int ValueB() const { return m_nB; }
  // Reads the edits: false (with the range message shown) when a value is refused; the dialog
  // then stays open.
  bool TakeValues();

 protected:
  void OnOK() override;

 private:
  int m_nId;
  int m_nA;
  int m_nB;
  int m_nMax;
};

// Runs the dialog of a tool (16431, 16497, 16503) on the palette parameters, storing them on
// OK. The palette set calls it through its dialog runner.
void RunPaletteToolDialog(int toolId, PaletteParams& params, QWidget* parent);

// The Rhythmic Groups dialog on a tuplet's divisions and value, changed on OK; true for OK.
bool RunRhythmicGroupsDialog(int* divisions, int* value, QWidget* parent);

}  // namespace vuvoze
