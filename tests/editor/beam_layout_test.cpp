// Beam group layout: the beam line, its slope, the stems' ends, the flattening of a group whose
// stems point both ways and the turning of a stem when the beam cannot serve them all.
//
// The staff of the store fixture is 40 high: a stem is 36 long (B), a beam 5 thick (K), the gap
// between beams 3 (D), the unit 1, and a step is 5 units (step 136 is the top line at 0).

#include <gtest/gtest.h>

#include <vector>

#include "editor/beam_layout.h"
#include "editor/chord_layout.h"
#include "editor/column_walk.h"
#include "editor/score_layout.h"
#include "notation/symbol_extents.h"
#include "store/chord_cursors.h"
#include "store/note_heads.h"
#include "store/record_tags.h"
#include "store/rect16.h"
#include "store/staff_frame.h"
#include "store/store.h"
#include "store/store_fixture.h"

#include "store/staff_builder.h"

#include "scene_score.h"
#include "score_scenes.h"

namespace vuvoze::test {
namespace {

constexpr int kEighth = 5, kSixteenth = 6;

TEST(BeamMeasures, LengthsOfStemsWithOneToFourBeams) {
  const struct {
    const char* what;
    int height;
    bool grace;
    int stem, thickness, gap;
    int inner[4], outer[4];  // k = 1 ... 4
  } cases[] = {
      // One beam: inner B - K; two: B - 2K - D; from the third on the outer length grows by a
      // pitch (K + D = 8) a beam.
      {"staff of 40", 40, false, 36, 5, 3, {31, 23, 23, 23}, {36, 36, 44, 52}},
      {"grace on 40", 40, true, 18, 3, 2, {15, 10, 10, 10}, {18, 18, 23, 28}},
      {"staff of 80", 80, false, 72, 10, 6, {62, 46, 46, 46}, {72, 72, 88, 104}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BeamMeasures m = BeamMeasures::ForStaff(c.height, c.grace);
    EXPECT_EQ(m.stem, c.stem);
    EXPECT_EQ(m.thickness, c.thickness);
    EXPECT_EQ(m.gap, c.gap);
    for (int k = 1; k <= 4; ++k) {
      EXPECT_EQ(m.Inner(k), c.inner[k - 1]) << "k = " << k;
      EXPECT_EQ(m.Outer(k), c.outer[k - 1]) << "k = " << k;
    }
  }
}

// One beamed stem of a group: its column at x (the heads' left edge), a single note.
struct BeamedStem {
  int x;
  int step;
  bool down;
  uint8_t sides = 0x11;  // beams leaving left (high nibble) and right
  uint8_t breakMark = 0;
  int value = kEighth;
  bool selected = false;
};

class BeamLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(score.ok());
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    ASSERT_TRUE(FillStaffGeometry(context, kEditRow, &g, nullptr));
    ASSERT_EQ(g.m_nLogHeight, 40);
    CSymbolExtents extents;
    extents.Attach(&g);
    headWidth = extents.GetWidth(13, 0);
  }
  SymbolRecord* At(int offset) const {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[row].m_pStaff->RecordArea() + offset);
  }
  // Writes the group's columns, stems, beam records and notes; the stems' offsets. The beam
  // record gets a rectangle that no layout would give it.
  std::vector<int> Group(const std::vector<BeamedStem>& stems, int level, uint16_t id = 7) {
    StaffBuilder b(h, row);
    std::vector<int> offsets;
    for (size_t i = 0; i < stems.size(); ++i) {
      const BeamedStem& s = stems[i];
      b.Column(s.x, 1);
      const int stem = b.Stem(s.x, s.value, 0x10 | kStemBeamed | (s.down ? kStemDown : kStemUp));
      SetRecU8(b.At(stem), 20, s.sides);
      SetRecU8(b.At(stem), 31, s.breakMark);
      if (s.selected) b.At(stem)[5] |= kRecordSelected;
      if (i == 0) {
        beam = b.Append(SK_BEAM, 0, 0);
        At(beam)->m_rcBounds = Rect16(1, 2, 3, 4);
        SetRecU16(b.At(beam), 16, id);
        SetRecU8(b.At(beam), 18, uint8_t(stems.size()));
        SetRecU8(b.At(beam), 19, uint8_t(level));
      } else {
        const int cont = b.Append(SK_BEAM_CONT);
        SetRecU16(b.At(cont), 8, id);
        SetRecU8(b.At(cont), 10, uint8_t(stems.size()));
        SetRecU8(b.At(cont), 11, uint8_t(i));
      }
      const int note = b.Append(SK_NOTE);
      SetRecU8(b.At(note), 9, uint8_t(s.step));
      SetRecU8(b.At(note), 10, s.down ? kNoteRightSide : kNoteLeftSide);
      offsets.push_back(stem);
    }
    return offsets;
  }
  Rect RectOf(int offset) const {
    Rect r;
    At(offset)->m_rcBounds.ToRect(&r);
    return r;
  }
  int NoteY(int step) const { return g.StepToY(step, 0); }
  std::vector<uint8_t> Records() const {
    const StaffBlock* sb = h->m_aRow[row].m_pStaff;
    return std::vector<uint8_t>(sb->RecordArea(), sb->RecordArea() + sb->m_nUsed);
  }

