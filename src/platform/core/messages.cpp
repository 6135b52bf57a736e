/*
 * Carries numbered messages to QObject targets, either queued as a CMessageEvent that
 * DeliverMessage later unpacks into OnMessage, or by a direct call that returns the answer.
 */
#include "platform/core/messages.h"

#include <QCoreApplication>
#include <QPointer>

namespace vuvoze {

QEvent::Type CMessageEvent::Type() {
  // Registered once, at the first call, so posting and delivery compare the same number.
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

bool PostMessage(QObject* target, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!target) return false;
  // Qt owns the event from here and deletes it after delivery.
  QCoreApplication::postEvent(target, new CMessageEvent(message, wParam, lParam));
  return true;
}

intptr_t SendMessage(QObject* target, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  QPointer<QObject> guard(target);
  if (!guard) return 0;
  auto* receiver = dynamic_cast<CMessageTarget*>(target);
  if (!receiver) return 0;
  return receiver->OnMessage(message, wParam, lParam);
}

bool DeliverMessage(CMessageTarget* target, QEvent* e) {
  if (e->type() != CMessageEvent::Type()) return false;
  auto* m = static_cast<CMessageEvent*>(e);
  target->OnMessage(m->m_message, m->m_wParam, m->m_lParam);
  return true;
}

}  // namespace vuvoze
