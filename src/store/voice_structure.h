#pragma once
// Staff voice structure: the counts of notes that a staff lends to or borrows from its
// neighbours (cross-staff notes), the undo scope that an edit of tied notes needs, a
// selection mark over a whole record stream, a system step across pages, and the repair of
// instrument indexes after the instrument table changed.
//
// Functions take a header and a row (0-3); a row outside 0-3 or not deep enough makes them do
// nothing or return the "none" value given. Undo scopes are those of the editor's undo
// bracket: 512 a staff, 128 a system, 256 a system and the next one, -256 a system and the
// previous one (the caller moves there first), 32 the whole score.

#include <cstdint>

#include "store/score_blocks.h"

namespace vuvoze {

// Note record bytes read here.
constexpr int kNoteFlagsOffset = 10;        // cross-staff bits
constexpr int kNoteLinksOffset = 11;        // links across system breaks
constexpr uint8_t kNoteToNextStaff = 0x10;  // the note belongs to the staff below
constexpr uint8_t kNoteToPrevStaff = 0x20;  // the note belongs to the staff above

constexpr int kScopeSystemAndPrevious = -256;

// Sets (or clears) the selected bit of every record of the block, from the first up to the
// staff-end record (a record of length 0 ends the walk). The last record visited; null for a
// null block.
SymbolRecord* SetBlockRecordsSelected(StaffBlock* staff, bool select);
// The scope an edit of a note needs: 32 when it links into both the previous and the next
// system, -256 only the previous, 256 only the next, else 512; 512 for other records or null.
int GetNoteUndoScope(const SymbolRecord* note);
// For a "stem": the combined scope of the notes that follow it (beam, tuplet and tie records
// between them are passed over); 512 for other records or null. The walk stops at any other
// kind and at a record of length 0.
int GetChordUndoScope(const SymbolRecord* stem);
// The combined scope of the notes of the selected chords of the row's system, from 128; 0
// when the row is not valid or above system depth; 128 when the row cannot enter staff 0.
// The row's position is restored.
int GetSelectionUndoScope(ScoreHeader* h, int row);
// Moves the row (at system depth or deeper) to the previous (-1) or next (0x7FFF) system,
// crossing page ends within its part: the next system of the page, else the first system of
// the next page; the previous system, else the last system of the previous page. Step 0 puts
// a row at part depth or deeper on system 0 of page 0. The row stands at system depth
// afterwards. Non-zero when it reached a system; 0 (the row unmoved, or on a neighbouring page
// that holds no system) at the part's end or for another step value.
int StepSystemInPart(ScoreHeader* h, int row, int direction);
// StepSystemInPart, then the row stands at staff depth in any case (levels it no longer holds
// entered at index 0). Non-zero when it moved. Afterwards the row stands at staff depth in any case (levels
// it no longer holds entered at index 0). Any other direction: 0, nothing moved.
int StepSystemAcrossPages(ScoreHeader* h, int row, int direction);
// The notes of the row's staff marked for the next staff (*toNext) and for the previous staff
// (*toPrevious); both 0 when the row stands on no staff.
void CountCrossStaffNotes(ScoreHeader* h, int row, int* toNext, int* toPrevious);
// Recounts the row's staff and rewrites the counters of its two neighbours (systems of two or
// more staves). The row and its staff slots are put back.
void UpdateNeighbourVoiceLinks(ScoreHeader* h, int row);
// Recounts every staff of the row's system and rewrites all counters (systems of two or more
// staves). The row and its staff slots are put back.
void UpdateStaffVoiceLinks(ScoreHeader* h, int row);
// One note's cross-staff bits changed from oldFlags to newFlags: the neighbour concerned gets
// its counter moved by one (only the 0x10 change counts when both changed).
void AdjustVoiceLinks(ScoreHeader* h, int row, int oldFlags, int newFlags);
// Wraps every instrument index of the score (staff instruments of each part, voice bytes of
// each part's and each system's StaffList) into the instrument table: an index at or above
// the count becomes index mod count. Nothing for an empty table. Walks with row 3, left at
// header depth.
void FixInstrumentIndexes(ScoreHeader* h);

}  // namespace vuvoze
