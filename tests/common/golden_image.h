#pragma once
// Comparing a drawing with its reviewed golden image (a PNG committed beside the test, made
// only by a separate goldens tool, never by the run that compares).
//
// Font rasterisers differ a little between versions: a pixel counts as different only when a
// channel moves by more than kGoldenChannelTolerance, and a small share of such pixels
// (kGoldenDifferentShare) is allowed.

#include <QImage>

namespace vuvoze::test {

constexpr int kGoldenChannelTolerance = 64;
constexpr double kGoldenDifferentShare = 0.005;
// A share of a whole large image can hide a missing dot; MatchesEverywhere also bounds the
// different pixels in each square tile of kGoldenTileSize pixels (tiles overlapping by half).
constexpr int kGoldenTileSize = 16;
constexpr int kGoldenTileDifferences = 8;

struct GoldenComparison {
  int different = 0;  // pixels beyond the channel tolerance
  int ink = 0;        // dark pixels of the golden: a blank golden would prove nothing
  int allowed = 0;    // the most different pixels accepted for the golden's size
  int worstTile = 0;  // the most different pixels in one tile
  bool Matches() const { return different <= allowed; }
  // Matches, and no tile differs by more than a few pixels: a missing small glyph (a dot, a
  // flag) fails here even in a large image.
  bool MatchesEverywhere() const { return Matches() && worstTile <= kGoldenTileDifferences; }
};

// Compares two images of the same size (the caller checks the sizes first).
GoldenComparison CompareWithGolden(const QImage& drawn, const QImage& golden);

}  // namespace vuvoze::test
