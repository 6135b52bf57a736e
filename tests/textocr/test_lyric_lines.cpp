// Placing lyrics under a staff: the chord column a syllable goes to, whether a line of words
// proved to be lyrics, and the thin verses dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textocr/lyric_lines.h"

namespace vuvoze::textocr {
namespace {

std::vector<LyricColumn> Columns(const std::vector<std::pair<int, int>>& spans) {
  std::vector<LyricColumn> out;
  for (auto [l, r] : spans) {
    LyricColumn c;
    c.box = {l, 0, r, 100};
    out.push_back(c);
  }
  return out;
}

TEST(LyricLines, ASyllableGoesToTheColumnItStandsUnder) {
  std::vector<LyricColumn> cols = Columns({{0, 20}, {30, 50}, {60, 80}});
  struct Case {
    const char* name;
    TextRect syllable;
    std::vector<bool> nextWordOverlaps;
    bool currentHasText;
    int expected;
  };
  const std::vector<Case> cases = {
      {"under one column", {28, 0, 45, 10}, {}, true, 1},
      {"between two: the one starting right of its left edge", {10, 0, 40, 10}, {}, true, 1},
      {"the next word keeps the closer column", {10, 0, 40, 10}, {false, true, false}, true, 0},
      {"a word of hyphens keeps nothing for the next", {10, 0, 40, 10}, {false, true, false}, false, 1},
      {"under no column", {85, 0, 95, 10}, {}, true, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseLyricColumn(cols, c.syllable, 0, c.nextWordOverlaps, c.currentHasText), c.expected) << c.name;
  // A column whose verse holds a syllable is passed over; one under an extender line is not.
  cols[1].text[0] = "la";
  cols[1].format[0] = kVerseEndsWord;
  EXPECT_EQ(ChooseLyricColumn(cols, {10, 0, 40, 10}, 0, {}, true), 0);
  EXPECT_EQ(ChooseLyricColumn(cols, {10, 0, 40, 10}, 1, {}, true), 1);  // another verse
  cols[1].text[0].clear();
  cols[1].format[0] = kVerseExtension;
  EXPECT_EQ(ChooseLyricColumn(cols, {10, 0, 40, 10}, 0, {}, true), 1);
}

// A word list of lines given as (text, marked) words.
CTextRecognizer::WordList Lines(const std::vector<std::vector<std::pair<std::string, bool>>>& lines) {
  CTextRecognizer::WordList out;
  for (const auto& line : lines)
    for (size_t i = 0; i < line.size(); ++i) {
      RecognizedWord w;
      w.text = line[i].first;
      w.mark = line[i].second;
      w.lineFlags = uint16_t((i == 0 ? kFirstOfLine : 0) | (i + 1 == line.size() ? kLastOfLine : 0));
      out.push_back(w);
    }
  return out;
}

TEST(LyricLines, ALineIsLyricsWhenMostOfItsWordsWerePlaced) {
  struct Case {
    const char* name;
    CTextRecognizer::WordList words;
    bool gap, bottom;
  };
  const std::vector<Case> cases = {
      {"all placed", Lines({{{"love", true}, {"di", true}, {"vine", true}}}), true, true},
      // One placed word among four long ones: a line of text, not lyrics.
      {"one of five", Lines({{{"Words", true}, {"written", false}, {"Charles", false}, {"Wesley", false}, {"1747", false},
                              {"London", false}}}),
       false, false},
      // Two of seven: more than a third between staves, not more than all under the last.
      {"two of seven", Lines({{{"all", true}, {"loves", true}, {"excelling", false}, {"joy", false},
                                {"heaven", false}, {"earth", false}, {"come", false}}}),
       true, false},
      // Lines without a placed word do not count.
      {"other lines aside", Lines({{{"la", true}, {"la", true}}, {{"Copyright", false}, {"notice", false}}}), true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLyricLine(c.words, false), c.gap) << c.name;
    EXPECT_EQ(IsLyricLine(c.words, true), c.bottom) << c.name;
  }
}

TEST(LyricLines, ThinVersesAreDropped) {
  // Verse 0 under every column; verse 1 one syllable; verse 2 two columns.
  std::vector<LyricColumn> cols = Columns({{0, 10}, {20, 30}, {40, 50}, {60, 70}});
  const char* v0[] = {"Praise", "to", "the", "Lord"};
  for (int i = 0; i < 4; ++i) cols[size_t(i)].text[0] = v0[i];
  cols[2].text[1] = "oh";
  cols[0].text[2] = "my";
  cols[1].text[2] = "dear";
  EXPECT_EQ(PruneVerses(cols), 2);
  EXPECT_EQ(cols[0].text[1], "my");  // verse 2 moved down
  EXPECT_EQ(cols[2].text[1], "");
  // Seven columns, a second verse in two of them: below a third of the fullest.
  std::vector<LyricColumn> seven = Columns({{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {12, 13}});
  for (LyricColumn& c : seven) c.text[0] = "la";
  seven[0].text[1] = "oh";
  seven[1].text[1] = "ah";
  EXPECT_EQ(PruneVerses(seven), 1);
  EXPECT_EQ(seven[0].text[1], "");
}

TEST(LyricLines, WordsOfALineGatherIntoTextBlocks) {
  // A title of two words, a word far to the right, then smaller print on the same line.
  CTextRecognizer::WordList words;
  auto add = [&](const char* text, int left, int size, uint16_t flags, int quality = 80) {
    RecognizedWord w;
    w.text = text;
    w.box = {left, 0, left + 20 * int(std::string(text).size()), 30};
    w.fontSize = int16_t(size);
    w.lineFlags = flags;
    w.quality = int16_t(quality);
    words.push_back(w);
  };
  add("Evening", 0, 20, kFirstOfLine);
  add("Hymn", 160, 20, 0, 90);
  add("Tallis", 400, 20, 0);  // the gap (160) is the block's height (30) or more
  add("arr.", 540, 12, kLastOfLine);
  TextBlock b = GatherTextBlock(words.begin(), words.end());
  EXPECT_EQ(b.text, "Evening Hymn");
  EXPECT_EQ(b.words, 2);
  EXPECT_EQ(b.box.right, 240);
  EXPECT_EQ(b.quality, 85);
  EXPECT_EQ(b.fontSize, 20);
  EXPECT_TRUE(IsReadableBlock(b));
  EXPECT_FALSE(IsParagraphBlock(b));
  // The next word of other print size ends a block.
  b = GatherTextBlock(std::next(words.begin(), 2), words.end());
  EXPECT_EQ(b.text, "Tallis");

  struct Readable {
    const char* text;
    int words, quality;
    bool readable;
  };
  for (const Readable& r : std::vector<Readable>{{"Glory be", 2, 60, true},
                                                 {"Glory be", 2, 55, false},
                                                 {"a\x01\x02\x03\x04", 1, 80, false},  // mostly unprintable
                                                 {"x . , ' ; ,", 6, 80, false}}) {
    TextBlock t;
    t.text = r.text;
    t.words = r.words;
    t.quality = r.quality;
    EXPECT_EQ(IsReadableBlock(t), r.readable) << r.text;
  }
  EXPECT_EQ(BlockFontHeight(10), -13);
  EXPECT_EQ(BlockFontHeight(12), -16);
}

}  // namespace
}  // namespace vuvoze::textocr
