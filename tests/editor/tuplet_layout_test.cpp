// Tuplet brackets: where a bracket lies beside its notes (following a beam, clear of the staff,
// where the user put it) and how overlapping brackets of a staff are stacked.
//
// The staff of the store fixture is 40 high with a line spacing of 10; a black head is 12 wide.

#include <gtest/gtest.h>

#include <vector>

#include "editor/beam_layout.h"
#include "editor/score_layout.h"
#include "editor/tuplet_layout.h"
#include "notation/symbol_extents.h"
#include "store/chord_cursors.h"
#include "store/rect16.h"
#include "store/staff_frame.h"
#include "store/store.h"
#include "store/store_fixture.h"

#include "store/staff_builder.h"

namespace vuvoze::test {
namespace {

constexpr uint8_t kBelow = 0x80;

// A tuplet group's part in one stem: the head of group `id` (with its member count) or its
// continuation number `index`.
struct TupletMark {
  uint16_t id;
  int index;  // 0: the head
  int count;
};

struct TupletStem {
  int x;
  bool down;
  int end;  // the stem's far end: bottom of a down stem, top of an up stem
  std::vector<TupletMark> tuplets;
  bool beamed = false;
};

class TupletLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(score.ok());
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    CStaffGeometry g;
    ASSERT_TRUE(FillStaffGeometry(context, kEditRow, &g, nullptr));
    ASSERT_EQ(g.m_nLogHeight, 40);
    CSymbolExtents extents;
    extents.Attach(&g);
    digit = extents.GetHeight(78, 0);
    ASSERT_EQ(extents.GetWidth(13, 0), 12);
  }
  SymbolRecord* At(int offset) const {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[kEditRow].m_pStaff->RecordArea() + offset);
  }
  // Columns of one stem and one note each (step 130), with their tuplet records; the offsets
  // of the tuplet heads by id are kept in `heads`.
  std::vector<int> Stems(const std::vector<TupletStem>& stems, uint8_t place) {
    StaffBuilder b(h, kEditRow);
    std::vector<int> offsets;
    for (const TupletStem& s : stems) {
      b.Column(s.x, 1);
      const int stem =
          b.Stem(s.x, s.beamed ? 5 : 4, 0x10 | (s.down ? kStemDown : kStemUp) | (s.beamed ? kStemBeamed : 0));
      At(stem)->m_rcBounds = s.down ? Rect16(s.x, 25, s.x + 12, s.end) : Rect16(s.x, s.end, s.x + 13, 35);
      if (s.beamed) beamStems.push_back(stem);
      for (const TupletMark& t : s.tuplets) {
        if (t.index == 0) {
          const int at = b.Append(SK_TUPLET);
          SetRecU16(b.At(at), 16, t.id);
          SetRecU8(b.At(at), 18, uint8_t(t.count));
          SetRecU8(b.At(at), 29, place);
          heads[t.id] = at;
        } else {
          const int at = b.Append(SK_TUPLET_CONT);
          SetRecU16(b.At(at), 8, t.id);
          SetRecU8(b.At(at), 10, uint8_t(t.count));
          SetRecU8(b.At(at), 11, uint8_t(t.index));
        }
      }
      const int note = b.Append(SK_NOTE);
      SetRecU8(b.At(note), 9, 130);
      SetRecU8(b.At(note), 10, s.down ? kNoteRightSide : kNoteLeftSide);
      offsets.push_back(stem);
    }
    return offsets;
  }
  // Three stems in one triplet of id 1.
  std::vector<int> Triplet(int x, bool down, int end1, int end3, uint8_t place) {
    return Stems({{x, down, end1, {{1, 0, 3}}},
                  {x + 50, down, (end1 + end3) / 2, {{1, 1, 3}}},
                  {x + 100, down, end3, {{1, 2, 3}}}},
                 place);
  }
  Rect RectOf(int offset) const {
    Rect r;
    At(offset)->m_rcBounds.ToRect(&r);
    return r;
  }
  int Level(int tuplet) const { return RecU8(At(tuplet), 29) & 0x7F; }

  TestScore score;
  ScoreHeader* h = score.header;
  CStoreContext context{score.store, score.header};
  int digit = 0;  // the small digit's height
  int heads[8] = {};
  std::vector<int> beamStems;
};

