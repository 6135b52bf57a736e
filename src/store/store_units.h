#pragma once
// The units a score is measured in and the geometry of the page its rows last entered. Each
// score keeps its own (CScoreStore::m_Units and m_PageImage, reached from any of its header
// versions): nothing here is shared between scores, so two scores can be recognised or
// edited side by side.

#include <cstdint>

namespace vuvoze {

// Geometry of the page image a score's rows last entered (set from the PageFormat in force
// when a row enters a page; see store_rows.h).
struct PageImageHeader {
  uint16_t width = 0;        // pixels
  uint16_t height = 0;       // pixels
  uint16_t bytesPerRow = 0;  // of a one-bit image of that width, a multiple of 4
  uint32_t imageSize = 0;    // bytesPerRow x height
  int16_t blackIsZero = 1;   // 1: a 0 bit is black
};

// The resolution a score's positions are measured at (dots per inch) and the two distances
// the store's operations measure with, in pixels at that resolution: its small unit (dpi /
// 64: barline merges, record positions, end tolerances) and a sixth of an inch. A new score
// takes the 300 dpi values; recognition sets the units of the page it writes into the score
// (SetStoreUnits) as it writes that page.
struct StoreUnits {
  int16_t m_nDpi;
  int16_t m_nUnit;
  int16_t m_nSixthInch;

  bool operator==(const StoreUnits&) const = default;
};

constexpr int16_t kDefaultRecogDpi = 300;
constexpr int16_t kDefaultRecogUnit = kDefaultRecogDpi / 64;
constexpr int16_t kDefaultRecogSixthInch = kDefaultRecogDpi / 6;
constexpr StoreUnits kDefaultStoreUnits{kDefaultRecogDpi, kDefaultRecogUnit, kDefaultRecogSixthInch};

// The resolutions a score can be measured at: the small unit is at least one pixel, and
// positions are 16-bit.
constexpr int kMinUnitDpi = 64;
constexpr int kMaxUnitDpi = 32767;
// The units of a resolution within that range, as recognition measures a page at it.
constexpr StoreUnits UnitsOfDpi(int dpi) { return {int16_t(dpi), int16_t(dpi >> 6), int16_t(dpi / 6)}; }

// Bytes per row of a one-bit image `width` pixels wide: whole 32-bit words.
constexpr uint16_t BilevelBytesPerRow(int width) { return uint16_t(((width + 31) / 8) & ~3); }

}  // namespace vuvoze
