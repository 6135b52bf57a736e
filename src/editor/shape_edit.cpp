// The Edit Shape gesture: a press catches a symbol of row 0's staff (or one of its handles),
// moves drag it, the release writes it back through its kind's tool in Edit Shape mode, and
// Escape puts it back where the press found it. The gesture is one undo step.

#include "editor/shape_edit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/beam_layout.h"
#include "editor/chord_placement.h"
#include "editor/curve_band.h"
#include "editor/mark_layout.h"
#include "editor/page_rects.h"
#include "editor/palette_symbols.h"
#include "editor/record_ops.h"
#include "editor/record_resort.h"
#include "editor/score_editor.h"
#include "editor/score_selection.h"
#include "editor/tuplet_layout.h"
#include "scoremidi/score_midi_api.h"
#include "store/arpeggios.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/staff_frame.h"
#include "store/store.h"
#include "store/undo_history.h"

namespace vuvoze {

namespace {

// Each point takes four bytes, so the four points fill bytes 22 to 37. Code that reads them first
// checks that the record is at least 38 bytes long.
constexpr int kCurvePoints = 22;      // ties and slurs: P0..P3, (x, y) pairs of 16 bits
constexpr int kCurveId = 16;
constexpr int kTieAcrossBreak = 18;   // tie: bit 0, the tie continues in another system
// In a tuplet a height of 0 means that none is stored, and the edge of the record's box stands in
// for it.
constexpr int kEndHeights = 20;       // beams and tuplets: two 16-bit end heights
constexpr int kSlopeByte = 19;        // beams and tuplets: slope bits
constexpr uint8_t kFalls = 0x10, kRises = 0x20;
constexpr int kTupletBelowByte = 29;  // tuplet: bit 7, the bracket lies below
constexpr int kHairpinKind = 18;      // 1 crescendo, 2 decrescendo
constexpr int kBarlineNumber = 18;    // the number shared by a system's barlines
constexpr int kHandleTolerance = 3;   // device pixels around a handle
constexpr int kHairpinTolerance = 2;  // device pixels around a hairpin's lines

// i runs from 0 to 3, and the result is in staff coordinates. The length is not checked here, so
// the caller must know that the record reaches byte 37.
Point CurvePoint(const SymbolRecord* r, int i) {
  return {RecI16(r, kCurvePoints + 4 * i), RecI16(r, kCurvePoints + 4 * i + 2)};
}
// Coordinates are cut to 16 bits. The record's box and anchor offset do not follow by themselves;
// the drag recomputes them after the last point is set.
void SetCurvePoint(SymbolRecord* r, int i, Point p) {
  SetRecI16(r, kCurvePoints + 4 * i, int16_t(p.x));
  SetRecI16(r, kCurvePoints + 4 * i + 2, int16_t(p.y));
}
// An arpeggio whose first and last staff differ.
bool ArpeggioSpansStaves(const SymbolRecord* a) {
  // The length test comes first because a shorter arpeggio record has no last-staff byte to read.
  // Null counts as not spanning.
  return a && a->m_nLength > kArpeggioLastStaffOffset &&
         RecU8(a, kArpeggioFirstStaffOffset) != RecU8(a, kArpeggioLastStaffOffset);
}
// The end record of a slur is left out, so a slur is caught through its head record. A tie's end
// record is included because it can be a curve of its own after a system break.
bool IsCurveTag(uint32_t tag) { return tag == kTagSlur || tag == kTagTie || tag == kTagTieEnd; }


// The tool that stands for a kind of the second pass; 0 for kinds Edit Shape does not catch.
int ToolOfKind(uint32_t tag) {
  if (tag == kTagArpeggio) return kShapeToolArpeggio;
  if (tag == kTagBarline) return kShapeToolBarline;
  if (tag == kTagClef) return kShapeToolClef;
  if (tag == kTagKeySig) return kShapeToolKeySig;
  if (tag == kTagTimeSig) return kShapeToolTimeSig;
  if (tag == kTagRepeatMark) return kShapeToolRepeatMark;
  if (tag == kTagDynamic) return kShapeToolDynamic;
  if (tag == kTagTempoWord) return kShapeToolTempoWord;
  if (tag == kTagTempoMark) return kShapeToolMetronome;
  if (tag == kTagText) return kShapeToolText;
  if (tag == kTagGuitarChord) return kShapeToolChordSymbol;
  if (tag == kTagPedalLine) return kShapeToolPedal;
  // Fixed kinds are tested first, then the two tables, where a negative index means not found. The
  // line table wins over the mark table.
  if (const int i = g_LineTable.FindTag(tag, -1); i >= 0) return g_LineTable.GetEntry(i).toolId;
  if (const int i = g_MarkTable.FindTag(tag, -1); i >= 0) return g_MarkTable.GetEntry(i).toolId;
  return 0;
}
// The line-mark and marks tools write back as the pedal tool does.
int WriteBackTool(int tool) {
  if (g_LineTable.FindCommand(tool) >= 0 || g_MarkTable.FindCommand(tool) >= 0) return kShapeToolPedal;
  return tool;
}

// The distance from a point to a segment, in the same units.
double SegmentDistance(Point p, Point a, Point b) {
  // The point is projected onto the segment and t is held between 0 and 1, so beyond an end the
  // distance is to that end. For the point (3, 4) and the segment (0, 0) to (10, 0), t is 0.3 and
  // the distance 4. A segment of no length gives t = 0, the distance to a.
  const double vx = b.x - a.x, vy = b.y - a.y, wx = p.x - a.x, wy = p.y - a.y;
  const double len = vx * vx + vy * vy;
  double t = len > 0 ? (wx * vx + wy * vy) / len : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double dx = wx - t * vx, dy = wy - t * vy;
  return std::sqrt(dx * dx + dy * dy);
}

// A hairpin's three handles in staff coordinates: the open end's upper corner, the closed
// end's point, the open end's lower corner.
void HairpinHandles(const SymbolRecord* r, Point out[3]) {
  // Every kind other than 2 is treated as a crescendo, which opens to the right. A crescendo with
  // the box 10, 0, 50, 8 has its handles at (50, 0), (10, 4) and (50, 8). The drag code relies on
  // index 1 being the closed end.
  const Rect16 b = r->m_rcBounds;
  const bool crescendo = RecU8(r, kHairpinKind) != 2;
  const int open = crescendo ? b.right : b.left, closed = crescendo ? b.left : b.right;
  out[0] = {open, b.top};
  out[1] = {closed, (b.top + b.bottom) / 2};
  out[2] = {open, b.bottom};
}

// The chord column ("vrte" or "grcn") whose x range holds x; -1.
int ColumnHolding(StaffBlock* block, int x) {
  // The range includes the left edge but not the right one. Where columns overlap, the first in
  // stored order wins.
  int found = -1;
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    if (IsColumnTag(r->m_dwTag) && x >= r->m_rcBounds.left && x < r->m_rcBounds.right) {
      found = at;
      return false;
    }
    return true;
  });
  return found;
}

