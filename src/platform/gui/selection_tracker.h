#pragma once
// CSelectionTracker: a rectangle dragged by its edges, corners or whole (the score view's
// rubber band, and the page-image view's crop and pen lines). It holds the rectangle, the kind
// of drag in progress and the last pointer position; it knows nothing of scores or images, so
// its coordinates are whatever the caller uses.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <cstdint>

#include "platform/core/geometry.h"

class QPainter;
class QWidget;

namespace vuvoze {

class CSelectionTracker {
 public:
  // What a drag moves.
  enum DragType : int {
    kIdle = 0,
    kMove = 1,
    kLeft = 2,
    kRight = 3,
    kTop = 4,
    kBottom = 5,
    kTopLeft = 6,
    kBottomRight = 7,
    kTopRight = 8,
    kBottomLeft = 9,
    kNewRect = 10,  // the bottom-right corner of a rectangle restarted at the press
    kLine = 11,     // a line from the last point to the pointer
  };
  // How near (in the caller's units) an edge counts as hit.
  static constexpr int kHandleReach = 16;

  CSelectionTracker() = default;
  // A tracker over r, idle (for drawing a rectangle).
  explicit CSelectionTracker(const Rect& r) : m_rect(r) {}

  // The current drag type while one runs; else 0 for an empty rectangle or a point beyond the
  // reach of it, 1 well inside it, or the edge or corner the point is nearest.
  int HitTest(int x, int y) const;
  // Starts a drag of type at (x, y): type 0 starts a new rectangle there (as type 7), a type
  // above 9 restarts the rectangle there, other types keep it. window (may be null) takes the
  // mouse until End. The type.
  int Begin(int x, int y, QWidget* window, int type, int value = 0);
  // Follows the pointer.
  void MoveTo(int x, int y);
  // Ends the drag. With keep, the rectangle is normalised; when it is then empty it collapses
  // to its top-left corner and 0 is returned, else 1 (0 without keep).
  int End(bool keep);

  // The outline by exclusive-or, so that drawing it twice leaves the picture as it was. Only
  // the parts of the edges within clip (grown by 1) are drawn when clip is given, and only
  // edges that lie on the rectangle's own edges. Nothing for a rectangle of zero width or
  // height. With deviceUnits the painter's transform is ignored for the drawing.
  void DrawFrame(QPainter& p, const Rect* clip = nullptr, bool deviceUnits = false) const;
  // The drag frame (4 pixels wide, exclusive-or) of the rectangle, erasing old drawn the same
  // way first (none: nothing to erase).
  void DrawDragRect(QPainter& p, const Rect* old) const;
  // A line from the rectangle's top-left to its bottom-right.
  void DrawLine(QPainter& p, int width, QColor colour) const;

  Rect m_rect;
  int m_nLastX = 0;
  int m_nLastY = 0;
  int m_nType = kIdle;
  int m_nValue = 0;

 private:
  QWidget* m_pCapture = nullptr;
};

// r with left <= right and top <= bottom.
Rect NormalizeRect(const Rect& r);

}  // namespace vuvoze
