// The tracers and shape tests of line symbols on drawn strokes, arcs and wedges: where a walk
// ends, which shapes pass for a hairpin, a tie's arc or the 3 of a tuplet, and that no test
// divides by a zero width or height.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "recog_test_util.h"
#include "recognition/classifiers/line_localizer.h"
#include "recognition/classifiers/line_symbol_classifiers.h"
#include "recognition/geometry/recog_page.h"

namespace vuvoze::test {
namespace {

using Ink = std::function<bool(int, int)>;

// A stroke `width` wide from row top to row bottom whose rows start at x0 on the bottom row and
// `shift` further right on each row above (negative: it leans up to the left).
Ink Stroke(int top, int bottom, int x0, int shift, int width) {
  return [=](int x, int y) {
    if (y < top || y > bottom) return false;
    const int s = x0 + shift * (bottom - y);
    return x >= s && x < s + width;
  };
}
Ink Box(int left, int top, int right, int bottom) {
  return [=](int x, int y) { return x >= left && x < right && y >= top && y < bottom; };
}
Ink Any(std::vector<Ink> parts) {
  return [parts](int x, int y) {
    for (const Ink& p : parts)
      if (p(x, y)) return true;
    return false;
  };
}
// A line three pixels thick (downward from its y) between two points.
Ink Line(int x1, int y1, int x2, int y2) {
  return [=](int x, int y) {
    if (x < std::min(x1, x2) || x > std::max(x1, x2) || x1 == x2) return false;
    const int yl = y1 + int(std::lround(double(y2 - y1) * (x - x1) / (x2 - x1)));
    return y >= yl && y < yl + 3;
  };
}

// Ink drawn as rows of text from (x, y): '#' black.
Ink Pixels(int x, int y, std::vector<const char*> rows) {
  return [=](int px, int py) {
    if (py < y || py >= y + int(rows.size()) || px < x) return false;
    const char* row = rows[size_t(py - y)];
    return px - x < int(std::strlen(row)) && row[px - x] == '#';
  };
}

// One staff with its lines from `staffTop` (spacing sp), W 12 and B `beam`, on a drawn page.
class Drawn : public IStaveParamsSource {
 public:
  Drawn(const Ink& ink, int staffTop = 300, int sp = 10, int beam = 6, int width = 600, int height = 500) {
    ok = BuildRunsOnly(DrawnPage(width, height, ink));
    table.staffCount = 1;
    StaveEntry& e = table.entries[0];
    e.spacing = sp;
    e.level = 4 * sp;
    e.left = 0;
    e.right = width;
    e.sampleCount = 3;
    for (int k = 0; k < 3; ++k) {
      e.sample[k].x = k * width / 2;
      for (int l = 0; l < 5; ++l) e.sample[k].y[l] = staffTop + sp * l;
    }
    params.valid = 1;
    params.entry = &e;
    params.page = &Geo();
    params.referenceHeight = 4 * sp;
    params.openHeadWidth = {12, 1, 12};
    params.beamThickness = {beam, 1, beam};
    loc.StartPage(&table, this);
    loc.SelectStaff(0);
  }
  const CStaveParams& GetStaveParams(int) override { return params; }
  bool InsideRecognizedArea(const Rect& r) const override {
    for (const Rect& a : areas)
      if (a.left <= r.left && a.top <= r.top && a.right >= r.right && a.bottom >= r.bottom) return true;
    return false;
  }

  double HeadShareCovered(const Rect& r) const override {
    double most = 0;
    for (const Rect& h : heads) {
      const int w = std::min(h.right, r.right) - std::max(h.left, r.left);
      const int t = std::min(h.bottom, r.bottom) - std::max(h.top, r.top);
      if (w > 0 && t > 0) most = std::max(most, double(w) * t / (double(h.Width()) * h.Height()));
    }
    return most;
  }

