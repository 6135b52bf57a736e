/*
 * Builds page recipes and has textpage::MakePage draw them, keeping the finished pages in static
 * maps. A named page gets its blocks from Recipe, which puts them together with Text and
 * Separator; turned and speckled pages fill in a recipe from their arguments. A page is drawn when
 * its key is first asked for, and later calls return the same object. Nothing is erased from the
 * maps and std::map does not move its elements, so the references stay valid as more pages are
 * added.
 */
#include "textocr/rendered_pages.h"

#include <map>
#include <stdexcept>
#include <utility>

namespace vuvoze::textocr::test {
namespace {

using textpage::Block;
using textpage::BlockKind;
using textpage::Font;
using textpage::PageRecipe;
using textpage::SampleLines;

Block Text(Font font, int lines, int words, unsigned seed, int column = 0) {
  Block b;
  b.font = font;
  // The seed picks the words. With 0 lines the block carries only its font and column, which is
  // how the paragraph pages start before filling in their own text.
  b.lines = SampleLines(lines, words, seed);
  b.column = column;
  return b;
}

Block Separator(BlockKind kind) {
  Block b;
  b.kind = kind;
  // Column -1 sets the block across the page instead of in one column, as for the title of
  // "two-columns".
  b.column = -1;
  return b;
}

// Each page uses seeds of its own, except that the two paragraph pages share 19 and 20 so that
// they differ in layout and not in words. Size, resolution and margins keep their defaults unless
// a branch sets them.
PageRecipe Recipe(const std::string& name) {
  PageRecipe r;
  r.widthInches = 5.5;
  if (name == "one-column") {
    r.blocks = {Text(Font::kLiberationSerif, 4, 6, 1), Text(Font::kLiberationSerif, 3, 6, 2)};
  } else if (name == "two-columns") {
    r.widthInches = 7.0;
    r.columns = 2;
    Block title = Text(Font::kLiberationSans, 1, 3, 3, -1);
    title.points = 18;
    r.blocks = {title, Text(Font::kLiberationSans, 4, 3, 4, 0), Text(Font::kLiberationSans, 3, 3, 5, 0),
                Text(Font::kLiberationSans, 4, 3, 6, 1), Text(Font::kLiberationSans, 3, 3, 7, 1)};
  } else if (name == "separators") {
    r.marginBar = true;
    r.marginInches = 0.6;
    r.blocks = {Text(Font::kDejaVuSerif, 3, 5, 8), Separator(BlockKind::kRule), Text(Font::kDejaVuSerif, 3, 5, 9),
                Separator(BlockKind::kStaff), Text(Font::kDejaVuSerif, 3, 5, 10)};
  } else if (name == "dpi200") {
    r.dpi = 200;
    r.blocks = {Text(Font::kDejaVuSans, 4, 6, 11), Text(Font::kLiberationSerif, 3, 6, 12)};
  } else if (name == "dpi600") {
    r.dpi = 600;
    // Narrower than the usual 5.5 inches: at 600 dpi that makes 2700 pixels across instead of
    // 3300.
    r.widthInches = 4.5;
    r.blocks = {Text(Font::kLiberationSerif, 3, 5, 13), Text(Font::kDejaVuSans, 3, 4, 14)};
  } else if (name == "italic") {
    Block a = Text(Font::kLiberationSerif, 3, 6, 15), b = Text(Font::kDejaVuSans, 3, 5, 16);
    a.italic = b.italic = true;
    r.blocks = {a, b};
  } else if (name == "mono") {
    r.blocks = {Text(Font::kLiberationMono, 3, 5, 17), Text(Font::kDejaVuSansMono, 3, 5, 18)};
  } else if (name == "paragraphs") {
    for (unsigned seed : {19u, 20u}) {
      Block b = Text(Font::kLiberationSerif, 0, 0, 0);
      // The sampled lines are joined into one string, so the line breaks come from the page's
      // layout and not from SampleLines; justified text needs that.
      for (const std::string& line : SampleLines(4, 6, seed)) b.paragraph += line + " ";
      b.justify = true;
      r.blocks.push_back(b);
    }
  } else if (name == "paragraphs-one-zone") {
    // The same two paragraphs without the blank line; the second one indented.
    for (unsigned seed : {19u, 20u}) {
      Block b = Text(Font::kLiberationSerif, 0, 0, 0);
      for (const std::string& line : SampleLines(4, 6, seed)) b.paragraph += line + " ";
      b.justify = true;
      b.spaceAfterPoints = 0;
      // With no space after the first paragraph, this indent is what marks the start of the
      // second: 60 pixels, or 0.2 inch at 300 dpi.
      b.indentPixels = seed == 20u ? 60 : 0;
      r.blocks.push_back(b);
    }
  } else if (name == "broken") {
    // Letters whose pieces overlap: a j's dot and broken stem together, or the arms of a v,
    // w, x or y broken off above their joint, are too high or too far aside to be joined
    // here (word recognition tries such fusions).
    Block b = Text(Font::kLiberationSans, 3, 6, 21);
    b.points = 14;
    b.breakRows = 2;
    b.breakEvery = 3;
    // Only these letters are broken; j, v, w, x and y are left out for the reason above, and f, k,
    // z and the capitals stay whole too.
    b.breakOnly = "abcdeghilmnopqrstu";
    r.blocks = {b};
  } else if (name == "touching") {
    Block b = Text(Font::kLiberationSerif, 2, 6, 22);
    b.trackingPixels = -3;
    r.blocks = {b};
  } else if (name == "underlined") {
    Block plain = Text(Font::kLiberationSerif, 1, 6, 23), under = Text(Font::kLiberationSerif, 1, 3, 24);
    Block after = Text(Font::kLiberationSerif, 1, 6, 25);
    under.underline = true;
    // Keeps the three lines close together: 2 points are about 8 pixels at 300 dpi, so the
    // underline runs just above the next line.
    plain.spaceAfterPoints = under.spaceAfterPoints = 2;
    r.blocks = {plain, under, after};
  } else if (name == "pictures") {
    Block tall, wide;
    tall.kind = wide.kind = BlockKind::kPicture;
    tall.pictureWidthInches = 2.5;
    // At 300 dpi this picture is 660 pixels high and the wide one 240, so the two fall on either
    // side of the height at which a zone is split.
    tall.pictureHeightInches = 2.2;
    wide.pictureWidthInches = 3.0;
    wide.pictureHeightInches = 0.8;
    r.blocks = {Text(Font::kLiberationSans, 3, 6, 26), tall, Text(Font::kLiberationSans, 2, 6, 27), wide,
                Text(Font::kLiberationSans, 2, 6, 28)};
  } else {
    // A misspelt name stops the test instead of giving it an empty page. The exception leaves
    // before anything is stored, so the map gains no entry.
    throw std::invalid_argument("no rendered page " + name);
  }
  return r;
}

}  // namespace

const textpage::Page& RenderedPage(const std::string& name) {
  static std::map<std::string, textpage::Page> pages;
  auto it = pages.find(name);
  // The lookup comes first because the arguments of emplace are evaluated even when the key
  // exists, which would draw the page again.
  if (it == pages.end()) it = pages.emplace(name, textpage::MakePage(Recipe(name))).first;
  return it->second;
}

const textpage::Page& TurnedPage(double degrees, bool noisy) {
  static std::map<std::pair<double, bool>, textpage::Page> pages;
  // The angle is compared exactly, so two values that differ only by rounding are drawn as two
  // pages.
  auto it = pages.find({degrees, noisy});
  if (it == pages.end()) {
    PageRecipe r;
    r.widthInches = 5.0;
    r.blocks = {Text(Font::kLiberationSerif, 4, 5, 30), Text(Font::kDejaVuSans, 3, 5, 31)};
    r.turnDegrees = degrees;
    r.speckles = noisy ? 150 : 0;
    // The seeds do not depend on the arguments, so pages at different angles carry the same words
    // and a test can compare them by angle alone.
    r.seed = 5;
    it = pages.emplace(std::make_pair(degrees, noisy), textpage::MakePage(r)).first;
  }
  return it->second;
}

const textpage::Page& SpeckledPage(unsigned seed, double degrees) {
  static std::map<std::pair<unsigned, double>, textpage::Page> pages;
  auto it = pages.find({seed, degrees});
  if (it == pages.end()) {
    PageRecipe r;
    // Seed 1 gives the word seeds 100 and 102, seed 2 gives 200 and 202, so neighbouring seeds
    // share no block of text.
    r.blocks = {Text(Font::kLiberationSerif, 5, 7, seed * 100), Text(Font::kLiberationSerif, 5, 7, seed * 100 + 2)};
    r.turnDegrees = degrees;
    r.speckles = 150;
    r.seed = seed;
    it = pages.emplace(std::make_pair(seed, degrees), textpage::MakePage(r)).first;
  }
  return it->second;
}

}  // namespace vuvoze::textocr::test
