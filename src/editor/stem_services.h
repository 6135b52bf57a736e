#pragma once
// Services of stems that chord layout, the stem commands and the palette tools share: the
// links that join a single note to the next single note of its voice across a barline, the
// direction a stem entered with the mouse gets, the chord or stem under a point, and a few
// small queries.

#include <cstdint>

#include "platform/core/geometry.h"

namespace vuvoze {

class CStaffGeometry;
class CStoreContext;

// Removes the link of the stem at `stem` of the row's staff and brings the sequence up to
// date at it; the partner search's code (kLinkSameSystem ...), 0 when it was not linked.
int UnlinkStem(CStoreContext& context, int row, int stem);

// True when a note entered at page y on the geometry's staff gets its stem down. On a staff
// whose entry follows the music font's spacing only the right button decides (down while it
// is held); elsewhere a note on or above the middle line points down, and the right button
// and bit 0 of the palette mode (Flip Stem with nothing selected) each reverse that.
bool DefaultStemDown(const CStaffGeometry& geometry, int y, unsigned mouseButtons, uint32_t paletteMode);

// The stem record whose rectangle holds the page point on the row's staff (the first in
// record order, continuations passed over); its offset, -1.
int FindStemAtPoint(CStoreContext& context, int row, Point page);
// The chord element at the page point on row 0's staff: the note whose head holds it, else
// the stem, else the chord column, a column reaching a staff height further up and down (half
// a staff height more with `wide`). Its offset, -1 when nothing is there. Rows 0 and 3 keep
// their positions.
int FindChordAtPoint(CStoreContext& context, Point page, bool wide);
// The number of selected stems of row 0's staff.
int CountSelectedStems(CStoreContext& context);

// The index of id in a list ended by 0; -1 when absent (or for a null list).
int FindIdInList(uint16_t id, const uint16_t* list);
// True for a packed time signature (denominator * 256 + numerator) of 2/4; the numerator is
// read from the low nibble.
bool IsTwoFourTime(uint16_t packed);

}  // namespace vuvoze
