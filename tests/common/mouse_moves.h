#pragma once
// A mouse move delivered to a widget at once, with the buttons held (QTest's moves over a
// child widget may reach it only with a later pass of the event loop).

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace vuvoze::test {

inline void MoveMouse(QWidget& widget, QPoint at, Qt::MouseButtons held = Qt::NoButton) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget.mapToGlobal(at)), Qt::NoButton, held, Qt::NoModifier);
  QApplication::sendEvent(&widget, &move);
}

}  // namespace vuvoze::test
