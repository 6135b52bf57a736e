/*
 * Turns a click on the edited row into a layout call picked by the tag of the record hit.
 * RelayoutAtPoint resolves the page point to a record offset, plus a chord column when a note head
 * is there. It then either flips the hidden bit or hands both to RelayoutRecord, which finds the
 * column itself when given -1.
 */
#include "editor/layout_dispatch.h"

#include "editor/barline_layout.h"
#include "editor/chord_layout.h"
#include "editor/mark_layout.h"
#include "editor/palette_state.h"
#include "editor/signature_layout.h"
#include "editor/tuplet_layout.h"
#include "platform/core/ui.h"
#include "scorecontext/score_context.h"
#include "store/chord_cursors.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/staff_frame.h"
#include "store/staff_scanners.h"
#include "store/symbol_cursor.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

// A chord's layout is one undo step of this scope (the staff's records).
constexpr int kChordUndoScope = 512;

}  // namespace

int RelayoutRecord(CScoreContext& context, int offset, int column) {
  context.GetScore();
  const SymbolRecord* r = offset >= 0 ? CSymbolCursor(&context, kEditRow, offset).GetRecord() : nullptr;
  if (!r) return kRelayoutNothing;
  // Tag and left edge are copied out first, so the record pointer is not used again once a layout
  // has run.
  const uint32_t tag = r->m_dwTag;
  const int left = r->m_rcBounds.left;
  if (tag == kTagStem || tag == kTagNote) {
    // A stem or note belongs to the last chord before its offset; if there is none, this returns
    // before an undo step is opened.
    if (column < 0) column = CStaffScanner(&context, kEditRow).LastChordBefore(offset);
    if (column < 0) return kRelayoutNothing;
  } else if (IsColumnTag(tag)) {
    column = offset;
  } else {
    column = -1;
  }
  if (column >= 0) {
    context.BeginUndo(kChordUndoScope);
    const bool done = LayoutChord(context, column, kChordModeAuto, kEditRow, 0) >= 0;
    context.EndUndo(done);
    return kRelayoutDone;
  }
  if (tag == kTagClef) {
    LayoutClef(context, offset, left, kEditRow);
  } else if (tag == kTagTimeSig) {
    LayoutTimeSignature(context, offset, left, kEditRow);
  } else if (tag == kTagKeySig) {
    LayoutKeySignature(context, offset, left, kEditRow);
  } else if (tag == kTagRepeatMark) {
    LayoutRepeatMark(context, kEditRow, offset);
  } else if (tag == kTagTempoWord) {
    LayoutTempoWord(context, kEditRow, offset);
  } else if (tag == kTagDynamic) {
    LayoutDynamic(context, kEditRow, offset);
  } else if (tag == kTagBarline) {
    LayoutBarline(context, offset);
  } else if (tag == kTagArpeggio) {
    LayoutArpeggio(context, kEditRow, offset);
  } else if (tag == kTagTuplet) {
    LayoutTuplet(context, offset, kEditRow);
    LayoutRowTuplets(context, kEditRow);
  } else {
    return kRelayoutNothing;
  }
  return kRelayoutDone;
}

int RelayoutAtPoint(CScoreContext& context, Point page, unsigned buttons) {
  ScoreHeader* h = context.GetScore();
  CStaffGeometry g;
  if (!FillStaffGeometry(context, kEditRow, &g, nullptr)) return kRelayoutNothing;
  // The record search works from the staff's own origin: page x 500 with m_nLogLeft 120 becomes
  // 380.
  const Point16 staff{int16_t(page.x - g.m_nLogLeft), int16_t(page.y - g.m_nLogTop)};
  if (!FindRecordAtPoint(h, kEditRow, staff)) return kRelayoutNothing;
  int offset = GetRecordOffset(h, kEditRow);
  int column = -1;
  // A note head under the point stands for its chord, and becomes row 0's current note.
  CStemCursor stems(&context, kEditRow, offset);
  // This search takes page coordinates, unlike the one above.
  if (const int note = stems.FindNoteAt(page.x, page.y); note >= 0) {
    offset = note;
    column = GetColumnOffset(h, kEditRow);
  }
  // Tested only after both searches, so they run even without the left button, but no record is
  // altered.
  if (!(buttons & kMouseLeft)) return kRelayoutNoButton;
  if (g_PaletteState.Get().GetMode() & kModeHiddenSymbols) {
    // Toggling means a second click shows the record again; on a note head it affects that note,
    // not its chord.
    CSymbolCursor(&context, kEditRow, offset).GetRecord()->m_bFlags ^= kRecordHidden;
    return kRelayoutDone;
  }
  return RelayoutRecord(context, offset, column);
}

}  // namespace vuvoze
