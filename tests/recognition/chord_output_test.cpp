// Recognised stems written into a score as chords: the value of each kind of stem, the notes'
// places, the marks and accidentals in the records, and the stem erased from the page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognition/driver/chord_output.h"
#include "recognition/driver/stave_record.h"
#include "recognition/geometry/staff_tables.h"
#include "recognition/geometry/stave_params.h"
#include "store/chord_insertion.h"
#include "store/note_heads.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/staff_block.h"
#include "store/staff_frame.h"
#include "store/stem_layout.h"
#include "store/store_context.h"
#include "store/store_fixture.h"

namespace vuvoze::test {
namespace {

// The score's staff lies at y 0 .. 40; the recognised staff at 100 .. 140 with lines 10 apart,
// so a head at staff position p has its centre at page y 140 - 5 (p - 128).
constexpr int kLine1 = 100, kSpace = 10;
int PageY(int position) { return kLine1 + 4 * kSpace - kSpace / 2 * (position - kBottomLinePosition); }

struct Written {
  std::vector<SymbolRecord*> stems, notes, columns;
};

class ChordOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(score.ok());
    entry.sampleCount = 2;
    entry.left = 0;
    entry.right = 2000;
    entry.spacing = kSpace;
    for (int s = 0; s < 2; ++s) {
      entry.sample[s].x = s * 2000;
      for (int i = 0; i < 5; ++i) entry.sample[s].y[i] = kLine1 + i * kSpace;
    }
    params.SetUp(&entry, nullptr, 12, 13);
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  }

  // A stem at x with heads at the given positions, all on one side.
  static CStemRecord Stem(int x, std::vector<int> positions, bool up = true, bool filled = true) {
    CStemRecord s;
    s.accepted = 1;
    s.direction = up ? 0 : 1;
    s.hasFilledHeads = filled ? 1 : 0;
    int lo = 1 << 20, hi = -(1 << 20);
    for (int p : positions) {
      CNoteRecord& n = s.heads[s.headCount++];
      n.kept = 1;
      n.position = p;
      n.filled = filled ? 1 : 0;
      n.left = up ? 1 : 0;
      n.box = up ? Rect{x - 12, PageY(p) - 5, x, PageY(p) + 5} : Rect{x + 2, PageY(p) - 5, x + 14, PageY(p) + 5};
      lo = std::min(lo, n.box.top);
      hi = std::max(hi, n.box.bottom);
    }
    s.stemRect = up ? Rect{x, lo - 30, x + 2, hi - 5} : Rect{x, lo + 5, x + 2, hi + 30};
    s.BuildHeadOrder();
    s.UpdateHeadBoxes();
    return s;
  }

  // A filled head at `position` added to s beside its stem.
  static void AddHead(CStemRecord& s, int position, const Rect& box) {
    CNoteRecord& n = s.heads[s.headCount++];
    n.kept = 1;
    n.position = position;
    n.filled = 1;
    n.box = box;
    s.UpdateHeadBoxes();
    s.BuildHeadOrder();
  }

  Written Walk() {
    Written w;
    for (SymbolRecord* r = FirstRecord(h, kEditRow); r; r = NextRecord(h, kEditRow)) {
      if (r->m_dwTag == kTagStem) w.stems.push_back(r);
      if (r->m_dwTag == kTagNote) w.notes.push_back(r);
      if (r->m_dwTag == kTagChordColumn) w.columns.push_back(r);
    }
    return w;
  }

  int Emit(CStemRecord& s, const ChordBeamLink& link = {}) { return EmitChord(s, h, kEditRow, params, 0, link); }

  TestScore score{ScoreShape{1, 1, 1, 1, 40}};
  ScoreHeader* h = score.header;
  StaveEntry entry{};
  CStaveParams params;
};

