#pragma once
// The rule that guards the percussion clef: it may only stand at the start of a part staff's
// first appearance in the score. A later system that shows the same part staff inherits it,
// so inserting, changing or deleting a percussion clef anywhere else is refused.

#include "platform/core/geometry.h"
#include "store/signatures.h"

namespace vuvoze {

class CScoreContext;

// The clef edit that CheckDrumClef judges.
constexpr int kClefEditInsert = 16;
constexpr int kClefEditChange = 32;
constexpr int kClefEditDelete = 64;

// The application's show bit of the message a refusal shows.
constexpr unsigned kShowDrumClefMessage = 0x20;

// Judges a clef edit of `mode` at a page point on row 0's staff (`code`: the clef inserted, or
// the clef a change makes). *result: 1 when the edit puts a percussion clef there, -1 when it
// changes or removes one, 0 when the rule does not apply. True when the edit may go on; false
// when it is refused: a percussion clef edit on a staff whose part staff already appears in
// an earlier system of the part, or an insertion further from the staff's start than
// min(100, twice the staff's height). A refusal shows message 144 while the application's
// show bit kShowDrumClefMessage is set; ticking its box clears the bit.
bool CheckDrumClef(CScoreContext& context, int mode, int code, Point page, int* result);

}  // namespace vuvoze
