#pragma once
// Playback values given to every marking of one kind in the whole score, when the user asks
// in a symbol's property dialog that the value apply to all of them. The caller brackets the
// call in a whole-score undo step and refreshes the views and the sequence afterwards.
//
// Each writes the value into every qualifying record of the score the context works on (for
// a pair, also into the end record: the first later record of the same staff that names the
// begin; a begin without one leaves the rest of its staff alone). Row 0 is put back. Each
// returns 0.

#include <functional>

namespace vuvoze {

class CScoreContext;

// Row 0 over every staff of every system, page and score-part, in order; f runs on each.
// Row 0 is put back.
void ForEveryScoreStaff(CScoreContext& c, const std::function<void()>& f);

// Hairpins ("dyna" with "dyn-") of the direction (true: crescendo): +19 of both.
int SetAllHairpinValues(CScoreContext& c, int begin, int end, bool crescendo);
// Crescendo lines of the flag: the low byte of each value.
int SetAllCrescendoLineValues(CScoreContext& c, int begin, int end, bool flag);
int SetAllAccelerandoValues(CScoreContext& c, int begin, int end, bool flag);
int SetAllRitardandoValues(CScoreContext& c, int begin, int end);
int SetAllTrillValues(CScoreContext& c, int value);
// Tempo words of the code: the tempo as an unsigned 16-bit value.
int SetAllTempoWordValues(CScoreContext& c, int tempo, int code);
// Dynamics of the code: their velocity.
int SetAllDynamicVelocities(CScoreContext& c, int velocity, int code);
int SetAllArpeggioValues(CScoreContext& c, int value);
// Slurs and their ends: the legato extension in percent, bit 7 set when it is not applied.
int SetAllSlurLegato(CScoreContext& c, int percent, bool apply);

}  // namespace vuvoze
