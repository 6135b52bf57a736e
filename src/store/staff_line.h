#pragma once
// Positions along a staff and along a staff line: measure boundaries inside one staff block,
// and the walk that follows one staff of a score-part (the staves that show one part-staff
// number) from system to system and page to page.
//
// Index
//   StepRecordInBlock, NextMeasureBoundary, FindMeasureStart      inside a staff block
//   SeekScorePosition                                             a row to given indices
//   StaffLinePosition, NextRecordOnStaffLine, FindNextOnStaffLine along a staff line
//
// The block functions read the record stream of a staff block by offsets and never move a
// row; they never step past the staff-end record. Measure boundaries are barlines, the
// staff-begin and staff-end records, and arpeggios (which the score's MIDI sequence links as
// it links barlines).

#include <cstdint>

#include "store/score_blocks.h"

namespace vuvoze {

// The record after the one at *offset (*offset receives its offset); the first record when
// *offset lies past the staff-end record; null at the staff-end record (offset unchanged) or
// for a damaged stream.
SymbolRecord* StepRecordInBlock(StaffBlock* block, int* offset);
// From the record at *offset (the first record when *offset lies past the staff-end record),
// steps record by record to the next barline, staff-begin, staff-end or arpeggio record; null
// with *offset on the staff-end record when stepping runs past the end.
SymbolRecord* NextMeasureBoundary(StaffBlock* block, int* offset);
// The last barline, staff-begin or staff-end record before the record at *offset (walking
// from the first record); *offset receives its offset, -1 (and null) when none.
SymbolRecord* FindMeasureStart(StaffBlock* block, int* offset);

// Moves the row to score-part `part`, page, system and staff (with mapStaff, `staff` is a
// part-staff number found in that system, FindStaffByNumber), stepping only the levels that
// differ from where it stands. The record at `offset` of that staff when the offset lies
// within the stream (the row's record position is not changed); null when a level does not
// exist, for a negative index or offset, or an offset past the staff-end record.
SymbolRecord* SeekScorePosition(ScoreHeader* h, int row, int part, int page, int system, int staff, int offset,
                                bool mapStaff);

// A record on a staff line: its offset and the indices of its staff.
struct StaffLinePosition {
  int offset = 0;
  int staff = -1;
  int system = -1;
  int page = -1;
  int part = -1;
};

// The record after the one at *pos along the staff line of that staff (the staves of later
// systems that show the same part-staff number): the next record of the same staff block;
// after its staff-end record the first record of that staff in the next system of the page,
// then of the next page's first system, then (for part -1) of the next score-part's first
// page and system. The row is moved to *pos first when it stands elsewhere (a page of -1
// starts at page 0, system 0, the first record of `part`). *pos receives the position
// reached; null at the end of the line (the part's end for a part other than -1) or when the
// row cannot be put on *pos.
SymbolRecord* NextRecordOnStaffLine(ScoreHeader* h, int row, int part, StaffLinePosition* pos);
// From *pos (which must exist), the next record of `kind` along the staff line: with
// skipFirstStep the record at *pos itself is tested first, otherwise the walk starts with the
// record after it. Null, with *pos restored, when the line holds none.
SymbolRecord* FindNextOnStaffLine(ScoreHeader* h, int row, int part, StaffLinePosition* pos, int kind,
                                  bool skipFirstStep);

}  // namespace vuvoze