// How far a curve reaches beyond its end point before the column it belongs to: s x (x3 -
// x0) / (5 (s + dy^2)), s = dx^2 of the end's tangent, between 0 and four line spaces.
int CurveReach(int dxTangent, int dyTangent, int span, int spacing) {
  // The arithmetic is 64-bit because the squares and the product with the span can exceed an int.
  // A tangent of (30, 10), a span of 200 and a spacing of 8 give 900 * 200 / 5000 = 36, which is
  // cut to 32. A tangent of no length gives 0, and so does a negative span.
  const long long s = 1LL * dxTangent * dxTangent;
  const long long d = 5 * (s + 1LL * dyTangent * dyTangent);
  const long long e = d ? s * span / d : 0;
  return int(std::clamp<long long>(e, 0, 4LL * spacing));
}

}  // namespace

// The x, in staff coordinates, at which the curve's start belongs in the staff. A column under the
// start point decides first, then a column within the curve's reach to the left, and without
// either the reach itself. A missing or short record, or missing geometry, gives 0.
int GetCurveStartX(CScoreContext& context, int row, int offset) {
  StaffBlock* block = context.GetStaffBlock(row);
  const SymbolRecord* r = RecordAt(block, offset);
  CStaffGeometry g;
  if (!r || r->m_nLength < kCurvePoints + 16 || !context.GetStaffGeometry(row, &g)) return 0;
  const Point p0 = CurvePoint(r, 0), p1 = CurvePoint(r, 1), p3 = CurvePoint(r, 3);
  // Only a tangent that leaves the start point to the right gives a reach; otherwise the search is
  // confined to the point itself.
  const int e = p0.x < p1.x ? CurveReach(p1.x - p0.x, p1.y - p0.y, p3.x - p0.x, g.m_nLogSpacing) : 0;
  if (const int c = ColumnHolding(block, p0.x); c >= 0) return RecordAt(block, c)->m_rcBounds.left - 1;
  int last = -1;
  // The walk runs on to the end, so the last matching column in stored order is kept. The search
  // at the curve's other end stops at the first one instead.
  WalkRecords(block, 0, [&](int at, SymbolRecord* x) {
    if (IsColumnTag(x->m_dwTag) && x->m_rcBounds.left <= p0.x && x->m_rcBounds.right > p0.x - e) last = at;
    return true;
  });
  if (last >= 0) return RecordAt(block, last)->m_rcBounds.left - 1;
  return p0.x - e;
}

// The counterpart for the end point. A column holding the point leaves p3.x as it is; otherwise
// the first column within the reach to the right gives its left edge, which still lies inside that
// column's range. Without a column the result is p3.x plus the reach.
int GetCurveEndX(CScoreContext& context, int row, int offset) {
  StaffBlock* block = context.GetStaffBlock(row);
  const SymbolRecord* r = RecordAt(block, offset);
  CStaffGeometry g;
  if (!r || r->m_nLength < kCurvePoints + 16 || !context.GetStaffGeometry(row, &g)) return 0;
  const Point p0 = CurvePoint(r, 0), p2 = CurvePoint(r, 2), p3 = CurvePoint(r, 3);
  const int e = p2.x < p3.x ? CurveReach(p3.x - p2.x, p2.y - p3.y, p3.x - p0.x, g.m_nLogSpacing) : 0;
  if (ColumnHolding(block, p3.x) >= 0) return p3.x;
  int found = -1;
  WalkRecords(block, 0, [&](int at, SymbolRecord* x) {
    if (IsColumnTag(x->m_dwTag) && x->m_rcBounds.left <= p3.x + e && x->m_rcBounds.right > p3.x) {
      found = at;
      return false;
    }
    return true;
  });
  if (found >= 0) return RecordAt(block, found)->m_rcBounds.left;
  return p3.x + e;
}

// Shifts a column together with the stems, arpeggio and beam ends stored after it. No limits are
// checked, so the caller tests the result and calls again with the opposite or a correcting
// offset. *redraw is added to rather than replaced, so it must hold a valid rectangle on entry.
void OffsetChordColumn(CSymbolCursor& column, int dx, int dy, Rect* redraw) {
  StaffBlock* block = column.GetStaffBlock();
  SymbolRecord* c = column.GetRecord();
  if (!block || !c || !IsColumnTag(c->m_dwTag)) return;
  const int ox = block->m_rcStaff.left, oy = block->m_rcStaff.top;
  // Called before and after each change, so that both the old and the new place are redrawn. The
  // staff's origin turns the record's box into page units.
  auto touch = [&](const Rect16& b) {
    if (redraw) *redraw = Union(*redraw, Offset(WidenedRect(b), ox, oy));
  };
  touch(c->m_rcBounds);
  c->m_rcBounds.Offset(dx, dy);
  touch(c->m_rcBounds);
  // A column's members are stored directly behind it, so the walk ends at the next column or at
  // the end of the staff.
  WalkRecords(block, NextRecordOffset(block, column.m_nOffset), [&](int at, SymbolRecord* r) {
    if (IsColumnTag(r->m_dwTag) || r->m_dwTag == kTagStaffEnd) return false;
    if (r->m_dwTag == kTagStem || r->m_dwTag == kTagArpeggio) {
      touch(r->m_rcBounds);
      r->m_rcBounds.Offset(dx, dy);
      touch(r->m_rcBounds);
      if (r->m_dwTag == kTagStem && RecU8(r, 28) >= 0x80) {
        // A stem linked across a barline: the line to its partner is drawn again.
        CStemCursor stem(column.m_pContext, column.m_nRow, at);
        const Rect link = stem.GetLinkRect();
        if (redraw && !link.IsEmpty()) *redraw = Union(*redraw, link);
      }
    } else if (r->m_dwTag == kTagBeam) {
      // The beam's head record is stored with the first column of its group, so moving this column
      // changes only the left edge of the beam.
      touch(r->m_rcBounds);
      r->m_rcBounds.left = int16_t(r->m_rcBounds.left + dx);
      touch(r->m_rcBounds);
    } else if (r->m_dwTag == kTagBeamCont && RecU8(r, 11) + 1 == RecU8(r, 10)) {
      // The last member of its group: the head record's right edge follows.
      const uint16_t id = RecU16(r, 8);
      // The head record lies in an earlier column, so the search starts again from the beginning
      // of the block. The group id is at byte 8 of a continuation and at byte 16 of the head.
      WalkRecords(block, 0, [&](int, SymbolRecord* head) {
        if (head->m_dwTag == kTagBeam && RecU16(head, 16) == id) {
          touch(head->m_rcBounds);
          head->m_rcBounds.right = int16_t(head->m_rcBounds.right + dx);
          touch(head->m_rcBounds);
          return false;
        }
        return true;
      });
    }
    return true;
  });
}

// ---- the press ------------------------------------------------------------------------------

