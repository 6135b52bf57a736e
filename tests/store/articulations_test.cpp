// Articulations and note properties set, replaced and cleared from the palettes, notes found
// by side, and the notes an arpeggio plays.

#include <gtest/gtest.h>

#include "store/edit_score.h"

namespace vuvoze::test {
namespace {

// Drives the store's calls for marks, dots, note properties and arpeggios on a freshly built score
// and checks the raw bytes they leave. Each test starts with one stem, found in the column at x
// 200 and cleared of its staccato; most clicks aim just inside that stem's top or bottom. Results
// are read from fixed offsets in the records, or by comparing the whole staff with an earlier copy
// where nothing may change. The arpeggio test inserts its own records and compares the collected
// positions in playing order.
constexpr int kMarks1 = 21, kMordent = 22, kMarks2 = 25, kStaccatoPercent = 32;

class Articulations : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    s = std::make_unique<EditScore>();
    ASSERT_TRUE(s->ok);
    h = s->h;
    // The column record is 24 bytes long, so its first stem starts 24 after it. A failed seek
    // gives -1, which the assertion below catches before any byte is written.
    stem = SeekColumnAtX(h, kEditRow, 200) ? GetRecordOffset(h, kEditRow) + 24 : -1;
    ASSERT_GT(stem, 0);
    SetRecU8(Stem(), kMarks1, 0);  // the fixture's staccato
  }
  void TearDown() override {
    s.reset();
    StoreTest::TearDown();
  }
  SymbolRecord* Stem() const { return s->Record(stem); }
  Point Above() const { return {202, Stem()->m_rcBounds.top + 1}; }
  Point Below() const { return {202, Stem()->m_rcBounds.bottom - 1}; }

  std::unique_ptr<EditScore> s;
  ScoreHeader* h = nullptr;
  int stem = -1;
};

TEST_F(Articulations, MarksAreAddedOnTheSideOfTheClickWithThePlaybackPercentages) {
  ASSERT_EQ(SetArticulation(h, Below(), kArtStaccato, 0), 1);
  EXPECT_EQ(RecU8(Stem(), kMarks1), 0xC0);
  EXPECT_EQ(RecU8(Stem(), kStaccatoPercent), GetStaccatoShortenPercent());
  EXPECT_EQ(RecU8(Stem(), kStaccatoPercent), 72) << "the shipped setting";
  ASSERT_EQ(SetArticulation(h, Above(), kArtTenuto, 0), 1);
  EXPECT_EQ(RecU8(Stem(), kMarks1), 0xC0 | 0x20) << "the staccato stays";
  // Replacing keeps only the chosen one; clearing one bowing keeps the other.
  ASSERT_EQ(SetArticulation(h, Above(), kArtMordent, 0), 1);
  ASSERT_EQ(SetArticulation(h, Above(), kArtDownBow, 0), 1);
  // Staccato, tenuto, mordent and down bow are all set by now, so the zeros and the bare 0x03 show
  // that replacing wipes marks held in three separate bytes, the bowing bits included.
  ASSERT_EQ(ReplaceArticulation(h, Below(), kArtFermata, 0), 1);
  EXPECT_EQ(RecU8(Stem(), kMarks1), 0);
  EXPECT_EQ(RecU8(Stem(), kMordent), 0);
  EXPECT_EQ(RecU8(Stem(), kMarks2), 0x03);
  ASSERT_EQ(SetArticulation(h, Above(), kArtDownBow, 0), 1);
  ASSERT_EQ(SetArticulation(h, Above(), kArtUpBow, 0), 1);
  // The top two bits hold the bowing: 0x80 is down and 0x40 is up. Setting the up bow after the
  // down bow leaves 0x40 and not 0xC0, so the two exclude each other although each has its own
  // bit.
  EXPECT_EQ(RecU8(Stem(), kMarks2) & 0xC0, 0x40) << "one bowing at a time";
  ASSERT_EQ(SetArticulation(h, Above(), kArtDownBow, 0), 1);
  ASSERT_EQ(ClearArticulation(h, Above(), kArtUpBow), 1);
  EXPECT_EQ(RecU8(Stem(), kMarks2) & 0xC0, 0x80) << "clearing the up bow leaves the down bow";
}

TEST_F(Articulations, DotsAddUpToAtMostSix) {
  struct Case {
    int dots, value, result;
  };
  // The value is added to the dots already there and cut at six: 2 and 1 give 3, while 6 and 1
  // stay at 6. The dot byte is written anew for each case, so the cases do not build on each
  // other.
  for (const Case c : {Case{1, 2, 2}, Case{0, 2, 2}, Case{2, 1, 3}, Case{6, 1, 6}, Case{0, 1, 1}}) {
    SetRecU8(Stem(), kStemDotsOffset, uint8_t(c.dots));
    ASSERT_EQ(SetArticulation(h, Above(), kArtDots, c.value), 1);
    EXPECT_EQ(RecU8(Stem(), kStemDotsOffset), c.result) << c.dots << " + " << c.value;
  }
}

TEST_F(Articulations, RestsAndEmptyPlacesAreRefusedWithTheirOwnValues) {
  const Point rest = s->Rest();
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  EXPECT_EQ(SetArticulation(h, rest, kArtStaccato, 0), -1);
  EXPECT_EQ(ReplaceArticulation(h, rest, kArtStaccato, 0), -1);
  EXPECT_EQ(ClearArticulation(h, rest, kArtStaccato), -1);
  // A rest is refused with -1 by all three calls, but at an empty place only setting gives -1.
  EXPECT_EQ(SetArticulation(h, {900, 20}, kArtStaccato, 0), -1);
  EXPECT_EQ(ReplaceArticulation(h, {900, 20}, kArtStaccato, 0), 0);
  EXPECT_EQ(ClearArticulation(h, {900, 20}, kArtStaccato), 0);
  EXPECT_EQ(SetNoteProperty(s->context, {900, 20}, kNoteAccidental, 0x80), 0);
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
}

