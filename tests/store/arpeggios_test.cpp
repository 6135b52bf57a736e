// Arpeggios: two-staff links rebuilt, unneeded arpeggios removed, fitting to the marked
// stems, deletion on both staves, insertion over a selection.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "store/record_tags.h"
#include "store/staff_builder.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

// The id that test records carry before linking. Linking hands out new ids, so finding 77
// afterwards on a joined arpeggio means it was not renumbered.
constexpr uint16_t kOldId = 77;
constexpr int kArpeggioWidth = 16;  // the arpeggio's width in the symbol extent table

// A system of four staves, 40 high and 100 apart.
class Arpeggios : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(score.ok());
  }
  // The helpers below read whichever staff the row stands on, so a test calls this before using
  // them and again after anything that leaves the staff.
  void OnStaff(int t) { ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, t)); }
  // An offset has a meaning only on the staff it came from: after the row moves to another staff,
  // the same number points into that staff's records.
  uint8_t* At(int offset) const { return h->m_aRow[kEditRow].m_pStaff->RecordArea() + offset; }
  // On the row's staff: a column at x whose stems (each with `notes` notes, marked) follow an
  // arpeggio 20 units left of it, 16 wide; the arpeggio's offset (or the column's without one).
  int Chord(int x, bool arpeggio, int stems = 1, int notes = 2, uint16_t id = kOldId) {
    // The records go in as column, arpeggio, then each stem with its notes. The arpeggio follows
    // its column in the record order although it is drawn to the left of it.
    StaffBuilder b(h, kEditRow);
    const int column = b.Column(x, stems);
    int arp = -1;
    if (arpeggio) {
      arp = b.Append(SK_ARPEGGIO, x - 20, kArpeggioWidth);
      SetRecU16(At(arp), kArpeggioIdOffset, id);
    }
    for (int s = 0; s < stems; ++s) {
      // The shift binds before the or, so the note count sits from bit 4 up beside the stem's
      // direction: two notes give 0x20 | kStemUp.
      const int stem = b.Stem(x, 4, kStemUp | notes << 4);
      // The first stem spans 5 to 35 and each further one is a unit shorter at both ends, so the
      // stems together always span 5 to 35, the height the fitting test expects.
      reinterpret_cast<SymbolRecord*>(At(stem))->m_rcBounds.Set(x, 5 + s, x + 4, 35 - s);
      SetRecU8(At(stem), kStemArpeggioOffset, kStemArpeggioMark);
      for (int n = 0; n < notes; ++n) b.Note(130 - n);
    }
    return arpeggio ? arp : column;
  }
  SymbolRecord* Record(int offset) const { return reinterpret_cast<SymbolRecord*>(At(offset)); }
  // The staff range and id of the staff's first arpeggio; -1s when it has none.
  struct Range {
    int first = -1, last = -1, id = -1;
  };
  // Byte 4 of a record is its length, which leads to the next one. m_nLastRecord is the offset
  // where the last record starts, not the end of the area, so the loop has to include it.
  Range FirstArpeggio() const {
    const StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
    for (int at = 0; at <= sb->m_nLastRecord; at += At(at)[4])
      if (RecU32(At(at), 0) == kTagArpeggio)
        return {RecU8(At(at), kArpeggioFirstStaffOffset), RecU8(At(at), kArpeggioLastStaffOffset),
                RecU16(At(at), kArpeggioIdOffset)};
    return {};
  }
  int FirstArpeggioOffset() const {
    const StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
    for (int at = 0; at <= sb->m_nLastRecord; at += At(at)[4])
      if (RecU32(At(at), 0) == kTagArpeggio) return at;
    return -1;
  }
  // Counts the stems that carry the arpeggio mark, whether or not an arpeggio record is there, so
  // a mark left behind by a removal shows up.
  int MarkedStems() const {
    int n = 0;
    const StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
    for (int at = 0; at <= sb->m_nLastRecord; at += At(at)[4])
      n += RecU32(At(at), 0) == kTagStem && (At(at)[kStemArpeggioOffset] & kStemArpeggioMark);
    return n;
  }

  // The order of these members matters: h and context are initialized from score, so score has to
  // be declared first.
  TestScore score{ScoreShape{1, 1, 1, 4}};
  ScoreHeader* h = score.header;
  CStoreContext context{score.store, score.header};
};

