#pragma once
// What a staff starts with, carried over from a neighbouring staff: the key signature and the
// time signature that stand right after the staff's leading barline and clef, or the whole
// head (clefs, key and time signatures, barlines) of a staff that was just made empty.

#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

// Copies the key signature and the time signature that follow the leading barline and clef
// of the source row's staff (either may be missing) into the target row's staff, right after
// its own leading barline and clef. The bytes copied (0 when the source starts with neither,
// or when the target staff cannot take them; -1 when a row stands on no staff).
int CopyKeyAndTimeSignature(ScoreHeader* source, int sourceRow, ScoreHeader* target, int targetRow);

// The kinds CopyStaffHead copies.
constexpr int kHeadClefs = 1, kHeadKeys = 2, kHeadTimes = 4, kHeadBarlines = 8;
constexpr int kHeadSignatures = kHeadClefs | kHeadKeys | kHeadTimes;
// Copies, from the source row's current record on, the records of the kinds in `mask` into
// the target row's staff (another staff of the same header), in their order and at their
// places, right after the target's leading barline: barlines from the whole staff, clefs and
// signatures only from its head (before its first other symbol), and not the clefs that
// change the clef inside the staff. Without keepClefType a copied clef becomes a treble
// clef. The records copied; -1 when a row stands on no staff. A record the target cannot
// take ends the copy (the ones copied stay).
int CopyStaffHead(ScoreHeader* h, int targetRow, int sourceRow, bool keepClefType, int mask);
// A staff that has no neighbour to take its head from starts with a clef of `type`, laid out
// a staff space right of row 0's staff's left edge. Its offset; -1 when it cannot be placed.
int InsertStaffClef(CStoreContext& context, int type);

// After the staves a system shows changed: on row 0's system, every staff of `shown` that
// does not begin with a clef, or that is no head source and begins only with the plain clef
// of a new block, takes the head (clef as a treble clef, key and time signatures) of the
// nearest head source above it, or else a treble clef of its own; then the same upwards from
// the bottom, for the staves above the first head. Both arrays are indexed by part-staff
// number: `shown`, the staves to be given a head; `headSource`, the staves that may give
// theirs (a staff that received one is added). Every row is put back. The staves that
// received a head or a clef.
int FixStaffStartSymbols(CStoreContext& context, const bool* shown, bool* headSource);

}  // namespace vuvoze
