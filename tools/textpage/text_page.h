#pragma once
// Pages of printed text for the tests and benchmarks of text recognition, rendered through
// FreeType in the Liberation, DejaVu and URW C059 and P052 fonts, with their truth: the blocks of text
// (zones), their lines (base line, top line, x-height, pitch), words and characters, all in
// page pixels.
//
// A page is one or two columns of blocks laid out from the top; a block is a paragraph of
// lines given word by word (no wrapping), a horizontal rule, a five-line music staff with a
// barline at each end, or a dark picture (solid ink crossed by thin white lines, as a woodcut
// or a dark photograph prints). The whole page may be turned (counterclockwise as displayed, about its
// centre; glyphs are rendered turned, not the finished page) and specked with noise.
//
// Truth positions: boxes are inclusive pixel boxes of the ink as drawn on the final page. A
// line's base line is the median last ink row of its letters that do not descend; its top line
// the median first ink row of its letters with ascenders (b d h k l; without them, the highest
// ink row of its letters and digits); its x-height line the median first ink row of its short
// letters. These line measures are taken on pages drawn unturned (they are 0 on
// turned pages); boxes are always on the final page.

#include <string>
#include <vector>

#include "images/engine_image.h"

namespace vuvoze::textpage {

enum class Font {
  kLiberationSerif,
  kLiberationSans,
  kLiberationMono,
  kDejaVuSerif,
  kDejaVuSans,
  kDejaVuSansMono,
  kC059,  // URW's Century Schoolbook, the text font of many engraved scores
  kP052,  // URW's Palatino: the character networks are never trained on it
};
constexpr Font kAllFonts[] = {Font::kLiberationSerif, Font::kLiberationSans, Font::kLiberationMono, Font::kDejaVuSerif,
                              Font::kDejaVuSans,      Font::kDejaVuSansMono, Font::kC059,           Font::kP052};
const char* FontName(Font font);
bool IsMonospaced(Font font);

enum class BlockKind { kText, kRule, kStaff, kPicture };

struct Block {
  BlockKind kind = BlockKind::kText;
  std::vector<std::string> lines;  // text blocks: the lines, words separated by spaces
  std::string paragraph;           // when set: words wrapped into lines as wide as the column
  Font font = Font::kLiberationSerif;
  bool italic = false;
  bool bold = false;
  double points = 12.0;
  bool justify = false;    // spread the words of every line but the last to the block's width
  int indentPixels = 0;    // first line's indent
  int column = 0;          // 0 or 1 on a two-column page; -1 spans both
  double leading = 1.2;    // line advance, times the font's size
  int trackingPixels = 0;  // added after every glyph (negative: letters touch)
  // Erases a white band of this many rows across every `breakEvery`-th letter, at `breakAt`
  // of the x-height above the base line (0: no band): those letters break into pieces.
  int breakRows = 0;
  double breakAt = 0.5;
  int breakEvery = 1;
  std::string breakOnly;   // the letters that may be broken (empty: every letter)
  bool underline = false;  // a rule under every word of the block
  // Words printed in the other slant (upright in an italic block, italic in an upright one),
  // by their place among the block's words, counted from 0 over all its lines.
  std::vector<int> otherSlantWords;
  // Pictures: their size, from the column's left edge.
  double pictureWidthInches = 2.0;
  double pictureHeightInches = 2.0;
  double spaceAfterPoints = 12.0;  // gap below the block
};

struct PageRecipe {
  int dpi = 300;
  double widthInches = 6.0;
  double marginInches = 0.4;
  int columns = 1;
  double gutterInches = 0.4;
  std::vector<Block> blocks;  // top to bottom, each in its column
  bool marginBar = false;     // a vertical bar in the left margin beside all the blocks
  double turnDegrees = 0.0;   // counterclockwise as displayed
  int speckles = 0;           // random black dots of 1 to 3 pixels
  unsigned seed = 1;
};

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
  bool Empty() const { return right < left; }
  void Add(int x, int y);
  void Add(const Box& other);
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

struct CharTruth {
  char c = 0;
  Box box;
};
struct WordTruth {
  std::string text;
  Box box;
  std::vector<CharTruth> chars;  // ink-bearing characters only
};
struct LineTruth {
  Box box;
  std::vector<WordTruth> words;
  double baseLine = 0;  // last ink row of letters that do not descend (median)
  double topLine = 0;   // first ink row of ascending letters (median)
  double xLine = 0;     // first ink row of short letters (median; 0 when none)
  double pitch = 0;     // the advance of a monospaced font (0 otherwise), pixels
};
struct ZoneTruth {
  Box box;
  std::vector<LineTruth> lines;
  Font font = Font::kLiberationSerif;
  bool italic = false;  // of the block (some words may be printed in the other slant)
  bool bold = false;
  double points = 0;
};

struct PageTruth {
  int width = 0, height = 0, dpi = 0;
  double turnDegrees = 0;
  std::vector<ZoneTruth> zones;  // text blocks in reading order
  std::vector<Box> rules;
  std::vector<Box> staves;
  std::vector<Box> bars;
  std::vector<Box> pictures;
  // The turn maps upright (x, y) to page (x', y') about this centre.
  double centreX = 0, centreY = 0;
};

struct Page {
  ImagePtr image;  // bilevel at the recipe's dpi, a set bit black
  PageTruth truth;
};

// Renders the page; throws std::runtime_error when a font cannot be read and
// std::invalid_argument for a recipe that does not fit (a line wider than its column).
Page MakePage(const PageRecipe& recipe);

// The truth as text, one record a line: "page W H DPI TURN", "zone L T R B FONT ITALIC POINTS",
// "line L T R B BASE TOP XLINE PITCH", "word L T R B TEXT", "rule L T R B", "staff L T R B", "bar L T R B",
// "picture L T R B".
std::string TruthText(const PageTruth& truth);

// A few paragraphs of ordinary words for test pages, the same on every call.
std::vector<std::string> SampleLines(int count, int wordsPerLine, unsigned seed);

}  // namespace vuvoze::textpage
