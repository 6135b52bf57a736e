#pragma once
// The playback values that marks take when they are placed: the velocity of each dynamics
// mark, the tempo of each tempo word, the default playback value of new slurs and hairpins,
// and the percentages by which articulations change their notes. They live in the
// VEZDocument settings block (vez_doc_settings.h), which the user edits; a mark record keeps
// the value it was given.

#include <cstdint>

namespace vuvoze {

// The built-in velocity of a dynamics code: codes 3 to 15: 45, 55, 65, 75, 85, 95, 105, 115,
// 110, 110, 35, 125, 80; 0 to 2: 0; any other code 85.
int GetDefaultDynamicsVelocity(int code);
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