int CScoreEditor::BarlineMoveScope() {
  // Stems linked across a barline in any staff of the system reach the next system.
  ScoreHeader* h = GetScore();
  // The search moves through the staves with kWalkRow, so that kEditRow stays on the staff being
  // edited.
  CRowPosition keep(this, kWalkRow, true);
  if (CopyRowPosition(kWalkRow, kEditRow, kDepthSystem) != kDepthSystem) return kScopeSystem;
  const int staves = vuvoze::GetStaffCount(h, kWalkRow);
  for (int t = 0; t < staves; ++t) {
    if (!vuvoze::GoToStaff(h, kWalkRow, t)) continue;
    bool linked = false;
    // Bit 7 of a stem's byte 28 marks the link. One linked stem is enough to widen the undo step,
    // so the walk stops there.
    WalkRecords(GetStaffBlock(kWalkRow), 0, [&](int, SymbolRecord* r) {
      linked |= r->m_dwTag == kTagStem && RecU8(r, 28) >= 0x80;
      return !linked;
    });
    if (linked) return kScopeScore;
  }
  return kScopeSystem;
}

// Takes a press in page units and returns true when a symbol was caught. Three passes set the
// priority: curves, then the other kinds, then whole tuplet brackets, so that large boxes do not
// hide the symbols inside them. *redraw is written only on a catch. A press while the gesture is
// off or an item is already held is refused.
bool CScoreEditor::BeginShapeEdit(int x, int y, Rect* redraw, const CStaffGeometry* geometry) {
  if (m_nShapeState == kShapeOff || m_nShapeItem != -1) return false;
  m_ptShapePress = {x, y};
  // Set before anything is searched, so a press that catches nothing leaves the gesture armed for
  // the next one.
  m_nShapeState = kShapeArmed;
  m_nShapeHandle = -1;
  StaffBlock* block = GetStaffBlock(kEditRow);
  CStaffGeometry g;
  if (!block || !GetStaffGeometry(kEditRow, &g, geometry ? geometry->m_pZoom : nullptr)) return false;
  const CZoomRatio zoom = geometry && geometry->m_pZoom ? *geometry->m_pZoom : CZoomRatio(1, 1);
  // The tolerance is fixed in device pixels and converted to page units. The minimum of 1 keeps
  // handles catchable when the conversion rounds down to 0.
  const int tx = std::max(1, zoom.Unscale(kHandleTolerance)), ty = tx;
  // Records store their boxes relative to the staff, so the press is brought into the same
  // coordinates.
  const int sx = x - g.m_nLogLeft, sy = y - g.m_nLogTop;
  const int spacing = std::max(1, g.m_nLogSpacing);
  auto near = [&](Point p, int rx, int ry) { return std::abs(sx - p.x) <= rx && std::abs(sy - p.y) <= ry; };
  auto inside = [&](const Rect16& b) { return sx >= b.left && sx < b.right && sy >= b.top && sy < b.bottom; };
  Rect area;
  int caught = -1, tool = 0, handle = -1;
  const SymbolRecord* first = RecordAt(block, 0);
  // The first record is at offset 0, so its length is the offset of the second one, where the
  // passes begin.
  const int start = first ? first->m_nLength : -1;
  // First pass: ties and slurs, their handles before their bodies.
  WalkRecords(block, start, [&](int at, SymbolRecord* r) {
    if (!IsCurveTag(r->m_dwTag) || r->m_nLength < kCurvePoints + 16) return true;
    // A tie's end record can be caught only when its tie continues in another system.
    if (r->m_dwTag == kTagTieEnd && !(RecU8(r, kTieAcrossBreak) & 1)) return true;
    const bool slur = r->m_dwTag == kTagSlur;
    // A slur offers all four points as handles, a tie only its two inner ones. The loop stops at
    // the first match, so the lower index wins where handles lie close together.
    for (int i = slur ? 0 : 1; i <= (slur ? 3 : 2); ++i)
      if (near(CurvePoint(r, i), tx, ty)) {
        caught = at;
        handle = i;
        break;
      }
    if (caught < 0 && inside(r->m_rcBounds)) {
      // The band around the curve, in device pixels.
      const int u = std::max(1, g.m_nDevHeight / 32);
      // The integer divisions make a slur's band wider than a tie's on larger staves. With a
      // device height of 320, u is 10, so q is 15 for a slur and 10 for a tie, and the test gets
      // 30 and 20. On small staves the lower bound of 4 applies to both.
      const int q = slur ? 5 * (u + u / 4) / 4 : 5 * (u - u / 4) / 4;
      Point points[4];
      for (int i = 0; i < 4; ++i) points[i] = zoom.ScalePoint(CurvePoint(r, i));
      if (HitTestCurve(zoom.ScalePoint({sx, sy}), points, std::max(4, 2 * q))) caught = at;
    }
    if (caught < 0) return true;
    tool = slur ? kShapeToolSlur : kShapeToolTie;
    return false;
  });
  if (caught >= 0) {
    Rect cleared, joined;
    // The old selection is cleared before the joined notes are selected, so only the notes of this
    // curve stay marked. Both areas are redrawn.
    ClearMeasureSelection(*this, kEditRow, &cleared);
    SelectCurveNotes(*this, kEditRow, caught, &joined);
    area = Union(cleared, joined);
  }
  // Second pass: the other kinds in stored order.
  if (caught < 0) {
    // Stems and beams are stored behind their column, so the last column seen is the one they
    // belong to, and its kind decides between normal and grace sizes.
    int lastColumn = -1;
    bool lastGrace = false;
    WalkRecords(block, start, [&](int at, SymbolRecord* r) {
      const uint32_t tag = r->m_dwTag;
      if (IsColumnTag(tag)) {
        lastColumn = at;
        lastGrace = tag == kTagGraceColumn;
        return true;
      }
      if (IsContinuationTag(tag) || tag == kTagStaffEnd) return true;
      if (tag == kTagDynamicLine) {
        Point h3[3];
        HairpinHandles(r, h3);
        // There is no stop at the first match, so on a nearly closed hairpin, where the handles
        // overlap, the highest index wins.
        for (int i = 0; i < 3; ++i)
          if (near(h3[i], tx, ty)) {
            caught = at;
            handle = i;
          }
        if (caught < 0) {
          const int reach = std::max(1, zoom.Unscale(kHairpinTolerance));
          if (SegmentDistance({sx, sy}, h3[0], h3[1]) <= reach || SegmentDistance({sx, sy}, h3[2], h3[1]) <= reach)
            caught = at;
        }
        if (caught >= 0) tool = kShapeToolHairpin;
      } else if (tag == kTagTrill) {
        // The handles sit at the ends of the trill's line, half a space above the bottom of the
        // box.
        const int ly = r->m_rcBounds.bottom - spacing / 2;
        if (near({r->m_rcBounds.left, ly}, tx, ty)) handle = 0;
        else if (near({r->m_rcBounds.right, ly}, tx, ty)) handle = 1;
        if (handle >= 0 || inside(r->m_rcBounds)) {
          caught = at;
          tool = kShapeToolTrill;
        }
      } else if (tag == kTagBeam) {
        // The last stem stored before the beam record tells on which side of the stems the beam
        // lies. Without a stem it is taken as not down.
        const SymbolRecord* stem = nullptr;
        WalkRecords(block, 0, [&](int o, SymbolRecord* s) {
          if (o >= at) return false;
          if (s->m_dwTag == kTagStem) stem = s;
          return true;
        });
        const bool down = stem && (RecU8(stem, kStemFlagsOffset) & kStemDown);
        const BeamLine line =
            RecordedBeamLine(r, down, BeamMeasures::ForStaff(g.m_nLogHeight, lastGrace));
        // The ends are caught within a whole staff space, not the small handle tolerance. A press
        // on the middle of the beam does not catch it.
        if (near({line.x1, line.y1}, spacing, spacing)) handle = 0;
        else if (near({line.x2, line.y2}, spacing, spacing)) handle = 1;
        if (handle >= 0) {
          caught = at;
          tool = kShapeToolBeam;
        }
      } else if (tag == kTagTuplet) {
        const Rect16 b = r->m_rcBounds;
        // An end without a stored height is looked for at the bracket's edge of the box: the
        // bottom when it lies below, otherwise the top.
        const int y1 = RecI16(r, kEndHeights), y2 = RecI16(r, kEndHeights + 2);
        const int top = (RecU8(r, kTupletBelowByte) & 0x80) ? b.bottom : b.top;
        if (near({b.left, y1 ? y1 : top}, spacing, spacing)) handle = 0;
        else if (near({b.right, y2 ? y2 : top}, spacing, spacing)) handle = 1;
        if (handle >= 0) {
          caught = at;
          tool = kShapeToolTupletEnd;
        }
      } else if (tag == kTagStem) {
        Rect16 b = r->m_rcBounds;
        if (RecU8(r, kStemBeamCodeOffset) != 0) {
          // The beam's side of a beamed stem is left out of the test, so that a press near the
          // beam does not catch the column. With a spacing of 8, an upward stem whose box starts
          // at 10 is tested from 26, or from 18 in a grace column.
          const int cut = (lastGrace ? 1 : 2) * spacing;
          if (RecU8(r, kStemFlagsOffset) & kStemUp) b.top = int16_t(b.top + cut);
          else if (RecU8(r, kStemFlagsOffset) & kStemDown) b.bottom = int16_t(b.bottom - cut);
        }
        if (lastColumn >= 0 && inside(b)) {
          // A press on a stem catches the whole column, so the offset kept is the column's and not
          // the stem's.
          caught = lastColumn;
          tool = kShapeToolColumn;
        }
      } else if (const int t = ToolOfKind(tag); t && inside(r->m_rcBounds)) {
        caught = at;
        tool = t;
      }
      // The walk ends with the first catch, so where symbols overlap the one stored first wins.
      return caught < 0;
    });
  }
  // Third pass: a tuplet bracket as a whole.
  if (caught < 0) {
    WalkRecords(block, start, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag == kTagTuplet && inside(r->m_rcBounds)) {
        caught = at;
        tool = kShapeToolTupletWhole;
        return false;
      }
      return true;
    });
  }
  if (caught < 0) return false;
  // The undo step opens before any record is moved, so that taking it back restores the state at
  // the press. A barline needs a wider scope because it moves on every staff of the system.
  BeginUndo(tool == kShapeToolBarline ? BarlineMoveScope() : kScopeStaff);
  // Remembers whether a step was really opened; CancelShapeEdit takes a step back only then.
  m_bShapeUndoOpen = m_nUndoScope != 0;
  m_nShapeTool = tool;
  m_nShapeHandle = handle;
  m_nShapeState = handle >= 0 ? kShapeDragHandle : kShapeDragWhole;
  m_nShapeItem = caught;
  // The box at the press is kept for the whole drag. The limit checks fall back to it when a
  // correction would carry the item past its starting place.
  m_rcShapeItem = RecordAt(GetStaffBlock(kEditRow), caught)->m_rcBounds;
  area = Union(area, Offset(WidenedRect(m_rcShapeItem), g.m_nLogLeft, g.m_nLogTop));
  if (redraw) *redraw = area;
  return true;
}

