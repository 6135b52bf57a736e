// Whole and half rests: the block test on drawn blocks, and the rests of generated
// music-font pages among every other blob of the full segmentation.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "images/image_ops.h"
#include "pagegen/symbol_page.h"
#include "platform/gfx/dib.h"
#include "recog_test_util.h"
#include "recognition/classifiers/rest_recognizer.h"
#include "recognition/classifiers/symbol_segmenter.h"
#include "recognition/geometry/page_setup.h"
#include "symscore/symbol_score.h"

namespace vuvoze::test {
namespace {

using Box = std::array<int, 4>;

TEST(Rests, ClosenessIsOneMinusTheDistanceInsideTheOpenInterval) {
  const ClosenessFeature f = {0.5, 2.0, 1.5};
  const struct { double x, value; } cases[] = {{1.5, 1.0}, {1.0, 0.5}, {1.9, 0.6}, {0.5, 0.0}, {2.0, 0.0}, {3.0, 0.0}};
  for (auto& c : cases) EXPECT_NEAR(Closeness(c.x, f), c.value, 1e-12) << c.x;
}

TEST(Rests, BlocksHangFromTheSecondLineOrSitOnTheMiddleOneOrOnALedgerLine) {
  // Lines 100, 120 .. 180, two pixels thick, x 20 .. 380.
  const StavesTable staves = DrawnStaves({100});
  struct Case {
    const char* what;
    std::vector<Box> ink;  // the block first
    int code;
  } cases[] = {
      {"hanging 0.2 spacing below the second line", {{100, 118, 130, 130}}, kWholeRestCode},
      {"sitting 0.2 spacing above the middle line", {{100, 130, 130, 142}}, kHalfRestCode},
      {"below the staff with no ledger line", {{100, 220, 130, 232}}, 0},
      {"too thin for a block", {{100, 118, 130, 122}}, 0},
      {"above the staff under a ledger line", {{100, 60, 130, 72}, {90, 58, 141, 60}}, kWholeRestCode},
      {"above the staff on a ledger line", {{100, 60, 130, 72}, {90, 72, 141, 74}}, kHalfRestCode},
      {"between two ledger lines", {{100, 60, 130, 72}, {90, 58, 141, 60}, {90, 72, 141, 74}}, 0},
      {"under a ledger line no longer than itself", {{100, 60, 130, 72}, {98, 58, 132, 60}}, 0},
      // Narrow fonts, thinly printed: 1.1 spacings wide and half a spacing high.
      {"narrow, hanging", {{100, 120, 122, 130}}, kWholeRestCode},
      {"narrow, sitting", {{100, 130, 122, 140}}, kHalfRestCode},
      {"narrower than a block", {{100, 120, 118, 130}}, 0},
  };
  for (auto& c : cases) {
    const TestPage page = DrawnPage(400, 300, [&](int x, int y) {
      for (int i = 0; i < 5; ++i)
        if (x >= 20 && x < 380 && y >= 100 + 20 * i && y < 102 + 20 * i) return true;
      for (const Box& b : c.ink)
        if (x >= b[0] && x < b[2] && y >= b[1] && y < b[3]) return true;
      return false;
    });
    ASSERT_TRUE(BuildRunsOnly(page));
    CRestRecognizer r(Geo(), staves);
    int rect[4] = {c.ink[0][0], c.ink[0][1], c.ink[0][2], c.ink[0][3]};
    int code = -1, confidence = -1;
    EXPECT_EQ(r.Recognize(rect, 0, &code, &confidence), c.code != 0) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ((Box{rect[0], rect[1], rect[2], rect[3]}), c.ink[0]) << c.what << ": the rectangle stays";
  }
  CRestRecognizer r(Geo(), staves);
  int rect[4] = {100, 118, 130, 130}, code = 0, confidence = 0;
  EXPECT_FALSE(r.Recognize(rect, 1, &code, &confidence));  // no such staff
}

TEST(Rests, ProfilesAreJaggedWhenTheyJumpOrRiseTwiceAndStraightRunsFollowAThinUprightStroke) {
  const StavesTable staves = DrawnStaves({100});
  const struct {
    const char* what;
    std::vector<Box> ink;
    Box rect;
    bool jagged;
    double straight;  // in spacings
  } cases[] = {
      {"a plain block", {{200, 20, 220, 50}}, {200, 20, 220, 50}, false, 0.0},
      {"one column", {{200, 20, 201, 50}}, {200, 20, 201, 50}, false, 1.5},
      {"a step of more than 0.75 spacings", {{200, 20, 210, 50}, {210, 45, 220, 50}}, {200, 20, 220, 50}, true, 0.0},
      {"two teeth", {{200, 40, 220, 50}, {204, 30, 207, 40}, {213, 30, 216, 40}}, {200, 30, 220, 50}, true, 0.0},
      // A thin stroke that ends in the upper half is no straight run.
      {"one tooth", {{200, 40, 220, 50}, {204, 30, 207, 40}}, {200, 30, 220, 50}, false, 0.0},
      // Beside white columns an upright stroke is a jump of the profile.
      {"an upright stroke 1.5 spacings long", {{208, 20, 212, 50}}, {206, 20, 214, 50}, true, 1.5},
      {"a stroke too wide to be straight", {{204, 20, 212, 50}}, {202, 20, 214, 50}, true, 0.0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(BuildRunsOnly(DrawnPage(400, 300, [&](int x, int y) {
      for (const Box& b : c.ink)
        if (x >= b[0] && x < b[2] && y >= b[1] && y < b[3]) return true;
      return false;
    })));
    CRestRecognizer r(Geo(), staves);
    ASSERT_TRUE(r.SetRegion(c.rect.data(), 0));
    const RestRect rect{c.rect[0], c.rect[1], c.rect[2], c.rect[3]};
    EXPECT_EQ(r.IsProfileJagged(rect), c.jagged) << c.what;
    EXPECT_NEAR(r.MeasureStraightRun(rect), c.straight, 0.051) << c.what;
  }
}

// A generated page with one of each rest; the rest of class `cls` (its truth box) as the
// recognizer sees it, with `erase` rows of its middle made white first.
int RecogniseDrawnRest(const std::string& cls, int erase) {
  pagegen::SymbolPage page = pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe("staves=2"));
  const pagegen::SymbolTruth* rest = nullptr;
  for (const auto& s : page.symbols)
    if (s.cls == cls && !rest) rest = &s;
  if (!rest) return -1;
  const int mid = (rest->top + rest->bottom) / 2;
  for (int y = mid; y < mid + erase; ++y)
    for (int x = rest->left; x < rest->right; ++x) ClearBit(ImgGetRow(page.page.image.get(), y), x);
  const TestPage test{pagegen::RecognitionDib(*page.page.image), {}};
  if (!SetUpPage(test) || !Geo().m_pStavesTable) return -1;
  CRestRecognizer r(Geo(), *Geo().m_pStavesTable);
  int rect[4] = {rest->left, rest->top, rest->right, rest->bottom}, code = 0, confidence = 0;
  r.Recognize(rect, 0, &code, &confidence);
  return code;
}

TEST(Rests, EachRestOfTheMusicFontTakesItsClassAndABrokenOneNone) {
  const struct {
    const char* cls;
    int code;
    bool gated;  // the class refuses white rows
  } rests[] = {{"rest-4", kQuarterRestCode, true},
               {"rest-8", kEighthRestCode, true},
               {"rest-16", kSixteenthRestCode, false},
               {"rest-32", kThirtySecondRestCode, false},
               {"rest-64", kSixtyFourthRestCode, false}};
  for (const auto& rest : rests) {
    EXPECT_EQ(RecogniseDrawnRest(rest.cls, 0), rest.code) << rest.cls;
    // White rows across the middle: too many for a quarter rest, a gap under the knob of an
    // eighth rest.
    if (rest.gated) {
      EXPECT_EQ(RecogniseDrawnRest(rest.cls, 8), 0) << rest.cls << " broken";
    }
  }
}

TEST(Rests, OnGeneratedAndEngravedPagesEveryRestClassIsFoundAndNothingElseIsTakenForIt) {
  // Recall per class held at the level measured (found of the 3 drawn), on clean, blurred,
  // thickened, speckled, thinned and skewed pages. Skewed by a degree, a quarter rest's
  // profile and a thirty-second rest's knobs no longer fit their tables once each.
  const char* classes[] = {"rest-1", "rest-2", "rest-4", "rest-8", "rest-16", "rest-32", "rest-64"};
  const struct {
    const char* recipe;
    int found[7];
  } pages[] = {
      {"staves=8 repeats=3", {3, 3, 3, 3, 3, 3, 3}},
      {"staves=8 repeats=3 blur=1", {3, 3, 3, 3, 3, 3, 3}},
      {"staves=8 repeats=3 blur=1 weight=1", {3, 3, 3, 3, 3, 3, 3}},
      {"staves=8 repeats=3 speckles=300 seed=2", {3, 3, 3, 3, 3, 3, 3}},
      {"staves=8 repeats=3 blur=1 weight=-1", {3, 3, 3, 3, 3, 3, 3}},
      {"staves=8 repeats=3 skew=0.5", {3, 3, 3, 3, 3, 3, 3}},
      {"staves=8 repeats=3 skew=1", {3, 3, 2, 3, 3, 2, 3}},
  };
  for (const auto& p : pages) {
    const pagegen::SymbolPage page = pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe(p.recipe));
    const symscore::PageScore score = symscore::ScoreRests(pagegen::RecognitionDib(*page.page.image), page.symbols);
    for (int i = 0; i < 7; ++i) {
      const symscore::ClassScore& c = score.classes.at(classes[i]);
      EXPECT_EQ(c.truth, 3) << p.recipe << ": " << classes[i];
      EXPECT_GE(c.found, p.found[i]) << p.recipe << ": " << classes[i] << "\n" << symscore::ScoreText(score);
    }
    EXPECT_EQ(score.matched, score.blobs) << p.recipe << ": precision\n" << symscore::ScoreText(score);
  }
  const TestPage engraved = LoadTestPage("engraved/symbols.tif");
  std::vector<pagegen::SymbolTruth> symbols;
  ASSERT_TRUE(LoadSymbolTruth("engraved/symbols.txt", &symbols));
  const symscore::PageScore score = symscore::ScoreRests(engraved.dib, symbols);
  // One quarter rest of the engraving (its first) is missed.
  const int engravedFound[7] = {5, 5, 4, 5, 5, 5, 5};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(score.classes.at(classes[i]).truth, 5) << "engraved: " << classes[i];
    EXPECT_GE(score.classes.at(classes[i]).found, engravedFound[i]) << "engraved: " << classes[i];
  }
  EXPECT_EQ(score.matched, score.blobs) << "engraved: precision\n" << symscore::ScoreText(score);
}

}  // namespace
}  // namespace vuvoze::test
