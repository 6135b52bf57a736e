#pragma once
// The Thresholding dialog: the grey level at which a grey page becomes black and white, with
// a Preview button. Preview ends the dialog with its own code after noting the value and the
// dialog's place; the caller shows the preview and runs the same dialog object again, which
// reopens where it was with the same value.

#include <QRect>

#include "images/engine_image.h"
#include "images/image_files.h"
#include "platform/gui/dialog.h"

class QSlider;

namespace vuvoze {

constexpr int IDC_PREVIEW = 2012;

class CThresholdDlg : public CDialog {
 public:
  explicit CThresholdDlg(QWidget* parent = nullptr);

  // 1 OK, 2 Cancel, 2012 Preview.
  int DoModal() override;

  int m_nThreshold = 128;          // 0..255
  bool m_bShowExplanation = true;  // show the text about grey scans (2033)
  QRect m_rcLast;                  // where the dialog was when Preview was pressed
  QSlider* m_slider;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnPreview();
};

// The image library's question for a grey page it is making black and white: the dialog with
// its explanation and the proposal on the slider. The value chosen after OK, else the proposal.
int AskThreshold(int proposal, QWidget* parent = nullptr);

// AskThreshold as the image library's threshold question (SetThresholdAsker), for loads
// that may ask.
ThresholdAsker ThresholdQuestion();

}  // namespace vuvoze
