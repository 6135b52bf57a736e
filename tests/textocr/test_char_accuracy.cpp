// Character accuracy of the character networks on rendered pages whose words and sizes the
// training never saw, per font and style (bold too, as titles and tempo words are printed).
// Each printed character counts as read when the engine reports the same character with a box
// centred on it; characters the engine misses or splits count as errors. The levels are those
// reached; a change that lowers one is a fault of the networks or of the features they are
// given.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "textocr/dictionary.h"
#include "textocr/engine_run.h"
#include "textocr/text_prepare.h"
#include "textocr/text_reader.h"
#include "textocr/textocr_test_util.h"
#include "textpage/text_page.h"

namespace vuvoze::textocr {
namespace {

using textpage::Font;

// Text as it stands on title pages and under music: capitals, digits, punctuation.
const std::vector<std::string> kLines = {
    "Sing we now of Christmas, Noel sing we here!",
    "Words by J. Smith (1887); music arranged 2024.",
    "Hear the bells: ring out, wild and sweet - 4 verses",
    "Moderato, with quiet joy. Repeat the refrain?",
    "ALL VOICES IN UNISON: Glory, 12 bars & coda",
    "Fast-flowing rivers bring our ships home at 7",
};

enum class Style { kUpright, kItalic, kBold, kBoldItalic };

struct AccuracyCase {
  const char* name;
  Font font;
  Style style;
  double points;
  int dpi;
  double level;  // the accuracy reached, held
  std::vector<std::string> lines = kLines;
  std::vector<int> otherSlantWords = {};  // words printed in the other slant, by their place
};

// The share of characters read right; `misread` (when given) lists the others as "printed>read"
// ('_' where nothing was read, '~' for an accented letter), to tell what a lowered level comes
// from.
double Accuracy(const AccuracyCase& c, const Dictionary* dict = nullptr, std::string* misread = nullptr) {
  textpage::PageRecipe recipe;
  recipe.dpi = c.dpi;
  recipe.widthInches = 7.5;
  textpage::Block block;
  block.font = c.font;
  block.italic = c.style == Style::kItalic || c.style == Style::kBoldItalic;
  block.bold = c.style == Style::kBold || c.style == Style::kBoldItalic;
  block.points = c.points;
  block.lines = c.lines;
  block.otherSlantWords = c.otherSlantWords;
  recipe.blocks = {block};
  textpage::Page page = textpage::MakePage(recipe);
  TextReader reader(dict);
  EngineRun run(&reader);
  test::RunRecorder rec(run);
  RecognizeTextImage(page.image.get(), 0, run);
  int total = 0, right = 0;
  for (const auto& zone : page.truth.zones)
    for (const auto& line : zone.lines)
      for (const auto& word : line.words)
        for (const auto& ch : word.chars) {
          ++total;
          char read = '_';
          for (const test::CharCall& call : rec.chars) {
            const int cx = call.left + call.width / 2, cy = call.top + call.height / 2;
            if (cx >= ch.box.left - 1 && cx <= ch.box.right + 1 && cy >= ch.box.top - 1 && cy <= ch.box.bottom + 1) {
              read = char(call.c);
              break;
            }
          }
          if (read == ch.c) {
            ++right;
          } else if (misread) {
            *misread += std::string(misread->empty() ? "" : " ") + ch.c + '>' + (uint8_t(read) < 0x80 ? read : '~');
          }
        }
  return total ? double(right) / total : 0.0;
}

TEST(CharAccuracy, RenderedTextTheTrainingNeverSaw) {
  const std::vector<AccuracyCase> cases = {
      {"Liberation Serif 11 pt 300 dpi", Font::kLiberationSerif, Style::kUpright, 11, 300, 0.995},
      {"Liberation Sans 11 pt 300 dpi", Font::kLiberationSans, Style::kUpright, 11, 300, 0.995},
      {"DejaVu Serif 11 pt 300 dpi", Font::kDejaVuSerif, Style::kUpright, 11, 300, 0.995},
      {"DejaVu Sans 11 pt 300 dpi", Font::kDejaVuSans, Style::kUpright, 11, 300, 0.995},
      {"Liberation Serif italic 11 pt 300 dpi", Font::kLiberationSerif, Style::kItalic, 11, 300, 0.995},
      {"Liberation Sans italic 11 pt 300 dpi", Font::kLiberationSans, Style::kItalic, 11, 300, 0.995},
      {"DejaVu Serif italic 11 pt 300 dpi", Font::kDejaVuSerif, Style::kItalic, 11, 300, 0.995},
      {"DejaVu Sans italic 11 pt 300 dpi", Font::kDejaVuSans, Style::kItalic, 11, 300, 0.995},
      {"Liberation Serif 16 pt 200 dpi", Font::kLiberationSerif, Style::kUpright, 16, 200, 0.995},
      {"DejaVu Sans 9 pt 400 dpi", Font::kDejaVuSans, Style::kUpright, 9, 400, 0.995},
      {"Liberation Serif bold 11 pt 300 dpi", Font::kLiberationSerif, Style::kBold, 11, 300, 0.995},
      {"Liberation Sans bold 11 pt 300 dpi", Font::kLiberationSans, Style::kBold, 11, 300, 0.99},
      {"DejaVu Serif bold 11 pt 300 dpi", Font::kDejaVuSerif, Style::kBold, 11, 300, 0.99},
      {"DejaVu Sans bold 11 pt 300 dpi", Font::kDejaVuSans, Style::kBold, 11, 300, 0.99},
      {"Liberation Serif bold 20 pt 300 dpi", Font::kLiberationSerif, Style::kBold, 20, 300, 0.995},
      {"DejaVu Sans bold 16 pt 200 dpi", Font::kDejaVuSans, Style::kBold, 16, 200, 0.995},
      {"Liberation Serif bold italic 11 pt 300 dpi", Font::kLiberationSerif, Style::kBoldItalic, 11, 300, 0.99},
      {"Liberation Sans bold italic 11 pt 300 dpi", Font::kLiberationSans, Style::kBoldItalic, 11, 300, 0.99},
      {"DejaVu Serif bold italic 11 pt 300 dpi", Font::kDejaVuSerif, Style::kBoldItalic, 11, 300, 0.965},
      {"DejaVu Sans bold italic 11 pt 300 dpi", Font::kDejaVuSans, Style::kBoldItalic, 11, 300, 0.985},
      {"DejaVu Serif bold italic 16 pt 200 dpi", Font::kDejaVuSerif, Style::kBoldItalic, 16, 200, 0.975},
      {"Liberation Sans bold italic 9 pt 400 dpi", Font::kLiberationSans, Style::kBoldItalic, 9, 400, 0.995},
      // C059, the text face of many engraved scores: its italic and bold italic letters are
      // cursive forms unlike the other faces' (bold italic lost nearly every word).
      {"C059 11 pt 300 dpi", Font::kC059, Style::kUpright, 11, 300, 0.995},
      {"C059 italic 11 pt 300 dpi", Font::kC059, Style::kItalic, 11, 300, 0.99},
      {"C059 bold italic 11 pt 300 dpi", Font::kC059, Style::kBoldItalic, 11, 300, 0.995},
      {"C059 bold italic 14 pt 300 dpi", Font::kC059, Style::kBoldItalic, 14, 300, 0.995},
      {"C059 bold italic 16 pt 200 dpi", Font::kC059, Style::kBoldItalic, 16, 200, 0.99},
      // P052, a face the networks are never trained on: its upright print is read as well as
      // the trained faces', its italic letters less well.
      {"P052 11 pt 300 dpi", Font::kP052, Style::kUpright, 11, 300, 0.995},
      {"P052 bold 11 pt 300 dpi", Font::kP052, Style::kBold, 11, 300, 0.995},
      {"P052 italic 11 pt 300 dpi", Font::kP052, Style::kItalic, 11, 300, 0.96},
      {"P052 bold italic 11 pt 300 dpi", Font::kP052, Style::kBoldItalic, 11, 300, 0.96},
  };
  for (const AccuracyCase& c : cases) {
    std::string misread;
    const double a = Accuracy(c, nullptr, &misread);
    std::printf("%-40s %.2f %%  %s\n", c.name, 100 * a, misread.c_str());
    EXPECT_GE(a, c.level) << c.name;
  }
}

// Marks printed in two pieces are read whole, not as their lower piece and an apostrophe.
// Italic marks lean: the upper dot of a colon or semicolon stands right of the lower piece,
// and the dot of an exclamation or question mark left of the stroke. Upright, the dot of a
// semicolon after a bracket stands too far above its comma for the zone's fusing.
TEST(CharAccuracy, MarksOfTwoPiecesAreReadWhole) {
  const std::vector<std::string> marks = {"Hear: ring; wild! why? so: yes; now! here? end:", "(1887); (sing); now;"};
  for (Style style : {Style::kUpright, Style::kItalic})
    for (Font font : {Font::kLiberationSerif, Font::kLiberationSans, Font::kDejaVuSerif, Font::kDejaVuSans}) {
      const std::string name = std::string(textpage::FontName(font)) + (style == Style::kItalic ? " italic" : "");
      const AccuracyCase c{name.c_str(), font, style, 11, 300, 0.9, marks};
      std::string misread;
      const double a = Accuracy(c, nullptr, &misread);
      size_t marksMisread = 0;
      for (size_t i = 0; i + 2 < misread.size(); i += 4) marksMisread += std::strchr(":;!?", misread[i]) != nullptr;
      std::printf("%-24s %.2f %%  %s\n", c.name, 100 * a, misread.c_str());
      EXPECT_EQ(marksMisread, 0u) << c.name << " misread " << misread;
      EXPECT_GE(a, c.level) << c.name << " misread " << misread;
    }
}

// A line of small letters only, without ascenders or capitals (a line of lyrics, a tempo word
// alone): its top line stands at the letters' tops, where a line with ascenders has its
// x-height line, and the letters whose capitals have the same form were read as capitals ("we
// saw" read "We SaW"). The line is known by its letters that have no such capital, and read
// small.
TEST(CharAccuracy, ALineOfSmallLettersOnlyIsReadSmall) {
  const std::vector<std::string> line = {"we saw a man in a canoe over or nor as we can"};
  for (Style style : {Style::kUpright, Style::kItalic})
    for (Font font : {Font::kLiberationSerif, Font::kLiberationSans, Font::kDejaVuSerif, Font::kDejaVuSans}) {
      const std::string name = std::string(textpage::FontName(font)) + (style == Style::kItalic ? " italic" : "");
      const AccuracyCase c{name.c_str(), font, style, 11, 300, 1.0, line};
      std::string misread;
      EXPECT_GE(Accuracy(c, nullptr, &misread), c.level) << c.name << " misread " << misread;
    }
}

// Upright words in italic lines (a title, a name, a tempo word set upright in italic text):
// the line leans, but such a word is read with the upright networks when they read it better.
// Italic words between them stay italic.
TEST(CharAccuracy, UprightWordsInALeaningLineAreReadUpright) {
  const std::vector<std::string> lines = {"Sing with quiet joy the carol Andante as written here",
                                          "then all the voices sing Wexford in twelve verses"};
  const std::vector<int> upright = {6, 15};  // Andante, Wexford
  for (Font font : {Font::kLiberationSerif, Font::kLiberationSans, Font::kDejaVuSerif, Font::kDejaVuSans}) {
    const std::string name = std::string(textpage::FontName(font)) + " italic with upright words";
    const AccuracyCase c{name.c_str(), font, Style::kItalic, 11, 300, 0.99, lines, upright};
    std::string misread;
    const double a = Accuracy(c, nullptr, &misread);
    std::printf("%-48s %.2f %%  %s\n", c.name, 100 * a, misread.c_str());
    EXPECT_GE(a, c.level) << c.name << " misread " << misread;
  }
}

// Square brackets, as editions print editorial marks, tempo words and verse numbers ("[f]",
// "[Allegro]", "[2.]"), are read as brackets, not as l, I, f or J; with the dictionary too, and
// in every style (editorial tempo words and dynamics are often italic or bold italic). In
// italic print a bracket that touches an f (its hook, its tail) is still read with the f as
// one letter: the misread brackets of each style, 96 in all, are held at the level reached.
TEST(CharAccuracy, SquareBracketsAreRead) {
  Dictionary english;
  std::string error;
  ASSERT_TRUE(LoadDictionaryFrom(english, DictionaryFolders(), Language::kEnglish, &error)) << error;
  const std::vector<std::string> lines = {"[Slowly] and [f] sweetly, [2.] verses",
                                          "Refrain [all voices]: [slower] at the [end]"};
  struct StyleCase {
    Style style;
    const char* name;
    size_t bracketsMisread;  // at most, over the four faces with and without the dictionary
  };
  const StyleCase styles[] = {{Style::kUpright, "", 0},
                              {Style::kBold, " bold", 0},
                              {Style::kItalic, " italic", 2},
                              {Style::kBoldItalic, " bold italic", 6}};
  for (const StyleCase& sc : styles) {
    size_t bracketsMisread = 0;
    for (const Dictionary* dict : {static_cast<const Dictionary*>(nullptr), static_cast<const Dictionary*>(&english)})
      for (Font font : {Font::kLiberationSerif, Font::kLiberationSans, Font::kDejaVuSerif, Font::kDejaVuSans}) {
        const std::string name = std::string(textpage::FontName(font)) + sc.name + (dict ? " with the dictionary" : "");
        const AccuracyCase c{name.c_str(), font, sc.style, 11, 300, 0.97, lines};
        std::string misread;
        const double a = Accuracy(c, dict, &misread);
        for (size_t i = 0; i + 2 < misread.size(); i += 4) bracketsMisread += misread[i] == '[' || misread[i] == ']';
        std::printf("%-40s %.2f %%  %s\n", c.name, 100 * a, misread.c_str());
        EXPECT_GE(a, c.level) << c.name << " misread " << misread;
      }
    EXPECT_LE(bracketsMisread, sc.bracketsMisread) << "brackets misread in" << sc.name << " print";
  }
}

// The same text read with the English dictionary: the word search corrects what the networks
// confuse.
TEST(CharAccuracy, RenderedTextWithTheDictionary) {
  Dictionary english;
  std::string error;
  ASSERT_TRUE(LoadDictionaryFrom(english, DictionaryFolders(), Language::kEnglish, &error)) << error;
  const std::vector<AccuracyCase> cases = {
      {"Liberation Sans 11 pt 300 dpi", Font::kLiberationSans, Style::kUpright, 11, 300, 0.995},
      {"DejaVu Serif 11 pt 300 dpi", Font::kDejaVuSerif, Style::kUpright, 11, 300, 0.995},
      {"Liberation Serif italic 11 pt 300 dpi", Font::kLiberationSerif, Style::kItalic, 11, 300, 0.995},
      {"DejaVu Serif italic 11 pt 300 dpi", Font::kDejaVuSerif, Style::kItalic, 11, 300, 0.995},
  };
  for (const AccuracyCase& c : cases) {
    std::string misread;
    const double a = Accuracy(c, &english, &misread);
    std::printf("%-40s %.2f %% with the dictionary  %s\n", c.name, 100 * a, misread.c_str());
    EXPECT_GE(a, c.level) << c.name;
  }
}

}  // namespace
}  // namespace vuvoze::textocr
