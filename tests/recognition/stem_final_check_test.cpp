// The last test of a stem: its heads settled to one kind, stems that do not reach past their
// heads or are too short dropped, heads read into a flag removed, the stem trimmed to its
// heads.

#include "recognition/driver/stem_final_check.h"

#include <gtest/gtest.h>

#include <vector>

#include "drawn_ink.h"
#include "recog_test_util.h"
#include "recognition/driver/stave_record.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze::test {
namespace {

// A staff 80 high on a blank page; a stem up at x 200 .. 202 with its heads left of it.
struct Staff {
  StaveEntry entry{};
  CStaveParams params;
  Staff() {
    entry.spacing = 20;
    entry.sampleCount = 2;
    params.page = &Geo();
    params.entry = &entry;
    params.referenceHeight = 80;
    params.filledHeadWidth = {20, 1, 20};
    params.openHeadWidth = {22, 1, 22};
  }
};

struct Head {
  int top;
  int filled;
  int position;
};

CStemRecord StemUp(int top, int bottom, const std::vector<Head>& heads) {
  CStemRecord s;
  s.stemRect = {200, top, 203, bottom};
  for (const Head& h : heads) {
    CNoteRecord& n = s.heads[s.headCount++];
    n.kept = 1;
    n.left = 1;
    n.filled = h.filled;
    n.position = h.position;
    n.box = {180, h.top, 200, h.top + 16};
  }
  s.leftHeads = s.headCount;
  s.BuildHeadOrder();
  s.UpdateBounds(1);
  return s;
}

CStemRecord WithLedgers(CStemRecord stem, int lines) {
  stem.ledgerLines = lines;
  return stem;
}

// Ledger lines as the search for the heads' rows finds them: how many, and the positions of
// the ones farthest above and below the staff.
CStemRecord WithLedgersAt(CStemRecord stem, int lines, int outermostAbove, int outermostBelow) {
  stem.ledgerLines = lines;
  stem.outermostLedgerAbove = outermostAbove;
  stem.outermostLedgerBelow = outermostBelow;
  return stem;
}

TEST(StemFinalCheck, StemsThatDoNotStandForANoteGo) {
  ASSERT_TRUE(DrawInk(400, 300, Ink()));
  struct Case {
    const char* what;
    CStemRecord stem;
    bool goes;
    int heads;
  } cases[] = {
      {"no head", StemUp(60, 200, {}), true, 0},
      {"one head at the lower end", StemUp(60, 200, {{184, 1, 128}}), false, 1},
      {"one open and two filled heads: the open one goes",
       StemUp(60, 200, {{184, 1, 128}, {168, 0, 130}, {152, 1, 132}}), false, 2},
      // (H + 2) / 4 = 20: the stem must reach 20 rows past its head.
      {"its head 19 rows below the stem top", StemUp(100, 135, {{119, 1, 128}}), true, 1},
      {"a short stem with its heads at the top", StemUp(100, 150, {{100, 1, 136}}), true, 1},
      // (3H + 4) / 8 = 30; the head reaches past the stem's end, so only the length tells.
      {"30 rows long", StemUp(164, 194, {{184, 1, 128}}), true, 1},
      // Positions 138 and 126 stand on the first ledger lines: without a ledger line found, a
      // head there or further out is ink beside the staff (a tempo mark's note).
      {"a head on the first ledger above, no ledger found", StemUp(60, 200, {{184, 1, 138}}), true, 1},
      {"a head below the first ledger below, no ledger found", StemUp(60, 200, {{184, 1, 125}}), true, 1},
      {"a head in the space above the staff", StemUp(60, 200, {{184, 1, 137}}), false, 1},
      {"a chord reaching into the staff", StemUp(60, 200, {{184, 1, 136}, {168, 1, 140}}), false, 2},
      {"a head above the staff with its ledger lines", WithLedgers(StemUp(60, 200, {{184, 1, 141}}), 2), false, 1},
      // A line found only next to the staff is not the ledger line of a head three lines out:
      // the tuplet bracket over the staff, under a tempo mark's note (E6 at 142).
      {"a head on the third ledger above, only the first found",
       WithLedgersAt(StemUp(60, 200, {{184, 1, 142}}), 1, 138, kNoLedgerPosition), true, 1},
      {"a head below the third ledger below, only the first found",
       WithLedgersAt(StemUp(60, 200, {{184, 1, 121}}), 1, kNoLedgerPosition, 126), true, 1},
      {"a head above the staff, a line found only below it",
       WithLedgersAt(StemUp(60, 200, {{184, 1, 140}}), 1, kNoLedgerPosition, 126), true, 1},
      // One line next to the head may be faint or broken and missed.
      {"a head on the third ledger above, the second found",
       WithLedgersAt(StemUp(60, 200, {{184, 1, 142}}), 2, 140, kNoLedgerPosition), false, 1},
      {"a head in the space above the second ledger, the first found",
       WithLedgersAt(StemUp(60, 200, {{184, 1, 141}}), 1, 138, kNoLedgerPosition), false, 1},
      {"a head below the third ledger below, the second found",
       WithLedgersAt(StemUp(60, 200, {{184, 1, 121}}), 2, kNoLedgerPosition, 124), false, 1},
      {"a chord with a head at its own ledger line",
       WithLedgersAt(StemUp(60, 200, {{184, 1, 138}, {168, 1, 144}}), 1, 138, kNoLedgerPosition), false, 2},
  };
  for (Case& c : cases) {
    Staff staff;
    EXPECT_EQ(FinalCheck(c.stem, staff.params), c.goes) << c.what;
    EXPECT_EQ(c.stem.headCount, c.heads) << c.what;
    if (!c.goes) {
      EXPECT_EQ(c.stem.hasFilledHeads, 1) << c.what;
      EXPECT_EQ(c.stem.stemRect.bottom, c.stem.headBox.bottom) << c.what << ": trimmed to its heads";
    }
  }
}

TEST(StemFinalCheck, HeadsReadIntoAFlagAreRemovedButNeverTheLast) {
  ASSERT_TRUE(DrawInk(400, 300, Ink()));
  Staff staff;
  // Two filled heads near the stem top inside the flag's box, one at the bottom.
  CStemRecord s = StemUp(60, 200, {{62, 1, 148}, {76, 1, 146}, {184, 1, 128}});
  s.flagCount = 1;
  s.flagBox = {180, 60, 220, 100};
  EXPECT_FALSE(FinalCheck(s, staff.params));
  ASSERT_EQ(s.headCount, 1);
  EXPECT_EQ(s.heads[0].position, 128);
  // Every head in the flag: one stays.
  CStemRecord all = WithLedgers(StemUp(60, 200, {{62, 1, 148}, {76, 1, 146}}), 6);
  all.flagCount = 1;
  all.flagBox = {180, 60, 220, 100};
  FinalCheck(all, staff.params);
  EXPECT_EQ(all.headCount, 1);
}

}  // namespace
}  // namespace vuvoze::test
