// The text recognizer's word list: words built from the engine's characters and events, their
// quality, base line and line flags, lines put in place by their height, the cursor and the
// removal of words, the text under a rectangle, and a rendered page read into words.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "textocr/engine_run.h"
#include "textocr/text_recognizer.h"
#include "textpage/text_page.h"

namespace vuvoze::textocr {
namespace {

// Feeds a word of characters 10 wide and 20 high from x (each 12 to the right), then a space.
void Feed(CTextRecognizer& r, const std::string& text, int x, int y, int confidence = 90, bool space = true) {
  for (char c : text) {
    r.CollectCharacter(uint8_t(c), confidence, x, y, 10, 20);
    x += 12;
  }
  if (space) r.CollectEvent(kEventChar, kSpace);
}

std::vector<std::string> Texts(CTextRecognizer& r) {
  std::vector<std::string> out;
  for (const RecognizedWord& w : r.Words()) out.push_back(w.text);
  return out;
}

CTextRecognizer& Fresh(CTextRecognizer& r) {
  r.Init();
  r.ResetCollector();
  return r;
}

TEST(TextRecognizer, WordQualityDecidesWhatIsKept) {
  struct Case {
    const char* text;
    int confidence;
    bool kept;
    int quality;
  };
  // Quality: (good x 100 / length + confidence mean) / 2; confidences below 60 count nothing.
  const std::vector<Case> cases = {
      {"word", 90, true, 95},
      {"word", 59, false, 50},   // (100 + 0) / 2
      {"a#b", 62, true, 64},     // (2 x 100 / 3 = 66, + 62) / 2 = 64
      {"##", 100, false, 50},    // (0 + 100) / 2
      {"a#", 22, false, 25},     // exactly 60 and below are dropped
      {"ab#", 55, false, 33},
      {"abc#", 100, true, 87},   // (75 + 100) / 2
  };
  for (const Case& c : cases) {
    CTextRecognizer r;
    Fresh(r);
    Feed(r, c.text, 0, 0, c.confidence);
    r.FlushWord(true);
    ASSERT_EQ(r.Words().size(), c.kept ? 1u : 0u) << c.text;
    if (c.kept) {
      EXPECT_EQ(r.Words().front().quality, c.quality) << c.text;
    }
  }
  // 60 exactly is dropped, 61 kept.
  CTextRecognizer r;
  Fresh(r);
  Feed(r, "ab##", 0, 0, 70);  // (50 + 70) / 2 = 60
  Feed(r, "ab##", 100, 0, 72);  // (50 + 72) / 2 = 61
  r.FlushWord(true);
  ASSERT_EQ(r.Words().size(), 1u);
  EXPECT_EQ(r.Words().front().quality, 61);
}

TEST(TextRecognizer, BaseLinesFromAscendersAndDescenders) {
  struct Case {
    const char* text;
    int baseline;  // box 0..20 high (bottom one past)
  };
  for (const Case& c : std::vector<Case>{{"ag", 10}, {"dog", 13}, {"mac", 20}, {"Hi", 20}}) {
    CTextRecognizer r;
    Fresh(r);
    Feed(r, c.text, 0, 0);
    r.FlushWord(true);
    ASSERT_EQ(r.Words().size(), 1u);
    EXPECT_EQ(r.Words().front().baseline, c.baseline) << c.text;
  }
}

TEST(TextRecognizer, SpacesLinesAndDroppedWords) {
  CTextRecognizer r;
  Fresh(r);
  // A space event followed by a character that does not lie right of the word: inside it.
  r.CollectCharacter('a', 90, 0, 0, 10, 20);
  r.CollectEvent(kEventChar, kSpace);
  r.CollectCharacter('b', 90, 5, 0, 10, 20);
  r.CollectEvent(kEventChar, kSpace);
  // A word to the right, then one far to the left on the same height: a new line.
  Feed(r, "cd", 100, 0, 90, false);
  r.CollectCharacter('e', 90, -200, 40, 10, 20);
  r.FlushWord(true);
  ASSERT_EQ(Texts(r), (std::vector<std::string>{"a b", "cd", "e"}));
  auto it = r.Words().begin();
  EXPECT_EQ(it->lineFlags, kFirstOfLine);
  EXPECT_EQ(it->quality, (200 / 3 + (90 + 100 + 90) / 3) / 2);  // the inner space counts 100, but is no good character
  ++it;
  EXPECT_EQ(it->lineFlags, kLastOfLine);
  ++it;
  EXPECT_EQ(it->lineFlags, kFirstOfLine | kLastOfLine);

  // The dropped last word of a line hands "last of line" to the kept word before it.
  CTextRecognizer d;
  Fresh(d);
  Feed(d, "good", 0, 0);
  Feed(d, "##", 100, 0, 10);
  d.CollectEvent(kEventLineContinues, 1);
  Feed(d, "next", 0, 40);
  d.FlushWord(true);
  ASSERT_EQ(Texts(d), (std::vector<std::string>{"good", "next"}));
  EXPECT_EQ(d.Words().front().lineFlags, kFirstOfLine | kLastOfLine);
  EXPECT_EQ(d.Words().back().lineFlags, kFirstOfLine | kLastOfLine);
}

TEST(TextRecognizer, LinesArePutInPlaceByTheirHeight) {
  {
    // Lines at 110, 210 and 160 (centres): the last goes between the two.
    CTextRecognizer r;
    Fresh(r);
    for (const auto& [text, y] : std::vector<std::pair<std::string, int>>{{"a", 100}, {"c", 200}, {"b", 150}}) {
      Feed(r, text, 0, y, 90, false);
      r.CollectEvent(kEventLineContinues, 1);
    }
    EXPECT_EQ(Texts(r), (std::vector<std::string>{"a", "b", "c"}));
  }
  CTextRecognizer r;
  Fresh(r);
  // Line A at y 100, line B at y 0 (read after it): B goes before A.
  Feed(r, "low", 0, 100);
  r.CollectEvent(kEventLineContinues, 1);
  Feed(r, "high", 0, 0);
  r.CollectEvent(kEventLineContinues, 1);
  // Line C level with B and right of it: joined to B's line where it stands.
  Feed(r, "right", 300, 100);
  r.FlushWord(true);
  ASSERT_EQ(Texts(r), (std::vector<std::string>{"high", "low", "right"}));
  auto it = r.Words().begin();
  EXPECT_EQ(it->lineFlags, kFirstOfLine | kLastOfLine);
  ++it;
  EXPECT_EQ(it->lineFlags, kFirstOfLine);  // "low" and "right" are one line now
  ++it;
  EXPECT_EQ(it->lineFlags, kLastOfLine);
}

// Whether the line marks pair up: the list begins a line and ends one, and a word ends its line
// exactly when the next word begins one.
bool LineMarksPairUp(const CTextRecognizer::WordList& words) {
  if (words.empty()) return true;
  if (!(words.front().lineFlags & kFirstOfLine) || !(words.back().lineFlags & kLastOfLine)) return false;
  for (auto it = words.begin(); std::next(it) != words.end(); ++it)
    if (bool(it->lineFlags & kLastOfLine) != bool(std::next(it)->lineFlags & kFirstOfLine)) return false;
  return true;
}

// A line joined to the line beside it is one line of the list; a line read after them whose
// height falls between theirs went between their words, so that the joined line had no end
// before the next line began and the placement, taking out a joined line of lyrics, took the
// next line with it. It goes before or after the joined line whole.
TEST(TextRecognizer, ALineReadLaterNeverStandsInsideAJoinedLine) {
  struct Case {
    const char* name;
    int leftY, rightY, laterX, laterY;  // tops of the joined lines' words; the later line's word
    std::vector<std::string> order;     // empty: any order whose marks pair up
  };
  const std::vector<Case> cases = {
      // Centres 110 and 120 joined; the later line's 115 lies between: before the pair.
      {"between the joined lines' heights", 100, 110, 0, 105, {"ccc", "aaa", "bbb"}},
      // The same right of the pair (where it was joined to the pair's first line, its words
      // then ending no line before the pair's second line began).
      {"between them and right of them", 100, 110, 1000, 105, {}},
      // Far below both: after the pair.
      {"below both", 100, 110, 0, 300, {"aaa", "bbb", "ccc"}},
      // Above both: first.
      {"above both", 100, 110, 0, 0, {"ccc", "aaa", "bbb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextRecognizer r;
    Fresh(r);
    Feed(r, "aaa", 400, c.leftY, 90, false);
    r.CollectEvent(kEventLineContinues, 1);
    Feed(r, "bbb", 700, c.rightY, 90, false);
    r.CollectEvent(kEventLineContinues, 1);
    ASSERT_EQ(r.Words().back().lineFlags, kLastOfLine) << "bbb joins aaa's line";
    Feed(r, "ccc", c.laterX, c.laterY, 90, false);
    r.FlushWord(true);
    if (!c.order.empty()) {
      EXPECT_EQ(Texts(r), c.order);
    }
    EXPECT_EQ(r.Words().size(), 3u);
    EXPECT_TRUE(LineMarksPairUp(r.Words()));
  }
}

TEST(TextRecognizer, CursorRemovalAndTextInARectangle) {
  CTextRecognizer r;
  Fresh(r);
  Feed(r, "one", 0, 0);
  Feed(r, "three", 50, 0);
  Feed(r, "seven", 120, 0);
  r.CollectEvent(kEventLineContinues, 1);
  Feed(r, "two", 0, 40);
  Feed(r, "words", 50, 40);
  r.FlushWord(true);
  ASSERT_EQ(r.Words().size(), 5u);
  EXPECT_EQ(r.SaveWordPosition(4), 0);
  // A saved position comes back after the cursor moved on; a slot above 3 holds none.
  r.First();
  r.Step(true, false);  // on "three"
  EXPECT_EQ(r.SaveWordPosition(3), 1);
  r.Step(true, false);
  ASSERT_EQ(r.GetCurrent()->text, "seven");
  EXPECT_EQ(r.RestoreWordPosition(3), 1);
  EXPECT_EQ(r.GetCurrent()->text, "three");
  EXPECT_EQ(r.RestoreWordPosition(4), 0);
  EXPECT_EQ(r.GetCurrent()->text, "three");
  // Text in a rectangle: the longest word that meets it, the earlier of equal ones.
  char buffer[20];
  TextRect box;
  ASSERT_NE(r.GetTextInRect({60, 5, 140, 10}, &box, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "three");
  EXPECT_EQ(box.left, 50);
  EXPECT_EQ(r.GetTextInRect({1000, 0, 1010, 10}, nullptr, nullptr, 0), 0);
  // Removing the first word of a line hands its flag on.
  r.First();
  r.RemoveWord(r.CurrentPosition());
  EXPECT_EQ(r.Words().front().text, "three");
  EXPECT_EQ(r.Words().front().lineFlags, kFirstOfLine);
  // RemoveLine: the line of the word before the position.
  r.First();
  r.Step(true, false);  // on "seven"
  r.Step(true, false);  // on "two"
  EXPECT_EQ(r.RemoveLine(), 1);
  EXPECT_EQ(Texts(r), (std::vector<std::string>{"two", "words"}));
  EXPECT_EQ(r.GetCurrent()->text, "two");
  EXPECT_EQ(r.RemovePrevious(), 0);
  EXPECT_EQ(r.RemoveWords(true, 3), 0);  // runs out after two
  EXPECT_TRUE(r.Words().empty());
}

TEST(TextRecognizer, AGetTextInRectBufferHoldsTheFirstNineteenCharacters) {
  CTextRecognizer r;
  Fresh(r);
  Feed(r, std::string(30, 'x'), 0, 0);
  r.FlushWord(true);
  char buffer[20];
  std::memset(buffer, '?', sizeof buffer);
  ASSERT_NE(r.GetTextInRect({0, 0, 10, 10}, nullptr, buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer), std::string(19, 'x'));
}

textpage::Page EveningHymnPage() {
  textpage::PageRecipe recipe;
  textpage::Block title;
  title.font = textpage::Font::kLiberationSerif;
  title.points = 20;
  title.lines = {"Evening Hymn"};
  textpage::Block verse;
  verse.font = textpage::Font::kLiberationSerif;
  verse.points = 12;
  verse.lines = {"Glory to thee my God this night", "for all the blessings of the light"};
  recipe.blocks = {title, verse};
  return textpage::MakePage(recipe);
}

TEST(TextRecognizer, ARenderedPageIsReadIntoWordsWithTheDictionary) {
  textpage::Page page = EveningHymnPage();
  CTextRecognizer r;
  ASSERT_EQ(r.Init(), 1);
  ASSERT_EQ(r.SetImage(page.image.get()), 1);
  ASSERT_EQ(r.SetLanguage(1), 1);
  EXPECT_EQ(r.DictionaryProblem(), "");
  ASSERT_EQ(r.Run(), 1);
  EXPECT_EQ(Texts(r), (std::vector<std::string>{"Evening", "Hymn", "Glory", "to", "thee", "my", "God", "this", "night",
                                                "for", "all", "the", "blessings", "of", "the", "light"}));
  EXPECT_GT(r.Words().front().fontSize, r.Words().back().fontSize);  // the title's print is larger
  EXPECT_EQ(r.Shutdown(), 1);
  EXPECT_EQ(r.Run(), 0);
}

// Directions printed bold italic, as scores print tempo words and expression marks, read into
// the word list with the dictionary: every word printed is kept and read right, up to the
// level reached per face. C059, the text face of many engraved scores, lost nearly every word
// of its bold italic (its cursive letters were unknown to the networks).
TEST(TextRecognizer, BoldItalicDirectionsAreReadIntoWords) {
  struct Case {
    textpage::Font font;
    size_t wordsRight;  // at least, of 22
  };
  const std::vector<std::string> lines = {"Slowly and sweetly, with great feeling", "Gently flowing but not too fast",
                                          "Broadly with spirit; lively and bright", "Quietly singing the melody"};
  const Case cases[] = {{textpage::Font::kC059, 22},
                        {textpage::Font::kLiberationSerif, 22},
                        {textpage::Font::kLiberationSans, 22},
                        {textpage::Font::kDejaVuSerif, 21},
                        {textpage::Font::kDejaVuSans, 22}};
  for (const Case& c : cases) {
    textpage::PageRecipe recipe;
    textpage::Block block;
    block.font = c.font;
    block.italic = block.bold = true;
    block.points = 12;
    block.lines = lines;
    recipe.blocks = {block};
    const textpage::Page page = textpage::MakePage(recipe);
    CTextRecognizer r;
    ASSERT_EQ(r.Init(), 1);
    ASSERT_EQ(r.SetImage(page.image.get()), 1);
    ASSERT_EQ(r.SetLanguage(1), 1);
    ASSERT_EQ(r.Run(), 1);
    std::vector<std::string> printed;
    for (const std::string& line : lines) {
      size_t start = 0;
      while (start < line.size()) {
        const size_t end = std::min(line.find(' ', start), line.size());
        printed.push_back(line.substr(start, end - start));
        start = end + 1;
      }
    }
    const std::vector<std::string> read = Texts(r);
    size_t right = 0;
    for (size_t i = 0; i < printed.size(); ++i) right += i < read.size() && read[i] == printed[i];
    std::printf("%-18s %zu of %zu words:", textpage::FontName(c.font), right, printed.size());
    for (const std::string& w : read) std::printf(" %s", w.c_str());
    std::printf("\n");
    EXPECT_EQ(read.size(), printed.size()) << textpage::FontName(c.font);
    EXPECT_GE(right, c.wordsRight) << textpage::FontName(c.font);
  }
}

TEST(TextRecognizer, ADictionaryReadForARunOfPagesServesItsOwnLanguage) {
  // Read once, as a run of pages reads it, and handed to a recognizer whose own folders hold no
  // dictionary: it reads the page as a recognizer with its own dictionary does, and nothing is
  // missing. Asked for another language, it looks for that one itself.
  auto english = std::make_shared<Dictionary>();
  std::string error;
  ASSERT_TRUE(LoadDictionaryFrom(*english, DictionaryFolders(), Language::kEnglish, &error)) << error;
  textpage::Page page = EveningHymnPage();
  CTextRecognizer own;
  own.Init();
  own.SetImage(page.image.get());
  own.SetLanguage(1);
  ASSERT_EQ(own.Run(), 1);
  CTextRecognizer r;
  r.SetDictionaryFolders({"/nonexistent"});
  r.UseDictionary(english);
  r.Init();
  ASSERT_EQ(r.SetImage(page.image.get()), 1);
  ASSERT_EQ(r.SetLanguage(1), 1);
  EXPECT_EQ(r.DictionaryProblem(), "");
  ASSERT_EQ(r.Run(), 1);
  EXPECT_EQ(Texts(r), Texts(own));
  r.SetLanguage(2);
  EXPECT_NE(r.DictionaryProblem().find("/nonexistent/french.wdc"), std::string::npos) << r.DictionaryProblem();
}

TEST(TextRecognizer, AMissingDictionaryIsReportedOnceAndTextIsReadWithout) {
  CTextRecognizer r;
  r.SetDictionaryFolders({"/nonexistent"});
  r.Init();
  r.SetLanguage(2);
  EXPECT_NE(r.DictionaryProblem().find("french.wdc"), std::string::npos);
  EXPECT_EQ(r.SetLanguage(2), 1);
}

}  // namespace
}  // namespace vuvoze::textocr
