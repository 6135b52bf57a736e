#pragma once
// Cutting a page into zones: blocks of text read one after another, each with its own skew
// and line statistics. The layout works on a tile image of the page (a tile holding any black
// pixel is one black pixel), whose connected components are the blocks; blocks are purged of
// vertical bars and sparse noise, merged where they belong together, taken in reading order
// and cut out; a zone still large and not plainly one paragraph is laid out again with tiles
// one pixel smaller. Picture zones are reported (event 9) instead of being read.

#include <vector>

#include "images/engine_image.h"
#include "textocr/engine_run.h"
#include "textocr/shape.h"

namespace vuvoze::textocr {

// Zones below this height (pixels) are not split further.
constexpr int kMinSplitHeight = 500;
// Tiles smaller than this (pixels) end the splitting.
constexpr int kMinTileToSplit = 9;
// A sub-zone that falls into more blocks than this is too fragmented and read whole.
constexpr int kMaxBlocksToSplit = 25;

// Paragraph test on the row histogram (pixels).
constexpr int kDarkRowPixels = 16;    // a row with more black pixels is dark
constexpr int kTextRowMinRows = 7;    // a text line is more dark rows than this
constexpr int kTextRowMinPeak = 100;  // ... whose darkest row has at least this many
constexpr int kTextRowMaxRows = 64;   // a run of dark rows this long is no text line
constexpr int kParagraphMaxGap = 64;  // lines of a paragraph are closer than this
constexpr double kPictureInk = 0.8;   // share of black pixels of a picture

// Purging blocks (tiles, percent).
constexpr int kBarRatio = 10;         // height / width above this: a vertical bar
constexpr int kMaxBlockRatio = 10;    // a compact block is at most this elongated
constexpr int kMinCompactTiles = 16;  // ... and larger than this
constexpr int kMinBlockDensity = 10;  // a sparse block stays above this ink percentage

// Merging blocks.
constexpr double kSideBySideOverlap = 0.8;  // vertical overlap of blocks on one text line
constexpr int kMergeReachTiles = 4;         // tiles between neighbours that still merge
constexpr int kShortBlockPixels = 50;       // a block lower than this merges sideways
constexpr int kNarrowBlockDivisor = 6;      // ... or one narrower than the page / this
constexpr double kCrossOverlapHigh = 0.6;   // overlaps in both directions that merge
constexpr double kCrossOverlapLow = 0.1;

// Reading order.
constexpr int kAboveTiles = 2;          // a block this much higher comes first
constexpr double kBesideOverlap = 0.5;  // overlapping more than this: the left one first
constexpr int kNextZoneReach = 4;       // farther than this: start again from the top
constexpr int kFarAway = 1000000;

// The zones of a page in reading order. The page itself may be one of them (not owned);
// zones cut out of it are owned here.
struct ZoneShell {
  std::vector<EngineImage*> zones;
  std::vector<ImagePtr> owned;
};

// Taken at the first level: the page's size.
struct LayoutState {
  int pageWidth = 0;
  int pageHeight = 0;
};

// Lays `image` out at `level` (1 for a page) with tiles tw x th. Returns 1 when the image
// itself was added to the shell, 0 when it was split into zones added by deeper calls, or
// dropped as a picture (reported with event 9).
int ZoneLayout(EngineRun& run, LayoutState& state, EngineImage* image, int level, int tw, int th, ZoneShell& shell);

// 0 a paragraph, 1 a picture, 2 anything else.
int ParagraphTest(const EngineImage* image);
// The number of text lines of a row histogram; *largestGap (may be null) gets the longest run
// of light rows between two counted lines.
int CountTextRows(const int* rows, int rowCount, int* largestGap);

// The tile image of `source` (a black pixel for every tile holding ink): 0, or -1.
int BuildTileImage(EngineImage* out, const EngineImage* source, int tw, int th);
// The image of a block's box in pixels holding only the pixels of the block's own tiles,
// with the source's resolution and transform shifted to the box: 0, or -1.
int BuildZoneImage(EngineImage* out, const EngineImage* source, const Shape* block, int tw, int th);

// Removes vertical bars and sparse blocks.
void PurgeZones(ShapeList* blocks, const EngineImage* source, int tw, int th);
// Percentage of black pixels in the block's tiles (each clipped to the source).
int ZoneDensity(int th, const EngineImage* source, const Shape* block, int tw);
// Merges blocks that belong together (a block is compared again after each merge).
void MergeZones(ShapeList* blocks, int tw, int th, int pageWidth);
// The next block in reading order after `previous` (null for the first), marked taken in
// `used`; -1 when every block is taken.
int NextZoneInOrder(const ShapeList* blocks, const Shape* previous, std::vector<bool>& used);
int ZoneDistance(const Shape* block, const Shape* previous);
// (min of the bottoms - max of the tops + 1) / the smaller height; 0 without overlap.
double VerticalOverlapRatio(const Shape* a, const Shape* b);

}  // namespace vuvoze::textocr
