#pragma once
// Clefs, key signatures and time signatures: their rectangles from the glyphs they show.
//
// Coordinates are staff-relative page units; x is the left edge the signature gets. Each
// returns the record's offset, -1 for a negative offset, a record of another kind or a row that
// stands on no staff (nothing changes then).

namespace vuvoze {

class CStoreContext;

// The clef at `offset` of the row's staff: its glyph's box at its height on the staff (the
// music font's own height on a staff whose entry flag is set), anchored one thickness unit in.
// On row 0 the music after it is moved to make room for it.
int LayoutClef(CStoreContext& context, int offset, int x, int row);
// The key signature at `offset`: the naturals that cancel the old key, then the accidentals
// of the new one, written rightwards from x; a signature that shows nothing is one line space
// wide and as high as the staff.
int LayoutKeySignature(CStoreContext& context, int offset, int x, int row);
// The time signature at `offset`: as wide as the common-time glyph and as high as the staff.
int LayoutTimeSignature(CStoreContext& context, int offset, int x, int row);

}  // namespace vuvoze
