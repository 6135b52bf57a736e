/*
 * Lets the store call the editor's layout code through an interface: most methods of
 * CEditorStoreServices hand their arguments to the free function of the same name. The vuvoze::
 * prefix is needed there, since the bare name would find the member first. Tempo marks, palette
 * marks and tuplet numbers are handled here by changing the records in place. The tie, slur and
 * palette mark methods take no row and work on kEditRow.
 */
#include "editor/store_services.h"

#include "editor/text_layout.h"

#include "editor/beam_layout.h"
#include "editor/chord_layout.h"
#include "editor/curve_layout.h"
#include "editor/palette_symbols.h"
#include "editor/score_editor.h"
#include "editor/signature_layout.h"
#include "editor/symbol_metrics.h"
#include "editor/tie_insertion.h"
#include "store/chord_cursors.h"
#include "store/program_options.h"
#include "store/record_tags.h"
#include "store/staff_frame.h"
#include "store/stem_groups.h"
#include "store/store_context.h"
#include "store/tagged_cursors.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {


namespace {

// A tempo mark is 8 line spaces wide, from 4 spaces above the staff to 1 above it; placed at
// a page x, it starts 4 spaces left of it.
constexpr int kTempoMarkSpaces = 8;
// Both heights are counted upward from the staff top, so the rectangle gets them negated.
constexpr int kTempoMarkTopSpaces = 4;
constexpr int kTempoMarkBottomSpaces = 1;
constexpr int kTempoMarkLeadSpaces = 4;
constexpr int kMarkValueOffset = 16;

}  // namespace

int LayoutTempoMark(CStoreContext& context, int row, int offset, int x, bool staffX) {
  if (offset < 0) return -1;
  CSymbolCursor mark(&context, row, offset);
  if (!mark.GetRecordOf(kTagTempoMark, g_SymbolKinds[SK_TEMPO_MARK].m_nLength)) return -1;
  CStaffGeometry g;
  FillStaffGeometry(context, row, &g, nullptr);
  const int space = g.m_nLogSpacing;
  // The rectangle is relative to the staff, so a page x also loses the staff's left edge. With
  // spacing 10, staff left 100 and page x 300, x becomes 300 - 40 - 100 = 160, and the rectangle
  // runs from 160 to 240 across and from -40 to -10 down.
  if (!staffX) x = x - kTempoMarkLeadSpaces * space - g.m_nLogLeft;
  mark.SetRecordRect({x, -kTempoMarkTopSpaces * space, x + kTempoMarkSpaces * space, -kTempoMarkBottomSpaces * space},
                     0);
  return offset;
}

int FitTaggedSymbol(CStoreContext& context, uint32_t tag, int offset) {
  if (offset < 0) return -1;
  CSymbolCursor mark(&context, kEditRow, offset);
  SymbolRecord* r = mark.GetRecord();
  // The value byte sits at offset 16, so a record needs at least 17 bytes before that byte may be
  // read.
  if (!r || r->m_nLength <= kMarkValueOffset) return -1;
  // The lookup uses the caller's tag, which is not compared with the record's own tag.
  const PaletteSymbol* symbol = FindPaletteSymbol(tag, RecU8(r, kMarkValueOffset));
  if (!symbol) return -1;
  CStaffGeometry g;
  FillStaffGeometry(context, kEditRow, &g, nullptr);
  CSymbolMetrics metrics;
  metrics.Attach(&g);
  const Size size = metrics.GetSize(symbol->symbol);
  SetRecordSize(r, size.cx, size.cy);
  // Integer halving rounds down: a width of 13 gives an anchor of 6.
  r->m_nAnchorOffset = int16_t(size.cx / 2);
  return offset;
}

// Writes both numbers, one byte each, into the tuplet's head record and into the continuations
// found after it that carry the head's id, so that its parts agree. The cursor must stand on the
// head; otherwise nothing is written and the result is 0.
int CTupletCursor::SetDisplay(int count, int inTimeOf) {
  SymbolRecord* head = GetRecordOf(kTag, g_SymbolKinds[SK_TUPLET].m_nLength);
  if (!head) return 0;
  SetRecU8(head, kTupletCountOffset, uint8_t(count));
  SetRecU8(head, kTupletInTimeOfOffset, uint8_t(inTimeOf));
  const uint16_t id = RecU16(head, kGroupRecordIdOffset);
  // FindNext moves the cursor, so its place is kept here and put back after the loop; the caller
  // still stands on the head.
  const int offset = m_nOffset;
  for (int at = FindNext(kTagTupletCont); at >= 0; at = FindNext(kTagTupletCont)) {
    SymbolRecord* r = GetRecord();
    // Continuations that belong to another tuplet are passed over.
    if (RecU16(r, kContinuationIdOffset) != id) continue;
    SetRecU8(r, kTupletContCountOffset, uint8_t(count));
    SetRecU8(r, kTupletContInTimeOfOffset, uint8_t(inTimeOf));
  }
  m_nOffset = offset;
  return 1;
}

