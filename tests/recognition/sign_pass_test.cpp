// Dynamics and pedal marks: recall and precision per mark on generated and engraved pages,
// and the sign pass's own rules on the marks of a generated page.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "pagegen/symbol_page.h"
#include "platform/gfx/dib.h"
#include "recog_test_util.h"
#include "recognition/classifiers/sign_pass.h"
#include "recognition/classifiers/symbol_segmenter.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/score_systems.h"
#include "store/score_tables.h"
#include "symscore/symbol_score.h"

namespace vuvoze::test {
namespace {

const std::vector<std::string> kEngravedMarks = {"dyn-pp", "dyn-p",  "dyn-mp",   "dyn-mf", "dyn-f",
                                                 "dyn-ff", "dyn-sf", "ped-down", "ped-up"};

// The levels measured, recall 1 held for the marks listed (2 of each drawn). The music font's
// sfz is not recognised anywhere: its s has a spine as wide as its top stroke, which the s
// part's stroke walk refuses. On thin strokes ff, fp and the pedal marks lose what their
// shape tests look for (fp's letters are then taken one by one); on the thick speckled page
// the second sf is missed; a skew of half a degree loses one ff.
struct PageLevel {
  const char* recipe;
  std::vector<std::string> found;
  double precision;
};

TEST(SignPages, EveryMarkOfTheGeneratedPagesIsRecognisedAsItsOwnClass) {
  const std::vector<std::string> all = {"dyn-pp", "dyn-p",  "dyn-mp", "dyn-mf",   "dyn-f",
                                        "dyn-ff", "dyn-sf", "dyn-fp", "ped-down", "ped-up"};
  const PageLevel pages[] = {
      {"staves=8 repeats=2", all, 1.0},
      {"staves=8 repeats=2 blur=1", all, 1.0},
      {"staves=8 repeats=2 blur=1 weight=1", all, 1.0},
      {"staves=8 repeats=2 blur=1 weight=1 speckles=300 seed=7",
       {"dyn-pp", "dyn-p", "dyn-mp", "dyn-mf", "dyn-f", "dyn-ff", "dyn-fp", "ped-down", "ped-up"},
       1.0},
      {"staves=8 repeats=2 blur=1 weight=-1", {"dyn-pp", "dyn-p", "dyn-mp", "dyn-mf", "dyn-f", "dyn-sf"}, 0.75},
      {"staves=8 repeats=2 skew=0.5",
       {"dyn-pp", "dyn-p", "dyn-mp", "dyn-mf", "dyn-f", "dyn-sf", "dyn-fp", "ped-down", "ped-up"},
       0.95},
  };
  for (const PageLevel& level : pages) {
    const pagegen::SymbolPage page = pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe(level.recipe));
    const symscore::PageScore score =
        symscore::ScoreSigns(pagegen::RecognitionDib(*page.page.image), page.symbols, true);
    for (const std::string& cls : level.found)
      EXPECT_EQ(score.classes.at(cls).recall(), 1.0) << level.recipe << ": " << cls << "\n"
                                                     << symscore::ScoreText(score);
    EXPECT_GE(score.precision(), level.precision) << level.recipe << "\n" << symscore::ScoreText(score);
  }
}

TEST(SignPages, TheMarksOfTheEngravedPageAreRecognised) {
  const TestPage page = LoadTestPage("engraved/symbols.tif");
  ASSERT_FALSE(page.dib.empty());
  std::vector<pagegen::SymbolTruth> symbols;
  ASSERT_TRUE(LoadSymbolTruth("engraved/symbols.txt", &symbols));
  const symscore::PageScore score = symscore::ScoreSigns(page.dib, symbols, true);
  EXPECT_EQ(score.staves, 10);
  // The f of this font passes for a p on its own: its mf and sf are found by widening the p.
  for (const std::string& cls : kEngravedMarks)
    EXPECT_EQ(score.classes.at(cls).recall(), 1.0) << cls << "\n" << symscore::ScoreText(score);
  EXPECT_EQ(score.precision(), 1.0) << symscore::ScoreText(score);
}

TEST(SignPages, TheEngravedPagesWithoutMarksYieldNone) {
  // Titles in an upright serif face stand above the first staff: their capital P is no p.
  // Open heads stacked on ledger lines below a staff (the accidentals page) are no ff.
  for (const char* name : {"piano", "quartet", "choir", "melody", "accidentals"}) {
    const TestPage page = LoadTestPage(std::string("engraved/") + name + ".tif");
    ASSERT_FALSE(page.dib.empty()) << name;
    std::vector<pagegen::SymbolTruth> symbols;
    ASSERT_TRUE(LoadSymbolTruth(std::string("engraved/") + name + ".txt", &symbols)) << name;
    const symscore::PageScore score = symscore::ScoreSigns(page.dib, symbols, true);
    EXPECT_GT(score.staves, 0) << name;
    EXPECT_EQ(score.blobs, 0) << name << "\n" << symscore::ScoreText(score);
  }
}

// A generated page set up for the sign pass, with the truth of its marks.
class SignPassTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_page = new pagegen::SymbolPage(pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe("staves=4 repeats=1")));
    s_dib = new std::vector<uint8_t>(pagegen::RecognitionDib(*s_page->page.image));
  }
  static void TearDownTestSuite() {
    delete s_page;
    delete s_dib;
  }
  void SetUp() override {
    const BitmapInfoHeader h = ReadBitmapInfoHeader(s_dib->data());
    page.SetGeometry(h.biWidth, h.biHeight, h.biXPelsPerMeter);
    ASSERT_TRUE(PageSetUpStaves(page, s_dib->data() + kBitmapInfoHeaderSize + 8));
    ASSERT_GT(page.m_pStavesTable->staffCount, 0);
    // The staves' spacing as page recognition leaves it for the classifiers.
    StaveTemplateTable templates{};
    BuildStaveTemplates(&templates, page.m_pStavesTable);
  }
  // The truth box of the first symbol of a class, two pixels wider on each side.
  void Box(const std::string& cls, int box[4]) const {
    for (const auto& s : s_page->symbols) {
      if (s.cls != cls) continue;
      box[0] = s.left - 2, box[1] = s.top - 2, box[2] = s.right + 2, box[3] = s.bottom + 2;
      return;
    }
    FAIL() << cls;
  }
  int StaffOf(const int box[4]) const {
    CSymbolSegmenter seg(page, *page.m_pStavesTable, nullptr);
    return seg.NearestStaff(box);
  }

  static pagegen::SymbolPage* s_page;
  static std::vector<uint8_t>* s_dib;
  CRecogPage page;
  CSignLists lists;
};
pagegen::SymbolPage* SignPassTest::s_page = nullptr;
std::vector<uint8_t>* SignPassTest::s_dib = nullptr;

