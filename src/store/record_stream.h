#pragma once
// Walking and changing the record stream of a row's current staff.
//
// Index
//   GetRecordArea, GetCurrentRecord, FirstRecord, NextRecord, NextTopRecord   walking
//   StepRecord, SeekRecord, NextTopRecordOffset, PreviousTopRecord, PreviousRecord
//   SnapToRecordStart, FindColumnOfStem                                        offsets
//   SetChordPosition, GetRecordOffset, GetColumnOffset, GetStemOffset, GetNoteOffset
//   InsertRecordSpace, DeleteRecordBytes, InsertKindRecord                     changing
//
// All functions take a header and a row at staff depth; below it they return null or -1.
// Offsets are byte offsets in the record stream. Walks step by length bytes and skip bytes
// that hold no known tag until one does; the staff-end record has no successor.
//
// Changing the stream moves the records after the change. Offsets kept elsewhere (other
// rows' slots, saved positions, group links) that lie behind the change become stale; the
// operation that changes the stream corrects the ones it knows about.

#include <cstdint>

#include "store/score_blocks.h"

namespace vuvoze {

// The staff's record stream (staff block + 44).
uint8_t* GetRecordArea(ScoreHeader* h, int row);
// The row's current record; null when no staff is entered.
SymbolRecord* GetCurrentRecord(ScoreHeader* h, int row);
// Puts the row on the staff-begin record (all slot offsets 0) and returns it.
SymbolRecord* FirstRecord(ScoreHeader* h, int row);
// Steps to the next record (previous := current); the new record, or null at the staff-end
// record or when no record follows.
SymbolRecord* NextRecord(ScoreHeader* h, int row);
// Steps over the current top-level record (a whole chord for a column); the new record is
// current and current top-level, the previous top-level is the one left, stem and note 0.
SymbolRecord* NextTopRecord(ScoreHeader* h, int row);
// NextRecord as an offset; at the end, or when the current record's tag is unknown, the row
// goes back to the first record and -1 is returned.
int StepRecord(ScoreHeader* h, int row);
// Puts the row on the record at offset (current := previous := offset) when a known tag
// stands there; otherwise FirstRecord and -1.
int SeekRecord(ScoreHeader* h, int row, int offset);
// NextTopRecord as an offset; -1 at the end.
int NextTopRecordOffset(ScoreHeader* h, int row);
// Back to the top-level record before the current top-level record (walking from the
// start); null at the first record.
SymbolRecord* PreviousTopRecord(ScoreHeader* h, int row);
// Back to the record before the current record; null at the first record or when the
// current offset is not the start of a record.
SymbolRecord* PreviousRecord(ScoreHeader* h, int row);
// The nearest offset at which a known tag stands, searching offset + i, then offset - i for
// i = 0, 1, ...; 0 when none; the offset itself when it is negative or at or beyond the
// stream's end.
int SnapToRecordStart(ScoreHeader* h, int row, int offset);
// For a "stem" at offset: the nearest "vrte" at or before it (going back byte by byte);
// -1 when none or when no stem stands at offset.
int FindColumnOfStem(ScoreHeader* h, int row, int offset);

// Moves the row to column and sets the slot's column, stem and note offsets where records of
// the right kind stand there: the column offset when all three are right; 0 when one is
// wrong (a wrong column clears all three, a wrong stem clears stem and note, a wrong note
// clears the note); -1 when the row is on no staff.
int SetChordPosition(ScoreHeader* h, int row, int column, int stem, int note);
int GetRecordOffset(ScoreHeader* h, int row);
// The slot's column / stem / note offset when a record of that kind stands there, else -1.
int GetColumnOffset(ScoreHeader* h, int row);
int GetStemOffset(ScoreHeader* h, int row);
int GetNoteOffset(ScoreHeader* h, int row);

// Opens n zero bytes at the row's current record and returns their address. A block with
// fewer than kStaffBlockMinFree free bytes grows first. Refused (null, nothing changed) when
// n is negative, when the current record lies before the end of the staff-begin record or
// after the staff-end record, or when n is more than the free bytes after the growth rule.
uint8_t* InsertRecordSpace(ScoreHeader* h, int row, int n);
// Removes n bytes at the row's current record (its offset is kept) and returns the record
// now there. Refused (null) when n <= 0, when the current record lies inside the staff-begin
// record, or when the bytes would reach into the staff-end record.
SymbolRecord* DeleteRecordBytes(ScoreHeader* h, int row, int n);
// Opens n bytes at the row's current record and writes the kind's tag and default length
// (whatever n is, except that a gap shorter than the default length gets n). Null when the kind is unknown, when n is
// below kKindEntryBytes or above kMaxRecordBytes, or when InsertRecordSpace refuses.
SymbolRecord* InsertKindRecord(ScoreHeader* h, int row, int n, int kind);

}  // namespace vuvoze