// Where one bracket lies. Its number takes the digit's height on the far side of the line.
TEST_F(TupletLayout, WorkedCasesOfOneBracket) {
  const struct {
    const char* what;
    bool down;
    int end1, end3;
    uint8_t place;
    int16_t userLeft, userRight;
    Rect expected;  // with `digit` added where the number goes: +1 in a field means "+ digit"
    bool digitAtTop;
    uint8_t slope;
  } cases[] = {
      // Up stems: the bracket from a head's width left of the first line to half a head right
      // of the last, H/2 above the stem tops, ls/2 + E above that and ls below.
      {"above, level", false, 0, 0, 0, 0, 0, {100, -25, 218, -10}, true, 0},
      // Down stems: from the first line to a head's width right of the last, H/3 below the
      // stem ends, ls above and ls/2 + E below.
      {"below, level", true, 40, 40, kBelow, 0, 0, {100, 43, 212, 58}, false, 0},
      {"below, falling from 40 to 60", true, 40, 60, kBelow, 0, 0, {100, 43, 212, 67 + 13}, false, 0x10},
      // Stem ends at 20: 33 - 10 would reach into the staff; the top is put H + ls/2 down.
      {"below, pushed clear of the staff", true, 20, 20, kBelow, 0, 0, {100, 45, 212, 60}, false, 0},
      {"above, placed by the user at 40 and 50", false, 0, 0, 0, 40, 50, {100, 0, 218, 60}, false, 0},
      {"below, placed by the user at 40 and 50", true, 40, 40, kBelow, 50, 40, {100, 30, 212, 90}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestScore fresh;
    ASSERT_TRUE(fresh.ok());
    h = fresh.header;
    CStoreContext ctx(fresh.store, fresh.header);
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    Triplet(100, c.down, c.end1, c.end3, c.place);
    const int t = heads[1];
    SetRecI16(At(t), 20, c.userLeft);
    SetRecI16(At(t), 22, c.userRight);
    ASSERT_EQ(LayoutTuplet(ctx, t, kEditRow), t);
    const Rect r = RectOf(t);
    const bool placed = c.userLeft || c.userRight;
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.top, c.expected.top - (c.digitAtTop && !placed ? digit : 0));
    EXPECT_EQ(r.bottom, c.expected.bottom + (!c.digitAtTop && !placed ? digit : 0));
    EXPECT_EQ(RecU8(At(t), 19) & 0xF0, c.slope);
    EXPECT_EQ(RecU8(At(t), 29), c.place) << "side and level are kept";
    h = score.header;
  }
}

// A beamed group's bracket follows the beam line (not the line between the stem ends), moved
// so that it clears the stem end that reaches furthest.
TEST_F(TupletLayout, ABeamedGroupsBracketFollowsTheBeam) {
  TupletStem a{100, true, 60, {{1, 0, 3}}, true}, b{150, true, 60, {{1, 1, 3}}, true},
      c{200, true, 60, {{1, 2, 3}}, true};
  const std::vector<int> stems = Stems({a, b, c}, kBelow);
  // A beam record on the first stem, falling from 53 to 70 along its far edge (two beams'
  // depth of 13 below the rectangle's top).
  ASSERT_EQ(SeekRecord(h, kEditRow, stems[0] + kStemRecordBytes), stems[0] + kStemRecordBytes);
  SymbolRecord* beam = InsertKindRecord(h, kEditRow, g_SymbolKinds[SK_BEAM].m_nLength, SK_BEAM);
  ASSERT_NE(beam, nullptr);
  beam->m_rcBounds = Rect16(100, 40, 201, 70);
  SetRecU8(reinterpret_cast<uint8_t*>(beam), 19, 0x12);
  const int t = stems[0] + kStemRecordBytes + beam->m_nLength;
  ASSERT_EQ(At(t)->m_dwTag, kTagTuplet) << "the tuplet head follows the beam record";
  ASSERT_EQ(LayoutTuplet(context, t, kEditRow), t);
  // The line 53 .. 70 moved down by 7 to clear the first stem's end at 60: at x 212, 78.
  const Rect r = RectOf(t);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right, 212);
  EXPECT_EQ(r.top, 60 + 13 - 10);
  EXPECT_EQ(r.bottom, 78 + 13 + 5 + digit);
  EXPECT_EQ(RecU8(At(t), 19) & 0xF0, 0x10) << "the beam's slope";
}