TEST_F(Articulations, ANoteIsFoundOnTheSideOfItsHead) {
  // A second: 131 above 130 on the up stem; its head goes right of the stem.
  ASSERT_GT(AddNoteToChord(s->context, s->Head(200, 131), 0), 0);
  s->LayoutColumn(stem - 24);
  ASSERT_GE(SeekRecord(h, kEditRow, stem), 0);
  // The border between the sides lies one space, 10 units, right of the stem's anchor: anchor + 9
  // still asks for the left side, where no head stands at this height, and anchor + 10 finds the
  // note on the right.
  const int anchor = GetRecordAnchorX(h, kEditRow, stem);
  const int space = 10;
  const int y = s->YOf(131);
  EXPECT_EQ(FindNoteAtSide(h, kEditRow, {anchor + space - 1, y}), -1) << "left of the threshold: the left side";
  const int note = FindNoteAtSide(h, kEditRow, {anchor + space, y});
  ASSERT_GT(note, stem);
  EXPECT_EQ(RecU8(s->Record(note), kNotePositionOffset), 131);
  // Accidentals set and cleared through the same notes.
  EXPECT_EQ(SetNoteProperty(s->context, s->Head(200, 130), kNoteAccidental, 0x84), 1);
  EXPECT_EQ(ClearNoteProperty(h, s->Head(200, 130), kNoteAccidental), 1);
}

TEST_F(Articulations, AnArpeggioPlaysItsNotesInTheOrderOfItsRoll) {
  // The chord at 300 (130, 134) with 136 added, an arpeggio over it, and a one-note chord on
  // the second staff joined to it.
  ASSERT_GT(AddNoteToChord(s->context, s->Head(300, 136), 0), 0);
  SeekColumnAtX(h, kEditRow, 300);
  const int column = GetRecordOffset(h, kEditRow);
  auto addArpeggio = [&](int columnAt, int firstStaff, int lastStaff) {
    // The arpeggio goes in between the column and its first stem, so it takes offset column + 24
    // and pushes the stem on to column + 48, where the stem mark is written below.
    ASSERT_GE(SeekRecord(h, kEditRow, columnAt + 24), 0);
    SymbolRecord* a = InsertKindRecord(h, kEditRow, kArpeggioBytes, SK_ARPEGGIO);
    ASSERT_NE(a, nullptr);
    SetRecU16(a, 16, 77);
    SetRecU8(a, kArpeggioFirstStaffOffset, uint8_t(firstStaff));
    SetRecU8(a, kArpeggioLastStaffOffset, uint8_t(lastStaff));
    SetRecU8(a, kArpeggioPlaybackOffset, 9);
    SymbolRecord* st = s->Record(columnAt + 48);
    SetRecU8(st, kStemArpeggioOffset, kStemArpeggioMark);
  };
  addArpeggio(column, 0, 0);
  ArpeggioNoteList list;
  // The caller names the column and the arpeggio by offset; the call fills in the count, the
  // positions and the playback value.
  list.column = column;
  list.arpeggio = column + 24;
  CollectArpeggioNotes(&list, s->context, kEditRow);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(std::vector<int>(list.positions, list.positions + 3), (std::vector<int>{130, 134, 136}));
  EXPECT_EQ(list.playback, 9);
  SetRecU8(s->Record(column + 24), kArpeggioStyleOffset, 1);
  CollectArpeggioNotes(&list, s->context, kEditRow);
  EXPECT_EQ(std::vector<int>(list.positions, list.positions + 3), (std::vector<int>{136, 134, 130})) << "rolled down";

  // Over both staves: the lower staff's notes come first, as the lowest.
  SetRecU8(s->Record(column + 24), kArpeggioStyleOffset, 0);
  SetRecU8(s->Record(column + 24), kArpeggioLastStaffOffset, 1);
  ASSERT_TRUE(s->Enter(1));
  SeekColumnAtX(h, kEditRow, 200);
  addArpeggio(GetRecordOffset(h, kEditRow), 0, 1);
  // The offsets in the list belong to the first staff, so the edit row must be back there before
  // collecting.
  ASSERT_TRUE(s->Enter(0));
  CollectArpeggioNotes(&list, s->context, kEditRow);
  ASSERT_EQ(list.count, 4);
  EXPECT_EQ(std::vector<int>(list.positions, list.positions + 4), (std::vector<int>{0, 130, 134, 136}));
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 0) << "the rows are put back";

  // A caller with no editor (a tool's context) collects the same notes: nothing of it needs the
  // editor.
  CStoreContext tool(s->score.store, h, kWithoutEditor);
  ArpeggioNoteList same;
  same.column = column;
  same.arpeggio = column + 24;
  CollectArpeggioNotes(&same, tool, kEditRow);
  EXPECT_EQ(std::vector<int>(same.positions, same.positions + same.count), (std::vector<int>{0, 130, 134, 136}));
  EXPECT_EQ(StoreGetStaffPart(tool, kEditRow), 0);
  EXPECT_EQ(StoreGetStaffPart(s->context, kEditRow), 0);
}

}  // namespace
}  // namespace vuvoze::test
