// The score view's scroll arithmetic: units that keep every scroll bar within 32767 positions,
// the rest below one unit, and the requests of the scroll bars.

#include <gtest/gtest.h>

#include "view/scroll_units.h"

namespace vuvoze {
namespace {

struct UnitCase {
  const char* name;
  int height;
  int client;
  int unit;
  int positions;
  int lastRest;
};

TEST(ScrollUnits, UnitsPositionsAndLastRestKeepEveryBarWithinItsRange) {
  const UnitCase cases[] = {
      {"a page that fits", 600, 800, 1, 600, 0},
      {"a short strip", 30000, 800, 1, 30000, 0},
      {"just over the range", 32000, 800, 2, 16400, 0},
      {"40,000 pixels in 800", 40000, 800, 2, 20400, 0},
      {"an odd total leaves a rest", 40001, 800, 2, 20400, 1},
      {"a long strip of pages", 250000, 700, 8, 31862, 4},
  };
  for (const UnitCase& c : cases) {
    SCOPED_TRACE(c.name);
    CScrollUnits s;
    s.SetLayoutSize(500, c.height, 500, c.client);
    EXPECT_EQ(s.Y().unit, c.unit);
    EXPECT_EQ(s.Y().positions, c.positions);
    EXPECT_EQ(s.Y().lastRest, c.lastRest);
    EXPECT_LE(s.Y().positions, CScrollUnits::kMaxPositions);
    // The layout's size comes back from the units.
    EXPECT_EQ(s.LayoutDeviceHeight(), c.height);
    // At the last position with the last rest, the bottom of the layout shows exactly.
    s.ScrollByUnits(0, s.Y().Limit(), true);
    if (s.Y().Enabled()) {
      EXPECT_EQ(s.TrueY() + c.client, c.height);
    }
  }
}

TEST(ScrollUnits, StepsFollowTheClient) {
  CScrollUnits s;
  s.SetLayoutSize(3000, 3000, 150, 800);
  EXPECT_EQ(s.Y().pageStep, 780);
  EXPECT_EQ(s.Y().lineStep, 80);
  EXPECT_EQ(s.X().pageStep, 130);
  EXPECT_EQ(s.X().lineStep, 15);
  s.SetLayoutSize(3000, 3000, 30, 50);
  EXPECT_EQ(s.Y().pageStep, 30);
  EXPECT_EQ(s.X().pageStep, 20);  // at least 20
  EXPECT_EQ(s.X().lineStep, 10);  // at least 10
}

TEST(ScrollUnits, PixelScrollingCarriesTheRestAndStopsAtBothEnds) {
  CScrollUnits s;
  s.SetLayoutSize(500, 40001, 500, 800);  // unit 2, last rest 1
  int dy = 0;
  s.ScrollByUnits(0, 5, false, nullptr, &dy);
  EXPECT_EQ(s.Y().pos, 2);
  EXPECT_EQ(s.Y().rest, 1);
  EXPECT_EQ(dy, -5);
  s.ScrollByUnits(0, -4, false, nullptr, &dy);
  EXPECT_EQ(s.Y().pos, 0);
  EXPECT_EQ(s.Y().rest, 1);
  // Below 0: position and rest 0, and the picture moves only as far as it could.
  s.ScrollByUnits(0, -50, false, nullptr, &dy);
  EXPECT_EQ(s.Y().pos, 0);
  EXPECT_EQ(s.Y().rest, 0);
  EXPECT_EQ(dy, 1);
  // Past the end: the limit with the last rest.
  s.ScrollByUnits(0, 1000000, false, nullptr, &dy);
  EXPECT_EQ(s.Y().pos, s.Y().Limit());
  EXPECT_EQ(s.Y().rest, 1);
  EXPECT_EQ(s.TrueY(), 40001 - 800);
  EXPECT_EQ(dy, -(40001 - 800));
}

TEST(ScrollUnits, ThumbTrackingCountsInPositionsAndReportsNoChange) {
  CScrollUnits s;
  s.SetLayoutSize(500, 40000, 500, 800);
  int dy = 0;
  EXPECT_TRUE(s.OnScroll(kScrollThumbTrack << 8 | kScrollEnd, 1000, nullptr, &dy));
  EXPECT_EQ(s.TrueY(), 2000);
  EXPECT_EQ(dy, -2000);
  EXPECT_FALSE(s.OnScroll(kScrollThumbTrack << 8 | kScrollEnd, 1000));
  // The thumb at the last position shows the bottom exactly.
  EXPECT_TRUE(s.OnScroll(kScrollThumbTrack << 8 | kScrollEnd, s.Y().Limit()));
  EXPECT_EQ(s.TrueY(), 40000 - 800);
}

TEST(ScrollUnits, RequestsOfTheScrollBars) {
  CScrollUnits s;
  s.SetLayoutSize(2000, 40000, 500, 800);
  // Line and page steps in pixels, bottom and top.
  s.OnScroll(kScrollEnd | kScrollLineDown << 8, 0);
  EXPECT_EQ(s.TrueY(), 80);
  s.OnScroll(kScrollEnd | kScrollPageDown << 8, 0);
  EXPECT_EQ(s.TrueY(), 860);
  s.OnScroll(kScrollLineDown | kScrollEnd << 8, 0);
  EXPECT_EQ(s.TrueX(), 50);
  EXPECT_EQ(s.TrueY(), 860);
  s.OnScroll(kScrollEnd | kScrollBottom << 8, 0);
  EXPECT_EQ(s.TrueY(), 40000 - 800);
  s.OnScroll(kScrollEnd | kScrollLineUp << 8, 0);
  EXPECT_EQ(s.TrueY(), 40000 - 880);
  s.OnScroll(kScrollEnd | kScrollTop << 8, 0);
  EXPECT_EQ(s.TrueY(), 0);
  EXPECT_EQ(s.Y().rest, 0);
  // Nothing moves an axis that has nothing to scroll.
  CScrollUnits small;
  small.SetLayoutSize(400, 400, 500, 800);
  EXPECT_FALSE(small.OnScroll(kScrollLineDown | kScrollLineDown << 8, 0));
  EXPECT_EQ(small.TrueY(), 0);
}

TEST(ScrollUnits, ZoomingKeepsTheCentreInPlace) {
  // 100% to 200%: the point at the centre of the view stays at the centre.
  CScrollUnits s;
  s.SetLayoutSize(2550, 3300, 800, 600);
  s.ScrollToDevicePoint(500, 1000);
  const int64_t oldX = s.TrueX(), oldY = s.TrueY();
  const int64_t centreX = oldX + 400, centreY = oldY + 300;
  s.SetLayoutSize(5100, 6600, 800, 600);
  s.KeepScrollCentre(2550, 3300, oldX, oldY);
  EXPECT_EQ(s.TrueX() + 400, centreX * 2);
  EXPECT_EQ(s.TrueY() + 300, centreY * 2);
  // A clicked point stays under the pointer, within the layout (it does not jump to the
  // centre).
  const int64_t beforeX = s.TrueX(), beforeY = s.TrueY();
  const int anchorX = int(beforeX + 100), anchorY = int(beforeY + 500);
  s.SetLayoutSize(10200, 13200, 800, 600);
  s.KeepScrollCentre(5100, 6600, beforeX, beforeY, &anchorX, &anchorY);
  EXPECT_EQ(s.TrueX() + 100, 2 * int64_t(anchorX));
  EXPECT_EQ(s.TrueY() + 500, 2 * int64_t(anchorY));
  // Near the end the position is held at the last one the layout allows: at the end of the
  // layout, a point near the client's bottom-right corner.
  s.ScrollToDevicePoint(10200 - 800, 13200 - 600);
  ASSERT_EQ(s.TrueX(), 10200 - 800);
  const int endX = 10190, endY = 13190;
  const int64_t endBeforeX = s.TrueX(), endBeforeY = s.TrueY();
  s.SetLayoutSize(5100, 6600, 800, 600);
  s.KeepScrollCentre(10200, 13200, endBeforeX, endBeforeY, &endX, &endY);
  EXPECT_EQ(s.TrueX(), 5100 - 800);
  EXPECT_EQ(s.TrueY(), 6600 - 600);
}

}  // namespace
}  // namespace vuvoze
