#pragma once
// While a modal window of the program is up (a dialog, a message box), the sequence that
// plays or records is paused, and it goes on when the last such window goes away: the user
// answers without the music running on under the question.

#include <QObject>

namespace vuvoze {

class CPlaybackSystem;

class CModalPause final : public QObject {
 public:
  // Watches every window of the application from now on.
  explicit CModalPause(CPlaybackSystem& system);
  ~CModalPause() override;

  // Modal windows up now.
  int Depth() const { return m_nDepth; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  CPlaybackSystem& m_system;
  int m_nDepth = 0;
  bool m_bPaused = false;  // the first modal window paused something
};

}  // namespace vuvoze
