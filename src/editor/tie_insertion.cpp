/*
 * Ties two notes by setting tie bits in both, inserting a record after each, giving the pair a
 * common id, then shaping the curve and updating the MIDI. InsertTie picks the partner, first on
 * the same staff and then in the next system, and hands over to TieWithinSystem or TieAcrossBreak.
 * Both edit through row 0; the walk row holds the next system's staff, where row 0 follows for the
 * second half. An inserted record moves what lies behind it by 42 bytes, so offsets taken earlier
 * need correcting. Deletion goes from a note through its tie record to the id.
 */
#include "editor/tie_insertion.h"

#include <set>

#include "editor/curve_layout.h"
#include "scorecontext/score_context.h"
#include "scoremidi/score_midi_api.h"
#include "store/chord_editing.h"
#include "store/chord_insertion.h"
#include "store/record_stream.h"
#include "store/row_guards.h"
#include "store/staff_frame.h"
#include "store/store_rows.h"
#include "store/symbol_cursor.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

constexpr int kTieBytes = 42;
constexpr int kTieIdByte = 16;
constexpr int kTieFlagsByte = 18;
constexpr uint8_t kTieAcrossBreak = 0x01;
constexpr int kTieVoiceByte = 20;
// A note's tie nibbles (byte 11).
constexpr uint8_t kStartBelow = 0xC0, kStartAbove = 0x80, kBreakStartBelow = 0x90, kBreakStartAbove = 0xA0;
// Each end value is its start value shifted down four bits (0x90 and 0x09), so one byte can hold
// both ties: 0xCC is a note with a tie below on either side.
constexpr uint8_t kEndBelow = 0x0C, kEndAbove = 0x08, kBreakEndBelow = 0x09, kBreakEndAbove = 0x0A;
// A tie's records follow their note within this many bytes (the note and one other tie record).
constexpr int kTieReach = 60;
// Together with one 42-byte tie record this gives the 60 of kTieReach.
constexpr int kNoteBytes = 18;
constexpr int kMaxPartnerSteps = 32;
// Notes below the middle line (step 132) take their ties the other way in the automatic mode.
constexpr int kMiddleLineStep = 132;

ScoreHeader* Header(CStoreContext& context) { return context.GetScore(); }

// A negative offset, as a locator without a stem or note gives, yields null, so callers test the
// record alone.
SymbolRecord* RecordAt(CStoreContext& context, int row, int offset) {
  return offset >= 0 ? CSymbolCursor(&context, row, offset).GetRecord() : nullptr;
}

// Replaces one half of the tie byte and keeps the other: 0x0C with a high value of 0xC0 becomes
// 0xCC. `value` must already sit in the chosen half; 0 clears it. A record that is not a note is
// left alone.
void SetTieNibble(CStoreContext& context, int row, int note, bool high, uint8_t value) {
  SymbolRecord* n = RecordAt(context, row, note);
  if (!n || n->m_dwTag != kTagNote) return;
  const uint8_t ties = RecU8(n, kNoteTiesOffset);
  SetRecU8(n, kNoteTiesOffset, high ? uint8_t((ties & 0x0F) | value) : uint8_t((ties & 0xF0) | value));
}

// DeleteRecordBytes takes no offset but works where the row stands, so the seek has to succeed
// first.
bool DeleteRecordAt(CStoreContext& context, int row, int offset, int length) {
  ScoreHeader* h = Header(context);
  return SeekRecord(h, row, offset) >= 0 && DeleteRecordBytes(h, row, length);
}

// The tie ids used on the row's staff.
void CollectTieIds(CStoreContext& context, int row, std::set<int>* ids) {
  CSymbolCursor walk(&context, row, -1);
  for (int at = walk.Next(); at >= 0; at = walk.Next()) {
    const SymbolRecord* r = walk.GetRecord();
    if (!r || r->m_dwTag == kTagStaffEnd) break;
    // Both tags count, because a tie across a break has only one of its records on each staff. The
    // length test keeps the id read inside the record.
    if ((r->m_dwTag == kTagTie || r->m_dwTag == kTagTieEnd) && r->m_nLength >= kTieBytes)
      ids->insert(RecU16(r, kTieIdByte));
  }
}

// The smallest id from 1 on that no tie of the given ids uses: deleting one tie by its id can
// never take another with it.
uint16_t FreshTieId(const std::set<int>& used) {
  // With 1, 2 and 4 in use the loop stops at 3.
  int id = 1;
  while (used.count(id)) ++id;
  return uint16_t(id);
}

void MarkTie(SymbolRecord* r, uint16_t id, int voice, bool acrossBreak) {
  SetRecU16(r, kTieIdByte, id);
  SetRecU16(r, kTieVoiceByte, uint16_t(voice));
  // The flag is added with OR so that the other bits of the byte survive.
  if (acrossBreak) SetRecU8(r, kTieFlagsByte, uint8_t(RecU8(r, kTieFlagsByte) | kTieAcrossBreak));
}