// ---- limits -----------------------------------------------------------------------------------

bool CScoreEditor::MoveShapeItem(Point* correction) {
  // Tests the item where it stands now and moves nothing itself. On false, *correction is the
  // shift to add; a zero shift means that no allowed place was found and the caller must undo its
  // move. Only x is ever corrected.
  if (correction) *correction = {0, 0};
  StaffBlock* block = GetStaffBlock(kEditRow);
  SymbolRecord* r = RecordAt(block, m_nShapeItem);
  CStaffGeometry g;
  if (!r || !GetStaffGeometry(kEditRow, &g)) return false;
  const int width = g.m_nLogWidth;
  const Rect16 b = r->m_rcBounds;
  const uint32_t tag = r->m_dwTag;
  auto fail = [&](int dx) {
    if (correction) *correction = {dx, 0};
    return false;
  };
  // Only the left edge of a text must lie on the staff; the text may run out beyond the right end.
  if (tag == kTagText) {
    if (b.left < 0) return fail(-b.left);
    if (b.left >= width) return fail(width - 1 - b.left);
    return true;
  }
  if (tag == kTagBarline) {
    // The position of a barline is its anchor, not the edge of its box. With a width of 1000 and
    // the anchor at 1005, the correction is -6, which puts it at 999.
    const int x = b.left + r->m_nAnchorOffset;
    if (x < 0) return fail(-x);
    if (x >= width) return fail(width - 1 - x);
    return true;
  }
  // The whole box must fit. With a width of 1000 and a right edge of 1004, the correction of -5
  // brings it to 999. The left edge is tested first.
  auto widthLimit = [&](const Rect16& box) {
    if (box.left < 0) return fail(-box.left);
    if (box.right >= width) return fail(width - 1 - box.right);
    return true;
  };
  // A clef with bit 7 of its type set may overlap its neighbours and is held only by the staff's
  // width.
  const bool clefChange = tag == kTagClef && (RecU8(r, kClefTypeOffset) & 0x80);
  if (IsColumnTag(tag) && tag == kTagChordColumn) {
    CVrteCursor column(this, kEditRow, m_nShapeItem);
    CArpgCursor arpeggio;
    // An arpeggio across staves ties this column to one on another staff, so the limits of both
    // must hold. That check decides alone, and the tests below are not reached.
    if (column.FindArpeggio(&arpeggio) && ArpeggioSpansStaves(arpeggio.GetRecord())) {
      int dx = 0;
      if (CheckColumnMoveRange(column, arpeggio, &dx)) return true;
      return fail(dx);
    }
  }
  const bool walks = !clefChange && (tag == kTagClef || tag == kTagKeySig || tag == kTagTimeSig || IsColumnTag(tag));
  if (walks) {
    // The item may overlap neither the symbol before it nor the one after it.
    int itemLeft = b.left;
    if (tag == kTagChordColumn) {
      CVrteCursor column(this, kEditRow, m_nShapeItem);
      CSymbolCursor arpeggio;
      // An arpeggio stands to the left of its column, so the space the item needs begins earlier
      // by the arpeggio's anchor offset.
      if (column.FindArpeggio(&arpeggio))
        if (const SymbolRecord* a = arpeggio.GetRecord()) itemLeft = b.left - a->m_nAnchorOffset;
    }
    int before = INT_MIN, after = INT_MAX;
    bool inColumn = false;
    WalkRecords(block, 0, [&](int at, SymbolRecord* x) {
      const uint32_t t = x->m_dwTag;
      if (at == m_nShapeItem) {
        inColumn = IsColumnTag(t);
        return true;
      }
      if (inColumn && (t == kTagStem || t == kTagNote || t == kTagBeam || t == kTagBeamCont || t == kTagTuplet ||
                       t == kTagTupletCont || t == kTagArpeggio || t == kTagTie || t == kTagTieEnd))
        return true;
      inColumn = false;
      const bool neighbour = t == kTagClef || t == kTagKeySig || t == kTagTimeSig || t == kTagBarline || IsColumnTag(t);
      if (!neighbour) return true;
      if (at < m_nShapeItem) {
        // The largest right edge of all earlier neighbours counts, whereas on the other side the
        // first later neighbour sets the limit. The extreme start values stand for no neighbour.
        before = std::max(before, int(x->m_rcBounds.right));
      } else if (after == INT_MAX) {
        int left = x->m_rcBounds.left;
        // The left edge of a chord column comes from the cursor instead of the bare box used for
        // the other kinds.
        if (t == kTagChordColumn) left = CVrteCursor(this, kEditRow, at).GetLeftEdge();
        after = left;
      }
      return true;
    });
    if (itemLeft <= before) {
      // With a neighbour ending at 100 and the item at 96, the shift is 5, to 101. If the item was
      // pressed at 98, that would push it past its start, so the shift is 2 and it returns to 98.
      // Symbols that were already too close at the press can therefore still be handled.
      const int clear = before + 1 - itemLeft;
      return fail(b.left + clear <= m_rcShapeItem.left ? clear : m_rcShapeItem.left - b.left);
    }
    if (b.right >= after) {
      // The mirror case: with the next symbol at 200 and a right edge at 204, the shift is -5, to
      // 199, but not further left than the place of the press.
      const int clear = after - 1 - b.right;
      return fail(b.left + clear >= m_rcShapeItem.left ? clear : m_rcShapeItem.left - b.left);
    }
  }
  if (tag == kTagArpeggio) {
    CVrteCursor owner(this, kEditRow, CSymbolCursor(this, kEditRow, m_nShapeItem).FindOwnerColumn());
    int limits[2] = {INT_MIN, INT_MAX};
    // The arpeggio must stay strictly between the limits of its own column. Without an owner the
    // limits remain at their extremes and only the staff's width applies.
    if (owner.m_nOffset >= 0) owner.GetNeighbourLimits(limits);
    if (b.left <= limits[0]) return fail(limits[0] + 1 - b.left);
    if (b.right >= limits[1]) return fail(limits[1] - 1 - b.right);
  }
  return widthLimit(b);
}

