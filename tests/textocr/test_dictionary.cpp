// Word dictionaries: the letter-graph file written and read back, damaged files refused,
// lookups with each language's rules, near words, and the dictionaries built from the word
// lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "textocr/dictionary.h"

namespace vuvoze::textocr {
namespace {

Dictionary Make(const std::vector<std::string>& words, Language language) {
  std::vector<std::string> stored;
  for (const std::string& w : words) stored.push_back(DecomposeWord(w));
  std::string bytes, error;
  EXPECT_TRUE(WriteDictionaryBytes(stored, &bytes, &error)) << error;
  Dictionary d;
  EXPECT_TRUE(d.LoadBytes(bytes, language, &error)) << error;
  return d;
}

struct Lookup {
  const char* word;
  bool hyphen;
  bool found;
};

void ExpectLookups(const Dictionary& d, const std::vector<Lookup>& cases, const char* language) {
  for (const Lookup& c : cases)
    EXPECT_EQ(d.IsInDict(c.word, c.hyphen), c.found) << language << " '" << c.word << "'" << (c.hyphen ? " -" : "");
}

TEST(Dictionary, EnglishWordsWithTheirVariants) {
  const Dictionary d =
      Make({"dictionary", "dog", "computer", "well", "known", "one", "two", "first", "Paris"}, Language::kEnglish);
  ExpectLookups(d,
                {
                    {"dog", false, true},
                    {"do", false, false},           // a prefix is no word
                    {"dicti-", true, true},         // the line goes on: a prefix will do
                    {"dicti-", false, false},
                    {"dictionary-", true, true},
                    {"dog,", false, true},          // punctuation around the word
                    {"(dog)", false, true},
                    {"dog's", false, true},         // possessive
                    {"Dog's", false, true},         // possessive and capital
                    {"DOG", false, true},           // capitals lowered
                    {"Dog", false, true},
                    {"PARIS", false, true},         // all but the first lowered
                    {"paris", false, false},        // a name keeps its capital
                    {"well-known", false, true},    // both halves of a compound
                    {"one/two", false, true},
                    {"well-knwn", false, false},
                    {"l'dog", false, false},        // no elisions in English
                    {"", false, false},
                },
                "English");
}

TEST(Dictionary, FrenchElisionsAndAccents) {
  const Dictionary d = Make({"homme", "\xE9" "cole", "jour", "arriver", "s\x9C" "ur"}, Language::kFrench);
  ExpectLookups(d,
                {
                    {"l'homme", false, true},
                    {"L'HOMME", false, true},             // elision, then capitals lowered
                    {"qu'arriver", false, true},
                    {"lorsqu'arriver", false, true},
                    {"jusqu'arriver", false, true},
                    {"\xE9" "cole", false, true},         // école, stored as e + acute mark
                    {"Ecole", false, true},               // a capital's accent may be left off
                    {"ecole", false, false},              // but not a small letter's
                    {"\xC9" "cole", false, true},         // an accented capital lowered as A-Z are
                    {"\xC9" "COLE", false, true},
                    {"S\x9C" "ur", false, true},          // soeur with its ligature
                    {"S\x8C" "UR", false, true},          // and in capitals
                    {"x'homme", false, false},
                    {"hom-", true, true},
                    {"dog's", false, false},              // no possessive in French
                },
                "French");
  EXPECT_FALSE(Dictionary().IsInDict("homme", false));  // no language: nothing is a word
}

TEST(Dictionary, NearWordsDifferBySubstitutionsOnly) {
  const Dictionary en = Make({"house", "horse", "mouse", "hose", "garden", "harden"}, Language::kEnglish);
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  };
  // Five letters: one substitution; no insertions or deletions (hose is never offered).
  EXPECT_EQ(sorted(en.SuggestApprox("hovse")), (std::vector<std::string>{"horse", "house"}));
  // Six letters: two substitutions, but at most one in the first two letters.
  EXPECT_EQ(sorted(en.SuggestApprox("hxrdxn")), (std::vector<std::string>{"harden"}));
  EXPECT_TRUE(en.SuggestApprox("xxrden").empty());
  // French: accents taken apart for the search and put back; only words of the reading's length.
  const Dictionary fr = Make({"\xE9" "cole", "\xE9" "toile"}, Language::kFrench);
  EXPECT_EQ(fr.SuggestApprox("\xE9" "cule"), (std::vector<std::string>{"\xE9" "cole"}));
}

TEST(Dictionary, DamagedFilesAreRefusedWhole) {
  Dictionary d = Make({"dog"}, Language::kEnglish);
  std::string error;
  // A record whose child lies after it (a walk could loop).
  std::string forward = {'a', 0, 2, 0, 0, 0, 'b', 0, 0, 0, 0, 0, char(0xFF), 0, 0, 0, 0, 0};
  EXPECT_FALSE(d.LoadBytes(forward, Language::kEnglish, &error));
  EXPECT_NE(error.find("not before it"), std::string::npos) << error;
  EXPECT_TRUE(d.IsInDict("dog", false));  // the loaded graph stays
  std::string reserved = {'a', char(0x80), 0, 0, 0, 0};
  EXPECT_FALSE(d.LoadBytes(reserved, Language::kEnglish, &error));
  std::string cut = {'a', 0, 0, 0, 0, 0, 'b', 0, 1};
  EXPECT_FALSE(d.LoadBytes(cut, Language::kEnglish, &error));
  EXPECT_TRUE(d.IsInDict("dog", false));
  // Only the end mark: no root, every lookup fails.
  EXPECT_TRUE(d.LoadBytes(std::string{char(0xFF), 0, 0, 0, 0, 0}, Language::kEnglish, &error));
  EXPECT_EQ(d.NodeCount(), 0);
  EXPECT_FALSE(d.IsInDict("dog", false));
  EXPECT_EQ(d.FindNode("d"), -1);
}

TEST(Dictionary, AMissingFileIsReportedAndNoLanguageClears) {
  Dictionary d;
  std::string error;
  EXPECT_FALSE(d.Load("/nonexistent-folder", Language::kDutch, &error));
  EXPECT_NE(error.find("dutch.wdc"), std::string::npos) << error;
  EXPECT_EQ(d.LoadedLanguage(), Language::kNone);
  EXPECT_TRUE(d.Load("/nonexistent-folder", Language::kNone, &error));
  EXPECT_EQ(d.GetLanguage(), Language::kNone);
}

TEST(Dictionary, TheBuiltDictionariesHoldTheirLanguagesWords) {
  struct Case {
    Language language;
    std::vector<Lookup> lookups;
  };
  const std::vector<Case> cases = {
      {Language::kEnglish, {{"melody", false, true}, {"Singing", false, true}, {"mlody", false, false}}},
      {Language::kFrench, {{"chanson", false, true}, {"l'\xE9glise", false, true}, {"chansn", false, false}}},
      {Language::kDutch, {{"muziek", false, true}, {"zingen", false, true}, {"mzuiek", false, false}}},
  };
  for (const Case& c : cases) {
    Dictionary d;
    std::string error;
    if (!LoadDictionaryFrom(d, DictionaryFolders(), c.language, &error)) {
      ADD_FAILURE() << "not built (install the word lists with scripts/setup): " << error;
      continue;
    }
    EXPECT_GT(d.NodeCount(), 1000);
    ExpectLookups(d, c.lookups, DictionaryFileName(c.language));
  }
  Dictionary en;
  ASSERT_TRUE(LoadDictionaryFrom(en, DictionaryFolders(), Language::kEnglish, nullptr));
  const std::vector<std::string> near = en.SuggestApprox("melady");
  EXPECT_NE(std::find(near.begin(), near.end(), "melody"), near.end());
}

}  // namespace
}  // namespace vuvoze::textocr