// Inserts a tie record of `kind` after the note at `note` (on row 0) and its tie records; its
// offset, -1 when it could not be made or did not land after the note.
int InsertTieRecord(CStoreContext& context, int note, int kind, int reach) {
  const int at = InsertAfterNote(Header(context), note, kTieBytes, kind);
  if (at < 0) return -1;
  // For a note at 100 and a reach of 18, a record landing before 118 does not follow the note, so
  // it is taken out again.
  if (at < note + reach) {
    DeleteRecordAt(context, kEditRow, at, kTieBytes);
    return -1;
  }
  return at;
}

// Searches the chord columns from the locator's current note on (the column of `first`
// passed by when `skipOwn`) for the note to tie to.
bool SearchPartner(const CNoteLocator& first, CNoteLocator* out, bool sameVoice, bool skipOwn, bool found) {
  // Barlines passed since the first note: the partner lies in its measure or the next.
  int bar = first.m_nBar, barsPassed = 0;
  // Counts changes of bar, not notes: starting in bar 4, notes of bar 5 are still searched, and
  // the next change of bar ends the search.
  auto passBars = [&] {
    if (out->m_nBar != bar) {
      bar = out->m_nBar;
      ++barsPassed;
    }
    return barsPassed <= 1;
  };
  for (int steps = 0; found && steps < kMaxPartnerSteps;) {
    if (skipOwn && !passBars()) return false;
    // Passes the other notes of the first note's own chord and, with `sameVoice`, those of other
    // voices. These count as steps too, so the limit holds for them.
    if ((skipOwn && out->m_nColumn == first.m_nColumn) || (sameVoice && out->m_nVoice != first.m_nVoice)) {
      found = out->FindNextNote();
      ++steps;
      continue;
    }
    // The column's notes of the same step: one of the first note's voice wins at once,
    // otherwise the last of them.
    const int column = out->m_nColumn;
    // Kept now because the loop below moves `out` on to the next column, where the outer loop then
    // resumes.
    const int firstVoice = out->m_nVoice;
    CNoteLocator candidate;
    bool any = false;
    while (found && out->m_nColumn == column && steps < kMaxPartnerSteps) {
      if (out->m_nNote >= 0 && out->m_nPosition == first.m_nPosition &&
          (!sameVoice || out->m_nVoice == first.m_nVoice)) {
        if (out->m_nVoice == first.m_nVoice) return true;
        // If the first note is in voice 1 and voices 2 and 3 both hold its pitch here, the later
        // of the two replaces the earlier.
        candidate = *out;
        any = true;
      }
      found = out->FindNextNote();
      ++steps;
    }
    if (any) {
      *out = candidate;
      return true;
    }
    // The first note's voice opens this column without the pitch, so it has moved on and no tie
    // may jump over it. A column opened by another voice lets the search continue.
    if (firstVoice == first.m_nVoice) return false;
  }
  return false;
}

// Where the second half of a tie across a break starts: after the clef, key and time
// signature that open the staff before the end record, a line space on (page x).
int SecondHalfStart(CStoreContext& context, int end) {
  CStaffGeometry g;
  FillStaffGeometry(context, kEditRow, &g, nullptr);
  int x = g.m_nLogLeft;
  CSymbolCursor walk(&context, kEditRow, 0);
  int at = walk.Next();
  for (const uint32_t tag : {kTagClef, kTagKeySig, kTagTimeSig}) {
    const SymbolRecord* r = walk.GetRecord();
    // A missing signature is skipped without advancing the walk, so the same record is tried
    // against the next tag. A staff with a clef and a time signature but no key still passes both.
    if (at < 0 || at >= end || !r || r->m_dwTag != tag) continue;
    x = r->m_rcBounds.right + g.m_nLogSpacing + g.m_nLogLeft;
    at = walk.Next();
  }
  return x;
}

