#pragma once
// Character samples for training and measuring the character networks: pages of text
// rendered in the Liberation and DejaVu fonts, read by the text engine, each shape the engine
// classifies matched with the character printed there, and its network input (grid and
// position features) recorded as the engine computes it.

#include <cstdint>
#include <string>
#include <vector>

#include "textpage/text_page.h"

namespace vuvoze::charnet {

struct Sample {
  int aspect = 0;            // aspect class of the shape
  uint8_t character = 0;     // the character printed (Windows-1252); 0 for touching letters
  std::vector<float> input;  // grid then the three position features
  bool touching = false;     // the shape is two or more printed characters that touch
};

// How a page is spoilt after rendering, as scanned print is.
enum class Degradation { kClean, kThicker, kThinner, kRagged };

struct SamplePage {
  textpage::Font font = textpage::Font::kLiberationSerif;
  bool italic = false;
  bool bold = false;
  double points = 12;
  int dpi = 300;
  Degradation degradation = Degradation::kClean;
  int speckles = 0;
  unsigned seed = 1;
  std::vector<std::string> lines;  // the text; empty: random words of every class
  // Lines of BracketLines instead (fewer), of which only the brackets' samples are kept, so
  // that the samples of every other class stay those of the pages above.
  bool brackets = false;
};

// Lines of random words that use all classes but the square brackets (letters, capitals,
// digits, accented letters, punctuation and signs as they stand in text), fitting a column of
// the given characters.
std::vector<std::string> TrainingLines(int count, int charsPerLine, unsigned seed);
// The same lines with square brackets around, before or after most words (a little wider).
std::vector<std::string> BracketLines(int count, int charsPerLine, unsigned seed);

// Renders the page, spoils it and reads it with the engine (the stand-in reader gives the
// line geometry): the samples of every shape that is exactly one printed character, and of
// every shape that is exactly two or more touching ones.
std::vector<Sample> CollectSamples(const SamplePage& page);

// Spoils a bilevel image in place (a set bit black), the same for a given seed.
void Degrade(EngineImage* image, Degradation degradation, unsigned seed);

}  // namespace vuvoze::charnet
