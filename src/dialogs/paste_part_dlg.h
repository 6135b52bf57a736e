#pragma once
// The Paste Part dialog (177): where a score-part taken from the clipboard goes, above or
// below the current one, and whether its voices are added to or overlap those present.

#include "platform/gui/dialog.h"

class QWidget;

namespace vuvoze {

constexpr int kPastePartAbove = 1056, kPastePartBelow = 1057, kPastePartAdd = 1058, kPastePartOverlap = 1059;
// Result bits: below the current part; the voices overlap (else they are added).
constexpr int kPastePartBelowBit = 0x1000;
constexpr int kPastePartOverlapBit = 0x2000;
// String shown when OK is pressed with no placement chosen.
constexpr uint32_t kStrPlacementMissing = 24619;

class CPastePartDlg : public CDialog {
 public:
  explicit CPastePartDlg(QWidget* parent = nullptr);
  // The result of OK: kPastePartBelowBit for Below (0 Above), plus kPastePartOverlapBit.
  int m_nChoice = 0;

 protected:
  void OnOK() override;
};

// Runs the dialog: its choice, or IDC_CANCEL.
int RunPastePartDialog();

}  // namespace vuvoze