// Tests a column with its arpeggio, and the linked column if there is one, against the limits of
// both. Returns true when they fit. On false, *correction holds the shift, but it is left
// untouched when the column has no record, so the caller must initialise it.
bool CScoreEditor::CheckColumnMoveRange(const CVrteCursor& column, const CSymbolCursor& companion, int* correction) {
  int limits[2] = {INT_MIN, INT_MAX};
  column.GetNeighbourLimits(limits);
  const SymbolRecord* c = column.GetRecord();
  if (!c) return false;
  const int a = m_rcShapeItem.left, d = m_rcShapeItem.right;
  const int b = c->m_rcBounds.left, e = c->m_rcBounds.right;
  const SymbolRecord* arpeggio = companion.GetRecord();
  // Without an arpeggio the value -1 turns the strict comparison into one that lets the column's
  // left edge equal the limit.
  const int anchor = arpeggio ? arpeggio->m_nAnchorOffset : -1;
  int f = 0;
  CVrteCursor linked;
  if (column.FindLinkedColumn(&linked)) {
    int more[2] = {INT_MIN, INT_MAX};
    linked.GetNeighbourLimits(more);
    // The narrower limit of the two columns counts on each side. f is how far the linked column
    // reaches beyond this one on the right.
    limits[0] = std::max(limits[0], more[0]);
    limits[1] = std::min(limits[1], more[1]);
    if (const SymbolRecord* l = linked.GetRecord()) f = std::max(0, l->m_rcBounds.right - e);
  }
  const int lo = limits[0], hi = limits[1];
  if (b - anchor > lo && e + f < hi) return true;
  if (correction) {
    // If the left side fits, the right side is at fault. With hi at 200, f 4 and e 198, the shift
    // is -3, so the linked column ends at 199. On the left, lo at 100, an anchor of 6 and b at 104
    // give 3, and the arpeggio starts at 101. When even the place of the press breaks the limit,
    // the shift leads back to it.
    if (b - anchor > lo)
      *correction = d + f < hi ? hi - f - e - 1 : d - e;
    else
      *correction = a - anchor > lo ? lo - b + anchor + 1 : a - b;
  }
  return false;
}

// ---- the drag -----------------------------------------------------------------------------------

