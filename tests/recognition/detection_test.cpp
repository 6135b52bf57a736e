// Staff and system detection: generated pages against their truth, engraved pages, the
// limits of the tables, and the pieces of detection on hand-made inputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "common/test_env.h"
#include "images/image_ops.h"
#include "recog_test_util.h"
#include "recognition/geometry/long_runs.h"
#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"
#include "recognition/geometry/staff_ends.h"
#include "recognition/geometry/staff_trace.h"
#include "store/store_units.h"

namespace vuvoze::test {
namespace {

class DetectionTest : public ::testing::Test {
 protected:
  void TearDown() override { Geo().ReleaseBuffers(); }
  ScriptedUi ui;
  ScopedUserInterface scoped{ui};
};

// Pages of 1 to 12 staves, grand staves and four-staff systems, at three resolutions, with
// thick and thin lines, notes and speckles: the staff count exact, every line within a pixel
// at the samples, the ends within a unit, the systems as drawn, and nothing to tell the user.
TEST_F(DetectionTest, GeneratedPagesMatchTheirTruth) {
  const char* pages[] = {
      "systems=1n",          "systems=1n,1n,1n,1n,1n,1n,1n,1n,1n,1n,1n,1n", "systems=2b,2b,2b,2b", "systems=4k,4l",
      "systems=1n,2l,3k,4b", "systems=2b,2b,1n notes=4 speckles=1500",
  };
  for (int dpi : {200, 300, 600})
    for (const char* p : pages) {
      const std::string recipe = "dpi=" + std::to_string(dpi) + " " + p;
      const TestPage page = MakeTestPage(recipe);
      ui.Clear();
      ASSERT_TRUE(SetUpPage(page)) << recipe;
      EXPECT_EQ(CompareWithTruth(*Geo().m_pStavesTable, page.truth), "") << recipe;
      EXPECT_EQ(Geo().m_pStavesTable->drift, 0) << recipe;
      EXPECT_TRUE(ui.Texts().empty()) << recipe;
    }
}

TEST_F(DetectionTest, ThickAndThinLinesAreTraced) {
  for (const char* recipe : {"dpi=300 systems=2b,1n,1n thickness=2", "dpi=300 systems=2b,1n,1n thickness=6 bar=8",
                             "dpi=600 systems=2b,2b thickness=3", "dpi=200 systems=2b,2b thickness=4"}) {
    const TestPage page = MakeTestPage(recipe);
    ASSERT_TRUE(SetUpPage(page)) << recipe;
    EXPECT_EQ(CompareWithTruth(*Geo().m_pStavesTable, page.truth), "") << recipe;
  }
}

// Staff lines two pixels thick with gaps a few pixels wide every few spacings, as a worn print
// or a light scan gives them: each staff, alone in its system, still starts where it is drawn,
// and its left end is the one its first sample holds.
TEST_F(DetectionTest, ThinBrokenLinesKeepTheLeftEndsOfSingleStaves) {
  for (const char* recipe :
       {"dpi=300 systems=1n,1n,1n,1n thickness=2 measures=3", "dpi=300 systems=1n,1n,1n thickness=2 notes=3 seed=7",
        "dpi=200 systems=1n,1n,1n,1n,1n thickness=2 measures=2"}) {
    SCOPED_TRACE(recipe);
    pagegen::Page drawn = pagegen::MakePage(pagegen::ParseRecipe(recipe));
    std::mt19937 random(11);
    const int spacing = drawn.truth.staves[0].y[1] - drawn.truth.staves[0].y[0];
    for (const pagegen::StaffTruth& staff : drawn.truth.staves)
      for (int line = 0; line < 5; ++line)
        for (int x = staff.left + spacing / 2 + int(random() % unsigned(spacing)); x < staff.right;
             x += spacing + int(random() % unsigned(2 * spacing))) {
          const int gap = 2 + int(random() % 3);
          for (int y = staff.y[line] - 2; y <= staff.y[line] + 2; ++y)
            for (int g = x; g < std::min(x + gap, staff.right); ++g) ClearBit(ImgGetRow(drawn.image.get(), y), g);
        }
    const TestPage page{pagegen::RecognitionDib(*drawn.image), drawn.truth};
    ASSERT_TRUE(SetUpPage(page));
    const StavesTable& t = *Geo().m_pStavesTable;
    ASSERT_EQ(t.staffCount, int(page.truth.staves.size()));
    for (int i = 0; i < t.staffCount; ++i) {
      const StaveEntry& e = t.entries[i];
      EXPECT_NEAR(e.left, page.truth.staves[size_t(i)].left, 2 * Geo().m_nRecogUnit) << "staff " << i;
      EXPECT_EQ(e.left, e.sample[0].x) << "staff " << i;
    }
  }
}

// A staff line that light print erased over the whole staff (the other four kept):
// the staff still starts where it is drawn, not at the first barline after its signs. Its added
// line had no ink to trace, so its ends stayed where it was added, mid-page, and outvoted the
// ends of the lines that have ink. The second and the fourth line of a staff of a system.
TEST_F(DetectionTest, AStaffWhoseInnerLineVanishedKeepsItsEnds) {
  for (const char* recipe : {"dpi=300 systems=2b,2b measures=4 notes=3", "dpi=200 systems=1n,2b measures=3"})
    for (int line : {1, 3}) {
      SCOPED_TRACE(std::string(recipe) + " line " + std::to_string(line));
      pagegen::Page drawn = pagegen::MakePage(pagegen::ParseRecipe(recipe));
      const pagegen::StaffTruth& erased = drawn.truth.staves[2];
      // The line's rows cleared but where a stroke (stem, barline, head) crosses them.
      const int reach = 3, above = erased.y[line] - reach - 1, below = erased.y[line] + reach + 1;
      for (int x = erased.left; x <= erased.right; ++x) {
        if (GetBit(ImgGetRow(drawn.image.get(), above), x) || GetBit(ImgGetRow(drawn.image.get(), below), x)) continue;
        for (int y = above + 1; y < below; ++y) ClearBit(ImgGetRow(drawn.image.get(), y), x);
      }
      const TestPage page{pagegen::RecognitionDib(*drawn.image), drawn.truth};
      ASSERT_TRUE(SetUpPage(page));
      const StavesTable& t = *Geo().m_pStavesTable;
      ASSERT_EQ(t.staffCount, int(page.truth.staves.size()));
      for (int i = 0; i < t.staffCount; ++i) {
        EXPECT_NEAR(t.entries[i].left, page.truth.staves[size_t(i)].left, 2 * Geo().m_nRecogUnit) << "staff " << i;
        EXPECT_NEAR(t.entries[i].right, page.truth.staves[size_t(i)].right, 2 * Geo().m_nRecogUnit) << "staff " << i;
      }
    }
}

// A row of guitar-chord grids over each staff (six strings and five fret lines a staff spacing
// apart, the strings running a spacing below the grid, one grid over the page's middle), close
// together or spread out: their fret lines line up from grid to grid and were taken for a
// staff's lines, which made a staff of the paper between the grids (its windows of blank paper
// crashed the end confirmation, its "notes" played). The grids make no staff; every staff
// drawn is still found where it is.
TEST_F(DetectionTest, RowsOfChordGridsAreNoStaff) {
  struct Case {
    const char* recipe;
    int every;  // a grid every so many grid widths
  } cases[] = {
      {"dpi=300 systems=1n,1n,1n measures=4", 2},
      {"dpi=300 systems=1n,2b measures=4", 2},
      {"dpi=600 systems=1n,1n measures=4", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipe);
    pagegen::Page drawn = pagegen::MakePage(pagegen::ParseRecipe(c.recipe));
    EngineImage* image = drawn.image.get();
    const int middle = ImgGetWidth(image) / 2;
    for (const pagegen::StaffTruth& staff : drawn.truth.staves) {
      const int sp = staff.y[1] - staff.y[0], width = 5 * sp, thick = std::max(1, staff.thickness - 1);
      const int top = staff.y[0] - 6 * sp;  // the strings end a spacing over the staff
      auto grid = [&](int x0) {
        for (int fret = 0; fret < 5; ++fret)
          for (int y = top + fret * sp; y < top + fret * sp + thick; ++y)
            for (int x = x0; x < x0 + width + thick; ++x) SetBit(ImgGetRow(image, y), x);
        for (int string = 0; string < 6; ++string)
          for (int y = top; y < top + 5 * sp; ++y)
            for (int x = x0 + string * sp; x < x0 + string * sp + thick; ++x) SetBit(ImgGetRow(image, y), x);
      };
      const int first = middle - width / 2;
      for (int x0 = first; x0 + width < staff.right; x0 += c.every * width) grid(x0);
      for (int x0 = first - c.every * width; x0 > staff.left; x0 -= c.every * width) grid(x0);
    }
    const TestPage page{pagegen::RecognitionDib(*image), drawn.truth};
    ASSERT_TRUE(SetUpPage(page));
    EXPECT_EQ(CompareWithTruth(*Geo().m_pStavesTable, page.truth), "");
  }
}

// A staff that begins at the page's left edge, as on a scan cut tight to the music, with or
// without its starting bar there: its start was set a unit before the stroke or the blank
// column found at the edge, a column before the page, where later stages read ink that is not
// there. It starts on the page.
TEST_F(DetectionTest, AStaffAtThePagesLeftEdgeStartsOnThePage) {
  struct Case {
    int spacing, thickness;
    bool bar;
  } cases[] = {{20, 3, true}, {13, 2, true}, {20, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("spacing " + std::to_string(c.spacing) + (c.bar ? ", bar at the edge" : ""));
    const int width = 2000, height = 600, top = 100, right = width - 1;
    const TestPage page = DrawnPage(width, height, [&](int x, int y) {
      for (int line = 0; line < 5; ++line)
        if (y >= top + line * c.spacing && y < top + line * c.spacing + c.thickness && x < right) return true;
      return c.bar && x == 0 && y >= top && y < top + 4 * c.spacing + c.thickness;
    });
    ASSERT_TRUE(SetUpPage(page));
    const StavesTable& t = *Geo().m_pStavesTable;
    EXPECT_EQ(t.staffCount, 1);
    for (int i = 0; i < t.staffCount; ++i) {
      EXPECT_GE(t.entries[i].left, 0) << "staff " << i;
      EXPECT_GE(t.entries[i].sample[0].x, 0) << "staff " << i;
    }
  }
}

// Pages engraved from the .ly files beside this test (engraved/engrave.sh): every staff and
// every system found.
TEST_F(DetectionTest, EngravedPagesHaveEveryStaffAndSystem) {
  for (const char* name : {"melody", "piano", "choir"}) {
    const TestPage page = LoadTestPage(std::string("engraved/") + name + ".tif");
    ASSERT_FALSE(page.dib.empty()) << name;
    std::ifstream in(vuvoze::test::JoinPath(VUVOZE_TEST_DATA_DIR, std::string("engraved/") + name + ".txt"));
    std::stringstream text;
    text << in.rdbuf();
    pagegen::PageTruth truth;
    ASSERT_TRUE(pagegen::ParseTruth(text.str(), &truth)) << name;
    ASSERT_TRUE(SetUpPage(page)) << name;
    const StavesTable& t = *Geo().m_pStavesTable;
    int staves = 0;
    for (auto [first, count] : truth.systems) staves += count;
    ASSERT_EQ(t.staffCount, staves) << name;
    for (auto [first, count] : truth.systems)
      for (int k = first; k < first + count; ++k) {
        EXPECT_EQ((t.entries[k].systemFlags & kStaffJoinedPrev) != 0, k > first) << name << " staff " << k;
        EXPECT_EQ((t.entries[k].systemFlags & kStaffJoinedNext) != 0, k < first + count - 1) << name << " staff " << k;
      }
    EXPECT_EQ(t.drift, 0) << name;
  }
}

TEST_F(DetectionTest, BlankPageHasNoStavesAndNoMessage) {
  const TestPage page = MakeTestPage("dpi=300 speckles=200");
  EXPECT_EQ(SetUpPage(page), 0);
  EXPECT_EQ(Geo().m_pStavesTable->staffCount, 0);
  EXPECT_TRUE(ui.Texts().empty());
}

// 39 staves are 195 lines, as many as the long-run table takes (198); 40 staves would
// overflow it and fail with that reason (below).
TEST_F(DetectionTest, ThirtyNineStavesKeepTheFirstThirtySixWithAWarning) {
  std::string systems;
  for (int k = 0; k < 39; ++k) systems += k ? ",1n" : "1n";
  const TestPage page = MakeTestPage(
      "dpi=300 height=4400 spacing=14 thickness=3 staffgap=44 systemgap=44 measures=0 "
      "systems=" +
      systems);
  ASSERT_TRUE(SetUpPage(page));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "This version recognize up to 36 staves on page.");
  EXPECT_EQ(ui.Messages()[0].caption, "WARNING");
  ASSERT_EQ(Geo().m_pStavesTable->staffCount, 36);
  for (int i = 0; i < 36; ++i)
    EXPECT_NEAR(Geo().m_pStavesTable->entries[i].sample[0].y[0], page.truth.staves[i].y[0], 1);
}

// More line pieces than the long-run table takes: the page fails with the reason, never
// silently.
TEST_F(DetectionTest, LongRunOverflowFailsThePageWithAReason) {
  pagegen::PageRecipe r;
  r.dpi = 300;
  pagegen::Page p = pagegen::MakePage(r);
  for (int y = 60; y < 3200; y += 14)
    for (int yy = y; yy < y + 2; ++yy)
      for (int x = 300; x < 2200; ++x) SetBit(ImgGetRow(p.image.get(), yy), x);
  const TestPage page{pagegen::RecognitionDib(*p.image), p.truth};
  EXPECT_EQ(SetUpPage(page), 0);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find("at most 198"), std::string::npos);
  EXPECT_EQ(Geo().m_pStavesTable->staffCount, 0);
}

// A page turned counterclockwise: its lines rise to the right, and the drift (columns per
// row) is about -1 / tan(2 degrees).
TEST_F(DetectionTest, TurnedPageHasItsDrift) {
  const TestPage page = MakeTestPage("dpi=300 systems=2b,2b,2b,2b turn=2 thickness=4");
  ASSERT_TRUE(SetUpPage(page));
  EXPECT_EQ(Geo().m_pStavesTable->staffCount, 8);
  const double degrees = std::atan(-1.0 / Geo().m_pStavesTable->drift) * 57.29577950560105;
  EXPECT_NEAR(degrees, 2.0, 0.2);
}

// ---- The pieces on hand-made inputs -----------------------------------------------------

StaveEntry EntryWithSamples(std::initializer_list<int> xs, int y1) {
  StaveEntry e{};
  int k = 0;
  for (int x : xs) {
    e.sample[k].x = x;
    for (int i = 0; i < 5; ++i) e.sample[k].y[i] = y1 + 20 * i + k * 10;
    ++k;
  }
  e.sampleCount = k;
  e.left = e.sample[0].x;
  e.right = e.sample[k - 1].x;
  e.spacing = 20;
  return e;
}

TEST(StaffLines, InsideAreInterpolatedAtTheEndsAreTheEndSamples) {
  const StaveEntry e = EntryWithSamples({100, 200, 400}, 50);  // y1: 50, 60, 70
  int32_t v[6] = {100};
  EXPECT_EQ(GetStaffLinesAt(v, &e), 0);
  EXPECT_EQ(v[0], 100);
  EXPECT_EQ(v[1], 50);
  v[0] = 101;
  EXPECT_EQ(GetStaffLinesAt(v, &e), 1);
  EXPECT_EQ(v[1], 50);  // 50 + 10 * 1 / 100, truncated
  EXPECT_EQ(v[5], 130);
  v[0] = 300;
  EXPECT_EQ(GetStaffLinesAt(v, &e), 1);
  EXPECT_EQ(v[1], 65);
  v[0] = 400;
  EXPECT_EQ(GetStaffLinesAt(v, &e), 0);
  EXPECT_EQ(v[0], 400);
  EXPECT_EQ(v[1], 70);
  v[0] = 9999;
  EXPECT_EQ(GetStaffLinesAt(v, &e), 0);
  EXPECT_EQ(v[5], 150);
}

TEST(Drift, ChosenDirectionAndMeanColumnsPerRow) {
  struct Case {
    const char* what;
    std::vector<int> drops;  // top-line drop over each staff's width of 2000
    int drift;
  } cases[] = {
      {"ten falling staves", std::vector<int>(10, 30), 67},  // (2000 + 15) / 30 = 67; (670 + 5) / 10
      {"ten rising staves", std::vector<int>(10, -30), -67},
      {"five level, three falling", {0, 0, 0, 0, 0, 30, 30, 30}, 0},
      {"one level, four falling", {0, 50, 50, 50, 50}, 40},  // (2000 + 25) / 50 = 40
      {"all level", {0, 3, -3}, 0},
  };
  Geo().m_nRecogSixthInch = 50;
  for (const Case& c : cases) {
    StavesTable t{};
    t.staffCount = int(c.drops.size());
    for (int i = 0; i < t.staffCount; ++i) {
      StaveEntry& e = t.entries[i];
      e = EntryWithSamples({100, 1100, 2100}, 100);
      e.sample[2].y[0] = e.sample[0].y[0] + c.drops[size_t(i)];
    }
    ComputeDrift(Geo(), &t);
    EXPECT_EQ(t.drift, c.drift) << c.what;
  }
}

// A candidate of `lines` lines whose ends are given.
StaffCandidate CandidateWithEnds(const std::vector<int>& lefts, const std::vector<int>& rights) {
  StaffCandidate c{};
  c.hdr(kHdrFirst) = 1;
  c.hdr(kHdrEnd) = int16_t(1 + lefts.size());
  for (size_t i = 0; i < lefts.size(); ++i) {
    int16_t* w = c.b[1 + i];
    w[0] = 18;
    w[1] = 22;
    w[18] = int16_t(lefts[i]);
    w[19] = int16_t(100 + 20 * i);
    w[20] = int16_t(rights[i]);
    w[21] = int16_t(100 + 20 * i);
  }
  return c;
}

TEST(EndStats, ClustersOfLineEnds) {
  Geo().m_nRecogUnit = 4;  // tolerance (4 + 1) / 2 + 1 = 3
  StaffCandidate c = CandidateWithEnds({100, 101, 99, 150, 100}, {900, 850, 901, 900, 900});
  EndStats(Geo(), &c, 0);
  EXPECT_EQ(c.hdr(kHdrLeftX), 100);
  EXPECT_EQ(c.hdr(kHdrLeftCount), 4);
  EXPECT_EQ(c.hdr(kHdrLeft2X), 150);
  EXPECT_EQ(c.hdr(kHdrLeft2Count), 1);
  StaffCandidate r = CandidateWithEnds({0, 0, 0}, {900, 850, 901});
  EndStats(Geo(), &r, 1);
  EXPECT_EQ(r.hdr(kHdrRightX), 900);
  EXPECT_EQ(r.hdr(kHdrRightCount), 2);
  EXPECT_EQ(r.hdr(kHdrRight2X), 850);
  EXPECT_EQ(r.hdr(kHdrRight2Count), 1);
  EXPECT_EQ(r.hdr(kHdrRightLine), 1);  // the right cluster keeps the line that opened it
}

TEST(ConvertStaff, SamplePositionsDoubleTowardsTheMiddle) {
  Geo().m_nRecogUnit = 4;
  PageImageHeader page{2000, 800, 252, 252 * 800, 1};
  const PageImageHeader saved = Geo().m_PageImageHeader;
  Geo().m_PageImageHeader = page;
  // The candidate's five lines, rows 100 to 180 over columns 100 to 1700 (a 0 bit is black,
  // the rows stored bottom up): a staff's lines hold ink from end to end.
  std::vector<uint8_t> lines(page.imageSize, 0xFF);
  for (int line = 0; line < 5; ++line)
    for (int x = 100; x < 1700; ++x) {
      uint8_t* row = lines.data() + size_t(page.height - 1 - (100 + 20 * line)) * page.bytesPerRow;
      row[x / 8] = uint8_t(row[x / 8] & ~(0x80 >> (x % 8)));
    }
  ASSERT_TRUE(AllocRunStore(&Geo().m_RowRuns, page.imageSize));
  ASSERT_TRUE(BuildRowRuns(page, lines.data(), &Geo().m_RowRuns));
  ASSERT_TRUE(AllocRunStore(&Geo().m_ColumnRuns, page.imageSize));
  ASSERT_TRUE(BuildColumnRuns(page, lines.data(), &Geo().m_ColumnRuns));
  struct Case {
    int points;
    std::vector<int> xs;
  } cases[] = {
      {8, {100, 200, 300, 500, 900, 1300, 1500, 1600, 1700}},
      {3, {100, 900, 1700}},
  };
  for (const Case& k : cases) {
    StaffCandidate c = CandidateWithEnds({100, 100, 100, 100, 100}, {1700, 1700, 1700, 1700, 1700});
    c.hdr(kHdrSpacing) = 20;
    c.hdr(kHdrLeftX) = 100;
    c.hdr(kHdrLeftCount) = 5;
    c.hdr(kHdrRightX) = 1700;
    c.hdr(kHdrRightCount) = 5;
    c.traceEnd(1) = int16_t(18 + 2 * k.points);  // the longest trace
    for (int p = 0; p < k.points; ++p) {
      c.x(1, 18 + 2 * p) = int16_t(100 + p * 1600 / (k.points - 1));
      c.y(1, 18 + 2 * p) = 100;
    }
    StaveEntry e;
    ASSERT_TRUE(ConvertStaff(Geo(), c, &e)) << k.points;
    std::vector<int> xs;
    for (int s = 0; s < e.sampleCount; ++s) xs.push_back(e.sample[s].x);
    EXPECT_EQ(xs, k.xs) << k.points;
  }
  ReleaseRunStore(&Geo().m_RowRuns);
  ReleaseRunStore(&Geo().m_ColumnRuns);
  Geo().m_PageImageHeader = saved;
}

// The line heights of a sample re-centred on a window's row profile: each line's band is the
// run of rows around it that reach the level, and it never runs past the window. A window
// narrower than four units (a staff's first sample at the page's right edge, a short grid of
// lines) has its level below zero, where every row reaches it: the band must stop at the
// window's edges and, taller than a line, leave the heights alone.
TEST(LineRecentre, BandsStayInsideTheWindow) {
  Geo().m_nRecogUnit = 4;  // a band of 1 to 7 rows is a line
  struct Case {
    const char* what;
    int rows;
    std::vector<int> lineRows;  // each line two rows of ink, from this row of the window
    int ink;                    // the lines' row counts
    int level;                  // the window's largest row count
    std::vector<int> given;     // the sample's line heights in window rows
    std::vector<int> recentred;
  } cases[] = {
      {"lines a row off", 120, {20, 40, 60, 80, 100}, 100, 100, {19, 39, 59, 79, 99}, {21, 41, 61, 81, 101}},
      {"lines on both window edges", 82, {0, 20, 40, 60, 80}, 100, 100, {0, 20, 40, 60, 80}, {1, 21, 41, 61, 81}},
      {"level below zero", 82, {0, 20, 40, 60, 80}, 10, 10, {0, 20, 40, 60, 80}, {0, 20, 40, 60, 80}},
      {"level zero", 82, {0, 20, 40, 60, 80}, 16, 16, {0, 20, 40, 60, 80}, {0, 20, 40, 60, 80}},
  };
  const int top = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int16_t> profile(size_t(c.rows), 0);
    for (int r : c.lineRows)
      for (int k = 0; k < 2; ++k) profile[size_t(r + k)] = int16_t(c.ink);
    StaveSample sample{};
    for (int i = 0; i < 5; ++i) sample.y[i] = top + c.given[size_t(i)];
    LineRecentre(Geo(), Rect16(500, top, 510, top + c.rows), c.level, 20, &sample, profile.data());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sample.y[i] - top, c.recentred[size_t(i)]) << "line " << i + 1;
  }
}