  TestScore score;
  ScoreHeader* h = score.header;
  CStoreContext context{score.store, score.header};
  CStaffGeometry g;
  int headWidth = 0;
  int beam = -1;
  int row = kEditRow;  // the row the group is written and laid out on
};

// The worked cases of two-stem groups laid out automatically: where the beam lies, how
// it slopes and where each stem ends.
TEST_F(BeamLayout, WorkedCasesOfTwoStemGroups) {
  const struct {
    const char* what;
    std::vector<BeamedStem> stems;
    int level;
    Rect beam;  // the record's rectangle
    uint8_t slope;
    int ends[2];  // the stems' far ends (bottom of a down stem, top of an up stem)
  } cases[] = {
      // Steps 132 and 128 lie at 20 and 40; the near edge is t = 31 below each note, the stem
      // reaches the far edge f = 36, and the stack reaches K + D above the near edge.
      {"two eighths a fifth apart, stems down",
       {{100, 132, true, 0x01}, {200, 128, true, 0x10}},
       2,
       {100, 43, 201, 76},
       0x10,
       {56, 76}},
      {"the same rising, stems up",
       {{100, 128, false, 0x01}, {200, 132, false, 0x10}},
       2,
       // Up stems, their lines right of the heads at 112 and 212: the line 31 above the notes
       // (9 and -11), centred a unit higher as the first stem's line starts a unit right of
       // the rectangle; the stack reaches f - t above it and K + D below.
       {112, -17, 213, 16},
       0x20,
       {3, -16}},
      {"30 over 40 is limited to a slope of one half: the first end, nearer its note, drops by 10",
       {{100, 134, true, 0x01}, {139, 128, true, 0x10}},
       2,
       {100, 43, 140, 76},
       0x10,
       {56, 76}},
      {"a slope of exactly one half stays",
       {{100, 132, true, 0x01}, {139, 128, true, 0x10}},
       2,
       {100, 43, 140, 76},
       0x10,
       {56, 76}},
      {"beams leaving the first stem to the left start K further left",
       {{100, 130, true, 0x11}, {200, 130, true, 0x10}},
       2,
       {95, 53, 201, 66},
       0,
       {66, 66}},
      {"a group carried on to the next system reaches 10 further right",
       {{100, 130, true, 0x01}, {200, 130, true, 0x10, 0x0F}},
       2,
       {100, 53, 211, 66},
       0,
       {66, 66}},
      {"the mark of a group carried over from the previous system changes nothing",
       {{100, 130, true, 0x01}, {200, 130, true, 0x10, 0xF0}},
       2,
       {100, 53, 201, 66},
       0,
       {66, 66}},
      {"sixteenths: the line 23 from the notes, the stack 13 deep",
       {{100, 130, true, 0x02, 0, kSixteenth}, {200, 130, true, 0x20, 0, kSixteenth}},
       3,
       {100, 53 - 8, 201, 53 + 13},
       0,
       {66, 66}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestScore fresh;
    ASSERT_TRUE(fresh.ok());
    h = fresh.header;
    CStoreContext ctx(fresh.store, fresh.header);
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    const std::vector<int> stems = Group(c.stems, c.level);
    ASSERT_EQ(LayoutBeamGroup(ctx, stems[0], kChordModeAuto, kEditRow), stems[0]);
    const Rect r = RectOf(beam);
    EXPECT_EQ(r.left, c.beam.left);
    EXPECT_EQ(r.top, c.beam.top);
    EXPECT_EQ(r.right, c.beam.right);
    EXPECT_EQ(r.bottom, c.beam.bottom);
    EXPECT_EQ(RecU8(At(beam), 19) & 0xF0, c.slope);
    EXPECT_EQ(RecU8(At(beam), 19) & 0x0F, c.level) << "the level code is kept";
    for (size_t i = 0; i < 2; ++i) {
      const Rect s = RectOf(stems[i]);
      EXPECT_EQ(c.stems[i].down ? s.bottom : s.top, c.ends[i]) << "stem " << i;
    }
    h = score.header;
  }
}

// The first case's stems measured from their notes: the shorter is exactly t = 31 to the near
// edge and B = 36 to the far edge, and no stem is shorter.
TEST_F(BeamLayout, TheTightestStemIsExactlyAsLongAsRequired) {
  const std::vector<int> stems = Group({{100, 132, true, 0x01}, {150, 131, true, 0x11}, {200, 128, true, 0x10}}, 2);
  ASSERT_EQ(LayoutBeamGroup(context, stems[1], kChordModeAuto, kEditRow), stems[1]);
  const int steps[] = {132, 131, 128};
  int shortest = 1 << 30;
  for (int i = 0; i < 3; ++i) {
    const int length = RectOf(stems[size_t(i)]).bottom - NoteY(steps[i]);
    EXPECT_GE(length, 36) << "stem " << i;
    shortest = std::min(shortest, length);
  }
  EXPECT_EQ(shortest, 36);
  // The stored end heights of a dragged line are cleared outside mode 4.
  EXPECT_EQ(RecI16(At(beam), 20), 0);
  EXPECT_EQ(RecI16(At(beam), 22), 0);
}

TEST_F(BeamLayout, AGroupOfUnbeamedValuesOrNoGroupIsRefusedAndLeftAlone) {
  const std::vector<int> stems = Group({{100, 132, true, 0x01}, {200, 128, true, 0x10}}, 1);
  const std::vector<uint8_t> before = Records();
  EXPECT_EQ(LayoutBeamGroup(context, stems[0], kChordModeAuto, kEditRow), -1) << "level code 1";
  EXPECT_EQ(LayoutBeamGroup(context, -1, kChordModeAuto, kEditRow), -1);
  SetRecU8(At(beam), 19, 0);
  EXPECT_EQ(LayoutBeamGroup(context, stems[0], kChordModeAuto, kEditRow), -1) << "level code 0";
  SetRecU8(At(beam), 19, 1);
  EXPECT_EQ(Records(), before);
}

// A first stem down with a low note and a last stem up with a high one: the line must pass
// between them. Flattening in steps of D resolves it within the budget.
TEST_F(BeamLayout, AMixedGroupIsFlattenedUntilTheLineSeparatesTheDirections) {
  const std::vector<int> stems = Group({{100, 124, true, 0x01}, {100, 140, false, 0x10}}, 2);
  ASSERT_EQ(LayoutBeamGroup(context, stems[0], kChordModeAuto, kEditRow), stems[0]);
  EXPECT_TRUE(RecU8(At(stems[0]), kStemFlagsOffset) & kStemDown) << "automatic mode turns nothing";
  EXPECT_TRUE(RecU8(At(stems[1]), kStemFlagsOffset) & kStemUp);
  // Both stems reach the beam from their own side: the down stem's end is below its note, the
  // up stem's above its note.
  EXPECT_GE(RectOf(stems[0]).bottom, NoteY(124) + 31);
  EXPECT_LE(RectOf(stems[1]).top, NoteY(140) - 31);
}

// Stems at one x whose notes cross: no line serves both. Keeping directions still ends (the
// search is bounded), preferring up turns the down stem, preferring down the up stem. The
// group is laid out on row 1 while row 0 stands on no staff: laying it out again after a turn
// stays on the row it was given.
TEST_F(BeamLayout, AnUnresolvableConflictTurnsAStemOnlyWhenTheModePrefersADirection) {
  const struct {
    const char* what;
    int mode;
    bool firstDown, lastDown;  // afterwards
    bool turnedFirst;
  } cases[] = {
      {"keeping directions ends without turning", kChordModeKeepDirections, true, false, false},
      {"automatic turns nothing", kChordModeAuto, true, false, false},
      {"preferring up turns the down stem", kChordModePreferUp, false, false, true},
      {"preferring down turns the up stem", kChordModePreferDown, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestScore fresh;
    ASSERT_TRUE(fresh.ok());
    h = fresh.header;
    CStoreContext ctx(fresh.store, fresh.header);
    row = 1;
    ASSERT_TRUE(EnterStaff(h, row, 0, 0, 0, 0));
    LeaveToHeader(h, kEditRow);
    ASSERT_LT(GetStaffIndex(h, kEditRow), 0) << "row 0 stands on no staff";
    // The up stem's line stands right of its heads: its heads start a head width left of the
    // down stem's line, so both lines are at 100.
    std::vector<BeamedStem> stems = {{100, 124, true, 0x01}, {100 - headWidth, 140, false, 0x10}};
    stems[0].selected = stems[1].selected = true;
    const std::vector<int> offsets = Group(stems, 2);
    const uint8_t flip0 = RecU8(At(offsets[0]), kStemFlipOffset);
    ASSERT_EQ(LayoutBeamGroup(ctx, offsets[0], c.mode, row), offsets[0]);
    EXPECT_EQ(bool(RecU8(At(offsets[0]), kStemFlagsOffset) & kStemDown), c.firstDown);
    EXPECT_EQ(bool(RecU8(At(offsets[1]), kStemFlagsOffset) & kStemDown), c.lastDown);
    const bool turnedFirst = RecU8(At(offsets[0]), kStemFlipOffset) != flip0;
    EXPECT_EQ(turnedFirst, c.turnedFirst);
    if (c.turnedFirst) {
      EXPECT_FALSE(At(offsets[0])->m_bFlags & kRecordSelected) << "a turned stem is deselected";
    }
    // Once a stem turned, one beam serves both: every stem runs from its note to the beam
    // (without a turn the conflict is centred and the offsets cross the beam).
    for (int i = 0; i < 2 && c.mode >= kChordModePreferDown; ++i) {
      const Rect r = RectOf(offsets[size_t(i)]);
      EXPECT_LT(r.top, r.bottom) << "stem " << i;
    }
    h = score.header;
    row = kEditRow;
  }
}

// Mode 4 keeps the line: the user's stored end heights, else the line the rectangle holds, so
// laying a laid-out group out in mode 4 changes nothing.
TEST_F(BeamLayout, KeepingTheBeamLineTakesTheStoredOrTheRecordedLine) {
  const std::vector<int> stems = Group({{100, 132, true, 0x01}, {200, 128, true, 0x10}}, 2);
  ASSERT_EQ(LayoutBeamGroup(context, stems[0], kChordModeAuto, kEditRow), stems[0]);
  const std::vector<uint8_t> laidOut = Records();
  ASSERT_EQ(LayoutBeamGroup(context, stems[0], kChordModeKeepBeam, kEditRow), stems[0]);
  EXPECT_EQ(Records(), laidOut);

  // A line dragged to 70 .. 80 (the far edge): the near edge 5 above it, the stems end on it.
  SetRecI16(At(beam), 20, 70);
  SetRecI16(At(beam), 22, 80);
  ASSERT_EQ(LayoutBeamGroup(context, stems[0], kChordModeKeepBeam, kEditRow), stems[0]);
  EXPECT_EQ(RectOf(stems[0]).bottom, 70);
  EXPECT_EQ(RectOf(stems[1]).bottom, 80);
  EXPECT_EQ(RectOf(beam).top, 65 - 8);
  EXPECT_EQ(RectOf(beam).bottom, 80);
  EXPECT_EQ(RecI16(At(beam), 20), 70) << "the user's heights stay";
}

// Through the chord layout: a beamed column lays out its group, the other columns follow the
// beam, and a whole staff laid out twice gives identical bytes.
TEST_F(BeamLayout, ChordLayoutLaysOutTheGroupAndIsIdempotent) {
  const std::vector<int> stems = Group({{100, 132, true, 0x01}, {160, 135, true, 0x11}, {220, 128, true, 0x10}}, 2);
  ASSERT_EQ(LayoutStaffChords(context, kEditRow, true, kChordModeAuto, 0), 3);
  const Rect r = RectOf(beam);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right, 221);
  const std::vector<uint8_t> once = Records();
  ASSERT_EQ(LayoutStaffChords(context, kEditRow, true, kChordModeAuto, 0), 3);
  EXPECT_EQ(Records(), once);
  // The whole staff lays each group out once, from its first column; laying out any single
  // column lays out its whole group and ends the same.
  for (int column : StaffColumns(context, kEditRow)) {
    ASSERT_EQ(LayoutChord(context, column, kChordModeAuto, kEditRow, 0), column);
    EXPECT_EQ(Records(), once) << "after the column at " << column;
  }
  // Every stem ends on the beam's far edge.
  for (int s : stems) EXPECT_GE(RectOf(s).bottom - RectOf(s).top, 36);
}

}  // namespace
}  // namespace vuvoze::test

