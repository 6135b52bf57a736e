#pragma once
// The bracket groups of a score-part carried into its systems and repaired after
// recognition, and the staves of another part matched with those of a score-part.

#include "document/score_context.h"

namespace vuvoze {

// Sets the group fields of every staff of a system's list from the part's list. A system may
// show fewer staves than the part: system staff j stands for the part staves after the one
// staff j - 1 shows, up to the one it shows; their marks fold into one (a begin or a lone
// group there ends the group of staff j - 1, a staff outside every group ends it too). The
// last staff of the system ends the groups it belongs to.
void CopyBracketsToStaffList(const StaffList& part, StaffList& system);
// CopyBracketsToStaffList from the row's score-part into the list of every system of the part
// that has one of its own; the row is put back. 0 when the row stands on no score-part, else 1.
int ApplyBracketsToSystems(CScoreContext& score, int row);

// Repairs the first-kind groups of row 0's score-part after recognition (an end mark that the
// next staff does not follow with a begin goes; a two-staff group of the first kind also
// becomes one of the third kind) and carries the part's groups into its systems.
void NormalizeStaffGroups(CScoreContext& score);
// NormalizeStaffGroups for every score-part of a freshly recognised score, so that a grand
// staff keeps its brace on every system; leaves row 0 on the header.
void NormalizeRecognisedStaffGroups(CScoreContext& score);

// Matches the staves of other with the staves of row 0's score-part: map[j] receives the
// part staff that other's staff j is to be written into. Staves are equal when their four
// instruments and, through the score's instrument table, their names and short names are; each
// part staff matches once, in order. A staff with no match is inserted into the part after
// the staff the previous one went to (after the part's last staff from the last matched one
// on), the systems' part-staff numbers raised to follow; in a full part it maps to staff 0.
// Row 0 is put back on its page and system. map holds one slot per staff of other.
void MatchPartStaves(CScoreContext& score, const PartStaves& other, int* map);

}  // namespace vuvoze
