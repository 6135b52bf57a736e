#include "platform/gui/hyperlink.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/core/ui.h"

namespace vuvoze {

namespace {
const QColor kLinkColour(0, 0, 255);
}

CHyperLink::CHyperLink(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  setWordWrap(true);
}

std::string CHyperLink::Target() const {
  if (!m_strLink.isEmpty()) return m_strLink.toStdString();
  const QString own = text();
  return (own.contains('@') ? "mailto:" + own : own).toStdString();
}

void CHyperLink::paintEvent(QPaintEvent*) {
  // The background stays the dialog's; the text is centred and starts at the top, wrapping
  // when it is longer than the control.
  QPainter p(this);
  QFont f = font();
  f.setUnderline(true);
  p.setFont(f);
  p.setPen(kLinkColour);
  p.drawText(contentsRect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
}

void CHyperLink::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QLabel::mousePressEvent(e);
  grabMouse();
  m_bPressed = true;
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !m_bPressed) return QLabel::mouseReleaseEvent(e);
  releaseMouse();
  m_bPressed = false;
  // A click that ends outside the control opens nothing; an address nothing can open is
  // not reported.
  if (rect().contains(e->position().toPoint())) Ui().OpenAddress(Target());
}

}  // namespace vuvoze
