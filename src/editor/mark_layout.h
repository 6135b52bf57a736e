#pragma once
// The rectangles of the marks around the music: repeat words and signs, tempo words,
// dynamics, guitar chords, arpeggios, trills, hairpins, bowings, breath and pedal marks,
// fingerings and rehearsal numbers, and line marks (ottava, ritardando, accelerando,
// crescendo words).
//
// Coordinates are staff-relative page units (ls the line spacing). Each returns the record's
// offset; -1 for a negative offset, a record of another kind, a subtype no table knows, or a
// row that stands on no staff (nothing changes then).

#include <cstdint>

#include "platform/core/geometry.h"

namespace vuvoze {

class CStoreContext;

// The glyph's size from the record's left and top edge: a repeat mark ("repe"), a tempo word
// ("temp") or a dynamic ("dyns"). An "sf" or "sfz" is then set under or over the first stem
// it meets: centred on it, a line space beyond the stem's end and at least a line space clear
// of the staff.
int LayoutRepeatMark(CStoreContext& context, int row, int offset);
int LayoutTempoWord(CStoreContext& context, int row, int offset);
int LayoutDynamic(CStoreContext& context, int row, int offset);
// A guitar chord's frame: 7 line spaces wide, from 8 spaces above the staff to 1 above. Unless
// `final`, x is the point clicked and the frame starts 3 spaces left of it; unless
// `staffRelative`, x is a page x.
int LayoutGuitarChord(CStoreContext& context, int row, int offset, int x, bool final, bool staffRelative);
// Fits the arpeggio to its chord and joins its partner on the other staff; the arpeggio
// cursor's result (offsets of both in the low and high 16 bits).
int LayoutArpeggio(CStoreContext& context, int row, int offset);
// A trill: its glyph's box (centred on the point when it was entered as one), lifted above
// the staff and a line space clear of every stem it meets; the "tri-" at `continuation` gets
// the same rectangle.
int LayoutTrill(CStoreContext& context, int row, int begin, int continuation);
// A hairpin between its begin and end record: one and a half line spaces high when it has no
// height, lifted like a trill; both records get the rectangle.
int PlaceHairpin(CStoreContext& context, int row, int begin, int end);
// A bowing, breath or pedal mark, fingering or rehearsal number: its glyph's size from its
// left and top edge, anchored at half its width.
int LayoutMark(CStoreContext& context, int row, uint32_t tag, int offset);
// A line mark keeps its left and right edges; it lies two line spaces high below the staff
// (7 to 9 spaces down) when it was drawn upwards (`drawn`'s bottom above its top), else above
// it (5 to 3 spaces up).
int LayoutLineMark(CStoreContext& context, int row, int offset, const Rect& drawn);

}  // namespace vuvoze
