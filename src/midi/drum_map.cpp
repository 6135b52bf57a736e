/*
 * Supplies the default percussion keys of the staff positions, singly or as a whole map.
 */
#include "midi/drum_map.h"

namespace vuvoze {
namespace {

constexpr uint8_t kGeneralMidiDrums[kDrumMapPositions] = {36, 61, 60, 63, 35, 37, 38, 42, 46, 44, 45, 69, 49,
                                                          51, 53, 74, 54, 55, 56, 76, 57, 75, 59, 79, 81};

}  // namespace

uint8_t DefaultDrumMapKey(int position) {
  // The range check keeps any other index off the table.
  return position >= 0 && position < kDrumMapPositions ? kGeneralMidiDrums[position] : 0;
}

void InitDefaultDrumMap(uint8_t* map) {
  for (int i = 0; i < kDrumMapPositions; ++i) map[i] = kGeneralMidiDrums[i];
}

}  // namespace vuvoze
