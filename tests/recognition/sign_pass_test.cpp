// Dynamics and pedal marks: recall and precision per mark on generated and engraved pages,
// and the sign pass's own rules on the marks of a generated page.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "common/test_env.h"
#include "line_pages.h"
#include "pagegen/print_recipe.h"
#include "pagegen/symbol_page.h"
#include "platform/gfx/dib.h"
#include "recog_test_util.h"
#include "recognition/classifiers/sign_pass.h"
#include "recognition/classifiers/symbol_segmenter.h"
#include "recognition/driver/recog_options.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/score_systems.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/score_tables.h"
#include "store/staff_block.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"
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

// The dynamics and pedal marks the score of a recognised page holds, staff by staff of each
// system in the order of their records (left to right): a dynamic by its name, a pedal-down mark
// as "Ped.", a release as "*".
std::vector<std::vector<std::string>> MarksOfScore(CStoreContext& context) {
  static const std::map<int, std::string> kDynamics = {{4, "pp"}, {5, "p"},    {6, "mp"},  {7, "mf"}, {8, "f"},
                                                       {9, "ff"}, {11, "sfz"}, {12, "sf"}, {15, "fp"}};
  std::vector<std::vector<std::string>> out;
  ScoreHeader* header = context.m_pHeader;
  auto enter = [&](int system, int staff) {
    return LeaveToHeader(header, 1) && GoToPart(header, 1, 0) && GoToPage(header, 1, 0) &&
           GoToSystem(header, 1, system) && GoToStaff(header, 1, staff);
  };
  for (int s = 0; enter(s, 0); ++s)
    for (int t = 0; enter(s, t); ++t) {
      std::vector<std::string>& marks = out.emplace_back();
      WalkRecords(RowStaffBlock(header, 1), 0, [&](int, SymbolRecord* r) {
        if (r->m_dwTag == kTagDynamic) {
          const auto name = kDynamics.find(RecU8(r, 16));
          marks.push_back(name == kDynamics.end() ? "?" : name->second);
        } else if (r->m_dwTag == kTagPedalMark) {
          marks.push_back(RecU8(r, 16) ? "Ped." : "*");
        }
        return true;
      });
    }
  LeaveToHeader(header, 1);
  return out;
}

// Of the marks of each staff, how many stand in the printed order (the longest common
// subsequence, staff by staff), and how many more were read.
struct MarksRead {
  int right = 0, wrong = 0;
};
MarksRead CompareMarks(const std::vector<std::vector<std::string>>& printed,
                       const std::vector<std::vector<std::string>>& read) {
  MarksRead m;
  for (size_t s = 0; s < std::max(printed.size(), read.size()); ++s) {
    const std::vector<std::string> none;
    const std::vector<std::string>& a = s < printed.size() ? printed[s] : none;
    const std::vector<std::string>& b = s < read.size() ? read[s] : none;
    std::vector<std::vector<int>> l(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i)
      for (size_t j = 1; j <= b.size(); ++j)
        l[i][j] = a[i - 1] == b[j - 1] ? l[i - 1][j - 1] + 1 : std::max(l[i - 1][j], l[i][j - 1]);
    m.right += l[a.size()][b.size()];
    m.wrong += int(b.size()) - l[a.size()][b.size()];
  }
  return m;
}

std::string MarksText(const std::vector<std::vector<std::string>>& marks) {
  std::string text;
  for (const auto& staff : marks) {
    text += "|";
    for (const std::string& m : staff) text += " " + m;
  }
  return text;
}