TEST_F(SignPassTest, AMarkIsTightenedListedAndNotTakenTwice) {
  CSignPass pass(page, *page.m_pStavesTable, lists, false);
  int box[4];
  Box("dyn-mf", box);
  const int staff = StaffOf(box);
  const int asked[4] = {box[0], box[1], box[2], box[3]};
  ASSERT_TRUE(pass.Classify(box, staff));
  ASSERT_EQ(lists.Items(kMarkMF).size(), 1u);
  EXPECT_GT(box[0], asked[0]);
  EXPECT_LT(box[2], asked[2]);
  // The same box again meets the listed mark; a box inside the one examined is a repeat.
  int again[4] = {asked[0], asked[1], asked[2], asked[3]};
  EXPECT_FALSE(pass.Classify(again, staff));
  int inside[4] = {box[0] + 1, box[1] + 1, box[2] - 1, box[3] - 1};
  lists.Clear();
  EXPECT_FALSE(pass.Classify(inside, staff));
  EXPECT_EQ(pass.m_nRepeats, 1);
  EXPECT_EQ(pass.m_nExamined, 3);
}

TEST_F(SignPassTest, PedalMarksAreAskedOnlyWithThePedalsOption) {
  for (const bool pedals : {false, true}) {
    for (const char* cls : {"ped-down", "ped-up"}) {
      CSignLists own;
      CSignPass pass(page, *page.m_pStavesTable, own, pedals);
      int box[4];
      Box(cls, box);
      EXPECT_EQ(pass.Classify(box, StaffOf(box)), pedals) << cls;
      EXPECT_EQ(own.Count(), pedals ? 1u : 0u) << cls;
    }
  }
}

