#pragma once
// What the editor reads of the palettes' state: the palette mode word. The score view owns
// the palettes and installs its state at start-up; until then the mode is 0 (no edit mode).

#include <cstdint>

#include "platform/core/service_slot.h"

namespace vuvoze {

// Bits of the palette mode word read by drawing.
constexpr uint32_t kModeEditShape = 0x8000;
constexpr uint32_t kModeHiddenSymbols = 0x10000;

class IPaletteState {
 public:
  virtual ~IPaletteState() = default;
  // The palette mode word.
  virtual uint32_t GetMode() = 0;
};

extern ServiceSlot<IPaletteState> g_PaletteState;

// True in Edit Shape mode for the kinds of records that can be reshaped there.
bool CanEditShape(uint32_t mode, uint32_t tag);

}  // namespace vuvoze
