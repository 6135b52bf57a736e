// Note heads without a stem: the pieces of the head test on drawn shapes, and the whole-note
// heads found among the blobs of generated music-font pages and of the engraved page.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pagegen/symbol_page.h"
#include "recog_test_util.h"
#include "recognition/classifiers/stemless_heads.h"
#include "symscore/symbol_score.h"

namespace vuvoze::test {
namespace {

using Box = std::array<int, 4>;

// One staff: lines at 100, 120 .. 180, x 20 .. 380.
StavesTable OneStaff() { return DrawnStaves({100}); }

bool InBoxes(const std::vector<Box>& boxes, int x, int y) {
  for (const Box& b : boxes)
    if (x >= b[0] && x < b[2] && y >= b[1] && y < b[3]) return true;
  return false;
}

TEST(StemlessHeads, PositionsCountHalfSpacesFromTheBottomLineAndFollowTheHeadsPlace) {
  const StavesTable staves = OneStaff();
  ASSERT_TRUE(BuildRunsOnly(DrawnPage(400, 300, [](int, int) { return false; })));
  CStemlessHeadPass pass(Geo(), staves);
  ASSERT_TRUE(pass.Setup(0));
  EXPECT_EQ(pass.m_nSpacing, 20);
  const struct {
    int yc;
    bool onLine;
    int position;
  } cases[] = {
      {180, true, 128},  // the bottom line
      {100, true, 136},  // the top line
      {170, false, 129},
      {110, false, 135},
      {190, false, 127},  // the space below the staff
      {200, true, 126},   // the first ledger line below
      {60, true, 140},    // the second ledger line above
      // A head in a space whose centre rounds to a line takes the space it lies in.
      {158, false, 131},
      // Outside the staff a mismatch steps one down.
      {220, false, 123},
  };
  for (const auto& c : cases) {
    pass.m_bOnLine = c.onLine;
    const int box[4] = {200, c.yc - 10, 236, c.yc + 10};
    EXPECT_EQ(pass.StaffPosition(box), c.position) << c.yc << (c.onLine ? " on a line" : " in a space");
  }
  EXPECT_FALSE(pass.Setup(1));   // no such staff
  EXPECT_FALSE(pass.Setup(-1));  // nor this
}

TEST(StemlessHeads, CrossingsCountTheRimsAndInkInsideTheHoleRefusesTheHead) {
  const StavesTable staves = OneStaff();
  // A rectangular ring 40 x 20 at (200, 40), far above the staff: rims 5 wide, 4 high.
  const std::vector<Box> ring = {{200, 40, 205, 60}, {235, 40, 240, 60}, {200, 40, 240, 44}, {200, 56, 240, 60}};
  const struct {
    const char* what;
    std::vector<Box> extra;
    int crossings;
    std::vector<Box> white = {};  // taken out of the ink
  } cases[] = {
      {"the two rims", {}, 2},
      {"a block just left of the centre", {{218, 48, 222, 52}}, 9},
      {"a block just right of the centre", {{221, 48, 225, 52}}, 9},
      {"a line through the middle row from edge to edge", {{200, 50, 240, 51}}, 2},
      {"a thin speck beside the rim", {{207, 39, 208, 40}}, 2},
      {"a third stroke across", {{226, 40, 229, 60}}, 3},
      // A turned page's stepped rim can leave one white pixel inside it, on a row that is
      // counted (the upper quarter row, 45): still one rim. A whole note on a ledger line above
      // the staff was refused for it.
      {"a pinhole in the left rim", {}, 2, {{202, 45, 203, 46}}},
      // A stroke a pixel beside the rim is a stroke of its own (an arpeggio's line beside a
      // whole note), and so is a rim split by a gap open above or below, or two pixels wide.
      {"a stroke a pixel beside the rim", {{206, 40, 208, 60}}, 3},
      {"a one-pixel gap open to the hole", {}, 3, {{202, 44, 203, 56}}},
      {"a closed gap two pixels wide", {}, 3, {{202, 45, 204, 46}}},
  };
  for (const auto& c : cases) {
    std::vector<Box> ink = ring;
    ink.insert(ink.end(), c.extra.begin(), c.extra.end());
    ASSERT_TRUE(BuildRunsOnly(
        DrawnPage(400, 300, [&](int x, int y) { return InBoxes(ink, x, y) && !InBoxes(c.white, x, y); })));
    CStemlessHeadPass pass(Geo(), staves);
    ASSERT_TRUE(pass.Setup(0));
    const int box[4] = {200, 40, 240, 60};
    EXPECT_EQ(pass.CountCrossings(box), c.crossings) << c.what;
  }
}

TEST(StemlessHeads, LedgerLinesAreCountedAsBandsThatCrossTheWindowAndMustMatchThePosition) {
  // Three ledger lines above the staff (at 80, 60, 40), 50 wide, two pixels thick.
  const std::vector<Box> ledgers = {{190, 80, 240, 82}, {190, 60, 240, 62}, {190, 40, 240, 42}};
  ASSERT_TRUE(BuildRunsOnly(DrawnPage(400, 300, [&](int x, int y) { return InBoxes(ledgers, x, y); })));
  const struct {
    Box window;
    int most;
    int lines;
  } cases[] = {
      {{195, 30, 235, 100}, 20, 3}, {{195, 30, 235, 100}, 2, 2},   // counting stops at the most asked for
      {{195, 50, 235, 100}, 20, 2}, {{150, 30, 235, 100}, 20, 0},  // lines shorter than the window are no ledger lines
      {{195, 100, 235, 90}, 20, 0},                                // an empty window
  };
  for (const auto& c : cases)
    EXPECT_EQ(CountLedgerLines(Geo(), c.window.data(), c.most), c.lines)
        << c.window[0] << "," << c.window[1] << " most " << c.most;

  const StavesTable staves = OneStaff();
  CStemlessHeadPass pass(Geo(), staves);
  ASSERT_TRUE(pass.Setup(0));
  // Heads 36 x 20 centred on a line or in a space above the staff.
  auto head = [](int yc) { return Box{197, yc - 10, 233, yc + 10}; };
  const struct {
    int yc, position, matches;
  } heads[] = {
      {90, 137, 1},  // the space above the staff needs none
      {80, 138, 1},  // on the first ledger line
      {70, 139, 1},  // above it
      {40, 142, 1},  // on the third
      {30, 143, 1},  // above the third
      {20, 144, 0},  // on a fourth line that is not there
  };
  for (const auto& h : heads) {
    const Box b = head(h.yc);
    EXPECT_EQ(pass.LedgerMatches(b.data(), h.position), h.matches) << h.position;
  }
  // Below the staff nothing is drawn: a head that needs a line there is refused.
  const Box below = head(200);
  EXPECT_EQ(pass.LedgerMatches(below.data(), 126), 0);
  EXPECT_EQ(pass.LedgerMatches(below.data(), 127), 1);
}

// Whole-note heads found by the head pass at overlap 0.5 (recall per class) and the share of
// found heads that are whole-note heads, held at the level measured.
struct HeldHeads {
  const char* recipe;
  double line, space, precision;
};
constexpr HeldHeads kHeldHeads[] = {
    {"staves=8 repeats=2", 1.0, 1.0, 1.0},
    {"staves=8 repeats=2 blur=1", 1.0, 1.0, 1.0},
    {"staves=8 repeats=2 blur=1 weight=1", 1.0, 1.0, 1.0},
    {"staves=8 repeats=2 blur=1 weight=1 speckles=300 seed=7", 1.0, 1.0, 1.0},
    // Thinned strokes: light print (thin staff lines) lets a head's thinner rim spread its
    // moments further (none on a line was found before).
    {"staves=8 repeats=2 blur=1 weight=-1", 1.0, 1.0, 1.0},
};

TEST(StemlessHeads, WholeNoteHeadsOfGeneratedPagesAreFoundAmongTheBlobs) {
  for (const HeldHeads& held : kHeldHeads) {
    SCOPED_TRACE(held.recipe);
    const pagegen::SymbolPage page = pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe(held.recipe));
    const symscore::PageScore score = symscore::ScoreHeads(pagegen::RecognitionDib(*page.page.image), page.symbols);
    ASSERT_EQ(score.staves, 8);
    EXPECT_GE(score.classes.at("head-whole-line").recall(), held.line) << symscore::ScoreText(score);
    EXPECT_GE(score.classes.at("head-whole-space").recall(), held.space) << symscore::ScoreText(score);
    EXPECT_GE(score.precision(), held.precision) << symscore::ScoreText(score);
  }
}

TEST(StemlessHeads, WholeNoteHeadsOfTheEngravedPageAreFoundAmongTheBlobs) {
  const TestPage page = LoadTestPage("engraved/symbols.tif");
  ASSERT_FALSE(page.dib.empty());
  std::vector<pagegen::SymbolTruth> symbols;
  ASSERT_TRUE(LoadSymbolTruth("engraved/symbols.txt", &symbols));
  const symscore::PageScore score = symscore::ScoreHeads(page.dib, symbols);
  EXPECT_EQ(score.staves, 10);
  ASSERT_EQ(score.classes.at("head-whole").truth, 55);
  // Two heads on the second ledger line above one staff are missed.
  EXPECT_GE(score.classes.at("head-whole").found, 53) << symscore::ScoreText(score);
  EXPECT_GE(score.precision(), 0.96) << symscore::ScoreText(score);
}

}  // namespace
}  // namespace vuvoze::test