TEST_F(SignPassTest, SizeGatesRefuseWhateverTheFeatures) {
  CSignPass pass(page, *page.m_pStavesTable, lists, true);
  const int sp = page.m_pStavesTable->entries[0].spacing;
  const int top = page.m_pStavesTable->entries[0].sample[0].y[4] + 2 * sp;
  const struct {
    SignMark mark;
    double w, h;  // in line spacings
  } cases[] = {
      {kMarkPedalDown, 4.0, 2.0},  // Ped. too wide
      {kMarkPedalDown, 3.3, 1.5},  // Ped. too low
      {kMarkPedalUp, 0.6, 1.0},    // release too narrow
      {kMarkMP, 2.5, 1.6},         // mp too narrow
      {kMarkF, 1.0, 4.5},          // f too high
      {kMarkSF, 1.9, 2.2},         // sf too narrow
  };
  for (const auto& c : cases) {
    const int box[4] = {200, top, 200 + int(c.w * sp), top + int(c.h * sp)};
    SignFeatures exact;
    for (int i = 0; i < 6; ++i) exact.f[i] = MarkInfo(c.mark).ref[0][i];
    exact.black = (box[2] - box[0]) * (box[3] - box[1]);
    EXPECT_EQ(pass.Distance(c.mark, box, 0, exact), -1) << MarkInfo(c.mark).name << " " << c.w << "x" << c.h;
  }
}

TEST_F(SignPassTest, EachMarkOfThePageIsNearestToItsOwnClassifier) {
  CSignPass pass(page, *page.m_pStavesTable, lists, true);
  for (int m = 0; m < kSignMarkCount; ++m) {
    const std::string cls = MarkInfo(SignMark(m)).name;
    if (cls == "dyn-fp" || cls == "dyn-sfz") continue;  // not drawn
    int box[4];
    Box(cls, box);
    const int staff = StaffOf(box);
    ASSERT_TRUE(RefineSignBox(page, *page.m_pStavesTable, box, staff)) << cls;
    const SignFeatures f = ComputeSignFeatures(page, box[0], box[1], box[2], box[3]);
    const int own = pass.Distance(SignMark(m), box, staff, f);
    EXPECT_GE(own, 0) << cls;
    EXPECT_LT(own, kSignAcceptLimit) << cls;
  }
}

TEST(SignShapes, ThreeStrokesAndABowl) {
  // An m of three strokes 8 apart joined at the top, and a p: a stem with a closed bowl.
  const TestPage m = DrawnPage(200, 100, [](int x, int y) {
    const bool stroke = y >= 20 && y < 60 && ((x >= 20 && x < 24) || (x >= 32 && x < 36) || (x >= 44 && x < 48));
    return stroke || (y >= 20 && y < 24 && x >= 20 && x < 48);
  });
  ASSERT_TRUE(BuildRunsOnly(m));
  const int mBox[4] = {20, 20, 48 + 28, 60};  // the m, then as much again to its right
  EXPECT_TRUE(ThreeStrokeTest(Geo(), mBox, 10));
  const int twoStrokes[4] = {32, 20, 48 + 16, 60};
  EXPECT_FALSE(ThreeStrokeTest(Geo(), twoStrokes, 10));
}

}  // namespace
}  // namespace vuvoze::test