TEST_F(ChordOutput, NoteValueFollowsTheKindOfStem) {
  BeamSegment beam;
  beam.found = 1;
  beam.x0 = 300;
  beam.y0 = 60;
  beam.x1 = 400;
  beam.y1 = 50;
  beam.thickness = 5;
  const struct Case {
    const char* what;
    bool stemless, filled;
    int flags, leftLines, rightLines;
    bool beamed;
    int value, beamCode;
  } cases[] = {
      {"stemless head", true, false, 0, 0, 0, false, 2, 0},
      {"open head", false, false, 0, 0, 0, false, 3, 0},
      {"quarter", false, true, 0, 0, 0, false, 4, 0},
      {"two flags", false, true, 2, 0, 0, false, 6, 0},
      {"beam lines 1 left, 2 right", false, true, 0, 1, 2, true, 6, 0x12},
  };
  int x = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CStemRecord s = Stem(x, {130}, true, c.filled);
    s.stemless = c.stemless ? 1 : 0;
    s.flagCount = c.flags;
    if (c.flags) s.flagBox = Rect{x + 2, s.stemRect.top, x + 12, s.stemRect.top + 20};
    s.ends[0].leftLines = c.leftLines;
    s.ends[0].rightLines = c.rightLines;
    ChordBeamLink link;
    if (c.beamed) {
      link.beam = &beam;
      link.beamIndex = 7;
      link.majorityEnd = 0;
    }
    ASSERT_EQ(Emit(s, link), 1);
    EXPECT_EQ(s.emitted, 1);
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    const Written w = Walk();
    ASSERT_FALSE(w.stems.empty());
    // The stems are kept in x order; this one is the last so far.
    const SymbolRecord* st = w.stems.back();
    EXPECT_EQ(RecU8(st, kStemValueOffset), c.value);
    EXPECT_EQ(RecU8(st, kStemBeamCodeOffset), c.beamCode);
    EXPECT_EQ(RecU8(st, 18) & 0x0F, c.beamed ? 0x0A : 0x08);
    if (c.beamed) {
      const auto* b = reinterpret_cast<const SymbolRecord*>(st->Bytes() + st->m_nLength);
      ASSERT_EQ(b->m_dwTag, kTagBeam);
      EXPECT_EQ(RecU16(b, kBeamGroupOffset), 7);
      EXPECT_EQ(RecU8(b, kBeamSlopeOffset) & 0xF0, kBeamRising);
      EXPECT_EQ(b->m_rcBounds.top, 50 - 99);
      EXPECT_EQ(b->m_rcBounds.bottom, 60 + 5 - 99);
    }
    x += 150;
  }
}

TEST_F(ChordOutput, ChordNotesLandOnTheirStaffPositions) {
  EXPECT_EQ(NoteY(128, 0, 40), 40);
  EXPECT_EQ(NoteY(136, 0, 40), 0);
  EXPECT_EQ(NoteY(130, 0, 40), 30);
  EXPECT_EQ(NoteY(129, 3, 40), 35);  // 40 - 37 / 8 = 35.375

  CStemRecord up = Stem(300, {129, 131, 134});
  ASSERT_EQ(Emit(up), 1);
  CStemRecord down = Stem(600, {133, 127}, false, false);
  ASSERT_EQ(Emit(down), 1);
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  const Written w = Walk();
  ASSERT_EQ(w.stems.size(), 2u);
  std::vector<int> positions;
  for (const SymbolRecord* n : w.notes) positions.push_back(RecU8(n, kNotePositionOffset));
  // The store keeps a stem's notes highest first.
  EXPECT_EQ(positions, (std::vector<int>{134, 131, 129, 133, 127}));
  EXPECT_EQ(RecU8(w.stems[0], kStemValueOffset), 4);
  EXPECT_EQ(RecU8(w.stems[1], kStemValueOffset), 3);
  EXPECT_EQ(RecU8(w.stems[0], 18) & 0x0C, 0x08);
  EXPECT_EQ(RecU8(w.stems[1], 18) & 0x0C, 0x04);
  // The column's rectangle is the stem's: heads and stem, moved onto the score's staff.
  EXPECT_EQ(w.columns[0]->m_rcBounds.left, w.stems[0]->m_rcBounds.left);
  EXPECT_EQ(w.stems[0]->m_rcBounds.left, 300 - 12);
  EXPECT_EQ(w.stems[0]->m_rcBounds.right, 302);
  EXPECT_EQ(w.stems[0]->m_rcBounds.bottom, PageY(129) + 5 - 99);
}

TEST_F(ChordOutput, MarksAccidentalsAndTheAnchorGoIntoTheRecords) {
  CStemRecord s = Stem(400, {130, 132});
  s.marks = kMarkStaccatoAbove | kMarkAccentAbove | kMarkFermataBelow;
  CNoteRecord& sharp = s.heads[1];
  sharp.accidental = 3;
  sharp.accidentalBox = Rect{370, PageY(132) - 12, 380, PageY(132) + 12};
  // A head right of the stem gives the chord heads on both sides.
  AddHead(s, 131, Rect{402, PageY(131) - 5, 414, PageY(131) + 5});
  ASSERT_EQ(Emit(s), 1);
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  const Written w = Walk();
  ASSERT_EQ(w.stems.size(), 1u);
  ASSERT_EQ(w.notes.size(), 3u);
  const SymbolRecord* st = w.stems[0];
  EXPECT_EQ(RecU8(st, kStemArticulationOffset), 0x80 | 0x08);
  EXPECT_EQ(RecU8(st, kStemFermataBowingOffset), 0x03);
  // The chord's x (left + anchor) is where layout and drawing stand an up stem's heads: the
  // left edge of the heads left of its line, not the line itself.
  EXPECT_EQ(st->m_rcBounds.left + st->m_nAnchorOffset, 400 - 12);
  for (const SymbolRecord* n : w.notes) {
    const int p = RecU8(n, kNotePositionOffset);
    SCOPED_TRACE(p);
    EXPECT_EQ(RecU8(n, kNoteAccidentalOffset), p == 132 ? 3 : 0);
    EXPECT_EQ(RecU16(n, kNoteAccidentalDistanceOffset), p == 132 ? 401 - 370 : 0);
  }

  CStemRecord plain = Stem(800, {130});
  ASSERT_EQ(Emit(plain), 1);
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  EXPECT_EQ(Walk().stems.back()->m_nAnchorOffset, 0);

  // A down stem with a head left of its line: the x is the line's (the heads right of it
  // start there), so the anchor reaches from the left head to the line.
  CStemRecord down = Stem(1000, {130, 132}, false);
  AddHead(down, 131, Rect{986, PageY(131) - 5, 998, PageY(131) + 5});
  ASSERT_EQ(Emit(down), 1);
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  const SymbolRecord* d = Walk().stems.back();
  EXPECT_EQ(d->m_nAnchorOffset, (1000 + 1002) / 2 - 986);
  EXPECT_EQ(d->m_rcBounds.left + d->m_nAnchorOffset, (1000 + 1002) / 2);
}

