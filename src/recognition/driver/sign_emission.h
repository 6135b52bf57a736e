#pragma once
// The dynamics and pedal marks of a page written into the score, and marked in the mask so
// that the rechecks after them do not take them for accidentals or marks.

namespace vuvoze {

class CSignLists;
class CRecogMask;
struct ScoreHeader;

// Writes the pedal-down marks, the pedal releases, then the dynamics pp, p, mp, fp, mf, f,
// ff, sfz and sf; within a list by staff, right to left, moving row to each staff as it
// changes. A "pedl" keeps 1 for a pedal-down and 0 for a release, a "dyns" its dynamics code
// and the velocity configured for it; each keeps the box that was recognised. The number of
// records written.
int EmitSignLists(const CSignLists& lists, ScoreHeader* header, int row);

// Marks the box of every pedal and dynamics mark.
void MarkSignLists(const CSignLists& lists, CRecogMask& mask);

}  // namespace vuvoze
