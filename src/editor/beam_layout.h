#pragma once
// Beam group layout: where the beam line of a group of beamed stems lies, how long every stem
// of the group is, and, when the layout may choose, which stems turn so that one beam can
// serve them all.
//
// Coordinates are staff-relative page units. The beam record's rectangle holds the beam stack
// (from one beam pitch above the line's edge nearer the first stem's notes to the stack's far
// edge); its slope bits say whether the line falls (16) or rises (32) to the right.

#include "editor/chord_layout.h"

namespace vuvoze {

class CStoreContext;
struct SymbolRecord;

// The lengths of a beamed stem on a staff of height H (grace stems are half as long and their
// beams half as thick).
struct BeamMeasures {
  int stem = 0;       // B: a one-beam stem's length from its note to the stack's far edge
  int thickness = 0;  // K: one beam
  int gap = 0;        // D: between two beams

  static BeamMeasures ForStaff(int height, bool grace);
  int Pitch() const { return thickness + gap; }
  // A stem with k beams: from its note to the near edge of its stack (inner) and to the far
  // edge (outer). From the third beam on, every beam lengthens the stem by a pitch.
  int Inner(int k) const { return k <= 2 ? stem + gap - k * Pitch() : stem - 2 * thickness - gap; }
  int Outer(int k) const { return k <= 2 ? stem : stem + (k - 2) * Pitch(); }
};

// The y at x of the line through (x1, y1) and (x2, y2): y2 at x2, y1 at x1 or when the line is
// vertical, else by integer division.
int InterpolateY(int x1, int y1, int x2, int y2, int x);

// The line a beam record holds, as drawing shows it: from its rectangle's left to its right
// edge, at the two heights the user dragged (either set) or else along the stack's far edge
// that the rectangle, the level code, the slope bits and the first stem's direction give.
struct BeamLine {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
BeamLine RecordedBeamLine(const SymbolRecord* beam, bool firstDown, const BeamMeasures& measures);

// Lays out the beam group of the stem at `stem` on the row's staff with a chord layout mode
// (0 keeps directions, 1 automatic, 2 and 3 prefer down and up by turning one stem at a time,
// 4 keeps the beam line the user dragged). Writes the beam record's rectangle and slope bits
// and every member stem's end; outside mode 4 the members' columns are laid out again in
// mode 4, which keeps this beam. The stem's offset; -1 for a negative offset, a group without
// chord columns, or a group of level code 1 or less (nothing changes then).
int LayoutBeamGroup(CStoreContext& context, int stem, int mode, int row,
                    const ChordLayoutOptions& options = ChordLayoutOptions::OfScore());

}  // namespace vuvoze
