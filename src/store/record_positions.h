#pragma once
// Record positions by x and by point on a row's current staff.
//
// Coordinates are staff coordinates (x from the staff's left, y from its top), as in every
// record's rectangle, except where a page x is said. The anchor x of a record with a
// rectangle is its left edge + its anchor offset; the top-level records of a staff are kept
// in ascending anchor-x order. A "~" record has anchor x -1; a "^" record's anchor x is the
// left edge of its begin record (the first record whose tag agrees in three characters and
// whose word at offset 16 is the "^" record's group id) plus its signed distance.
//
// Every search leaves the row on the record it returns (or as stated) and changes no record.
// The score's unit (GetStoreUnits) is the tolerance just right of the staff-end record.

#include <cstdint>

#include "store/rect16.h"
#include "store/score_blocks.h"

namespace vuvoze {

// Left edge + anchor offset; -1 for a continuation record or a null record.
int GetAnchorX(const SymbolRecord* record);
// The left edge of the begin record of a "^" record with that tag and group id; -1 when none.
int FindBeginAnchorX(const StaffBlock* staff, uint32_t tag, uint16_t id);
// The anchor x of the record at offset, "^" records included; -1 below staff depth.
int GetRecordAnchorX(ScoreHeader* h, int row, int offset);

// Where a record with anchor x belongs: the first top-level record whose anchor x is at or
// after x (the new record goes before it), the staff-end record when x lies within one unit
// past it; null when x is at or before the staff-begin record's anchor x or too far right.
SymbolRecord* SeekInsertPosition(ScoreHeader* h, int row, int x);
// As SeekInsertPosition, stepping by top-level lengths and with the previous offsets set;
// with the part's seek-tolerance switch a record is found while x is within a quarter staff
// height past it.
SymbolRecord* SeekTopRecordAtX(ScoreHeader* h, int row, int x);
// The chord column ("vrte") whose x range holds x, the nearest by centre; without one the
// staff-end record when x lies within one unit past it; else null.
SymbolRecord* SeekColumnAtX(ScoreHeader* h, int row, int x);
// Steps to the next top-level record, then on over markings whose anchor x is below x; the
// record reached, null at the end of the staff.
SymbolRecord* SkipMarkingsBeforeX(ScoreHeader* h, int row, int x);
// The offset of the chord column ("vrte" or "grcn") whose x range holds the page x
// pageX - staff left; 0 when none.
int FindColumnAtX(ScoreHeader* h, int row, int pageX);
// The first record with a rectangle that holds the point (walking record by record).
SymbolRecord* FindRecordAtPoint(ScoreHeader* h, int row, Point16 point);
// The first top-level record of that kind (kind >= SK_KIND_COUNT: any kind) whose rectangle
// holds the point; the staff-end record when its rectangle holds it, whatever the kind.
SymbolRecord* FindKindAtPoint(ScoreHeader* h, int row, Point16 point, int kind);

// A new record of that kind at x (InsertSpaceAtX, then its tag and default length, or n
// when n is shorter); a kind
// with a rectangle gets left x - unit, right x + unit, top 0, bottom the staff height and
// anchor offset one unit, so that its anchor x is x. Null (nothing changed) below staff
// depth, outside the staff, for an unknown kind, for n below the bytes written (16 with a
// rectangle, 5 without) or above kMaxRecordBytes, or when no room can be made.
SymbolRecord* CreateRecordAtX(ScoreHeader* h, int row, int x, int n, int kind);
// n zero bytes where a record with anchor x belongs; null when there is no place or room.
uint8_t* InsertSpaceAtX(ScoreHeader* h, int row, int x, int n);

// The type byte of the clef at the head of the staff, 0 when there is none.
int GetLeadingClefType(ScoreHeader* h, int row);
// The total length of the records after the staff-begin record up to the first chord,
// grace column or trill (or a barline or record too far right) when they hold a clef, key
// signature or time signature, leaving the row on the first of those; else 0.
int GetStaffHeadLength(ScoreHeader* h, int row);

}  // namespace vuvoze