  // Areas of the page set apart (chord diagrams).
  std::vector<Rect> areas;
  // The boxes of the note heads the page read.
  std::vector<Rect> heads;
  bool ok = false;
  StavesTable table{};
  CStaveParams params;
  CLineLocalizer loc;
};

// The tuplet brackets a search of the staff's band (rows top to bottom) completes, both ends
// found.
std::vector<const CLineCandidate*> CompleteBrackets(Drawn& d, int top = 100, int bottom = 290) {
  d.loc.findTriplets = true;
  d.loc.ScanRegion(0, top, 600, bottom);
  d.loc.SelectStaff(0);
  d.loc.Detectors().FinishBrackets(d.loc);
  std::vector<const CLineCandidate*> complete;
  for (const auto& b : d.loc.brackets)
    if (!b->leftEnd.IsEmpty() && !b->rightEnd.IsEmpty()) complete.push_back(b.get());
  return complete;
}

using Tracer = bool (CLineLocalizer::*)(int, int, TracePoint&) const;

TEST(LineTracers, LegTracersFollowTheirEdgeToTheStrokesEnd) {
  const Ink upLeft = Stroke(100, 160, 300, -2, 3);   // rows start at 300 (row 160) .. 180 (row 100)
  const Ink upRight = Stroke(100, 160, 300, 2, 3);   // rows start at 300 (row 160) .. 420 (row 100)
  const Ink vertical = Stroke(100, 160, 300, 0, 3);  // a straight stroke never leaves its anchor
  const struct {
    const char* name;
    Ink ink;
    Tracer tracer;
    TracePoint start, end;
  } cases[] = {
      {"left edge up a stroke leaning left", upLeft, &CLineLocalizer::TraceLeftEdgeUp, {300, 160}, {180, 100}},
      {"right edge up a stroke leaning right", upRight, &CLineLocalizer::TraceRightEdgeUp, {302, 160}, {422, 100}},
      {"left edge down a stroke leaning left", upRight, &CLineLocalizer::TraceLeftEdgeDown, {420, 100}, {300, 160}},
      {"right edge down a stroke leaning right", upLeft, &CLineLocalizer::TraceRightEdgeDown, {182, 100}, {302, 160}},
      // B / 2 = 3 rows within a pixel of the anchor are allowed; the fourth ends the walk at
      // the anchor, the row where the stall began.
      {"a straight stroke stalls", vertical, &CLineLocalizer::TraceLeftEdgeUp, {300, 160}, {300, 160}},
      {"a straight stroke stalls going down", vertical, &CLineLocalizer::TraceRightEdgeDown, {302, 100}, {302, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn d(c.ink);
    ASSERT_TRUE(d.ok);
    TracePoint out{-7, -7};
    EXPECT_TRUE((d.loc.*c.tracer)(c.start.x, c.start.y, out));
    EXPECT_EQ(out.x, c.end.x);
    EXPECT_EQ(out.y, c.end.y);
  }
  Drawn d(upLeft);
  TracePoint out{-7, -7};
  EXPECT_FALSE(d.loc.TraceLeftEdgeUp(10, 10, out)) << "a white start";
  EXPECT_FALSE(d.loc.TraceArcRightEdgeUp(10, 10, out, true));
  EXPECT_EQ(out.x, -7);
  EXPECT_EQ(out.y, -7);
}

TEST(LineTracers, ARunTwiceAsWideAsTheOneBeforeIsACrossingObject) {
  // The strokes' runs are 3 wide; a one-row bar beyond their end is 6 (twice) or 7 wide. Only
  // the right-edge tracer upward takes twice as wide for a crossing; a bar only one row high
  // gives the bridge nothing to carry the walk through.
  const struct {
    const char* name;
    Ink ink;
    Tracer tracer;
    TracePoint start, end;
  } cases[] = {
      {"left up, 6 wide: walked on",
       Any({Stroke(100, 160, 300, -2, 3), Box(179, 99, 185, 100)}),
       &CLineLocalizer::TraceLeftEdgeUp,
       {300, 160},
       {179, 99}},
      {"left up, 7 wide: stops",
       Any({Stroke(100, 160, 300, -2, 3), Box(179, 99, 186, 100)}),
       &CLineLocalizer::TraceLeftEdgeUp,
       {300, 160},
       {180, 100}},
      {"right up, 6 wide: stops",
       Any({Stroke(100, 160, 300, 2, 3), Box(418, 99, 424, 100)}),
       &CLineLocalizer::TraceRightEdgeUp,
       {302, 160},
       {422, 100}},
      {"right up, 5 wide: walked on",
       Any({Stroke(100, 160, 300, 2, 3), Box(419, 99, 424, 100)}),
       &CLineLocalizer::TraceRightEdgeUp,
       {302, 160},
       {423, 99}},
      {"left down, 7 wide: stops",
       Any({Stroke(100, 160, 300, 2, 3), Box(299, 161, 306, 162)}),
       &CLineLocalizer::TraceLeftEdgeDown,
       {420, 100},
       {300, 160}},
      {"left down, 6 wide: walked on",
       Any({Stroke(100, 160, 300, 2, 3), Box(299, 161, 305, 162)}),
       &CLineLocalizer::TraceLeftEdgeDown,
       {420, 100},
       {299, 161}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn d(c.ink);
    ASSERT_TRUE(d.ok);
    TracePoint out{-7, -7};
    EXPECT_TRUE((d.loc.*c.tracer)(c.start.x, c.start.y, out));
    EXPECT_EQ(out.x, c.end.x);
    EXPECT_EQ(out.y, c.end.y);
  }
}

TEST(LineTracers, TheBridgeCarriesALegThroughACrossingObjectAlongItsDirection) {
  // A stroke leaning left crossed by a stem 10 wide: the walk stops where it runs into the
  // stem, and the bridge follows the stroke's slope through the stem and on to its end.
  Drawn d(Any({Stroke(60, 160, 300, -2, 3), Box(230, 40, 240, 200)}));
  ASSERT_TRUE(d.ok);
  TracePoint out{-7, -7};
  ASSERT_TRUE(d.loc.TraceLeftEdgeUp(300, 160, out));
  EXPECT_EQ(out.x, 100);
  EXPECT_EQ(out.y, 60);

  // A straight stroke of a heavy beam (no stall for 20 rows) running into a block straight
  // above its middle: the bridge has no direction to follow and the walk ends below the block.
  Drawn straight(Any({Stroke(100, 110, 300, 0, 3), Box(290, 80, 314, 100)}), 300, 10, 40);
  ASSERT_TRUE(straight.ok);
  ASSERT_TRUE(straight.loc.TraceLeftEdgeUp(300, 110, out));
  EXPECT_EQ(out.x, 300);
  EXPECT_EQ(out.y, 100);
}

// A slur's arch three pixels thick from (100, 150) over its crest at (200, 110) to (300, 150),
// with the columns `gapFrom` .. `gapTo` - 1 left white.
Ink Arch(int gapFrom = 0, int gapTo = 0) {
  return [=](int x, int y) {
    if (x < 100 || x > 300 || (x >= gapFrom && x < gapTo)) return false;
    const double u = (x - 200) / 100.0;
    const int yc = 150 - int(std::lround(40 * (1 - u * u)));
    return y >= yc && y < yc + 3;
  };
}

TEST(LineTracers, AnArcTracerClimbsToTheCrestAndEndsAtAWideGap) {
  {
    Drawn d(Arch());
    ASSERT_TRUE(d.ok);
    TracePoint out{-7, -7};
    // The arc flattens toward its crest (rows 110 to 112): the walk ends where its runs
    // widen, within two stroke widths below the crest.
    ASSERT_TRUE(d.loc.TraceArcLeftEdgeUp(110, 143, out, true));
    EXPECT_LE(out.y, 116) << "at the crest";
    EXPECT_LE(out.x, 200);
    EXPECT_GT(out.x, 150);
    TracePoint mirrored{-7, -7};
    ASSERT_TRUE(d.loc.TraceArcRightEdgeUp(290, 143, mirrored, true));
    EXPECT_LE(mirrored.y, 116);
    EXPECT_GE(mirrored.x, 200);
    EXPECT_LT(mirrored.x, 250);
  }
  {
    // Five white columns are more than the 3 pixels an arc may jump.
    Drawn d(Arch(150, 155));
    ASSERT_TRUE(d.ok);
    TracePoint out{-7, -7};
    ASSERT_TRUE(d.loc.TraceArcLeftEdgeUp(110, 143, out, true));
    EXPECT_LT(out.x, 150);
    EXPECT_GE(out.y, 120);
  }
  // A stroke rising to the right by 2 a row, stepping `extra` further right above row 130: the
  // arc tracer jumps a white gap of up to 3 pixels past its edge and ends at a wider one.
  const struct {
    int extra;
    TracePoint end;
  } steps[] = {{0, {420, 100}}, {1, {421, 100}}, {2, {360, 130}}};
  for (const auto& c : steps) {
    SCOPED_TRACE(c.extra);
    Drawn d([&](int x, int y) {
      if (y < 100 || y > 160) return false;
      const int s = 300 + 2 * (160 - y) + (y < 130 ? c.extra : 0);
      return x >= s && x < s + 3;
    });
    ASSERT_TRUE(d.ok);
    TracePoint out{-7, -7};
    ASSERT_TRUE(d.loc.TraceArcLeftEdgeUp(300, 160, out, true));
    EXPECT_EQ(out.x, c.end.x);
    EXPECT_EQ(out.y, c.end.y);
  }
}

// The branch of an arc bulging upward from its apex at (200, 285), a stroke three pixels thick
// falling a pixel every four columns, over a staff whose top line (three pixels about row 300)
// it meets near x = 260. A stroke merged with a line is hidden in it for some columns.
TEST(LineTracers, AnArcBranchComesOutOfTheStaffLineItCrosses) {
  const int sp = 20;
  auto lines = [](int from, int to) {
    return [=](int x, int y) {
      for (int l = 0; l < 5; ++l)
        if (x >= 0 && y >= from + sp * l && y < to + sp * l) return true;
      return false;
    };
  };
  const Ink staff = lines(299, 302);
  auto falling = [](int to, int floor, int every = 4, int thickness = 3) {
    return [=](int x, int y) {
      if (x < 200 || x >= to) return false;
      const int top = std::min(floor, 285 + (x - 200) / every);
      return y >= top && y < top + thickness;
    };
  };
  const struct {
    const char* name;
    Ink ink;
    int minX, maxX, minY, maxY;  // where the branch ends
  } cases[] = {
      {"crossing the line, it goes on below it", Any({staff, falling(300, 400)}), 295, 299, 305, 310},
      // Hidden in the line for over one and a half spacings (a slur's end was cut there).
      {"a thin stroke crossing at a shallow slope", Any({staff, falling(360, 400, 6, 2)}), 355, 359, 303, 312},
      // Before, it was taken for the line it passes (within a line's tolerance): the branch
      // ended at the first column beside the line.
      {"passing just above the line, it is no part of the line", Any({staff, falling(300, 295)}), 295, 299, 295, 295},
      // Heavy print: the lines five pixels thick, the stroke shows first within the band a line
      // may fill (0 rows past it), and was taken for a stroke on the line's near side.
      {"crossing a thickened line, it goes on below it", Any({lines(298, 303), falling(300, 400)}), 295, 299, 305, 310},
      {"a head on the far side of the line is not the stroke coming out",
       Any({staff, falling(266, 400), Box(270, 302, 296, 318)}), 240, 262, 290, 298},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn d(c.ink, 300, sp);
    ASSERT_TRUE(d.ok);
    const TracePoint end = FollowArcBranch(d.loc, {200, 285}, 1, false);
    EXPECT_GE(end.x, c.minX);
    EXPECT_LE(end.x, c.maxX);
    EXPECT_GE(end.y, c.minY);
    EXPECT_LE(end.y, c.maxY);
  }
}

// A hairpin of two legs three pixels thick from the tip at (tipX, 200) to (openX, 170) and
// (openX, 230), with its candidate: legA the upper leg of a decrescendo (open at the right),
// the lower one of a crescendo.
struct Hairpin {
  Ink ink;
  CCurveTrace trace;
};
Hairpin MakeHairpin(int tipX, int openX, int rectLeft, int rectRight) {
  Hairpin h;
  h.ink = Any({Line(tipX, 200, openX, 170), Line(tipX, 200, openX, 230)});
  h.trace.rect = {rectLeft, 170, rectRight, 233};
  const int upper[4] = {tipX, 200, openX, 170}, lower[4] = {tipX, 200, openX, 230};
  const bool decrescendo = openX > tipX;
  std::copy(std::begin(decrescendo ? upper : lower), std::end(decrescendo ? upper : lower), h.trace.legA);
  std::copy(std::begin(decrescendo ? lower : upper), std::end(decrescendo ? lower : upper), h.trace.legB);
  return h;
}

TEST(LineShapes, AHairpinsInteriorMustBeCleanAndItsLegsMeetAtTheTip) {
  const struct {
    const char* name;
    bool decrescendo;
    Ink extra;
    int rectLeft, rectRight;
    bool clean;
  } cases[] = {
      {"decrescendo", true, nullptr, 100, 300, true},
      {"decrescendo with a speck inside", true, Box(250, 199, 252, 201), 100, 300, true},
      {"decrescendo with a blob 20 wide inside", true, Box(190, 190, 210, 210), 100, 300, false},
      {"decrescendo whose legs meet far inside its box", true, nullptr, 20, 300, false},
      {"crescendo", false, nullptr, 100, 300, true},
      {"crescendo with a blob 20 wide inside", false, Box(190, 190, 210, 210), 100, 300, false},
      {"crescendo whose legs meet far inside its box", false, nullptr, 100, 420, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Hairpin h =
        c.decrescendo ? MakeHairpin(100, 300, c.rectLeft, c.rectRight) : MakeHairpin(300, 100, c.rectLeft, c.rectRight);
    Drawn d(c.extra ? Any({h.ink, c.extra}) : h.ink);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(c.decrescendo ? h.trace.TestWedgeFromRight(d.loc) : h.trace.TestWedgeFromLeft(d.loc), c.clean);
  }
}

TEST(LineShapes, StrokesFollowedDownwardEndAtTheirLastRowOrStallInABlob) {
  // Runs 3 wide moving 2 a row: an edge moves by 2, not within a fifth of W (2) of the last.
  Drawn d(Stroke(100, 160, 300, 2, 3));
  ASSERT_TRUE(d.ok);
  TracePoint point{420, 100};
  EXPECT_TRUE(d.loc.FollowStrokeLeftDown(point, {300, 100}));
  EXPECT_EQ(point.x, 300);
  EXPECT_EQ(point.y, 160);
  Drawn right(Stroke(100, 160, 300, -2, 3));
  ASSERT_TRUE(right.ok);
  // The right-edge walk starts from the run (end.x .. point.x), point.x its end.
  point = {183, 100};
  EXPECT_TRUE(right.loc.FollowStrokeRightDown(point, {180, 100}));
  EXPECT_EQ(point.x, 302);
  EXPECT_EQ(point.y, 160);
  // A straight stroke narrower than 2 t keeps both edges on its anchor: a blob, not a stroke.
  Drawn blob(Stroke(100, 160, 300, 0, 3));
  ASSERT_TRUE(blob.ok);
  point = {300, 100};
  EXPECT_FALSE(blob.loc.FollowStrokeLeftDown(point, {302, 100}));
}

TEST(LineShapes, CurveEdgesAndEndsTellATieFromHeadsAndLines) {
  // Tall runs along the edge of a short curve (shorter than 2 W): a head's runs are tall, an
  // arc's are not; a long curve is never refused for them.
  CCurveTrace shortCurve;
  shortCurve.rect = {100, 100, 120, 112};
  const int shortEnds[4] = {100, 112, 120, 112};
  std::copy(std::begin(shortEnds), std::end(shortEnds), shortCurve.ends);
  CCurveTrace longCurve = shortCurve;
  longCurve.rect = {100, 100, 300, 140};
  const int longEnds[4] = {100, 140, 300, 140};
  std::copy(std::begin(longEnds), std::end(longEnds), longCurve.ends);
  const struct {
    const char* name;
    Ink ink;
    const CCurveTrace* curve;
    bool tall;
  } tallCases[] = {
      {"a thin arc", Box(100, 100, 120, 103), &shortCurve, false},
      {"a head", Box(100, 100, 120, 112), &shortCurve, true},
      {"a head under a long curve", Box(100, 100, 120, 112), &longCurve, false},
  };
  for (const auto& c : tallCases) {
    SCOPED_TRACE(c.name);
    Drawn d(c.ink);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.loc.HasTallRunsAlongEdge(*c.curve), c.tall);
  }

  // Solid ends: a long flat box is a straight line; a short tie's end boxes are full only
  // where something solid stands at its ends.
  CCurveTrace line;
  line.rect = {150, 100, 350, 105};
  const int lineEnds[4] = {100, 105, 400, 105};
  std::copy(std::begin(lineEnds), std::end(lineEnds), line.ends);
  line.UpdateArcBox();
  CCurveTrace tie;
  tie.rect = {100, 100, 180, 120};
  const int tieEnds[4] = {90, 120, 190, 120};
  std::copy(std::begin(tieEnds), std::end(tieEnds), tie.ends);
  tie.UpdateArcBox();
  const struct {
    const char* name;
    Ink ink;
    const CCurveTrace* curve;
    bool solid;
  } solidCases[] = {
      {"a straight line", Box(100, 100, 400, 105), &line, true},
      {"a tie with open ends", Box(100, 100, 180, 103), &tie, false},
      {"a tie between two blocks", Any({Box(90, 100, 100, 120), Box(180, 100, 190, 120)}), &tie, true},
  };
  for (const auto& c : solidCases) {
    SCOPED_TRACE(c.name);
    Drawn d(c.ink);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.loc.HasSolidEnds(*c.curve), c.solid);
  }
}

// A candidate with its box, ends and arc side; the arc box follows.
CCurveTrace Curve(Rect rect, int lx, int ly, int rx, int ry, int below = 0) {
  CCurveTrace t;
  t.rect = rect;
  t.ends[0] = lx;
  t.ends[1] = ly;
  t.ends[2] = rx;
  t.ends[3] = ry;
  t.below = below;
  t.UpdateArcBox();
  return t;
}

TEST(LineShapes, TwoCurvesMergeWhenOneTakesUpTheOther) {
  const CCurveTrace base = Curve({100, 100, 200, 120}, 95, 118, 205, 118);
  const struct {
    const char* name;
    CCurveTrace self;
    bool merged;
    int otherLeft, otherRight;  // other's box afterwards
  } cases[] = {
      {"arc boxes apart", Curve({300, 100, 400, 120}, 295, 118, 405, 118), false, 100, 200},
      {"the same left end", Curve({110, 90, 190, 120}, 95, 118, 190, 117), true, 100, 200},
      {"its own end at its box", Curve({150, 100, 210, 120}, 150, 118, 215, 118), true, 100, 200},
      {"continuing to the right", Curve({210, 101, 260, 121}, 200, 119, 265, 118), true, 100, 260},
      {"continuing to the left", Curve({40, 101, 90, 121}, 35, 119, 98, 118), true, 40, 200},
      {"level apart", Curve({120, 112, 180, 140}, 115, 138, 185, 138), false, 100, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CCurveTrace other = base;
    EXPECT_EQ(c.self.MergeInto(other), c.merged);
    EXPECT_EQ(other.rect.left, c.otherLeft);
    EXPECT_EQ(other.rect.right, c.otherRight);
  }
  // Where the other's end lies at its box, this candidate replaces it.
  CCurveTrace other = Curve({100, 100, 200, 120}, 100, 118, 205, 118);
  const CCurveTrace self = Curve({150, 100, 260, 125}, 140, 118, 270, 118);
  EXPECT_TRUE(self.MergeInto(other));
  EXPECT_TRUE(other.IsSameAs(self));
  // Arcs on opposite sides overlapping by more than half: the larger one stays, whichever
  // is taken up by which.
  const CCurveTrace under = Curve({100, 100, 200, 120}, 95, 102, 205, 102, 1);
  const CCurveTrace small = Curve({120, 104, 180, 118}, 115, 116, 185, 116);
  CCurveTrace kept = under;
  EXPECT_TRUE(small.MergeInto(kept));
  EXPECT_TRUE(kept.IsSameAs(under));
  kept = small;
  EXPECT_TRUE(under.MergeInto(kept));
  EXPECT_TRUE(kept.IsSameAs(under)) << "replaced by the larger";
}

TEST(LineShapes, CurvesThatCannotBeTiesOrSlursAreRejected) {
  Drawn d([](int, int) { return false; });
  ASSERT_TRUE(d.ok);
  const std::vector<Rect> diagrams = {{500, 50, 560, 110}};
  const struct {
    const char* name;
    CCurveTrace curve;
    bool rejected;
  } cases[] = {
      // W 12, B 6: more than 120 long and at most 7 high is a line.
      {"a long flat line", Curve({100, 100, 300, 106}, 90, 106, 310, 106), true},
      {"a long flat end on the left", Curve({100, 100, 200, 130}, 90, 128, 200, 118), true},
      {"ends too short for its length", Curve({100, 100, 200, 130}, 90, 115, 200, 118), true},
      {"an end far out at the far edge", Curve({100, 100, 200, 130}, 100, 120, 230, 101), true},
      {"in a chord diagram", Curve({510, 60, 550, 80}, 500, 78, 560, 78), true},
      {"ends reaching far beyond a short box", Curve({100, 100, 120, 110}, 80, 110, 140, 110), false},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.curve.IsRejected(d.loc, &diagrams), c.rejected);
  }
  CCurveTrace inDiagram = Curve({510, 60, 550, 80}, 500, 78, 560, 78);
  inDiagram.IsRejected(d.loc, &diagrams);
  EXPECT_EQ(inDiagram.rect.left, 500) << "it becomes the diagram's area";
  EXPECT_EQ(inDiagram.rect.bottom, 110);
}

// The tuplet 3 of the engraving font as printed at 300 dpi: its top stroke is thickest on its
// second row, a ball hangs from it on the left, and the bowls are round.
const std::vector<const char*> kEngravedThree = {
    "..........#########..", "........#############", ".......####....######", "......#####.....#####",
    "......#####......####", ".....#######.....####", ".....#######.....####", ".....#######.....####",
    "......#####.....#####", ".......##.......#####", "...............######", "..............######.",
    "...........#######...", ".......##########....", "........#########....", "............#######..",
    ".............#######.", "..............######.", "..............######.", "..###.........######.",
    ".#####........######.", "#######.......######.", "#######......#######.", "######.......#######.",
    "######......#######..", "#####.......######...", ".###.......######....", ".####....#######.....",
    "..#############......", "....########........"};

// The tuplet 3 of another engraver at 300 dpi, an italic of hairlines: its top and its foot are
// its first and last rows, and its middle stroke the widest.
const std::vector<const char*> kItalicThree = {
    "........######..", ".......#...####.", "......#......###", ".....#.......###", ".............###",
    ".............###", ".............###", "............###.", "...........###..", ".........###....",
    "......#####.....", ".....########...", ".........####...", "..........####..", "...........###..",
    "...........###..", "...........###..", "...........###..", "...........###..", "...........##...",
    "...........##...", "..........##....", "###......##.....", "#####...##......", "########........"};

TEST(LineShapes, TheDigitThreeHasThreeStrokesAndAnOpenLeftSide) {
  // Line spacing 16 here, W 12: a 3 is at most 24 wide and 48 high, more than 6 wide.
  const struct {
    const char* name;
    Ink ink;
    Rect rect;
    int three;
    Rect tight;
  } cases[] = {
      {"a 3",
       Any({Box(100, 100, 112, 103), Box(104, 111, 112, 114), Box(100, 121, 112, 124), Box(109, 100, 112, 124)}),
       {95, 95, 125, 135},
       1,
       {100, 100, 112, 124}},
      {"a 3 of the engraving font", Pixels(100, 100, kEngravedThree), {95, 95, 125, 135}, 1, {100, 100, 121, 130}},
      {"an italic 3 of hairlines", Pixels(100, 100, kItalicThree), {95, 95, 125, 135}, 1, {100, 100, 116, 125}},
      {"an italic E of hairlines",
       Any({Box(102, 100, 116, 101), Box(101, 101, 104, 125), Box(102, 112, 112, 113), Box(100, 124, 114, 125)}),
       {95, 95, 125, 135},
       0,
       {}},
      {"an E",
       Any({Box(100, 100, 112, 103), Box(100, 111, 108, 114), Box(100, 121, 112, 124), Box(100, 100, 103, 124)}),
       {95, 95, 125, 135},
       0,
       {}},
      {"two strokes",
       Any({Box(100, 100, 112, 103), Box(100, 110, 112, 113), Box(109, 100, 112, 113)}),
       {95, 95, 125, 135},
       0,
       {}},
      {"four strokes",
       Any({Box(100, 100, 112, 103), Box(100, 108, 112, 111), Box(100, 116, 112, 119), Box(100, 124, 112, 127),
            Box(109, 100, 112, 127)}),
       {95, 95, 125, 135},
       0,
       {}},
      {"a 3 wider than 2 W",
       Any({Box(100, 100, 130, 103), Box(110, 111, 130, 114), Box(100, 121, 130, 124), Box(127, 100, 130, 124)}),
       {95, 95, 140, 135},
       0,
       {}},
      {"a 3 higher than 3 spacings",
       Any({Box(100, 100, 112, 103), Box(104, 129, 112, 132), Box(100, 157, 112, 160), Box(109, 100, 112, 160)}),
       {95, 95, 125, 170},
       0,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn d(c.ink, 300, 16);
    ASSERT_TRUE(d.ok);
    Rect r = c.rect;
    EXPECT_EQ(d.loc.IsTupletThree(r, 0, false, false), c.three);
    if (c.three) {
      EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
                std::vector<int>({c.tight.left, c.tight.top, c.tight.right, c.tight.bottom}));
    }
  }
}

// A 3 standing between two staff lines and touching both (as under a beam that reaches into
// the staff): read only with the lines taken out of its ink, and only near a staff.
TEST(LineShapes, ADigitThreeBetweenTwoStaffLinesIsReadWithTheLinesTakenOut) {
  const Ink three = Pixels(300, 100, kEngravedThree);
  const Ink lines = Any({Box(0, 97, 600, 100), Box(0, 130, 600, 133)});
  Drawn alone(three, 100, 16);
  Drawn crossed(Any({three, lines}), 100, 16);
  ASSERT_TRUE(alone.ok && crossed.ok);
  const Rect box{295, 90, 325, 140};
  Rect r = box;
  EXPECT_EQ(alone.loc.IsTupletThree(r, 1, true, false), 1);
  r = box;
  EXPECT_EQ(crossed.loc.IsTupletThree(r, 1, false, false), 0) << "the lines taken for strokes";
  r = box;
  EXPECT_EQ(crossed.loc.IsTupletThree(r, 1, true, false), 1);
  const Ink e =
      Any({Box(300, 103, 312, 106), Box(300, 113, 308, 116), Box(300, 124, 312, 127), Box(300, 103, 303, 127)});
  Drawn crossedE(Any({e, lines}), 100, 16);
  ASSERT_TRUE(crossedE.ok);
  r = box;
  EXPECT_EQ(crossedE.loc.IsTupletThree(r, 1, true, false), 0) << "an E between the lines";
}

TEST(LineShapes, BoxesExtendAlongStrokesAndOverSmallGapsWhenBridging) {
  const struct {
    const char* name;
    Ink ink;
    Rect rect;
    bool bridge;
    int left, right;
  } cases[] = {
      {"along a line", Box(50, 100, 250, 103), {100, 100, 150, 101}, false, 50, 250},
      {"to a gap on the right",
       Any({Box(50, 100, 150, 103), Box(153, 100, 250, 103)}),
       {60, 100, 100, 101},
       false,
       50,
       150},
      {"over a gap of 3 on the right",
       Any({Box(50, 100, 150, 103), Box(153, 100, 250, 103)}),
       {60, 100, 100, 101},
       true,
       50,
       250},
      {"over a gap of 2 on the left",
       Any({Box(20, 100, 48, 103), Box(50, 100, 150, 103)}),
       {60, 100, 100, 101},
       true,
       20,
       150},
      {"not over a gap of 3 on the left",
       Any({Box(20, 100, 47, 103), Box(50, 100, 150, 103)}),
       {60, 100, 100, 101},
       true,
       50,
       150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn d(c.ink);
    ASSERT_TRUE(d.ok);
    int top = -1;
    const Rect r = d.loc.ExtendAlongStrokes(c.rect, c.bridge, &top);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.right, c.right);
    EXPECT_EQ(top, 100);
  }
}

TEST(LineShapes, AOneSidedBracketFindsItsOtherHookBeyondItsNumber) {
  // A tuplet bracket: hooks 13 high at x 100 and 257, lines 3 thick at row 200 from 100 to
  // 160 and from 200 to `lineEnd` (260), and (number above) a 3 of 12 x 20 between them.
  // Spacing 16.
  auto bracket = [](int threeLeft, bool withThree, int lineEnd) {
    std::vector<Ink> parts = {Box(100, 200, 103, 213), Box(100, 200, 160, 203), Box(200, 200, lineEnd, 203),
                              Box(257, 200, 260, 213)};
    if (withThree) {
      const int x = threeLeft;
      for (const Ink& p : {Box(x, 180, x + 12, 183), Box(x + 4, 189, x + 12, 192), Box(x, 197, x + 12, 200),
                           Box(x + 9, 180, x + 12, 200)})
        parts.push_back(p);
    }
    return Any(parts);
  };
  const struct {
    const char* name;
    int threeLeft;
    bool withThree, leftGiven;
    bool completed;
    int lineEnd = 260;
  } cases[] = {
      {"right hook found", 174, true, true, true},
      {"left hook found", 174, true, false, true},
      {"no number between the hooks", 174, false, true, false},
      {"the number far from the middle", 163, true, true, false},
      // A sloping bracket that runs into a staff line beyond its number: the line, followed
      // far past the other hook's reach (W 12: 120 pixels), is no half of the bracket.
      {"a line beyond the number reaching past the other hook", 174, true, true, false, 590},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn d(bracket(c.threeLeft, c.withThree, c.lineEnd), 300, 16);
    ASSERT_TRUE(d.ok);
    CLineCandidate b;
    if (c.leftGiven)
      b.SetLeftEnd(100, 200, 160, 212);
    else
      b.SetRightEnd(200, 200, 260, 212);
    EXPECT_TRUE(b.CompleteBracket(d.loc));
    const Rect& found = c.leftGiven ? b.rightEnd : b.leftEnd;
    EXPECT_EQ(!found.IsEmpty(), c.completed);
    if (c.completed) {
      const std::vector<int> expected =
          c.leftGiven ? std::vector<int>{199, 200, 260, 212} : std::vector<int>{100, 200, 160, 212};
      EXPECT_EQ(std::vector<int>({found.left, found.top, found.right, found.bottom}), expected);
      EXPECT_EQ(std::vector<int>({b.rect.left, b.rect.right}), std::vector<int>({100, 260}));
    }
  }
}

// Brackets under the notes (hooks up) with an italic 3 across the line between their halves,
// found by scanning the band under a staff (rows 300-364, spacing 16, W 12): a line three rows
// thick from x 100 to 260, broken from 166 to 190 by the 3, with hooks two columns wide ending
// at one height, 8
// rows above the line's higher end. Level, the hooks reach 10 rows above the line's lowest row;
// sloping (as one engraver slopes a bracket with its beam), each half has a long hook at its
// outer end and none at the other, and the halves stand at different heights.
TEST(LineShapes, ABracketUnderTheNotesIsFoundLevelOrSloping) {
  const struct {
    const char* name;
    int rise;  // rows the line rises from its left end to its right end
  } cases[] = {{"level", 0}, {"rising", 12}, {"falling", -12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto yAt = [&](int x) { return 420 - c.rise * (x - 100) / 160; };
    const int hookTop = std::min(yAt(100), yAt(260)) - 8;
    const Ink ink = Any({Line(100, yAt(100), 166, yAt(166)), Line(190, yAt(190), 259, yAt(259)),
                         Box(100, hookTop, 102, yAt(100) + 3), Box(258, hookTop, 260, yAt(259) + 3),
                         Pixels(170, yAt(178) - 11, kItalicThree)});
    Drawn d(ink, 300, 16);
    ASSERT_TRUE(d.ok);
    d.loc.findTriplets = true;
    d.loc.ScanRegion(0, 380, 600, 460);
    CLineSymbolClassifiers().FinishBrackets(d.loc);
    int complete = 0;
    for (const auto& b : d.loc.brackets) {
      if (!b || b->leftEnd.IsEmpty() || b->rightEnd.IsEmpty()) continue;
      ++complete;
      EXPECT_EQ(b->side, 1);
      EXPECT_EQ(std::vector<int>({b->rect.left, b->rect.right}), std::vector<int>({100, 260}));
    }
    EXPECT_EQ(complete, 1);
  }
}

// The italic 3 of hairlines as thinner print leaves it at 300 dpi (line spacing 19): the right
// side of its upper bowl, its middle stroke running into the right side of its lower bowl, and
// the left end of its foot; its top and the rest of its foot are gone.
const std::vector<const char*> kThinnedItalicThree = {
    "...........##..", "............##.", ".............#.", ".............#.", ".............#.", "............##.",
    "............#..", "...............", "...............", ".......###.....", ".......####....", ".........###...",
    "..........##...", "..........##...", "...........#...", "...........#...", "...........#...", "...........#...",
    "...........#...", "...............", "...............", "...............", "###............"};
// The same 3 printed at 200 dpi (line spacing 13): its top stroke reduced to the bowl's right
// side, its foot a piece of its own.
const std::vector<const char*> kLowDpiItalicThree = {
    "........##.", ".........##", ".........##", ".........##", "........##.", ".......#...", "....###....", "......###..",
    ".......##..", "........#..", "........#..", "........#..", "........#..", ".......#...", "##....#....", "####......."};

// Another 3 of that print, a stub of its top stroke and the tip of its top left standing apart.
const std::vector<const char*> kLowDpiItalicThreeWithStub = {
    ".....####..", "........##.", "...#.....#.", ".........#.", ".........#.", "........#..",
    "......##...", "....###....", "......##...", ".......##..", ".......##..", ".......##..",
    ".......##..", ".......#...", ".......#...", "##....#....", "#####......"};

// Ink drawn as Pixels draws it, each row read right to left (`width` columns).
Ink MirroredPixels(int x, int y, int width, std::vector<const char*> rows) {
  const Ink drawn = Pixels(x, y, std::move(rows));
  return [=](int px, int py) { return px >= x && px < x + width && drawn(2 * x + width - 1 - px, py); };
}

// A bracket over a staff at row 300 whose line (two rows at row 200) is broken from x 180 to
// 212 by its number, hooks `hook` rows down at its ends (x 100 and 292); the number's top 8 to
// 10 rows above the line, as one engraver prints it. Thin print breaks that engraver's italic 3
// into hairline pieces; the pieces are read as the 3 between the halves, and nothing else is.
// At 200 dpi the same hooks are 7 pixels long, and a hook's least length is a length on paper.
TEST(LineShapes, ABracketsThreeBrokenByThinPrintIsReadBetweenItsHalves) {
  auto halves = [](int hook) {
    return Any({Box(100, 200, 180, 202), Box(212, 200, 292, 202), Box(100, 200, 102, 201 + hook),
                Box(290, 200, 292, 201 + hook)});
  };
  const Ink thinned = Pixels(190, 190, kThinnedItalicThree), lowDpi = Pixels(192, 192, kLowDpiItalicThree);
  const struct {
    const char* name;
    int dpi, spacing, hook;
    Ink number;
    bool found;
  } cases[] = {
      {"the 3 of thinner print", 300, 19, 10, thinned, true},
      {"the 3 printed at 200 dpi, hooks of 7 pixels", 200, 13, 7, lowDpi, true},
      {"a 3 at 200 dpi keeping a stub of its top, its foot far below the line", 200, 13, 7,
       Pixels(192, 198, kLowDpiItalicThreeWithStub), true},
      {"hooks of 5 pixels at 200 dpi", 200, 13, 5, lowDpi, false},
      {"hooks of 7 pixels at 300 dpi", 300, 13, 7, lowDpi, false},
      {"the thinned 3 turned over: its left side closed", 300, 19, 10, MirroredPixels(190, 190, 15, kThinnedItalicThree),
       false},
      {"its pieces without the middle stroke", 300, 19, 10,
       [thinned](int x, int y) { return thinned(x, y) && (y < 199 || y > 203); }, false},
      {"its pieces without the foot", 300, 19, 10, [thinned](int x, int y) { return thinned(x, y) && y < 210; }, false},
      // Speckled print: two specks under the foot, as far below it as that print sets them, one
      // beyond the bowls' right side and one above the top, as close as that print sets them.
      {"the thinned 3 with specks under its foot", 300, 19, 10,
       Any({thinned, Box(183, 220, 185, 222), Box(206, 220, 209, 223)}), true},
      {"the thinned 3 with a speck above right of its top", 300, 19, 10, Any({thinned, Box(210, 185, 211, 186)}),
       true},
      {"the thinned 3 with a speck above its top at the left", 300, 19, 10, Any({thinned, Box(194, 181, 197, 184)}),
       true},
      {"the thinned 3 with a speck left of its middle", 300, 19, 10, Any({thinned, Box(183, 200, 184, 201)}), true},
      {"its pieces without the foot, a speck far under them at the left", 300, 19, 10,
       Any({[thinned](int x, int y) { return thinned(x, y) && y < 210; }, Box(190, 220, 192, 222)}), false},
      {"a thinned 3 twice the spacing's height", 300, 9, 10, thinned, false},
      {"nothing between the halves", 300, 19, 10, [](int, int) { return false; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn d(Any({halves(c.hook), c.number}), 300, c.spacing);
    ASSERT_TRUE(d.ok);
    Geo().SetUnits(c.dpi);
    const std::vector<const CLineCandidate*> complete = CompleteBrackets(d);
    EXPECT_EQ(complete.size(), c.found ? 1u : 0u);
    if (complete.size() != 1 || !c.found) continue;
    EXPECT_EQ(complete[0]->side, -1);
    EXPECT_EQ(std::vector<int>({complete[0]->rect.left, complete[0]->rect.right}), std::vector<int>({100, 292}));
  }
}

// A bracket under a staff as the second engraver sets it over low notes (cut from its page at
// 300 dpi, without the staff lines): its left half inside the staff's lowest space running down
// into the bottom line, its 3 across that line (which the engraver breaks under the number), its
// right half running out of the line down to a hook that reaches back up to it.
const std::vector<const char*> kBracketOutOfTheStaffLine = {
    "###",
    "###",
    "###",
    "###",
    "###",
    "###..........................................................................................######",
    "###.........................................................................................#...####",
    "#############..............................................................................#......###",
    "######################....................................................................#.......###",
    "################################..................................................................###",
    "..........################################........................................................###",
    "...................#################################..............................................###",
    ".............................#################################...................................###",
    ".......................................################################.........................###",
    ".................................................############################.................###",
    "...........................................................................................#####",
    "..........................................................................................########",
    "..............................................................................................####",
    "...............................................................................................####..........###########...............................................................####",
    "................................................................................................###..........#####################.....................................................####",
    "................................................................................................###..........###############################...........................................####",
    "................................................................................................###..................#################################.................................####",
    "................................................................................................###............................#################################.......................####",
    "................................................................................................###......................................################################..............####",
    "................................................................................................##.................................................################################....####",
    "................................................................................................##...........................................................##############################",
    "...............................................................................................##......................................................................####################",
    ".....................................................................................###......##................................................................................###########",
    ".....................................................................................#####...##",
    ".....................................................................................########"};

// The same printed heavier (lines five rows thick, the bracket's four), cut with its stretch of
// the bottom line: the right half leaves the line merged with it, its end as thick as a hook.
const std::vector<const char*> kHeavierBracketOutOfTheStaffLine = {
    ".#####",
    ".#####",
    ".#####",
    ".#####..........................................................................................####",
    ".#####.........................................................................................#######",
    ".#############................................................................................#########",
    ".######################......................................................................#.....####",
    ".################################..................................................................#####",
    "..#########################################........................................................#####",
    "...##################################################..............................................#####",
    ".............##################################################....................................####",
    "......................##################################################..........................#####",
    "................................##############################################...................#####",
    "###############################################################################...............######............################################################################################",
    "################################################################################............########...........#################################################################################",
    "################################################################################............########..........##################################################################################",
    "###############################################################################..............########.........##################################################################################",
    "##############################################################################..................#####.........##################################################################################",
    ".................................................................................................#####........###############################...........................................######",
    ".................................................................................................#####.........########################################.................................######",
    ".................................................................................................#####..........#################################################.......................######",
    ".................................................................................................#####..................##################################################..............######",
    ".................................................................................................####.............................##################################################....######",
    ".................................................................................................####.......................................##################################################",
    ".................................................................................................###..................................................########################################",
    "........................................................................................#.......####............................................................##############################",
    ".......................................................................................####....####.......................................................................###################",
    "......................................................................................############.................................................................................#########",
    ".......................................................................................#########"};

// That bracket on a staff of spacing 19 (lines at rows 300-376; W 24, beam and column level as
// the page measured them), the bottom line drawn where the cut does not hold it. The hook that
// reaches the bottom line makes one column run with it: measured from the line, it pointed away
// from the staff, and the half, taken for a bracket over the staff below, was never completed.
// Where the right half runs out of the bottom line, line and half make one thick end; in heavier
// print that end, taken for a hook as long as half the real one, made the half a bracket with
// hooks on both ends pointing two ways, refused.
TEST(LineShapes, ABracketsHookReachingTheStaffLineStillPointsAtTheStaff) {
  const Ink cut = Pixels(109, 360, kBracketOutOfTheStaffLine);
  // The staff's upper four lines `thick` rows thick from `top`, and the bottom line where the
  // cut does not hold it (x `from` to `to`).
  auto staff = [](int top, int thick, int from, int to) {
    std::vector<Ink> lines;
    for (int k = 0; k < 4; ++k) lines.push_back(Box(0, top + 19 * k, 600, top + 19 * k + thick));
    lines.push_back(Box(0, top + 76, from, top + 76 + thick));
    lines.push_back(Box(to, top + 76, 600, top + 76 + thick));
    return Any(lines);
  };
  const struct {
    const char* name;
    Ink lines;
    Ink bracket;
    int level, beam;  // as the page measured them
    bool completed;
  } cases[] = {
      {"the engraver's bracket", staff(299, 3, 186, 218), cut, 17, 12, true},
      {"printed heavier", staff(298, 5, 107, 299), Pixels(107, 361, kHeavierBracketOutOfTheStaffLine), 27, 14, true},
      {"the same bracket without its 3", staff(299, 3, 186, 218),
       [cut](int x, int y) { return cut(x, y) && (x < 186 || x >= 218); }, 17, 12, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn d(Any({c.lines, c.bracket}), 300, 19, c.beam);
    ASSERT_TRUE(d.ok);
    Geo().SetUnits(300);
    d.table.entries[0].level = c.level;
    d.params.openHeadWidth = {24, 1, 24};
    d.loc.SelectStaff(0);
    const std::vector<const CLineCandidate*> complete = CompleteBrackets(d, 280, 460);
    // The right half, found below the staff, points up at it whether or not it is completed.
    const CLineCandidate* half = nullptr;
    for (const auto& b : d.loc.brackets)
      if (b && !b->rightEnd.IsEmpty() && std::abs(b->rightEnd.right - 296) <= 2) half = b.get();
    ASSERT_NE(half, nullptr) << "the right half with its hook";
    EXPECT_EQ(half->side, 1) << "hooks up: the bracket stands under its notes";
    EXPECT_EQ(half->staff, 0);
    ASSERT_EQ(complete.size(), c.completed ? 1u : 0u);
    if (!c.completed) continue;
    EXPECT_EQ(complete[0], half);
    EXPECT_NEAR(complete[0]->rect.left, 109, 2);
  }
}

// A staff of spacing 19 (lines three rows thick about rows 232-308) whose bottom line carries a
// tuplet bracket under the notes as one engraver sets it over high notes: the bracket's line
// (rows 304-306) lies on the staff line (rows 307-309), one stroke with it, its hooks reaching
// eight rows up into the staff at columns `left` and `right` - 1; both lines are broken from
// `gapLeft` to `gapRight` by the 3 (the engraver's italic one, its foot and lower bowl below
// the line). `hooksUp` false: the hooks hang below the staff line.
struct OnLineBracket {
  int left, gapLeft, gapRight, right;
};
Ink StaffWithBracketOnItsBottomLine(const OnLineBracket& b, bool withThree, bool hooksUp = true) {
  std::vector<Ink> parts;
  for (int k = 0; k < 4; ++k) parts.push_back(Box(0, 231 + 19 * k, 600, 234 + 19 * k));
  parts.push_back(Box(0, 307, b.gapLeft, 310));
  parts.push_back(Box(b.gapRight, 307, 600, 310));
  parts.push_back(Box(b.left, 304, b.gapLeft, 307));
  parts.push_back(Box(b.gapRight, 304, b.right, 307));
  const int hookTop = hooksUp ? 296 : 310;
  parts.push_back(Box(b.left, hookTop, b.left + 3, hookTop + 8));
  parts.push_back(Box(b.right - 3, hookTop, b.right, hookTop + 8));
  if (withThree) parts.push_back(Pixels((b.gapLeft + b.gapRight) / 2 - 8, 293, kItalicThree));
  return Any(parts);
}
// The bracket over an eighth triplet (beamed) and one over a quarter triplet (no beam), their
// columns as on their pages; and no bracket, only the 3 in the staff line's break.
constexpr OnLineBracket kEighthsOnTheLine{57, 155, 187, 285};
constexpr OnLineBracket kQuartersOnTheLine{48, 177, 209, 338};
constexpr OnLineBracket kOnlyTheThree{155, 155, 187, 187};

// The eighth triplet's bracket on its page scanned at 200 dpi (spacing 12, lines about rows
// 257-305): the bracket's line two rows (303-304) on the staff line's two, hooks five rows
// high at columns 45-47 and 195-197, the 3 fallen apart into pieces in the break (110-132),
// cut from that page.
const std::vector<const char*> kThreeOnTheBottomLineAt200Dpi = {
    "..............", "......#..##...", "..........##..", "..........##..", "..........##..", "..........#...",
    ".........#....", "......###.....", ".......###....", "........###...", ".........##...", ".........##...",
    ".........##...", ".........#....", ".........#....", "..#.....#.....", "..###.........", ".............."};
Ink StaffWithBracketOnItsBottomLineAt200Dpi() {
  std::vector<Ink> parts;
  for (int k = 0; k < 4; ++k) parts.push_back(Box(0, 257 + 12 * k, 600, 259 + 12 * k));
  for (const auto& [from, to] : {std::pair{0, 110}, std::pair{132, 600}}) parts.push_back(Box(from, 305, to, 307));
  parts.push_back(Box(45, 303, 110, 305));
  parts.push_back(Box(132, 303, 198, 305));
  parts.push_back(Box(45, 298, 48, 303));
  parts.push_back(Box(195, 298, 198, 303));
  parts.push_back(Pixels(114, 295, kThreeOnTheBottomLineAt200Dpi));
  return Any(parts);
}

// The page's staff for those brackets: W 24, beams 12 thick, column level 17, 300 dpi (at
// 200 dpi: W 16, column level 11).
void MeasuredAsOnTheirPage(Drawn& d, int dpi = 300) {
  Geo().SetUnits(dpi);
  d.table.entries[0].level = dpi == 300 ? 17 : 11;
  d.params.openHeadWidth = dpi == 300 ? RunningMean{24, 1, 24} : RunningMean{16, 1, 16};
  d.loc.SelectStaff(0);
}

// A tuplet bracket lying on the staff's bottom line is read: its rows were taken for the staff's
// and never looked at as a bracket, and the triplet of unbeamed notes under it was lost. Its
// hooks reaching into the staff and its 3 are what tell it from the staff line; what stands on
// or by the line without them stays nothing.
TEST(LineShapes, ABracketLyingOnTheStaffsBottomLineIsRead) {
  // Quarter notes with heads on the bottom line (rows 299-317, a head width and a pixel wide),
  // stems rising from their right sides to row 240.
  auto headsOnTheLine = [](std::vector<int> lefts) {
    std::vector<Ink> parts;
    for (const int x : lefts) {
      parts.push_back(Box(x, 299, x + 25, 318));
      parts.push_back(Box(x + 22, 240, x + 25, 299));
    }
    return Any(parts);
  };
  const Ink three = StaffWithBracketOnItsBottomLine(kOnlyTheThree, true);
  const struct {
    const char* name;
    Ink ink;
    bool found;
    OnLineBracket at = kEighthsOnTheLine;
    int dpi = 300;
  } cases[] = {
      {"an eighth triplet's bracket", StaffWithBracketOnItsBottomLine(kEighthsOnTheLine, true), true},
      {"a quarter triplet's bracket", StaffWithBracketOnItsBottomLine(kQuartersOnTheLine, true), true,
       kQuartersOnTheLine},
      // Its hooks reach the staff line's far edge: short of it they were shorter than a hook's
      // least length.
      {"the eighth triplet's bracket at 200 dpi", StaffWithBracketOnItsBottomLineAt200Dpi(), true, {45, 0, 0, 198}, 200},
      {"the bracket without its 3", StaffWithBracketOnItsBottomLine(kEighthsOnTheLine, false), false},
      {"its hooks hanging below the staff line", StaffWithBracketOnItsBottomLine(kEighthsOnTheLine, true, false),
       false},
      {"heads on the line, stems up, either side of a 3", Any({three, headsOnTheLine({100, 230})}), false},
      {"a stem ending on the line by a 3, a ledger line under the staff",
       Any({three, Box(120, 250, 123, 307), Box(200, 326, 240, 329), Box(232, 326, 235, 380)}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn d(c.ink, c.dpi == 300 ? 232 : 258, c.dpi == 300 ? 19 : 12, c.dpi == 300 ? 12 : 8);
    ASSERT_TRUE(d.ok);
    MeasuredAsOnTheirPage(d, c.dpi);
    const std::vector<const CLineCandidate*> complete = CompleteBrackets(d, 200, 400);
    EXPECT_EQ(complete.size(), c.found ? 1u : 0u);
    if (!c.found || complete.size() != 1) continue;
    EXPECT_EQ(complete[0]->side, 1) << "hooks up: under its notes";
    EXPECT_EQ(complete[0]->staff, 0);
    EXPECT_EQ(std::vector<int>({complete[0]->rect.left, complete[0]->rect.right}),
              std::vector<int>({c.at.left, c.at.right}));
  }
}

// One bracket is one triplet: both halves found apart, each completing itself across the 3,
// make it once; and the beam of three it lies under, its 3 beyond the staff line, adds none.
TEST(LineShapes, ABracketReadTwiceOrWithItsBeamIsOneTriplet) {
  const OnLineBracket& b = kEighthsOnTheLine;
  // The beam's near side 43 rows over the bracket's line, as on the page: the 3 is read beyond
  // the staff line, not by the beam.
  Drawn d(Any({StaffWithBracketOnItsBottomLine(b, true), Box(b.left + 11, 252, b.right - 10, 261)}), 232, 19, 12);
  ASSERT_TRUE(d.ok);
  MeasuredAsOnTheirPage(d);
  d.loc.findTriplets = true;
  for (const bool left : {true, false}) {
    auto half = std::make_unique<CLineCandidate>();
    half->side = 1;
    if (left)
      half->SetLeftEnd(b.left, 296, b.gapLeft, 304);
    else
      half->SetRightEnd(b.gapRight, 296, b.right, 304);
    half->SetStaff(0, 1);
    d.loc.brackets.push_back(std::move(half));
  }
  d.loc.beams = {LineBeam{0, 3, true, {b.left + 11, 252}, {b.right - 10, 252}}};
  d.loc.Detectors().FinishBrackets(d.loc);
  int complete = 0;
  for (const auto& c : d.loc.brackets)
    if (c && !c->leftEnd.IsEmpty() && !c->rightEnd.IsEmpty()) ++complete;
  EXPECT_EQ(complete, 1);
}

// An arc under a staff, its apex at the bottom: the bottom edge at row `apex` over the middle
// `flat` columns, rising as a parabola to row `ends` at x `left` and `right`; `thick` rows thick
// in the middle, thinning to a row at the ends.
Ink CurveUnderAStaff(int left, int right, int ends, int apex, int flat, int thick) {
  return [=](int x, int y) {
    if (x < left || x > right) return false;
    const double half = (right - left - flat) / 2.0, middle = (left + right) / 2.0;
    const double d = std::max(0.0, std::abs(x - middle) - flat / 2.0) / half, share = d * d;
    const int bottom = int(std::lround(apex - (apex - ends) * share));
    const int rows = 1 + int(std::lround((thick - 1) * (1 - share)));
    return y <= bottom && y > bottom - rows;
  };
}

// A thin italic 5 of a fingering at 300 dpi: its top stroke, its upright at the left and its
// bowl.
const std::vector<const char*> kThinItalicFive = {
    ".....##########", ".....#.........", "....#..........", "....#..........", "....#..........",
    "...#...........", "...#..####.....", "...###....##...", "............#..", ".............#.",
    ".............#.", ".............#.", ".............#.", ".............#.", "............#..",
    "............#..", "...........#...", "..........#....", "##.......#.....", ".#......#......",
    "..######......."};

// A lyric syllable "la" at 300 dpi under the arc, as thin print leaves it.
Ink Syllable(int x, int y) {
  return Any({Box(x, y, x + 2, y + 22), Box(x + 7, y + 10, x + 16, y + 12), Box(x + 14, y + 10, x + 16, y + 22),
              Box(x + 6, y + 15, x + 8, y + 21), Box(x + 7, y + 20, x + 15, y + 22)});
}

// The second engraver draws a triplet's bracket as a curve with its 3 beyond the apex: at 300
// dpi (spacing 19, W 24, column level 16 as the page measured them) an arc 172 columns wide
// falling 20 rows from its ends, the 3 starting 10 rows under the apex. Thin print breaks the 3
// into hairline pieces, as a bracket's 3 is broken between its halves; a speck may stand in the
// rows of those pieces, left of them. A page recognised turned and set straight again flattens
// the arc's bottom to a run of 64 columns. A curve with no 3, or with a fingering or a syllable
// under it, stays a slur.
TEST(LineShapes, ACurvedBracketsThreeIsReadBeyondItsApex) {
  const Ink arc = CurveUnderAStaff(100, 272, 400, 420, 0, 6), flattened = CurveUnderAStaff(100, 272, 400, 420, 43, 6);
  const Ink thinned = Pixels(179, 431, kThinnedItalicThree);
  const struct {
    const char* name;
    Ink ink;
    int dpi, spacing, headWidth, level, beam;
    bool bracket;
  } cases[] = {
      {"the engraver's 3", Any({arc, Pixels(178, 430, kItalicThree)}), 300, 19, 24, 16, 12, true},
      {"the 3 of thinner print", Any({arc, thinned}), 300, 19, 24, 16, 12, true},
      {"the thinned 3 with a speck left of its middle", Any({arc, thinned, Box(169, 441, 170, 442)}), 300, 19, 24, 16,
       12, true},
      {"the arc and 3 at 200 dpi",
       Any({CurveUnderAStaff(67, 181, 400, 413, 0, 4), Pixels(122, 420, kLowDpiItalicThree)}), 200, 13, 16, 10, 8,
       true},
      {"an arc flattened by turning the page, with the engraver's 3", Any({flattened, Pixels(178, 430, kItalicThree)}),
       300, 19, 24, 16, 12, true},
      {"an arc alone", arc, 300, 19, 24, 16, 12, false},
      {"an arc over the pieces of the thinned 3 without their foot",
       Any({arc, [thinned](int x, int y) { return thinned(x, y) && y < 451; }}), 300, 19, 24, 16, 12, false},
      {"an arc over a fingering 5", Any({arc, Pixels(179, 431, kThinItalicFive)}), 300, 19, 24, 16, 12, false},
      {"an arc over a syllable", Any({arc, Syllable(176, 431)}), 300, 19, 24, 16, 12, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn d(c.ink, 300, c.spacing, c.beam);
    ASSERT_TRUE(d.ok);
    Geo().SetUnits(c.dpi);
    d.table.entries[0].level = c.level;
    d.params.openHeadWidth = {c.headWidth, 1, c.headWidth};
    d.loc.SelectStaff(0);
    const std::vector<const CLineCandidate*> complete = CompleteBrackets(d, 380, 480);
    EXPECT_EQ(complete.size(), c.bracket ? 1u : 0u);
    if (complete.size() != (c.bracket ? 1u : 0u)) continue;
    int slurs = 0;
    for (const auto& curve : d.loc.curves) slurs += curve->kind == kSymbolSlur || curve->kind == kSymbolTie;
    if (!c.bracket) {
      EXPECT_EQ(slurs, 1) << "the arc is a slur";
      continue;
    }
    EXPECT_EQ(slurs, 0) << "the arc is the bracket, no slur";
    EXPECT_EQ(complete[0]->side, 1) << "the bracket stands under its notes";
    EXPECT_EQ(complete[0]->staff, 0);
    const Rect& r = complete[0]->rect;
    const int left = c.dpi == 300 ? 100 : 67, right = c.dpi == 300 ? 272 : 181;
    EXPECT_TRUE(r.left <= left && r.right >= right) << r.left << ".." << r.right;
  }
}

TEST(LineShapes, NoTestDividesByAZeroWidthOrHeight) {
  Drawn d(Box(100, 100, 101, 120));
  ASSERT_TRUE(d.ok);
  CCurveTrace flat = Curve({100, 100, 100, 120}, 100, 120, 100, 120);
  const int leg[4] = {100, 100, 100, 120};
  std::copy(std::begin(leg), std::end(leg), flat.legA);
  std::copy(std::begin(leg), std::end(leg), flat.legB);
  EXPECT_FALSE(flat.TestWedgeFromRight(d.loc));
  EXPECT_FALSE(flat.TestWedgeFromLeft(d.loc));
  EXPECT_FALSE(d.loc.HasTallRunsAlongEdge(flat));
  // No end reaches beyond the box, so neither end's slope is measured.
  EXPECT_FALSE(flat.IsRejected(d.loc));
  Rect empty{100, 100, 100, 100};
  EXPECT_EQ(d.loc.IsTupletThree(empty, 0, true, true), 0);
  Rect column{100, 100, 101, 120};
  EXPECT_EQ(d.loc.IsTupletThree(column, 1, false, true), 0);
}

// Hairpins over a staff at rows 300-340 (spacing 10, W 12, B 6), found by scanning the band
// above it with the classifiers: the legs drawn from the tip at (tipX, 200) to the open ends at
// openX, `open` pixels apart; the lower leg ends at lowerX (0: at openX).
TEST(LineShapes, AHairpinNeedsTwoLegsOfLikeLengthOpeningWideEnough) {
  const struct {
    const char* name;
    int tipX, openX, open, lowerX;
    int kind;         // 0: nothing found
    int left, right;  // the hairpin's extent
  } cases[] = {
      {"crescendo", 100, 300, 30, 0, kSymbolCrescendo, 100, 300},
      {"decrescendo", 300, 100, 30, 0, kSymbolDecrescendo, 100, 300},
      {"a long flat crescendo", 100, 400, 16, 0, kSymbolCrescendo, 100, 400},
      {"legs opening less than 0.6 of a spacing", 100, 300, 4, 0, 0, 0, 0},
      {"legs shorter than two heads", 100, 120, 16, 0, 0, 0, 0},
      // The upper leg's runs nearer the tip make a hairpin as long as the lower leg, once.
      {"a lower leg half as long as the upper one", 100, 300, 30, 200, kSymbolCrescendo, 100, 200},
      {"a decrescendo's lower leg half as long", 300, 100, 30, 200, kSymbolDecrescendo, 200, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int lowerX = c.lowerX ? c.lowerX : c.openX;
    const int lowerY = 200 + c.open / 2 * (lowerX - c.tipX) / (c.openX - c.tipX);
    Drawn d(Any({Line(c.tipX, 200, c.openX, 200 - c.open / 2), Line(c.tipX, 200, lowerX, lowerY)}));
    ASSERT_TRUE(d.ok);
    d.loc.ScanRegion(0, 100, 600, 290);
    std::vector<const CCurveTrace*> hairpins;
    for (const auto& curve : d.loc.curves)
      if (curve->kind == kSymbolCrescendo || curve->kind == kSymbolDecrescendo) hairpins.push_back(curve.get());
    ASSERT_EQ(hairpins.size(), c.kind ? 1u : 0u) << "one hairpin from all the rows of its legs";
    if (!c.kind) continue;
    EXPECT_EQ(hairpins[0]->kind, c.kind);
    EXPECT_NEAR(hairpins[0]->rect.left, c.left, 3);
    EXPECT_NEAR(hairpins[0]->rect.right, c.right, 3);
    EXPECT_EQ(hairpins[0]->staff, 0);
  }
}

// A 3 the size of a tuplet's at line spacing 10: three strokes 10 wide and 14 high with its
// right side closed, from (x, y).
Ink Three(int x, int y) {
  return Any({Box(x, y, x + 10, y + 2), Box(x + 3, y + 6, x + 10, y + 8), Box(x, y + 12, x + 10, y + 14),
              Box(x + 7, y, x + 10, y + 14)});
}

// Brackets over a staff at rows 300-340 (spacing 10, W 12, B 6, column level 40), their line
// two rows thick at row 200 from x 100 to 300 with hooks `hook` rows down at both ends, found by
// scanning the band above the staff with the classifiers.
TEST(LineShapes, ATripletBracketNeedsItsHooksAndA3) {
  const Ink line = Box(100, 200, 300, 202);
  auto hooks = [](int length) { return Any({Box(100, 200, 102, 200 + length), Box(298, 200, 300, 200 + length)}); };
  const struct {
    const char* name;
    Ink ink;
    bool found;
    Rect head{};  // a note head the page read
  } cases[] = {
      {"hooks of 14 and a 3 under the line", Any({line, hooks(14), Three(195, 205)}), true},
      {"hooks of 8 pixels are none", Any({line, hooks(8), Three(195, 205)}), false},
      {"no 3", Any({line, hooks(14)}), false},
      {"a stem crossing the line", Any({line, hooks(14), Three(195, 205), Box(150, 170, 152, 230)}), false},
      {"a line broken by its 3, a hook at each half's end",
       Any({Box(100, 200, 190, 202), Box(210, 200, 300, 202), hooks(14), Three(195, 194)}), true},
      {"halves without a 3 between them", Any({Box(100, 200, 190, 202), Box(210, 200, 300, 202), hooks(14)}), false},
      // Thin or heavy print makes a filled head pass for a 3: a head the page read is none.
      {"its 3 is a note head the page read", Any({line, hooks(14), Three(195, 205)}), false, {190, 204, 204, 220}},
      {"a head beside its 3", Any({line, hooks(14), Three(195, 205)}), true, {207, 204, 221, 220}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn d(c.ink);
    ASSERT_TRUE(d.ok);
    if (!c.head.IsEmpty()) d.heads.push_back(c.head);
    const std::vector<const CLineCandidate*> complete = CompleteBrackets(d);
    ASSERT_EQ(complete.size(), c.found ? 1u : 0u);
    if (!c.found) continue;
    EXPECT_EQ(complete[0]->side, -1) << "hooks down: the bracket stands over its notes";
    EXPECT_EQ(complete[0]->rect.left, 100);
    EXPECT_EQ(complete[0]->rect.right, 300);
    EXPECT_EQ(complete[0]->staff, 0);
  }
}

// A bracket under a staff (lines at rows 300-340, spacing 10, W 12) whose right half, with its
// hook, lies level at row 360 from x 200 to 260 and whose left half rises from x 160 to run
// into the staff's bottom line near x 50: the left half ends where it meets the line (followed on,
// it would run along the line far past the other hook's reach). A level line running on past
// that reach is still no half of the bracket.
TEST(LineShapes, ASlopedHalfRunningIntoTheStaffLineEndsThere) {
  std::vector<Ink> staff;
  for (int k = 0; k < 5; ++k) staff.push_back(Box(0, 300 + 10 * k, 600, 302 + 10 * k));
  const Ink right = Any({Box(200, 360, 260, 363), Box(257, 350, 260, 363)});
  const struct {
    const char* name;
    Ink left;
    bool withThree;
    bool completed;
  } cases[] = {
      {"a sloped half meeting the bottom line", Line(40, 341, 160, 360), true, true},
      {"the same without its 3", Line(40, 341, 160, 360), false, false},
      {"a level line running on along the row", Box(0, 360, 160, 363), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Ink> parts = staff;
    parts.push_back(right);
    parts.push_back(c.left);
    if (c.withThree) parts.push_back(Three(174, 353));
    Drawn d(Any(parts), 300, 10);
    ASSERT_TRUE(d.ok);
    CLineCandidate b;
    b.side = 1;
    b.SetRightEnd(200, 350, 260, 362);
    EXPECT_TRUE(b.CompleteBracket(d.loc));
    EXPECT_EQ(!b.leftEnd.IsEmpty(), c.completed);
    if (!c.completed || b.leftEnd.IsEmpty()) continue;
    EXPECT_NEAR(b.leftEnd.left, 50, 2) << "where the half meets the line";
    EXPECT_EQ(b.leftEnd.right, 161);
  }
}

// Beams of three stems with a 3 beside them (or none): a triplet only with the 3, or with the
// Implied option; a beam of four stems never; a 3 that is a note head the page read, never.
TEST(LineShapes, ABeamOfThreeIsATripletWithItsThreeOrWhenImplied) {
  const struct {
    const char* name;
    bool three, implied;
    int stems;
    bool found;
    bool onHead = false;  // a note head the page read stands where the 3 is
  } cases[] = {
      {"a 3 under the beam", true, false, 3, true},
      {"no 3", false, false, 3, false},
      {"no 3, implied", false, true, 3, true},
      {"four stems with a 3", true, false, 4, false},
      {"the 3 is a note head the page read", true, false, 3, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn d(c.three ? Any({Box(100, 200, 300, 206), Three(195, 212)}) : Box(100, 200, 300, 206));
    ASSERT_TRUE(d.ok);
    if (c.onHead) d.heads.push_back({192, 211, 206, 227});
    d.loc.tripletsImplied = c.implied;
    d.loc.beams = {LineBeam{0, c.stems, true, {100, 205}, {300, 205}}};
    FindBeamTriplets(d.loc);
    ASSERT_EQ(d.loc.brackets.size(), c.found ? 1u : 0u);
    if (!c.found) continue;
    EXPECT_EQ(d.loc.brackets[0]->side, 1) << "under its notes";
    EXPECT_LE(d.loc.brackets[0]->rect.left, 100);
    EXPECT_GE(d.loc.brackets[0]->rect.right, 300);
  }
}

// The italic 3 of a beamed triplet as thinner print leaves it and the page reads it at 300 dpi
// (line spacing 19): the right side of its upper bowl, its middle stroke running into the right
// side of its lower bowl, and the left end of its foot, apart; its top and the rest of its foot
// are gone.
const std::vector<const char*> kThinBeamThree = {
    "..........####.", "..........#####", "..........#####", "...........####", "............###", "...........####",
    "...........####", "...........####", "...........###.", "......#####....", "......######...", "......#######..",
    "......#######..", "........#####..", ".........####..", ".........####..", "..........###..", "..........###..",
    "..........###..", "..........###..", "..........###..", "...............", "...............", "###............"};

// Beams of three stems (x 100 to 300, the middle at 200) whose 3 thin print broke into pieces,
// on a staff of spacing 19 (lines four rows thick about rows 300-376, W 24), the number leaning
// right of the beam's middle as the engraver's italic does. Under a beam reaching into the staff
// the 3 stands across the bottom line, broken under it; under a beam below the staff, clear of
// it. The pieces are read as the 3 they are left of, centred under the beam and beyond it;
// nothing else is.
TEST(LineShapes, ABeamedTripletsThreeBrokenByThinPrintIsRead) {
  auto staff = [](bool brokenUnderTheNumber) {
    std::vector<Ink> lines;
    for (int k = 0; k < 4; ++k) lines.push_back(Box(0, 299 + 19 * k, 600, 303 + 19 * k));
    if (brokenUnderTheNumber) {
      lines.push_back(Box(0, 373, 187, 379));
      lines.push_back(Box(220, 373, 600, 379));
    } else {
      lines.push_back(Box(0, 374, 600, 378));
    }
    return Any(lines);
  };
  const Ink inStaff = Any({staff(true), Box(100, 331, 300, 342)}),
            underStaff = Any({staff(false), Box(100, 386, 300, 394)});
  const Ink three = Pixels(197, 362, kThinBeamThree), threeLow = Pixels(197, 410, kThinBeamThree);
  const struct {
    const char* name;
    Ink ink;
    int beamRow;  // the row the beam's ends are given at
    bool found;
    Rect head{};  // a note head the page read
  } cases[] = {
      {"under a beam reaching into the staff, across the bottom line", Any({inStaff, three}), 331, true},
      {"under a beam below the staff", Any({underStaff, threeLow}), 386, true},
      {"its pieces without the foot", Any({underStaff, [threeLow](int x, int y) { return threeLow(x, y) && y < 430; }}),
       386, false},
      {"its middle over half a head width right of the beam's middle",
       Any({underStaff, Pixels(206, 410, kThinBeamThree)}), 386, false},
      {"a note head the page read", Any({underStaff, threeLow}), 386, false, {197, 410, 212, 434}},
      {"no 3", underStaff, 386, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn d(c.ink, 300, 19);
    ASSERT_TRUE(d.ok);
    Geo().SetUnits(300);
    d.params.openHeadWidth = {24, 1, 24};
    d.loc.SelectStaff(0);
    if (!c.head.IsEmpty()) d.heads.push_back(c.head);
    d.loc.beams = {LineBeam{0, 3, true, {100, c.beamRow}, {300, c.beamRow}}};
    FindBeamTriplets(d.loc);
    EXPECT_EQ(d.loc.brackets.size(), c.found ? 1u : 0u);
    if (!c.found || d.loc.brackets.size() != 1) continue;
    const CLineCandidate& b = *d.loc.brackets[0];
    EXPECT_EQ(b.side, 1) << "under its notes";
    EXPECT_EQ(std::vector<int>({b.rect.left, b.rect.right}), std::vector<int>({100, 312}));
    // The number is part of the triplet, no lyric syllable under the staff.
    const int top = c.beamRow == 331 ? 362 : 410;
    EXPECT_TRUE(d.loc.IsPartOfBracket({197, top, 212, top + 24}));
  }
}

// Ending brackets over a staff at rows 300-340 (spacing 10, W 12, B 6, column level 40): a
// line from x 100 with hooks two pixels wide hanging from its ends, found by scanning the band
// above the staff (or below it) with the Endings option.
TEST(LineShapes, AnEndingBracketIsALongThinLineWithAHookAtAnEnd) {
  const struct {
    const char* name;
    int y, length, leftHook, rightHook, thickness;
    bool found;
    Rect area = {};
  } cases[] = {
      {"a first ending: hooks at both ends", 200, 300, 65, 65, 2, true},
      {"an open ending: a hook at its start only", 200, 300, 65, 0, 2, true},
      {"a line ending an ending: a hook at its end only", 200, 300, 0, 65, 2, true},
      {"a line of five head widths", 200, 60, 65, 65, 2, true},
      {"a line one pixel shorter", 200, 59, 65, 65, 2, false},
      {"hooks one pixel short of 1.5 column levels", 200, 300, 59, 59, 2, false},
      {"a thick line (a beam)", 200, 300, 65, 65, 6, false},
      {"within a column level of the staff", 262, 300, 30, 30, 2, false},
      {"a hook reaching into the staff", 240, 300, 65, 65, 2, false},
      {"under the page's last staff: no staff to stand over", 400, 300, 65, 65, 2, false},
      {"inside a chord diagram's area", 200, 300, 65, 65, 2, false, {90, 150, 420, 280}},
      {"reaching out of a chord diagram's area", 200, 300, 65, 65, 2, true, {90, 150, 300, 280}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int right = 100 + c.length;
    std::vector<Ink> ink = {Box(100, c.y, right, c.y + c.thickness)};
    if (c.leftHook) ink.push_back(Box(100, c.y, 102, c.y + c.leftHook));
    if (c.rightHook) ink.push_back(Box(right - 2, c.y, right, c.y + c.rightHook));
    Drawn d(Any(ink));
    ASSERT_TRUE(d.ok);
    d.loc.findEndings = true;
    if (!c.area.IsEmpty()) d.areas.push_back(c.area);
    if (c.y > 340)
      d.loc.ScanRegion(0, 345, 600, 500);
    else
      d.loc.ScanRegion(0, 100, 600, 295);
    ASSERT_EQ(d.loc.endings.size(), c.found ? 1u : 0u);
    if (!c.found) continue;
    const CEndingCandidate& e = *d.loc.endings[0];
    EXPECT_EQ(e.leftHook != 0, c.leftHook > 0);
    EXPECT_EQ(e.rightHook != 0, c.rightHook > 0);
    EXPECT_EQ(e.staff, 0);
    EXPECT_EQ(std::vector<int>({e.rect.left, e.rect.top, e.rect.right, e.rect.bottom}),
              std::vector<int>({100, c.y, right, c.y + std::max(c.leftHook, c.rightHook)}));
  }
}

}  // namespace
}  // namespace vuvoze::test
