#pragma once
// Drawing guitar-chord symbols ("guch" records, editor/guitar_chord.h): the chord label above
// a fretboard diagram.

#include <cstdint>

#include "editor/guitar_chord.h"
#include "platform/core/geometry.h"
#include "platform/gfx/device_units.h"
#include "platform/gfx/font_faces.h"

namespace vuvoze {

class CDrawContext;
struct SymbolRecord;

// How the view shows chord symbols.
struct GuitarChordLook {
  uint8_t flags = kChordShowLabel | kChordShowDiagram;
  uint8_t scale = 90;  // percent, 1-100
  LogFont font = MakeLogFont("Times New Roman", -16, 400, false);
  ColorRef labelColour = 0;
  bool blackLabels = false;  // the view prints in black
};

// A box scaled by percent (1-100) toward its left-bottom corner.
Rect ScaleChordBox(const Rect& box, int scale);
// The grid of the chord's diagram inside box (left as it is when false), with the string and
// fret spacing; false when the chord has fewer than 2 strings or fret lines.
bool LayoutChordGrid(const SymbolRecord* chord, Rect* box, int spacing[2]);
// Draws the chord's diagram into box, which becomes the grid used. A diagram that cannot be
// laid out is replaced by an empty grid of six strings and five lines (false).
bool DrawChordDiagram(CDrawContext& dc, const SymbolRecord* chord, Rect* box, ColorRef gridColour,
                      ColorRef markColour);

// Draws the symbol into box (device coordinates): scaled toward its left-bottom corner, the
// diagram in its lower part and the label above it, as the flags ask. The label keeps a
// selected (magenta) or greyed (silver) colour; otherwise it takes the look's label colour.
// True when something was drawn.
bool DrawGuitarChord(CDrawContext& dc, const SymbolRecord* chord, const Rect& box, ColorRef colour,
                     const GuitarChordLook& look);

}  // namespace vuvoze
