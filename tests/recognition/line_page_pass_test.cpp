// The page pass of the line-symbol localiser on drawn staves and lines: which runs the
// detectors are offered, in which staff's region and pass, what keeps a run from them (the
// staff lines, an arc already found, a clef), the options that bring in the bracket
// detectors, and the arcs dropped as duplicates. The detectors are scripted.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "recog_test_util.h"
#include "recognition/classifiers/line_localizer.h"
#include "recognition/classifiers/line_symbol_detectors.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/recog_page.h"

namespace vuvoze::test {
namespace {

struct HLine {
  int y, x0, x1;  // columns x0 .. x1 - 1 of row y
};

// Detectors that note every run they are offered: (detector, staff, first pass, y). The
// hairpin detectors are not told the pass (noted as false); the arc offer that follows them
// is.
struct Offer {
  char detector;  // 'e'nding, 't'uplet, 'c'rescendo, 'd'ecrescendo, 'i'n-staff arc, 'o'utside arc
  int staff;
  bool firstPass;
  int y;
  bool operator==(const Offer&) const = default;
};

class RecordingDetectors : public ILineSymbolDetectors {
 public:
  // Offered the runs of the localiser's page pass while it lives.
  explicit RecordingDetectors(CLineLocalizer& loc) : m_loc(loc) { loc.SetDetectors(this); }
  ~RecordingDetectors() override { m_loc.SetDetectors(nullptr); }

  bool FindEnding(CLineLocalizer& loc, const Rect& run) override { return Note('e', loc, run, true); }
  bool FindTupletBracket(CLineLocalizer& loc, const Rect& run) override { return Note('t', loc, run, true); }
  bool FindCrescendo(CLineLocalizer& loc, const Rect& run) override { return Note('c', loc, run, false); }
  bool FindDecrescendo(CLineLocalizer& loc, const Rect& run) override { return Note('d', loc, run, false); }
  bool FindArcInStaff(CLineLocalizer& loc, const Rect& run, bool firstPass) override {
    return Note('i', loc, run, firstPass);
  }
  bool FindArcOutsideStaff(CLineLocalizer& loc, const Rect& run, bool firstPass) override {
    Note('o', loc, run, firstPass);
    if (!take || !take(run, firstPass)) return false;
    // The arc found reaches over the rows of the band it was met on.
    auto c = std::make_unique<CCurveTrace>();
    c->rect = {run.left, run.top, run.right - 1, run.top + takenRows - 1};
    c->kind = kSymbolSlur;
    loc.curves.push_back(std::move(c));
    return true;
  }
  void FinishBrackets(CLineLocalizer&) override { ++finished; }

  std::vector<Offer> offers;
  // When it answers true for a run offered to the outside-arc detector, an arc is found there
  // whose core spans `takenRows` rows from the run's.
  std::function<bool(const Rect&, bool)> take;
  int takenRows = 1;
  int finished = 0;

 private:
  bool Note(char d, const CLineLocalizer& loc, const Rect& run, bool firstPass) {
    offers.push_back({d, loc.staffIndex, firstPass, run.top});
    return false;
  }
  CLineLocalizer& m_loc;
};

// Level staves (lines one pixel thick, 10 apart, H 40, W 12, beams 6) and the given lines on
// a drawn page, with the clefs the page has recognised.
class LinePage : public IStaveParamsSource {
 public:
  LinePage(std::vector<int> tops, std::vector<HLine> lines, int width = 600, int height = 500) {
    auto ink = [tops, lines](int x, int y) {
      for (int t : tops)
        for (int l = 0; l < 5; ++l)
          if (y == t + 10 * l) return true;
      for (const HLine& h : lines)
        if (y == h.y && x >= h.x0 && x < h.x1) return true;
      return false;
    };
    ok = BuildRunsOnly(DrawnPage(width, height, ink));
    table.staffCount = int(tops.size());
    params.resize(tops.size());
    for (size_t s = 0; s < tops.size(); ++s) {
      StaveEntry& e = table.entries[s];
      e.spacing = 10;
      e.level = 5;
      e.left = 0;
      e.right = width;
      e.sampleCount = 3;
      for (int k = 0; k < 3; ++k) {
        e.sample[k].x = k * width / 2;
        for (int l = 0; l < 5; ++l) e.sample[k].y[l] = tops[s] + 10 * l;
      }
      CStaveParams& p = params[s];
      p.valid = 1;
      p.entry = &e;
      p.page = &Geo();
      p.referenceHeight = 40;
      p.openHeadWidth = {12, 1, 12};
      p.beamThickness = {6, 1, 6};
    }
  }
  const CStaveParams& GetStaveParams(int n) override {
    if (n < 0 || n >= int(params.size())) throw CLocExc_BadNumStave(n);
    return params[size_t(n)];
  }
  bool OverlapsClef(const Rect& r) const override {
    for (const Rect& c : clefs)
      if (r.left <= c.right && c.left <= r.right && r.top <= c.bottom && c.top <= r.bottom) return true;
    return false;
  }
  void Locate(bool endings = false, bool triplets = false) { loc.LocatePage(&table, this, nullptr, endings, triplets); }

