#pragma once
// Whether a tall thin blob is a wavy vertical line: an arpeggio sign found among the symbols,
// or a wavy stroke standing where the barline stage looks for a bar between two staves.
//
// Coordinates are page pixels; the page is read through its run queries only.

#include <cstdint>

namespace vuvoze {

class CRecogPage;
struct Rect16;

// A wave's edges must rise and fall at least this many pixels (a quarter of their range,
// at least 2) to count as a turn; a range below 4 pixels is a straight edge.
constexpr int kWaveMinTolerance = 2;
// A wavy line is at least twice as high as wide, and its stroke window at most a third of its
// height.
constexpr int kArpeggioMinAspect = 2;
constexpr int kArpeggioMaxWindowShare = 3;

// True when box (left, top, right, bottom; in/out) holds a wavy vertical line whose waves
// have a period of at most 3/2 unit; the box then becomes the tight box of the line. scratch
// holds at least `scratchLength` 16-bit values and must hold twice the line's height.
bool IsArpeggio(const CRecogPage& page, int box[4], int16_t* scratch, int scratchLength, int unit);
// IsArpeggio on a rectangle with a page-sized scratch buffer and unit = its height / 5.
bool IsWavyBarline(const CRecogPage& page, const Rect16& rect);

// On row y: the black run through the quarter point of [*x0, *x1] (or, when that pixel is
// white, the first black run after it) replaces them when it lies within them (its end
// exclusive); otherwise both become -1.
void FindRowStroke(const CRecogPage& page, int* x0, int* x1, int y);

}  // namespace vuvoze
