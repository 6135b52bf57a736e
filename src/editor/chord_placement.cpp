/*
 * Settles a chord column whose x has changed: it lays the column out, reshapes the ties and slurs
 * around it, and moves its records to where the new x belongs in the staff's record order.
 * PlaceMovedChord runs these steps in that sequence, because the curves are drawn from the
 * laid-out heads and the move needs the column's final extent. Records are addressed by byte
 * offset, so offsets have to be worked out again once records have shifted. The small helpers tell
 * which records travel with a column, which x a record sorts by, and which tie record belongs to a
 * note.
 */
#include "editor/chord_placement.h"

#include <vector>

#include "editor/chord_layout.h"
#include "editor/curve_layout.h"
#include "editor/record_resort.h"
#include "editor/score_layout.h"
#include "scoremidi/score_midi_api.h"
#include "store/note_heads.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/staff_frame.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/symbol_cursor.h"

namespace vuvoze {

namespace {

constexpr int kCurveId = 16;
constexpr int kCurvePoints = 22;

// A tie of the staff: its notes (-1 across a system break) and whether it touches the column.
struct TrackedTie {
  uint16_t id = 0;
  int startNote = -1;
  int endNote = -1;
  int startStem = -1;
  int endStem = -1;
  bool below = false;
  bool touches = false;
};

// The records that belong to the chord column before them.
bool IsChordMember(uint32_t tag) {
  return tag == kTagStem || tag == kTagNote || tag == kTagBeam || tag == kTagBeamCont || tag == kTagTuplet ||
         tag == kTagTupletCont || tag == kTagArpeggio || tag == kTagTie || tag == kTagTieEnd;
}

// The tag's top byte is its last character and selects the rule: '-' sorts by the right edge, '^'
// by its begin record's anchor plus a stored distance, and the rest by left edge plus anchor
// offset, the same measure PlaceMovedChord takes for the moved column.
int XOf(StaffBlock* block, int at, const SymbolRecord* r) {
  const char last = char(r->m_dwTag >> 24);
  if (last == '-') return r->m_rcBounds.right;
  if (last == '^') {
    const int begin = FindBeginAnchorX(block, r->m_dwTag, RecU16(r, kCaretGroupIdOffset));
    return begin + RecI16(r, kCaretDistanceOffset);
  }
  (void)at;
  return r->m_rcBounds.left + r->m_nAnchorOffset;
}

// The first record of `tag` among the records that follow the note at `note` before the next
// note, stem or column; -1.
int FindTieAfter(StaffBlock* block, int note, uint32_t tag) {
  int found = -1;
  // The walk goes on only across tie and tie-end records, so a record of another kind ends the
  // search with -1.
  WalkRecords(block, NextRecordOffset(block, note), [&](int at, SymbolRecord* r) {
    if (r->m_dwTag == tag) {
      found = at;
      return false;
    }
    return r->m_dwTag == kTagTie || r->m_dwTag == kTagTieEnd;
  });
  return found;
}

}  // namespace

int PlaceMovedChord(CSymbolCursor& cursor) {
  CStoreContext* context = cursor.m_pContext;
  const SymbolRecord* column = cursor.GetRecord();
  if (!context || cursor.m_nOffset < 0 || !column || !IsColumnTag(column->m_dwTag)) return 0;
  const int row = cursor.m_nRow;
  ScoreHeader* h = context->GetScore();
  CStaffGeometry g;
  if (!FillStaffGeometry(*context, row, &g, nullptr)) return 0;
  int offset = cursor.m_nOffset;
  // The layout hands back the column's offset, which need not equal the one passed in, so the code
  // below works with the returned value.
  offset = LayoutChord(*context, offset, kChordModeKeepBeam, row, 0);
  if (offset < 0) return 0;
  StaffBlock* block = RowStaffBlock(h, row);
  // The column's extent: from its record to the next column.
  auto columnEnd = [&](int from) {
    int end = NextRecordOffset(block, from);
    while (end >= 0) {
      const SymbolRecord* m = RecordAt(block, end);
      if (!m || !IsChordMember(m->m_dwTag)) break;
      end = NextRecordOffset(block, end);
    }
    // When the members run to the end of the records, the block's last record marks the end.
    return end < 0 ? int(block->m_nLastRecord) : end;
  };
  // Ties that touch the moved column are shaped again from note to note.
  {
    std::vector<TrackedTie> ties;
    const int end = columnEnd(offset);
    int lastNote = -1, lastStem = -1;
    WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
      const bool inside = at > offset && at < end;
      if (r->m_dwTag == kTagStem) lastStem = at;
      if (r->m_dwTag == kTagNote) lastNote = at;
      // The length test makes sure that all four points, 16 bytes from byte 22 on, lie inside the
      // record before they are read.
      if (r->m_dwTag == kTagTie && r->m_nLength >= kCurvePoints + 16) {
        TrackedTie t;
        t.id = RecU16(r, kCurveId);
        t.startNote = lastNote;
        t.startStem = lastStem;
        // y grows downward, so a first inner point with a larger y than P0 means that the tie bows
        // below its notes.
        t.below = RecI16(r, kCurvePoints + 2) < RecI16(r, kCurvePoints + 6);
        t.touches = inside;
        ties.push_back(t);
      } else if (r->m_dwTag == kTagTieEnd) {
        TrackedTie* found = nullptr;
        for (TrackedTie& t : ties)
          if (t.id == RecU16(r, kCurveId) && t.endNote < 0) found = &t;
        // An end without a begin on this staff belongs to a tie that came across the system break.
        // It gets an entry of its own whose startNote stays -1.
        if (!found) {
          ties.push_back({});
          found = &ties.back();
          found->id = RecU16(r, kCurveId);
          found->below = r->m_nLength >= kCurvePoints + 16 && RecI16(r, kCurvePoints + 2) < RecI16(r, kCurvePoints + 6);
        }
        found->endNote = lastNote;
        found->endStem = lastStem;
        found->touches |= inside;
      }
      return true;
    });
    for (const TrackedTie& t : ties) {
      if (!t.touches) continue;
      const SymbolRecord* startNote = RecordAt(block, t.startNote);
      const SymbolRecord* endNote = RecordAt(block, t.endNote);
      const SymbolRecord* startStem = RecordAt(block, t.startStem);
      const SymbolRecord* endStem = RecordAt(block, t.endStem);
      // The staff's left and right edges stand in for a missing note, so a tie cut by a system
      // break runs to the edge. If the start is the missing side, its y is taken from the end
      // note.
      Point from{g.m_nLogLeft, 0}, to{g.m_nLogLeft + g.m_nLogWidth, 0};
      if (startNote && startStem) {
        const Point p = CalcNoteHeadPoint(startNote, startStem, g);
        from = {p.x + g.m_nLogLeft, p.y + g.m_nLogTop};
      }
      if (endNote && endStem) {
        const Point p = CalcNoteHeadPoint(endNote, endStem, g);
        to = {p.x + g.m_nLogLeft, p.y + g.m_nLogTop};
        if (!startNote) from.y = to.y;
      }
      // ShapeTie rewrites records in place without changing their size, so the note offsets
      // collected above stay valid from one tie to the next.
      const int begin = startNote ? FindTieAfter(block, t.startNote, kTagTie) : -1;
      const int endRecord = endNote ? FindTieAfter(block, t.endNote, kTagTieEnd) : -1;
      if (ShapeTie(*context, row, begin, endRecord, from.x, from.y, to.x, t.below) < 0) return 0;
    }
  }
  const int moved = offset;
  if (ReshapeSlursOver(*context, row, [moved](int at, const SymbolRecord*) { return at == moved; }) < 0) return 0;
  // The column's place in x order.
  block = RowStaffBlock(h, row);
  column = RecordAt(block, offset);
  if (!column) return 0;
  const int x = column->m_rcBounds.left + column->m_nAnchorOffset;
  const int end = columnEnd(offset);
  int count = 0;
  // Counts the column record together with its members, since MoveRecordBytes takes a number of
  // records.
  for (int at = offset; at >= 0 && at < end; at = NextRecordOffset(block, at)) ++count;
  int target = -1;
  bool passedSmaller = false;
  const SymbolRecord* first = RecordAt(block, 0);
  // The search starts at the second record, so the column is never placed before the staff's first
  // one. Before the column, the first record with a larger x is the target; after it, a target
  // exists only if a smaller x was passed. With columns at 100, 200 and 300, moving the first to
  // 250 passes 200 and stops at 300, while moving it to 120 stops at 200 with no target. Equal x
  // keeps the present order.
  for (int at = first ? first->m_nLength : -1; at >= 0;) {
    const SymbolRecord* r = RecordAt(block, at);
    if (!r || r->m_dwTag == kTagStaffEnd) {
      if (passedSmaller) target = block->m_nLastRecord;
      break;
    }
    if (at == offset) {
      // Steps over the column's own records, which must not be compared with themselves.
      at = end < block->m_nLastRecord ? end : -1;
      if (at < 0 && passedSmaller) target = block->m_nLastRecord;
      continue;
    }
    if (IsChordMember(r->m_dwTag) || char(r->m_dwTag >> 24) == '~') {
      at = NextRecordOffset(block, at);
      continue;
    }
    const int rx = XOf(block, at, r);
    if (at < offset) {
      if (rx > x) {
        target = at;
        break;
      }
    } else if (rx < x) {
      passedSmaller = true;
    } else if (passedSmaller) {
      target = at;
      break;
    } else {
      break;
    }
    at = NextRecordOffset(block, at);
  }
  if (target >= 0 && MoveRecordBytes(*context, row, offset, target, count)) {
    ScoreMidi().UpdateMidiForStaff(h, row, GetStaffIndex(h, row), GetSystemIndex(h, row), GetPageIndex(h, row),
                                   GetPartIndex(h, row), 0);
    // On a move to the right the column's own bytes no longer lie before the target. A column at
    // 400 with its end at 520 and target 900 lands at 900 - 120 = 780.
    offset = target < offset ? target : target - (end - offset);
  }
  cursor.m_nOffset = offset;
  // The slurs touching it go back into x order, each end record first.
  std::vector<uint16_t> ids;
  // Ids are gathered instead of offsets because each resort below can shift records; every begin
  // and end record is then searched for again by its id.
  WalkRecords(RowStaffBlock(h, row), 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagSlur) ids.push_back(RecU16(r, kCurveId));
    return true;
  });
  for (uint16_t id : ids) {
    for (uint32_t tag : {kTagSlurEnd, kTagSlur}) {
      int at = -1;
      WalkRecords(RowStaffBlock(h, row), 0, [&](int o, SymbolRecord* r) {
        if (r->m_dwTag == tag && RecU16(r, kCurveId) == id) {
          at = o;
          return false;
        }
        return true;
      });
      if (at > 0) ResortRecord(*context, row, at, -1, false);
    }
  }
  return 1;
}

}  // namespace vuvoze
