// Musical terms among the recognised words (tolerant of a misread letter, phrases of several
// words), and lyric words cut into syllables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textocr/musical_terms.h"

namespace vuvoze::textocr {
namespace {

TEST(MusicalTerms, StringDistance) {
  struct Case {
    const char* word;
    const char* term;
    int limit, expected;
  };
  for (const Case& c : std::vector<Case>{{"Alegro", "Allegro", 1, 1},
                                         {"allegro", "Allegro", 1, 0},
                                         {"Presto", "Presto", 1, 0},
                                         {"Prestp", "Presto", 1, 1},
                                         {"pp", "p", 0, 1},   // lengths differ beyond the limit
                                         {"ffff", "f", 1, 3},
                                         {"abcdefghijklmnopq", "abcdefghijklmnopq", 3, 4}})  // too long
    EXPECT_EQ(ApproxStringDistance(c.word, c.term, c.limit), c.expected) << c.word << " " << c.term;
}

// A recognizer holding the words of one line (each of the given quality), positioned after
// the first.
void Line(CTextRecognizer& r, const std::vector<std::pair<std::string, int>>& words) {
  r.ClearWords();
  int x = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    RecognizedWord w;
    w.text = words[i].first;
    w.quality = int16_t(words[i].second);
    w.box = {x, 0, x + 10 * int(w.text.size()), 20};
    w.lineFlags = uint16_t((i == 0 ? kFirstOfLine : 0) | (i + 1 == words.size() ? kLastOfLine : 0));
    r.Words().push_back(w);
    x += 12 * int(w.text.size());
  }
  r.First();
  r.Step(true, false);
}

TEST(MusicalTerms, WordsAndPhrasesMatchTerms) {
  struct Case {
    std::vector<std::pair<std::string, int>> words;
    const char* term;  // null: no term
    bool exact;
    int words_;
  };
  const std::vector<Case> cases = {
      {{{"Alegro", 80}}, "Allegro", false, 1},       // one letter missing: limit (6 + 3) / 5 = 1
      {{{"Alegro", 95}}, nullptr, false, 0},         // so sure a reading cannot be a misread term
      {{{"Allegro", 95}}, "Allegro", true, 1},
      {{{"p", 80}}, "p", true, 1},                   // one letter: exact only
      {{{"q", 80}}, nullptr, false, 0},
      {{{"Allegro", 30}}, nullptr, false, 0},        // too poor a reading
      {{{"To", 80}, {"Coda", 80}}, "To Coda", true, 2},
      {{{"d.c.", 80}, {"al", 80}, {"fine", 70}}, "d.c. al fine", true, 3},
      {{{"singing", 80}}, nullptr, false, 0},
  };
  for (const Case& c : cases) {
    CTextRecognizer r;
    Line(r, c.words);
    const TermMatch m = MatchMusicalTerm(r);
    const std::string name = c.words[0].first;
    if (!c.term) {
      EXPECT_EQ(m.term, -1) << name;
      continue;
    }
    ASSERT_GE(m.term, 0) << name;
    EXPECT_STREQ(MusicalTerms()[size_t(m.term)].text, c.term) << name;
    EXPECT_EQ(m.exact, c.exact) << name;
    EXPECT_EQ(m.words, c.words_) << name;
  }
}

TEST(MusicalTerms, LyricWordsAreCutIntoSyllables) {
  RecognizedWord w;
  w.text = "hap-py";
  w.box = {0, 0, 60, 20};
  std::vector<Syllable> s = SplitSyllables(w);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].text, "hap");
  EXPECT_TRUE(s[0].hyphenAfter);
  EXPECT_FALSE(s[0].continues);
  EXPECT_EQ(s[0].box.left, 0);
  EXPECT_EQ(s[0].box.right, 40);  // through the hyphen: 60 x 4 / 6
  EXPECT_EQ(s[1].text, "py");
  EXPECT_TRUE(s[1].continues);
  EXPECT_FALSE(s[1].hyphenAfter);
  EXPECT_EQ(s[1].box.left, 40);
  EXPECT_EQ(s[1].box.right, 60);

  w.text = "-ing";  // continues a word of the syllables before
  s = SplitSyllables(w);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].text, "ing");
  EXPECT_TRUE(s[0].continues);

  w.text = "glo-";  // the hyphen after its last syllable
  s = SplitSyllables(w);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].hyphenAfter);

  w.text = "--";
  EXPECT_TRUE(SplitSyllables(w).empty());
}

}  // namespace
}  // namespace vuvoze::textocr
