#pragma once
// The page layout of a score made from a MIDI sequence: how tall its staves are, how many
// measures go on a system and how many systems on a page, the gaps between staves and
// systems, and how many pages the score takes. All values are page units of a page 2550 by
// 3300 at 300 dots an inch, whose music area is 2700 units high.

#include <cstdint>
#include <vector>

namespace vuvoze {

constexpr int kConvPageWidth = 2550;
constexpr int kConvPageHeight = 3300;
constexpr int kConvPageScale = 300;
constexpr int kConvPageMargin = 100;
constexpr int kConvMusicHeight = 2700;  // room for the systems of a page
constexpr int kConvSystemLeft = 100;
constexpr int kConvSystemRight = 2450;
constexpr int kConvLastBarlineX = 2449;
constexpr int kConvBarlineSpan = 2350;
constexpr int kConvMaxStaves = 31;
constexpr int kConvMaxPages = 64;
constexpr int kConvFirstPageTop = 500;  // below the title
constexpr int kConvLaterPageTop = 300;

struct ConvLayout {
  int staffHeight = 64;  // H: top to bottom staff line
  int noteStep = 8;      // half a staff space: (H + 4) >> 3
  int measuresPerSystem = 2;
  int systemsPerPage = 1;
  int staffGap = 0;   // from one staff's bottom to the next one's top
  int systemGap = 0;  // from one system's bottom to the next one's top
  int pageCount = 1;
  int systemsOnLastPage = 1;
  // x of the barlines of a system: measuresPerSystem + 1 values from 100 to 2449; for a
  // system of fewer measures (the last one) `measures` + 1 values over the same width, so
  // that its staves end at its final barline.
  int BarlineX(int i, int measures = 0) const;
};

// What one measure of a system asks of its width: its share of the even grid, the room its
// barline and signatures take, and the least room its music takes (its columns side by side,
// each clear of the one before it).
struct MeasureRoom {
  int grid = 0;
  int overhead = 0;
  int content = 0;
};
// How wide each of these measures is when they share `width` (what is left of a system): each
// keeps its grid width unless its music needs more (overhead + content); a measure that needs
// more gets what it needs and the others give up room in proportion to their grid width, none
// below its own need. When the width cannot hold every measure's need, each keeps its
// overhead and its music closes up by the same fraction as every other measure's; when not
// even the overheads fit, the grid widths are scaled to `width`. The widths add up to `width`
// (less the rounding).
std::vector<int> ShareSystemWidth(int width, const std::vector<MeasureRoom>& measures);

enum class ConvLayoutResult { Stop = 0, Fixed = 1, AskAgain = -1 };

// The layout of `staves` staves and `measures` measures, with the measures per system and
// systems per page chosen (0: automatic) and the note-on grid division (32, 64 and 96 give
// room for more notes a measure). Fixed, or TooManyPages when it takes more than 64 pages
// (the caller asks the user); staves outside 1..31 are refused by the caller first.
bool ComputeConversionLayout(int staves, int measures, int measuresPerSystem, int systemsPerPage, int noteOnDivision,
                             ConvLayout* out);

// Set bits of a 16-bit channel mask, channel 10 (bit 9) not counted.
int CountMelodicChannels(uint32_t mask);

}  // namespace vuvoze
