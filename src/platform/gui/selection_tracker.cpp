/*
 * Drags a rectangle by its edges, corners or as a whole, and draws it by inverting pixels. A drag
 * runs from Begin, which fixes its type and may grab the mouse, through MoveTo for each pointer
 * position, to End, which gives the mouse back. The sides may cross meanwhile, so m_rect can be
 * inverted until End is told to keep it. The inverting draws put a copy in order first, while
 * DrawLine takes the corners as they stand.
 */
#include "platform/gui/selection_tracker.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace vuvoze {
namespace {

constexpr int kDragFrameWidth = 4;

// Exclusive-or drawing inverts what lies beneath; white xor-ed with anything is its inverse.
void XorFill(QPainter& p, const QRect& r) {
  if (r.isEmpty()) return;
  p.save();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.fillRect(r, Qt::white);
  p.restore();
}

}  // namespace

Rect NormalizeRect(const Rect& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

int CSelectionTracker::HitTest(int x, int y) const {
  if (m_nType != kIdle) return m_nType;
  if (m_rect.IsEmpty()) return kIdle;
  const Rect& r = m_rect;
  if (x < r.left - kHandleReach || x >= r.right + kHandleReach || y < r.top - kHandleReach ||
      y >= r.bottom + kHandleReach)
    return kIdle;
  // For a rectangle from 0 to 100 both ways the inner one runs from 16 to 84: (50, 50) moves it,
  // (90, 50) is the right edge and (90, 90) the bottom-right corner. When a side is shorter than
  // 32 the bands overlap, and the order of the tests lets right win over left and top over bottom.
  const Rect in{r.left + kHandleReach, r.top + kHandleReach, r.right - kHandleReach, r.bottom - kHandleReach};
  if (x >= in.left && x < in.right && y >= in.top && y < in.bottom) return kMove;
  if (x >= in.right) return y < in.top ? kTopRight : y >= in.bottom ? kBottomRight : kRight;
  if (x < in.left) return y < in.top ? kTopLeft : y >= in.bottom ? kBottomLeft : kLeft;
  return y < in.top ? kTop : kBottom;
}

int CSelectionTracker::Begin(int x, int y, QWidget* window, int type, int value) {
  if (type == kIdle) {
    m_rect = {x, y, x, y};
    type = kBottomRight;
  } else if (type > kBottomLeft) {
    m_rect = {x, y, x, y};
  }
  m_nType = type;
  m_nLastX = x;
  m_nLastY = y;
  m_nValue = value;
  m_pCapture = window;
  if (window) window->grabMouse();
  return type;
}

void CSelectionTracker::MoveTo(int x, int y) {
  Rect& r = m_rect;
  switch (m_nType) {
    case kMove:
      r.left += x - m_nLastX;
      r.right += x - m_nLastX;
      r.top += y - m_nLastY;
      r.bottom += y - m_nLastY;
      break;
    case kLeft:
      r.left = x;
      break;
    case kRight:
      r.right = x;
      break;
    case kTop:
      r.top = y;
      break;
    case kBottom:
      r.bottom = y;
      break;
    case kTopLeft:
      r.left = x;
      r.top = y;
      break;
    case kBottomRight:
    case kNewRect:
      r.right = x;
      r.bottom = y;
      break;
    case kTopRight:
      r.right = x;
      r.top = y;
      break;
    case kBottomLeft:
      r.left = x;
      r.bottom = y;
      break;
    case kLine:
      // Each call yields one segment that starts where the last ended: a press at (5, 5) and moves
      // to (8, 9) and (12, 9) give 5,5,8,9 and then 8,9,12,9.
      r = {m_nLastX, m_nLastY, x, y};
      break;
    default:
      break;
  }
  m_nLastX = x;
  m_nLastY = y;
}

int CSelectionTracker::End(bool keep) {
  m_nType = kIdle;
  if (m_pCapture) m_pCapture->releaseMouse();
  m_pCapture = nullptr;
  if (!keep) return 0;
  m_rect = NormalizeRect(m_rect);
  if (m_rect.IsEmpty()) {
    m_rect.right = m_rect.left;
    m_rect.bottom = m_rect.top;
    return 0;
  }
  return 1;
}

void CSelectionTracker::DrawFrame(QPainter& p, const Rect* clip, bool deviceUnits) const {
  // The vertical edges leave out the corner pixels, since a pixel inverted by two edges would look
  // untouched.
  const Rect r = NormalizeRect(m_rect);
  if (r.Width() == 0 || r.Height() == 0) return;
  p.save();
  if (deviceUnits) p.resetTransform();
  // The four one-pixel edges: top, bottom, left, right (the vertical ones between them).
  QRect edges[4] = {QRect(r.left, r.top, r.Width(), 1), QRect(r.left, r.bottom - 1, r.Width(), 1),
                    QRect(r.left, r.top + 1, 1, r.Height() - 2), QRect(r.right - 1, r.top + 1, 1, r.Height() - 2)};
  if (clip) {
    const QRect c(clip->left - 1, clip->top - 1, clip->Width() + 2, clip->Height() + 2);
    for (QRect& e : edges) e = e.intersected(c);
  }
  for (const QRect& e : edges) XorFill(p, e);
  p.restore();
}

void CSelectionTracker::DrawDragRect(QPainter& p, const Rect* old) const {
  auto frame = [&p](const Rect& raw) {
    const Rect r = NormalizeRect(raw);
    const QRect outer(r.left, r.top, r.Width(), r.Height());
    const QRect inner = outer.adjusted(kDragFrameWidth, kDragFrameWidth, -kDragFrameWidth, -kDragFrameWidth);
    // The band between outer and inner, as four strips.
    if (inner.isEmpty()) {
      XorFill(p, outer);
      return;
    }
    XorFill(p, QRect(outer.left(), outer.top(), outer.width(), kDragFrameWidth));
    // QRect::bottom() is the last row inside, hence the + 1: a frame 10 high has inner rows 4 and
    // 5, so this strip starts at row 6.
    XorFill(p, QRect(outer.left(), inner.bottom() + 1, outer.width(), kDragFrameWidth));
    XorFill(p, QRect(outer.left(), inner.top(), kDragFrameWidth, inner.height()));
    XorFill(p, QRect(inner.right() + 1, inner.top(), kDragFrameWidth, inner.height()));
  };
  // This erases cleanly only if old is exactly the rectangle drawn last, under the same transform.
  if (old) frame(*old);
  frame(m_rect);
}

void CSelectionTracker::DrawLine(QPainter& p, int width, QColor colour) const {
  p.save();
  p.setPen(QPen(colour, width, Qt::SolidLine));
  // Normalising would flip some slopes: 10,50,60,20 would become 10,20,60,50.
  p.drawLine(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
  p.restore();
}

}  // namespace vuvoze
