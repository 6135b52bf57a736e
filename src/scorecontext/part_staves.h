#pragma once
// Staff names set through a row: the staves of the score-part where the row stands.

#include "store/score_blocks.h"

namespace vuvoze {

// Staff i of the row's score-part takes `name` (or `shortName`) as its own; the other name
// stays as the staff showed it. 1; 0, nothing changed, for a null header or text, a row
// outside 0-3 or above part depth, or i outside 0-35.
int SetStaffName(ScoreHeader* h, int row, int i, const char* name);
int SetStaffShortName(ScoreHeader* h, int row, int i, const char* shortName);

}  // namespace vuvoze
