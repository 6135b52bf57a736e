#pragma once
// How many flags hang at the free end of a stem without beams, counted by density or by
// contour. (Whether a blob is a wavy line is recognition/geometry/wavy_line.h.)
//
// Coordinates are page pixels; the page is read through its run queries only.

#include <cstdint>

namespace vuvoze {

class CRecogPage;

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