namespace vuvoze::test {
namespace {

// A beam group of a laid-out staff as drawing finds it: the beam record, then its members'
// stems (the first stem before the beam, then the stem before each continuation of its id).
struct DrawnGroup {
  int beam = -1;
  std::vector<int> stems;
};

std::vector<DrawnGroup> GroupsOfStaff(ScoreHeader* h, int row) {
  const StaffBlock* sb = h->m_aRow[row].m_pStaff;
  const uint8_t* area = sb->RecordArea();
  auto at = [&](int offset) { return reinterpret_cast<const SymbolRecord*>(area + offset); };
  std::vector<DrawnGroup> groups;
  int lastStem = -1;
  for (int offset = 0; offset < sb->m_nLastRecord && at(offset)->m_nLength > 0; offset += at(offset)->m_nLength) {
    const SymbolRecord* r = at(offset);
    if (r->m_dwTag == kTagStem) lastStem = offset;
    if (r->m_dwTag == kTagBeam) groups.push_back({offset, {lastStem}});
    if (r->m_dwTag == kTagBeamCont)
      for (DrawnGroup& g : groups)
        if (RecU16(at(g.beam), 16) == RecU16(r, 8)) g.stems.push_back(lastStem);
  }
  return groups;
}

// Every group of the golden score, laid out: its beam spans all its stems and each stem that
// points the way the first does ends on the beam's far edge as drawing draws it. In the group
// across the two staves the beam lies in the gap between them, the stems of the notes shown
// on the staff above reaching down to it and those of the lower staff up.
TEST(BeamLayoutOfScenes, EveryStemOfAGroupEndsOnTheBeamDrawingShows) {
  int groups = 0, crossChecked = 0;
  const SceneSink check = [&](SceneScore& score) {
    ASSERT_GT(LayoutScoreChords(*score.context), 0);
    for (int system = 0; score.Enter(1, 0, system, 0); ++system) {
      for (int staff = 0; score.Enter(1, 0, system, staff); ++staff) {
        ScoreHeader* h = score.header;
        CStaffGeometry g;
        ASSERT_TRUE(FillStaffGeometry(*score.context, 1, &g, nullptr));
        CSymbolExtents extents;
        extents.Attach(&g);
        const int headWidth = extents.GetWidth(13, 0);
        const BeamMeasures m = BeamMeasures::ForStaff(g.m_nLogHeight, false);
        for (const DrawnGroup& group : GroupsOfStaff(h, 1)) {
          const SymbolRecord* beam = reinterpret_cast<const SymbolRecord*>(score.At(1, group.beam));
          ASSERT_GE(group.stems.size(), 2u);
          auto stem = [&](int i) { return reinterpret_cast<const SymbolRecord*>(score.At(1, group.stems[size_t(i)])); };
          const bool firstDown = RecU8(stem(0), 18) & kStemDown;
          const BeamLine line = RecordedBeamLine(beam, firstDown, m);
          const int n = int(group.stems.size());
          const int firstX = GetStemRecordX(stem(0), headWidth, nullptr);
          const int lastX = GetStemRecordX(stem(n - 1), headWidth, nullptr);
          EXPECT_LE(beam->m_rcBounds.left, firstX) << "system " << system << " staff " << staff;
          EXPECT_GE(beam->m_rcBounds.right, lastX) << "the beam reaches the last of its " << n << " stems";
          for (int i = 0; i < n; ++i) {
            const bool down = RecU8(stem(i), 18) & kStemDown;
            if (down != firstDown) continue;
            const int x = GetStemRecordX(stem(i), headWidth, nullptr);
            const int end = down ? stem(i)->m_rcBounds.bottom : stem(i)->m_rcBounds.top;
            EXPECT_NEAR(end, InterpolateY(line.x1, line.y1, line.x2, line.y2, x), 2)
                << "stem " << i << " of " << n << ", system " << system << " staff " << staff;
          }
          // The group across the staves: notes shown on the staff above (0x20).
          bool cross = false;
          for (int i = 0; i < n; ++i) {
            // The stem's first note follows its beam and tuplet records.
            const uint8_t* note = score.At(1, group.stems[size_t(i)]);
            do note += reinterpret_cast<const SymbolRecord*>(note)->m_nLength;
            while (RecU32(note, 0) != kTagNote && RecU32(note, 0) != kTagStem);
            if (RecU32(note, 0) == kTagNote && (RecU8(note, 10) & 0x20)) cross = true;
          }
          if (!cross) continue;
          ++crossChecked;
          Rect16 above = *GetStaffRect(h, 1);
          ASSERT_TRUE(score.Enter(2, 0, system, staff - 1));
          const int upperBottom = GetStaffRect(h, 2)->bottom - above.top;  // negative: above this staff
          EXPECT_GT(beam->m_rcBounds.top, upperBottom) << "the beam stays below the staff above";
          EXPECT_LT(beam->m_rcBounds.bottom, 0) << "and above this staff";
          for (int i = 0; i < n; ++i) {
            const bool down = RecU8(stem(i), 18) & kStemDown;
            const int end = down ? stem(i)->m_rcBounds.bottom : stem(i)->m_rcBounds.top;
            EXPECT_GT(end, upperBottom) << "stem " << i;
            EXPECT_LT(end, 0) << "stem " << i;
          }
        }
        groups += int(GroupsOfStaff(h, 1).size());
      }
    }
  };
  ASSERT_FALSE(DrawBeamsScene(check).isNull()) << "the music font is fetched by scripts/setup";
  EXPECT_GE(groups, 8);
  EXPECT_EQ(crossChecked, 1);
}

}  // namespace
}  // namespace vuvoze::test