// The second engraver's page of dynamics and pedal marks (engraved/signs_song.abc): its
// dynamics are bold italic letters of a text face, its pedal marks the word "Ped" and an
// asterisk, one Ped and one release in every second measure. Recognised with the Pedals option
// in every print; held at the level reached.
TEST(SignPages, TheSecondEngraversDynamicsAndPedalMarksAreReadInEveryPrint) {
  const std::vector<std::vector<std::string>> printed = {
      {"pp", "Ped.", "*", "p", "Ped.", "*"},
      {"mp", "Ped.", "*", "mf", "Ped.", "*"},
      {"f", "Ped.", "*", "ff", "Ped.", "*"},
      {"sfz", "Ped.", "*", "p", "Ped.", "*"},
  };
  // Its dynamics are read in part (mp is taken for p, mf and sfz go unread, ff is read only
  // heavier and speckled), its "Ped" and asterisks in no print.
  const struct { int right, wrong; } held[] = {{4, 2}, {5, 0}, {4, 3}, {5, 1}, {4, 2}, {4, 3}};
  static_assert(std::size(held) == std::size(pagegen::kPrintVariants));
  for (size_t v = 0; v < std::size(pagegen::kPrintVariants); ++v) {
    const std::string variant(pagegen::kPrintVariants[v]);
    SCOPED_TRACE(variant);
    std::vector<std::vector<std::string>> read;
    std::string error;
    ASSERT_TRUE(RecognizeImagePrint(
        JoinPath(VUVOZE_TEST_DATA_DIR, "engraved/signs_song.tif"), variant, kRecogPedals,
        [&](CStoreContext& context) { read = MarksOfScore(context); }, &error))
        << error;
    const MarksRead m = CompareMarks(printed, read);
    std::printf("[ signs    ] signs_song %-9s %d of 24 read, %d more:%s\n", variant.c_str(), m.right, m.wrong,
                MarksText(read).c_str());
    EXPECT_GE(m.right, held[v].right) << MarksText(read);
    EXPECT_LE(m.wrong, held[v].wrong) << MarksText(read);
  }
}

// A grand staff with pedal marks under both staves (engraved/pedals.ly): those under the treble
// staff stand between the staves, and the release under the treble's low notes, nearer the
// bass staff's top line than the treble's bottom one, was taken for a mark of the bass staff
// (the treble staff lost its last release, the bass staff had one too many). Every mark is
// read on its own staff.
TEST(SignPages, PedalMarksUnderTheTrebleStaffOfAGrandStaffAreRead) {
  const std::vector<std::string> staff = {"Ped.", "*", "Ped.", "*", "Ped.", "*"};
  std::vector<std::vector<std::string>> read;
  std::string error;
  ASSERT_TRUE(RecognizeImageFile(
      JoinPath(VUVOZE_TEST_DATA_DIR, "engraved/pedals.tif"), kRecogPedals,
      [&](CStoreContext& context) { read = MarksOfScore(context); }, &error))
      << error;
  EXPECT_EQ(read, (std::vector<std::vector<std::string>>{staff, staff})) << MarksText(read);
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
      {kMarkPedalDown, 4.4, 2.0},  // Ped. too wide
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

// Each size gate at its edges (a pixel either side of the limit, or of the pixel on it), on a
// staff of 20-pixel line spacing: the gate alone decides, whatever the features.
TEST(SignGates, EachGateHoldsAtItsEdges) {
  constexpr double kSpacing = 20;
  const struct {
    SignMark mark;
    int w, h;  // pixels
    bool passes;
  } cases[] = {
      {kMarkPedalDown, 83, 40, true}, {kMarkPedalDown, 85, 40, false},  // Ped. at most 4.2 wide
      {kMarkPedalDown, 59, 40, true}, {kMarkPedalDown, 57, 40, false},  // and at least 2.9
      {kMarkPedalDown, 70, 45, true}, {kMarkPedalDown, 70, 47, false},  // at most 2.3 high
      {kMarkPedalDown, 70, 33, true}, {kMarkPedalDown, 70, 32, false},  // at least 1.62
      {kMarkPedalUp, 15, 15, true},   {kMarkPedalUp, 13, 15, false},    // release at least 0.7
      {kMarkSF, 40, 40, true},        {kMarkSF, 39, 40, false},         // sf at least 2 a side
      {kMarkSF, 40, 39, false},       {kMarkMP, 53, 30, true},          // mp 2.6 to 3.8 wide
      {kMarkMP, 51, 30, false},       {kMarkMP, 77, 30, false},
      {kMarkFF, 40, 43, true},        {kMarkFF, 40, 41, false},  // ff at least 2.1 high
      {kMarkF, 20, 80, true},         {kMarkF, 20, 81, false},   // f at most 4 high
  };
  SignFeatures f;
  f.f[5] = 1;
  for (const auto& c : cases)
    EXPECT_EQ(SignSizeGate(c.mark, c.w, c.h, kSpacing, f), c.passes)
        << MarkInfo(c.mark).name << " " << c.w << "x" << c.h;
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
