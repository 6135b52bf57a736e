#pragma once
// The room a chord column will take, worked out before it is written.

#include <vector>

#include "editor/chord_layout.h"

namespace vuvoze {

class CStoreContext;

// A note of a chord not yet written: its staff step and accidental code (0: none).
struct SketchedNote {
  int step = 0;
  int accidental = 0;
};
// The room a chord column of these notes will take on the row's staff, relative to the x its
// stem is written at (the left edge of its heads): `left` (0 or less) where its accidentals
// begin, as LayoutChord stacks them beside the heads, and `right` where its heads, stem and dots
// end (a flag is not counted: a beamed note has none).
// Heads thrown to the other side of the stem by a second are not counted. A writer that places
// columns by time uses it to leave each column room before it is written.
struct ColumnSketch {
  int left = 0;
  int right = 0;
};
ColumnSketch SketchChordColumn(CStoreContext& context, int row, int value, int dots,
                               const std::vector<SketchedNote>& notes,
                               const ChordLayoutOptions& options = ChordLayoutOptions::OfScore());

}  // namespace vuvoze