// The stacking cases: side by side both stay at level 0; a triplet inside a sextuplet
// keeps level 0 while the sextuplet takes level 1, three line spaces further from the staff.
TEST_F(TupletLayout, OverlappingBracketsAreStackedOutwards) {
  {
    Stems({{100, true, 40, {{1, 0, 3}}},
           {150, true, 40, {{1, 1, 3}}},
           {200, true, 40, {{1, 2, 3}}},
           {250, true, 40, {{2, 0, 3}}},
           {300, true, 40, {{2, 1, 3}}},
           {350, true, 40, {{2, 2, 3}}}},
          kBelow);
    for (int id : {1, 2}) ASSERT_EQ(LayoutTuplet(context, heads[id], kEditRow), heads[id]);
    EXPECT_EQ(CountTupletOverlaps(context, kEditRow, heads[1]), -1);
    EXPECT_EQ(LayoutRowTuplets(context, kEditRow), 0);
    EXPECT_EQ(Level(heads[1]), 0);
    EXPECT_EQ(Level(heads[2]), 0);
    EXPECT_EQ(RectOf(heads[1]).top, RectOf(heads[2]).top);
  }
  TestScore fresh;
  ASSERT_TRUE(fresh.ok());
  h = fresh.header;
  CStoreContext ctx(fresh.store, fresh.header);
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  // A sextuplet (id 1) over six stems, a triplet (id 2) over the second to the fourth.
  Stems({{100, true, 40, {{1, 0, 6}}},
         {150, true, 40, {{1, 1, 6}, {2, 0, 3}}},
         {200, true, 40, {{1, 2, 6}, {2, 1, 3}}},
         {250, true, 40, {{1, 3, 6}, {2, 2, 3}}},
         {300, true, 40, {{1, 4, 6}}},
         {350, true, 40, {{1, 5, 6}}}},
        kBelow);
  for (int id : {1, 2}) ASSERT_EQ(LayoutTuplet(ctx, heads[id], kEditRow), heads[id]);
  const Rect flat = RectOf(heads[1]);
  EXPECT_EQ(LayoutRowTuplets(ctx, kEditRow), 2);
  EXPECT_EQ(Level(heads[2]), 0) << "the enclosed triplet";
  EXPECT_EQ(Level(heads[1]), 1) << "the enclosing sextuplet";
  EXPECT_EQ(RecU8(At(heads[1]), 29) & kBelow, kBelow);
  EXPECT_EQ(RectOf(heads[2]).top, 43);
  EXPECT_EQ(RectOf(heads[1]).top, flat.top + 30);
  EXPECT_EQ(RectOf(heads[1]).bottom, flat.bottom + 30);
  EXPECT_EQ(RectOf(heads[1]).left, 100);
  EXPECT_EQ(RectOf(heads[1]).right, 362);
  h = score.header;
}

