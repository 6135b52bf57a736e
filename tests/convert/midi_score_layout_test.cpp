// The page layout of a score made from a MIDI sequence, worked out by hand for the staff and
// measure counts that reach each branch: both densities automatic, only the systems per page
// automatic, a fixed page of one system, a system gap that would grow too large, and a layout
// of more than 64 pages.

#include <gtest/gtest.h>

#include <vector>

#include "convert/midi_score_layout.h"

namespace vuvoze::test {
namespace {

TEST(MidiScoreLayout, FollowsTheDensityChosen) {
  struct Case {
    const char* name;
    int staves, measures, measuresPerSystem, systemsPerPage, division;
    bool fits;
    int staffHeight, noteStep, perSystem, perPage, pages, onLastPage, staffGap, systemGap;
  };
  const Case cases[] = {
      // H = 40 + 16 + 16; 4 - 1 measures a system; e = 7 x 72 = 504, P = trunc(2196 / 720 + 0.1) + 1;
      // g = (2700 - 864 - 1152) / 3 = 228, r = 228 / 144.
      {"auto, 3 staves, 100 measures", 3, 100, 0, 0, 16, true, 72, 9, 3, 4, 9, 2, 144, 228},
      {"auto, the 1/32 grid", 3, 100, 0, 0, 32, true, 72, 9, 2, 4, 13, 2, 144, 228},
      // 16 staves: no second step; e = 46 x 40 = 1840; 2e + 2H > 2700: one system a page,
      // f = min((2700 - 640) / 15, 120) / 40 = 3.
      {"auto, 16 staves", 16, 10, 0, 0, 16, true, 40, 5, 4, 1, 3, 1, 120, 180},
      // Only the systems per page automatic: P = trunc(2628 / 288 + 0.1) + 1 = 10; then
      // H = round(2700 / 37) = 73, held at 72; g = 1980 / 9 = 220.
      {"measures per system given", 1, 10, 2, 0, 16, true, 72, 9, 2, 10, 1, 5, 144, 220},
      // A given page keeps H = 64: g = (2700 - 256) / 3 = 814, f = min(814, 192) / 64 = 3.
      {"one system a page, 4 staves", 4, 20, 4, 1, 16, true, 64, 8, 4, 1, 5, 1, 192, 288},
      // Two systems of one staff: g = 2556, x far above 1.8: r = 1.8 and
      // f = trunc(2556 / 1.8) / 72; staff gap 1420, system gap 2556.
      {"a gap held at 1.8 staff gaps", 1, 8, 4, 2, 16, true, 72, 9, 4, 2, 1, 2, 1420, 2556},
      {"more than 64 pages", 1, 1000, 1, 1, 16, false, 64, 8, 1, 1, 1000, 1, 128, 192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConvLayout l;
    EXPECT_EQ(ComputeConversionLayout(c.staves, c.measures, c.measuresPerSystem, c.systemsPerPage, c.division, &l),
              c.fits);
    EXPECT_EQ(l.staffHeight, c.staffHeight);
    EXPECT_EQ(l.noteStep, c.noteStep);
    EXPECT_EQ(l.measuresPerSystem, c.perSystem);
    EXPECT_EQ(l.systemsPerPage, c.perPage);
    EXPECT_EQ(l.pageCount, c.pages);
    EXPECT_EQ(l.systemsOnLastPage, c.onLastPage);
    EXPECT_EQ(l.staffGap, c.staffGap);
    EXPECT_EQ(l.systemGap, c.systemGap);
  }
}

TEST(MidiScoreLayout, BarlinesStepEvenlyAndTheLastStandsAtTheSystemsEnd) {
  ConvLayout l;
  l.measuresPerSystem = 3;
  EXPECT_EQ(l.BarlineX(0), 100);
  EXPECT_EQ(l.BarlineX(1), 100 + 783);
  EXPECT_EQ(l.BarlineX(2), 100 + 2 * 783);
  EXPECT_EQ(l.BarlineX(3), 2449);
}

// A system's measures share its width by what their music needs: the even grid while every
// measure fits it, a crowded measure wider at the others' cost, and the music of all closed up
// alike when the system cannot hold it.
TEST(MidiScoreLayout, MeasuresShareTheSystemsWidthByTheirMusic) {
  struct Case {
    const char* name;
    int width;
    std::vector<MeasureRoom> measures;  // grid, overhead, content
    std::vector<int> widths;
  };
  const Case cases[] = {
      {"every measure fits its grid width", 2349, {{783, 45, 300}, {783, 27, 700}, {783, 27, 200}}, {783, 783, 783}},
      // 950 needed; the other two share 2349 - 950 = 1399 as 800 : 749 (722.5 and 676.5).
      {"a crowded measure takes what it needs", 2349, {{800, 50, 900}, {800, 30, 100}, {749, 30, 100}},
       {950, 722, 676}},
      // The second one's share (722) falls below its 750: it keeps 750, the third one the rest.
      {"a measure that would drop below its need keeps it", 2349, {{800, 50, 900}, {800, 30, 720}, {749, 30, 100}},
       {950, 750, 649}},
      // 850 of music room for 1500 of music: 600 and 900 close up to 340 and 510.
      {"too full: overheads kept, the music closes up alike", 1000, {{500, 100, 600}, {500, 50, 900}}, {440, 560}},
      {"a measure alone takes all that is left", 700, {{783, 27, 100}}, {700}},
      {"a measure alone too full for it", 300, {{783, 27, 400}}, {300}},
      // 120 + 100 of signatures in 200: the grid's 2 : 1, as if the measures held nothing.
      {"not even the signatures fit", 200, {{500, 120, 300}, {250, 100, 10}}, {133, 66}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> widths = ShareSystemWidth(c.width, c.measures);
    EXPECT_EQ(widths, c.widths);
  }
}

TEST(MidiScoreLayout, ChannelTenIsNotAStaff) {
  EXPECT_EQ(CountMelodicChannels(0x0000), 0);
  EXPECT_EQ(CountMelodicChannels(0x0200), 0);
  EXPECT_EQ(CountMelodicChannels(0x0201), 1);
  EXPECT_EQ(CountMelodicChannels(0xFFFF), 15);
  EXPECT_EQ(CountMelodicChannels(0x30001), 1) << "bits above the sixteen channels are not channels";
}

}  // namespace
}  // namespace vuvoze::test