TEST_F(Arpeggios, RecordsOfOneIdOnAdjacentStavesBecomeOneArpeggio) {
  const struct {
    const char* name;
    std::vector<int> staves;  // the staves holding a record of the old id
    bool linked;
  } cases[] = {{"staves 1 and 2", {1, 2}, true}, {"staves 1 and 3", {1, 3}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs records that no earlier case has linked. The helpers work through h, so it
    // points to the fresh score for this round and is set back at the end, before that score is
    // destroyed.
    TestScore fresh(ScoreShape{1, 1, 1, 4});
    h = fresh.header;
    CStoreContext local(fresh.store, h);
    for (int t : c.staves) {
      OnStaff(t);
      Chord(200, true);
    }
    // Linking looks across staves, so it is called with the row at the system's level, and the row
    // must be at that level again afterwards.
    LeaveStaff(h, kEditRow);
    UpdateArpeggioLinks(&local, kEditRow);
    EXPECT_EQ(GetCursorDepth(h, kEditRow), kDepthSystem) << "the row is put back";
    std::vector<Range> ranges;
    for (int t : c.staves) {
      OnStaff(t);
      ranges.push_back(FirstArpeggio());
      EXPECT_EQ(Record(FirstArpeggioOffset())->m_dwTag, kTagArpeggio);
      EXPECT_EQ(At(FirstArpeggioOffset())[kArpeggioLinkOffset] & kArpeggioLinkMark, 0) << "no link mark left";
    }
    if (c.linked) {
      EXPECT_EQ(ranges[0].first, 1);
      EXPECT_EQ(ranges[0].last, 2);
      EXPECT_EQ(ranges[1].first, 1);
      EXPECT_EQ(ranges[1].last, 2);
      EXPECT_EQ(ranges[0].id, ranges[1].id);
      EXPECT_NE(ranges[0].id, kOldId) << "a new common id";
    } else {
      // Staves 1 and 3 are not adjacent, so sharing id 77 does not join them: each record covers
      // its own staff alone and the two ids differ.
      for (size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i].first, c.staves[i]);
        EXPECT_EQ(ranges[i].last, c.staves[i]);
      }
      EXPECT_NE(ranges[0].id, ranges[1].id);
    }
    h = score.header;
  }
}

TEST_F(Arpeggios, LinkingAnUnchangedSystemAgainKeepsEveryIdAndByte) {
  // A two-staff arpeggio on staves 1 and 2 and a one-staff one on staff 3, linked once.
  for (int t : {1, 2, 3}) {
    OnStaff(t);
    // Staff 3 gets id 78, so it is a separate arpeggio although its staff is next to the pair with
    // id 77.
    Chord(200, true, 1, 2, t == 3 ? kOldId + 1 : kOldId);
  }
  LeaveStaff(h, kEditRow);
  UpdateArpeggioLinks(&context, kEditRow);
  // Collects the bytes of the three staves and leaves the staff again, so the next linking starts
  // from the same level as the first.
  auto bytes = [&] {
    std::vector<uint8_t> all;
    for (int t : {1, 2, 3}) {
      OnStaff(t);
      const std::vector<uint8_t> staff = StaffBytes(h, kEditRow);
      all.insert(all.end(), staff.begin(), staff.end());
    }
    LeaveStaff(h, kEditRow);
    return all;
  };
  const std::vector<uint8_t> linked = bytes();
  // The first linking has given out its ids by now. Comparing the counter as well catches a second
  // run that takes new ids without storing them.
  const uint16_t lastId = h->m_pStore->m_wLastSymbolId;
  // As every Undo and Redo does.
  UpdateArpeggioLinks(&context, kEditRow);
  EXPECT_EQ(bytes(), linked);
  EXPECT_EQ(h->m_pStore->m_wLastSymbolId, lastId) << "no id was used up";
}