bool CScoreEditor::TrackInsertion(int x, int y, Rect* redraw, const CStaffGeometry* geometry, uint8_t* clipped) {
  (void)geometry;
  if (m_nShapeItem < 0) return false;
  const int dx = x - m_ptShapePress.x, dy = y - m_ptShapePress.y;
  if (dx == 0 && dy == 0) return false;
  StaffBlock* block = GetStaffBlock(kEditRow);
  SymbolRecord* r = RecordAt(block, m_nShapeItem);
  CStaffGeometry g;
  if (!r || !GetStaffGeometry(kEditRow, &g)) return false;
  const int ox = g.m_nLogLeft, oy = g.m_nLogTop;
  // The area begins with the item's old box; its new box is added at the end.
  Rect area = Offset(WidenedRect(r->m_rcBounds), ox, oy);
  bool accepted = true;
  // Moves the caught item by (mx, my), pulled back inside what MoveShapeItem allows; false,
  // with the item where it was, when it may not move at all.
  const auto offsetItem = [&](int mx, int my) {
    const Rect16 before = r->m_rcBounds;
    r->m_rcBounds.Offset(mx, my);
    Point correction;
    if (MoveShapeItem(&correction)) return true;
    // A zero correction means that no allowed place was found, so the old box is put back.
    if (correction.x == 0 && correction.y == 0) {
      r->m_rcBounds = before;
      return false;
    }
    r->m_rcBounds.Offset(correction.x, correction.y);
    return true;
  };
  switch (m_nShapeTool) {
    case kShapeToolColumn: {
      if (dx == 0) return false;
      CVrteCursor column(this, kEditRow, m_nShapeItem);
      OffsetChordColumn(column, dx, 0, &area);
      Point correction;
      int moved = dx;
      if (!MoveShapeItem(&correction)) {
        // The column was moved together with its stems and beam ends, so it is put back by the
        // opposite offset rather than by restoring one box.
        if (correction.x == 0) {
          OffsetChordColumn(column, -dx, 0, &area);
          return false;
        }
        OffsetChordColumn(column, correction.x, 0, &area);
        // Keeps the net distance. If a drag of 12 is corrected by -5, the linked column below is
        // moved by 7 as well, and the two stay aligned.
        moved += correction.x;
        if (clipped) *clipped = 1;
      }
      CVrteCursor linked;
      if (moved != 0 && column.FindLinkedColumn(&linked)) OffsetChordColumn(linked, moved, 0, &area);
      break;
    }
    case kShapeToolBeam: {
      if (dy == 0) return false;
      const SymbolRecord* stem = nullptr;
      int stemAt = -1;
      WalkRecords(block, 0, [&](int o, SymbolRecord* s) {
        if (o >= m_nShapeItem) return false;
        if (s->m_dwTag == kTagStem) {
          stem = s;
          stemAt = o;
        }
        return true;
      });
      const bool down = stem && (RecU8(stem, kStemFlagsOffset) & kStemDown);
      BeamLine line = RecordedBeamLine(r, down, BeamMeasures::ForStaff(g.m_nLogHeight, false));
      (m_nShapeHandle == 0 ? line.y1 : line.y2) += dy;
      // Both slope bits are cleared and then set again from the heights. y grows downwards, so 20
      // at the left and 28 at the right is a falling beam; equal heights leave both bits clear.
      uint8_t slope = uint8_t(RecU8(r, kSlopeByte) & ~(kFalls | kRises));
      if (line.y1 < line.y2) slope |= kFalls;
      if (line.y2 < line.y1) slope |= kRises;
      SetRecU8(r, kSlopeByte, slope);
      SetRecI16(r, kEndHeights, int16_t(line.y1));
      SetRecI16(r, kEndHeights + 2, int16_t(line.y2));
      // The slope and heights must be stored before this call, because the layout works from the
      // record in its keep-beam mode. The record is then fetched again instead of trusting the
      // earlier pointer.
      if (stemAt >= 0) LayoutBeamGroup(*this, stemAt, kChordModeKeepBeam, kEditRow);
      r = RecordAt(GetStaffBlock(kEditRow), m_nShapeItem);
      break;
    }
    case kShapeToolTie:
    case kShapeToolSlur: {
      Point p[4];
      for (int i = 0; i < 4; ++i) p[i] = CurvePoint(r, i);
      if (m_nShapeState == kShapeDragWhole) {
        // A curve dragged by its body moves only up and down, so its ends stay at their columns.
        if (dy == 0) return false;
        for (Point& q : p) q.y += dy;
      } else {
        const int i = m_nShapeHandle;
        p[i].x += dx;
        p[i].y += dy;
        // An end point takes its neighbouring inner point along, which keeps the direction of the
        // curve at that end.
        if (i == 0 || i == 3) {
          Point& inner = p[i == 0 ? 1 : 2];
          inner.x += dx;
          inner.y += dy;
        }
        // When the ends have crossed, the points are reversed so that P0 stays the left end. The
        // held handle changes between 0 and 3 with them, so the pointer keeps hold of the same
        // end.
        if (p[3].x < p[0].x) {
          std::swap(p[0], p[3]);
          std::swap(p[1], p[2]);
          if (m_nShapeHandle == 0 || m_nShapeHandle == 3) m_nShapeHandle = 3 - m_nShapeHandle;
        }
      }
      // The box encloses all four control points. Its right and bottom edges lie one beyond the
      // largest coordinate, because the boxes leave those edges out.
      Rect16 box(p[0].x, p[0].y, p[0].x, p[0].y);
      for (int i = 0; i < 4; ++i) {
        SetCurvePoint(r, i, p[i]);
        box.left = int16_t(std::min<int>(box.left, p[i].x));
        box.top = int16_t(std::min<int>(box.top, p[i].y));
        box.right = int16_t(std::max<int>(box.right, p[i].x + 1));
        box.bottom = int16_t(std::max<int>(box.bottom, p[i].y + 1));
      }
      r->m_rcBounds = box;
      // GetCurveStartX reads the points back from the record, so this must follow the loop that
      // stores them. The box's left edge plus the anchor offset gives the start position again.
      r->m_nAnchorOffset = int16_t(GetCurveStartX(*this, kEditRow, m_nShapeItem) - box.left);
      if (r->m_dwTag == kTagSlur) {
        const uint16_t id = RecU16(r, kCurveId);
        WalkRecords(block, m_nShapeItem, [&](int at, SymbolRecord* end) {
          if (end->m_dwTag == kTagSlurEnd && RecU16(end, kCurveId) == id) {
            // A slur's end record carries the same points and box as its head and must be kept
            // equal. Only the anchor differs, as it leads to the end position.
            std::memcpy(end->Bytes() + kCurvePoints, r->Bytes() + kCurvePoints, 16);
            end->m_rcBounds = box;
            end->m_nAnchorOffset = int16_t(GetCurveEndX(*this, kEditRow, m_nShapeItem) - box.left);
            (void)at;
            return false;
          }
          return true;
        });
      }
      Rect cleared, joined;
      // The moved curve may join other notes than before, so the selection is made anew at each
      // step.
      ClearMeasureSelection(*this, kEditRow, &cleared);
      SelectCurveNotes(*this, kEditRow, m_nShapeItem, &joined);
      area = Union(area, Union(cleared, joined));
      break;
    }
    case kShapeToolTrill: {
      Rect16 b = r->m_rcBounds;
      if (m_nShapeState == kShapeDragHandle) {
        if (dx == 0) return false;
        if (m_nShapeHandle == 0)
          b.left = int16_t(b.left + dx);
        else
          b.right = int16_t(b.right + dx);
        // Crossed ends are exchanged, and the handle changes sides so that the pointer keeps the
        // end it was dragging.
        if (b.right < b.left) {
          const int16_t l = b.left;
          b.left = b.right;
          b.right = l;
          m_nShapeHandle = 1 - m_nShapeHandle;
        }
        // At least as long as the trill sign.
        const int least = 2 * std::max(1, g.m_nLogSpacing);
        // The dragged end gives way and the other one stays. With a spacing of 8 the minimum is
        // 16, so a right end dragged to 10 beyond the left one is put at 16.
        if (b.right - b.left < least) {
          if (m_nShapeHandle == 0)
            b.left = int16_t(b.right - least);
          else
            b.right = int16_t(b.left + least);
        }
        r->m_rcBounds = b;
      } else if (!offsetItem(dx, dy)) {
        return false;
      }
      break;
    }
    case kShapeToolBarline: {
      if (dx == 0) return false;
      const Rect16 before = r->m_rcBounds;
      if (!offsetItem(dx, 0)) return false;
      // Measured after the limits were applied, so the other staves move by what this staff's
      // barline really moved.
      const int moved = r->m_rcBounds.left - before.left;
      const uint16_t number = RecU16(r, kBarlineNumber);
      // The barline of the same number moves alike on every staff of the system.
      ScoreHeader* h = GetScore();
      CRowPosition keep(this, kWalkRow, true);
      if (CopyRowPosition(kWalkRow, kEditRow, kDepthSystem) == kDepthSystem) {
        const int staves = vuvoze::GetStaffCount(h, kWalkRow), own = vuvoze::GetStaffIndex(h, kEditRow);
        for (int t = 0; t < staves; ++t) {
          if (t == own || !vuvoze::GoToStaff(h, kWalkRow, t)) continue;
          StaffBlock* other = GetStaffBlock(kWalkRow);
          WalkRecords(other, 0, [&](int, SymbolRecord* b) {
            if (b->m_dwTag == kTagBarline && RecU16(b, kBarlineNumber) == number) {
              area = Union(area, Offset(WidenedRect(b->m_rcBounds), other->m_rcStaff.left, other->m_rcStaff.top));
              b->m_rcBounds.Offset(moved, 0);
              area = Union(area, Offset(WidenedRect(b->m_rcBounds), other->m_rcStaff.left, other->m_rcStaff.top));
              return false;
            }
            return true;
          });
        }
      }
      break;
    }
    case kShapeToolTupletEnd: {
      if (dy == 0) return false;
      const bool below = RecU8(r, kTupletBelowByte) & 0x80;
      const Rect16 b = r->m_rcBounds;
      int y1 = RecI16(r, kEndHeights), y2 = RecI16(r, kEndHeights + 2);
      const int edge = below ? b.bottom : b.top;
      // An unset height starts from the bracket's edge of the box, so that the first drag moves
      // the end from where the press found it.
      if (!y1) y1 = edge;
      if (!y2) y2 = edge;
      (m_nShapeHandle == 0 ? y1 : y2) += dy;
      uint8_t slope = uint8_t(RecU8(r, kSlopeByte) & ~(kFalls | kRises));
      if (y1 < y2) slope |= kFalls;
      if (y2 < y1) slope |= kRises;
      SetRecU8(r, kSlopeByte, slope);
      SetRecI16(r, kEndHeights, int16_t(y1));
      SetRecI16(r, kEndHeights + 2, int16_t(y2));
      // The box is rebuilt from the two heights with one space on the inner side and a staff
      // height on the other. For a bracket above with heights 100 and 110, a space of 8 and a
      // staff height of 32, it runs from 68 to 118.
      const int top = std::min(y1, y2), bottom = std::max(y1, y2);
      const int space = g.m_nLogSpacing, height = g.m_nLogHeight;
      r->m_rcBounds = below ? Rect16(b.left, top - space, b.right, bottom + height)
                            : Rect16(b.left, top - height, b.right, bottom + space);
      break;
    }
    case kShapeToolHairpin: {
      const Rect16 before = r->m_rcBounds;
      if (m_nShapeState == kShapeDragHandle) {
        Rect16 b = before;
        const bool crescendo = RecU8(r, kHairpinKind) != 2;
        // The closed end moves only sideways; the two corners of the open end move only up and
        // down.
        if (m_nShapeHandle == 1) {
          if (dx == 0) return false;
          if (crescendo)
            b.left = int16_t(b.left + dx);
          else
            b.right = int16_t(b.right + dx);
          if (b.left > b.right) {
            // The ends crossed: a crescendo turns into a decrescendo, or back.
            const int16_t l = b.left;
            // The handle stays 1, because the closed end changes sides with the kind. A crescendo
            // from 10 to 50 whose tip is dragged to 55 becomes a decrescendo from 50 to 55 with
            // its tip still at 55.
            b.left = b.right;
            b.right = l;
            SetRecU8(r, kHairpinKind, crescendo ? 2 : 1);
          }
        } else {
          if (dy == 0) return false;
          if (m_nShapeHandle == 0)
            b.top = int16_t(b.top + dy);
          else
            b.bottom = int16_t(b.bottom + dy);
          if (b.top > b.bottom) {
            const int16_t t = b.top;
            b.top = b.bottom;
            b.bottom = t;
            // The upper and lower corners have changed places, so handle 0 becomes 2 and 2 becomes
            // 0.
            m_nShapeHandle = 2 - m_nShapeHandle;
          }
        }
        r->m_rcBounds = b;
      } else if (!offsetItem(dx, dy)) {
        return false;
      }
      break;
    }
    case kShapeToolArpeggio: {
      if (dx == 0 || !offsetItem(dx, 0)) return false;
      break;
    }
    default: {
      const uint32_t tag = r->m_dwTag;
      // Clefs, key and time signatures keep their height on the staff, and a whole tuplet bracket
      // keeps its x, since its ends belong to its notes.
      const bool keepY = tag == kTagClef || tag == kTagKeySig || tag == kTagTimeSig || tag == kTagArpeggio;
      const bool keepX = tag == kTagTuplet;
      const int mx = keepX ? 0 : dx, my = keepY ? 0 : dy;
      if (mx == 0 && my == 0) return false;
      const Rect16 before = r->m_rcBounds;
      r->m_rcBounds.Offset(mx, my);
      // Stored heights must move with the box. When both are 0 they are left alone, because 0
      // stands for a height that is not set.
      if (keepX && (RecI16(r, kEndHeights) || RecI16(r, kEndHeights + 2))) {
        SetRecI16(r, kEndHeights, int16_t(RecI16(r, kEndHeights) + my));
        SetRecI16(r, kEndHeights + 2, int16_t(RecI16(r, kEndHeights + 2) + my));
      }
      Point correction;
      if (!MoveShapeItem(&correction)) {
        if (correction.x == 0 && correction.y == 0) {
          r->m_rcBounds = before;
          accepted = false;
          break;
        }
        // A text stays where it was dragged, and only its anchor is brought back onto the staff. A
        // box starting at -7 gets an anchor offset of 7, so the anchor lies at 0.
        if (tag == kTagText)
          r->m_nAnchorOffset = int16_t(correction.x);
        else
          r->m_rcBounds.Offset(correction.x, correction.y);
      }
      break;
    }
  }
  if (!accepted) return false;
  r = RecordAt(GetStaffBlock(kEditRow), m_nShapeItem);
  if (r) area = Union(area, Offset(WidenedRect(r->m_rcBounds), ox, oy));
  if (redraw) *redraw = area;
  // Only an accepted step becomes the new starting point for measuring the next movement.
  m_ptShapePress = {x, y};
  return true;
}

