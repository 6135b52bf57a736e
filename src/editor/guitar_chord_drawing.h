#pragma once
// Guitar-chord symbols ("guch" records): the chord label above a fretboard diagram.
//
// A "guch" record is 72 bytes: the record header, then the chord's definition: +16 root and
// +17 bass (bits 0-5 the letter, 1-7 for C-B, 0 none; bit 6 sharp, bit 7 flat; a bass of 0 is
// no bass), +18 tonality (4 bytes), +22 extension (6), +28 augmentation (10), each
// zero-terminated; +38 the grid (high nibble strings, low nibble fret lines with the nut);
// +39 the base fret (bits 0-3); +40 one 16-bit word per string (bits 0-3 the row of its mark,
// 4-5 its kind: 1 a dot, 2 a cross; bit 7 a barre starting here, 8-11 its row, 12-15 its last
// string).

#include <QString>
#include <cstdint>

#include "platform/core/geometry.h"
#include "platform/gfx/device_units.h"
#include "platform/gfx/font_faces.h"

namespace vuvoze {

class CDrawContext;
struct SymbolRecord;

constexpr int kGuitarChordBytes = 72;
// Display flags of chord symbols.
constexpr uint8_t kChordShowLabel = 0x01;
constexpr uint8_t kChordShowDiagram = 0x02;
constexpr uint8_t kChordShortTonality = 0x10;

// How the view shows chord symbols.
struct GuitarChordLook {
  uint8_t flags = kChordShowLabel | kChordShowDiagram;
  uint8_t scale = 90;  // percent, 1-100
  LogFont font = MakeLogFont("Times New Roman", -16, 400, false);
  ColorRef labelColour = 0;
  bool blackLabels = false;  // the view prints in black
};

// The display form of a tonality: "M" / "maj" for "M", "ma", "maj" and "m" / "min" for "m",
// "mi", "min" (the short form with kChordShortTonality); any other text as it is.
QString TonalityForm(const QString& text, uint8_t flags);
// The chord's label: root, tonality, extension, augmentation and "/" with the bass.
QString GuitarChordLabel(const SymbolRecord* chord, uint8_t flags);
// The grid of the chord's diagram inside box (left as it is when false), with the string and
// fret spacing; false when the chord has fewer than 2 strings or fret lines.
bool LayoutChordGrid(const SymbolRecord* chord, Rect* box, int spacing[2]);

// Draws the symbol into box (device coordinates): scaled toward its left-bottom corner, the
// diagram in its lower part and the label above it, as the flags ask. The label keeps a
// selected (magenta) or greyed (silver) colour; otherwise it takes the look's label colour.
// True when something was drawn.
bool DrawGuitarChord(CDrawContext& dc, const SymbolRecord* chord, const Rect& box, ColorRef colour,
                     const GuitarChordLook& look);

}  // namespace vuvoze