int TieWithinSystem(CStoreContext& context, const CNoteLocator& first, const CNoteLocator& second, bool below,
                    TieIds* ids) {
  ScoreHeader* h = Header(context);
  SetTieNibble(context, kEditRow, first.m_nNote, true, below ? kStartBelow : kStartAbove);
  SetTieNibble(context, kEditRow, second.m_nNote, false, below ? kEndBelow : kEndAbove);
  auto undoNibbles = [&](int secondNote) {
    SetTieNibble(context, kEditRow, first.m_nNote, true, 0);
    SetTieNibble(context, kEditRow, secondNote, false, 0);
  };
  // Gathered before the insertion, so the new record's own id bytes cannot count as used.
  std::set<int> used;
  CollectTieIds(context, kEditRow, &used);
  const int begin = InsertTieRecord(context, first.m_nNote, SK_TIE, kNoteBytes);
  if (begin < 0) {
    undoNibbles(second.m_nNote);
    return 0;
  }
  // With notes at 100 and 300, the begin record pushes the second note to 342. A second note lying
  // before the first keeps its offset.
  const int secondNote = second.m_nNote > first.m_nNote ? second.m_nNote + kTieBytes : second.m_nNote;
  int end = InsertTieRecord(context, secondNote, SK_TIE_END, kNoteBytes);
  if (end < 0) {
    DeleteRecordAt(context, kEditRow, begin, kTieBytes);
    // Deleting the begin record moves the second note back, in the example from 342 to 300, before
    // its nibble is cleared.
    undoNibbles(secondNote > begin ? secondNote - kTieBytes : secondNote);
    return 0;
  }
  // An end record inserted ahead of the begin record has pushed that one on by 42 bytes.
  int beginAt = end < begin ? begin + kTieBytes : begin;
  const uint16_t id = FreshTieId(used);
  MarkTie(RecordAt(context, kEditRow, beginAt), id, first.m_nVoice, false);
  MarkTie(RecordAt(context, kEditRow, end), id, first.m_nVoice, false);
  if (ShapeTie(context, kEditRow, beginAt, end, first.m_nX, first.m_nY, second.m_nX, below) < 0) return 0;
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, beginAt);
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, end);
  ids->begin = beginAt;
  ids->end = end;
  return 1;
}

int TieAcrossBreak(CStoreContext& context, const CNoteLocator& first, const CNoteLocator& partner, bool below,
                   TieIds* ids) {
  ScoreHeader* h = Header(context);
  // Copied by value, since row 0 leaves this staff below and a failure must bring it back to
  // remove the first half.
  const StoreCursor home = h->m_aRow[kEditRow];
  // The id is fresh on both staves the tie lies on.
  std::set<int> used;
  CollectTieIds(context, kEditRow, &used);
  CollectTieIds(context, kWalkRow, &used);
  const uint16_t id = FreshTieId(used);
  SetTieNibble(context, kEditRow, first.m_nNote, true, below ? kBreakStartBelow : kBreakStartAbove);
  const int begin = InsertTieRecord(context, first.m_nNote, SK_TIE, kNoteBytes);
  if (begin < 0) {
    SetTieNibble(context, kEditRow, first.m_nNote, true, 0);
    return 0;
  }
  MarkTie(RecordAt(context, kEditRow, begin), id, first.m_nVoice, true);
  CStaffGeometry g;
  FillStaffGeometry(context, kEditRow, &g, nullptr);
  // The first half has no end record here, hence -1, and runs to the right edge of the staff.
  ShapeTie(context, kEditRow, begin, -1, first.m_nX, first.m_nY, g.m_nLogLeft + g.m_nLogWidth, below);
  // Done while row 0 still stands on the first staff; `begin` means nothing on the partner's.
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, begin);

  // Row 0 goes to the partner's staff, where row 3 found it.
  const StoreCursor there = h->m_aRow[kWalkRow];
  int end = -1;
  if (GoToRowPosition(h, kEditRow, &there)) {
    SetTieNibble(context, kEditRow, partner.m_nNote, false, below ? kBreakEndBelow : kBreakEndAbove);
    end = InsertTieRecord(context, partner.m_nNote, SK_TIE_END, kNoteBytes);
    if (end >= 0) {
      MarkTie(RecordAt(context, kEditRow, end), id, first.m_nVoice, true);
      if (ShapeTie(context, kEditRow, -1, end, SecondHalfStart(context, end), partner.m_nY, partner.m_nX, below) < 0) {
        DeleteRecordAt(context, kEditRow, end, kTieBytes);
        end = -1;
      }
    }
    if (end < 0) SetTieNibble(context, kEditRow, partner.m_nNote, false, 0);
  }
  // Undoes the first half after any failure on the partner's staff. Row 0 must return home first,
  // because `begin` and the first note are offsets there.
  if (end < 0) {
    GoToRowPosition(h, kEditRow, &home);
    DeleteRecordAt(context, kEditRow, begin, kTieBytes);
    SetTieNibble(context, kEditRow, first.m_nNote, true, 0);
    return 0;
  }
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, end);
  ids->begin = begin;
  ids->end = end;
  // `end` is an offset on another staff than `begin`, so the caller needs the staff index with it.
  ids->endStaff = GetStaffIndex(h, kEditRow);
  return 1;
}

}  // namespace

bool FindTiePartner(const CNoteLocator& first, CNoteLocator* out, bool sameVoice) {
  *out = first;
  if (first.m_nNote < 0) return false;
  // The step to the next note is made before the search starts; `skipOwn` then passes what remains
  // of the chord.
  return SearchPartner(first, out, sameVoice, true, out->FindNextNote());
}

