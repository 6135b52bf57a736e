#pragma once
// Scores the segmentation of a page against the truth of its symbols: per class, how many
// truth symbols are matched by a box that the segmentation offers to the classifiers (a blob,
// or the union of two neighbouring blobs in the pair pass) with an overlap of at least half
// (intersection over union), and how many of the offered boxes match some symbol at all.

#include <map>
#include <string>
#include <vector>

#include "pagegen/symbol_page.h"

namespace vuvoze::symscore {

// Boxes match when their intersection is at least this part of their union.
constexpr double kMatchOverlap = 0.5;

struct ClassScore {
  int truth = 0;  // symbols of the class on the page
  int found = 0;  // of them, matched by a blob
  double recall() const { return truth ? double(found) / truth : 0; }
};

struct PageScore {
  std::map<std::string, ClassScore> classes;
  int blobs = 0;    // boxes offered to the classifiers
  int matched = 0;  // of them, matching a truth symbol
  int staves = 0;   // staves the page set-up found
  std::vector<pagegen::SymbolTruth> missed;
  std::vector<pagegen::SymbolTruth> recognised;  // the marks the sign pass recognised
  double precision() const { return blobs ? double(matched) / blobs : 0; }
};

// Intersection over union of two boxes {left, top, right, bottom}.
double Overlap(const int a[4], const int b[4]);

// Sets the page up (runs, staves), segments it with `flags` (symbol_segmenter.h) with
// classifiers that claim nothing, and scores the offered boxes against the symbols. A page whose set-up fails scores
// nothing found.
PageScore ScoreSegmentation(const std::vector<uint8_t>& dib, const std::vector<pagegen::SymbolTruth>& symbols,
                            unsigned flags);

// Sets the page up, runs the sign segmentation with the sign pass (pedal marks when
// `pedals`), and scores the marks it recognised: a truth symbol is found when a mark of its
// class covers it at the overlap; the precision is the share of recognised marks that cover a
// truth symbol of their class.
PageScore ScoreSigns(const std::vector<uint8_t>& dib, const std::vector<pagegen::SymbolTruth>& symbols, bool pedals);

// Sets the page up, runs the full segmentation with the rest classifier as the page's
// recognition asks it, and scores the rests taken: a truth rest is found when a rest of its
// value covers it at the overlap; the precision is the share of rests taken that cover a
// truth rest of their value. Rests of every value are counted, also those not recognised.
PageScore ScoreRests(const std::vector<uint8_t>& dib, const std::vector<pagegen::SymbolTruth>& symbols);

// Sets the page up, runs the full segmentation with the rest classifier and the stemless
// head pass, and scores the heads found against the whole-note heads of the truth (found at
// the overlap; precision: the share of heads found that cover a whole-note head).
PageScore ScoreHeads(const std::vector<uint8_t>& dib, const std::vector<pagegen::SymbolTruth>& symbols);

// For every quarter and flagged rest of the truth: what the rest classifier makes of its box,
// with the features and scores of every class.
std::string RestFeatureText(const std::vector<uint8_t>& dib, const std::vector<pagegen::SymbolTruth>& symbols);

// For every dynamics and pedal symbol of the truth: its box tightened as the sign pass
// tightens a blob, its size in line spacings, its six features and its distance from the
// references of its class; one line each.
std::string SignFeatureText(const std::vector<uint8_t>& dib, const std::vector<pagegen::SymbolTruth>& symbols);

// One line per class "CLASS found/truth recall", then the blob precision.
std::string ScoreText(const PageScore& score);

}  // namespace vuvoze::symscore
