#pragma once
// The search for a small, compact, solidly filled blob (a staccato dot, the dots of a bass
// clef or a fermata) in a region of the page.
//
// Rectangles are left, top, right, bottom in page pixels. The block found is reported with
// its last column and the row after its last row: (L, Top, R, Bot + 1).

#include <cstdint>

namespace vuvoze {

class CRecogPage;

// A block is filled when its outline has no defect, or when the defects are at most this
// share of its perimeter while the outline's turns toward round are at least the second share
// and outnumber the defects by the third.
constexpr double kBlockMaxDefectShare = 0.3;
constexpr double kBlockMinTurnShare = 0.16;
constexpr double kBlockMinTurnLead = 0.05;
// Runs no longer than this many pixels are noise, never a block's row.
constexpr int kBlockNoiseRun = 2;

// Looks for a block n to m pixels across in region (clipped to the page). margin > 0: the
// block must end more than margin columns before the region's right edge. Returns the
// largest right edge of the block's rows (its last black column) and writes the block's
// rectangle into out; 0 when there is none.
int16_t FindFilledBlock(const CRecogPage& page, const int region[4], int n, int m, int margin, int out[4]);

}  // namespace vuvoze
