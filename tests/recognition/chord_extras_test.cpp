// What a chord gathers around its heads: the dots behind them (found, chosen by majority,
// trimmed by another symbol), the marks above and below, and who owns an accidental when a
// key signature or another stem claims it.

#include <gtest/gtest.h>

#include <vector>

#include "drawn_ink.h"
#include "recog_test_util.h"
#include "recognition/driver/chord_dots.h"
#include "recognition/driver/chord_marks.h"
#include "recognition/driver/stave_record.h"
#include "recognition/driver/stem_accidentals.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze::test {
namespace {

// A stem whose heads have the given dots, their dot boxes one after another right of x 130.
CStemRecord WithDots(const std::vector<int>& dots) {
  CStemRecord s;
  s.stemRect = {120, 40, 123, 200};
  s.headBox = {100, 100, 120, 200};
  s.bounds = {100, 40, 123, 200};
  s.headCount = int(dots.size());
  for (size_t k = 0; k < dots.size(); ++k) {
    CNoteRecord& h = s.heads[k];
    h.kept = 1;
    h.box = {100, 100 + 20 * int(k), 120, 116 + 20 * int(k)};
    h.dots = dots[k];
    h.dotsBox = {130, 104 + 20 * int(k), 130 + 10 * dots[k] + int(k), 110 + 20 * int(k)};
  }
  return s;
}

TEST(ChordDots, TheChordTakesTheDotsMostHeadsHave) {
  struct Case {
    const char* what;
    std::vector<int> dots;
    int chord, dotsRight, boundsRight;
  } cases[] = {
      {"1, 1, 2", {1, 1, 2}, 1, 141, 141},
      {"1, 2, 2, 0", {1, 2, 2, 0}, 2, 152, 152},
      {"0, 0, 1, 1: a tie goes to fewer", {0, 0, 1, 1}, 0, -1, 123},
      {"counts past three are not counted", {5, 5, 1}, 1, 142, 142},
  };
  for (const Case& c : cases) {
    CStemRecord s = WithDots(c.dots);
    s.dotsRight = -1;
    ChooseDots(s);
    EXPECT_EQ(s.dots, c.chord) << c.what;
    EXPECT_EQ(s.dotsRight, c.dotsRight) << c.what;
    EXPECT_EQ(s.bounds.right, c.boundsRight) << c.what;
  }
}

TEST(ChordDots, DotsASymbolTakesOverAreReducedToWhatTheRestHolds) {
  struct Case {
    const char* what;
    int chordDots;
    int headDots;
    Rect dotsBox, rect;
    bool changed;
    int dots;
    Rect newBox;
  } cases[] = {
      {"chord without dots", 0, 2, {130, 104, 150, 110}, {140, 100, 160, 120}, false, 2, {130, 104, 150, 110}},
      {"rect elsewhere", 2, 2, {130, 104, 150, 110}, {160, 100, 170, 120}, false, 2, {130, 104, 150, 110}},
      {"a single dot goes", 1, 1, {130, 104, 136, 110}, {135, 100, 160, 120}, true, 0, {130, 104, 136, 110}},
      {"more than three quarters covered",
       2,
       2,
       {130, 104, 150, 110},
       {134, 100, 160, 120},
       true,
       0,
       {130, 104, 150, 110}},
      {"the rest holds one dot", 2, 2, {130, 104, 150, 110}, {137, 100, 160, 120}, true, 1, {130, 104, 137, 110}},
      {"the rest still holds two", 2, 2, {130, 104, 150, 110}, {148, 100, 160, 120}, false, 2, {130, 104, 150, 110}},
      // A box one or two columns wide reaches the estimate even when covered across.
      {"one column covered from above: the rows below hold none",
       2,
       2,
       {130, 104, 131, 124},
       {125, 100, 160, 110},
       true,
       0,
       {130, 110, 131, 124}},
      // A box one or two columns wide covered whole leaves no rows to hold a dot.
      {"one column covered whole", 2, 2, {130, 104, 131, 118}, {120, 100, 160, 120}, true, 0, {130, 104, 130, 104}},
      {"two columns covered whole", 3, 3, {130, 104, 132, 118}, {120, 100, 160, 120}, true, 0, {130, 104, 130, 104}},
  };
  for (const Case& c : cases) {
    CStemRecord s = WithDots({c.headDots});
    s.heads[0].dotsBox = c.dotsBox;
    s.dots = c.chordDots;
    EXPECT_EQ(TrimDotsByRect(s, c.rect), c.changed) << c.what;
    EXPECT_EQ(s.heads[0].dots, c.dots) << c.what;
    const Rect& b = s.heads[0].dotsBox;
    EXPECT_EQ((std::vector<int>{b.left, b.top, b.right, b.bottom}),
              (std::vector<int>{c.newBox.left, c.newBox.top, c.newBox.right, c.newBox.bottom}))
        << c.what;
    if (c.changed) {
      EXPECT_EQ(s.dots, c.dots) << c.what << ": the chord chose again";
    }
  }
}

// Staff of line spacing 20 (height 80), heads 20 wide: dots 4 to 13 pixels across, sought from
// 4 columns right of the heads over windows 30 wide.
struct DotStaff {
  StaveEntry entry{};
  CStaveParams params;
  DotStaff() {
    entry.spacing = 20;
    params.page = &Geo();
    params.entry = &entry;
    params.referenceHeight = 80;
    params.filledHeadWidth = {20, 1, 20};
    params.openHeadWidth = {22, 1, 22};
  }
};

CStemRecord HeadsAt(const std::vector<std::pair<int, int>>& heads) {  // (position, top row)
  CStemRecord s;
  s.stemRect = {118, 20, 120, 200};
  for (const auto& [position, top] : heads) {
    CNoteRecord& h = s.heads[s.headCount++];
    h.kept = 1;
    h.position = position;
    h.box = {100, top, 120, top + 16};
  }
  s.BuildHeadOrder();
  s.UpdateHeadBoxes();
  return s;
}

TEST(ChordDots, EachHeadSearchesItsOwnBandRightOfTheChord) {
  // One head with its box at rows 100 .. 115; a 5 x 5 dot at rows dotTop .. dotTop + 4.
  struct Case {
    const char* what;
    int position, dotTop;
    int dots;
  } cases[] = {
      {"on a line: the space above", 132, 94, 1},
      {"on a line: the space below", 132, 112, 1},
      {"on a line: beyond a head height", 132, 86, 0},
      {"in a space: its own rows", 131, 103, 1},
      {"in a space: above its box", 131, 95, 0},
      {"top space: widened upward", 135, 95, 1},
      {"bottom space: not widened", 129, 114, 0},
      {"below the staff: widened downward", 125, 114, 1},
      {"two dots", 131, 105, 2},
  };
  for (const Case& c : cases) {
    Ink ink;
    ink.Box(127, c.dotTop, 132, c.dotTop + 5);
    if (c.dots == 2) ink.Box(137, c.dotTop, 142, c.dotTop + 5);
    ASSERT_TRUE(DrawInk(300, 250, ink));
    DotStaff staff;
    CStemRecord s = HeadsAt({{c.position, 100}});
    FindAugmentationDots(s, staff.params);
    EXPECT_EQ(s.heads[0].dots, c.dots) << c.what;
    if (c.dots) {
      EXPECT_EQ(s.heads[0].dotsBox.top, c.dotTop) << c.what;
    }
  }
}

TEST(ChordDots, ALowerHeadOnALineSearchesBelowTheDotsOfTheHeadAbove) {
  // Heads on lines at rows 100 and 120; one dot at rows 110 .. 115 belongs to the upper head.
  // The lower head's band would reach its last four rows.
  ASSERT_TRUE(DrawInk(300, 250, Ink().Box(127, 110, 132, 116)));
  DotStaff staff;
  CStemRecord s = HeadsAt({{138, 100}, {136, 120}});
  FindAugmentationDots(s, staff.params);
  EXPECT_EQ(s.heads[0].dots, 1);
  EXPECT_EQ(s.heads[1].dots, 0);
}

TEST(ChordAccidentals, AKeySignatureItemIsTheAccidentalOfTheNearestHead) {
  // Head 0's accidental stands two head widths away, head 1's right before it.
  auto stem = [] {
    CStemRecord s;
    s.headCount = 2;
    s.heads[0].box = {100, 100, 120, 116};
    s.heads[0].accidental = 0x80;
    s.heads[0].accidentalBox = {50, 96, 60, 120};
    s.heads[1].box = {100, 130, 120, 146};
    s.heads[1].accidental = 0x20;
    s.heads[1].accidentalBox = {85, 120, 95, 146};
    return s;
  };
  struct Case {
    const char* what;
    Rect rect;
    bool result;
    int out;
    int first, second;  // the heads' accidentals afterwards
  } cases[] = {
      {"meeting the far one, then the near one", {40, 100, 96, 140}, true, 1, -1, 0x20},
      {"meeting the far one only", {40, 100, 70, 110}, true, 9, -1, 0x20},
      {"meeting none", {200, 100, 220, 110}, false, 9, 0x80, 0x20},
      {"the near one only", {88, 140, 90, 150}, true, 1, 0x80, 0x20},
  };
  for (const Case& c : cases) {
    CStemRecord s = stem();
    int out = 9;
    EXPECT_EQ(ClaimsAccidentalRect(s, c.rect, &out), c.result) << c.what;
    EXPECT_EQ(out, c.out) << c.what;
    EXPECT_EQ(s.heads[0].accidental, c.first) << c.what;
    EXPECT_EQ(s.heads[1].accidental, c.second) << c.what;
    if (c.first == -1) {
      EXPECT_TRUE(s.heads[0].accidentalBox.IsEmpty()) << c.what;
    }
  }
}

TEST(ChordAccidentals, AnAccidentalTwoStemsShareIsLeftToTheOther) {
  // Staff height 80: an overlap of at least 10 columns and 20 rows is one accidental.
  struct Case {
    const char* what;
    Rect theirs;
    bool dropped;
  } cases[] = {
      {"10 x 20", {60, 110, 80, 130}, true},
      {"9 x 20", {61, 110, 80, 130}, false},
      {"10 x 19", {60, 111, 80, 140}, false},
  };
  StaveEntry entry{};
  CStaveParams params;
  params.referenceHeight = 80;
  params.entry = &entry;
  for (const Case& c : cases) {
    CStemRecord mine;
    mine.stemRect = {120, 40, 123, 160};
    mine.headCount = 1;
    mine.heads[0].box = {100, 100, 120, 116};
    mine.heads[0].accidental = 0x80;
    mine.heads[0].accidentalBox = {50, 100, 70, 130};
    mine.UpdateBounds(1);
    CStemRecord other;
    other.headCount = 2;
    other.heads[1].accidental = 0x80;
    other.heads[1].accidentalBox = c.theirs;
    EXPECT_EQ(DropSharedAccidentals(mine, other, params), c.dropped) << c.what;
    EXPECT_EQ(mine.heads[0].accidental, c.dropped ? -1 : 0x80) << c.what;
    EXPECT_EQ(mine.bounds.left, c.dropped ? 100 : 50) << c.what << ": the bounds made again";
  }
}

TEST(ChordMarks, ATenutoOnALedgerLineIsNoTenuto) {
  StaveEntry entry{};
  CStaveParams params;
  params.referenceHeight = 80;  // the ledger box grows by 8 rows
  params.entry = &entry;
  struct Case {
    const char* what;
    int32_t marks;
    Rect below, above;
    bool cleared;
    int32_t left;
  } cases[] = {
      {"below, within 8 rows of the ledger",
       kMarkTenutoBelow | kMarkStaccatoBelow,
       {100, 209, 120, 212},
       {},
       true,
       kMarkStaccatoBelow},
      {"below, just past them", kMarkTenutoBelow, {100, 210, 120, 213}, {}, false, kMarkTenutoBelow},
      {"above and below", kMarkTenutoBelow | kMarkTenutoAbove, {100, 205, 120, 208}, {100, 195, 120, 198}, true, 0},
      {"no tenuto", kMarkAccentAbove, {100, 205, 120, 208}, {}, false, kMarkAccentAbove},
  };
  for (const Case& c : cases) {
    CStemRecord s;
    s.marks = c.marks;
    s.markBoxes[9] = c.below;
    s.markBoxes[8] = c.above;
    EXPECT_EQ(DropTenutoAtLedger(s, Rect{95, 200, 125, 202}, params), c.cleared) << c.what;
    EXPECT_EQ(s.marks, c.left) << c.what;
  }
}

TEST(ChordMarks, BowingsOnlyWithTheOptionAndNoStaccatoBesideAFermata) {
  // A stem up with its head: stem x 221 .. 223, rows 150 .. 249, head rows 230 .. 249. Above
  // it a down bow; below the head a staccato dot, and in the second drawing a fermata under it.
  StaveEntry entry{};
  entry.spacing = 20;
  entry.left = 0;
  entry.sampleCount = 2;
  entry.sample[0].y[0] = 170;
  CStaveParams params;
  params.page = &Geo();
  params.entry = &entry;
  params.referenceHeight = 80;
  params.filledHeadWidth = {24, 1, 24};
  auto stem = [] {
    CStemRecord s;
    s.stemRect = {221, 150, 224, 250};
    s.headBox = {200, 230, 224, 250};
    return s;
  };
  Ink marks;
  marks.Box(221, 150, 224, 250).Disc(211, 240, 10);
  marks.Box(196, 100, 228, 106).Box(196, 106, 200, 126).Box(224, 106, 228, 126);
  marks.Disc(212, 262, 3);
  ASSERT_TRUE(DrawInk(500, 420, marks));
  for (bool bowings : {false, true}) {
    Geo().m_bBowings = bowings;
    CStemRecord s = stem();
    EXPECT_TRUE(FindArticulations(s, params));
    EXPECT_EQ(s.marks & (kMarkUpBow | kMarkDownBow), bowings ? kMarkDownBow : 0) << bowings;
    EXPECT_EQ(s.marks & kMarkStaccatoBelow, kMarkStaccatoBelow) << bowings;
    if (bowings) {
      EXPECT_EQ(s.markBoxes[1].left, 196);
    }
  }
  Geo().m_bBowings = false;
  ASSERT_TRUE(DrawInk(500, 420, Ink(marks).HalfRing(212, 290, 14, 18, false).Disc(212, 296, 3)));
  CStemRecord s = stem();
  EXPECT_TRUE(FindArticulations(s, params));
  EXPECT_EQ(s.marks & kMarkFermataBelow, kMarkFermataBelow);
  EXPECT_EQ(s.marks & (kMarkStaccatoAbove | kMarkStaccatoBelow), 0) << "no staccato sought beside a fermata";
}

}  // namespace
}  // namespace vuvoze::test
