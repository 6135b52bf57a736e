// Objects clear of a staff: the ledger-line test of an object above or below a staff, and the
// blobs of the regions above and below it.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "drawn_ink.h"
#include "pagegen/note_page.h"
#include "pagegen/symbol_page.h"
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

// The heads of a page drawn with their ledger lines, against the test. A head off the staff
// (its position code at or beyond the first ledger line's, 126 below and 138 above) should be
// explained, with the ledger line it stands on or hangs from among the covered positions.
struct LedgerTally {
  int heads = 0, explained = 0, placed = 0;
};
LedgerTally TallyLedgerHeads(const std::vector<pagegen::ChordTruth>& chords) {
  LedgerTally t;
  std::vector<int16_t> profile(size_t(std::max(Geo().Width(), Geo().Height())));
  for (const pagegen::ChordTruth& c : chords)
    for (const pagegen::HeadTruth& h : c.heads) {
      if (h.position > 126 && h.position < 138) continue;
      ++t.heads;
      const StaveEntry& staff = Geo().m_pStavesTable->entries[c.staff];
      LedgerPositions positions;
      if (!FindLedgerLines(Geo(), staff, Rect16(h.box.left, h.box.top, h.box.right, h.box.bottom), Geo().m_nRecogUnit,
                           profile.data(), positions))
        continue;
      ++t.explained;
      // Position code 128 is the bottom line (14), each ledger position two codes on; a head
      // in a space hangs from the ledger line on the staff's side of it.
      const int line = h.position % 2 == 0 ? h.position : h.position < 128 ? h.position + 1 : h.position - 1;
      const int index = kBottomLinePosition - (line - 128) / 2;
      t.placed += positions.first <= index && index <= positions.last;
    }
  return t;
}

// The engraved pages' truth has no head boxes: generated pages only.
TEST(LedgerLines, HeadsOffTheStaffOfGeneratedPagesStandOnTheirLedgerLines) {
  const struct {
    const char* recipe;
    int heads, explained, placed;  // the level held
  } levels[] = {
      {"kind=ledgers", 52, 52, 52},
      {"kind=ledgers blur=1 speckles=300", 52, 52, 52},
      {"kind=ledgers blur=1 weight=1", 52, 52, 52},
      {"kind=ledgers blur=1 weight=-1", 52, 52, 52},
      {"kind=piano", 56, 56, 56},
      {"kind=chords", 37, 37, 37},
  };
  for (const auto& level : levels) {
    SCOPED_TRACE(level.recipe);
    const pagegen::NotePage page =
        pagegen::MakeNotePage(pagegen::ParseNoteRecipe(std::string("systems=6 seed=11 ") + level.recipe));
    const TestPage test{pagegen::RecognitionDib(*page.page.image), page.page.truth};
    ASSERT_EQ(SetUpPage(test), 1);
    ASSERT_EQ(Geo().m_pStavesTable->staffCount, int(page.staves.size()));
    const LedgerTally t = TallyLedgerHeads(page.chords);
    std::printf("[ ledgers  ] %-34s heads off the staff %3d explained %3d placed %3d\n", level.recipe, t.heads,
                t.explained, t.placed);
    EXPECT_GE(t.heads, level.heads);
    EXPECT_GE(t.explained, level.explained);
    EXPECT_GE(t.placed, level.placed);
  }
  Geo().ReleaseBuffers();
}

// Dynamics and pedal marks below the staves of the symbol pages stand on no ledger lines.
TEST(LedgerLines, MarksBelowTheStavesOfSymbolPagesAreNotTakenForNotesOnLedgerLines) {
  const struct {
    const char* recipe;
    int marks, explained;  // the level held: at least as many marks, at most as many explained
  } levels[] = {
      {"staves=8 repeats=2", 18, 0},
      {"staves=8 repeats=2 blur=1 weight=1 speckles=300 seed=7", 18, 0},
  };
  for (const auto& level : levels) {
    SCOPED_TRACE(level.recipe);
    const pagegen::SymbolPage page = pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe(level.recipe));
    const TestPage test{pagegen::RecognitionDib(*page.page.image), page.page.truth};
    ASSERT_EQ(SetUpPage(test), 1);
    const StavesTable& staves = *Geo().m_pStavesTable;
    std::vector<int16_t> profile(size_t(std::max(Geo().Width(), Geo().Height())));
    int marks = 0, explained = 0;
    for (const pagegen::SymbolTruth& sym : page.symbols) {
      if (sym.cls.rfind("dyn-", 0) != 0 && sym.cls.rfind("ped-", 0) != 0) continue;
      // The staff above the mark.
      const StaveEntry* staff = nullptr;
      for (int k = 0; k < staves.staffCount; ++k)
        if (staves.entries[k].sample[0].y[4] < sym.top) staff = &staves.entries[k];
      if (!staff) continue;
      ++marks;
      LedgerPositions positions;
      explained += FindLedgerLines(Geo(), *staff, Rect16(sym.left, sym.top, sym.right, sym.bottom), Geo().m_nRecogUnit,
                                   profile.data(), positions);
    }
    std::printf("[ ledgers  ] %-54s marks below %3d explained %3d\n", level.recipe, marks, explained);
    EXPECT_GE(marks, level.marks);
    EXPECT_LE(explained, level.explained);
  }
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
