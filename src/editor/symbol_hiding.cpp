// Hiding symbols as a whole, and the Delete Any mode.

#include "editor/symbol_hiding.h"

#include "editor/palette_symbols.h"
#include "editor/score_editor.h"
#include "scoremidi/score_midi_api.h"
#include "store/arpeggios.h"
#include "store/chord_cursors.h"
#include "store/chord_editing.h"
#include "store/line_groups.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/symbol_groups.h"
#include "store/text_pool.h"
#include "store/undo_history.h"

namespace vuvoze {

namespace {

constexpr int kPairId = 16;  // both ends of a tie, slur, hairpin or trill
// Undo scopes of the Delete Any mode.

// The begin tag of a spanner pair whose end record carries `tag`; 0 for other tags.
uint32_t PairBeginOfEnd(uint32_t tag) {
  if (tag == kTagTieEnd) return kTagTie;
  if (tag == kTagSlurEnd) return kTagSlur;
  if (tag == kTagDynamicLineEnd) return kTagDynamicLine;
  if (tag == kTagTrillEnd) return kTagTrill;
  return 0;
}
// These are the same four tags that PairBeginOfEnd returns; a new kind of pair has to be added to
// both, or hiding would work from one of its ends only.
bool IsPairBegin(uint32_t tag) {
  return tag == kTagTie || tag == kTagSlur || tag == kTagDynamicLine || tag == kTagTrill;
}

// The last stem at or before offset (a note's stem); -1.
int StemOf(StaffBlock* block, int offset) {
  // A column record clears the stem found so far, so a note is not given a stem of the chord
  // before it. With a column at 40, a stem at 60 and a note at 80, the note gets 60; a note at 120
  // after a new column at 100 with no stem between gets -1.
  int stem = -1;
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    if (at > offset) return false;
    if (r->m_dwTag == kTagStem) stem = at;
    if (IsColumnTag(r->m_dwTag)) stem = -1;
    return true;
  });
  return stem;
}

// Resolves a toggle against the record's own hidden bit.
int Resolve(int mode, const SymbolRecord* r) {
  // Showing and hiding pass through unchanged. Turning a toggle into one of them up front lets
  // several records be set to the same state, where separate toggles could leave parts that
  // differed before still different.
  if (mode != kToggleHidden) return mode;
  return (r->m_bFlags & kRecordHidden) ? kShowSymbol : kHideSymbol;
}

}  // namespace

// Picks the group the record belongs to by its tag and sets the hidden bit through that group's
// own class; a tag that matches no group falls through to the single record at the end. The modes
// are those of HiddenMode.
int SetSymbolHidden(CScoreContext& context, int row, int offset, int mode) {
  StaffBlock* block = context.GetStaffBlock(row);
  if (!block || offset == -1) return -1;
  SymbolRecord* r = RecordAt(block, offset);
  if (!r) return -1;
  const uint32_t tag = r->m_dwTag;
  if (g_LineTable.FindTag(tag, -1) >= 0) {
    CLineGroup(tag, &context, row, offset).SetHidden(mode);
    return -1;
  }
  if (tag == kTagStem || tag == kTagNote) {
    // Pointing at a note acts on its stem, and so on all the notes of that stem, not on the one
    // head.
    const int stem = tag == kTagStem ? offset : StemOf(block, offset);
    SymbolRecord* s = RecordAt(block, stem);
    if (!s) return -1;
    if (RecU8(s, kStemFlagsOffset) & kStemBeamed) {
      // The stem that was pointed at decides a toggle for the whole beam, before any bit changes.
      const int resolved = Resolve(mode, s);
      CBeamGroup group(&context, row, stem, kTagBeam);
      // A stem marked as beamed for which no group is found is handled like a single stem.
      if (group.GetCount() > 0) {
        group.SetStemsHidden(resolved);
        group.SetHidden(resolved);
      } else {
        CStemCursor(&context, row, stem).SetHiddenWithNotes(resolved);
      }
    } else {
      CStemCursor(&context, row, stem).SetHiddenWithNotes(mode);
    }
    return -1;
  }
  if (const uint32_t begin = PairBeginOfEnd(tag)) {
    // The end of a pair stands for its begin record with the same id.
    int found = -1;
    const uint16_t id = RecU16(r, kPairId);
    WalkRecords(block, 0, [&](int at, SymbolRecord* x) {
      // The begin record is looked for before the end record only; if an id occurs more than once,
      // the nearest one before the end wins.
      if (at >= offset) return false;
      if (x->m_dwTag == begin && RecU16(x, kPairId) == id) found = at;
      return true;
    });
    // Without a begin record the end is treated as a plain record, and its previous hidden bit is
    // returned.
    if (found < 0) return CSymbolCursor(&context, row, offset).SetHidden(mode);
    CSymbolPair(&context, row, found, begin).SetHidden(mode);
    return -1;
  }
  if (IsPairBegin(tag)) {
    CSymbolPair pair(&context, row, offset, tag);
    pair.FindPartner();
    pair.SetHidden(mode);
    return -1;
  }
  if (tag == kTagPedalLine) {
    CPedalGroup(&context, row, offset).SetHidden(mode);
    return -1;
  }
  if (IsColumnTag(tag)) {
    // The mode is settled once from the column's own bit. SetHidden may change that bit, so
    // deciding again for the stems could give the opposite state.
    const int resolved = Resolve(mode, r);
    CVrteCursor column(&context, row, offset);
    column.SetHidden(resolved);
    column.SetStemsHidden(resolved);
    return -1;
  }
  if (tag == kTagTuplet || tag == kTagBeam) {
    CBeamGroup(&context, row, offset, tag).SetHidden(mode);
    return -1;
  }
  return CSymbolCursor(&context, row, offset).SetHidden(mode);
}

