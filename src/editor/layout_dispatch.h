#pragma once
// Laying out again the symbol under a click: the editor's answer to a click on the score with
// no palette tool, which picks the layout of the record's kind.

#include "platform/core/geometry.h"

namespace vuvoze {

class CScoreContext;

// What RelayoutAtPoint reports.
constexpr int kRelayoutDone = 4;       // a record was laid out (or its hidden bit toggled)
constexpr int kRelayoutNothing = 0;    // no record of a kind with a layout under the point
constexpr int kRelayoutNoButton = -1;  // the left mouse button was not held down

// Lays out again the record under the page point on row 0's staff. A click on a note head, a
// stem or a chord lays out the whole chord column in one undo step (and makes the note row
// 0's current note); clefs, key and time signatures, repeat marks, tempo words, dynamics,
// barlines (with their system partners), arpeggios and tuplets (then the staff's brackets are
// stacked again) get their own layouts. In Hidden Symbols mode the record's hidden bit is
// toggled instead. Nothing is changed unless the left button is held down (buttons: kMouseLeft,
// kMouseRight, as the view's input left them).
int RelayoutAtPoint(CScoreContext& context, Point page, unsigned buttons);
// The same for the record at `offset` of row 0's staff (`column`: its chord column when it is
// a stem or note, -1 to find it), the button and the mode aside: kRelayoutDone or
// kRelayoutNothing.
int RelayoutRecord(CScoreContext& context, int offset, int column);

}  // namespace vuvoze