  bool ok = false;
  StavesTable table{};
  std::vector<CStaveParams> params;
  std::vector<Rect> clefs;
  CLineLocalizer loc;
};

// The arc offers of row y: (staff, first pass, in the staff) in the order made.
std::vector<std::tuple<int, bool, bool>> ArcOffersAt(const std::vector<Offer>& offers, int y) {
  std::vector<std::tuple<int, bool, bool>> out;
  for (const Offer& o : offers)
    if (o.y == y && (o.detector == 'i' || o.detector == 'o')) out.emplace_back(o.staff, o.firstPass, o.detector == 'i');
  return out;
}

// Staves at 100 and 300: staff 0 scans rows 20 (two heights above) to 219, staff 1 rows 220
// (halfway between the staves) to 419 (three heights below). The downward pass visits a
// region's top row, the upward pass does not.
TEST(LinePagePass, EachStaffOffersTheLongRunsOfItsRegionOffItsLines) {
  const struct Case {
    const char* name;
    HLine line;
    std::vector<std::tuple<int, bool, bool>> arcs;  // (staff, first pass, in the staff)
  } cases[] = {
      {"above the first region", {15, 100, 200}, {}},
      {"the first region's top row", {20, 420, 520}, {{0, true, false}}},
      {"no longer than a head", {60, 100, 112}, {}},
      {"between two lines", {125, 300, 400}, {{0, true, true}, {0, false, true}}},
      {"two rows under the bottom line", {142, 100, 200}, {}},
      {"three rows under it", {143, 300, 400}, {{0, true, false}, {0, false, false}}},
      {"the first region's last row", {219, 100, 200}, {{0, true, false}, {0, false, false}}},
      {"halfway: the second region's top row", {220, 300, 400}, {{1, true, false}}},
      {"the last region's last row", {419, 100, 200}, {{1, true, false}, {1, false, false}}},
      {"below it", {420, 300, 400}, {}},
  };
  std::vector<HLine> lines;
  for (const Case& c : cases) lines.push_back(c.line);
  LinePage page({100, 300}, lines);
  ASSERT_TRUE(page.ok);
  RecordingDetectors detectors(page.loc);
  page.Locate();
  for (const Case& c : cases) EXPECT_EQ(ArcOffersAt(detectors.offers, c.line.y), c.arcs) << c.name;
  for (const Offer& o : detectors.offers) EXPECT_NE(o.detector, 't') << "no bracket without the option";
  EXPECT_EQ(detectors.finished, 0);
}

// Each run examined is offered to the crescendo, the decrescendo and then an arc, in this
// order; the bracket detectors come first, on the first pass only: tuplet brackets only when
// asked for, endings always (their numbers are no words; they are written only when asked for).
TEST(LinePagePass, BracketsAreSoughtOnTheFirstPassWhenAskedFor) {
  const struct {
    bool endings, triplets;
    std::vector<char> firstPass, secondPass;
  } cases[] = {
      {false, false, {'e', 'c', 'd', 'o'}, {'c', 'd', 'o'}},
      {true, false, {'e', 'c', 'd', 'o'}, {'c', 'd', 'o'}},
      {false, true, {'e', 't', 'c', 'd', 'o'}, {'c', 'd', 'o'}},
      {true, true, {'e', 't', 'c', 'd', 'o'}, {'c', 'd', 'o'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "endings " << c.endings << ", triplets " << c.triplets);
    LinePage page({200}, {{300, 100, 250}});
    ASSERT_TRUE(page.ok);
    RecordingDetectors detectors(page.loc);
    page.Locate(c.endings, c.triplets);
    // The arc offer closes each run's sequence.
    std::vector<std::vector<char>> runs(1);
    std::vector<bool> passes;
    for (const Offer& o : detectors.offers) {
      runs.back().push_back(o.detector);
      if (o.detector == 'o') {
        passes.push_back(o.firstPass);
        runs.emplace_back();
      }
    }
    runs.pop_back();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(passes, (std::vector<bool>{true, false}));
    EXPECT_EQ(runs[0], c.firstPass);
    EXPECT_EQ(runs[1], c.secondPass);
    EXPECT_EQ(detectors.finished, c.triplets ? 1 : 0) << "brackets finished once, after every staff";
  }
}

// The rows of an arc already found are not offered again, on either pass; a run inside the
// staff that meets a clef is no arc (the hairpins still see it).
TEST(LinePagePass, AnArcFoundAndAClefKeepTheirRunsFromTheArcs) {
  const std::vector<HLine> band = {{280, 100, 250}, {281, 100, 250}, {282, 100, 250}};
  {
    LinePage page({200}, band);
    ASSERT_TRUE(page.ok);
    RecordingDetectors detectors(page.loc);
    page.Locate();
    int offered = 0;
    for (int y = 280; y <= 282; ++y) offered += int(ArcOffersAt(detectors.offers, y).size());
    EXPECT_EQ(offered, 6) << "every row of the band on both passes while nothing takes it";
  }
  {
    LinePage page({200}, band);
    RecordingDetectors detectors(page.loc);
    detectors.take = [](const Rect& run, bool firstPass) { return firstPass && run.top == 280; };
    detectors.takenRows = 3;
    page.Locate();
    EXPECT_EQ(ArcOffersAt(detectors.offers, 280), (std::vector<std::tuple<int, bool, bool>>{{0, true, false}}));
    EXPECT_TRUE(ArcOffersAt(detectors.offers, 281).empty());
    EXPECT_TRUE(ArcOffersAt(detectors.offers, 282).empty());
    ASSERT_EQ(page.loc.curves.size(), 1u) << "one candidate for the rows of one arc";
  }
  for (const bool clef : {false, true}) {
    LinePage page({200}, {{225, 300, 400}});
    if (clef) page.clefs.push_back({340, 190, 360, 250});
    RecordingDetectors detectors(page.loc);
    page.Locate();
    EXPECT_EQ(ArcOffersAt(detectors.offers, 225).size(), clef ? 0u : 2u) << "clef " << clef;
    int hairpins = 0;
    for (const Offer& o : detectors.offers) hairpins += o.y == 225 && o.detector == 'c';
    EXPECT_EQ(hairpins, 2);
  }
}

// Arcs of opposite bulge whose left or right ends lie nearer than 10 pixels are both dropped;
// a downward arc above the first staff goes with the upward arcs inside its span above it.
TEST(LinePagePass, DuplicateArcsAreDropped) {
  struct Arc {
    int kind;
    int below;
    Rect core;
    int ends[4];
  };
  const Arc up{kSymbolSlur, 0, {200, 150, 260, 153}, {100, 170, 360, 170}};
  const struct Case {
    const char* name;
    std::vector<Arc> arcs;
    std::vector<int> kept;  // indices of the arcs that stay
  } cases[] = {
      {"left ends 9.9 apart", {up, {kSymbolTie, 1, {200, 190, 260, 193}, {107, 177, 300, 175}}}, {}},
      {"left ends 10 apart", {up, {kSymbolTie, 1, {200, 190, 260, 193}, {106, 178, 300, 175}}}, {0, 1}},
      {"right ends near", {up, {kSymbolSlur, 1, {200, 190, 260, 193}, {20, 170, 355, 172}}}, {}},
      {"same bulge", {up, {kSymbolSlur, 0, {200, 190, 260, 193}, {100, 171, 360, 170}}}, {0, 1}},
      {"a hairpin stays", {up, {kSymbolCrescendo, 1, {200, 190, 260, 193}, {100, 171, 360, 170}}}, {0, 1}},
      {"the pair goes, the arc after it is still compared",
       {up,
        {kSymbolTie, 1, {200, 190, 260, 193}, {101, 171, 300, 175}},
        {kSymbolSlur, 0, {400, 150, 460, 153}, {380, 170, 480, 170}},
        {kSymbolTie, 1, {400, 190, 460, 193}, {381, 171, 470, 175}}},
       {}},
      {"downward above the first staff, with the upward arc it spans",
       {{kSymbolSlur, 1, {150, 60, 300, 62}, {120, 40, 330, 40}},
        {kSymbolSlur, 0, {200, 30, 260, 33}, {190, 50, 270, 50}},
        {kSymbolSlur, 0, {400, 30, 460, 33}, {390, 50, 470, 50}}},
       {2}},
      {"downward below the first staff's top line", {{kSymbolSlur, 1, {150, 110, 300, 112}, {120, 90, 330, 90}}}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinePage page({100}, {});
    page.loc.StartPage(&page.table, &page);
    for (const Arc& a : c.arcs) {
      auto t = std::make_unique<CCurveTrace>();
      t->kind = a.kind;
      t->below = a.below;
      t->rect = a.core;
      std::copy(std::begin(a.ends), std::end(a.ends), t->ends);
      page.loc.curves.push_back(std::move(t));
    }
    std::vector<const CCurveTrace*> before;
    for (const auto& t : page.loc.curves) before.push_back(t.get());
    EXPECT_EQ(page.loc.RemoveDuplicateCurves(), c.kept.size() != c.arcs.size());
    std::vector<int> kept;
    for (const auto& t : page.loc.curves)
      kept.push_back(int(std::find(before.begin(), before.end(), t.get()) - before.begin()));
    EXPECT_EQ(kept, c.kept);
  }
}

}  // namespace
}  // namespace vuvoze::test