// Deletes the first symbol whose rectangle holds the page point and tells the caller how much
// changed. The result stays kToolNothing until a deletion succeeds, and the same value tells
// EndUndo whether the step changed anything.
int CScoreEditor::DeleteAnyAtPoint(int x, int y) {
  ScoreHeader* h = GetScore();
  StaffBlock* block = GetStaffBlock(kEditRow);
  if (!block) return kToolNothing;
  // Record rectangles are relative to the staff, so the staff's corner is taken off the point.
  // With the staff at (100, 200), the page point (130, 210) is tested as (30, 10).
  const int sx = x - block->m_rcStaff.left, sy = y - block->m_rcStaff.top;
  // The first record (after the staff-begin record) whose rectangle holds the point.
  int offset = -1;
  const SymbolRecord* first = RecordAt(block, 0);
  WalkRecords(block, first ? first->m_nLength : 0, [&](int at, SymbolRecord* r) {
    if (IsContinuationTag(r->m_dwTag) || r->m_dwTag == kTagStaffEnd) return true;
    const Rect16 b = r->m_rcBounds;
    // All four edges count as inside, but a rectangle without width is passed over even when the
    // point lies on it.
    if (sx >= b.left && sx <= b.right && sy >= b.top && sy <= b.bottom && b.right > b.left) {
      offset = at;
      return false;
    }
    return true;
  });
  if (offset < 0) return kToolNothing;
  const SymbolRecord* r = RecordAt(block, offset);
  // The tag is copied out because the branches below delete records, after which r may no longer
  // point at this one.
  const uint32_t tag = r->m_dwTag;
  int result = kToolNothing;
  auto updateMidi = [&](int at) { ScoreMidi().UpdateMidiAtCursor(h, kEditRow, -at); };
  if (g_LineTable.FindTag(tag, -1) >= 0 || tag == kTagPedalLine) {
    // The undo step opens before the first change, and each branch that opens one also closes it,
    // even when nothing was deleted.
    BeginUndo(kScopeStaff);
    bool deleted;
    if (tag == kTagPedalLine) {
      CPedalGroup group(this, kEditRow, offset);
      deleted = group.GetCount() > 0 && group.DeleteAll();
    } else {
      CLineGroup group(tag, this, kEditRow, offset);
      deleted = group.GetCount() > 0 && group.DeleteAll();
    }
    if (deleted) {
      updateMidi(offset);
      result = kToolChangedStaff;
    }
    EndUndo(result != kToolNothing);
  } else if (g_MarkTable.FindTag(tag, -1) >= 0 || tag == kTagGuitarChord) {
    BeginUndo(kScopeStaff);
    if (CSymbolCursor(this, kEditRow, offset).Delete()) {
      updateMidi(offset);
      result = kToolChangedStaff;
    }
    EndUndo(result != kToolNothing);
  } else if (tag == kTagArpeggio) {
    CArpgCursor arpeggio(this, kEditRow, offset);
    // This is worked out before BeginUndo, which needs the scope, and before the record is
    // deleted. First staff 0 and last staff 1 give a system-wide step and result; equal staves, or
    // a record too short to hold the last staff, keep both to one staff.
    const bool spans = r->m_nLength > kArpeggioLastStaffOffset &&
                       RecU8(r, kArpeggioFirstStaffOffset) != RecU8(r, kArpeggioLastStaffOffset);
    BeginUndo(spans ? kScopeSystem : kScopeStaff);
    if (arpeggio.DeleteWithPartner()) result = spans ? kToolChangedSystem : kToolChangedStaff;
    EndUndo(result != kToolNothing);
  } else if (tag == kTagText) {
    BeginUndo(kScopeStaff);
    if (CTextCursor(this, kEditRow, offset).DeleteText()) {
      updateMidi(offset);
      result = kToolChangedStaff;
    }
    EndUndo(result != kToolNothing);
  } else {
    // Notes, rests, chords, signatures, barlines, ties, slurs and the rest go with their
    // dependants in the undo step their kind needs.
    if (DeleteSymbolAt(*this, {x, y}) >= 0) result = kToolChangedAll;
  }
  return result;
}

}  // namespace vuvoze