TEST(LongRuns, MergeThresholdWithoutMeasuredSpacing) {
  struct Case {
    int dpi, spacing;
  } cases[] = {{300, 11}, {600, 14}, {200, 9}};
  PageImageHeader page{2000, 800, 252, 252 * 800, 1};
  const PageImageHeader saved = Geo().m_PageImageHeader;
  Geo().m_PageImageHeader = page;
  for (const Case& c : cases) {
    Geo().SetUnits(c.dpi);
    LongRunTable t{};
    t.head.count = 2;
    t[1] = LongRun{100, 50, 1900, 50, 900, 1100, 50, 50, 0, 0};
    MergeLongRuns(Geo(), &t);
    EXPECT_EQ(t.head.mergeSpacing, c.spacing) << c.dpi;
  }
  // Distances 20, 21, 20 and 40 at 300 dpi: 40 is no spacing, the others cluster at 21.
  Geo().SetUnits(300);
  LongRunTable t{};
  const int rows[] = {100, 120, 141, 161, 201};
  t.head.count = 6;
  for (int i = 0; i < 5; ++i)
    t[i + 1] = LongRun{100, int16_t(rows[i]), 1900, int16_t(rows[i]), 900, 1100, int16_t(rows[i]), 0, 0, 0};
  EXPECT_EQ(EstimateLineSpacing(Geo(), &t), 16);
  Geo().m_PageImageHeader = saved;
}

}  // namespace
}  // namespace vuvoze::test
