#pragma once
// Staff end refinement: where a traced staff really begins and ends. While a staff is built,
// trace steps alternate with profile tests on a window at each end; after all staves of the
// page are stored, ConfirmStaffEnds re-centres the line heights at every sample and checks
// both ends against strokes (braces, brackets, barlines) at the staff's start or end.
//
// The profile tests use the 10,000-byte profile buffer of staff detection
// of the page (CRecogPage::m_StaffProfileBlock), locked for one call; a window larger than that buffer is not
// measured (the call reports 0, as when the buffer cannot be locked).

#include <cstdint>

#include "recognition/geometry/staff_tables.h"
#include "store/rect16.h"

namespace vuvoze {

class CRecogPage;

// The refinement of one staff right after it was built: trace steps, end checks and end
// searches on both sides, in their fixed order.
void RefineStaffEnds(const CRecogPage& page, StaffCandidate* cand);

// Mode 0 checks, mode 1 searches; side 0 left, 1 right. Non-zero when the end counts as
// reached; 0 when not, when the lines disagree with the end found, or on failure.
int16_t ReachStaveEnds(const CRecogPage& page, StaffCandidate* cand, int mode, int side);
// Looks for the end in the window's column profile: 1 when found (the extreme cluster and its
// line's end point move, *pEnd gets the end x and the window moves), else 0 (*pEnd = the
// window's right edge).
int16_t ImproveEnds(const CRecogPage& page, StaffCandidate* cand, int16_t* pEnd, Rect16* window, int side);
// The band of rows around the expected row pos + (d + 1) / 2 whose values exceed a level that
// starts at startLevel - max(2u, 4) and falls by d / 2: its height (0 when none), its row
// nearest the expected one in *pPos (0 when none) and its largest value in *pBandMax.
int16_t LineBandSearch(const CRecogPage& page, int16_t* pPos, int16_t* pBandMax, int d, int startLevel, int floorLevel,
                       const int16_t* profile, int rows);

// The end confirmation of every staff of the table.
void ConfirmStaffEnds(const CRecogPage& page, StavesTable* table);
// Re-centres the five line heights of a sample on the row profile of window.
void LineRecentre(const CRecogPage& page, const Rect16& window, int level, int spacing, StaveSample* sample,
                  const int16_t* profile);
// A stroke standing apart before the staff moves its start behind the gap.
void LeftEndScan(const CRecogPage& page, const Rect16& window, int level, StaveEntry* entry, const int16_t* profile);
// A stroke at the staff's end sets its right end.
void RightEndScan(const CRecogPage& page, const Rect16& window, int level, StaveEntry* entry, const int16_t* profile);
// Looks for an end stroke (1) and records it in words 15 to 18; margin widens the window to
// the right.
int16_t EndBarTest(const CRecogPage& page, StaveEntry* entry, int16_t* profile, int profileWords, int margin);

}  // namespace vuvoze
