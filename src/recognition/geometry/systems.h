#pragma once
// System grouping: which neighbouring staves a system barline, bracket or brace joins, the
// common left end of a system, the gaps and right ends barline detection should look at,
// and the right ends adjusted to end strokes. Column profiles of the column store only.

#include <cstdint>

#include "recognition/geometry/staff_tables.h"
#include "store/rect16.h"

namespace vuvoze {

class CRecogPage;

// Sets the system flags and marks of every staff of the table. 1 when done; 0 when the
// profile buffer cannot be obtained or a strip would not fit it (message 24641; the flags set
// so far stay).
int16_t GetSystems(const CRecogPage& page, StavesTable* table);
// The x of the rightmost column of the profile (strip left .. right) reaching level; left - 1
// when none does.
int RightmostColumnAtLeast(int level, int left, int right, const int16_t* profile);
// Every pair (1-2, 3-4, ...) a two-staff system: carries the pair pattern over to word 1.
void CheckGrandStaffPairs(StavesTable* table);

// Positive when rect holds a stroke standing clear of its surroundings or lying at an end of
// the staff; 0 or negative otherwise. `extra` widens the height a stroke at the staff's right
// end must have.
int16_t CheckIsolatedBar(const CRecogPage& page, const StaveEntry& staff, const Rect16& rect, int extra);

}  // namespace vuvoze
