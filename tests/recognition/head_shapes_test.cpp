// The shape tests of a head box: solid and half-empty boxes decided before any grading,
// boxes too narrow to be a head, profiles that end at the box's edge never read past, and a
// filled head beside a thin stem and a thick one; the ledger rows found beside a stem.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "recog_test_util.h"
#include "recognition/driver/head_shape_tests.h"
#include "recognition/driver/note_localisation.h"
#include "recognition/driver/stave_record.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze::test {
namespace {

// A page of the given ink with stave parameters for a staff 80 high and heads 20 wide.
class InkPage {
 public:
  explicit InkPage(const std::function<bool(int, int)>& black) {
    ok = BuildRunsOnly(DrawnPage(400, 200, black));
    for (int i = 0; i < kWorkBufferCount; ++i) {
      m_buffers[size_t(i)].assign(4 * 400, 0);
      m_table[i] = m_buffers[size_t(i)].data();
    }
    params.valid = 1;
    params.page = &Geo();
    params.referenceHeight = 80;
    params.filledHeadWidth = {20, 1, 20};
    params.openHeadWidth = {22, 1, 22};
    params.SetTrBufs(&m_table);
  }

  // The smoothed column profile of the box's rows over columns box.left .. right - 1, in a
  // buffer with `poison` after its end.
  std::vector<int16_t> Profile(const Rect& box, int16_t poison) const {
    std::vector<int16_t> p(size_t(box.Width() + 8), poison);
    int16_t mn, mx, mean;
    GetColumnProfile(Geo(), Rect16(box), &mn, &mx, &mean, p.data());
    for (int i = 1; i < box.Width(); ++i) p[size_t(i)] = int16_t((p[size_t(i - 1)] + p[size_t(i)]) / 2);
    return p;
  }

  int Open(CNoteRecord& head) const {
    const std::vector<int16_t> p = Profile(head.box, 0);
    return OpenHeadTest(head, HeadProfile{p.data(), head.box.Width()}, params);
  }

  int Filled(CNoteRecord& head, int16_t poison = 0) const {
    const std::vector<int16_t> p = Profile(head.box, poison);
    return FilledHeadTest(head, HeadProfile{p.data(), head.box.Width()}, params);
  }

  bool ok = false;
  CStaveParams params;

