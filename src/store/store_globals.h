#pragma once
// Process-wide values of the store: the recognition resolution units and the geometry of the
// page being shown or recognised.
//
// Single-threaded: whichever caller works next sets them (the page recognition per page, the
// store when a cursor row enters a page).

#include <cstdint>

namespace vuvoze {

// Geometry of the page image being shown or recognised. One instance lives for the whole run.
struct PageImageHeader {
  uint16_t width = 0;        // pixels
  uint16_t height = 0;       // pixels
  uint16_t bytesPerRow = 0;  // of a one-bit image of that width, a multiple of 4
  uint32_t imageSize = 0;    // bytesPerRow x height
  int16_t blackIsZero = 1;   // 1: a 0 bit is black
};

// Points at the one PageImageHeader (never null).
extern PageImageHeader* g_pPageImageHeader;

// Recognition resolution (dots per inch), its small distance unit (dpi / 64) and a sixth of
// an inch (dpi / 6), in pixels. CreateScoreStore sets 300, 4 and 50; the page recognition
// sets them for each page it recognises.
extern int16_t g_nRecogDpi;
extern int16_t g_nRecogUnit;
extern int16_t g_nRecogSixthInch;

constexpr int16_t kDefaultRecogDpi = 300;
constexpr int16_t kDefaultRecogUnit = kDefaultRecogDpi / 64;
constexpr int16_t kDefaultRecogSixthInch = kDefaultRecogDpi / 6;

// Bytes per row of a one-bit image `width` pixels wide: whole 32-bit words.
constexpr uint16_t BilevelBytesPerRow(int width) { return uint16_t(((width + 31) / 8) & ~3); }

}  // namespace vuvoze
