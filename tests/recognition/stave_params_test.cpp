// The stave-parameter block, the fuzzy score, staves of a page in the store, and the
// recognition exceptions.

#include <gtest/gtest.h>

#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/stave_params.h"
#include "store/store.h"

namespace vuvoze::test {
namespace {

// Samples the staff at its left end, middle and right end, with the middle top line at the mean of
// the two ends. The five lines are height / 4 apart, so the bottom line is exactly height below
// the top one at every sample.
StaveEntry Staff(int left, int right, int y1Left, int y1Right, int height) {
  StaveEntry e{};
  e.left = left;
  e.right = right;
  e.sampleCount = 3;
  const int xs[3] = {left, (left + right) / 2, right};
  const int ys[3] = {y1Left, (y1Left + y1Right) / 2, y1Right};
  for (int k = 0; k < 3; ++k) {
    e.sample[k].x = xs[k];
    for (int i = 0; i < 5; ++i) e.sample[k].y[i] = ys[k] + i * height / 4;
  }
  return e;
}

TEST(StaveParams, LineModelFromTheEndsAndTheMiddleSampleHeight) {
  CRecogPage page;
  page.m_PageImageHeader = {1200, 1600, 152, 152 * 1600, 1};
  const StaveEntry e = Staff(50, 1050, 100, 110, 80);
  CStaveParams p;
  EXPECT_EQ(p.valid, 0);
  p.SetUp(&e, &page, 20, 22);
  EXPECT_EQ(p.valid, 1);
  EXPECT_DOUBLE_EQ(p.slope, 0.01);
  EXPECT_EQ(p.referenceHeight, 80);
  EXPECT_EQ(p.TopLineAt(550), 105);
  EXPECT_EQ(p.BottomLineAt(550), 185);
  // The ends: the staff's left and right x with the top line's y at the first and last sample.
  const Point16 left = p.GetLeftEnd(), right = p.GetRightEnd();
  EXPECT_EQ(left.x, 50);
  EXPECT_EQ(left.y, 100);
  EXPECT_EQ(right.x, 1050);
  EXPECT_EQ(right.y, 110);
  // Both ends share one x, so there is no run to divide the 40 pixel difference by; the slope must
  // come out as 0.
  const StaveEntry flat = Staff(300, 300, 100, 140, 80);
  p.SetUp(&flat, &page, 20, 22);
  EXPECT_EQ(p.slope, 0);
  // Coordinates alternate x and y, and each is held to 0 up to the page's size minus one.
  int32_t r[4] = {-5, 2000, 1200, 7};
  p.ClampRectToPage(r);
  EXPECT_EQ((std::vector<int32_t>(r, r + 4)), (std::vector<int32_t>{0, 1599, 1199, 7}));
}

TEST(StaveParams, RunningEstimates) {
  CStaveParams p;
  p.filledHeadWidth = {20, 1, 20};
  // (20 + 23) / 2 = 21.5, rounded up.
  EXPECT_EQ(p.AddFilledHeadWidth(23), 22);
  EXPECT_EQ(p.filledHeadWidth.count, 2);
  p.beamThickness = {8, 1, 8};
  // Here the thickness is turned down: mean and count stay put. The next call takes the same 9
  // with the weight of four samples: total 8 + 4 * 9 = 44, count 5, and 8.8 rounds to 9.
  EXPECT_EQ(p.AddBeamThickness(9, 4), 8);
  EXPECT_EQ(p.beamThickness.count, 1);
  EXPECT_EQ(p.AddBeamThickness(9, 0), 9);
  EXPECT_EQ(p.beamThickness.count, 5);
  EXPECT_EQ(p.beamThickness.total, 44);
  // The heavy-beams option raises the first estimate by 13/10: a staff 100 high gives 10,
  // then 13.
  CRecogPage page;
  page.m_PageImageHeader = {1200, 1600, 152, 152 * 1600, 1};
  const StaveEntry e = Staff(50, 1050, 100, 100, 100);
  // SetUp starts the estimate anew from the staff height, replacing the mean of 9 gathered above.
  p.SetUp(&e, &page, 20, 22);
  EXPECT_EQ(p.beamThickness.mean, 10);
  page.m_bHeavyBeams = true;
  p.SetUp(&e, &page, 20, 22);
  page.m_bHeavyBeams = false;
  EXPECT_EQ(p.beamThickness.mean, 13);
}

TEST(StaveParams, FailuresThrowTheirExceptions) {
  CRecogPage page;
  page.m_PageImageHeader = {1200, 1600, 152, 152 * 1600, 1};
  StaveEntry one = Staff(50, 1050, 100, 100, 80);
  one.sampleCount = 1;
  CStaveParams p;
  EXPECT_THROW(p.SetUp(&one, &page, 20, 22), CLocExc_BadStaveParamsCut);
  // The flag is already set when the exception leaves SetUp, so valid alone does not tell that the
  // ends can be read.
  EXPECT_EQ(p.valid, 1);
  EXPECT_EQ(p.slope, 0);
  EXPECT_THROW(p.GetLeftEnd(), CLocExc_BadStaveParamsCut);
  EXPECT_THROW(p.GetRightEnd(), CLocExc_BadStaveParamsCut);
  EXPECT_THROW(CStaveParams().GetLeftEnd(), CLocExc_BadStaveParamsCut) << "no staff at all";
  EXPECT_THROW(p.GetTrBuf(4), CLocExc_BadStaveParamsTrBuf);
  int16_t buffer[4];
  WorkBufferTable table = {};
  table[4] = buffer;
  p.SetTrBufs(&table);
  EXPECT_EQ(p.GetTrBuf(4), buffer);
  // Caught by hand because the exception's index is checked too; kWorkBufferCount is the first
  // index past the table.
  try {
    p.GetTrBuf(kWorkBufferCount);
    FAIL() << "no exception";
  } catch (const CLocExc_BadStaveParamsTrBufNum& e) {
    EXPECT_EQ(e.m_nIndex, kWorkBufferCount);
  }
}

TEST(FuzzyScore, TrapezoidMembershipsAndTheirWeightedMean) {
  struct Case {
    double value, score;
  } cases[] = {{2, 0.5}, {5, 1}, {11, 0}, {8, 0.5}};
  for (const Case& c : cases) {
    // The membership climbs from 0 to 4, is full up to 6 and falls to 0 at 10: 2 gives 2/4, 8
    // gives (10 - 8)/4. The last entry is no criterion but receives the score, and the count
    // passed includes it.
    FuzzyCriterion k[2] = {{2, 0, 10, 4, 6, c.value, -1}, {0, 0, 0, 0, 0, 0, 0}};
    EXPECT_DOUBLE_EQ(FuzzyScore(k, 2), c.score) << c.value;
    EXPECT_DOUBLE_EQ(k[1].membership, c.score);
    EXPECT_DOUBLE_EQ(k[1].value, c.score);
  }
  // On an edge this narrow the membership is a flat half; plain interpolation would give about
  // 0.17.
  FuzzyCriterion sharp[2] = {{1, 4, 10, 4, 6, 4, 0}, {}};
  sharp[0].value = 3.999995;
  sharp[0].footLow = 3.999994;
  EXPECT_DOUBLE_EQ(FuzzyScore(sharp, 2), 0.5);
  // With a total weight of 0 there is no mean to take: the score is 0, and the stale 7s in the
  // result entry are overwritten.
  FuzzyCriterion none[2] = {{0, 0, 10, 4, 6, 5, 0}, {0, 0, 0, 0, 0, 7, 7}};
  EXPECT_EQ(FuzzyScore(none, 2), 0);
  EXPECT_EQ(none[1].value, 0);
  EXPECT_EQ(none[1].membership, 0);
}

TEST(SeekStaffOnPage, CountsStavesOverTheSystemsOfThePage) {
  CScoreStore* store = CreateScoreStore();
  ScoreHeader* h = InitScoreStore(store);
  ASSERT_TRUE(InsertPart(store, h, 0, "P", "P"));
  ASSERT_TRUE(InsertPage(store, h, 0));
  for (int s = 0; s < 2; ++s) {
    ASSERT_TRUE(InsertSystem(store, h, s, Rect16(0, 0, 100, 100)));
    for (int k = 0; k < (s == 0 ? 3 : 2); ++k)
      ASSERT_TRUE(InsertStaffBlock(h, k ? 1 : 0, Rect16(0, k * 50, 100, k * 50 + 40)));
    LeaveStaff(h, 0);
  }
  LeaveToHeader(h, 1);
  GoToPart(h, 1, 0);
  GoToPage(h, 1, 0);
  // The first system holds staves 0 to 2, so staff 3 of the page is staff 0 of the second system.
  // Five staves make 4 the last index, and 5 is refused.
  EXPECT_EQ(SeekStaffOnPage(h, 1, 3), 1);
  EXPECT_EQ(GetSystemIndex(h, 1), 1);
  EXPECT_EQ(GetStaffIndex(h, 1), 0);
  EXPECT_EQ(SeekStaffOnPage(h, 1, 5), 0);
  DestroyScoreStore(store);
}

// Stages catch CLocExc around one item and go on; the index errors pass through them.
TEST(LocExc, TheTwoRootsStayApartAndDescribeThemselves) {
  int handled = 0, done = 0;
  auto stage = [&](const std::function<void(int)>& work) {
    // The try sits inside the loop, so a failure costs one item and not the ones after it.
    for (int item = 0; item < 3; ++item) try {
        work(item);
        ++done;
      } catch (const CLocExc&) {
        ++handled;
      }
  };
  stage([](int item) {
    if (item == 1) throw CLocExc_BadStaveParamsCut();
  });
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(done, 2);
  // CLocExc_BadNumStem derives from CLocExc_BadNum, not CLocExc, so the handler in stage lets it
  // through and the first item ends the loop.
  EXPECT_THROW(stage([](int) { throw CLocExc_BadNumStem(300); }), CLocExc_BadNum);
  EXPECT_EQ(CLocExc_BadRect(10, 20, 5, 8).Describe(), "CLocExc_BadRect(10,20,5,8)");
  EXPECT_EQ(CLocExc_BadNumStave(64).Describe(), "CLocExc_BadNumStave(64)");
  EXPECT_EQ(CLocExc_BadNum(-1).Describe(), "CLocExc_BadNum(-1)");
  EXPECT_EQ(CLocExc_NoEmptyNote().Describe(), "CLocExc_NoEmptyNote");
}

}  // namespace
}  // namespace vuvoze::test
