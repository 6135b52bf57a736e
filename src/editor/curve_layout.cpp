/*
 * Computes the four points of ties and slurs and writes them into the begin and end records of the
 * staff. ShapeTie builds a flat arch from two x positions and a note's y, while ShapeSlur takes
 * given ends or finds them from the columns in a rectangle, then gets its inner points from the
 * caller or from CalcSlurControlPoints. In both, the points go into the begin record first and the
 * end record is made a copy of it, so the pair agrees. Stored coordinates are relative to the
 * staff's left and top. Records are rewritten in place and keep their offsets.
 */
#include "editor/curve_layout.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "scorecontext/default_curve.h"
#include "store/staff_frame.h"
#include "store/store_context.h"
#include "store/symbol_cursor.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

constexpr int kCurveRecordBytes = 42;
constexpr int kCurvePointsByte = 22;  // P0 ... P3, signed 16-bit x and y each

// Guards each access to a curve record: offset 0 and below, another tag or a record shorter than
// 42 bytes gives null, so the fixed-size copy and the point reads stay inside the record.
SymbolRecord* CurveAt(CStoreContext& context, int row, int offset, uint32_t tag) {
  if (offset <= 0) return nullptr;
  SymbolRecord* r = CSymbolCursor(&context, row, offset).GetRecord();
  return r && r->m_dwTag == tag && r->m_nLength >= kCurveRecordBytes ? r : nullptr;
}

// The points and their bounding box into the record.
void WritePoints(SymbolRecord* r, const Point (&p)[4]) {
  // The box spans the inner control points as well as the ends, so it can be taller than the
  // visible curve. Coordinates are narrowed to 16 bits.
  Rect box{p[0].x, p[0].y, p[0].x, p[0].y};
  for (int i = 0; i < 4; ++i) {
    SetRecI16(r, kCurvePointsByte + 4 * i, int16_t(p[i].x));
    SetRecI16(r, kCurvePointsByte + 4 * i + 2, int16_t(p[i].y));
    box.left = std::min(box.left, p[i].x);
    box.top = std::min(box.top, p[i].y);
    box.right = std::max(box.right, p[i].x);
    box.bottom = std::max(box.bottom, p[i].y);
  }
  r->m_rcBounds = Rect16(box);
}

Point PointAt(const SymbolRecord* r, int i) {
  return {RecI16(r, kCurvePointsByte + 4 * i), RecI16(r, kCurvePointsByte + 4 * i + 2)};
}

// The end record becomes a copy of the begin record, keeping its own tag.
void CopyToEnd(const SymbolRecord* begin, SymbolRecord* end) {
  const uint32_t tag = end->m_dwTag;
  std::memmove(end, begin, kCurveRecordBytes);
  end->m_dwTag = tag;
}

}  // namespace

int ShapeTie(CStoreContext& context, int row, int begin, int end, int x0, int y0, int x1, bool below) {
  context.GetScore();  // makes the context's store current
  SymbolRecord* b = CurveAt(context, row, begin, kTagTie);
  SymbolRecord* e = CurveAt(context, row, end, kTagTieEnd);
  // One side may be absent, as for a tie across a system break, but a positive offset that finds
  // no matching record is an error, and so is having neither side.
  if ((begin > 0 && !b) || (end > 0 && !e) || (!b && !e)) return -1;
  CStaffGeometry g;
  if (!FillStaffGeometry(context, row, &g, nullptr)) return -1;
  const int ls = g.m_nLogSpacing;
  // A low arch: at most a line space less one, a quarter of the tie's length when shorter.
  const int h = std::min((x1 - x0) / 4, ls - 1);
  // y grows downward, so 1 leads away from the note for a tie below and -1 for one above.
  const int away = below ? 1 : -1;
  // With a line space of 16 and a length of 200, h is 15. For a tie below a note at y 16 from the
  // staff top, ye is 16 + (16 - 9) = 23 and ym is 23 + 7 = 30, both in space 1, so nothing is
  // shifted.
  int ye = y0 + away * (ls - 5 * h / 8) - g.m_nLogTop;
  int ym = ye + away * (h / 2);
  // A middle on another line space than the ends (or across the top line) would cut a staff
  // line: the tie moves away from its note.
  if (ye / ls != ym / ls || (ye > 0 && ym < 0) || (ye < 0 && ym > 0)) {
    ym += away * (ls / 2);
    ye += away * (ls / 3);
  }
  // Subtracting the staff's left edge turns the caller's x into the record's own coordinates. With
  // h = 15 the ends sit 11 inside x0 and x1, and the inner points another 15 further in.
  const int inset = 3 * h / 4, left = g.m_nLogLeft;
  const Point p[4] = {
      {x0 + inset - left, ye}, {x0 + inset + h - left, ym}, {x1 - inset - h - left, ym}, {x1 - inset - left, ye}};
  // With only an end record, the points are written straight into it.
  WritePoints(b ? b : e, p);
  if (b && e) CopyToEnd(b, e);
  return b ? begin : end;
}

