#pragma once
// Alternative endings (volta brackets) on barlines: byte 24 of a barline holds in its low
// nibble the number of the ending that starts there and in its high nibble the number of the
// one that ends there (0: none), byte 25 the passes of the ending that starts there. Every
// barline changed is reported to the score's MIDI sequence with its repeat roles.
//
// All work on row 0's system or score-part; row 3 visits a system's staves and is put back.

#include <cstdint>

namespace vuvoze {

class CScoreContext;

// Writes the ending byte (and the pass count when above 0) into every barline with the key on
// the staves of row 0's system. The ending byte.
int SetBarlineEnding(CScoreContext& context, int key, int ending, int count);
// Gives the barlines with the key the type the ending byte calls for: a right repeat (137)
// where the first ending closes or where one ending closes and the next starts, a final
// barline (132) where a later ending closes, a plain barline (129) where one only starts.
// That type; 0 for an ending byte of 0 (nothing changes).
int SetEndingBarline(CScoreContext& context, int key, int ending);
// Numbers the endings of row 0's score-part from its first page on, along the barlines of the
// first staff of every system; row 0 is put back. The running number at the end.
int NumberEndings(CScoreContext& context);

}  // namespace vuvoze
