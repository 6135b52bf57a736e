#pragma once
// Chord and note editing: deleting a stem or a whole chord, deleting or moving one note,
// changing a stem's value, dots, direction and beaming, changing or deleting whole-measure
// rests across a system, inserting a record after a note, deleting a tie, and the delete tool
// that removes whatever symbol lies under the mouse inside the undo step its kind needs.
//
// The operations work on row 0 of a header at staff depth and take page points; they keep
// the chord record order (chord_insertion.h), the staff's voice counters and the cross-staff
// note counts of the neighbouring staves right, and bring the score's MIDI sequence up to
// date. Only DeleteSymbolAt records undo steps; the others are steps of an undo bracket the
// caller opens. Every refusal returns before anything is changed.

#include <cstdint>

#include "platform/core/geometry.h"
#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

// Stem fields beyond those of chord insertion.
constexpr int kStemCoveredOffset = 27;  // bit 7: the column's arpeggio covers the stem
constexpr int kNoteTiesOffset = 11;     // note: non-zero while tie records follow it
// ChangeChordAt's result when no neighbour column is to be laid out with the changed one.
constexpr uint16_t kNoNeighbour = 0xFFFF;

// Deletes the stem under the point (its column too when it is the column's only stem), with
// its ties, links and the slur over this chord alone; a value with bit 7 deletes the
// whole-measure rests there (ChangeMeasureRests). The column that remains, or the first column
// of the stem's beam group when one remains (for the caller to lay out), else 0; -1 when no
// stem of that kind (grace, with or without notes) is under the point or a rest is there.
int DeleteChordAt(CStoreContext& context, Point page, int value, int dots, int flags, bool withNotes, int beamCode,
                  bool grace, bool wholeStaff);
// Changes the stem under the point: its value, dots, direction and beaming; with the right
// mouse button held (buttons: kMouseLeft, kMouseRight of the input that asks) it flips the
// stem instead; with the left one alone, a stem beamed toward the previous one joins the group
// on its left; a value with bit 7 sets the whole-measure rests
// there. The column's offset, or (a neighbour column to lay out as well << 16) | the column
// (kNoNeighbour when none was found); -1 when refused.
int ChangeChordAt(CStoreContext& context, Point page, unsigned buttons, int value, int dots, int flags, bool withNotes,
                  int beamCode, bool grace);
// The whole-measure rests at the point on every staff of the system: deleted, or given the
// value. The first staff's column offset; -1 (nothing changed) when some staff has none there.
int ChangeMeasureRests(ScoreHeader* h, Point page, int value, bool erase);
// Deletes the note under the point (the stem or chord when it is the stem's only note); the
// column's offset, -1.
int DeleteNoteAt(CStoreContext& context, Point page);
// Moves the note under `from` to the staff position of `to`; the column's offset; -1 when
// refused or the position is the note's own, 0 (nothing changed) when another note of the
// stem holds it.
int MoveNoteAt(CStoreContext& context, Point from, Point to);
// Inserts a record of `kind` and `length` right after the note under the point (or at an
// offset) and its tie records, on h's score; its offset, -1.
int InsertAfterNoteAt(CStoreContext& context, Point page, int length, int kind);
int InsertAfterNote(ScoreHeader* h, int note, int length, int kind);
// Removes both records of the tie with that id from row 0's staff, and from the same staff of
// the neighbouring system where its other end lies; the notes they followed lose their tie
// byte when no tie record follows them any more. Every row on those staves keeps naming the
// same records. 1; 0 when no record of the tie was found.
int DeleteTie(ScoreHeader* h, uint16_t id);
// The delete tool: the chord stem (or the symbol) under the point is deleted inside the undo
// step its kind needs. 0 for a chord, the deletion's result for another symbol; -1 when
// nothing was deleted, and then no undo step is left behind.
int DeleteSymbolAt(CStoreContext& context, Point page);

}  // namespace vuvoze
