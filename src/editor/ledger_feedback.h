#pragma once
// The ledger-line feedback of note entry: while the pointer moves over or beside a staff with
// a note tool, short ledger strokes show where the note would need ledger lines. Strokes are
// inverted on the view's image, so inverting them again at the old position erases them.

#include <optional>

#include "platform/core/geometry.h"

namespace vuvoze {

class CDrawContext;
class CStaffGeometry;

// The feedback's state between moves: the device position drawn last and the one before.
class CLedgerFeedback {
 public:
  // Shows the feedback for a page point over the geometry's staff (the geometry's zoom ratio
  // makes device units), strokes moved by (dx, dy): the strokes of the previous position are
  // inverted away and those of this one inverted in. Only a position whose x lies over the
  // staff and whose y lies within a staff height and a line spacing above or below it gets
  // strokes: one a line spacing apart from the staff outwards, up to the line or space of the
  // point. On a staff whose entry follows the music font's spacing nothing is drawn. 1 when done,
  // 0 (and the state cleared) without a context, point or geometry.
  int Draw(CDrawContext* dc, const Point* page, const CStaffGeometry* geometry, int dx, int dy);
  // Forgets both positions (after the view was drawn again).
  void Clear();

  const std::optional<Point>& Previous() const { return m_previous; }
  const std::optional<Point>& Current() const { return m_current; }

 private:
  std::optional<Point> m_previous;
  std::optional<Point> m_current;
};

}  // namespace vuvoze
