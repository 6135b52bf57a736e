#pragma once
// Shape tests on one rectangle: whether a tall thin blob is a wavy vertical line (an
// arpeggio sign, or a wavy barline), and how many flags hang at the free end of a stem
// without beams, counted by density.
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

// Flags by density: the band right of the stem, M (the mean filled note-head width) wide,
// over the stem without a quarter of the staff height at the end where the head sits
// (direction 1: the bottom, 0: the top). Runs of rows fuller than M/3, taller than an
// eighth of the staff height and at most 3/4 black, each count (rows + H/8) / (H/4) flags.
// stem and flagRect are left, top, right, bottom; flagRect becomes the union of the blocks
// (untouched when none). A staff lower than kMinFlagStaffHeight pixels counts no flag.
constexpr int kMinFlagStaffHeight = 4;
int CountFlagsByDensity(const CRecogPage& page, const int stem[4], int direction, int flagRect[4], int staffHeight,
                        int headWidth);

// Flags by contour: the width of the ink right of the stem's last column, row by row, cleaned
// of beams and heads (wider than H/5) and of jumps over kContourMaxJump pixels, then each peak
// of it is traced outward along the flag's stroke. A flag is longer than H/5, at least H/8
// wide, stays within H/4 of the stem's ends and misses at most half its rows. direction 1
// traces downward (flags hanging from the top of a stem), 0 upward. At most kMaxFlags flags;
// flagRect becomes their union (untouched when none). lineDistance: the staff's line
// distance, the most rows a trace may miss.
constexpr int kMaxFlags = 6;
constexpr int kContourMaxJump = 5;
int CountFlagsByContour(const CRecogPage& page, const int stem[4], int direction, int flagRect[4], int staffHeight,
                        int lineDistance);

}  // namespace vuvoze
