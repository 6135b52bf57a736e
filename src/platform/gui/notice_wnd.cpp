/*
 * Shows a picture with clickable areas in a modeless dialog that also has a check box and a close
 * button. The picture keeps three area indexes, for hover, mouse press and key light, with -1
 * meaning none; Render draws the edges from them on a copy of the picture. A mouse click reports
 * its area's code through a callback, while LightKey only changes the look. Key events reaching
 * the dialog or its controls are first offered to a routing callback. Closing hides the dialog and
 * stores the check state.
 */
#include "platform/gui/notice_wnd.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "platform/core/resources.h"

namespace vuvoze {
namespace {

const QColor kEdgeLight(255, 255, 255);
const QColor kEdgeShadow(128, 128, 128);

// Two-pixel edge: the outer line on the area's rectangle, the inner one a pixel inside it.
void DrawEdge(QPainter& p, const QRect& r, bool sunken) {
  const QColor topLeft = sunken ? kEdgeShadow : kEdgeLight;
  const QColor bottomRight = sunken ? kEdgeLight : kEdgeShadow;
  // The bottom and right lines come second, so the corners they share with the top and left lines
  // take their colour.
  for (int inset = 0; inset < 2; ++inset) {
    const QRect e = r.adjusted(inset, inset, -inset, -inset);
    p.setPen(topLeft);
    p.drawLine(e.topLeft(), e.topRight());
    p.drawLine(e.topLeft(), e.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(e.bottomLeft(), e.bottomRight());
    p.drawLine(e.topRight(), e.bottomRight());
  }
}

}  // namespace

CHotSpotPicture::CHotSpotPicture(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt sends moves only while a button is down, and hovering would show nothing.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);  // the picture covers the whole control
}

void CHotSpotPicture::LoadPicture(const QImage& picture) {
  m_picture = picture.convertToFormat(QImage::Format_RGB32);
  setFixedSize(m_picture.size());
  update();
}

// The right and bottom are exclusive, while a QRect built from two points includes both: 10, 20,
// 30, 40 covers x 10 to 29 and y 20 to 39.
void CHotSpotPicture::AddArea(int left, int top, int right, int bottom, int code, int key, bool ctrl) {
  m_areas.push_back({QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), code, key, ctrl});
}

// Where areas overlap, the one added first wins.
int CHotSpotPicture::HitTest(QPoint point) const {
  for (size_t i = 0; i < m_areas.size(); ++i)
    if (m_areas[i].rect.contains(point)) return int(i);
  return -1;
}

int CHotSpotPicture::FindKey(int key, bool ctrl) const {
  for (size_t i = 0; i < m_areas.size(); ++i)
    if (m_areas[i].key == key && m_areas[i].ctrl == ctrl) return int(i);
  return -1;
}

// Lighting drops a mouse press in progress, so its release reports nothing. Repeats for the lit
// area return early. Turning off clears whichever area is lit, whatever key is passed.
void CHotSpotPicture::LightKey(int key, bool ctrl, bool on) {
  if (on) {
    const int area = FindKey(key, ctrl);
    if (area < 0 || area == m_nLit) return;
    m_nLit = area;
    m_nPressed = -1;
    m_bInside = true;
    update();
  } else if (m_nLit >= 0) {
    m_nLit = -1;
    update();
  }
}

QImage CHotSpotPicture::Render() const {
  QImage out = m_picture;
  if (out.isNull()) return out;
  QPainter p(&out);
  const int sunk = m_nLit >= 0 ? m_nLit : m_nPressed;
  if (sunk >= 0 && m_bInside) {
    // The key looks pushed in: its picture a pixel right and down, then the sunken edge.
    const QRect r = m_areas[size_t(sunk)].rect;
    // The source is one pixel smaller each way, so the shifted copy stays inside the area: a 20 x
    // 20 area moves 19 x 19 pixels.
    p.drawImage(QPoint(r.left() + 1, r.top() + 1), m_picture, QRect(r.topLeft(), r.size() - QSize(1, 1)));
    DrawEdge(p, r, true);
  }
  if (m_nHover >= 0 && m_nHover != sunk) DrawEdge(p, m_areas[size_t(m_nHover)].rect, false);
  return out;
}

void CHotSpotPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(QPoint(0, 0), Render());
}

void CHotSpotPicture::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int area = HitTest(e->position().toPoint());
  if (area < 0 || area == m_nPressed) return;
  m_nPressed = area;
  m_bInside = true;
  update();
}

// Qt sends a double click in place of the second press, so without this a quick second click would
// be lost.
void CHotSpotPicture::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void CHotSpotPicture::mouseMoveEvent(QMouseEvent* e) {
  const int area = HitTest(e->position().toPoint());
  // While an area is held, moving only switches its sunken look off and on; the hover index waits
  // for the release.
  if ((e->buttons() & Qt::LeftButton) && m_nPressed >= 0) {
    const bool inside = area == m_nPressed;
    if (inside != m_bInside) {
      m_bInside = inside;
      update();
    }
    return;
  }
  SetHover(area);
}

void CHotSpotPicture::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int area = HitTest(e->position().toPoint());
  const int pressed = m_nPressed;
  if (pressed >= 0 && area == pressed && m_notify) m_notify(m_areas[size_t(pressed)].code);
  SetHover(area);
  // The index is read again because the callback may already have cleared it through LightKey.
  if (m_nPressed >= 0) {
    m_nPressed = -1;
    update();
  }
}

void CHotSpotPicture::leaveEvent(QEvent*) {
  if (m_nPressed < 0) SetHover(-1);
}

void CHotSpotPicture::SetHover(int area) {
  if (area == m_nHover) return;
  m_nHover = area;
  update();
}

CNoticeWnd::CNoticeWnd(QWidget* parent)
    : QDialog(parent, Qt::Tool),
      m_pPicture(new CHotSpotPicture(this)),
      m_pCheck(new QCheckBox(this)),
      m_pClose(new QPushButton(tr("&Close"), this)) {
  setModal(false);
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* grid = new QGridLayout(this);
  grid->addWidget(m_pPicture, 0, 0, 1, 2);
  grid->addWidget(m_pCheck, 1, 0);
  grid->addWidget(m_pClose, 1, 1, Qt::AlignRight);
  // The dialog follows its layout's size hint, so it fits whatever picture is loaded.
  grid->setSizeConstraint(QLayout::SetFixedSize);
  connect(m_pClose, &QPushButton::clicked, this, [this] { reject(); });
  for (QWidget* w : {static_cast<QWidget*>(m_pPicture), static_cast<QWidget*>(m_pCheck),
                     static_cast<QWidget*>(m_pClose)})
    w->installEventFilter(this);
  installEventFilter(this);
}

// Returns false before changing anything when a text is empty or the picture is null.
bool CNoticeWnd::Create(uint32_t captionId, uint32_t checkTextId, const QImage& picture, bool show) {
  const std::string caption = LoadString(captionId), check = LoadString(checkTextId);
  if (caption.empty() || check.empty() || picture.isNull()) return false;
  setWindowTitle(QString::fromStdString(caption));
  m_pCheck->setText(QString::fromStdString(check));
  m_pPicture->LoadPicture(picture);
  adjustSize();
  if (show) this->show();
  return true;
}

// QDialog also comes here for Escape and the title bar's close button, so the check state is
// stored on those paths too.
void CNoticeWnd::reject() {
  // Hidden, not destroyed: the owner reads the check box when it is done with the window.
  m_bCheck = m_pCheck->isChecked();
  hide();
}

bool CNoticeWnd::PreTranslateMessage(QEvent* e) { return m_route && m_route(e); }

bool CNoticeWnd::eventFilter(QObject* watched, QEvent* e) {
  // Returning true stops the event, so a routed key never reaches the control that had the focus.
  if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && PreTranslateMessage(e)) return true;
  return QDialog::eventFilter(watched, e);
}

}  // namespace vuvoze
