#pragma once
// Systems that make room at their left for the staff names: a score built without a names
// column (one converted from a sequence) gets the indent its labels need, the first system
// for the full names, the others for the short ones.

namespace vuvoze {

class CScoreContext;

// Gives the first system of row 0's score-part (page 0, system 0; the first score-part when
// row 0 stands above the parts) the left indent that its full staff names need: the system's
// own list keeps the width, the system and its staves move their left edge by the difference
// and each staff's content is refitted to its new width. Row 0 is left on staff 0 of that
// system. True.
bool IndentFirstSystem(CScoreContext& score);
// The same for every other system of row 0's score-part, all with one width: the one the short
// names need on the first system after the first (on the next page when the first page holds
// one system). Row 0's page, system and staff are put back. True.
bool IndentOtherSystems(CScoreContext& score);

}  // namespace vuvoze
