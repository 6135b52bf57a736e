// Stems that contradict each other: two voices on one stem line split apart, heads on the
// wrong side dropped, overlapping stems settled, a flag read as heads, an accidental cutting a
// stem, and heads re-read on a neighbouring staff.

#include <gtest/gtest.h>

#include <vector>

#include "recognition/driver/stave_record.h"
#include "recognition/driver/stem_conflicts.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze::test {
namespace {

// Staff height 80, spacing 20: a head 16 rows high centred on y = 400 - 10 (position - 128).
constexpr int kH = 80;
int HeadY(int position) { return 400 - 10 * (position - kBottomLinePosition); }

struct Head {
  int position;
  bool left;
  bool filled = true;
};

CStemRecord MakeStem(int x, int top, int bottom, int direction, const std::vector<Head>& heads) {
  CStemRecord s;
  s.accepted = 1;
  s.direction = direction;
  s.stemRect = Rect{x, top, x + 3, bottom};
  s.bounds = s.stemRect;
  for (const Head& h : heads) {
    CNoteRecord& n = s.heads[s.headCount++];
    n.kept = 1;
    n.position = h.position;
    n.left = h.left ? 1 : 0;
    n.filled = h.filled ? 1 : 0;
    const int y = HeadY(h.position);
    n.box = h.left ? Rect{x - 22, y - 8, x, y + 8} : Rect{x + 3, y - 8, x + 25, y + 8};
  }
  s.BuildHeadOrder();
  s.UpdateHeadBoxes();
  int filled = 0;
  for (int k = 0; k < s.headCount; ++k) filled += s.heads[k].filled;
  s.hasFilledHeads = filled > 0;
  return s;
}

std::vector<int> Positions(const CStemRecord& s) {
  std::vector<int> p;
  for (int k = 0; k < s.headCount; ++k) p.push_back(s.heads[k].position);
  return p;
}

class StemConflicts : public ::testing::Test {
 protected:
  void SetUp() override { params.referenceHeight = kH; }
  CStaveParams params;
};

TEST_F(StemConflicts, TwoVoicesOnOneStemLineNeedASplit) {
  CStemRecord oneHead = MakeStem(200, 200, 420, 0, {{128, true}});
  CStemRecord bothSides = MakeStem(200, 200, 600, 0, {{134, false}, {128, true}});
  CStemRecord nearEnd = MakeStem(200, HeadY(134) - 20, 600, 0, {{134, false}, {128, true}});
  CStemRecord beamedBothEnds = MakeStem(200, 200, 600, 0, {{134, true}, {132, true}});
  beamedBothEnds.ends[0].leftLines = 1;
  beamedBothEnds.ends[1].rightLines = 2;
  EXPECT_FALSE(NeedsSplit(oneHead, params));
  EXPECT_TRUE(NeedsSplit(bothSides, params));
  EXPECT_FALSE(NeedsSplit(nearEnd, params));  // the upper head lies within 3/8 of the staff of the top
  EXPECT_TRUE(NeedsSplit(beamedBothEnds, params));
}

TEST_F(StemConflicts, SplitAtASharedPositionMovesTheRightHeadDown) {
  // The upper voice (stem up) and the lower (stem down) meet on one line.
  CStemRecord s = MakeStem(200, 200, 600, 0, {{132, true}, {132, false}, {128, false}});
  s.ends[1].rightLines = 1;
  CStemRecord lower;
  SplitStem(s, lower, params);
  const int a = (HeadY(132) + HeadY(132) + 1) / 2;
  EXPECT_EQ(s.stemRect.bottom, a);
  EXPECT_EQ(lower.stemRect.top, a + 1);
  EXPECT_EQ(lower.stemRect.bottom, 600);
  EXPECT_EQ(Positions(s), (std::vector<int>{132}));
  EXPECT_EQ(s.heads[0].left, 1);
  EXPECT_EQ(Positions(lower), (std::vector<int>{132, 128}));
  EXPECT_EQ(s.direction, 0);
  EXPECT_EQ(lower.direction, 1);
  EXPECT_EQ(lower.accepted, 1);
  // The lower end with its beam lines goes with the lower voice.
  EXPECT_EQ(lower.ends[1].rightLines, 1);
  EXPECT_EQ(s.ends[1].rightLines, 0);
  EXPECT_EQ(lower.rightHeads, 2);
  EXPECT_EQ(s.leftHeads, 1);
}

TEST_F(StemConflicts, SplitWithoutSharedPositionCutsBetweenTheClosestHeads) {
  CStemRecord s = MakeStem(200, 100, 700, 0, {{138, true}, {133, false}, {132, true}, {124, false}});
  CStemRecord lower;
  SplitStem(s, lower, params);
  EXPECT_EQ(s.stemRect.bottom, (HeadY(133) + HeadY(132)) / 2);
  EXPECT_EQ(Positions(s), (std::vector<int>{138, 133}));
  EXPECT_EQ(Positions(lower), (std::vector<int>{132, 124}));
}

TEST_F(StemConflicts, MixedKindsSplitIntoAFilledAndAnOpenVoice) {
  // Open heads left of the stem (the upper voice), filled heads right of it (the lower).
  CStemRecord s = MakeStem(200, 150, 650, 0, {{136, true, false}, {134, true, false}, {130, false}, {127, false}});
  CStemRecord lower;
  SplitStem(s, lower, params);
  EXPECT_EQ(Positions(s), (std::vector<int>{136, 134}));
  EXPECT_EQ(Positions(lower), (std::vector<int>{130, 127}));
  EXPECT_EQ(lower.heads[0].filled, 1);
  const int n = 16;  // the mean head height
  EXPECT_EQ(s.stemRect.bottom, HeadY(134) + 8 - n / 2);
  EXPECT_EQ(lower.stemRect.top, HeadY(130) - 8 + n / 2);
}

TEST_F(StemConflicts, HeadsOnTheWrongSideOfTheStemGo) {
  const struct Case {
    const char* what;
    int direction;
    std::vector<Head> heads;
    std::vector<int> kept;
  } cases[] = {
      {"a second alternates sides", 0, {{132, true}, {131, false}, {130, true}}, {132, 131, 130}},
      {"a second on one side", 0, {{131, true}, {130, true}}, {130}},
      {"a single head on the wrong side", 0, {{130, false}}, {}},
      {"a single head on the right side", 1, {{130, false}}, {130}},
      {"heads before the first one on the expected side", 1, {{136, true}, {133, false}, {131, false}}, {133, 131}},
      {"a repeated position", 0, {{130, true}, {130, false}}, {130}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CStemRecord s = MakeStem(300, 100, 500, c.direction, c.heads);
    const bool removed = RemoveWrongSide(s, nullptr);
    EXPECT_EQ(Positions(s), c.kept);
    EXPECT_EQ(removed, c.kept.size() != c.heads.size());
  }
  // With candidates, only the marked heads may go.
  CStemRecord s = MakeStem(300, 100, 500, 0, {{131, true}, {130, true}});
  const int32_t none[kMaxHeads] = {};
  EXPECT_FALSE(RemoveWrongSide(s, none));
  EXPECT_EQ(s.headCount, 2);
}

TEST_F(StemConflicts, ClippingAStemDropsTheHeadsLeftOutside) {
  CStemRecord s = MakeStem(300, 200, 500, 1, {{134, false}, {130, false}, {126, false}});
  EXPECT_FALSE(ClipStem(s, 100, 600));  // nothing shortened
  // A head whose box reaches within a sixth of its height past the new end stays.
  EXPECT_TRUE(ClipStem(s, 100, HeadY(130)));
  EXPECT_EQ(s.stemRect.bottom, HeadY(130));
  EXPECT_EQ(Positions(s), (std::vector<int>{134, 130}));
}

TEST_F(StemConflicts, OfTwoStemsClaimingTheSameHeadsOneGoes) {
  const struct Case {
    const char* what;
    CStemRecord q, r;
    StemVerdict verdict;
  } cases[] = {
      // Equal stems going up: the left one loses; going down: the right one.
      {"up, q left", MakeStem(300, 200, 420, 0, {{130, true}}), MakeStem(304, 200, 420, 0, {{130, true}}),
       StemVerdict::kThisGoes},
      {"up, q right", MakeStem(304, 200, 420, 0, {{130, true}}), MakeStem(300, 200, 420, 0, {{130, true}}),
       StemVerdict::kOtherGoes},
      {"down, q right", MakeStem(300, 370, 600, 1, {{130, false}}), MakeStem(296, 370, 600, 1, {{130, false}}),
       StemVerdict::kThisGoes},
      // Opposite directions, one head each: a shared position decides nothing.
      {"opposite, same position", MakeStem(322, 200, 398, 0, {{130, true}}), MakeStem(300, 370, 560, 1, {{130, false}}),
       StemVerdict::kUndecided},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CStemRecord q = c.q, r = c.r;
    EXPECT_EQ(ResolveStemOverlap(q, r, params), c.verdict);
  }
}

TEST_F(StemConflicts, OfTwoSingleHeadedStemsOfOppositeDirectionsWithDifferentPositionsTheShorterGoes) {
  // Heads a second apart overlapping by more than a fifth of their width and a sixth of
  // their height; equal side scores.
  CStemRecord q = MakeStem(322, 240, 398, 0, {{130, true}});
  CStemRecord r = MakeStem(300, HeadY(131) - 8, 560, 1, {{131, false}});
  ASSERT_EQ(SideScore(q, params, r), SideScore(r, params, q));
  EXPECT_EQ(ResolveStemOverlap(q, r, params), StemVerdict::kThisGoes);
}

TEST_F(StemConflicts, AFlagTakesTheOpenHeadsOfItsNeighbourButNotTheFilledOnes) {
  CStemRecord flagged = MakeStem(300, 200, 420, 0, {{130, true}});
  flagged.flagCount = 1;
  flagged.flagBox = Rect{303, 200, 330, 260};
  CStemRecord open = MakeStem(340, 150, 380, 1, {{144, false, false}});
  open.heads[0].box = Rect{302, 230, 324, 246};
  open.UpdateHeadBoxes();
  EXPECT_EQ(FlagOverlap(open, flagged, params), StemVerdict::kThisGoes);
  CStemRecord filled = MakeStem(340, 150, 380, 1, {{144, false, true}});
  filled.heads[0].box = Rect{302, 230, 324, 246};
  filled.UpdateHeadBoxes();
  EXPECT_EQ(FlagOverlap(filled, flagged, params), StemVerdict::kUndecided);
  EXPECT_EQ(filled.headCount, 1);
}

TEST_F(StemConflicts, AnAccidentalThroughAStemCutsIt) {
  // The right stem's sharp reaches over the left stem's lower part.
  CStemRecord left = MakeStem(300, 150, 420, 0, {{130, true}});
  CStemRecord right = MakeStem(340, 150, 430, 0, {{129, true}});
  right.heads[0].accidental = 1;
  right.heads[0].accidentalBox = Rect{295, 330, 312, 440};
  EXPECT_EQ(CutByAccidentals(left, right, params), StemVerdict::kThisGoes);
  // A longer stem keeps what lies above the accidental.
  CStemRecord tall = MakeStem(300, 100, 420, 1, {{150, false}});
  tall.heads[0].box = Rect{303, 100, 325, 116};
  tall.UpdateHeadBoxes();
  EXPECT_EQ(CutByAccidentals(right, tall, params), StemVerdict::kUndecided);
  EXPECT_EQ(tall.stemRect.bottom, 330);
  EXPECT_EQ(tall.headCount, 1);
  // Stems that overlap across are no case for this test.
  CStemRecord same = MakeStem(301, 150, 420, 0, {{130, true}});
  EXPECT_EQ(CutByAccidentals(same, left, params), StemVerdict::kUndecided);
}

TEST_F(StemConflicts, HeadsOnANeighbouringStaffTakeItsPositionsButTheFarHeadStays) {
  // The staff above spans y 100 .. 180 (its top line at 100 everywhere).
  StaveEntry above{};
  above.sampleCount = 2;
  above.left = 0;
  above.right = 2000;
  for (int s = 0; s < 2; ++s) {
    above.sample[s].x = 2000 * s;
    for (int i = 0; i < 5; ++i) above.sample[s].y[i] = 100 + 20 * i;
  }
  CStaveParams other;
  other.SetUp(&above, nullptr, 20, 22);
  // Three heads of a stem of the staff below, all lying on the staff above.
  const CStemRecord s = MakeStem(300, 120, 420, 0, {{154, false}, {152, true}, {150, true}});
  CStemRecord none;
  const struct Case {
    int mode;
    int shift;
    int positions[3];  // by slot
  } cases[] = {
      // Read on the staff above (bottom line at y 180, t = 10): y 140 gives (5 + 40) / 10 + 128.
      {1, -1, {132, 130, 150}},  // the lowest head stays
      {0, 1, {154, 130, 128}},   // the highest head stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CStemRecord t = s;
    t.moved = 1;
    TakePositionsFrom(t, none, other, c.mode);
    EXPECT_EQ(t.moved, 0);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(t.heads[k].position, c.positions[k]) << k;
      EXPECT_EQ(t.heads[k].shift, t.heads[k].position == s.heads[k].position ? 0 : c.shift) << k;
    }
  }
}

}  // namespace
}  // namespace vuvoze::test