// The stem's anchor is read by layout and drawing as the chord's x: the stem line stands there,
// or one head's width right of it for an up stem, whose heads stand left of its line
// (GetStemRecordX). Written as recognition writes it, every chord's line comes out where the
// page has its stem, with heads on one side of it or on both. (An up stem with heads on both
// sides written with the anchor reaching from the left head to the line, as for a down stem,
// would be read a head's width right of its stem.)
TEST_F(ChordOutput, LayoutReadsTheAnchorAsTheStemThePageShows) {
  const struct Case {
    const char* what;
    bool up;
    std::vector<int> positions;
    int otherSide;  // a head at this position on the stem's other side, or 0
  } cases[] = {
      {"up, heads left of the stem", true, {130, 132}, 0},
      {"up, a head right of the stem too", true, {130, 132}, 131},
      {"down, heads right of the stem", false, {130, 132}, 0},
      {"down, a head left of the stem too", false, {130, 132}, 131},
  };
  CStoreContext context(score.store, h);
  int x = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CStemRecord s = Stem(x, c.positions, c.up);
    if (c.otherSide)
      AddHead(s, c.otherSide,
              c.up ? Rect{x + 2, PageY(c.otherSide) - 5, x + 14, PageY(c.otherSide) + 5}
                   : Rect{x - 12, PageY(c.otherSide) - 5, x, PageY(c.otherSide) + 5});
    ASSERT_EQ(Emit(s), 1);
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    const SymbolRecord* stem = Walk().stems.back();
    CStaffGeometry g;
    ASSERT_TRUE(FillStaffGeometry(context, kEditRow, &g, nullptr));
    const int headWidth = GetNoteHeadWidth(g, RecU8(stem, kStemValueOffset), false);
    const int stemX = (s.stemRect.left + s.stemRect.right) / 2;
    EXPECT_NEAR(GetStemRecordX(stem, headWidth, nullptr), stemX, 2) << "head width " << headWidth;
    x += 200;
  }
}

TEST_F(ChordOutput, NothingIsWrittenWithoutHeadsOrStaff) {
  CStemRecord empty;
  empty.stemRect = Rect{100, 100, 102, 140};
  EXPECT_EQ(Emit(empty), 0);
  EXPECT_EQ(empty.emitted, 0);
  CStemRecord s = Stem(300, {130});
  LeaveToHeader(h, kEditRow);
  EXPECT_EQ(Emit(s), 0);
  EXPECT_EQ(s.emitted, 0);
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  EXPECT_TRUE(Walk().stems.empty());
}

TEST(ChordMarks, EachMarkPairGivesItsField) {
  const struct {
    int32_t marks;
    uint8_t articulation, fermataBowing;
  } cases[] = {
      {0, 0, 0},
      {kMarkSoftAccentAbove, 0x02, 0},
      {kMarkSoftAccentAbove | kMarkSoftAccentBelow, 0x03, 0},
      {kMarkAccentBelow, 0x0C, 0},
      {kMarkTenutoAbove, 0x20, 0},
      {kMarkStaccatoBelow, 0xC0, 0},
      {kMarkFermataAbove, 0, 0x02},
      {kMarkFermataAbove | kMarkFermataBelow, 0, 0x03},
      {kMarkDownBow, 0, 0x80},
      {kMarkUpBow | kMarkDownBow, 0, 0x40},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArticulationByte(c.marks), c.articulation) << c.marks;
    EXPECT_EQ(FermataBowingByte(c.marks), c.fermataBowing) << c.marks;
  }
}

}  // namespace
}  // namespace vuvoze::test
