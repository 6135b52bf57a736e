#pragma once
// What a staff starts with, carried over from a neighbouring staff: the key signature and the
// time signature that stand right after the staff's leading barline and clef.

#include "store/score_blocks.h"

namespace vuvoze {

// Copies the key signature and the time signature that follow the leading barline and clef
// of the source row's staff (either may be missing) into the target row's staff, right after
// its own leading barline and clef. The bytes copied (0 when the source starts with neither,
// or when the target staff cannot take them; -1 when a row stands on no staff).
int CopyKeyAndTimeSignature(ScoreHeader* source, int sourceRow, ScoreHeader* target, int targetRow);

}  // namespace vuvoze
