#pragma once
// The score's selection and the level navigation that the selection, clipboard and edit
// commands share.
//
// The selection lives in the store as marks, so it survives scrolling, undo snapshots and the
// walks of other operations: bit 7 of the flags byte of a score-part, page, system or staff
// block (selected as a whole; for a staff block also "holds selected records"), bit 0 of a
// record's flags byte. Bit 6 of a page's or system's flags (something below is selected) is
// the editor's: nothing here sets or clears it.
//
// Index
//   SetLevelSelection, FindSelectionKind, PeekSelectionKind,       marks by level
//   FirstSelectedRecord
//   SelectVoiceRange, SelectColumnsInRange                         marks by record
//   HasSelectedStems, HasSelectedChords                            tests
//   GetSystemNumber, GoToSystemNumber, FindStaffAtY                navigation
//   CopyRowToRow, DescendToStaff
//
// Functions take a header whose store is current; row 0 is the editing row, row 3 walks.

#include <cstdint>

#include "platform/core/geometry.h"
#include "store/score_blocks.h"

namespace vuvoze {

// The level code of SetLevelSelection that takes every system from row 0's to the end of its
// score-part.
constexpr int kLevelToPartEnd = 4;

// What FindSelectionKind finds (also the item types of the score clipboard).
enum SelectionKind : int {
  kSelectNothing = 0,
  kSelectSymbols = 1,  // records of one or more staves
  kSelectSystems = 3,
  kSelectPage = 4,
  kSelectPart = 5,
};

// Sets (on) or clears the marks of every block at and below row 0's item of `level` (16 the
// score, 32 the score-part, 64 the page, 128 the system, 256 the staff; kLevelToPartEnd every
// system from row 0's to the end of its part), with the records of every staff visited.
// Nothing when the level is deeper than row 0 stands (kLevelToPartEnd: above system depth).
// Row 0 is put back.
void SetLevelSelection(ScoreHeader* h, int level, bool on);
// Clears every selection mark of the score: the selected and holds-a-selection bits of every
// score-part, page, system and staff block, and bit 0 of every record. Row 3 walks and is put
// back at header depth. A score opens with nothing selected.
void ClearAllSelectionMarks(ScoreHeader* h);
// What is selected, searching from score-part 0: a whole part, page or systems (*x, *y the
// first system's left and top), else records of staves (*x the leftmost first selected
// record's page x, *y the middle of the first marked staff; row 3 is left on the last staff of
// that system that holds some). kSelectNothing when nothing is, or when row 0 stands on no
// staff. *x and *y are -1 where not set.
int FindSelectionKind(ScoreHeader* h, int16_t* x, int16_t* y);
// FindSelectionKind for a command's enabling: row 3 is left where it stood.
int PeekSelectionKind(ScoreHeader* h);
// The offset of the first selected record of the block that counts as a symbol of its own
// (barlines, key signatures, the staff frame, repeat marks and endings do not); -1 when none.
int FirstSelectedRecord(const StaffBlock* block);
// Sets (or clears) the marks of the records from offset `first` to `last`: stems of the voices
// whose flag in voices[0..3] is set (null: every voice) with their beam, tuplet, tie and note
// records and their chord column (not counted); other records only with `others`. The
// number of records changed; 0 at once at a record of length 0. The block's bit 7 is set when
// selecting changed something, cleared otherwise.
int SelectVoiceRange(StaffBlock* block, int first, int last, const int* voices, bool others, bool on);
// Selects (never clears) every chord and grace column of the block whose rectangle overlaps the
// page rectangle horizontally.
void SelectColumnsInRange(StaffBlock* block, const Rect16& page);
// True when a selected stem (or any stem of a selected system) exists in row 0's score-part.
// Row 0 is put back.
bool HasSelectedStems(ScoreHeader* h);
// The same question as it enables the stem and voice commands.
bool HasSelectedChords(ScoreHeader* h);

// The number of row 0's system counted from 0 over every page of every score-part; -1 when
// row 0 is above system depth.
int GetSystemNumber(ScoreHeader* h);
// Puts row 0 on system n so counted and its staff 0: 1; 0 (row 0 left on the last page of the
// last part) when the score has no such system or n is negative.
int GoToSystemNumber(ScoreHeader* h, int n);
// Puts row 0 on the staff of its page nearest to the page y (between two staves or systems
// the nearer, ties to the lower): 1; 0 when row 0 is above page depth or has no staff to take.
int FindStaffAtY(ScoreHeader* h, Point page);
// Moves `target` to the part, page, system and staff of `source`; true when it reached all
// four (false when the source is not that deep or a step fails; the target keeps what it
// reached).
bool CopyRowToRow(ScoreHeader* h, int target, int source);
// Completes a row to staff depth, entering index 0 of each level it lacks.
void DescendToStaff(ScoreHeader* h, int row);

}  // namespace vuvoze
