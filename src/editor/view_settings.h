#pragma once
// The editor's view of the VEZView settings block (176 bytes, little-endian): the view
// options word and the colours that drawing reads.
//
// The application loads the block at start-up and saves it at exit, and hands it out through
// the program's options (store/program_options.h). Without them the editor reads a block of
// its own holding the designed default values.

#include <cstddef>
#include <cstdint>

namespace vuvoze {

constexpr size_t kVezViewSettingsBytes = 176;

// Bits of the view options (the 32-bit word at byte 0).
constexpr uint32_t kViewLayoutFrames = 0x2000;  // record rectangles and anchors are shown

// The block in use (never null; kVezViewSettingsBytes bytes).
uint8_t* GetVezViewSettings();
// The view options word of the block in use.
uint32_t GetViewOptions();

}  // namespace vuvoze