TEST_F(Arpeggios, AnArpeggioOverOneNoteIsRemovedWithItsMark) {
  OnStaff(0);
  // One note under the first arpeggio and two under the second; only the second is a chord an
  // arpeggio can roll.
  const int lone = Chord(200, true, 1, 1);
  const int chord = Chord(400, true, 1, 2, kOldId + 1);
  ASSERT_GT(chord, lone);
  LeaveStaff(h, kEditRow);
  UpdateArpeggioLinks(&context, kEditRow);
  // The records are searched afresh from here on, because the offsets taken before the update need
  // not hold once a record has been removed.
  OnStaff(0);
  EXPECT_EQ(MarkedStems(), 1) << "the lone note's mark is cleared, the chord's kept";
  EXPECT_EQ(FirstArpeggio().first, 0) << "the chord's arpeggio stays, on staff 0";
  int arpeggios = 0;
  const StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
  for (int at = 0; at <= sb->m_nLastRecord; at += At(at)[4]) arpeggios += RecU32(At(at), 0) == kTagArpeggio;
  EXPECT_EQ(arpeggios, 1);
}

TEST_F(Arpeggios, FittingKeepsTheArpeggioFiveToTwentyUnitsLeftOfItsColumn) {
  OnStaff(0);
  // The gap is measured from the arpeggio's right edge to the column's left edge. A gap of 3 is
  // too close and becomes 5, a gap of 30 is too far and becomes 20, and 10 is within the range and
  // stays.
  const struct {
    int gap;    // column left - arpeggio right before fitting
    int right;  // arpeggio right after fitting, from the column's left
  } cases[] = {{3, -5}, {30, -20}, {10, -10}};
  int x = 100;
  for (const auto& c : cases) {
    x += 200;
    const int arp = Chord(x, true);
    // The top and bottom are set to 0 and 10, unlike the stem's 5 and 35, so the fitting has to
    // take the height from the stem.
    Record(arp)->m_rcBounds.Set(x - c.gap - kArpeggioWidth, 0, x - c.gap, 10);
    CArpgCursor cursor(&context, kEditRow, arp);
    ASSERT_TRUE(cursor.FitToStems());
    const Rect16 r = Record(arp)->m_rcBounds;
    EXPECT_EQ(r.right - x, c.right) << c.gap;
    EXPECT_EQ(r.Width(), kArpeggioWidth) << c.gap;
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.bottom, 35);
    // The left edge plus the anchor offset gives the place in the sort order. For the gap of 3 the
    // arpeggio ends up at x - 21 to x - 5, so the anchor offset must be 21.
    EXPECT_EQ(r.left + Record(arp)->m_nAnchorOffset, x) << "it sorts at its column's x";
  }
}

// Left of its column an arpeggio has room down to 20 units beyond its own width.
TEST_F(Arpeggios, AMoveIsCheckedAgainstTheRoomLeftOfTheColumn) {
  OnStaff(0);
  const int arp = Chord(300, true);
  CArpgCursor cursor(&context, kEditRow, arp);
  // The limits start wide open, so both values checked below must come from GetFreeSpan: 300 on
  // the right and 300 - 16 - 20 = 264 on the left.
  int limits[2] = {INT_MIN, INT_MAX};
  ASSERT_TRUE(cursor.GetFreeSpan(limits));
  EXPECT_EQ(limits[1], 300) << "the column's left edge";
  EXPECT_EQ(limits[0], 300 - kArpeggioWidth - 20);
  // The free span is 264 to 300. From 275 to 270 the arpeggio stays inside. From 250, left of the
  // span, the shift of 15 leads to 265, just inside it. From 290 the right edge is at 306, and the
  // shift of -7 brings it to 299. For 250 to 240 the shift is the proposed move itself, -10.
  const struct {
    int left;      // the arpeggio's left edge now
    int proposed;  // the proposed left edge
    bool fits;
    int shift;
  } cases[] = {{275, 270, true, 0},
               {250, 240, false, 250 - 250 - 10},
               {250, 270, false, 264 - 250 + 1},
               {290, 280, false, 300 - 306 - 1}};
  for (const auto& c : cases) {
    Record(arp)->m_rcBounds.Set(c.left, 0, c.left + kArpeggioWidth, 40);
    int shift = 0;
    EXPECT_EQ(cursor.CheckMove(Rect16(c.proposed, 0, c.proposed + kArpeggioWidth, 40), &shift), c.fits) << c.left;
    EXPECT_EQ(shift, c.shift) << c.left;
  }
}

