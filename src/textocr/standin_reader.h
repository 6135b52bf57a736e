#pragma once
// A character reader that does not recognise letters: the trainer of the character networks
// (tools/charnet) reads its pages with it, so that the line geometry its samples are measured
// against does not depend on the networks being trained. It sorts each shape by its place
// against the line (a mark near the top or the base line, a dash, a letter reaching the top
// line, one reaching below the base line, a short letter) and answers with one character standing for each kind, scored by how well
// the shape fits the line. Shapes that fit no line (far too tall or wide, solid blots) score
// low, so lines of them are rejected as not text. A word's score is the mean of its shapes'
// scores; it is italic when its image leans; every reading counts as known.

#include "textocr/char_reader.h"

namespace vuvoze::textocr {

// The characters that stand for each kind of shape.
constexpr char kStandInHigh = 'l';      // reaches the top line, narrow
constexpr char kStandInWideHigh = 'H';  // reaches the top line, wide
constexpr char kStandInDeep = 'p';      // reaches below the base line
constexpr char kStandInTall = 'j';      // reaches both
constexpr char kStandInShort = 'o';     // between the x-height and the base line
constexpr char kStandInWideShort = 'm';
constexpr char kStandInDash = '-';
constexpr char kStandInDot = '.';
constexpr char kStandInComma = ',';
constexpr char kStandInQuote = '\'';

class StandInReader final : public ICharReader {
 public:
  void ClassifyShape(Shape* shape, double* top, double* base, bool fixedPitch, double pitch) override;
  double WordOcr(WordRequest& request) override;
};

}  // namespace vuvoze::textocr