ColumnSpan FindColumnsInRect(CStoreContext& context, int row, const Rect& r) {
  ColumnSpan span;
  CSymbolCursor walk(&context, row, -1);
  for (int at = walk.Next(); at >= 0; at = walk.Next()) {
    const SymbolRecord* c = walk.GetRecord();
    if (!c || c->m_dwTag == kTagStaffEnd) break;
    if (!IsColumnTag(c->m_dwTag)) continue;
    Rect cr;
    c->m_rcBounds.ToRect(&cr);
    // The overlap is strict, so a column that merely touches the rectangle's edge does not count.
    // The rectangle has to be in the same staff-relative coordinates as the record bounds.
    if (cr.left < r.right && r.left < cr.right && cr.top < r.bottom && r.top < cr.bottom) {
      if (span.first < 0) span.first = at;
      span.last = at;
    }
  }
  return span;
}

void CalcSlurControlPoints(Point start, Point end, bool below, Point* p1, Point* p2, int flag) {
  // The default curve bends to the left of its direction: it is computed from the end back to
  // the start when that bends it to the asked side.
  const bool reversed = (below && start.x < end.x) || (!below && end.x < start.x);
  // For a curve below from x 10 to x 90 the work runs from 90 back to 10, and the two results are
  // swapped on return so that p1 still belongs to the start.
  Point points[4] = {reversed ? end : start, {}, {}, reversed ? start : end};
  points[1] = points[0];
  points[2] = points[3];
  CalcBezierControlPoints(points, flag);
  *p1 = reversed ? points[2] : points[1];
  *p2 = reversed ? points[1] : points[2];
}

