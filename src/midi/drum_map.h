#pragma once
// The drum map: the percussion key that each of the 25 positions of a drum staff plays (0 for
// none), kept program-wide as the DrumSet settings block. A first byte of 0xFF means the map
// was never set, and the General MIDI defaults apply.

#include <cstdint>

namespace vuvoze {

constexpr int kDrumMapPositions = 25;
constexpr uint8_t kDrumMapNotSet = 0xFF;

// The General MIDI key of a position (0-24).
uint8_t DefaultDrumMapKey(int position);
// Writes the General MIDI defaults into a map of kDrumMapPositions bytes.
void InitDefaultDrumMap(uint8_t* map);

}  // namespace vuvoze
