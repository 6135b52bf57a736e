#pragma once
// Barlines: one "barl" record on every staff of a system at the same x ends a measure.
// Inserting, retyping and deleting them across a system, the pass that tidies the barlines of
// a stretch of the score, the time of a place in the score's MIDI sequence, and two small
// staff lookups.
//
// Index
//   InsertBarline, ChangeBarlineType, DeleteBarline        across the staves of a system
//   MergeSystemBarlines, UpdateBarlines                    tidying
//   GetMeasureTimeAt, GetMeasureTime                       times in the MIDI sequence
//   GetStaffEntryBytes, BarlinesAroundX                    lookups
//
// "barl" record (32 bytes; header with its rectangle in staff coordinates, then):
//   +16  16 bits  link word of its object in the score's MIDI sequence
//   +18  16 bits  staff x at which it was entered (rewritten by the measure numbering)
//   +20  16 bits  measure number (measure_numbers.h)
//   +22  8 bits   type (kBarline...); +23 carried unchanged
//   +24  8 bits   two 4-bit repeat values, +25 a repeat value, handed to the sequence
//
// Every edit keeps the score's MIDI sequence in step (the barline's object, the measure
// numbers, the repeats). A refusal (a point outside the system, a staff without a place or
// without a barline at the point) is decided before any staff is changed. Row 0 is the
// editing row and is left at the barline's place; row 3 walks the other staves.
//
// Joining: the StaffList in force gives each staff an entry whose spacing (+8) is the
// distance down to the next staff; its grouping flags (+10) break barlines above the staff
// (0x02) and below it (0x04). A barline reaches over the spacing to the neighbouring staves
// unless broken there.

#include <cstdint>

#include "platform/core/geometry.h"
#include "store/score_blocks.h"

namespace vuvoze {

struct BarlineMidiEvent;

constexpr int kBarlineBytes = 32;
constexpr int kBarlineEntryXOffset = 18;
constexpr int kBarlineKeptOffset = 23;
constexpr int kBarlineRepeatNibblesOffset = 24;
constexpr int kBarlineRepeatValueOffset = 25;

// Barline types (+22). The palette inserts 129, 131, 132, 136, 137 and 140.
constexpr uint8_t kBarlineSingle = 129;
constexpr uint8_t kBarlineDouble = 131;
constexpr uint8_t kBarlineEnding = 132;
constexpr uint8_t kBarlineLeftRepeat = 136;
constexpr uint8_t kBarlineRightRepeat = 137;
constexpr uint8_t kBarlineDoubleRepeat = 140;
constexpr uint8_t kFirstBarlineType = 129;
constexpr uint8_t kLastBarlineType = 146;

// Repeat dots of a type: after the line (a repeated section starts) and before it (one ends).
// None for a type outside the table.
bool BarlineDotsAfter(int type);
bool BarlineDotsBefore(int type);

// What the score's MIDI sequence is told of the barline, the row's current record, with
// `type` as its type (its repeat roles) and its ending bytes (+24, +25).
BarlineMidiEvent BarlineEventOf(ScoreHeader* h, int row, const SymbolRecord* barline, int type);

// Barlines of `type` at the page point's x on every staff of row 0's system; the offset of the
// one on row 0's staff. -1 (nothing changed) when row 0 is not on a staff, the point lies
// outside the system's rectangle or some staff has no place at that x.
int InsertBarline(ScoreHeader* h, Point page, int type);
// Retypes the barline at the point on every staff; the offset of row 0's. -1 (nothing
// changed) when some staff has no barline at the point.
int ChangeBarlineType(ScoreHeader* h, Point page, int type);
// Deletes the barline at the point on every staff; row 0's current offset afterwards (it is
// put at the point's x). -1 (nothing changed) when some staff has no barline there.
int DeleteBarline(ScoreHeader* h, Point page);

// Tidies the barlines of row 0's system (entered at its first staff when row 0 is at system
// depth): barlines of the first staff closer than 2 units of the score (GetStoreUnits) are
// merged on every staff; then round by round the barlines of the staves are matched: with `heights` each gets the
// vertical edges that join it to the connected staves, without it they are inserted again as
// the first staff that has one in the round shows them. 0; -1 when row 0 is above system
// depth.
int MergeSystemBarlines(ScoreHeader* h, bool heights);
// MergeSystemBarlines on every system under row 0's item of `level` (16 the score, 32 and 64
// the score-part, 128 the system), then the measures are renumbered; row 0's indices are put
// back. 0; -1 when row 0 is not that deep or the level is none of these.
int UpdateBarlines(ScoreHeader* h, int level, bool heights);

// The sequence time at the row's current record: the time of the first timed record after it
// (GetMeasureTime, counted from the start of its measure). The link word of the next measure
// boundary from that record on is written into `barline` (+16; 0 when none). -1 (and link 0)
// when no timed record follows.
int32_t GetMeasureTimeAt(ScoreHeader* h, int row, SymbolRecord* barline);
// The sequence time of a barline, staff-begin or staff-end record (the end of its linked
// sequence object), or `base` + the time of a chord or grace column (+18, 32 bits); -1 for
// other records or when the sequence has no linked object.
int32_t GetMeasureTime(ScoreHeader* h, const SymbolRecord* record, int part, int staffNumber, int32_t base);

// Copies min(length, 4) bytes from byte 4 of the row's staff entry in the StaffList in force
// (the instruments of its voices); the number copied, 0 when the row is not on a staff or the
// list has no entry for it.
int GetStaffEntryBytes(ScoreHeader* h, int row, uint8_t* buffer, int length);
// On the row's staff: the offset of the last barline whose anchor x is at or before staff x
// `x` in the low 16 bits (0 when none) and of the first barline beyond it in the high 16 bits
// (the staff-end record's offset when none). 0 when the row is not on a staff.
uint32_t BarlinesAroundX(ScoreHeader* h, int row, int x);

}  // namespace vuvoze
