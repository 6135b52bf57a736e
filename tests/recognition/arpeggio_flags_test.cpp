// The wavy-line test and the flag counter by density: drawn shapes and the arpeggios of
// generated music-font pages among every other blob.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "pagegen/symbol_page.h"
#include "recog_test_util.h"
#include "recognition/classifiers/arpeggio_flags.h"
#include "recognition/classifiers/symbol_segmenter.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/wavy_line.h"
#include "symscore/symbol_score.h"

namespace vuvoze::test {
namespace {

constexpr double kPi = 3.14159265358979;

// A stroke down rows top .. bottom - 1 whose left edge follows left(y) and right edge
// right(y) (exclusive).
void StrokePage(int top, int bottom, const std::function<double(int)>& left, const std::function<double(int)>& right) {
  const TestPage page = DrawnPage(200, 300, [&](int x, int y) {
    return y >= top && y < bottom && x >= int(std::lround(left(y))) && x < int(std::lround(right(y)));
  });
  ASSERT_TRUE(BuildRunsOnly(page));
}

TEST(Arpeggio, AWaveIsAcceptedAndTightenedAndOtherStrokesAreNot) {
  const auto wave = [](double period, double amp, double phase = 0) {
    return [=](int y) { return 100 + amp * std::sin(2 * kPi * y / period + phase); };
  };
  const auto plus = [](std::function<double(int)> f, double dx) { return [=](int y) { return f(y) + dx; }; };
  struct Case {
    const char* what;
    int top, bottom;
    std::function<double(int)> left, right;
    bool accepted;
  } cases[] = {
      {"a wave of period 12", 50, 170, wave(12, 2.5), plus(wave(12, 2.5), 5), true},
      {"a straight bar", 50, 170, [](int) { return 100.0; }, [](int) { return 105.0; }, false},
      // edges that wander by less than 4 pixels are straight
      {"a faint wave", 50, 170, wave(12, 1.4), plus(wave(12, 1.4), 5), false},
      {"edges with periods a factor 3 apart", 50, 170, wave(10, 2.5), plus(wave(30, 2.5), 5), false},
      {"waves too long for the unit", 50, 170, wave(40, 2.5), plus(wave(40, 2.5), 5), false},
      {"shorter than twice its width", 100, 112, wave(12, 2.5), plus(wave(12, 2.5), 5), false},
  };
  std::vector<int16_t> scratch(600);
  for (auto& c : cases) {
    StrokePage(c.top, c.bottom, c.left, c.right);
    int box[4] = {90, c.top - 5, 112, c.bottom + 5};
    EXPECT_EQ(IsArpeggio(Geo(), box, scratch.data(), int(scratch.size()), 10), c.accepted) << c.what;
    if (c.accepted) {
      EXPECT_EQ(box[1], c.top) << c.what;
      EXPECT_EQ(box[3], c.bottom) << c.what;
      EXPECT_LE(box[0], 97) << c.what;
      EXPECT_GE(box[2], 106) << c.what;
    }
  }
}

TEST(Arpeggio, OnGeneratedPagesTheArpeggiosAndNothingElseAreTaken) {
  // Every box the full segmentation offers is asked, as the segmentation asks it; recall and
  // precision at overlap 0.5 are held at the level measured.
  struct Taker : ISegmentClients {
    const CRecogPage* page = nullptr;
    const StavesTable* staves = nullptr;
    std::vector<std::array<int, 4>> taken;
    bool IsArpeggio(const int box[4], int staff, int16_t* buf, int len) override {
      const StaveEntry& e = staves->entries[staff];
      int b[4] = {box[0], box[1], box[2], box[3]};
      if (!vuvoze::IsArpeggio(*page, b, buf, len, (e.sample[0].y[4] - e.sample[0].y[0]) / 4)) return false;
      taken.push_back({b[0], b[1], b[2], b[3]});
      return true;
    }
  };
  // Heavy strokes flatten the waves of the music font's arpeggio at this size below the
  // 4-pixel range that tells a wave from a straight edge: none is found there.
  const struct {
    const char* recipe;
    int found;
  } pages[] = {
      {"staves=8 repeats=3", 3},
      {"staves=8 repeats=3 blur=1", 3},
      {"staves=8 repeats=3 blur=1 weight=-1", 3},
      {"staves=8 repeats=3 speckles=300 seed=4", 3},
      {"staves=8 repeats=3 blur=1 weight=1 speckles=300 seed=4", 0},
  };
  for (const auto& p : pages) {
    const char* recipe = p.recipe;
    const pagegen::SymbolPage page = pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe(recipe));
    const TestPage tp{pagegen::RecognitionDib(*page.page.image), page.page.truth};
    const BitmapInfoHeader h = ReadBitmapInfoHeader(tp.dib.data());
    CRecogPage geo;
    geo.SetGeometry(h.biWidth, h.biHeight, h.biXPelsPerMeter);
    ASSERT_TRUE(PageSetUpStaves(geo, tp.pixels()));
    Taker taker;
    taker.page = &geo;
    taker.staves = geo.m_pStavesTable;
    CSymbolSegmenter seg(geo, *geo.m_pStavesTable, &taker);
    seg.m_dwFlags = SEG_STAFF_REGIONS | SEG_GAP_REGIONS | SEG_ARPEGGIOS | SEG_MERGE_PAIRS;
    seg.Run();
    int truth = 0, found = 0, right = 0;
    for (const auto& s : page.symbols) {
      if (s.cls != "arpeggio") continue;
      ++truth;
      const int t[4] = {s.left, s.top, s.right, s.bottom};
      for (const auto& b : taker.taken)
        if (symscore::Overlap(t, b.data()) >= symscore::kMatchOverlap) {
          ++found;
          break;
        }
    }
    for (const auto& b : taker.taken)
      for (const auto& s : page.symbols) {
        const int t[4] = {s.left, s.top, s.right, s.bottom};
        if (s.cls == "arpeggio" && symscore::Overlap(t, b.data()) >= symscore::kMatchOverlap) {
          ++right;
          break;
        }
      }
    EXPECT_EQ(truth, 3);
    EXPECT_GE(found, p.found) << recipe;                  // recall held
    EXPECT_EQ(right, int(taker.taken.size())) << recipe;  // precision 1
  }
}

TEST(FlagsByDensity, BlocksRightOfTheStemCountByTheirHeight) {
  // Staff height 80: blocks taller than 10 rows count (rows + 10) / 20 flags; the head end
  // (20 rows) is left out. The stem: x 100..102, rows 40..200, head at the bottom.
  const int stem[4] = {100, 40, 102, 200};
  struct Case {
    const char* what;
    std::vector<std::array<int, 4>> ink;  // blocks beside the stem
    int H, flags;
    std::array<int, 4> rect;
  } cases[] = {
      {"one flag", {{102, 40, 110, 54}}, 80, 1, {102, 40, 122, 54}},
      {"two flags in one block", {{102, 40, 110, 72}}, 80, 2, {102, 40, 122, 72}},
      {"two separate flags", {{102, 40, 110, 54}, {102, 70, 110, 84}}, 80, 2, {102, 40, 122, 84}},
      {"a block too short", {{102, 40, 110, 48}}, 80, 0, {0, 0, 0, 0}},
      {"a solid block is a head, not flags", {{102, 40, 122, 60}}, 80, 0, {0, 0, 0, 0}},
      {"a block at the head end only", {{102, 185, 110, 200}}, 80, 0, {0, 0, 0, 0}},
      {"a staff too low to divide", {{102, 40, 110, 54}}, 3, 0, {0, 0, 0, 0}},
  };
  for (auto& c : cases) {
    const TestPage page = DrawnPage(300, 300, [&](int x, int y) {
      if (x >= stem[0] && x < stem[2] && y >= stem[1] && y < stem[3]) return true;
      for (const auto& b : c.ink)
        if (x >= b[0] && x < b[2] && y >= b[1] && y < b[3]) return true;
      return false;
    });
    ASSERT_TRUE(BuildRunsOnly(page));
    int rect[4] = {0, 0, 0, 0};
    EXPECT_EQ(CountFlagsByDensity(Geo(), stem, 1, rect, c.H, 20), c.flags) << c.what;
    EXPECT_EQ((std::array<int, 4>{rect[0], rect[1], rect[2], rect[3]}), c.rect) << c.what;
  }
}

TEST(FlagsByContour, TheFlagsOfGeneratedNotesAreCounted) {
  // Notes with one to five flags, stems up, drawn with the music font at 300 dpi (spacing 20):
  // the stem is two pixels wide at the flag's left edge, from the head up through the flags. Held per flag count at the
  // level measured.
  const struct {
    const char* recipe;
    int held[6];  // notes of 1..5 flags counted right, of 2 (measured)
  } pages[] = {
      {"staves=8 repeats=2", {0, 2, 2, 2, 2, 2}},
      {"staves=8 repeats=2 blur=1", {0, 2, 2, 2, 2, 2}},
      // on heavy strokes notes of three flags are miscounted
      {"staves=8 repeats=2 blur=1 weight=1", {0, 2, 2, 0, 2, 2}},
  };
  const int sp = 20, stemWidth = sp * 12 / 100;
  for (const auto& pg : pages) {
    const pagegen::SymbolPage page = pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe(pg.recipe));
    const TestPage tp{pagegen::RecognitionDib(*page.page.image), page.page.truth};
    ASSERT_TRUE(BuildRunsOnly(tp));
    int right[6] = {};
    for (const auto& s : page.symbols) {
      if (s.cls.rfind("flags-", 0) != 0) continue;
      const int flags = std::stoi(s.cls.substr(6));
      const pagegen::StaffTruth* staff = nullptr;
      for (const auto& st : page.page.truth.staves)
        if (s.top >= st.y[0] - 5 * sp && s.top <= st.y[4]) staff = &st;
      ASSERT_NE(staff, nullptr);
      const int cy = staff->y[3];
      const int stemTop = std::min(s.top, cy - 7 * sp / 2 - std::max(0, flags - 2) * 3 * sp / 4);
      const int stem[4] = {s.left, stemTop, s.left + stemWidth, cy + sp / 2};
      int rect[4] = {};
      const int counted = CountFlagsByContour(Geo(), stem, 1, rect, 4 * sp, sp);
      if (counted == flags) ++right[flags];
      if (counted > 0) {
        EXPECT_GE(rect[0], stem[2] - 1) << s.cls;
        EXPECT_LE(rect[1], s.bottom) << s.cls;
      }
    }
    for (int f = 1; f <= 5; ++f) EXPECT_GE(right[f], pg.held[f]) << pg.recipe << ": " << f << " flags";
  }
  // A plain stem has no flag, and a staff too low counts none.
  const TestPage plain = DrawnPage(300, 300, [](int x, int y) { return x >= 100 && x < 102 && y >= 40 && y < 140; });
  ASSERT_TRUE(BuildRunsOnly(plain));
  const int stem[4] = {100, 40, 102, 140};
  int rect[4] = {};
  EXPECT_EQ(CountFlagsByContour(Geo(), stem, 1, rect, 80, 20), 0);
  EXPECT_EQ(CountFlagsByContour(Geo(), stem, 1, rect, 3, 20), 0);
}

}  // namespace
}  // namespace vuvoze::test
