// The segmentation on generated pages of music-font symbols: every symbol that the blob
// classifiers look at must be offered to them as one box (a blob or the union of two
// neighbours), on clean and degraded pages.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "pagegen/symbol_page.h"
#include "recog_test_util.h"
#include "recognition/classifiers/symbol_segmenter.h"
#include "symscore/symbol_score.h"

namespace vuvoze::test {
namespace {

// Recall at overlap 0.5 held per class: the level measured on these pages. Half-note heads
// and flags stand on stems and reach their classifiers through the stem stages, not as
// blobs (a blob holds the flags with their stem and head); they are not held here.
const std::map<std::string, double> kSignRecall = {
    {"dyn-pp", 1.0}, {"dyn-p", 1.0},    {"dyn-mp", 1.0}, {"dyn-mf", 1.0},  {"dyn-f", 1.0},  {"dyn-ff", 1.0},
    {"dyn-sf", 1.0}, {"ped-down", 1.0}, {"ped-up", 1.0}, {"dyn-sfz", 1.0}, {"dyn-fp", 1.0},
};
const std::map<std::string, double> kFullRecall = {
    {"rest-1", 1.0},  {"rest-2", 1.0},  {"rest-4", 1.0},          {"rest-8", 1.0},           {"rest-16", 1.0},
    {"rest-32", 1.0}, {"rest-64", 1.0}, {"head-whole-line", 1.0}, {"head-whole-space", 1.0}, {"arpeggio", 1.0},
};

TEST(SymbolPages, EverySymbolOfTheBlobClassifiersIsOfferedAsOneBox) {
  const char* recipes[] = {
      "staves=8 repeats=2",
      "staves=8 repeats=2 blur=1",
      "staves=8 repeats=2 blur=1 weight=1",
      "staves=8 repeats=2 blur=1 weight=-1",
      "staves=8 repeats=2 blur=1 weight=1 speckles=300 seed=7",
      "staves=8 repeats=2 skew=0.5",
  };
  for (const char* recipe : recipes) {
    const pagegen::SymbolPage page = pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe(recipe));
    for (const std::string& cls : pagegen::SymbolClasses()) {
      int drawn = 0;
      for (const auto& s : page.symbols) drawn += s.cls == cls;
      EXPECT_EQ(drawn, 2) << recipe << ": " << cls;
    }
    const std::vector<uint8_t> dib = pagegen::RecognitionDib(*page.page.image);
    const struct {
      unsigned flags;
      const std::map<std::string, double>* held;
    } runs[] = {{kSignSegmentation, &kSignRecall}, {kFullSegmentation, &kFullRecall}};
    for (const auto& run : runs) {
      const symscore::PageScore score = symscore::ScoreSegmentation(dib, page.symbols, run.flags);
      EXPECT_EQ(score.staves, 8) << recipe;
      for (const auto& [cls, level] : *run.held)
        EXPECT_GE(score.classes.at(cls).recall(), level) << recipe << ": " << cls << "\n" << symscore::ScoreText(score);
    }
  }
}

TEST(SymbolPages, OnTheEngravedPageEverySymbolOfTheBlobClassifiersIsOfferedAsOneBox) {
  const TestPage page = LoadTestPage("engraved/symbols.tif");
  ASSERT_FALSE(page.dib.empty());
  std::vector<pagegen::SymbolTruth> symbols;
  ASSERT_TRUE(LoadSymbolTruth("engraved/symbols.txt", &symbols));
  std::map<std::string, double> signs = kSignRecall;
  signs.erase("dyn-sfz");  // the engraving draws neither
  signs.erase("dyn-fp");
  std::map<std::string, double> full = kFullRecall;
  full.erase("head-whole-line");
  full.erase("head-whole-space");
  full["head-whole"] = 1.0;  // the engraving does not say which stand on lines
  const struct {
    unsigned flags;
    const std::map<std::string, double>* held;
  } runs[] = {{kSignSegmentation, &signs}, {kFullSegmentation, &full}};
  for (const auto& run : runs) {
    const symscore::PageScore score = symscore::ScoreSegmentation(page.dib, symbols, run.flags);
    EXPECT_EQ(score.staves, 10);
    for (const auto& [cls, level] : *run.held) {
      ASSERT_GT(score.classes.count(cls), 0u) << cls;
      EXPECT_GE(score.classes.at(cls).recall(), level) << cls << "\n" << symscore::ScoreText(score);
    }
  }
}

TEST(SymbolPages, TheTruthTextReadsBackAndRefusesABrokenLine) {
  const pagegen::SymbolPage page = pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe("staves=4"));
  std::vector<pagegen::SymbolTruth> back;
  ASSERT_TRUE(pagegen::ParseSymbolTruth(pagegen::SymbolTruthText(page), &back));
  ASSERT_EQ(back.size(), page.symbols.size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].cls, page.symbols[i].cls);
    EXPECT_EQ(back[i].right, page.symbols[i].right);
  }
  EXPECT_FALSE(pagegen::ParseSymbolTruth("symbol rest-4 10 10 5 20\n", &back));  // right before left
  EXPECT_FALSE(pagegen::ParseSymbolTruth("symbol rest-4 10 10\n", &back));
  EXPECT_THROW(pagegen::ParseSymbolRecipe("staves=x"), std::invalid_argument);
  EXPECT_THROW(pagegen::ParseSymbolRecipe("colour=2"), std::invalid_argument);
  EXPECT_THROW(pagegen::ParseSymbolRecipe("skew=1x"), std::invalid_argument);
  EXPECT_THROW(pagegen::ParseSymbolRecipe("skew=6"), std::invalid_argument);
  EXPECT_DOUBLE_EQ(pagegen::ParseSymbolRecipe("skew=-0.5").skew, -0.5);
}

}  // namespace
}  // namespace vuvoze::test