TEST_F(Arpeggios, DeletingATwoStaffArpeggioRemovesBothRecordsAndTheirMarks) {
  for (int t : {1, 2}) {
    OnStaff(t);
    Chord(200, true);
  }
  LeaveStaff(h, kEditRow);
  UpdateArpeggioLinks(&context, kEditRow);
  OnStaff(1);
  const Rect16 r = Record(FirstArpeggioOffset())->m_rcBounds;
  // The cursor starts on no record: DeleteAt finds the arpeggio from the point alone.
  CArpgCursor cursor(&context, kEditRow, -1);
  const Rect16 staff = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
  // Record bounds are relative to the staff, so the staff's own left and top are added to reach
  // the arpeggio's middle. The result 2 counts the records removed, one on each staff, though the
  // point lies on staff 1 only.
  EXPECT_EQ(cursor.DeleteAt({staff.left + (r.left + r.right) / 2, staff.top + (r.top + r.bottom) / 2}), 2);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 1) << "the row comes back";
  for (int t : {1, 2}) {
    OnStaff(t);
    EXPECT_EQ(FirstArpeggio().id, -1);
    EXPECT_EQ(MarkedStems(), 0);
  }
}

TEST_F(Arpeggios, UnlinkingSplitsATwoStaffArpeggio) {
  // Indexed by staff number; entry 0 is unused.
  int columns[3] = {};
  for (int t : {1, 2}) {
    OnStaff(t);
    columns[t] = Chord(200, false);
    // A column record is 24 bytes long, so this is the record right after it, the stem. Inserting
    // before it puts the arpeggio between the column and its stem, as Chord does.
    SeekRecord(h, kEditRow, columns[t] + 24);
    CArpgCursor a(&context, kEditRow, columns[t] + 24);
    ASSERT_GT(a.InsertBefore({160, 100 * t, 176, 100 * t + 40}, kTagArpeggio, kArpeggioBytes, SK_ARPEGGIO), 0);
    // The inserted arpeggio now stands where the stem was. Both staves get the same id here, which
    // is what lets the linking below join them.
    SetRecU16(Record(columns[t] + 24), kArpeggioIdOffset, kOldId);
  }
  LeaveStaff(h, kEditRow);
  UpdateArpeggioLinks(&context, kEditRow);
  OnStaff(1);
  EXPECT_EQ(HasLinkedArpeggio(h, kEditRow, columns[1]), 1);
  EXPECT_EQ(HasLinkedArpeggio(h, kEditRow, columns[1] + 24), 0) << "only a column answers";
  // Unlinking starts from the upper record only, but both must change: each ends up with its own
  // staff as its range and an id of its own.
  CArpgCursor a(&context, kEditRow, FirstArpeggioOffset());
  EXPECT_TRUE(a.Unlink());
  EXPECT_EQ(HasLinkedArpeggio(h, kEditRow, columns[1]), 0);
  const Range upper = FirstArpeggio();
  OnStaff(2);
  const Range lower = FirstArpeggio();
  EXPECT_EQ(upper.first, 1);
  EXPECT_EQ(upper.last, 1);
  EXPECT_EQ(lower.first, 2);
  EXPECT_EQ(lower.last, 2);
  EXPECT_NE(upper.id, lower.id);
  // The row is on staff 2 here, and its arpeggio is already separate, so there is nothing to split
  // and the answer is false.
  EXPECT_FALSE(CArpgCursor(&context, kEditRow, FirstArpeggioOffset()).Unlink()) << "a one-staff arpeggio";
}

