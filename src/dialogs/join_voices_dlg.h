#pragma once
// The Join Voices dialog (224): the largest horizontal distance, 1 to 20, at which two offset
// voices are joined into one chord.

#include "platform/gui/dialog.h"

class QWidget;

namespace vuvoze {

constexpr int kJoinDistanceEdit = 1152;
constexpr int kJoinDistanceMin = 1, kJoinDistanceMax = 20;

class CJoinVoicesDlg : public CDialog {
 public:
  // The edit shows m_nDistance as set before the dialog runs.
  explicit CJoinVoicesDlg(QWidget* parent = nullptr);

  int32_t m_nDistance = 0;

 protected:
  bool OnInitDialog() override;
  // Takes the typed distance; a value outside 1-20 is refused with the range message and the
  // dialog stays open.
  void OnOK() override;
};

}  // namespace vuvoze
