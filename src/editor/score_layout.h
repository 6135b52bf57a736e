#pragma once
// Laying out many chord columns at once: the columns of one staff block, and every staff of a
// whole score (after loading, recognition or a batch run, with no view open).

#include <functional>

#include "editor/chord_layout.h"
#include "store/staff_block.h"

namespace vuvoze {

class CStoreContext;

// Lays out the chord columns of the row's current staff block from its first record to its
// end, all of them or (all false) only the selected ones, then shapes again every slur over a
// column laid out, around the columns it spans (any number of slurs). The number of columns
// laid out; -1 when a column's layout or a slur's shaping failed (the columns before it keep
// their new rectangles).
int LayoutStaffChords(CStoreContext& context, int row, bool all, int mode, int arrangement,
                      const ChordLayoutOptions& options = ChordLayoutOptions::OfScore());

// Shapes again every slur of the row's staff that spans a column for which `laidOut(offset,
// record)` holds, around all the columns it spans. Slurs are tracked in a list that grows with
// the staff, so none is left unshaped. 0; -1 when a shaping failed.
int ReshapeSlursOver(CStoreContext& context, int row,
                     const std::function<bool(int offset, const SymbolRecord* column)>& laidOut);

// LayoutStaffChords on row 0's staff: the chord layout of a changed measure.
inline int LayoutMeasureChords(CStoreContext& context, bool all, int mode, int arrangement) {
  return LayoutStaffChords(context, 0, all, mode, arrangement);
}

// Lays out every chord column of every staff of every system of every page of every part in
// `mode`, on row 0, which is put back afterwards. The number of staves laid out; -1 when a
// column's layout failed.
int LayoutScoreChords(CStoreContext& context, int mode = kChordModeAuto,
                      const ChordLayoutOptions& options = ChordLayoutOptions::OfScore());

}  // namespace vuvoze
