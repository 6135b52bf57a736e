// The beams of a page: a beam's stem references and the staves it may take, the list
// following the stem tables as they change, the building on drawn stems and beams, the erasing
// of the beams and their writing into the score.

#include "recognition/driver/beam_list.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "drawn_ink.h"
#include "recog_test_util.h"
#include "recognition/driver/chord_output.h"
#include "recognition/driver/note_stages.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/stem_ends.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/recog_mask.h"
#include "recognition/geometry/stave_params.h"
#include "store/store_fixture.h"

namespace vuvoze::test {
namespace {

std::vector<BeamStemRef> Refs(const BeamCandidate& b) {
  return std::vector<BeamStemRef>(b.stems, b.stems + b.stemCount);
}

BeamCandidate BeamOf(std::vector<BeamStemRef> refs, int below = 1, int above = 1) {
  BeamCandidate b;
  b.below = below;
  b.above = above;
  for (const BeamStemRef& r : refs) EXPECT_EQ(b.AddStemRef(r.stave, r.stem, r.end), 1);
  return b;
}

TEST(BeamCandidates, AStaffTakesStemsOfOtherStavesOnlyWithAStaffBelowIt) {
  struct Case {
    const char* what;
    int below, above;
    std::vector<int> held;  // staves of the stems held
    int offered;
    int added;
  } cases[] = {
      {"an inner staff of a system takes any staff", 1, 1, {2}, 3, 1},
      {"the lowest staff of a system: its own staff", 0, 1, {2, 2}, 2, 1},
      {"the lowest staff of a system: not the staff above", 0, 1, {2}, 1, 0},
      {"a lone staff: not another staff", 0, 0, {0}, 1, 0},
      {"the top staff of a system takes the staff below", 1, 0, {0}, 1, 1},
      {"three staves held: none below the lowest", 1, 0, {0, 1, 2}, 3, 0},
      {"three staves held: one between them", 1, 0, {0, 2, 1}, 1, 1},
      {"a staff outside the page's 64", 1, 1, {0}, 64, 0},
  };
  for (const Case& c : cases) {
    BeamCandidate b;
    b.below = c.below;
    b.above = c.above;
    for (size_t k = 0; k < c.held.size(); ++k) b.stems[b.stemCount++] = {c.held[k], int(k), 0};
    EXPECT_EQ(b.AddStemRef(c.offered, 40, 0), c.added) << c.what;
    EXPECT_EQ(b.stemCount, int(c.held.size()) + c.added) << c.what;
  }
}

TEST(BeamCandidates, AFullBeamRefusesTheThirtyThirdStemAndBadSlotsThrow) {
  BeamCandidate b;
  for (int k = 0; k < kMaxBeamStems; ++k) ASSERT_EQ(b.AddStemRef(0, k, 0), 1);
  EXPECT_EQ(b.AddStemRef(0, 40, 0), 0);
  EXPECT_EQ(b.stemCount, kMaxBeamStems);
  // The slot errors are index errors, which no stage's handler catches.
  EXPECT_THROW(b.GetStemRef(kMaxBeamStems), CLocExc_BadNumStem);
  EXPECT_THROW(b.SetStemRef(-1, 0, 0, 0), CLocExc_BadNumStem);
  BeamCandidate empty;
  EXPECT_THROW(empty.RemoveStemRef(0), CLocExc_BadNumStem);
  EXPECT_THROW(empty.GetMajority(nullptr), CLocExc_NoStemsInBeam);
}

TEST(BeamCandidates, ReferencesAreFoundRemovedSortedAndTaken) {
  BeamCandidate b = BeamOf({{1, 3, 0}, {0, 2, 1}, {1, 7, 0}, {0, 9, 0}});
  int slot = -1;
  EXPECT_TRUE(b.FindStemRef(1, 7, 0, &slot));
  EXPECT_EQ(slot, 2);
  EXPECT_FALSE(b.FindStemRef(1, 7, 1, &slot)) << "the end must match too";
  EXPECT_EQ(slot, 4);
  b.SortStemRefs();
  EXPECT_EQ(Refs(b), (std::vector<BeamStemRef>{{0, 9, 0}, {0, 2, 1}, {1, 7, 0}, {1, 3, 0}}));
  b.RemoveStemRef(1);
  EXPECT_EQ(Refs(b), (std::vector<BeamStemRef>{{0, 9, 0}, {1, 7, 0}, {1, 3, 0}}));
  EXPECT_EQ(b.stems[3], BeamStemRef{}) << "the freed slot is cleared";
  // Only stems not held at any end are taken, at the other beam's end.
  b.AddStemRefsOf(BeamOf({{1, 7, 1}, {2, 0, 1}}));
  EXPECT_EQ(Refs(b), (std::vector<BeamStemRef>{{0, 9, 0}, {1, 7, 0}, {1, 3, 0}, {2, 0, 1}}));
}

TEST(BeamCandidates, TheMajorityStaffAndEndAreThoseOfMostStems) {
  struct Case {
    std::vector<BeamStemRef> refs;
    int stave, end;
  } cases[] = {
      {{{0, 1, 0}, {0, 2, 0}, {1, 1, 1}}, 0, 0},
      {{{1, 1, 1}, {0, 1, 0}, {0, 2, 1}}, 0, 1},
      {{{1, 1, 0}, {0, 2, 1}}, 1, 1},  // equal counts: the first staff, the bottom end
      {{{2, 1, 0}, {3, 1, 0}, {3, 2, 0}}, 3, 0},
  };
  for (const Case& c : cases) {
    int stave = -1;
    EXPECT_EQ(BeamOf(c.refs).GetMajority(&stave), c.end);
    EXPECT_EQ(stave, c.stave);
  }
}

// A page recognizer whose staves hold the given numbers of stems (at x = 1000 - 10 i, so that
// the tables stay ordered right to left).
void FillStaves(CPageRecognizer& page, std::vector<int> stems) {
  for (size_t s = 0; s < stems.size(); ++s) {
    CStaveRecord& stave = page.GetStave(int(s));
    for (int i = 0; i < stems[s]; ++i) {
      CStemRecord& stem = stave.AddStem();
      stem.stemRect = {1000 - 10 * i, 100, 1003 - 10 * i, 200};
    }
  }
}

TEST(BeamLists, ReferencesFollowTheStemTablesAsTheyChange) {
  struct Case {
    const char* what;
    std::function<void(CPageRecognizer&)> change;
    std::vector<std::vector<BeamStemRef>> after;
  } cases[] = {
      {"a stem removed: later stems of its staff move down, the removed one goes",
       [](CPageRecognizer& p) { p.GetStave(0).RemoveStem(5); },
       {{{0, 4, 0}, {0, 5, 0}, {1, 6, 0}}, {{0, 8, 1}}, {{0, 6, 1}}}},
      {"a beam's only stem removed: the beam goes",
       [](CPageRecognizer& p) { p.GetStave(0).RemoveStem(9); },
       {{{0, 4, 0}, {0, 5, 0}, {0, 6, 0}, {1, 6, 0}}, {{0, 7, 1}, {0, 5, 1}}}},
      {"a stem inserted: the stems at and after it move up",
       [](CPageRecognizer& p) { p.GetStave(0).InsertStem(5, CStemRecord{}); },
       {{{0, 4, 0}, {0, 6, 0}, {0, 7, 0}, {1, 6, 0}}, {{0, 10, 1}}, {{0, 8, 1}, {0, 6, 1}}}},
      {"a stem split: only its bottom end goes with the lower part",
       [](CPageRecognizer& p) { p.GetStave(0).InsertStemAfter(5, CStemRecord{}); },
       {{{0, 4, 0}, {0, 5, 0}, {0, 7, 0}, {1, 6, 0}}, {{0, 10, 1}}, {{0, 8, 1}, {0, 6, 1}}}},
      {"a stem sorted into its place",
       [](CPageRecognizer& p) {
         CStemRecord s;
         s.stemRect = {975, 100, 978, 200};  // between stems 2 and 3
         p.GetStave(1).InsertStemSorted(s);
       },
       {{{0, 4, 0}, {0, 5, 0}, {0, 6, 0}, {1, 7, 0}}, {{0, 9, 1}}, {{0, 7, 1}, {0, 5, 1}}}},
  };
  for (const Case& c : cases) {
    CPageRecognizer page;
    FillStaves(page, {12, 12});
    page.m_Beams.AppendBeam(BeamOf({{0, 4, 0}, {0, 5, 0}, {0, 6, 0}, {1, 6, 0}}));
    page.m_Beams.AppendBeam(BeamOf({{0, 9, 1}}));
    page.m_Beams.AppendBeam(BeamOf({{0, 7, 1}, {0, 5, 1}}));
    c.change(page);
    std::vector<std::vector<BeamStemRef>> got;
    for (const BeamCandidate& b : page.m_Beams.Beams()) got.push_back(Refs(b));
    EXPECT_EQ(got, c.after) << c.what;
  }
}

TEST(BeamLists, QueriesOfABeamOutsideTheListAnswerMinusOne) {
  CPageRecognizer page;
  FillStaves(page, {3});
  BeamCandidate b = BeamOf({{0, 1, 1}, {0, 0, 1}});
  b.line.x0 = 10;
  b.line.y0 = 20;
  b.line.x1 = 90;
  b.line.y1 = 30;
  page.m_Beams.AppendBeam(b);
  Point p{-5, -5};
  int end = -1;
  for (int i : {-1, 1}) {
    EXPECT_EQ(page.m_Beams.GetBeamStemCount(i), -1);
    EXPECT_EQ(page.m_Beams.GetMajority(i, &end), -1);
    EXPECT_EQ(page.m_Beams.GetBeamLeftEnd(i, &p), -1);
    EXPECT_EQ(page.m_Beams.GetBeamRightEnd(i, &p), -1);
    EXPECT_EQ(std::make_pair(p.x, p.y), std::make_pair(-5, -5)) << "nothing written";
  }
  EXPECT_EQ(page.m_Beams.GetBeamStemCount(0), 2);
  EXPECT_EQ(page.m_Beams.GetMajority(0, &end), 0);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(page.m_Beams.GetBeamLeftEnd(0, &p), 0);
  EXPECT_EQ(std::make_pair(p.x, p.y), std::make_pair(10, 20));
  EXPECT_EQ(page.m_Beams.GetBeamRightEnd(0, &p), 0);
  EXPECT_EQ(std::make_pair(p.x, p.y), std::make_pair(90, 30));
  page.ClearFindings();
  EXPECT_EQ(page.m_Beams.GetBeamCount(), 0);
}

// ---- building on drawn stems -------------------------------------------------------------

constexpr int kPageW = 800, kPageH = 400;
// A staff of line spacing 20 (height 80) from row 160 to 240, beams 10 thick.
constexpr int kStaffTop = 160, kSpacing = 20, kH = 80, kBeamT = 10;

struct DrawnStem {
  int x;  // left column; stems are 3 wide
  int top, bottom;
  bool segments = true;  // false: its segments are forgotten (a stem found without them)
};

struct Drawn {
  std::vector<DrawnStem> stems;           // left to right
  std::vector<std::array<int, 4>> bands;  // x0, y0, x1, y1 of a beam kBeamT thick
};

class BeamBuilding : public ::testing::Test {
 protected:
  // Draws the stems and beams, puts the stems into staff 0 (right to left, as stem tables
  // keep them) with their ends analysed, and builds the beams.
  void Build(const Drawn& d, int staves = 1) {
    Ink ink;
    for (const DrawnStem& s : d.stems) ink.Box(s.x, s.top, s.x + 3, s.bottom);
    for (const auto& b : d.bands) ink.Band(b[0], b[1], b[2], double(b[3] - b[1]) / (b[2] - b[0]), kBeamT);
    ASSERT_TRUE(DrawInk(kPageW, kPageH, ink));
    for (int s = 0; s < staves; ++s) {
      entry[s].level = 20;
      entry[s].spacing = kSpacing;
      CStaveParams& p = page.GetStave(s).params;
      p.page = &Geo();
      p.entry = &entry[s];
      p.valid = 1;
      p.referenceHeight = kH;
      p.filledHeadWidth = {24, 1, 24};
      p.openHeadWidth = {24, 1, 24};
      p.beamThickness = {kBeamT, 1, kBeamT};
    }
    CStaveRecord& stave = page.GetStave(0);
    for (auto it = d.stems.rbegin(); it != d.stems.rend(); ++it) {
      CStemRecord& stem = stave.AddStem();
      stem.stemRect = stem.bounds = Rect{it->x, it->top, it->x + 3, it->bottom};
      AnalyseEnds(stem, stave.params);
      if (!it->segments) stem.segments[0].found = stem.segments[1].found = 0;
    }
    page.m_Beams.Sort();
  }
  // The stems (left = 0) each beam holds, with their ends.
  std::vector<std::vector<std::pair<int, int>>> Held() {
    std::vector<std::vector<std::pair<int, int>>> out;
    const int n = page.GetStave(0).stemCount;
    for (const BeamCandidate& b : page.m_Beams.Beams()) {
      std::vector<std::pair<int, int>> refs;
      for (int k = 0; k < b.stemCount; ++k) refs.emplace_back(n - 1 - b.stems[k].stem, b.stems[k].end);
      out.push_back(refs);
    }
    return out;
  }
  CPageRecognizer page;
  StaveEntry entry[2]{};
};

TEST_F(BeamBuilding, SegmentsOfNeighbouringStemsMakeOneBeamThatEveryStemTakes) {
  using Beams = std::vector<std::vector<std::pair<int, int>>>;
  struct Case {
    const char* what;
    Drawn drawn;
    Beams held;
  } cases[] = {
      {"no beam", {{{100, 150, 250}, {200, 150, 250}}, {}}, {}},
      {"three stems up under a level beam",
       {{{100, 100, 240}, {200, 100, 240}, {300, 100, 240}}, {{100, 100, 303, 100}}},
       {{{0, 0}, {1, 0}, {2, 0}}}},
      {"two stems down over a rising beam",
       {{{100, 170, 300}, {250, 170, 280}}, {{100, 290, 253, 270}}},
       {{{0, 1}, {1, 1}}}},
      {"a stem without segments of its own that reaches the beam is attached",
       {{{100, 100, 240}, {200, 100, 240, false}, {300, 100, 240}}, {{100, 100, 303, 100}}},
       {{{0, 0}, {1, 0}, {2, 0}}}},
      {"two beams apart stay two",
       {{{100, 100, 240}, {200, 100, 240}, {400, 100, 240}, {500, 100, 240}},
        {{100, 100, 203, 100}, {400, 100, 503, 100}}},
       {{{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}}},
      {"a beam not longer than a third of the staff height is dropped",
       {{{100, 100, 240}, {120, 100, 240}}, {{100, 100, 123, 100}}},
       {}},
  };
  for (const Case& c : cases) {
    page.ClearFindings();
    Build(c.drawn);
    EXPECT_EQ(Held(), c.held) << c.what;
    // Every stem of a beam has taken it: its end carries lines toward its neighbours.
    for (const BeamCandidate& b : page.m_Beams.Beams())
      for (int k = 0; k < b.stemCount; ++k) {
        const StemBeamEnd& e = page.GetStave(0).stems[size_t(b.stems[k].stem)].ends[b.stems[k].end];
        EXPECT_GE(e.leftLines + e.rightLines, 1) << c.what << ", stem " << b.stems[k].stem;
      }
  }
}

TEST_F(BeamBuilding, TheBeamIsErasedBetweenItsStemsOnly) {
  const Drawn drawn{{{100, 100, 240}, {200, 100, 240}, {300, 100, 240}}, {{100, 100, 303, 100}}};
  Build(drawn);
  ASSERT_EQ(page.m_Beams.GetBeamCount(), 1);
  Ink ink;
  for (const DrawnStem& s : drawn.stems) ink.Box(s.x, s.top, s.x + 3, s.bottom);
  ink.Band(100, 100, 303, 0.0, kBeamT);
  TestPage drawnPage = DrawnPage(kPageW, kPageH, [&](int x, int y) { return ink(x, y); });
  RecognitionJob job{};
  CRecogMask mask;
  ASSERT_TRUE(mask.SetUp(&job, drawnPage.dib.data(), StavesTable{}, 3));
  mask.SetUnprotected(true);
  page.m_Beams.VisitRects(mask);
  auto black = [&](int x, int y) {
    const int stride = ((kPageW + 31) >> 3) & ~3;
    const uint8_t* row = drawnPage.pixels() + size_t(kPageH - 1 - y) * size_t(stride);
    return !(row[x >> 3] & (0x80 >> (x & 7)));
  };
  for (int y : {100, 105, 109}) {
    EXPECT_FALSE(black(150, y)) << "between the first two stems, row " << y;
    EXPECT_FALSE(black(250, y)) << "between the last two stems, row " << y;
  }
  EXPECT_TRUE(black(101, 150)) << "the stems stay";
  EXPECT_TRUE(black(201, 105)) << "the stems stay where the beam crosses them";
  // An empty list erases nothing and writes nothing.
  page.m_Beams.RemoveAll();
  page.m_Beams.VisitRects(mask);
  CStoreContext none(nullptr, nullptr);
  EXPECT_EQ(page.m_Beams.EmitAll(none, 0), 0);
}

// ---- writing into the score ----------------------------------------------------------------

// Records what the beam list asks the note stages to write.
struct RecordingStages : INoteStages {
  struct Call {
    const CStemRecord* stem;
    int shift, group, majorityEnd, end;
  };
  int EmitBeamedChord(CStemRecord& stem, ScoreHeader*, int, const CStaveParams&, int shift,
                      const ChordBeamLink& link) override {
    calls.push_back({&stem, shift, link.beamIndex, link.majorityEnd, link.end});
    stem.emitted = 1;
    return 1;
  }
  std::vector<Call> calls;
};

TEST(BeamEmission, EveryBeamOnTheScoresStavesIsWrittenAndOnlyBeamsOffThemAreSkipped) {
  // The score's page has two staves; the recognizer has records of three.
  TestScore score{ScoreShape{1, 1, 1, 2, 40}};
  ASSERT_TRUE(score.ok());
  ASSERT_TRUE(EnterStaff(score.header, 0, 0, 0, 0, 0));
  RecordingStages stages;
  CPageRecognizer page({nullptr, &stages});
  FillStaves(page, {4, 4, 4});
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 4; ++i) page.GetStave(s).stems[size_t(i)].ends[0].rightLines = 1;
  // Stem 3 of staff 0 carries no beam lines at either end.
  page.GetStave(0).stems[3].ends[0].rightLines = 0;
  CBeamList& beams = page.m_Beams;
  beams.AppendBeam(BeamOf({{0, 0, 0}, {0, 1, 0}}));             // written as group 1 (0 is none)
  beams.AppendBeam(BeamOf({{2, 0, 0}, {2, 1, 0}}));             // staff 2 is not in the score
  beams.AppendBeam(BeamOf({{5, 0, 0}, {5, 1, 0}}));             // no record of staff 5
  beams.AppendBeam(BeamOf({{1, 1, 1}, {1, 0, 1}, {0, 2, 0}}));  // group 4 on staff 1
  beams.AppendBeam(BeamOf({{0, 3, 0}, {1, 3, 0}}));             // one beamed stem left: goes
  const int written = beams.EmitAll(score.Context(), 0);

  EXPECT_EQ(written, 2);
  ASSERT_EQ(stages.calls.size(), 5u);
  const CStaveRecord &s0 = page.GetStave(0), &s1 = page.GetStave(1);
  struct Want {
    const CStemRecord* stem;
    int shift, group, majorityEnd, end;
  } want[] = {
      {&s0.stems[0], 0, 1, 0, 0}, {&s0.stems[1], 0, 1, 0, 0},  {&s1.stems[1], 0, 4, 1, 1},
      {&s1.stems[0], 0, 4, 1, 1}, {&s0.stems[2], -1, 4, 1, 0},
  };
  for (size_t k = 0; k < stages.calls.size(); ++k) {
    const RecordingStages::Call& c = stages.calls[k];
    EXPECT_EQ(c.stem, want[k].stem) << k;
    EXPECT_EQ(c.shift, want[k].shift) << k;
    EXPECT_EQ(c.group, want[k].group) << k;
    EXPECT_EQ(c.majorityEnd, want[k].majorityEnd) << k;
    EXPECT_EQ(c.end, want[k].end) << k;
  }
  // The beam left with one beamed stem is gone and that stem forgot it; the others stay.
  EXPECT_EQ(beams.GetBeamCount(), 4);
  EXPECT_EQ(page.GetStave(1).stems[3].ends[0].rightLines, 0);
  EXPECT_EQ(page.GetStaveCount(), 3) << "no record made for a staff the page does not have";
}

}  // namespace
}  // namespace vuvoze::test
