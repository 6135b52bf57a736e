#pragma once
// Staff and system detection: the staves of the page from its row runs, each with its ends,
// line spacing, system flags and up to nine samples of its five line heights, grouped into
// systems, and the drift of the staff lines across the page.
//
// The steps, in order (each in its own file):
//   1. FindLongRuns ... GroupLongRuns   long_runs.h    candidate staff lines near the centre
//   2. BuildStaff                       staff_trace.h  long runs into five-line candidates
//   3. RefineStaffEnds                  staff_ends.h   the candidate's real ends
//   4. ConvertStaff                     here           a candidate into its StaveEntry
//   5. ConfirmStaffEnds                 staff_ends.h   line heights re-centred, end strokes
//   6. GetSystems                       systems.h      staves joined into systems
//   7. TidySamples, ComputeDrift        here           samples in order, the page's drift

#include <cstdint>

#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

class CRecogPage;

// Runs detection into the page's staff table (held and zero-filled by the page set-up) with
// its run stores built. 1 when detection ran (also when it found fewer staves than the page has);
// 0 when a working buffer cannot be obtained (message), when no long run is found (no
// message: the page simply has no staves), or when the page holds more line pieces than the
// long-run table takes (message 24729).
int DetectStaves(CRecogPage& page);

// values[0] holds x on entry. Strictly inside the staff, values[1..5] receive the y of lines
// 1..5 at x, interpolated between the samples around x, and 1 is returned; at or beyond an
// end all six values become that end's sample and 0 is returned.
int GetStaffLinesAt(int32_t values[6], const StaveEntry* entry);
// The same for the table's current staff.
int GetCurStaffLinesAt(int32_t values[6], const StavesTable& table);

// Converts a trimmed candidate into *entry; false when the candidate is rejected (too
// narrow, lines too close, too tall, black throughout, or with its lines broken off together
// at many samples, as the fret lines of a row of guitar-chord grids are).
bool ConvertStaff(const CRecogPage& page, const StaffCandidate& cand, StaveEntry* entry);
// Removes samples whose x does not grow; the right x becomes the last sample's x.
void TidySamples(StavesTable* table);
// Each staff's drift (word 9) and the page's drift from them.
void ComputeDrift(const CRecogPage& page, StavesTable* table);

}  // namespace vuvoze