bool FindTiePartnerNextSystem(CStoreContext& context, const CNoteLocator& first, CNoteLocator* out, bool sameVoice) {
  ScoreHeader* h = Header(context);
  if (first.m_nNote < 0) return false;
  uint32_t next = 0;
  if (context.GetNextSystemStaff(context.GetRowPosition(first.m_nRow), &next, true, -1) != 1) return false;
  // The walk row starts again from the header and descends part, page, system and staff; a level
  // that cannot be reached means no partner.
  LeaveToHeader(h, kWalkRow);
  if (!GoToPart(h, kWalkRow, ScorePosPart(next) & int(kScorePosPartMask)) ||
      !GoToPage(h, kWalkRow, ScorePosPage(next)) || !GoToSystem(h, kWalkRow, ScorePosSystem(next)) ||
      !GoToStaff(h, kWalkRow, ScorePosStaff(next)))
    return false;
  CNoteLocator at(&context, kWalkRow, 0);
  *out = at;
  // Nothing is skipped here: the first column of the new staff is itself a candidate, and its
  // column and bar numbers are not compared with those of the first note.
  return SearchPartner(first, out, sameVoice, false, at.m_nStem >= 0);
}

int InsertTie(CStoreContext& context, const CNoteLocator& first, const CNoteLocator& second, int direction, TieIds* ids,
              bool automatic) {
  ScoreHeader* h = Header(context);
  TieIds unused;
  if (!ids) ids = &unused;
  *ids = {};
  const SymbolRecord* stem = RecordAt(context, kEditRow, first.m_nStem);
  const SymbolRecord* note = RecordAt(context, kEditRow, first.m_nNote);
  if (!stem || stem->m_dwTag != kTagStem || !note || note->m_dwTag != kTagNote) return 0;
  CRecordPosition keep(&context, kEditRow, true);
  CRowPosition keepWalk(&context, kWalkRow, true);
  // Above 0x0F means that the high nibble is set: 0x0C, a tie merely ending here, does not count,
  // while 0xC0 does.
  const bool tiedAlready = RecU8(note, kNoteTiesOffset) > 0x0F;
  const bool low = first.m_nPosition < kMiddleLineStep;

  CNoteLocator partner;
  if (second.m_nNote >= 0 || FindTiePartner(first, &partner, false)) {
    if (tiedAlready) return 1;
    // A low note with `direction` 1 bends below and a high one above; a negative `direction` swaps
    // the two.
    const bool below = automatic ? (direction < 0) != low : direction >= 0;
    return TieWithinSystem(context, first, second.m_nNote >= 0 ? second : partner, below, ids);
  }
  if (FindTiePartnerNextSystem(context, first, &partner, false)) {
    if (tiedAlready) return 1;
    const bool below = automatic ? low : direction >= 0;
    return TieAcrossBreak(context, first, partner, below, ids);
  }
  (void)h;
  return 0;
}

int FindTieRecord(CStoreContext& context, int row, int note, bool begin) {
  const SymbolRecord* n = RecordAt(context, row, note);
  if (!n || n->m_dwTag != kTagNote) return -1;
  const uint32_t tag = begin ? kTagTie : kTagTieEnd;
  // Tie records must follow the note without a gap. For an 18-byte note at 100 the offsets tried
  // are 118 and, after one 42-byte record, 160, which is why the limit is inclusive.
  for (int at = note + n->m_nLength; at <= note + kTieReach;) {
    const SymbolRecord* r = RecordAt(context, row, at);
    // Refusing a length of zero or less also keeps the loop from standing still.
    if (!r || (r->m_dwTag != kTagTie && r->m_dwTag != kTagTieEnd) || r->m_nLength <= 0) return -1;
    if (r->m_dwTag == tag) return at;
    at += r->m_nLength;
  }
  return -1;
}

int DeleteTieAtNote(CStoreContext& context, int note) {
  const SymbolRecord* n = RecordAt(context, kEditRow, note);
  if (!n || n->m_dwTag != kTagNote) return 0;
  const uint8_t ties = RecU8(n, kNoteTiesOffset);
  int record = -1;
  if (ties & 0xF0) record = FindTieRecord(context, kEditRow, note, true);
  // The tie ending here is tried only when no begin record was found, so a note tied on both sides
  // loses its forward tie first; the multiple-tie tool calls again for the other.
  if (record < 0 && (ties & 0x0F)) record = FindTieRecord(context, kEditRow, note, false);
  if (record < 0) return 0;
  return DeleteTie(Header(context), RecU16(RecordAt(context, kEditRow, record), kTieIdByte));
}

}  // namespace vuvoze
