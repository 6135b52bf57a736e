#pragma once
// Deleting what is selected: the selected records of a staff (Edit > Delete and Cut), whole
// voices of a staff or of a larger level, and the symbols under an area that a paste is about
// to fill.
//
// One walk over a staff's records removes them in place and keeps chords, ties, arpeggios,
// voice counters and stem links consistent. Barlines, key and time signatures, the staff's
// own clef and the staff's begin and end records are never removed by it; beams and their
// continuations go with their stem only.
//
// Each works on row 0 of a header at staff depth, opens no undo step (the caller brackets it)
// and leaves laying out, the MIDI update and redrawing to the caller.

#include <cstdint>

#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

enum DeleteMode : int {
  kDeleteVoices = 0,    // stems (with their chords) of the voices whose flag is set
  kDeleteSelected = 1,  // every record with its selected bit
};

// Removes records of row 0's staff by the mode; `voices` (four flags) for the voice mode.
// *rest (when given) is set when a rest was removed. The bytes removed.
int DeleteSelectedRecords(CStoreContext& context, int mode, const int* voices, bool* rest);
// The levels of SetLevelSelection (kLevelToPartEnd, 16 the score, 32 the part, 64 the page,
// 128 the system, 256 the staff): removes on every staff the level covers the voices its
// part-staff number enables in `flags` (four flags per part staff). Row 0 is put back. The
// bytes removed; 0 when the level is deeper than row 0 stands.
int DeleteVoicesAtLevel(CStoreContext& context, int level, const int (*flags)[4]);
// Selects and removes, on row 0's staff and the `staves` - 1 staves after it, every record
// (but note, beam and tuplet continuations) that reaches into [x, x + width] (page x). Row 0
// returns to its staff. True when anything was removed.
bool DeleteInArea(CStoreContext& context, int staves, int x, int width, bool* rest);

}  // namespace vuvoze