TEST_F(Arpeggios, InsertionOverASelection) {
  OnStaff(0);
  // A rest among the selected chords refuses the arpeggio.
  StaffBuilder b(h, kEditRow);
  b.Column(200, 1);
  // A stem with a note count of zero and no notes after it is the rest.
  const int rest = b.Stem(200, 4, kStemUp);
  Record(rest)->m_rcBounds.Set(200, 5, 204, 35);
  h->m_aRow[kEditRow].m_pStaff->m_bFlags |= kLevelSelected;
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  CArpgCursor cursor(&context, kEditRow, -1);
  // -1 is the refusal. The bytes saved above show that nothing was inserted and no stem marked
  // before the rest was noticed.
  EXPECT_EQ(cursor.InsertOnSelection(1, false), -1);
  OnStaff(0);
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 0) << "the row is put back";

  // A chord of two notes on a selected staff gets a hidden arpeggio over its marked stem.
  OnStaff(1);
  const int column = Chord(300, false);
  // Chord marks its stem even without an arpeggio. Here the stem follows the column directly, at +
  // 24, and its mark is cleared, so the one marked stem counted at the end must come from the
  // insertion.
  SetRecU8(At(column + 24), kStemArpeggioOffset, 0);
  h->m_aRow[kEditRow].m_pStaff->m_bFlags |= kLevelSelected;
  OnStaff(0);
  // Staff 0 still holds the rest, so it is taken out of the selection or it would refuse this
  // insertion as well.
  h->m_aRow[kEditRow].m_pStaff->m_bFlags &= ~kLevelSelected;
  CArpgCursor insert(&context, kEditRow, -1);
  const int result = insert.InsertOnSelection(1, true);
  ASSERT_NE(result, -1);
  // The result packs two 16-bit halves: the low one is the arpeggio's offset on its staff, the
  // high one is 0xFFFF when no second staff is involved. An offset of 24 would give 0xFFFF0018, a
  // negative int, so a sign test could not tell success from -1.
  EXPECT_EQ(result >> 16 & 0xFFFF, 0xFFFF) << "one staff";
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 1) << "the row stays on the arpeggio's staff";
  const SymbolRecord* arp = Record(result & 0xFFFF);
  EXPECT_EQ(arp->m_dwTag, kTagArpeggio);
  EXPECT_TRUE(arp->m_bFlags & kRecordHidden);
  EXPECT_EQ(RecU8(arp, kArpeggioFirstStaffOffset), 1);
  EXPECT_EQ(RecU8(arp, kArpeggioStyleOffset), 1);
  EXPECT_EQ(MarkedStems(), 1);
}

// An arpeggio's column is the chord column before it on its staff: the output cursor stands on
// that column, on the arpeggio's context and row; with no column before it, on no record.
TEST_F(Arpeggios, AnArpeggioAttachesACursorToTheColumnBeforeIt) {
  OnStaff(1);
  StaffBuilder b(h, kEditRow);
  // Added before any column exists, so this arpeggio has nothing in front of it to attach to.
  const int lone = b.Append(SK_ARPEGGIO, 40, kArpeggioWidth);
  const int first = Chord(300, true), second = Chord(500, true);
  const int plain = Chord(700, false);
  // Chord returns the arpeggio's offset when it makes one, so the columns' offsets are collected
  // by walking the staff. The last chord has no arpeggio and returned its column, which checks the
  // walk.
  std::vector<int> columns;
  const StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
  for (int at = 0; at <= sb->m_nLastRecord; at += At(at)[4])
    if (RecU32(At(at), 0) == kTagChordColumn) columns.push_back(at);
  ASSERT_EQ(columns.size(), 3u);
  ASSERT_EQ(columns[2], plain);
  const struct {
    const char* what;
    // The second chord's arpeggio has two columns before it and must take the nearer one; the
    // column at 700 comes after it and must not be taken.
    int arpeggio, column;
  } cases[] = {{"the first chord's", first, columns[0]},
               {"the second chord's", second, columns[1]},
               {"before any column", lone, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new cursor for each case, so no context, row or offset can be left over from the case
    // before.
    CSymbolCursor out;
    CArpgCursor(&context, kEditRow, c.arpeggio).AttachColumn(&out);
    EXPECT_EQ(out.m_pContext, &context);
    EXPECT_EQ(out.m_nRow, kEditRow);
    // Even without a column the context and row are set; only the record is missing.
    if (c.column < 0) {
      EXPECT_EQ(out.GetRecord(), nullptr);
    } else {
      EXPECT_EQ(out.m_nOffset, c.column);
      ASSERT_NE(out.GetRecord(), nullptr);
      EXPECT_EQ(out.GetRecord()->m_dwTag, kTagChordColumn);
    }
  }
}
}  // namespace
}  // namespace vuvoze::test
