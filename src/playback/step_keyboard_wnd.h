#pragma once
// The step-time recording keyboard: a notice window with a picture of the numeric keypad and
// the arrow keys. A key pressed on the real keyboard lights up in the picture; a click on a
// key of the picture gives that key's step-time command, as pressing it would. Below the
// picture the step position, and the check box that stops the window from opening again.
//
// A floating tool window of the main frame, placed at the bottom right of the frame's client
// area and kept inside the screen's work area.

#include <QPointer>
#include <functional>

#include "platform/gui/notice_wnd.h"
#include "playback/step_time_window.h"

class QLabel;

namespace vuvoze {

// Virtual-key codes of the keys in the picture.
constexpr int kVkReturn = 13, kVkLeft = 37, kVkRight = 39, kVkNumpad0 = 96, kVkMultiply = 106, kVkAdd = 107,
              kVkSubtract = 109, kVkDecimal = 110, kVkDivide = 111;

// The picture of the keypad: 300 x 235 pixels, each key drawn at its hot area.
QImage StepKeyboardPicture();

class CStepKeyboardWnd : public CNoticeWnd {
 public:
  explicit CStepKeyboardWnd(QWidget* frame);

  // Lights the key of a step-time command while it is down: the first key giving it (Ctrl
  // picks the Ctrl+arrow keys of 326 and 327).
  void LightKey(int command, bool ctrl, bool down);
  // Lights the key of a virtual-key code while it is down.
  void LightVirtualKey(int key, bool ctrl, bool down);
  void ShowPlayPosition(const QString& position);
  bool IsSilenced() const;
  // Where a clicked key's command goes (the program's routing of step-time commands); true
  // when something took it.
  void SetCommandRouting(std::function<bool(int command)> route) { m_routeCommand = std::move(route); }
  // A key of the picture was clicked: its code 310-327 is given as a command through the
  // window's routing; other codes are not step-time commands and go nowhere.
  bool OnNotify(int code);

  // The area of the first key giving a command, -1 for none (tests).
  int KeyOf(int command) const;
  bool IsLit(int command) const;
  QString PositionText() const;
  QCheckBox* SilenceBox() const { return CheckBox(); }

 private:
  QLabel* m_pPosition;
  std::function<bool(int)> m_routeCommand;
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
