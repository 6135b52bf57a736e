#pragma once
// The step-time keypad window: a picture of the numeric keypad with what each key does in
// step-time recording (the step duration or a move of the step position), the key being
// pressed lit, the step position, and a check box that stops the window from opening again.
//
// A floating tool window of the main frame, placed at the bottom right of the frame's client
// area and kept inside the screen's work area.

#include <QPointer>
#include <QWidget>
#include <map>

#include "playback/step_time_window.h"

class QCheckBox;
class QLabel;

namespace vuvoze {

class CStepKeyboardWnd : public QWidget {
 public:
  explicit CStepKeyboardWnd(QWidget* frame);

  // Lights the key of a step-time command while it is down.
  void LightKey(int command, bool ctrl, bool down);
  void ShowPlayPosition(const QString& position);
  bool IsSilenced() const;

  // The key that shows a command, null for none (tests).
  QLabel* KeyOf(int command) const;
  bool IsLit(int command) const;
  QString PositionText() const;
  QCheckBox* SilenceBox() const { return m_pSilence; }

 private:
  void Light(QLabel* key, bool on);

  std::map<int, QLabel*> m_keys;
  QLabel* m_pPosition;
  QCheckBox* m_pSilence;
};

// Where the window goes: the bottom right corner of the frame's client area (global
// coordinates), then moved into the work area.
QPoint StepKeyboardPlace(const QRect& client, const QSize& size, const QRect& workArea);

// The window as the recorder holds it. The frame owns the widget: when the frame goes first,
// the recorder's handle simply finds nothing.
class CStepKeyboardHandle final : public IStepTimeWindow {
 public:
  explicit CStepKeyboardHandle(CStepKeyboardWnd* window) : m_pWnd(window) {}
  ~CStepKeyboardHandle() override { delete m_pWnd.data(); }

  bool IsVisible() const override { return m_pWnd && m_pWnd->isVisible(); }
  void LightKey(int command, bool ctrl, bool down) override {
    if (m_pWnd) m_pWnd->LightKey(command, ctrl, down);
  }
  void ShowPlayPosition(const std::string& position) override {
    if (m_pWnd) m_pWnd->ShowPlayPosition(QString::fromStdString(position));
  }
  bool IsSilenced() const override { return m_pWnd && m_pWnd->IsSilenced(); }
  CStepKeyboardWnd* Window() const { return m_pWnd; }

 private:
  QPointer<CStepKeyboardWnd> m_pWnd;
};

}  // namespace vuvoze