// Many nested brackets each get their own level: the stacking has no fixed capacity.
TEST_F(TupletLayout, SeventyNestedBracketsAllGetTheirLevels) {
  StaffBuilder b(h, kEditRow);
  std::vector<int> tuplets;
  for (int i = 0; i < 70; ++i) {
    const int at = b.Append(SK_TUPLET);
    ASSERT_GT(at, 0);
    At(at)->m_rcBounds = Rect16(int16_t(500 - 5 * i), 50, int16_t(600 + 5 * i), 60);
    SetRecU8(b.At(at), 29, kBelow);
    tuplets.push_back(at);
  }
  const std::vector<int> stacked = StackTuplets(context, kEditRow);
  ASSERT_EQ(stacked.size(), 70u);
  for (int i = 0; i < 70; ++i) {
    EXPECT_EQ(Level(tuplets[size_t(i)]), i) << "bracket " << i << " encloses " << i << " others";
    EXPECT_EQ(stacked[size_t(i)], tuplets[size_t(i)]) << "in order of level";
  }
}

TEST_F(TupletLayout, RefusesWhatIsNoTupletOrHasNoColumn) {
  const std::vector<int> stems = Triplet(100, true, 40, 40, kBelow);
  EXPECT_EQ(LayoutTuplet(context, -1, kEditRow), -1);
  EXPECT_EQ(LayoutTuplet(context, stems[0], kEditRow), -1) << "a stem";
  // A tuplet record before any column.
  TestScore fresh;
  ASSERT_TRUE(fresh.ok());
  h = fresh.header;
  CStoreContext ctx(fresh.store, fresh.header);
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  const int lone = StaffBuilder(h, kEditRow).Append(SK_TUPLET);
  ASSERT_GT(lone, 0);
  At(lone)->m_rcBounds = Rect16(1, 2, 3, 4);
  EXPECT_EQ(LayoutTuplet(ctx, lone, kEditRow), -1);
  EXPECT_EQ(RectOf(lone).left, 1) << "left alone";
  h = score.header;
}

// Through the chord layout: every tuplet of the staff is laid out and stacked, and laying the
// staff out again changes nothing.
TEST_F(TupletLayout, ChordLayoutLaysOutAndStacksTheBrackets) {
  Stems({{100, true, 40, {{1, 0, 6}}},
         {150, true, 40, {{1, 1, 6}, {2, 0, 3}}},
         {200, true, 40, {{1, 2, 6}, {2, 1, 3}}},
         {250, true, 40, {{1, 3, 6}, {2, 2, 3}}},
         {300, true, 40, {{1, 4, 6}}},
         {350, true, 40, {{1, 5, 6}}}},
        kBelow);
  ASSERT_EQ(LayoutStaffChords(context, kEditRow, true, 1, 0), 6);
  EXPECT_EQ(Level(heads[2]), 0);
  EXPECT_EQ(Level(heads[1]), 1);
  EXPECT_EQ(RectOf(heads[1]).top - RectOf(heads[2]).top, 30);
  const StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
  const std::vector<uint8_t> once(sb->RecordArea(), sb->RecordArea() + sb->m_nUsed);
  ASSERT_EQ(LayoutStaffChords(context, kEditRow, true, 1, 0), 6);
  EXPECT_EQ(std::vector<uint8_t>(sb->RecordArea(), sb->RecordArea() + sb->m_nUsed), once);
}

TEST(InterpolateY, TheLineThroughTwoPoints) {
  const struct {
    int x1, y1, x2, y2, x, y;
  } cases[] = {
      {0, 0, 100, 50, 50, 25},   {0, 0, 100, 50, 100, 50}, {0, 0, 100, 50, 0, 0},
      {10, 7, 10, 90, 10, 90},   {10, 7, 10, 90, 30, 7},  // vertical: the second y at x2, else the first
      {0, 0, 100, 50, 200, 100}, {0, 10, 3, 0, 1, 7},     // truncated toward zero: 10 - 10/3
  };
  for (const auto& c : cases)
    EXPECT_EQ(InterpolateY(c.x1, c.y1, c.x2, c.y2, c.x), c.y)
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " at " << c.x;
}

}  // namespace
}  // namespace vuvoze::test
