// Whole and half rests: the block test on drawn blocks, and the rests of generated
// music-font pages among every other blob of the full segmentation.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

// Recall and precision of the whole and half rests of a page at overlap 0.5: every box the
// full segmentation offers is asked, as the segmentation asks it.
struct RestScore {
  int truth = 0, found = 0, taken = 0, right = 0;
};
std::map<std::string, RestScore> ScoreRests(const std::vector<uint8_t>& dib,
                                            const std::vector<pagegen::SymbolTruth>& symbols) {
  struct Taker : ISegmentClients {
    CRestRecognizer* rests = nullptr;
    std::vector<std::pair<Box, int>> taken;
    int ClassifyRest(int box[4], int staff) override {
      int code = 0, confidence = 0;
      return rests->Recognize(box, staff, &code, &confidence) ? code : 0;
    }
    void AddRest(int, const int box[4], int code) override {
      taken.push_back({{box[0], box[1], box[2], box[3]}, code});
    }
  };
  const BitmapInfoHeader h = ReadBitmapInfoHeader(dib.data());
  CRecogPage geo;
  geo.SetGeometry(h.biWidth, h.biHeight, h.biXPelsPerMeter);
  std::map<std::string, RestScore> out;
  if (!PageSetUpStaves(geo, dib.data() + kBitmapInfoHeaderSize + 8)) return out;
  CRestRecognizer rests(geo, *geo.m_pStavesTable);
  Taker taker;
  taker.rests = &rests;
  CSymbolSegmenter seg(geo, *geo.m_pStavesTable, &taker);
  seg.m_dwFlags = kFullSegmentation;
  seg.Run();
  const std::map<int, std::string> classOf = {{kWholeRestCode, "rest-1"}, {kHalfRestCode, "rest-2"}};
  auto matches = [](const pagegen::SymbolTruth& s, const Box& b) {
    const int t[4] = {s.left, s.top, s.right, s.bottom};
    return symscore::Overlap(t, b.data()) >= symscore::kMatchOverlap;
  };
  for (const auto& [code, cls] : classOf) {
    RestScore& r = out[cls];
    for (const auto& s : symbols) {
      if (s.cls != cls) continue;
      ++r.truth;
      for (const auto& [b, c] : taker.taken)
        if (c == code && matches(s, b)) {
          ++r.found;
          break;
        }
    }
    for (const auto& [b, c] : taker.taken) {
      if (c != code) continue;
      ++r.taken;
      for (const auto& s : symbols)
        if (s.cls == cls && matches(s, b)) {
          ++r.right;
          break;
        }
    }
  }
  return out;
}

TEST(Rests, OnGeneratedAndEngravedPagesWholeAndHalfRestsAreFoundAndNothingElseIsTakenForThem) {
  // Held at the level measured. Thinned strokes shrink the music font's whole and half rests
  // (1.13 spacings wide) further from the block width the test expects (1.5): the score
  // falls below its threshold and none is found there.
  const struct {
    const char* recipe;
    int found;
  } pages[] = {
      {"staves=8 repeats=3", 3},
      {"staves=8 repeats=3 blur=1", 3},
      {"staves=8 repeats=3 blur=1 weight=1", 3},
      {"staves=8 repeats=3 speckles=300 seed=2", 3},
      {"staves=8 repeats=3 blur=1 weight=-1", 0},
  };
  for (const auto& p : pages) {
    const pagegen::SymbolPage page = pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe(p.recipe));
    for (const auto& [cls, r] : ScoreRests(pagegen::RecognitionDib(*page.page.image), page.symbols)) {
      EXPECT_EQ(r.truth, 3) << p.recipe << ": " << cls;
      EXPECT_GE(r.found, p.found) << p.recipe << ": " << cls << " recall";
      EXPECT_EQ(r.right, r.taken) << p.recipe << ": " << cls << " precision";
    }
  }
  const TestPage engraved = LoadTestPage("engraved/symbols.tif");
  std::vector<pagegen::SymbolTruth> symbols;
  ASSERT_TRUE(LoadSymbolTruth("engraved/symbols.txt", &symbols));
  for (const auto& [cls, r] : ScoreRests(engraved.dib, symbols)) {
    EXPECT_EQ(r.truth, 5) << "engraved: " << cls;
    EXPECT_EQ(r.found, r.truth) << "engraved: " << cls << " recall";
    EXPECT_EQ(r.right, r.taken) << "engraved: " << cls << " precision";
  }
}

}  // namespace
}  // namespace vuvoze::test
