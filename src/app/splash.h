#pragma once
// The start-up splash window: the splash picture, closed by its own timer after three
// seconds or by start-up once the main frame is shown, whichever comes first.

#include <QBasicTimer>

#include "platform/gui/dialog.h"

namespace vuvoze {

class CSplashDlg : public CDialog {
 public:
  static constexpr int kTimerId = 2;
  static constexpr int kShowMs = 3000;
  CSplashDlg();
  // Closes the splash as by its OK button (once).
  void CloseSplash();
  bool IsOpen() const { return isVisible(); }

 protected:
  bool OnInitDialog() override;
  void timerEvent(QTimerEvent* e) override;

 private:
  QBasicTimer m_timer;
};

}  // namespace vuvoze
