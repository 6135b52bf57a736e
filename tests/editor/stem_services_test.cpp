// Stem services: the links between single notes across a barline seen from a staff, the
// direction of a stem entered with the mouse, the chord element under a point, and the small
// queries of the palette tools.
//
// The store fixture's staff is 40 high (line spacing 10) with its top at y 0.

#include <gtest/gtest.h>

#include <vector>

#include "edit_staff_fixture.h"
#include "editor/chord_layout.h"
#include "editor/stem_services.h"
#include "notation/staff_geometry.h"
#include "scorecontext/score_context.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/record_tags.h"
#include "store/staff_block.h"
#include "store/stem_links.h"
#include "store/store.h"

#include "store/staff_builder.h"

namespace vuvoze::test {
namespace {

// Checks the stem services on small staves built record by record, so each expected offset, link
// byte or count can be worked out by hand. The link tests build chords and barlines through the
// fixture, write link bytes straight into the stem records, then call the service and read the
// same bytes back. The stem direction, list and time queries need no store and run from tables of
// cases. The point search instead inserts a chord and lays it out first, because it compares
// points with the boxes the layout writes.
constexpr unsigned kRight = 0x2;

class StemServices : public EditStaffTest {
 protected:
  // A single-note chord at x (a grace column with grace); its stem's offset.
  int Single(int x, int voice = 0, bool grace = false, int notes = 1) {
    StaffBuilder b(h, kEditRow);
    b.Column(x, 1, grace ? SK_GRACE_COLUMN : SK_CHORD_COLUMN);
    // The note count sits above the low four bits of the flags: one note adds 0x10, two add 0x20.
    // It has to match the number of Note calls below.
    const int stem = b.Stem(x, 4, kStemUp | notes << 4);
    SetRecU8(At(stem), kStemVoiceOffset, uint8_t(voice));
    for (int i = 0; i < notes; ++i) b.Note(130 + i);
    return stem;
  }
  void Bar(int x) { StaffBuilder(h, kEditRow).Barline(x); }
  // Looks the record up on each call and returns a reference to its byte, so a test can both plant
  // a link and read what the service left.
  uint8_t& Link(int stem) { return At(stem)->Bytes()[kStemLinkOffset]; }

