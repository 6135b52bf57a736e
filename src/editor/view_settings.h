#pragma once
// The editor's view of the VEZView settings block (176 bytes, little-endian): the view
// options word and the colours that drawing reads.
//
// The application shell loads the block at start-up and saves it at exit; it points the
// editor at its block with SetVezViewSettings. Until then the editor reads a block of its own
// holding the designed default values.

#include <cstddef>
#include <cstdint>

namespace vuvoze {

constexpr size_t kVezViewSettingsBytes = 176;

// Bits of the view options (the 32-bit word at byte 0).
constexpr uint32_t kViewLayoutFrames = 0x2000;  // record rectangles and anchors are shown

// The block in use (never null; kVezViewSettingsBytes bytes).
uint8_t* GetVezViewSettings();
// Points the editor at the shell's block (kVezViewSettingsBytes bytes that live as long as
// the editor uses them); null returns to the editor's own block of default values.
void SetVezViewSettings(uint8_t* block);
// The view options word of the block in use.
uint32_t GetViewOptions();

}  // namespace vuvoze