// ---- the release ---------------------------------------------------------------------------------

int CScoreEditor::PlaceShapeItem() {
  // Sorts the moved record into its new place in the staff. Returns kToolNothing when no item is
  // held or its record is gone.
  if (m_nShapeItem < 0) return kToolNothing;
  StaffBlock* block = GetStaffBlock(kEditRow);
  const SymbolRecord* r = RecordAt(block, m_nShapeItem);
  if (!r) return kToolNothing;
  int pedal = -1;
  // A pedal line's end record is sorted with knowledge of its head, which is found through the
  // shared group id. For the other kinds -1 is passed.
  if (r->m_dwTag == kTagPedalLineEnd) {
    const uint16_t id = RecU16(r, kCaretGroupIdOffset);
    WalkRecords(block, 0, [&](int at, SymbolRecord* x) {
      if (x->m_dwTag == kTagPedalLine && RecU16(x, 16) == id) pedal = at;
      return true;
    });
  }
  // The kind and the id are read now because sorting can move the records and leave r pointing at
  // something else. The end record's offset is looked up only afterwards for the same reason.
  const bool slur = r->m_dwTag == kTagSlur;
  const uint16_t id = RecU16(r, kCurveId);
  const int place = ResortRecord(*this, kEditRow, m_nShapeItem, pedal, true);
  // A slur's end record follows it into order.
  if (slur) {
    int end = -1;
    WalkRecords(GetStaffBlock(kEditRow), 0, [&](int at, SymbolRecord* x) {
      if (x->m_dwTag == kTagSlurEnd && RecU16(x, kCurveId) == id) end = at;
      return true;
    });
    if (end > 0) ResortRecord(*this, kEditRow, end, -1, true);
  }
  (void)place;
  return kToolChangedStaff;
}

