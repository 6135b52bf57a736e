#pragma once
// Tuplet brackets: where a tuplet's bracket lies beside its notes, and the stacking of the
// brackets of a staff that overlap, so that a bracket enclosing others stands further from the
// staff than the brackets it encloses.
//
// A "tupl" record holds the bracket's rectangle (staff-relative page units), its slope bits
// (16 falling, 32 rising to the right), two heights where the user placed its ends (both 0:
// none) and, in byte 29, its side (bit 7: below the notes) and stacking level (low seven bits).

#include <vector>

namespace vuvoze {

class CStoreContext;

// Lays out the bracket of the tuplet whose "tupl" record stands at `tuplet` on the row's
// staff. The offset; -1 for a negative offset, another record, or a group without a "vrte"
// column.
int LayoutTuplet(CStoreContext& context, int tuplet, int row);
// The number of the row's other brackets near `tuplet` (in its horizontal extent, within
// seven staff heights on its side) that it does not lie wholly inside; written as its
// provisional level. -1 when no bracket comes near it at all (0 is written then).
int CountTupletOverlaps(CStoreContext& context, int row, int tuplet);
// Gives every bracket of the row's staff its stacking level: the brackets that come near
// others are ranked by their counts, the smallest count at level 0. The offsets of those
// brackets, in order of level; there is no limit to their number.
std::vector<int> StackTuplets(CStoreContext& context, int row);
// Stacks the row's brackets and lays out again each one that comes near another; their number.
int LayoutRowTuplets(CStoreContext& context, int row);

}  // namespace vuvoze