int ShapeSlur(CStoreContext& context, int row, int begin, int end, const Rect& chords, int side, const Rect* ends,
              const Rect* controls) {
  context.GetScore();
  SymbolRecord* b = CurveAt(context, row, begin, kTagSlur);
  SymbolRecord* e = CurveAt(context, row, end, kTagSlurEnd);
  if (!b || !e) return -1;
  CStaffGeometry g;
  if (!FillStaffGeometry(context, row, &g, nullptr)) return -1;
  const int ls = g.m_nLogSpacing;

  Point from, to;
  bool below = side > 0;
  if (ends) {
    from = {ends->left, ends->top};
    to = {ends->right, ends->bottom};
  } else {
    const ColumnSpan span = FindColumnsInRect(context, row, chords);
    // A slur needs two different columns; with none or just one the records are left unchanged.
    if (span.first < 0 || span.first == span.last) return -1;
    // Side 0 keeps the present side: a box whose top lies beneath the staff's top line counts as
    // below.
    if (side == 0) below = b->m_rcBounds.top > 0;
    Rect first, last;
    CSymbolCursor(&context, row, span.first).GetRecord()->m_rcBounds.ToRect(&first);
    CSymbolCursor(&context, row, span.last).GetRecord()->m_rcBounds.ToRect(&last);
    // The ends reach from the first column's left edge to the last one's right edge, one line
    // space clear of each column's box.
    from = {first.left, below ? first.bottom + ls : first.top - ls};
    to = {last.right, below ? last.bottom + ls : last.top - ls};
  }
  // A slur above is handled from right to left, so the given controls are assigned in the matching
  // order here and the swap further down brings the left end back to P0.
  Point start = below ? from : to, finish = below ? to : from;
  Point p1, p2;
  if (controls) {
    p1 = below ? Point{controls->left, controls->top} : Point{controls->right, controls->bottom};
    p2 = below ? Point{controls->right, controls->bottom} : Point{controls->left, controls->top};
  } else {
    CalcSlurControlPoints(start, finish, below, &p1, &p2, kCurveRound);
  }
  // P0 is always the left end.
  if (finish.x < start.x) {
    std::swap(start, finish);
    std::swap(p1, p2);
  }
  const Point p[4] = {start, p1, p2, finish};
  b = CurveAt(context, row, begin, kTagSlur);
  e = CurveAt(context, row, end, kTagSlurEnd);
  WritePoints(b, p);
  CopyToEnd(b, e);

  // The anchors reach over the chord columns between the two records.
  int firstColumn = -1, lastColumn = -1;
  // Starts after the begin record and stops before the end record, so only columns enclosed in
  // record order count, whatever rectangle was given.
  CSymbolCursor walk(&context, row, begin);
  for (int at = walk.Next(); at >= 0 && at < end; at = walk.Next()) {
    const SymbolRecord* r = walk.GetRecord();
    if (r && IsColumnTag(r->m_dwTag)) {
      if (firstColumn < 0) firstColumn = at;
      lastColumn = at;
    }
  }
  b = CurveAt(context, row, begin, kTagSlur);
  e = CurveAt(context, row, end, kTagSlurEnd);
  if (firstColumn >= 0) {
    const int columnLeft = CSymbolCursor(&context, row, firstColumn).GetRecord()->m_rcBounds.left;
    const int columnRight = CSymbolCursor(&context, row, lastColumn).GetRecord()->m_rcBounds.right;
    // The anchors are set after CopyToEnd, which would otherwise overwrite the end's own value.
    // Both records share one box: with the box at 50 to 200 and columns from 40 to 215, the begin
    // gets -10 and the end 165, so left plus anchor gives 40 and 215.
    b->m_nAnchorOffset = int16_t(std::min(0, columnLeft - b->m_rcBounds.left));
    e->m_nAnchorOffset = int16_t(std::max(columnRight - e->m_rcBounds.left, e->m_rcBounds.right - e->m_rcBounds.left));
  } else {
    b->m_nAnchorOffset = 0;
    e->m_nAnchorOffset = int16_t(e->m_rcBounds.right - b->m_rcBounds.left);
  }
  return begin;
}

// Gives -1 for a record that is no curve, 1 for a curve that bows below and 0 for one above.
int IsTieOrSlurRecord(CStoreContext& context, int row, int offset) {
  if (offset < 0) return -1;
  const SymbolRecord* r = CSymbolCursor(&context, row, offset).GetRecord();
  if (!r || r->m_nLength < kCurveRecordBytes) return -1;
  if (r->m_dwTag != kTagSlur && r->m_dwTag != kTagSlurEnd && r->m_dwTag != kTagTie && r->m_dwTag != kTagTieEnd)
    return -1;
  const Point p0 = PointAt(r, 0), p1 = PointAt(r, 1), p3 = PointAt(r, 3);
  const int slope = p3.x == p0.x ? 0 : (p3.y - p0.y) / (p3.x - p0.x);
  // Compares the first inner point with the line from P0 to P3. With P0 (10,20), P3 (90,20) and P1
  // (30,35) the slope is 0 and 35 > 20 gives 1.
  return p1.y > p0.y + slope * (p1.x - p0.x) ? 1 : 0;
}

}  // namespace vuvoze
