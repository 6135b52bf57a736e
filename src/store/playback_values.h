#pragma once
// The playback values that marks take when they are placed: the velocity of each dynamics
// mark, the tempo of each tempo word, the default playback value of new slurs and hairpins,
// and the percentages by which articulations change their notes. They live in the
// VEZDocument settings block (vez_doc_settings.h), which the user edits; a mark record keeps
// the value it was given.

#include <cstdint>

// GetDefaultDynamicsVelocity, the built-in velocities, lives with the playback tables.
#include "scoremidi/score_midi_api.h"

namespace vuvoze {

// The velocity configured for a dynamics code 0-15 (the settings block's table); 85 for any
// other code.
int GetDynamicsVelocity(int code);
// The tempo configured for a tempo-word code 1-8 in beats per minute; 120 for any other code.
int GetTempoMarkBpm(int code);
// The playback value that new slurs and hairpins take.
uint8_t GetSlurPlaybackDefault();
// The percentages (bit 7: the mark leaves playback alone) that articulations set in a stem:
// staccato shortening, tenuto lengthening, fermata tempo reduction and accent velocity rise.
uint8_t GetStaccatoShortenPercent();
uint8_t GetTenutoLengthenPercent();
uint8_t GetFermataTempoPercent();
uint8_t GetAccentVelocityPercent();

}  // namespace vuvoze
