#pragma once
// The editor's view of the VEZView settings block (176 bytes, little-endian): the view
// options word and the colours that drawing reads. The block itself, the program's and each
// score's, is the store's (store/vez_doc_settings.h).

#include <cstddef>
#include <cstdint>

#include "store/vez_doc_settings.h"

namespace vuvoze {

// Bits of the view options (the 32-bit word at byte 0).
constexpr uint32_t kViewLayoutFrames = 0x2000;  // record rectangles and anchors are shown

// The view options word of h's score (of the program's block for a header outside any store).
uint32_t GetViewOptions(const ScoreHeader* h);

}  // namespace vuvoze
