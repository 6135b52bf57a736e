// Writes a rendered page of text and its truth: vuvoze_textpage OUT.tif [key=value ...]
// Keys: dpi (300), font (liberation-serif, liberation-sans, liberation-mono, dejavu-serif,
// dejavu-sans, dejavu-mono, c059, p052), italic (0), bold (0), points (12), columns (1), turn (degrees, 0),
// speckles (0), lines (12 per block), blocks (2), rule (1: a rule between blocks), staff (1: a
// staff between blocks), picture (inches: a dark picture that high between blocks, 2 inches
// wide), bar (1: a bar in the left margin), break (N: every N-th letter broken
// by a white band), tracking (pixels added between letters; negative: they touch), justify
// (1), text (the words of a one-line block instead of sample lines, '_' for spaces), seed (1).
// The truth goes to OUT.txt.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "images/image_files.h"
#include "textpage/text_page.h"

using namespace vuvoze;
using namespace vuvoze::textpage;

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("usage: vuvoze_textpage OUT.tif [key=value ...]\n");
    return 0;
  }
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: vuvoze_textpage OUT.tif [key=value ...]\n");
    return 2;
  }
  std::map<std::string, std::string> keys;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "vuvoze_textpage: expected key=value, got %s\n", argv[i]);
      return 2;
    }
    keys[arg.substr(0, eq)] = arg.substr(eq + 1);
  }
  auto number = [&](const char* key, double fallback) {
    auto it = keys.find(key);
    return it == keys.end() ? fallback : std::atof(it->second.c_str());
  };
  Font font = Font::kLiberationSerif;
  if (auto it = keys.find("font"); it != keys.end()) {
    bool found = false;
    for (Font f : kAllFonts) {
      if (it->second == FontName(f)) {
        font = f;
        found = true;
      }
    }
    if (!found) {
      std::fprintf(stderr, "vuvoze_textpage: unknown font %s\n", it->second.c_str());
      return 2;
    }
  }
  PageRecipe recipe;
  recipe.dpi = int(number("dpi", 300));
  recipe.columns = int(number("columns", 1));
  recipe.turnDegrees = number("turn", 0);
  recipe.speckles = int(number("speckles", 0));
  recipe.seed = unsigned(number("seed", 1));
  recipe.widthInches = recipe.columns == 2 ? 7.5 : 6.0;
  recipe.marginBar = number("bar", 0) != 0;
  const int blocks = int(number("blocks", 2)), lines = int(number("lines", 12));
  const int wordsPerLine = recipe.columns == 2 ? 4 : 7;
  for (int b = 0; b < blocks; ++b) {
    for (int c = 0; c < recipe.columns; ++c) {
      Block block;
      block.font = font;
      block.italic = number("italic", 0) != 0;
      block.bold = number("bold", 0) != 0;
      block.points = number("points", 12);
      block.column = c;
      block.lines = SampleLines(lines, wordsPerLine, recipe.seed * 100 + unsigned(b * 2 + c));
      if (auto it = keys.find("text"); it != keys.end()) {
        std::string text = it->second;
        for (char& ch : text)
          if (ch == '_') ch = ' ';
        block.lines = {text};
      }
      block.breakEvery = int(number("break", 0));
      block.breakRows = block.breakEvery > 0 ? 2 : 0;
      block.trackingPixels = int(number("tracking", 0));
      block.justify = number("justify", 0) != 0;
      recipe.blocks.push_back(block);
    }
    for (const char* key : {"rule", "staff", "picture"}) {
      if (b + 1 >= blocks || number(key, 0) == 0) continue;
      Block separator;
      const std::string name = key;
      separator.kind = name == "rule" ? BlockKind::kRule : name == "staff" ? BlockKind::kStaff : BlockKind::kPicture;
      separator.pictureHeightInches = number("picture", 0);
      separator.column = -1;
      recipe.blocks.push_back(separator);
    }
  }
  try {
    const Page page = MakePage(recipe);
    const std::string out = argv[1];
    if (SaveImageFile(out, page.image.get(), 0) != 0) {
      std::fprintf(stderr, "vuvoze_textpage: cannot write %s\n", out.c_str());
      return 1;
    }
    std::ofstream truth(out.substr(0, out.rfind('.')) + ".txt");
    truth << TruthText(page.truth);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vuvoze_textpage: %s\n", e.what());
    return 1;
  }
  return 0;
}
