#pragma once
// Placing a chord column that the mouse moved sideways: its layout with the beam kept, the
// ties and slurs that touch it shaped again, and its records moved to the place in the staff
// that its new x demands.

namespace vuvoze {

class CSymbolCursor;

// The column at the cursor (its record and stems carry the new x already): laid out keeping
// its beam, its ties and the slurs over it shaped again, its records (the column with its
// members) moved into x order, the staff converted again when they moved, and the slurs
// touching it put back into x order. The cursor's offset becomes the column's new offset. 1;
// 0 when the record is no chord column or a layout or shaping failed (what was done stays,
// for the caller's undo step).
int PlaceMovedChord(CSymbolCursor& cursor);

}  // namespace vuvoze
