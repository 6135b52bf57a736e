#pragma once
// Specks of a worn page read from the run stores: small pieces of ink that are no part of a
// symbol.

#include <utility>
#include <vector>

#include "recognition/geometry/recog_page.h"

namespace vuvoze {

// The pixels of the piece of ink (joined at sides and corners) that holds the black pixels
// [x0, x1) of row y, when the piece is no wider and no taller than `most` pixels; empty when it
// is larger, or when none of those pixels is black.
std::vector<std::pair<int, int>> SmallPieceAt(const CRecogPage& page, int x0, int x1, int y, int most);

// Whether the black pixel (x, y) belongs to a speck: a piece of ink (joined at sides and corners)
// no wider and no taller than kSpeckPixels (the print weight's specks). False for a white pixel.
bool InSpeck(const CRecogPage& page, int x, int y);

}  // namespace vuvoze
