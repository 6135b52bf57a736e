#pragma once
// Drawing a tempo mark ("temk" record, store/tempo_marks.h): the beat note from the
// rectangle's left edge standing on its bottom, a quarter of the rectangle's height being one
// staff space of the music font, then " = " and the beats per minute.

#include <QColor>

#include "platform/core/geometry.h"
#include "platform/gfx/device_units.h"

namespace vuvoze {

class CDrawContext;
struct SymbolRecord;

// Draws the mark in the rectangle (device coordinates) in the colour; with `opaque` the
// characters stand on cells of the background colour. True when every glyph and the text
// were drawn; false (nothing drawn) for no record, a record too short, or a beat value or bpm
// of 0.
bool DrawTempoMarkRecord(CDrawContext& dc, const SymbolRecord* mark, const Rect& rect, ColorRef colour, bool opaque,
                         QColor background = Qt::white);

}  // namespace vuvoze
