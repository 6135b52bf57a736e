// The placement of a page's words into its score, on word lists of the test's own: a page of
// notes recognised without its text (placement_page.h) gets lyric lines, titles and terms
// placed from lists whose lines, flags, boxes and texts are chosen to show one behaviour each.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognition/placement_page.h"

namespace vuvoze::test {
namespace {

using textocr::kFirstOfLine;
using textocr::kLastOfLine;
using textocr::RecognizedWord;
using WordList = textocr::CTextRecognizer::WordList;

constexpr int kWordHeight = 30;  // pixels: a word of 11 points at 300 dpi
constexpr int kWordQuality = 90;

PlacementPage& Page() {
  static PlacementPage page;
  return page;
}

// A word over chord column `column` of page staff `staff`, on text line `line` under that
// staff (lines kWordHeight apart from the middle of the gap to the next staff down).
RecognizedWord Under(int staff, int column, int line, const std::string& text, uint16_t flags) {
  const auto& staves = Page().Staves();
  const textocr::TextRect& upper = staves.at(size_t(staff));
  const int below = size_t(staff) + 1 < staves.size() ? staves[size_t(staff) + 1].top : Page().Height();
  const textocr::TextRect& c = Page().Columns().at(size_t(staff)).at(size_t(column));
  RecognizedWord w;
  w.text = text;
  const int top = (upper.bottom + below) / 2 - kWordHeight + line * (kWordHeight + kWordHeight / 2);
  w.box = {c.left, top, c.right, top + kWordHeight};
  w.lineFlags = flags;
  w.quality = kWordQuality;
  w.fontSize = 11;
  w.baseline = int16_t(w.box.bottom);
  return w;
}

class TextPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Page().ok());
    ASSERT_GE(Page().Staves().size(), 2u);
    ASSERT_GE(Page().Columns().at(0).size(), 5u);
  }
};

// Settling a lyric line takes every line that holds a placed word out of the word list, as the
// list's line flags run: a line ends at a word marked last of its line. Where a line's end mark
// is missing (the collector joins a line to the one beside it, and a line read later can come
// to stand between them), the lines taken out run on into the line being read, and the word
// the placement was reading went with them (read after it was freed). The placement goes on
// from the word after what went out.
TEST_F(TextPlacement, SettlingALineThatTakesTheWordBeingReadGoesOnAfterIt) {
  struct Case {
    const char* name;
    WordList words;
    std::vector<std::string> verse0, verse1;  // per column of the first staff (its first five)
  };
  const std::vector<Case> cases = {
      {"each line ends with its mark",
       {Under(0, 0, 0, "la", kFirstOfLine), Under(0, 1, 0, "la", 0), Under(0, 2, 0, "la", kLastOfLine),
        Under(0, 3, 1, "lo", kFirstOfLine), Under(0, 4, 1, "lo", kLastOfLine)},
       {"la", "la", "la", "", ""},
       {"", "", "", "lo", "lo"}},
      {"the first line's end mark is missing",
       {Under(0, 0, 0, "la", kFirstOfLine), Under(0, 1, 0, "la", 0), Under(0, 2, 0, "la", 0),
        Under(0, 3, 1, "lo", kFirstOfLine), Under(0, 4, 1, "lo", kLastOfLine)},
       {"la", "la", "la", "", ""},
       {"", "", "", "", ""}},
      {"a line after the lines taken out is read",
       {Under(0, 0, 0, "la", kFirstOfLine), Under(0, 1, 0, "la", 0), Under(0, 2, 0, "la", 0),
        Under(0, 3, 1, "lo", kFirstOfLine), Under(0, 4, 1, "lo", kLastOfLine), Under(0, 0, 2, "li", kFirstOfLine),
        Under(0, 1, 2, "li", kLastOfLine)},
       {"la", "la", "la", "", ""},
       {"li", "li", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlacedScore score(Page());
    ASSERT_TRUE(score.ok());
    ASSERT_EQ(score.Place(Page(), c.words), 1);
    std::vector<std::string> verse0 = score.Verse(0, 0), verse1 = score.Verse(0, 1);
    verse0.resize(5);
    verse1.resize(5);
    EXPECT_EQ(verse0, c.verse0);
    EXPECT_EQ(verse1, c.verse1);
    // Every word was placed, or went out with a line of placed words.
    EXPECT_TRUE(score.Left().empty()) << score.Left().size() << " left";
  }
}

// Words of one letter are words like any other to the placement: a lyric line keeps its "a"
// and "O" as syllables under their notes. A dynamic's letter read as a word on a line of its
// own is neither a lyric nor a text: the page's dynamics are read by the symbol search (which
// is why the areas it is kept off leave out words of one letter).
TEST_F(TextPlacement, WordsOfOneLetterAreSyllablesAndADynamicsLetterIsNoText) {
  const WordList words = {Under(0, 0, 0, "O", kFirstOfLine),
                          Under(0, 1, 0, "sing", 0),
                          Under(0, 2, 0, "a", 0),
                          Under(0, 3, 0, "song", 0),
                          Under(0, 4, 0, "a", kLastOfLine),
                          Under(1, 1, 0, "f", kFirstOfLine | kLastOfLine),
                          Under(1, 3, 0, "p", kFirstOfLine | kLastOfLine)};
  PlacedScore score(Page());
  ASSERT_TRUE(score.ok());
  ASSERT_EQ(score.Place(Page(), words), 1);
  std::vector<std::string> verse = score.Verse(0, 0);
  verse.resize(5);
  EXPECT_EQ(verse, (std::vector<std::string>{"O", "sing", "a", "song", "a"}));
  for (const std::string& syllable : score.Verse(1, 0)) EXPECT_EQ(syllable, "");
  EXPECT_TRUE(score.Texts(1).empty()) << testing::PrintToString(score.Texts(1));
  EXPECT_TRUE(score.TempoWords(1).empty());
}

}  // namespace
}  // namespace vuvoze::test