// Ends the drag by writing the item back in the way its kind needs, then arms the gesture again.
// Returns false when nothing is held. *redraw receives the item's area joined with whatever the
// write-back changed.
bool CScoreEditor::FinishInsertion(Rect* redraw, bool keepUndoOpen, const CZoomRatio* zoom) {
  if (m_nShapeItem < 0) return false;
  CStaffGeometry g;
  GetStaffGeometry(kEditRow, &g);
  StaffBlock* block = GetStaffBlock(kEditRow);
  const SymbolRecord* r = RecordAt(block, m_nShapeItem);
  Rect area = r ? Offset(WidenedRect(r->m_rcBounds), g.m_nLogLeft, g.m_nLogTop) : Rect{};
  const int tool = WriteBackTool(m_nShapeTool);
  // Runs the kind's tool in Edit Shape mode alone (or the current mode) at the rectangle.
  auto writeBack = [&](int id, Rect rect, bool shapeModeAlone) {
    // The palettes' mode is saved whole and put back after the call, so that Edit Shape replaces
    // the user's mode only while the tool runs. The rectangle is handed over by address, and its
    // value afterwards is added to the area.
    const uint32_t before = m_pPalettes ? m_pPalettes->GetMode() : 0;
    if (shapeModeAlone && m_pPalettes) m_pPalettes->SetMode(kEditModeMask, kModeEditShape);
    ApplyToolAndUpdate(id, &rect, zoom);
    if (shapeModeAlone && m_pPalettes) m_pPalettes->SetMode(0xFFFFFFFF, before);
    area = Union(area, rect);
  };
  switch (tool) {
    case kShapeToolColumn: {
      CVrteCursor column(this, kEditRow, m_nShapeItem);
      CVrteCursor linked;
      // The linked column is looked up before the first one is placed, while both still stand
      // where the drag left them.
      const bool hasLinked = column.FindLinkedColumn(&linked);
      PlaceMovedChord(column);
      if (hasLinked) {
        CRecordPosition keep(this, kWalkRow, true);
        PlaceMovedChord(linked);
      }
      area = Union(area, [&] {
        Rect s;
        GetStaffRect(kEditRow, &s);
        return s;
      }());
      break;
    }
    case kShapeToolBeam: {
      int stemAt = -1;
      WalkRecords(block, 0, [&](int o, SymbolRecord* s) {
        if (o >= m_nShapeItem) return false;
        if (s->m_dwTag == kTagStem) stemAt = o;
        return true;
      });
      if (stemAt >= 0) LayoutBeamGroup(*this, stemAt, kChordModeKeepBeam, kEditRow);
      // Tuplet brackets near the group lose their stored heights and are stacked again.
      bool restack = false;
      std::vector<int> tuplets;
      WalkRecords(GetStaffBlock(kEditRow), 0, [&](int at, SymbolRecord* t) {
        // The distance is between stored offsets, not between records or positions on the page.
        // The offsets are collected first because the layout below changes the records being
        // walked.
        if (t->m_dwTag == kTagTuplet && std::abs(at - m_nShapeItem) <= 92) tuplets.push_back(at);
        return true;
      });
      for (int at : tuplets) {
        if (SymbolRecord* t = RecordAt(GetStaffBlock(kEditRow), at)) {
          // Heights dragged by hand no longer suit the new beam, so they are reset to unset before
          // the bracket is laid out again.
          SetRecI16(t, kEndHeights, 0);
          SetRecI16(t, kEndHeights + 2, 0);
          LayoutTuplet(*this, at, kEditRow);
          restack = true;
        }
      }
      if (restack) LayoutRowTuplets(*this, kEditRow);
      Rect s;
      GetStaffRect(kEditRow, &s);
      area = Union(area, s);
      break;
    }
    case kShapeToolTupletEnd:
      // The stored heights are kept here, unlike after a beam edit, because they are what the user
      // has just dragged.
      LayoutTuplet(*this, m_nShapeItem, kEditRow);
      break;
    case kShapeToolTie:
    case kShapeToolSlur: {
      // The tool gets the x positions at which the curve's ends belong, not the edges of its box,
      // which can end short of the columns it joins.
      const Rect rect{GetCurveStartX(*this, kEditRow, m_nShapeItem) + g.m_nLogLeft, area.top,
                      GetCurveEndX(*this, kEditRow, m_nShapeItem) + g.m_nLogLeft, area.bottom};
      writeBack(m_nShapeTool, rect, false);
      Rect cleared;
      // The notes marked during the press and the drag were only a hint of what the curve joins,
      // so the marks end with the gesture.
      ClearMeasureSelection(*this, kEditRow, &cleared);
      area = Union(area, cleared);
      break;
    }
    case kShapeToolBarline:
      // The tool gets an empty rectangle, a single point at the barline's left edge and the top of
      // the staff.
      writeBack(kShapeToolBarline, {area.left, g.m_nLogTop, area.left, g.m_nLogTop}, false);
      break;
    case kShapeToolArpeggio:
      // A negative result from SetStyle leads to a plain layout of the arpeggio instead.
      if (CArpgCursor(this, kEditRow, m_nShapeItem).SetStyle(-1) < 0) LayoutArpeggio(*this, kEditRow, m_nShapeItem);
      break;
    default:
      writeBack(tool, area, true);
      break;
  }
  m_nShapeState = kShapeArmed;
  // The item is released only after the write-back, since the cases above still read its offset.
  m_nShapeItem = -1;
  m_nShapeHandle = -1;
  // With keepUndoOpen the step is left for the caller to end. The flag is cleared in both cases,
  // so a later cancel cannot take back a finished edit.
  if (!keepUndoOpen) EndUndo(true);
  m_bShapeUndoOpen = false;
  if (redraw) *redraw = area;
  return true;
}

// Puts the item back by taking back the undo step, not by moving it in reverse. Returns false when
// nothing is held.
bool CScoreEditor::CancelShapeEdit(Rect* redraw) {
  if (m_nShapeItem < 0) return false;
  Rect area;
  GetStaffRect(kEditRow, &area);
  // A barline was moved on every staff of the system, so the whole system is redrawn and not just
  // one staff.
  if (m_nShapeTool == kShapeToolBarline) GetSystemRect(kEditRow, &area);
  m_nShapeItem = -1;
  m_nShapeHandle = -1;
  m_nShapeState = kShapeArmed;
  if (m_bShapeUndoOpen) TakeBackUndoStep();
  m_bShapeUndoOpen = false;
  // A caught tie or slur selected the notes it joins before the step began: the press leaves
  // no selection behind.
  if (m_nShapeTool == kShapeToolTie || m_nShapeTool == kShapeToolSlur) ClearMeasureSelection(*this, kEditRow, nullptr);
  if (redraw) *redraw = area;
  return true;
}

}  // namespace vuvoze