int CEditorStoreServices::MeasureTextObject(CStoreContext& context, int row, int offset) {
  return vuvoze::MeasureTextObject(context, row, offset);
}

void CEditorStoreServices::LayoutLyrics(CStoreContext& context, int row) { vuvoze::LayoutLyrics(context, row); }

int CEditorStoreServices::LayoutChord(CStoreContext& context, int column, int mode, int row, int position) {
  return vuvoze::LayoutChord(context, column, mode, row, position);
}

// The interface carries the flag as an int; any nonzero value means that x is already a staff x.
int CEditorStoreServices::LayoutTempoMark(CStoreContext& context, int row, int offset, int x, int flag) {
  return vuvoze::LayoutTempoMark(context, row, offset, x, flag != 0);
}

int CEditorStoreServices::FitTaggedSymbol(CStoreContext& context, uint32_t tag, int offset) {
  return vuvoze::FitTaggedSymbol(context, tag, offset);
}

int CEditorStoreServices::LayoutClef(CStoreContext& context, int offset, int x, int row) {
  return vuvoze::LayoutClef(context, offset, x, row);
}

int CEditorStoreServices::LayoutKeySignature(CStoreContext& context, int offset, int x, int row) {
  return vuvoze::LayoutKeySignature(context, offset, x, row);
}

int CEditorStoreServices::LayoutTimeSignature(CStoreContext& context, int offset, int x, int row) {
  return vuvoze::LayoutTimeSignature(context, offset, x, row);
}

void CEditorStoreServices::LayoutBeamGroup(CStoreContext& context, int stem, int mode, int row) {
  vuvoze::LayoutBeamGroup(context, stem, mode, row);
}

// Of the end point only x is passed on, so to.y has no effect on the shape.
int CEditorStoreServices::ShapeTie(CStoreContext& context, int begin, int end, Point from, Point to, bool below) {
  return vuvoze::ShapeTie(context, kEditRow, begin, end, from.x, from.y, to.x, below);
}

int CEditorStoreServices::ShapeSlur(CStoreContext& context, int begin, int end, const Rect& chords, int side,
                                    const Rect* ends) {
  return vuvoze::ShapeSlur(context, kEditRow, begin, end, chords, side, ends, nullptr);
}

// A negative second hands over a default locator in place of a second note. When ids is given it
// must have room for three values, and they are written whatever the result is.
int CEditorStoreServices::InsertTie(CStoreContext& context, int first, int second, int direction, int* ids) {
  const CNoteLocator from(&context, kEditRow, first);
  const CNoteLocator to = second >= 0 ? CNoteLocator(&context, kEditRow, second) : CNoteLocator();
  TieIds made;
  const int result = vuvoze::InsertTie(context, from, to, direction, &made, false);
  if (ids) {
    ids[0] = made.begin;
    ids[1] = made.end;
    ids[2] = made.endStaff;
  }
  return result;
}

bool CEditorStoreServices::CanSoundInsertedNote(CStoreContext& context) {
  // The option as the score's Playback menu shows it checked, and the edit state of the score's
  // editor (a context that is no editor has none that sounds).
  if (!(RecU16(ScoreDocSettings(context.GetScore()), int(kVezDrawOptions)) & kDrawOptionSoundInsertedNotes))
    return false;
  // The pointer form of dynamic_cast gives null for a context of another type, so the pointer must
  // be tested before the edit state is read.
  const auto* editor = dynamic_cast<const CScoreEditor*>(&context);
  return editor && (editor->m_dwEditState & kEditStateSoundNotes);
}

// The object is built on the first call and lives until the program ends, so callers may keep the
// reference and must not delete it.
IScoreEditorBridge& EditorStoreServices() {
  static CEditorStoreServices services;
  return services;
}

}  // namespace vuvoze
