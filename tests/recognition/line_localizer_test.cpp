// The line-symbol localiser's own geometry: candidates' legs and arc boxes, the free band
// between staves, the staff a candidate belongs to, bracket hooks and the area of their
// number, and what reaches the score through the line-symbol inserter.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recog_test_util.h"
#include "recognition/classifiers/line_localizer.h"
#include "recognition/classifiers/line_symbol_inserter.h"
#include "recognition/geometry/loc_exc.h"
#include "store/chord_editing.h"
#include "store/chord_insertion.h"
#include "store/editor_bridge_fake.h"
#include "store/staff_builder.h"
#include "store/store_context.h"
#include "store/store_fixture.h"

namespace vuvoze::test {
namespace {

std::vector<int> Edges(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Level staves of the given top lines, lines 10 apart, from x 0 to 1000, each with its stave
// parameters; the localiser works on them.
class Staves : public IStaveParamsSource {
 public:
  explicit Staves(std::vector<int> tops, const CRecogPage* page = nullptr) {
    table = std::make_unique<StavesTable>();
    table->staffCount = int(tops.size());
    params.resize(tops.size());
    for (size_t s = 0; s < tops.size(); ++s) {
      StaveEntry& e = table->entries[s];
      e.spacing = 10;
      e.level = 40;
      e.left = 0;
      e.right = 1000;
      e.sampleCount = 3;
      for (int k = 0; k < 3; ++k) {
        e.sample[k].x = 500 * k;
        for (int l = 0; l < 5; ++l) e.sample[k].y[l] = tops[s] + 10 * l;
      }
      CStaveParams& p = params[s];
      p.valid = 1;
      p.entry = &e;
      p.page = page;
      p.referenceHeight = 40;
      p.openHeadWidth = {12, 1, 12};
      p.beamThickness = {6, 1, 6};
      p.slope = 0;
    }
  }
  const CStaveParams& GetStaveParams(int n) override {
    if (n < 0 || n >= int(params.size())) throw CLocExc_BadNumStave(n);
    return params[size_t(n)];
  }
  void Attach(CLineLocalizer& loc, int staff) {
    loc.StartPage(table.get(), this);
    loc.SelectStaff(staff);
  }

  std::unique_ptr<StavesTable> table;
  std::vector<CStaveParams> params;
};

TEST(LineLocalizer, IntPowRaisesByRepeatedSquaringAndDividesForNegativeExponents) {
  const struct {
    int base, exponent, power;
  } cases[] = {{2, 10, 1024},
               {2, -1, 0},
               {-1, -3, -1},
               {1, -7, 1},
               {3, 0, 1},
               {-2, 3, -8},
               {10, 9, 1000000000},
               // A zero power is not divided by.
               {0, -2, 0},
               {0, 0, 1}};
  for (const auto& c : cases) EXPECT_EQ(IntPow(c.base, c.exponent), c.power) << c.base << "^" << c.exponent;
}

TEST(LineLocalizer, LegsAreStraightLinesFromTheirSecondPoint) {
  CCurveTrace t;
  const struct {
    int leg[4];
    int x, y;
  } cases[] = {
      {{100, 200, 300, 180}, 200, 190},  // falling to the right
      {{100, 200, 300, 180}, 300, 180},  // at the second point
      {{100, 200, 300, 180}, 400, 170},  // beyond it
      {{0, 0, 3, 1}, 1, 1},              // truncated toward zero: 1 + trunc(-2/3)
      {{50, 10, 50, 90}, 999, 90},       // vertical: the second y whatever x is
  };
  for (const auto& c : cases) {
    std::copy(std::begin(c.leg), std::end(c.leg), t.legA);
    std::copy(std::begin(c.leg), std::end(c.leg), t.legB);
    EXPECT_EQ(t.LegAYAt(c.x), c.y);
    EXPECT_EQ(t.LegBYAt(c.x), c.y);
  }
}

TEST(LineLocalizer, TheArcBoxReachesFromTheEndsToTheArc) {
  CCurveTrace t;
  t.rect = {100, 50, 300, 80};
  const int ends[4] = {95, 70, 305, 66};
  std::copy(std::begin(ends), std::end(ends), t.ends);
  t.below = 1;
  EXPECT_TRUE(t.UpdateArcBox());
  EXPECT_EQ(Edges(t.arcBox), (std::vector<int>{95, 66, 305, 80}));
  t.below = 0;
  t.UpdateArcBox();
  EXPECT_EQ(Edges(t.arcBox), (std::vector<int>{95, 50, 305, 70}));
  CCurveTrace copy = t;
  EXPECT_TRUE(copy.IsSameAs(t));
  copy.kind = kSymbolSlur;
  EXPECT_FALSE(copy.IsSameAs(t));
}

TEST(LineLocalizer, TheFreeBandReachesToTheNeighbourStaffOrThePageEdge) {
  TestPage page = DrawnPage(1000, 600, [](int, int) { return false; });
  ASSERT_TRUE(BuildRunsOnly(page));
  Staves staves({100, 300}, &Geo());
  CLineLocalizer loc;
  // The margin is a tenth of the spacing: 1 pixel.
  const struct {
    const char* name;
    int staff, y, top, bottom;
  } cases[] = {
      {"above the first staff", 0, 50, 0, 99},     {"inside the first staff: above it", 0, 120, 0, 99},
      {"below the first staff", 0, 160, 141, 300}, {"above the second staff", 1, 250, 140, 299},
      {"below the last staff", 1, 400, 341, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    staves.Attach(loc, c.staff);
    int top = -1, bottom = -1;
    loc.GetFreeBand(500, c.y, &top, &bottom);
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(bottom, c.bottom);
  }
}

TEST(LineLocalizer, ACandidateBelongsToTheStaffNearerToItInTheGap) {
  Staves staves({100, 300});
  CLineLocalizer loc;
  // Staff 0's lines 100..140, staff 1's 300..340; margin 1.
  const struct {
    const char* name;
    int staff;
    Rect rect;
    bool none;
    int assigned;
  } cases[] = {
      {"in the gap near staff 0", 0, {400, 150, 500, 170}, false, 0},
      {"in the gap near staff 1", 0, {400, 260, 500, 290}, false, 1},
      {"reaching into staff 1", 0, {400, 260, 500, 310}, true, -1},
      {"wholly inside staff 0's lines", 0, {400, 105, 500, 135}, true, -1},
      {"above the first staff", 0, {400, 60, 500, 90}, false, 0},
      {"touching the first staff's top", 0, {400, 60, 500, 99}, true, -1},
      {"below the last staff", 1, {400, 360, 500, 380}, false, 1},
      {"above staff 1 near staff 0", 1, {400, 145, 500, 160}, false, 0},
      {"above staff 1 near it", 1, {400, 270, 500, 290}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    staves.Attach(loc, c.staff);
    CCurveTrace t;
    t.rect = c.rect;
    t.staff = -1;
    EXPECT_EQ(t.AssignStaff(loc, c.staff, 2), c.none);
    if (!c.none) {
      EXPECT_EQ(t.staff, c.assigned);
    }
  }
  staves.Attach(loc, 0);
  EXPECT_THROW(loc.StaveParamsOf(2), CLocExc_BadNumStave);
}

TEST(LineLocalizer, BracketHooksWidenTheBracketAndPlaceItsNumber) {
  CLineCandidate b;
  b.SetLeftEnd(100, 50, 110, 60);
  EXPECT_EQ(Edges(b.rect), (std::vector<int>{100, 50, 110, 60})) << "the first hook is the rectangle";
  // One hook: the number's area is `width` wide beside it, over the bracket's band extended by
  // its own height above it (side <= 0) or below it; no area without a width.
  EXPECT_EQ(Edges(b.GetInnerArea(30)), (std::vector<int>{111, 40, 141, 60}));
  EXPECT_TRUE(b.GetInnerArea(0).IsEmpty());
  b.SetRightEnd(200, 48, 210, 58);
  EXPECT_EQ(Edges(b.rect), (std::vector<int>{100, 48, 210, 60}));
  EXPECT_EQ(Edges(b.GetInnerArea(0)), (std::vector<int>{111, 36, 200, 60}));
  b.side = 1;
  EXPECT_EQ(Edges(b.GetInnerArea(0)), (std::vector<int>{111, 48, 200, 72}));

  CLineCandidate right;
  right.SetRightEnd(200, 48, 210, 58);
  EXPECT_EQ(Edges(right.GetInnerArea(30)), (std::vector<int>{170, 38, 200, 58}));

  const struct { int n, count, staff; } staves[] = {{3, 5, 3}, {7, 5, 4}, {-2, 5, 0}, {3, 0, 0}};
  for (const auto& s : staves) {
    b.SetStaff(s.n, s.count);
    EXPECT_EQ(b.staff, s.staff) << s.n << " of " << s.count;
  }
}

TEST(LineLocalizer, MeanColumnRunCapsEachRunAtTheBeamThickness) {
  // Columns 10..19 hold a run 4 high through row 50, columns 20..24 one 20 high.
  TestPage page = DrawnPage(200, 200, [](int x, int y) {
    return (x >= 10 && x < 20 && y >= 48 && y < 52) || (x >= 20 && x < 25 && y >= 40 && y < 60);
  });
  ASSERT_TRUE(BuildRunsOnly(page));
  CStaveParams params;
  params.page = &Geo();
  params.beamThickness = {6, 1, 6};
  EXPECT_DOUBLE_EQ(MeanColumnRun(10, 50, 20, params), 4.0);
  EXPECT_DOUBLE_EQ(MeanColumnRun(10, 50, 25, params), (10 * 4 + 5 * 6) / 15.0);
  EXPECT_DOUBLE_EQ(MeanColumnRun(0, 50, 40, params), (10 * 4 + 5 * 6) / 15.0) << "white columns do not count";
  EXPECT_DOUBLE_EQ(MeanColumnRun(30, 50, 40, params), 0.0);
  EXPECT_DOUBLE_EQ(MeanColumnRun(20, 50, 20, params), 0.0);
}

// Records what reaches the inserter.
class RecordingInserter : public ILineSymbolInserter {
 public:
  RecordingInserter() : m_previous(SetLineSymbolInserter(this)) {}
  ~RecordingInserter() override { SetLineSymbolInserter(m_previous); }
  int InsertHairpin(ScoreHeader*, int row, int kind, const Rect& rect, CStoreContext*) override {
    calls.push_back("hairpin " + std::to_string(kind) + " " + Text(rect) + " staff " + Staff(row));
    return 1;
  }
  int InsertTieOrSlur(ScoreHeader*, const TieSlurRequest& r) override {
    calls.push_back("curve " + std::to_string(*r.kind) + " orientation " + std::to_string(r.orientation) + " staff " +
                    std::to_string(r.staff));
    *r.kind = kSymbolSlur;
    return answer;
  }
  int InsertTuplet(ScoreHeader*, int row, int symbol, const Rect& rect, CStoreContext*) override {
    calls.push_back("tuplet " + std::to_string(symbol) + " " + Text(rect) + " staff " + Staff(row));
    return 1;
  }
  std::string Staff(int row) const { return std::to_string(GetStaffIndex(header, row)); }
  static std::string Text(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  }

  std::vector<std::string> calls;
  ScoreHeader* header = nullptr;
  int answer = 77;

 private:
  ILineSymbolInserter* m_previous;
};

TEST(LineLocalizer, AcceptedCandidatesReachTheScoreThroughTheInserter) {
  TestScore score(ScoreShape{1, 1, 1, 2});
  ASSERT_TRUE(score.ok());
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  Staves staves({100, 300});
  CLineLocalizer loc;
  staves.Attach(loc, 1);
  RecordingInserter inserter;
  inserter.header = h;

  // Hairpins: the staff's middle line is 120 (top 100 + half of 40); one centred below it is
  // passed upside down.
  auto hairpin = [&](int kind, Rect r, int staff) {
    auto t = std::make_unique<CCurveTrace>();
    t->kind = kind;
    t->rect = r;
    t->staff = staff;
    return t;
  };
  loc.curves.push_back(hairpin(kSymbolCrescendo, {400, 60, 500, 80}, 0));
  loc.curves.push_back(hairpin(kSymbolDecrescendo, {400, 150, 500, 170}, 0));
  auto tie = hairpin(kSymbolTie, {600, 150, 700, 160}, 1);
  tie->below = 1;
  loc.curves.push_back(std::move(tie));
  // Brackets: one hook only is not written; the number's side turns the rectangle, which is
  // widened toward the notes by half the reference height (20) and at least to the staff's
  // middle line (320 on staff 1), so that a stem ending short of the bracket is still met.
  auto bracket = [&](int side, bool both) {
    auto b = std::make_unique<CLineCandidate>();
    b->side = side;
    b->staff = 1;
    b->SetLeftEnd(200, 280, 210, 290);
    if (both) b->SetRightEnd(300, 280, 310, 290);
    return b;
  };
  loc.brackets.push_back(bracket(0, false));
  loc.brackets.push_back(bracket(0, true));
  loc.brackets.push_back(bracket(1, true));

  EXPECT_EQ(loc.EmitLineSymbols(h, kEditRow, 0), 0);
  const std::vector<std::string> expected = {
      "hairpin 16504 400,60,500,80 staff 0",  "hairpin 16505 400,170,500,150 staff 0",
      "curve 16414 orientation 2 staff 1",    "tuplet 16499 200,280,310,320 staff 1",
      "tuplet 16499 200,290,310,260 staff 1",
  };
  EXPECT_EQ(inserter.calls, expected);
  EXPECT_EQ(loc.curves[2]->insertedId, 77);
  EXPECT_EQ(loc.curves[2]->kind, kSymbolSlur) << "the insertion may turn a tie into a slur";

  // A refused tie is counted; so is every tie while no inserter is installed.
  inserter.answer = 0;
  EXPECT_EQ(loc.curves[2]->Emit(h, kEditRow, loc, 0), 0);
  SetLineSymbolInserter(nullptr);
  EXPECT_EQ(loc.EmitLineSymbols(h, kEditRow, 0), 1);
}

// The editor's tie insertion as recognition reaches it: the notes tied and the side; the first
// note is marked as starting a tie, as the editor marks it.
class TieRecorder : public RecordingEditorBridge {
 public:
  int InsertTie(CStoreContext&, int first, int second, int direction, int* ids) override {
    ties.push_back(std::to_string(first) + "-" + std::to_string(second) + " side " + std::to_string(direction));
    SetRecU8(GetRecordArea(header, kEditRow) + first, kNoteTiesOffset, 0x10);
    if (ids) ids[0] = ids[1] = ids[2] = 1;
    return 1;
  }
  std::vector<std::string> ties;
  ScoreHeader* header = nullptr;
};

TEST(LineLocalizer, TieMarksBetweenNotesOfOnePositionBecomeTies) {
  // Two one-note chords with a tie mark pair between them, the "tie-" after the second note.
  const struct {
    const char* name;
    int secondPosition;
    bool slurAround;
    int slurWidth;
    std::vector<std::string> ties;
  } cases[] = {
      {"equal positions", 130, false, 0, {"N1-N2 side -1"}},
      {"different positions", 132, false, 0, {}},
      {"under a slur much wider than the mark", 130, true, 400, {"N1-N2 side -1"}},
      {"under a slur hardly wider than the mark", 130, true, 36, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestScore score(ScoreShape{1, 1, 1, 1});
    ASSERT_TRUE(score.ok());
    ScoreHeader* h = score.header;
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    StaffBuilder b(h, kEditRow);
    auto chord = [&](int x, int position) {
      b.Column(x, 1);
      b.Stem(x, 4, kStemUp | 1 << 4);
      const int note = b.Append(SK_NOTE);
      SetRecU8(b.At(note), kNotePositionOffset, uint8_t(position));
      return note;
    };
    auto mark = [&](int kind, int x, int width) {
      const int at = b.Append(kind, x, width);
      SetRecU16(b.At(at), 16, 5);
      return at;
    };
    if (c.slurAround) b.Append(SK_SLUR, 90, c.slurWidth);
    const int n1 = chord(100, 130);
    mark(SK_TIE, 110, 30);
    const int n2 = chord(200, c.secondPosition);
    mark(SK_TIE_END, 140, 30);
    if (c.slurAround) b.Append(SK_SLUR_END, 400, 10);

    CStoreContext context(score.store, h);
    TieRecorder editor;
    context.SetEditor(&editor);
    editor.header = h;
    CLineLocalizer loc;
    loc.ResolveTies(h, kEditRow, &context);
    std::vector<std::string> expected;
    for (std::string t : c.ties) {
      t.replace(t.find("N1"), 2, std::to_string(n1));
      t.replace(t.find("N2"), 2, std::to_string(n2));
      expected.push_back(t);
    }
    EXPECT_EQ(editor.ties, expected);
  }
}

}  // namespace
}  // namespace vuvoze::test
