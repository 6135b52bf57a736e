// The passes over the stems of a whole page: stems copied into the staff whose gap they
// reach into, stems without heads, split, overlapping or failing the final check dropped, and
// a stem found on two neighbouring staves kept on one. The stem stages are scripted.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "recognition/driver/note_stages.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recog_rect.h"
#include "recognition/driver/recognition_page_passes.h"
#include "recognition/geometry/loc_exc.h"
#include "store/rect16.h"

namespace vuvoze::test {
namespace {

constexpr int kHeight = 40;  // every staff's height
constexpr int kTop0 = 100, kTop1 = 240;

// Stem stages that answer from tables keyed by the stem's left edge.
struct ScriptedNotes : INoteStages {
  std::map<int, int> headY;  // a head centred at that y, left of the stem
  std::set<int> split, failFinal, throwInOverlap;
  std::map<int, int> overlapVerdict;  // by q's left edge
  int ends = 0;
  std::vector<std::pair<int, int>> taken;  // (receiving stem, giving stem) left edges

  void AnalyseEnds(CStemRecord&, CStaveParams&) override { ++ends; }
  void LocalizeNotes(CStemRecord& s, CStaveParams&) override {
    auto it = headY.find(s.stemRect.left);
    if (it == headY.end()) return;
    s.headCount = 1;
    s.headBox = {s.stemRect.left - 12, it->second - 5, s.stemRect.left, it->second + 5};
    s.heads[0].kept = 1;
    s.heads[0].box = s.headBox;
    s.bounds = UnionRect(s.stemRect, s.headBox);
  }
  bool NeedsSplit(CStemRecord& s, const CStaveParams&) override { return split.count(s.stemRect.left) > 0; }
  void SplitStem(CStemRecord& s, CStemRecord& lower, const CStaveParams&) override {
    lower = s;
    lower.stemRect.top = (s.stemRect.top + s.stemRect.bottom) / 2;
    s.stemRect.bottom = lower.stemRect.top;
  }
  int CutByAccidentals(CStemRecord& q, CStemRecord&, const CStaveParams&) override {
    if (throwInOverlap.count(q.stemRect.left)) throw CLocExc_NoEmptyNote();
    return kOverlapUndecided;
  }
  int ResolveStemOverlap(CStemRecord& q, CStemRecord&, const CStaveParams&) override {
    auto it = overlapVerdict.find(q.stemRect.left);
    return it == overlapVerdict.end() ? kOverlapUndecided : it->second;
  }
  void TakePositionsFrom(CStemRecord& dst, const CStemRecord& src, int, const CStaveParams&) override {
    taken.emplace_back(dst.stemRect.left, src.stemRect.left);
  }
  bool FinalCheck(CStemRecord& s, const CStaveParams&) override { return failFinal.count(s.stemRect.left) == 0; }
};

class StemPassesTest : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(); }
  // Two staves with their lines and no stems.
  void Prepare() {
    page.ClearStaves();
    for (int s = 0; s < 2; ++s) {
      entries[s].left = 0;
      entries[s].sample[0].y[0] = s == 0 ? kTop0 : kTop1;
      CStaveParams& p = page.GetStave(s).params;
      p.entry = &entries[s];
      p.referenceHeight = kHeight;
      p.slope = 0.0;
    }
  }

  // A stem at x from top to bottom on staff s.
  void Stem(int s, int x, int top, int bottom, bool moved = false) {
    CStemRecord& r = page.GetStave(s).AddStem();
    r.stemRect = {x, top, x + 2, bottom};
    r.bounds = r.stemRect;
    r.moved = moved;
  }
  std::vector<int> Lefts(int s) {
    std::vector<int> out;
    const CStaveRecord& st = page.GetStave(s);
    for (int i = 0; i < st.stemCount; ++i) out.push_back(st.stems[size_t(i)].stemRect.left);
    return out;
  }

  ScriptedNotes notes;
  StaveEntry entries[2] = {};
  CPageRecognizer page{{nullptr, &notes}};
  CRecognitionPagePasses passes;
};

// Staff 0's lines run from 100 to 140, staff 1's from 240 to 280: the gap is 100 pixels.
TEST_F(StemPassesTest, StemsReachingIntoTheGapAreCopiedIntoTheNeighbouringStaff) {
  const struct Case {
    int staff, top, bottom;
    bool copied;
  } cases[] = {
      {0, 125, 171, true},   // more than three tenths into the gap below, starting low in its staff
      {0, 125, 170, false},  // exactly three tenths
      {0, 90, 200, false},   // starts high in its staff and ends above the staff below
      {0, 90, 230, true},    // ends inside the half staff above the lower staff's middle
      {1, 189, 250, true},   // past the gap's middle upwards, ending high in its staff
      {1, 190, 250, false},  // at the middle
      {1, 150, 300, true},   // starting inside the half staff below the upper staff
  };
  for (const Case& c : cases) {
    Prepare();
    notes.ends = 0;
    Stem(c.staff, 500, c.top, c.bottom);
    passes.JoinStavesStems(page);
    const int other = 1 - c.staff;
    ASSERT_EQ(page.GetStave(other).stemCount, c.copied ? 1 : 0) << c.staff << " " << c.top << "-" << c.bottom;
    EXPECT_EQ(page.GetStave(c.staff).stemCount, 1);
    EXPECT_EQ(page.GetStave(c.staff).stems[0].moved, c.copied ? 1 : 0);
    if (c.copied) {
      EXPECT_EQ(page.GetStave(other).stems[0].moved, 1);
    }
    // Every stem, copies too, has its ends analysed.
    EXPECT_EQ(notes.ends, c.copied ? 2 : 1);
  }
}

