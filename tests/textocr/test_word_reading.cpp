// Reading words from classified shapes: the case vote and re-vote, the scores of complete
// readings, dictionary correction, cutting touching letters and the search over a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "textocr/char_result.h"
#include "textocr/dictionary.h"
#include "textocr/text_reader.h"
#include "textocr/text_recognizer.h"
#include "textocr/textocr_test_util.h"
#include "textocr/word_case.h"
#include "textocr/word_correction.h"
#include "textocr/word_search.h"
#include "textpage/text_page.h"

namespace vuvoze::textocr {
namespace {

// A character of a fixture: what it was read as, its best score, and other class scores.
struct Read {
  uint8_t c;
  double best;
  std::vector<std::pair<uint8_t, double>> others = {};
};

// A word of 10 x 20 shapes side by side, each read as given.
ShapeListPtr WordOf(const std::vector<Read>& chars) {
  ShapeListPtr word(NewShapeList());
  int x = 0;
  for (const Read& r : chars) {
    Shape* s = test::RectShape(x, 0, x + 9, 19);
    CharResult* res = EnsureCharResult(s);
    res->character = r.c;
    res->bestScore = res->currentScore = r.best;
    res->topLine = 0;
    res->baseLine = 20;
    res->scores[CharClassIndex(r.c)] = r.best;
    for (const auto& [c, v] : r.others) res->scores[CharClassIndex(c)] = v;
    PushShape(word.get(), s);
    x += 12;
  }
  return word;
}

std::vector<Read> Plain(const std::string& text, double best) {
  std::vector<Read> out;
  for (char c : text) out.push_back({uint8_t(c), best});
  return out;
}

Dictionary Make(const std::vector<std::string>& words, Language language) {
  std::string bytes, error;
  std::vector<std::string> stored;
  for (const std::string& w : words) stored.push_back(DecomposeWord(w));
  EXPECT_TRUE(WriteDictionaryBytes(stored, &bytes, &error)) << error;
  Dictionary d;
  EXPECT_TRUE(d.LoadBytes(bytes, language, &error)) << error;
  return d;
}

TEST(WordCase, VoteOfWords) {
  const CaseRules english{true, false}, french{false, true}, none{};
  struct Case {
    const char* name;
    std::vector<Read> word;
    CaseRules rules;
    int expected;
  };
  const std::vector<Case> cases = {
      {"one character", Plain("a", 0.9), none, kCaseOther},
      {"lower", Plain("hello", 0.9), none, kCaseLower},
      {"capitals", Plain("HELLO", 0.9), none, kCaseUpper},
      {"capitalised", Plain("Hello", 0.9), none, kCaseLower},
      {"digits", Plain("1887", 0.9), none, kCaseDigits},
      {"abbreviation", Plain("U.S.A.", 0.9), none, kCaseAbbreviation},
      {"ordinal", Plain("2nd", 0.9), english, kCaseDigits},
      {"ordinal with a stop", Plain("21st.", 0.9), english, kCaseDigits},
      {"no ordinals outside English", Plain("2nd", 0.9), none, kCaseLower},
      // A French "il" read as "11": the i-or-I and l scores beat the two 1 scores.
      {"il read as 11",
       {{'1', 0.5, {{'i', 0.6}}}, {'1', 0.5, {{'l', 0.6}}}},
       french,
       kCaseLower},
      {"11 read as 11", {{'1', 0.9, {{'i', 0.2}}}, {'1', 0.9, {{'l', 0.3}}}}, french, kCaseDigits},
      {"digit-like", Plain("l0", 0.9), none, kCaseDigits},
  };
  for (const Case& c : cases) {
    ShapeListPtr w = WordOf(c.word);
    EXPECT_EQ(VoteWordCase(w.get(), c.rules), c.expected) << c.name;
  }
}

// A letter read as one that stands at the x-height but rising above the word's other such
// letters is a capital of the same form or touching letters read as one: the capital is taken,
// or the reading made unsure so that the search cuts it. Tops on a line from 0 to 20.
TEST(WordCase, SmallLettersRisingToTheCapitalsAreNotKept) {
  struct Case {
    const char* name;
    std::string read;
    std::vector<int> tops;
    std::string expected;
    double firstScore;
  };
  const std::vector<Case> cases = {
      {"A and l touching, read as m", "mlegro", {0, 0, 8, 8, 8, 8}, "mlegro", 0.45},
      {"a capital S read small", "sing", {0, 8, 8, 8}, "Sing", 0.9},
      {"a line without ascenders", "sour", {8, 8, 8, 8}, "sour", 0.9},
      {"too few letters give the x-height", "so", {0, 8}, "so", 0.9},
      {"a rise within the tolerance", "sun", {5, 8, 8}, "sun", 0.9},
      {"capitals read small, level with the word's tall capitals", "voIcEs", {0, 0, 0, 1, 0, 1}, "VOICES", 0.9},
      {"small letters below the word's ascenders", "solid", {8, 8, 0, 8, 0}, "solid", 0.9},
      {"one tall letter does not give the capitals' height", "sE", {0, 0}, "sE", 0.9},
      {"one x-height letter and one tall letter agree", "smith", {0, 8, 0, 2, 0}, "Smith", 0.9},
      {"one x-height letter alone", "smiti", {0, 8, 0, 2, 0}, "smiti", 0.9},
      {"a letter short of the tall ones", "oIE", {3, 0, 0}, "oIE", 0.9},
  };
  for (const Case& c : cases) {
    ShapeListPtr w = WordOf(Plain(c.read, 0.9));
    for (size_t i = 0; i < c.tops.size(); ++i) {
      Shape* s = w->items[i];
      ShapePtr tall(test::RectShape(s->left, c.tops[i], s->right, 19));
      *EnsureCharResult(tall.get()) = *GetCharResult(s);
      ReplaceShape(w.get(), int(i), tall.release());
    }
    RaiseRisenSmallLetters(w.get());
    EXPECT_EQ(WordText(w.get()), c.expected) << c.name;
    EXPECT_NEAR(GetCharResult(w->items[0])->currentScore, c.firstScore, 1e-9) << c.name;
  }
}

TEST(WordCase, RevoteBringsCharactersIntoTheWordsCase) {
  const CaseRules english{true, false}, french{false, true}, none{};
  struct Case {
    const char* name;
    std::vector<Read> word;
    int caseClass;
    CaseRules rules;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // Upper case: a 0 is never kept (its class divided by 20, O pulled to half its score).
      {"zero in capitals", {{'C', 0.9}, {'0', 0.9, {{'O', 0.1}}}, {'D', 0.9}, {'E', 0.9}}, kCaseUpper, none, "CODE"},
      // Lower case: 1 becomes l, 0 becomes o, 5 becomes s.
      {"digits in lower case", {{'h', 0.9}, {'0', 0.8}, {'1', 0.8}, {'1', 0.8}, {'5', 0.8}}, kCaseLower, none,
       "holls"},
      // A capital inside a lower-case word yields to its small letter when that scores.
      {"capital inside", {{'h', 0.9}, {'E', 0.8, {{'e', 0.7}}}, {'y', 0.9}}, kCaseLower, none, "hey"},
      // Digits: O, l and S become 0, 1 and 5.
      {"letters among digits", {{'1', 0.9}, {'O', 0.8}, {'l', 0.8}, {'S', 0.8}}, kCaseDigits, none, "1015"},
      // English ordinals keep their letters in a digit word; r where n belongs does not.
      {"ordinal letters", {{'2', 0.9}, {'r', 0.85, {{'n', 0.8}}}, {'d', 0.9}}, kCaseDigits, english, "2nd"},
      // French: an elided l read as I.
      {"elided l", {{'I', 0.9}, {'\'', 0.9}, {'a', 0.9}, {'i', 0.9}}, kCaseLower, french, "l'ai"},
  };
  for (const Case& c : cases) {
    ShapeListPtr w = WordOf(c.word);
    RevoteWord(w.get(), c.caseClass, c.rules);
    EXPECT_EQ(WordText(w.get()), c.expected) << c.name;
  }
}

// A number in brackets ending a clause ("(1887);", "[12]."): the closing bracket before the
// last stop and a semicolon at the end keep their scores in a digit word (before, they were
// divided by 20 and the bracket was then cut apart as an unsure shape). Inside the number they
// are still unlikely.
TEST(WordCase, ABracketedNumberEndingAClauseKeepsItsBracketAndStop) {
  struct Case {
    const char* name;
    std::string word;
    std::vector<double> divisors;  // of each character's score
  };
  const std::vector<Case> cases = {
      {"year and semicolon", "(1887);", {1.1, 1, 1, 1, 1, 1.1, 1.1}},
      {"square brackets and stop", "[12].", {1.1, 1, 1, 1.1, 1}},
      {"percent in brackets and comma", "(50%),", {1.1, 1, 1, 1, 1.1, 1}},
      {"bracket last", "(4)", {1.1, 1, 1.1}},
      {"bracket inside", "1)887", {1, 20, 1, 1, 1}},
      {"semicolon inside", "18;87", {1, 1, 20, 1, 1}},
  };
  for (const Case& c : cases) {
    ShapeListPtr w = WordOf(Plain(c.word, 0.9));
    RevoteWord(w.get(), kCaseDigits, CaseRules{});
    for (size_t i = 0; i < c.divisors.size(); ++i) {
      const CharResult* r = GetCharResult(w->items[i]);
      SCOPED_TRACE(testing::Message() << c.name << ", character " << i);
      EXPECT_EQ(char(r->character), c.word[i]);
      EXPECT_NEAR(r->currentScore, 0.9 / c.divisors[i], 1e-9);
    }
  }
}

TEST(WordSearchScores, ReadingsAreScoredAgainstTheDictionary) {
  const Dictionary en = Make({"music", "house"}, Language::kEnglish);
  TextReader noDict;
  TextReader reader(&en);
  struct Case {
    const char* name;
    TextReader* reader;
    std::vector<Read> word;
    int caseClass;
    double expected;
    int status;
  };
  const std::vector<Case> cases = {
      {"no dictionary: the plain mean", &noDict, Plain("qzxw", 0.6), kCaseLower, 0.6, kStatusNotLookedUp},
      {"known word", &reader, Plain("music", 0.6), kCaseLower, 0.6, kStatusInDictionary},
      {"unknown, lower case, all above 0.5", &reader, Plain("qzxw", 0.6), kCaseLower, 0.42, kStatusUnknown},
      {"unknown, lower case, one weak", &reader, {{'q', 0.9}, {'z', 0.4}}, kCaseLower, 0.325, kStatusUnknown},
      {"unknown capitals", &reader, Plain("QZXW", 0.6), kCaseUpper, 0.57, kStatusUnknown},
      {"digits are not looked up", &reader, Plain("1887", 0.6), kCaseDigits, 0.6, kStatusUnknown},
      {"other: half", &reader, Plain("+-+", 0.6), kCaseOther, 0.3, kStatusNotLookedUp},
  };
  for (const Case& c : cases) {
    ShapeListPtr w = WordOf(c.word);
    WordSearch search(*c.reader, 12, 20, false, kWordInside);
    int status = -1;
    double mean, minimum;
    EXPECT_NEAR(search.ProbaWord(w.get(), c.caseClass, &status, &mean, &minimum), c.expected, 1e-12) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
  }
}

TEST(WordSearchScores, AKnownWordOfSureLettersEndsTheSearchAtOne) {
  const Dictionary en = Make({"music"}, Language::kEnglish);
  TextReader reader(&en);
  ShapeListPtr w = WordOf(Plain("music", 0.8));
  WordSearch search(reader, 12, 20, false, kWordInside);
  ShapeList* out = nullptr;
  bool changed = true;
  EXPECT_DOUBLE_EQ(search.BestHypo(w.get(), &out, &changed, 0, kCaseLower), 1.0);
  EXPECT_FALSE(changed);
  EXPECT_EQ(search.BestStatus(), kStatusInDictionary);
  EXPECT_EQ(search.Readings(), 2);  // one reading scored, and the search stopped
}

TEST(WordCorrection, UnknownReadingsBecomeDictionaryWords) {
  const Dictionary en = Make({"house", "horse", "music"}, Language::kEnglish);
  // Two letters: "ot" scored against the common words; "of" takes the t's f score.
  {
    ShapeListPtr w = WordOf({{'o', 0.9}, {'t', 0.6, {{'f', 0.5}}}});
    std::string out;
    double score = 0;
    ASSERT_TRUE(ShortWordMatch(w.get(), en, 0.3, &out, &score));
    EXPECT_EQ(out, "of");
    EXPECT_DOUBLE_EQ(score, 0.7);
    EXPECT_FALSE(ShortWordMatch(w.get(), en, 0.7, &out, &score));  // must beat the best so far
  }
  // Longer lower-case readings: the near word the shapes support best.
  {
    ShapeListPtr w = WordOf({{'h', 0.9}, {'o', 0.9}, {'v', 0.5, {{'u', 0.45}, {'r', 0.1}}}, {'s', 0.9}, {'e', 0.9}});
    std::string reading = WordText(w.get());
    double score = 0;
    ASSERT_TRUE(BestApprox(kCaseLower, &reading, w.get(), en, 0.2, &score));
    EXPECT_EQ(reading, "house");
    EXPECT_NEAR(score, (0.9 * 4 + 0.45) / 5, 1e-12);
  }
  // A final ! read for an l.
  {
    const Dictionary withL = Make({"small"}, Language::kEnglish);
    ShapeListPtr w = WordOf({{'s', 0.9}, {'m', 0.9}, {'a', 0.9}, {'l', 0.9}, {'!', 0.6, {{'l', 0.5}}}});
    std::string reading = WordText(w.get());
    double score = 0;
    ASSERT_TRUE(BestApprox(kCaseLower, &reading, w.get(), withL, 0.2, &score));
    EXPECT_EQ(reading, "small");
  }
  // A reading with a hyphen only changes one character.
  {
    const Dictionary d = Make({"well", "known"}, Language::kEnglish);
    ShapeListPtr w = WordOf({{'w', 0.9}, {'e', 0.9}, {'l', 0.9}, {'I', 0.6, {{'l', 0.5}}}, {'-', 0.9}, {'k', 0.9},
                             {'n', 0.9}, {'o', 0.9}, {'w', 0.9}, {'n', 0.9}});
    std::string reading = WordText(w.get());
    double score = 0;
    ASSERT_TRUE(BestApprox(kCaseLower, &reading, w.get(), d, 0.2, &score));
    EXPECT_EQ(reading, "well-known");
  }
  // Characters that are no class score 0.
  {
    ShapeListPtr w = WordOf(Plain("ab", 0.8));
    EXPECT_DOUBLE_EQ(WordScore("a\xFC", w.get()), 0.4);
  }
}

TEST(WordSearchScores, TheSearchCorrectsAnUnknownWord) {
  const Dictionary en = Make({"house"}, Language::kEnglish);
  TextReader reader(&en);
  ShapeListPtr w = WordOf({{'h', 0.9}, {'o', 0.9}, {'v', 0.5, {{'u', 0.45}}}, {'s', 0.9}, {'e', 0.9}});
  WordSearch search(reader, 12, 20, false, kWordInside);
  ShapeList* out = nullptr;
  bool changed = false;
  const double s = search.BestHypo(w.get(), &out, &changed, 0, kCaseLower);
  ASSERT_TRUE(changed);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(WordText(out), "house");
  EXPECT_NEAR(s, (0.9 * 4 + 0.45) / 5, 1e-12);
  EXPECT_EQ(WordText(w.get()), "hovse");  // the word itself is left as it was
  FreeShapeList(out);
}

// A shape from rows of '#' (page coordinates from the given corner).
Shape* ShapeFromRows(const std::vector<std::string>& rows, int left = 100, int top = 50) {
  Shape* s = NewShape();
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      if (rows[y][x] == '#') PushPoint(s, left + int(x), top + int(y));
  return s;
}

TEST(WordSplitting, CutsThroughTouchingLetters) {
  TextReader reader;
  WordSearch search(reader, 10, 20, false, kWordInside);
  // Two blocks joined by a bridge two rows high in columns 6 to 8.
  const std::vector<std::string> bridge2 = {
      "######...######", "######...######", "######...######", "#############..", "#############..",
      "######...######", "######...######", "######...######",
  };
  ShapePtr s2(ShapeFromRows(bridge2));
  std::vector<WordSearch::Cut> cuts = search.FindSplit(s2.get(), 4);
  ASSERT_FALSE(cuts.empty());
  for (const WordSearch::Cut& c : cuts) {
    EXPECT_EQ(c.pieces->count, 2);
    EXPECT_EQ(c.cost, 2);
    // Cutting the bridge leaves the column empty: the points are divided at it.
    EXPECT_LE(c.pieces->items[0]->right, 100 + c.column);
    EXPECT_GT(c.pieces->items[1]->left, 100 + c.column);
    FreeShapeList(c.pieces);
  }
  // A bridge five rows high is longer than the longest cut: no cut in those columns.
  const std::vector<std::string> bridge5 = {
      "######...######", "###############", "###############", "###############", "###############",
      "###############", "######...######", "######...######",
  };
  ShapePtr s5(ShapeFromRows(bridge5));
  cuts = search.FindSplit(s5.get(), 4);
  for (const WordSearch::Cut& c : cuts) {
    EXPECT_TRUE(c.column < 6 || c.column > 8) << c.column;
    FreeShapeList(c.pieces);
  }
  // The last chance cuts at a column of little ink.
  const std::vector<std::string> thin = {
      "#####.#####", "#####.#####", "###########", "###########", "#####.#####", "#####.#####",
  };
  ShapePtr st(ShapeFromRows(thin));
  cuts = search.LastChanceSplit(st.get(), {});
  ASSERT_FALSE(cuts.empty());
  EXPECT_EQ(cuts[0].column, 5);
  EXPECT_EQ(cuts[0].cost, 2);
  for (const WordSearch::Cut& c : cuts) FreeShapeList(c.pieces);
}


// A word of the given shapes, each read as an unsure 'H' on a line `height` high from the
// shape's top.
ShapeListPtr UnsureWordOf(const std::vector<Shape*>& shapes, double height) {
  ShapeListPtr word(NewShapeList());
  for (Shape* s : shapes) {
    CharResult* res = EnsureCharResult(s);
    res->character = 'H';
    res->bestScore = res->currentScore = 0.3;
    res->scores[CharClassIndex('H')] = 0.3;
    res->topLine = s->top;
    res->baseLine = s->top + height;
    PushShape(word.get(), s);
  }
  return word;
}

// A run of staff lines `width` wide, closed by a barline at each end: five lines two pixels
// thick, 17 pixels from the top line to the bottom one.
Shape* StaffRun(int width, int left) {
  std::vector<std::string> rows(17, std::string(size_t(width), '.'));
  for (size_t y = 0; y < rows.size(); ++y) {
    rows[y][0] = rows[y][1] = rows[y][size_t(width) - 2] = rows[y][size_t(width) - 1] = '#';
    if (y % 4 < 2 || y == 16) rows[y].assign(size_t(width), '#');
  }
  return ShapeFromRows(rows, left, 50);
}

// Only unsure shapes of touching letters' size are searched for cuts, with the dictionary and
// without: music symbols read on a line of text (a staff's run, a stem or slur, a whole
// system taken for a line) would otherwise be cut column by column, which took minutes on a
// music page.
TEST(WordSplitting, OnlyShapesOfTouchingLettersAreSearched) {
  const std::vector<std::string> pair = {
      "########...########", "########...########", "#################..", "#################..",
      "########...########", "########...########",
  };
  // Two stems joined by a beam, three times the letters' height.
  std::vector<std::string> stems(60, "###.............###");
  stems[0] = stems[1] = std::string(19, '#');
  struct Case {
    const char* name;
    std::vector<std::string> rows;  // empty: a staff run `runWidth` wide
    int runWidth;
    double pitch, height;
    bool searched;
  };
  const std::vector<Case> cases = {
      {"a touching pair", pair, 0, 10, 20, true},
      {"a staff run ten times the letters' height wide", {}, 200, 10, 20, false},
      {"stems three times the letters' height", stems, 0, 10, 20, false},
      {"a staff run on a line of a system's pitch", {}, 400, 300, 110, false},
      {"a touching pair on a line as tall as a system", pair, 0, 10, 350, false},
  };
  for (const Case& c : cases) {
    TextReader reader;
    ShapeListPtr word = UnsureWordOf({c.rows.empty() ? StaffRun(c.runWidth, 100) : ShapeFromRows(c.rows)}, c.height);
    // Without a dictionary.
    WordSearch cutting(reader, c.pitch, c.height, false, kWordInside);
    if (ShapeList* cut = cutting.CutTouchingLetters(word.get(), kCaseOther)) FreeShapeList(cut);
    EXPECT_EQ(cutting.CutTries() > 0, c.searched) << c.name << ": " << cutting.CutTries() << " cuts tried";
    // The search with a dictionary asks for the same hypotheses.
    WordSearch search(reader, c.pitch, c.height, false, kWordInside);
    int row = -1;
    search.SplitHypotheses(word.get(), 0, kCaseOther, &row);
    EXPECT_EQ(search.CutTries() > 0, c.searched) << c.name << " (search): " << search.CutTries() << " cuts tried";
  }
}

// A word of ten staff runs each of a touching pair's size: every cut leaves the runs joined
// by their other lines, so each run would be tried column by column (about 400 cuts each).
// The word's tries are bounded.
TEST(WordSplitting, TheCutsTriedForAWordAreBounded) {
  TextReader reader;
  WordSearch search(reader, 20, 20, false, kWordInside);
  std::vector<Shape*> runs;
  for (int i = 0; i < 10; ++i) runs.push_back(StaffRun(70, 100 + 80 * i));
  ShapeListPtr word = UnsureWordOf(runs, 20);
  ShapeList* cut = search.CutTouchingLetters(word.get(), kCaseOther);
  EXPECT_EQ(cut, nullptr) << "no staff run falls apart";
  if (cut) FreeShapeList(cut);
  EXPECT_GT(search.CutTries(), 400);
  EXPECT_LE(search.CutTries(), 1010);
}


// Words read right on rendered lines of touching and of broken letters, with the English
// dictionary (the search cuts touching letters and fuses broken ones) and without it (the
// shapes as they are classified): held at the levels reached.
TEST(WordReadingPages, TouchingAndBrokenLettersAreReadWithTheDictionary) {
  struct Case {
    const char* name;
    int tracking, breakRows;
    int withDictionary, withoutDictionary;  // words read right, of 22
  };
  const std::vector<std::string> lines = {"glory to thee my God this night", "for all the blessings of the light",
                                          "keep me O keep me King of kings"};
  const std::vector<Case> cases = {
      {"touching", -2, 0, 22, 18},
      {"broken", 0, 2, 20, 16},
  };
  for (const Case& c : cases) {
    int right[2] = {0, 0};
    int total = 0;
    for (int withDict = 0; withDict < 2; ++withDict) {
      textpage::PageRecipe recipe;
      textpage::Block b;
      b.font = textpage::Font::kLiberationSerif;
      b.points = 12;
      b.lines = lines;
      b.trackingPixels = c.tracking;
      b.breakRows = c.breakRows;
      b.breakEvery = 3;
      recipe.blocks = {b};
      const textpage::Page page = textpage::MakePage(recipe);
      CTextRecognizer r;
      r.Init();
      r.SetImage(page.image.get());
      r.SetLanguage(withDict ? 1 : 0);
      r.Run();
      total = 0;
      for (const auto& line : page.truth.zones.at(0).lines)
        for (const auto& word : line.words) {
          ++total;
          for (const RecognizedWord& w : r.Words())
            if (std::abs(w.box.left - word.box.left) <= 2 && w.text == word.text) {
              ++right[withDict];
              break;
            }
        }
    }
    std::printf("%s letters: %d of %d words read right with the dictionary, %d without\n", c.name, right[1], total,
                right[0]);
    EXPECT_EQ(total, 22);
    EXPECT_GE(right[1], c.withDictionary) << c.name;
    EXPECT_GE(right[0], c.withoutDictionary) << c.name;
  }
}

}  // namespace
}  // namespace vuvoze::textocr
