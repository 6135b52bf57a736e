// Objects clear of a staff: the ledger-line test of an object above or below a staff, and the
// blobs of the regions above and below it.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "drawn_ink.h"
#include "recog_test_util.h"
#include "recognition/classifiers/ledger_lines.h"
#include "recognition/classifiers/outer_blobs.h"
#include "recognition/classifiers/search_regions.h"

namespace vuvoze::test {
namespace {

// Five lines two pixels thick, 20 apart, from x 100 to 1100, the top one at `top`.
void StaffLines(Ink& ink, int top) {
  for (int k = 0; k < 5; ++k) ink.Box(100, top + 20 * k, 1100, top + 20 * k + 2);
}
// A ledger line 44 pixels long (a head's width and a half) centred on x.
void Ledger(Ink& ink, int x, int y, int half = 22) { ink.Box(x - half, y, x + half, y + 2); }

TEST(LedgerLines, AnObjectOffTheStaffIsExplainedOnlyByThinLinesFromTheStaffOutwards) {
  const auto headOnThirdLedgerBelow = [](Ink& ink) {
    for (int y : {300, 320, 340}) Ledger(ink, 600, y);
    ink.Disc(600, 340, 9);
  };
  // The staff's lines at 200 .. 280 are positions 10 .. 14; 300, 320, 340 are 15, 16, 17 and
  // 180, 160, 140 are 9, 8, 7.
  const struct {
    const char* what;
    int staffTop, pageHeight;
    std::function<void(Ink&)> draw;
    Rect16 object;
    int result, first, last;  // the covered positions when explained
  } cases[] = {
      {"a head on the third ledger line below", 200, 500, headOnThirdLedgerBelow, Rect16(578, 330, 622, 350), 1, 16,
       17},
      {"the same head without ledger lines", 200, 500, [](Ink& ink) { ink.Disc(600, 340, 9); },
       Rect16(578, 330, 622, 350), 0, 0, -1},
      {"a head on the third ledger line above", 200, 500,
       [](Ink& ink) {
         for (int y : {180, 160, 140}) Ledger(ink, 600, y);
         ink.Disc(600, 140, 9);
       },
       Rect16(578, 130, 622, 150), 1, 7, 8},
      // A line as long as a ledger line but as thick as a block.
      {"a block where the first ledger line belongs", 200, 500, [](Ink& ink) { ink.Box(578, 305, 622, 330); },
       Rect16(578, 305, 622, 330), 0, 0, -1},
      {"at the page's bottom edge", 200, 350, headOnThirdLedgerBelow, Rect16(578, 330, 622, 380), 1, 16, 17},
      {"wholly below the page", 200, 350, [](Ink&) {}, Rect16(578, 360, 622, 380), 0, 0, -1},
      // Staff lines at 40 .. 120: the ledger lines at 20 and 0, the head cut by the page's top.
      {"at the page's top edge", 40, 500,
       [](Ink& ink) {
         for (int y : {20, 0}) Ledger(ink, 600, y);
         ink.Disc(600, 0, 9);
       },
       Rect16(578, -10, 622, 10), 1, 8, 9},
  };
  std::vector<int16_t> profile(1200);
  for (const auto& c : cases) {
    Ink ink;
    StaffLines(ink, c.staffTop);
    c.draw(ink);
    ASSERT_TRUE(DrawInk(1200, c.pageHeight, ink)) << c.what;
    const StaveEntry staff = DrawnStaff(c.staffTop, 20, 100, 1100);
    LedgerPositions positions;
    EXPECT_EQ(FindLedgerLines(Geo(), staff, c.object, 4, profile.data(), positions), c.result) << c.what;
    if (!c.result) continue;
    EXPECT_EQ(positions.first, c.first) << c.what;
    EXPECT_EQ(positions.last, c.last) << c.what;
  }
  Geo().ReleaseBuffers();
}

TEST(LedgerLines, AVerifiedLineMovesItsPositionAndThoseBeyondIt) {
  // The first ledger line below is drawn 3 pixels low (at 303): position 15 moves there and
  // the positions further out keep the new spacing of 23.
  Ink ink;
  StaffLines(ink, 200);
  Ledger(ink, 600, 303);
  Ledger(ink, 600, 326);
  ink.Disc(600, 326, 9);
  ASSERT_TRUE(DrawInk(1200, 500, ink));
  const StaveEntry staff = DrawnStaff(200, 20, 100, 1100);
  std::vector<int16_t> profile(1200);
  LedgerPositions positions;
  ASSERT_EQ(FindLedgerLines(Geo(), staff, Rect16(578, 300, 622, 336), 4, profile.data(), positions), 1);
  EXPECT_EQ(positions.y[15], 303);
  EXPECT_EQ(positions.y[16], 326);
  EXPECT_EQ(positions.y[17], 349);
  EXPECT_EQ(positions.y[14], 280);
  Geo().ReleaseBuffers();
}

TEST(OuterBlobs, GroupsClearOfTheStaffBecomeRectanglesUnlessTheyStandOnLedgerLines) {
  // The page's first staff, lines at 100 .. 180 (height 80): the region below reaches to 340
  // and is searched from 220 to 300; the region above from 20 to 80.
  const auto word = [](int top, int bottom) {
    return [top, bottom](Ink& ink) {
      for (int k = 0; k < 10; ++k) ink.Box(200 + 20 * k, top, 214 + 20 * k, bottom);
    };
  };
  const struct {
    const char* what;
    std::function<void(Ink&)> draw;
    bool below;
    int nextStaffTop;  // 0: none
    int capacity;
    std::vector<Rect16> want;
  } cases[] = {
      {"a word below", word(240, 270), true, 0, kRectTableWords, {Rect16(200, 240, 394, 270)}},
      {"a word above", word(30, 60), false, 0, kRectTableWords, {Rect16(200, 30, 394, 60)}},
      // Narrower than twice the staff height: a note on its ledger lines is no blob ...
      {"a group on ledger lines",
       [](Ink& ink) {
         for (int y : {200, 220, 240}) Ledger(ink, 600, y, 50);
         ink.Disc(600, 250, 10.5);
       },
       true,
       0,
       kRectTableWords,
       {}},
      // ... a block as wide is one.
      {"a block as wide",
       [](Ink& ink) { ink.Box(550, 240, 650, 262); },
       true,
       0,
       kRectTableWords,
       {Rect16(550, 240, 650, 262)}},
      {"a band taller than a line of text",
       [](Ink& ink) { ink.Box(200, 225, 400, 300); },
       true,
       0,
       kRectTableWords,
       {}},
      {"no wider than the staff is high", [](Ink& ink) { ink.Box(200, 240, 280, 270); }, true, 0, kRectTableWords, {}},
      // The next staff's top line 10 pixels below this one's bottom line: no region below.
      {"staves that touch", word(240, 270), true, 190, kRectTableWords, {}},
      {"a full table", word(240, 270), true, 0, kRectTableFirst, {}},
  };
  std::vector<int16_t> profile(1200), work(1200);
  for (const auto& c : cases) {
    Ink ink;
    StaffLines(ink, 100);
    if (c.nextStaffTop) StaffLines(ink, c.nextStaffTop);
    c.draw(ink);
    ASSERT_TRUE(DrawInk(1200, 600, ink)) << c.what;
    StaveEntry staff = DrawnStaff(100, 20, 100, 1100);
    const StaveEntry next = DrawnStaff(c.nextStaffTop, 20, 100, 1100);
    const StaffContext context{nullptr, &staff, c.nextStaffTop ? &next : nullptr};
    MeasureBox regions{};
    ASSERT_EQ(MakeStaffSearchRegions(context, 600, regions), 1);
    std::vector<int16_t> table(kRectTableWords, 0);
    table[0] = kRectTableFirst;
    EXPECT_EQ(
        FindOuterBlobs(Geo(), c.below, regions, context, 4, table.data(), c.capacity, profile.data(), work.data()),
        int(c.want.size()))
        << c.what;
    std::vector<Rect16> found;
    for (int k = kRectTableFirst; k + 4 <= table[0]; k += 4)
      found.push_back(Rect16(table[size_t(k)], table[size_t(k + 1)], table[size_t(k + 2)], table[size_t(k + 3)]));
    EXPECT_EQ(found, c.want) << c.what;
  }
  Geo().ReleaseBuffers();
}

}  // namespace
}  // namespace vuvoze::test
