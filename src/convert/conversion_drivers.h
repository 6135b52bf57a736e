#pragma once
// The entry points that keep a score's sequence in step with the score: each converts the
// smallest scope that covers what changed — one measure at a record, the stretch after a
// changed symbol, one staff, one system, one page, one score-part, or the whole score. All end
// in the measure conversion (ReadMeasure, AlignMeasure, WriteMeasure).
//
// Every driver works on the current store (the caller makes the score's store current first)
// and returns 0 at once while the synchronisation is switched off; a score whose sequence was
// never built is built whole instead. Undo recording of the sequence is off while a driver
// works, and the cursor row it is given is put back.

#include "convert/conversion.h"
#include "convert/measure_table.h"
#include "scoremidi/score_midi_api.h"

namespace vuvoze {

// `position` a record offset; negative: the measure that ends at its absolute value.
// `following` / `preceding`: the neighbouring measure's table when a neighbour converts this
// one again (grace notes before the beat, ties over the barline).
int UpdateMidiAtCursor(CConversion& cv, ScoreHeader* h, int row, int position, MeasureTable* following = nullptr,
                       MeasureTable* preceding = nullptr);
int UpdateMidiForSymbol(CConversion& cv, const SymbolMidiUpdate& update);
int UpdateMidiForStaff(CConversion& cv, ScoreHeader* h, int row, int staff, int system, int page, int part,
                       bool staffIsNumber);
int UpdateMidiForSystem(CConversion& cv, ScoreHeader* h, int row, int system, int page, int part);
int UpdateMidiForPage(CConversion& cv, ScoreHeader* h, int row, int page, int part);
int UpdateMidiForScorePart(CConversion& cv, ScoreHeader* h, int row, int part);
// A staff's place packed into one word: score-part, page, system and staff index, a byte each.
constexpr uint32_t PackStaffPlace(int part, int page, int system, int staff) {
  return uint32_t(part & 0xFF) << 24 | uint32_t(page & 0xFF) << 16 | uint32_t(system & 0xFF) << 8 |
         uint32_t(staff & 0xFF);
}
// Which staves of a glissando chain (the staves of one part staff in successive systems that
// glissandos join over the system breaks) are converted: those before the given staff, the
// whole chain (the staff alone when it is in no chain), or those after it. 1 when it
// converted; 0 when the range is empty or a staff failed. The staves before or after are what a page's conversion adds
// to its own: a glissando's start must be converted before its end, in one nesting.
constexpr int kChainToHere = 0;
constexpr int kChainWhole = 1;
constexpr int kChainFromHere = 2;
int UpdateMidiForGlissandoChain(CConversion& cv, ScoreHeader* h, int row, uint32_t staffPos, int mode);
// The whole score again (progress text `caption`, 0 for the standard one). 1 when every part
// converted.
int RebuildScoreMidi(CConversion& cv, ScoreHeader* h, int row, int caption);
// The rebuild of the sequence's Refresh command: the cursor row's record positions are kept.
int RefreshScoreMidiKeepCursor(CConversion& cv, ScoreHeader* h, int row);
int BuildScoreMidiIfNeeded(CConversion& cv, CScoreStore* store, ScoreHeader* h);
// The channel slots of every track (phase 1 before a rebuild, 0 after it).
void SetupScoreTracks(CConversion& cv, ScoreHeader* h, int row, int phase);
void SetupStaffVoices(CConversion& cv, int row, ScoreHeader* h, int phase);
// The output channels of the used channel slots of every staff track: a voice with a channel
// of its own on it, the others each on a channel that no other voice plays on, chosen from the
// score alone (the same after any update as after a rebuild).
void ChooseAutomaticChannels(CConversion& cv, ScoreHeader* h, int row);
// Gives the chord at a page point of row 0's staff the user voice (1-4) and converts its
// measure again; the column's offset, negative when nothing was hit.
int ChangeStemVoiceAt(CConversion& cv, ScoreHeader* h, int x, int y, int voice);

}  // namespace vuvoze
