#pragma once
// Shaping ties and slurs: the four control points of the cubic curve that a "tieb"/"tie-" or
// "slur"/"slu-" pair stores, computed from the notes or chord columns it joins, and the side a
// stored curve bends to.
//
// A curve record (42 bytes) holds the points P0 ... P3 as signed 16-bit (x, y) pairs in bytes
// 22-37, staff-relative, and their bounding box as its rectangle; the end record is a copy of
// the begin record but for its tag's last letter.

#include "platform/core/geometry.h"

namespace vuvoze {

class CStoreContext;

// Shapes the tie whose begin and end records stand at `begin` and `end` on the row's staff (-1
// or 0: that half is absent, as at a system break) from the first note's point (x0, y0) to the
// second note's x1, page units; the tie is level at the first note's height and bends below
// or above. Writes the begin record (else the end record) and, when both exist, copies it into
// the end record. The offset written; -1 when both are absent or a record is no tie half.
int ShapeTie(CStoreContext& context, int row, int begin, int end, int x0, int y0, int x1, bool below);

// The first and last chord column ("vrte" or "grcn") of the row's staff whose rectangle meets
// `r` (staff-relative); -1 each when none.
struct ColumnSpan {
  int first = -1;
  int last = -1;
};
ColumnSpan FindColumnsInRect(CStoreContext& context, int row, const Rect& r);

// The inner control points of a slur from its start to its end, bending below or above.
void CalcSlurControlPoints(Point start, Point end, bool below, Point* p1, Point* p2, int flag);

// Shapes the slur whose "slur" and "slu-" records stand at `begin` and `end` on the row's
// staff. `side` > 0 bends it below, < 0 above, 0 keeps the stored side. With `ends` (left,
// top and right, bottom as the two end points, staff-relative) the curve runs between them;
// otherwise from the first to the last chord column meeting `chords`, a line space beyond
// their bottoms (below) or tops (above). `controls` gives the inner points the same way, else
// the default curve is taken. The anchors let the curve reach over the columns it spans. The
// begin offset; -1 for records of other kinds, or when fewer than two columns meet `chords`.
int ShapeSlur(CStoreContext& context, int row, int begin, int end, const Rect& chords, int side, const Rect* ends,
              const Rect* controls);

// For a tie or slur record: 1 when its curve bends below the chord of its ends, 0 above; -1
// for any other record.
int IsTieOrSlurRecord(CStoreContext& context, int row, int offset);

}  // namespace vuvoze