TEST_F(StemPassesTest, PostPassesDropSplitAndSettleTheStemsOfAStaff) {
  // Right to left, as the table keeps them.
  Stem(0, 900, 80, 130);  // no head: dropped
  Stem(0, 800, 60, 160);  // heads at both ends: split in two
  Stem(0, 700, 80, 130);  // fails the final check
  Stem(0, 600, 80, 130);  // overlaps the next, whose stem goes by the verdict
  Stem(0, 595, 80, 130);
  Stem(0, 400, 80, 130);  // its overlap test fails with an exception: both stay
  Stem(0, 398, 80, 130);
  for (int x : {800, 700, 600, 595, 400, 398}) notes.headY[x] = 125;
  notes.split = {800};
  notes.failFinal = {700};
  notes.overlapVerdict[600] = kOverlapDropSecond;
  notes.throwInOverlap = {400};
  passes.RunStemPostPasses(page);
  EXPECT_EQ(Lefts(0), (std::vector<int>{800, 800, 600, 400, 398}));
  const CStaveRecord& s = page.GetStave(0);
  EXPECT_EQ(s.stems[0].stemRect.bottom, 110);
  EXPECT_EQ(s.stems[1].stemRect.top, 110);
}

// A stem copied into both staves by the join stays on the staff its head belongs to.
TEST_F(StemPassesTest, AStemOnTwoStavesStaysWhereItsHeadIs) {
  const struct Case {
    int headY;
    bool upperKeeps;
  } cases[] = {
      {150, true},   // within a quarter of the gap below the upper staff
      {235, false},  // within a quarter of the gap above the lower staff
      {185, true},   // no ledger lines, above the gap's middle
      {195, false},  // no ledger lines, below it
  };
  for (const Case& c : cases) {
    Prepare();
    notes.taken.clear();
    Stem(0, 500, 120, 240, true);
    Stem(1, 500, 120, 240, true);
    notes.headY[500] = c.headY;
    passes.RunStemPostPasses(page);
    EXPECT_EQ(page.GetStave(0).stemCount, c.upperKeeps ? 1 : 0) << c.headY;
    EXPECT_EQ(page.GetStave(1).stemCount, c.upperKeeps ? 0 : 1) << c.headY;
    EXPECT_EQ(notes.taken.size(), 1u) << c.headY;
  }
}

TEST_F(StemPassesTest, AStemOfTheLowerStaffWithItsHeadAboveTheUpperStaffsBottomGoes) {
  Stem(1, 500, 120, 250);
  notes.headY[500] = 130;
  passes.RunStemPostPasses(page);
  EXPECT_EQ(page.GetStave(1).stemCount, 0);
}

// The digits of a time signature read before the stems hold a stroke beside a bowl that the
// stem search takes for a stem and its head (the upright of a 4 beside its triangle): a stem
// within the signature's columns whose head is centred inside its box goes. A note after the
// signature, a head sticking out of the box, a stem past its columns and a note of the staff
// below stay.
TEST_F(StemPassesTest, AStemAndHeadInsideATimeSignatureGo) {
  const struct Case {
    const char* what;
    int staff, x, headY;
    bool kept;
  } cases[] = {
      {"the upright of the 4 beside its triangle", 0, 320, 125, false},
      {"a note just after the signature", 0, 350, 125, true},
      {"a head centred left of the box", 0, 305, 125, true},
      {"a stem past the box's right side", 0, 329, 125, true},
      {"a note of the staff below in the same columns", 1, 320, 265, true},
  };
  for (const Case& c : cases) {
    page.ClearFindings();
    Prepare();
    page.AddTimeSignatureCandidate(true, 0, Rect16(300, kTop0, 330, kTop0 + kHeight), 4, 4);
    Stem(c.staff, c.x, c.headY - 35, c.headY);
    notes.headY[c.x] = c.headY;
    passes.RunStemPostPasses(page);
    EXPECT_EQ(page.GetStave(c.staff).stemCount, c.kept ? 1 : 0) << c.what;
  }
}

TEST_F(StemPassesTest, MeanHeadWidthIsTheMeanOverTheStaves) {
  page.GetStave(0).params.openHeadWidth.mean = 20;
  page.GetStave(1).params.openHeadWidth.mean = 25;
  EXPECT_EQ(passes.GetMeanHeadWidth(page), 22);
  CPageRecognizer empty;
  EXPECT_EQ(passes.GetMeanHeadWidth(empty), 0);
}

}  // namespace
}  // namespace vuvoze::test
