// The beams at a stem's ends, on drawn stems: the fit of a segment from both sides, its
// normalisation, gaps in the stem, taking a beam, and counting, rechecking and measuring the
// lines an end carries.

#include "recognition/driver/stem_ends.h"

#include <gtest/gtest.h>

#include <vector>

#include "drawn_ink.h"
#include "recog_test_util.h"
#include "recognition/driver/stave_record.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze::test {
namespace {

constexpr int kPageW = 400, kPageH = 300;
// The stem of every drawing: columns 200 .. 202, rows 100 .. 199.
constexpr Rect kStem{200, 100, 203, 200};

// A staff of line spacing 20 (height 80), column level 20, heads 24 wide, beams 10 thick.
struct Staff {
  StaveEntry entry{};
  CStaveParams params;
  Staff() {
    entry.level = 20;
    entry.spacing = 20;
    params.page = &Geo();
    params.entry = &entry;
    params.valid = 1;
    params.referenceHeight = 80;
    params.filledHeadWidth = {24, 1, 24};
    params.openHeadWidth = {24, 1, 24};
    params.beamThickness = {10, 1, 10};
  }
};

Ink StemInk() {
  Ink ink;
  ink.Box(kStem.left, kStem.top, kStem.right, kStem.bottom);
  return ink;
}

CStemRecord Stem() {
  CStemRecord s;
  s.stemRect = s.bounds = kStem;
  return s;
}

TEST(StemEnds, SegmentsAreFittedAtBothEndsFromBothSides) {
  struct Case {
    const char* what;
    Ink ink;
    int result;
    BeamSegment upper, lower;  // found, x0, y0, x1, y1, thickness, lineCount
  } cases[] = {
      {"no band at either end", StemInk(), 0, {}, {}},
      {"a band to the right at the top", StemInk().Band(200, 100, 300, 0.0, 10), 1, {1, 203, 100, 299, 100, 10, 1}, {}},
      {"a band to the left at the top, rising leftward",
       StemInk().Band(120, 84, 203, 0.2, 10),
       1,
       {1, 120, 85, 200, 100, 10, 1},
       {}},
      {"a band through the stem joins both sides",
       StemInk().Band(120, 100, 300, 0.0, 10),
       1,
       {1, 120, 100, 299, 100, 10, 1},
       {}},
      {"a band at the bottom: traced upward, its line moved to its top edge",
       StemInk().Band(200, 190, 300, 0.0, 10),
       1,
       {},
       {1, 203, 190, 299, 190, 10, 1}},
      {"two touching lines", StemInk().Band(200, 100, 300, 0.0, 20), 1, {1, 203, 100, 299, 100, 10, 2}, {}},
      {"slopes 1.0 apart on the two sides",
       StemInk().Band(120, 100, 203, 0.0, 10).Band(200, 100, 260, 1.0, 10),
       0,
       {},
       {}},
  };
  for (Case& c : cases) {
    ASSERT_TRUE(DrawInk(kPageW, kPageH, c.ink));
    Staff staff;
    CStemRecord stem = Stem();
    EXPECT_EQ(AnalyseEnds(stem, staff.params), c.result) << c.what;
    for (int end : {kUpperEnd, kLowerEnd}) {
      const BeamSegment& want = end == kUpperEnd ? c.upper : c.lower;
      const BeamSegment& got = stem.segments[end];
      EXPECT_EQ(got.found, want.found) << c.what << ", end " << end;
      if (!want.found) continue;
      EXPECT_EQ((std::vector<int>{got.x0, got.y0, got.x1, got.y1, got.thickness, got.lineCount}),
                (std::vector<int>{want.x0, want.y0, want.x1, want.y1, want.thickness, want.lineCount}))
          << c.what << ", end " << end;
      EXPECT_NEAR(got.slope, double(want.y1 - want.y0) / (want.x1 - want.x0), 0.02) << c.what;
    }
    EXPECT_EQ(stem.stemRect.top, kStem.top) << c.what;
  }
}

// A stem against the page's right edge on a staff whose height is unknown: the fit to the
// right has no column to trace and finds nothing.
TEST(StemEnds, AFitOffThePageFindsNothing) {
  ASSERT_TRUE(DrawInk(kPageW, kPageH, Ink().Box(kPageW - 3, 100, kPageW, 200)));
  Staff staff;
  staff.params.referenceHeight = 0;
  BeamSegment seg;
  EXPECT_EQ(FitBeamSegment(seg, kPageW, 100, kPageW + 20, 150, staff.params), 0);
  EXPECT_EQ(seg.found, 0);
  CStemRecord stem;
  stem.stemRect = {kPageW - 3, 100, kPageW, 200};
  EXPECT_EQ(AnalyseEnds(stem, staff.params), 0);
}

TEST(StemEnds, AGapBelowTheStemTopIsPassedAndTheTopMovesToIt) {
  // The stem reaches up to row 90 through a stray piece (rows 90 .. 95, too thin for a beam);
  // rows 96 and 97 are white across it, and the beam begins at row 98.
  Ink ink;
  ink.Box(200, 90, 203, 96).Box(200, 98, 203, 200).Box(200, 90, 210, 96).Band(200, 98, 300, 0.0, 10);
  ASSERT_TRUE(DrawInk(kPageW, kPageH, ink));
  Staff staff;
  CStemRecord stem = Stem();
  stem.stemRect.top = 90;
  ASSERT_EQ(AnalyseEnds(stem, staff.params), 1);
  EXPECT_EQ(stem.stemRect.top, 97);
  // The reference line starts at the gap row, the band's edge one row below.
  EXPECT_EQ(stem.segments[kUpperEnd].y0, 97);
  EXPECT_EQ(stem.segments[kUpperEnd].y1, 98);
  EXPECT_EQ(stem.segments[kUpperEnd].x1, 299);
}

TEST(StemEnds, AStemGapNeedsTwoRowsBetweenSolidRows) {
  struct Case {
    const char* what;
    int whiteFrom, whiteTo;    // rows white across the stem
    int narrowFrom, narrowTo;  // rows where only the stem's first column is black
    int mode, from, to;
    bool found;
    int first, last;
  } cases[] = {
      {"two rows", 110, 112, 0, 0, 1, 100, 199, true, 110, 111},
      {"walked upward: the rows in walking order", 110, 112, 0, 0, 1, 199, 100, true, 111, 110},
      {"one row", 110, 111, 0, 0, 1, 100, 199, false, -1, -1},
      {"no solid row before it", 101, 103, 0, 0, 1, 100, 199, false, -1, -1},
      {"no solid row after it", 197, 199, 0, 0, 1, 100, 199, false, -1, -1},
      {"one row to walk", 0, 0, 0, 0, 1, 100, 101, false, -1, -1},
      {"a narrowing counts in mode 0", 0, 0, 150, 153, 0, 100, 199, true, 150, 152},
      {"a narrowing is no gap in mode 1", 0, 0, 150, 153, 1, 100, 199, false, -1, -1},
  };
  for (const Case& c : cases) {
    Ink ink = StemInk();
    ink.Erase(200, c.whiteFrom, 203, c.whiteTo).Erase(201, c.narrowFrom, 203, c.narrowTo);
    ASSERT_TRUE(DrawInk(kPageW, kPageH, ink));
    int first = 0, last = 0;
    EXPECT_EQ(FindStemGap(Geo(), c.mode, c.from, c.to, kStem.left, kStem.right, &first, &last), c.found) << c.what;
    EXPECT_EQ(first, c.first) << c.what;
    EXPECT_EQ(last, c.last) << c.what;
  }
}

TEST(StemEnds, TheSlopeFitNeedsSeventeenSamplesAndTrimsADepartingEnd) {
  Staff staff;
  std::vector<int> samples;
  for (int j = 0; j < 40; ++j) samples.push_back(100 + j + (j >= 37 ? 10 : 0));
  struct Case {
    const char* what;
    int n;
    double slope;
    int trimmed;
  } cases[] = {
      {"16 samples keep the line", 16, 7.0, 16},
      {"17 samples are fitted", 17, 1.0, 17},
      {"an end leaving the line is trimmed", 40, 1.0, 37},
  };
  for (const Case& c : cases) {
    BeamSegment seg;
    seg.slope = 7.0;
    seg.intercept = 3.0;
    int n = c.n;
    EXPECT_TRUE(FitSegmentSlope(seg, 50, 1, samples, n, staff.params)) << c.what;
    EXPECT_NEAR(seg.slope, c.slope, 1e-9) << c.what;
    EXPECT_EQ(n, c.trimmed) << c.what;
  }
}

TEST(StemEnds, AnEndTakesABeamThatReachesASideByOneAndAHalfThicknesses) {
  struct Case {
    const char* what;
    int y, x0, x1, d, end;
    int result, left, right, endY, top, bottom;
  } cases[] = {
      {"ending at the stem's left edge, starting 1.5 thicknesses left", 100, 191, 200, 6, kUpperEnd, 1, 1, 0, 100, 100,
       200},
      {"reaching less far on both sides", 90, 192, 211, 6, kUpperEnd, 0, 0, 0, 0, 100, 200},
      {"to the right, its edge away from the stem top", 90, 203, 212, 6, kUpperEnd, 1, 0, 1, 90, 90, 200},
      {"at the lower end near the stem's bottom: the middle", 195, 150, 260, 6, kLowerEnd, 1, 1, 1, 200, 100, 201},
  };
  for (const Case& c : cases) {
    CStemRecord stem = Stem();
    EXPECT_EQ(TakeBeam(stem, c.y, c.x0, c.x1, c.d, 0.1, c.end), c.result) << c.what;
    const StemBeamEnd& e = stem.ends[c.end];
    EXPECT_EQ(e.leftLines, c.left) << c.what;
    EXPECT_EQ(e.rightLines, c.right) << c.what;
    EXPECT_EQ(e.y, c.endY) << c.what;
    EXPECT_EQ(stem.stemRect.top, c.top) << c.what;
    EXPECT_EQ(stem.stemRect.bottom, c.bottom) << c.what;
    if (c.result) {
      EXPECT_EQ(e.thickness, c.end == kUpperEnd ? c.d : -c.d) << c.what;
      EXPECT_EQ(e.yLeft, e.y + e.thickness) << c.what;
      EXPECT_EQ(e.yRight, e.y + e.thickness) << c.what;
    }
  }
}

// Lines of 10 rows, 6 apart, to the right of the stem; the beam list has let the end take
// its outer line.
TEST(StemEnds, TheLinesOfAnEndAreCounted) {
  struct Case {
    const char* what;
    Ink ink;
    int end, y;
    int presetLeft;  // lines the end had before counting (0: as taken)
    int left, right;
  } cases[] = {
      {"one line", StemInk().Band(200, 100, 300, 0.0, 10), kUpperEnd, 100, 0, 0, 1},
      {"two lines", StemInk().Band(200, 100, 300, 0.0, 10).Band(200, 116, 300, 0.0, 10), kUpperEnd, 100, 0, 0, 2},
      {"three lines", StemInk().Band(200, 100, 300, 0.0, 10).Band(200, 116, 300, 0.0, 10).Band(200, 132, 300, 0.0, 10),
       kUpperEnd, 100, 0, 0, 3},
      {"two lines at the lower end", StemInk().Band(200, 190, 300, 0.0, 10).Band(200, 174, 300, 0.0, 10), kLowerEnd,
       190, 0, 0, 2},
      {"a stub of a second line is none", StemInk().Band(200, 100, 300, 0.0, 10).Band(200, 116, 208, 0.0, 10),
       kUpperEnd, 100, 0, 0, 1},
      {"an end with two left lines starts again from one on both sides",
       StemInk().Band(200, 100, 300, 0.0, 10).Band(200, 116, 300, 0.0, 10), kUpperEnd, 100, 2, 1, 2},
  };
  for (Case& c : cases) {
    ASSERT_TRUE(DrawInk(kPageW, kPageH, c.ink));
    Staff staff;
    CStemRecord stem = Stem();
    ASSERT_EQ(TakeBeam(stem, c.y, 200, 300, 10, 0.0, c.end), 1) << c.what;
    if (c.presetLeft) {
      stem.ends[c.end].leftLines = c.presetLeft;
      stem.ends[c.end].rightLines = 0;
    }
    CountEndBeams(stem, c.end, staff.params);
    EXPECT_EQ(stem.ends[c.end].leftLines, c.left) << c.what;
    EXPECT_EQ(stem.ends[c.end].rightLines, c.right) << c.what;
  }
}

TEST(StemEnds, LinesFurtherOutAreFoundAndTheEndMovesToThem) {
  // Two lines; the end was given the inner one only.
  ASSERT_TRUE(DrawInk(kPageW, kPageH, StemInk().Band(200, 100, 300, 0.0, 10).Band(200, 116, 300, 0.0, 10)));
  Staff staff;
  CStemRecord stem = Stem();
  ASSERT_EQ(TakeBeam(stem, 116, 200, 300, 10, 0.0, kUpperEnd), 1);
  ASSERT_EQ(stem.ends[kUpperEnd].rightLines, 1);
  RecheckEndLines(stem, kUpperEnd, staff.params);
  EXPECT_EQ(stem.ends[kUpperEnd].rightLines, 2);
  EXPECT_EQ(stem.ends[kUpperEnd].leftLines, 0);
  EXPECT_EQ(stem.ends[kUpperEnd].y, 100);
  int x = 0, yA = 0, yB = 0;
  EXPECT_TRUE(EndLineExtent(stem, kUpperEnd, 1, &x, &yA, &yB));
  EXPECT_EQ((std::vector<int>{x, yA, yB}), (std::vector<int>{203, 100, 126}));
  EXPECT_FALSE(EndLineExtent(stem, kUpperEnd, 0, &x, &yA, &yB)) << "no lines on the left";
  ClearEndLines(stem, kUpperEnd);
  EXPECT_FALSE(EndLineExtent(stem, kUpperEnd, 1, &x, &yA, &yB));
}

TEST(StemEnds, AnEndWithoutASegmentHasNone) {
  CStemRecord stem = Stem();
  stem.segments[kLowerEnd].found = 1;
  stem.segments[kLowerEnd].x0 = 7;
  EXPECT_EQ(GetEndSegment(stem, kLowerEnd).x0, 7);
  EXPECT_THROW(GetEndSegment(stem, kUpperEnd), CLocExc_NotRecognizedBeam);
  EXPECT_THROW(GetEndSegment(stem, 2), CLocExc_NotRecognizedBeam);
  // The segment's lines recounted against the staff's thickness: two lines of 5 are one of 10.
  Staff staff;
  stem.segments[kLowerEnd].lineCount = 2;
  stem.segments[kLowerEnd].thickness = 5;
  RecountSegmentLines(stem, staff.params, kLowerEnd);
  EXPECT_EQ(stem.segments[kLowerEnd].lineCount, 1);
  EXPECT_EQ(stem.segments[kLowerEnd].thickness, 10);
}

}  // namespace
}  // namespace vuvoze::test
