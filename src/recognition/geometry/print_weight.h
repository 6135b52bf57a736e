#pragma once
// The weight of the print, measured on the page's picture before anything is recognised: how
// thick its staff lines are against their distance, as the commonest vertical black run and
// the commonest white run between two black ones. In light print (lines a pixel thick, as a
// thinly printed or worn page scans) the thin strokes of accidentals, stems and flags break
// or vanish between the lines; such a page is recognised from a copy whose every stroke (but
// its specks) is a pixel thicker all round.

#include <cstdint>
#include <memory>

namespace vuvoze {

struct PrintWeight {
  int lineThickness = 0;  // pixels: the commonest vertical black run; 0 on a page without ink
  int lineDistance = 0;   // pixels: lineThickness plus the commonest white run between ink
};

// Columns sampled: one in this many.
constexpr int kPrintWeightColumnStep = 8;
// Runs longer than this (pixels) are no staff line nor the space between two: they are not
// counted.
constexpr int kPrintWeightLongestRun = 64;
// Light print: lines this many times as thick reach no further than their distance.
constexpr int kLightPrintDistanceRatio = 12;

// dib: a packed bilevel DIB (info header, two palette entries, rows bottom-up, a 0 bit black).
// A zero weight when dib is null or not such a picture.
PrintWeight MeasurePrintWeight(const uint8_t* dib);

// Lines a twelfth of their distance thick or thinner (and at least a pixel).
bool IsLightPrint(const PrintWeight& weight);

// Specks: pieces of ink (joined at sides and corners) no wider and no taller than this, in
// pixels. A worn page's specks are not thickened: a speck grown into a blob closes the opening
// of a common-time C or fills a half note's hole, and costs the symbol search its time.
constexpr int kSpeckPixels = 3;

// A copy of dib in which each black pixel's eight neighbours are black too, but for the pixels
// of specks, which stay as they are (the row padding stays as it was); null when dib is not a
// bilevel DIB or memory runs out.
std::unique_ptr<uint8_t[]> ThickenedCopy(const uint8_t* dib);

}  // namespace vuvoze