  CScoreContext context{score.store, score.header};
};

TEST_F(StemServices, LinksAreFoundAndBrokenOnesRepaired) {
  const int a = Single(200);
  Bar(300);
  const int b = Single(400);
  Bar(500);
  const int c = Single(600);
  EXPECT_EQ(StoreFindStemLinks(context, kEditRow), 0) << "no link yet";

  Link(a) = kStemLinkNext;
  Link(b) = kStemLinkPrevious;
  EXPECT_EQ(StoreFindStemLinks(context, kEditRow), kLinkSameSystem);
  RepairStemLinks(context, kEditRow);
  EXPECT_EQ(Link(a), kStemLinkNext) << "a sound link stays";
  EXPECT_EQ(Link(b), kStemLinkPrevious);

  // b links forward too, but c does not link back; a's partner b no longer links back to a.
  Link(b) = kStemLinkNext;
  RepairStemLinks(context, kEditRow);
  // A one-sided link is cleared, not completed: c had no link back to b, so b loses its own and c
  // gains none.
  EXPECT_EQ(Link(a), 0);
  EXPECT_EQ(Link(b), 0);
  EXPECT_EQ(Link(c), 0);
  EXPECT_EQ(StoreFindStemLinks(context, kEditRow), 0);
}

TEST_F(StemServices, OnlySingleNotesOfChordColumnsCountAsLinked) {
  const struct {
    const char* what;
    bool grace;
    int notes;
    int found;
  } cases[] = {
      {"a single note", false, 1, kLinkSameSystem},
      {"a grace note", true, 1, 0},
      {"a chord of two notes", false, 2, 0},
  };
  for (const auto& c : cases) {
    // A new score for each case keeps the chords at 200 and 400 from piling up on those of the
    // case before.
    TestScore fresh;
    ASSERT_TRUE(fresh.ok());
    // Single and Bar build through h, so it must point at the fresh score; the fixture's context
    // still refers to the old one, hence the separate ctx.
    h = fresh.header;
    CScoreContext ctx(fresh.store, fresh.header);
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    const int first = Single(200, 0, c.grace, c.notes);
    Bar(300);
    const int second = Single(400, 0, c.grace, c.notes);
    // Both ends are linked in every case, so a result of 0 comes from the kind of chord and not
    // from a missing link.
    Link(first) = kStemLinkNext;
    Link(second) = kStemLinkPrevious;
    EXPECT_EQ(StoreFindStemLinks(ctx, kEditRow), c.found) << c.what;
  }
}

TEST_F(StemServices, UnlinkingAStemClearsBothEnds) {
  const int a = Single(200);
  Bar(300);
  const int b = Single(400);
  Link(a) = kStemLinkNext;
  Link(b) = kStemLinkPrevious;
  // Called on the later stem, so the partner has to be found backwards through the previous link.
  EXPECT_EQ(UnlinkStem(context, kEditRow, b), kLinkSameSystem);
  EXPECT_EQ(Link(a), 0);
  EXPECT_EQ(Link(b), 0);
  EXPECT_EQ(UnlinkStem(context, kEditRow, a), 0) << "nothing left to unlink";
  EXPECT_EQ(UnlinkStem(context, kEditRow, -1), 0);
}

TEST_F(StemServices, AnEnteredNotesStemPointsAwayFromTheMiddleLine) {
  CStaffGeometry g;
  // A top other than 0 shows that the position is taken relative to the staff. Steps are 5 apart,
  // so step 132 lies at 1020, the middle line, and step 131 at 1025.
  g.m_nLogTop = 1000;
  g.m_nLogHeight = 40;
  g.m_nSpaces = 4;
  const struct {
    const char* what;
    int step;
    unsigned buttons;
    uint32_t palette;
    bool entryFlag;
    bool down;
  } cases[] = {
      {"on the middle line", 132, 0, 0, false, true},
      {"above it", 136, 0, 0, false, true},
      {"a step below it", 131, 0, 0, false, false},
      {"on the middle line, right button held", 132, kRight, 0, false, false},
      {"below, right button held", 128, kRight, 0, false, true},
      {"on the middle line, stems flipped", 132, 0, 1, false, false},
      {"flipped and right button cancel out", 132, kRight, 1, false, true},
      {"the left button changes nothing", 131, 0x1, 0, false, false},
      {"entry staff: up without the right button", 140, 0, 1, true, false},
      {"entry staff: down with it", 120, kRight, 0, true, true},
  };
  for (const auto& c : cases) {
    g.m_bEntryFlag = c.entryFlag;
    EXPECT_EQ(DefaultStemDown(g, g.m_nLogTop + YOf(c.step), c.buttons, c.palette), c.down) << c.what;
  }
}

TEST_F(StemServices, TheChordElementUnderAPoint) {
  const int column = InsertChord(context, {300, YOf(130)}, 4, 0, kStemUp, true, 0, kAnyVoice, false);
  ASSERT_GT(column, 0);
  const int stem = GetStemOffset(h, kEditRow);
  // The layout must run before the boxes are copied below, since the points of the cases are
  // derived from them.
  ASSERT_EQ(LayoutChord(context, column, kChordModeAuto, kEditRow, 0), column);
  const Rect16 head = At(column)->m_rcBounds;
  const Rect16 line = At(stem)->m_rcBounds;
  CStemCursor cursor(&context, kEditRow, stem);
  // The first note record follows its stem directly, so the stem's offset plus its length reaches
  // it; the tag check confirms this.
  const int note = stem + At(stem)->m_nLength;
  ASSERT_EQ(RecU32(At(note), 0), kTagNote);
  // The rows are moved elsewhere; the search must put them back.
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 0, 0));
  SeekRecord(h, kEditRow, 0);
  SeekRecord(h, kWalkRow, 0);
  // The innermost element wins: note, then stem, then column. Below the column the reach is 40,
  // one staff height, so bottom + 40 hits and bottom + 41 misses. The wide search reaches further
  // down but no further sideways.
  const struct {
    const char* what;
    Point at;
    bool wide;
    int found;
  } cases[] = {
      {"on the head", {head.left + 3, YOf(130)}, false, note},
      {"on the stem line above the head", {line.right - 1, line.top + 2}, false, stem},
      {"a staff height below the column", {head.left + 3, head.bottom + 40}, false, column},
      {"beyond that", {head.left + 3, head.bottom + 41}, false, -1},
      {"beyond that, wide", {head.left + 3, head.bottom + 60}, true, column},
      {"beside the column", {head.right + 1, YOf(130)}, true, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindChordAtPoint(context, c.at, c.wide), c.found) << c.what;
    // Offset 0 differs from every offset found, as the column's is above 0, so a search that left
    // a row at its match would fail here.
    EXPECT_EQ(GetRecordOffset(h, kEditRow), 0) << c.what;
    EXPECT_EQ(GetRecordOffset(h, kWalkRow), 0) << c.what;
  }
  EXPECT_EQ(FindStemAtPoint(context, kEditRow, {line.right - 1, line.top + 2}), stem);
  EXPECT_EQ(FindStemAtPoint(context, kEditRow, {head.right + 50, YOf(130)}), -1);
}

TEST_F(StemServices, SelectedStemsAreCounted) {
  std::vector<int> stems;
  for (int x : {100, 200, 300}) stems.push_back(Single(x));
  EXPECT_EQ(CountSelectedStems(context), 0);
  At(stems[0])->m_bFlags |= kRecordSelected;
  // Hiding a stem does not take it out of the count: the first and third are selected, which gives
  // 2.
  At(stems[2])->m_bFlags |= kRecordSelected | kRecordHidden;
  EXPECT_EQ(CountSelectedStems(context), 2);
}

TEST(StemQueries, IdsInAListAndTwoFourTime) {
  const uint16_t list[] = {16400, 16401, 16409, 0, 16500};
  EXPECT_EQ(FindIdInList(16400, list), 0);
  EXPECT_EQ(FindIdInList(16409, list), 2);
  EXPECT_EQ(FindIdInList(16500, list), -1) << "the list ends at its 0";
  EXPECT_EQ(FindIdInList(16400, nullptr), -1);

  // The high byte must be 4 and the low byte carry a 2. In 0x412 the extra bit 0x10 is ignored,
  // while 0x403 and 0x202 fail.
  const struct {
    uint16_t packed;
    bool twoFour;
  } times[] = {{4 * 256 + 2, true},  {4 * 256 + 0, false},   {2 * 256 + 2, false},
               {4 * 256 + 3, false}, {4 * 256 + 0x12, true}, {8 * 256 + 2, false}};
  for (const auto& t : times) EXPECT_EQ(IsTwoFourTime(t.packed), t.twoFour) << t.packed;
}

}  // namespace
}  // namespace vuvoze::test
