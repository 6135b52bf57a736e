#pragma once
// Windows BMP files: reading one uncompressed bitmap into a shell of one page, and writing an
// image as it is held.

#include <cstdint>
#include <cstdio>
#include <span>

#include "images/engine_image.h"

namespace vuvoze {

constexpr int kFormatBmp = 1024;
constexpr int kFormatBmpCompressed = 1025;

// Reads the BMP file held in `file`. Writes kFormatBmp to *format first, kFormatBmpCompressed
// for a compressed bitmap (which is not read). Every header field, the palette and the pixel
// rows are checked against the file's length before use (see the .cpp); a file that fails
// gives null and allocates nothing. A 1-bit page ends with a set bit meaning black whatever
// its palette order, an 8-bit page with 0 meaning black. With `bilevel` a grey page is
// thresholded at its AutoThreshold and other types than bilevel and grey fail.
ShellPtr ReadBmp(std::span<const uint8_t> file, bool bilevel, int* format);

// Writes `img` as a BMP file: file header, the image's info header and palette, its pixel
// rows as held. False when a write fails.
bool WriteBmp(std::FILE* file, const EngineImage* img);

}  // namespace vuvoze
