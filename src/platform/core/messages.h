#pragma once
// Numbered messages between windows (QtCore only, so that engines post them too).
//
// Windows that tell each other things by message number (a second start's file name, the
// timing library's notifications, the follow display) keep those numbers: a window that
// receives them derives from CMessageTarget and answers in OnMessage. PostMessage queues
// the message (delivered from the event loop, in order); SendMessage delivers it at once and
// returns the answer. A message to a window that is gone is dropped (post: Qt discards the
// pending events of a deleted object; send: returns 0).

#include <QEvent>
#include <QObject>
#include <cstdint>

namespace vuvoze {

class CMessageTarget {
 public:
  virtual ~CMessageTarget() = default;
  virtual intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

class CMessageEvent final : public QEvent {
 public:
  static QEvent::Type Type();
  CMessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam)
      : QEvent(Type()), m_message(message), m_wParam(wParam), m_lParam(lParam) {}
  uint32_t m_message;
  uintptr_t m_wParam;
  intptr_t m_lParam;
};

// target must be a QObject that also derives from CMessageTarget and forwards
// CMessageEvent to DeliverMessage from its event() (CMDIFrameWnd, CView and CDialog do).
bool PostMessage(QObject* target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
intptr_t SendMessage(QObject* target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
// For event(): true when e was a CMessageEvent (then handled by target).
bool DeliverMessage(CMessageTarget* target, QEvent* e);

}  // namespace vuvoze