 private:
  std::vector<int16_t> m_buffers[kWorkBufferCount];
  WorkBufferTable m_table{};
};

// Ink drawn from rows of text ('#' ink) with their first column at x = left and their first row
// at y = top; a row of ink alone is a staff line, drawn across the page.
std::function<bool(int, int)> ArtInk(const std::vector<std::string>& rows, int left, int top) {
  return [&rows, left, top](int x, int y) {
    const int fx = x - left, fy = y - top;
    if (fy < 0 || fy >= int(rows.size())) return false;
    const std::string& row = rows[size_t(fy)];
    if (row.find('.') == std::string::npos) return true;
    return fx >= 0 && fx < int(row.size()) && row[size_t(fx)] == '#';
  };
}

CNoteRecord HeadAt(const Rect& box, bool left) {
  CNoteRecord h;
  h.box = box;
  h.left = left ? 1 : 0;
  h.position = 131;
  return h;
}

TEST(HeadShapes, SolidAndHalfEmptyBoxesAreDecidedBeforeAnyGrading) {
  const struct Case {
    const char* what;
    std::function<bool(int, int)> ink;
    Rect box;
    int accepted;
    double score;
  } cases[] = {
      {"solid box", [](int x, int y) { return x >= 100 && x < 120 && y >= 50 && y < 66; }, {100, 50, 120, 66}, 1, 1.0},
      {"solid 5 x 5",
       [](int x, int y) { return x >= 100 && x < 105 && y >= 50 && y < 55; },
       {100, 50, 105, 55},
       1,
       1.0},
      {"upper third only",
       [](int x, int y) { return x >= 100 && x < 120 && y >= 50 && y < 55; },
       {100, 50, 120, 66},
       0,
       -1.0},
      // Ink enough to be graded, but narrower than 3/4 of its height.
      {"narrow",
       [](int x, int y) { return x >= 100 && x < 110 && y >= 40 && y < 60 && y != 50 && y != 51; },
       {100, 40, 110, 60},
       0,
       -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InkPage page(c.ink);
    ASSERT_TRUE(page.ok);
    CNoteRecord head = HeadAt(c.box, false);
    head.score = -1.0;
    EXPECT_EQ(page.Filled(head), c.accepted);
    EXPECT_DOUBLE_EQ(head.score, c.score);
    EXPECT_EQ(head.filled, c.accepted);
  }
}

TEST(HeadShapes, ProfileEndingAtTheStemIsNeverReadPast) {
  // A head left of a stem: a slanted blot whose profile ends at the stem's left edge.
  auto ink = [](int x, int y) {
    const double dx = x + 0.5 - 110, dy = y + 0.5 - 58;
    const double u = dx * 0.94 - dy * 0.34, v = dx * 0.34 + dy * 0.94;
    return u * u / 144.0 + v * v / 49.0 <= 1.0 || (x >= 121 && x < 124 && y >= 0 && y < 58);
  };
  InkPage page(ink);
  ASSERT_TRUE(page.ok);
  CNoteRecord a = HeadAt(Rect{98, 50, 121, 66}, true), b = a;
  page.Filled(a, 0);
  page.Filled(b, 30000);
  EXPECT_GT(a.score, 0.0);
  EXPECT_DOUBLE_EQ(a.score, b.score);
}

// A filled head left of a stem going up, on the middle line of a staff of spacing 12 at 200 dpi
// ('#' ink, rows 0 .. 27 from 50 and columns 0 .. 23 from 100 on the page; full rows are staff
// lines, drawn across the page): the same engraving with a stem one pixel wide, which touches the
// head at its tip alone, and with one three pixels wide, which covers the tip. The head's box
// ends at the stem's left edge. Under the thin stem the head was refused: the stem's own column,
// whose run through the head's middle row is only the staff line there, was counted as a notch
// in the head's stem side.
TEST(HeadShapes, AFilledHeadIsReadBesideAStemOfAnyWidth) {
  // clang-format off
  const std::vector<std::string> thinStem = {
      "########################",
      "########################",
      "...................#....",
      "...................#....",
      "...................#....",
      "...................#....",
      "...................#....",
      "..........########.#....",
      "........############....",
      ".......#############....",
      "......##############....",
      ".....##############.....",
      "########################",
      "########################",
      "....##############......",
      "....#############.......",
      "....############........",
      ".....##########.........",
      "......#######...........",
      "..........########......",
      "........###########.....",
      ".......############.....",
      "......#############.....",
      ".....##############.....",
      "########################",
      "########################",
      "....##############......",
      "....#############.......",
  };
  // clang-format on
  std::vector<std::string> thickStem = thinStem;
  for (int y = 2; y <= 7; ++y) thickStem[size_t(y)].replace(17, 3, "###");
  const struct Case {
    const char* what;
    const std::vector<std::string>& rows;
    Rect box;
  } cases[] = {
      {"stem a pixel wide", thinStem, {105, 58, 119, 69}},
      {"stem three pixels wide", thickStem, {104, 58, 117, 69}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InkPage page(ArtInk(c.rows, 100, 50));
    ASSERT_TRUE(page.ok);
    page.params.referenceHeight = 48;
    page.params.filledHeadWidth = {14, 1, 14};
    CNoteRecord head = HeadAt(c.box, true);
    head.position = 132;
    EXPECT_EQ(page.Filled(head), 1) << "score " << head.score;
    EXPECT_EQ(head.filled, 1);
  }
}

// Half notes of a worn copy (thinner print with specks), cut from the time-signature pages as
// recognition sees them after thickening the thin print, each with a speck inside its head's hole
// ('#' ink, drawn from column 100 and row 50 of the page; full rows are staff lines): a half left
// of a stem going up in the second space, with a speck of 3 x 3 pixels in the hole's lower left,
// and a dotted half right of a stem going down in the third space, with one of 2 x 2 in the
// middle. The trace of the hole stopped at the speck, as
// at the hole's end, and the heads were refused, the notes lost. The same head with its hole
// inked, a quarter, is still no open head.
TEST(HeadShapes, AnOpenHeadStaysOpenWithASpeckInItsHole) {
  // clang-format off
  const std::vector<std::string> speckLowLeft = {
      "...........................######",
      "#################################",
      "#################################",
      "#################################",
      "...........######################",
      ".........################...#####",
      "........###############.....#####",
      ".......##############........####",
      "......#############..........####",
      "......############..........#####",
      ".....###########............#####",
      ".....#########............######.",
      ".....########............#######.",
      "....########............########.",
      "....######............##########.",
      "....#####..###.......##########..",
      "....####...###.....############..",
      "....####...###...#############...",
      "....###.........#############....",
      "....####......##############.....",
      "....#####...###############......",
      "...#######################.......",
      "#################################",
      "#################################",
  };
  const std::vector<std::string> speckInTheMiddle = {
      "..................................",
      "##################################",
      "##################################",
      "##################################",
      "........#######################...",
      "......################...#####....",
      ".....###############......####....",
      "....##############........####....",
      "...#############..........####....",
      "...############..........#####....",
      "..###########............#####....",
      "..#########............######.....",
      "..########......##....#######.....",
      ".########.......##...########.....",
      ".######............##########.....",
      ".#####............##########......",
      "#####...........############......",
      "#####.........#############.......",
      "####.........#############........",
      "#####......##############.........",
      "######...###############..........",
      "#######################...........",
      "##################################",
      "##################################",
      "##################################",
  };
  // clang-format on
  // The first head with its hole inked up to the stem: a quarter.
  std::vector<std::string> inked = speckLowLeft;
  for (size_t y = 4; y <= 21; ++y) {
    std::string& row = inked[y];
    const size_t first = row.find('#'), last = row.rfind('#');
    row.replace(first, last - first + 1, last - first + 1, '#');
  }
  const struct Case {
    const char* what;
    const std::vector<std::string>& rows;
    Rect box;
    bool leftOfStem;
    int open;
  } cases[] = {
      {"speck in the hole's lower left", speckLowLeft, {104, 53, 129, 71}, true, 1},
      {"speck in the hole's middle", speckInTheMiddle, {104, 53, 130, 72}, false, 1},
      {"the hole inked", inked, {104, 53, 129, 71}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InkPage page(ArtInk(c.rows, 100, 50));
    ASSERT_TRUE(page.ok);
    page.params.openHeadWidth = {25, 1, 25};
    CNoteRecord head = HeadAt(c.box, c.leftOfStem);
    head.position = 131;
    EXPECT_EQ(page.Open(head), c.open) << "score " << head.score;
    if (c.open) {
      EXPECT_EQ(head.filled, 0);
    }
  }
}

// The ledger rows the search finds in `window` of a staff with `lines`, on a page inked in the
// boxes and paper elsewhere.
LineRows LedgerRowsFoundIn(const std::vector<Rect>& ink, const Rect& window, const int lines[5]) {
  InkPage page([&](int x, int y) {
    for (const Rect& b : ink)
      if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return true;
    return false;
  });
  if (!page.ok) {
    ADD_FAILURE() << "the drawn page was not read";
    return {};
  }
  return FindLineRows(window, lines, Rect{}, page.params);
}

// A ledger row beside a stem is one stroke across the head's side of the stem. A tempo mark's
// note above the staff, with the bar of its "=" level with its head's lower edge, was taken for
// a note on a ledger line: the head's edge and the bar fill as many of the window's columns as
// a ledger line does.
TEST(HeadShapes, ALedgerRowIsOneStrokeAcrossTheHeadsSide) {
  // Staff lines at 100 .. 180 (spacing 20): the first ledger row above lies near 80. The window
  // of a head left of a stem going up at x 150, filled heads 20 wide.
  const int lines[5] = {100, 120, 140, 160, 180};
  const Rect window{124, 20, 153, 96};
  using Boxes = std::vector<Rect>;
  const struct Case {
    const char* what;
    Boxes ink;
    int found;
  } cases[] = {
      {"a ledger line under the head", {{122, 80, 156, 82}}, 1},
      {"the head's lower edge and a bar beside it", {{124, 80, 131, 82}, {134, 80, 153, 82}}, 0},
      {"the same bar joined to the head's edge", {{124, 80, 131, 82}, {131, 80, 153, 82}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LineRows rows = LedgerRowsFoundIn(c.ink, window, lines);
    EXPECT_EQ(rows.found, c.found);
    if (c.found > 0) {
      EXPECT_GE(rows.box.top, 79);
      EXPECT_LE(rows.box.top, 81);
    }
  }
}

// The search for a stem's ledger rows tells how far out from the staff it found lines on each
// side: a head far beyond the farthest is not a note on them.
TEST(HeadShapes, TheLedgerRowsFoundFarthestFromTheStaffAreNamed) {
  // Staff lines at 60 .. 140 (spacing 20): ledger rows near 40 and 20 above (positions 138 and
  // 140), near 160 and 180 below (126 and 124). The window spans them all.
  const int lines[5] = {60, 80, 100, 120, 140};
  const Rect window{124, 10, 153, 195};
  auto ledger = [](int y) { return Rect{122, y, 156, y + 2}; };
  using Boxes = std::vector<Rect>;
  const struct Case {
    const char* what;
    Boxes ink;
    int found, above, below;
  } cases[] = {
      {"no ledger line", {}, 0, kNoLedgerPosition, kNoLedgerPosition},
      {"the first above", {ledger(40)}, 1, 138, kNoLedgerPosition},
      {"the first two above", {ledger(40), ledger(20)}, 2, 140, kNoLedgerPosition},
      {"the second above, the first missed", {ledger(20)}, 1, 140, kNoLedgerPosition},
      {"the first two below", {ledger(160), ledger(180)}, 2, kNoLedgerPosition, 124},
      {"one on each side", {ledger(40), ledger(160)}, 2, 138, 126},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LineRows rows = LedgerRowsFoundIn(c.ink, window, lines);
    EXPECT_EQ(rows.found, c.found);
    EXPECT_EQ(rows.outermostAbove, c.above);
    EXPECT_EQ(rows.outermostBelow, c.below);
  }
}

}  // namespace
}  // namespace vuvoze::test
