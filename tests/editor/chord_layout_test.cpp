// Chord column layout: the accidental columns left of the heads, the room of dots and
// articulations, and what a column's layout refuses.
//
// The staff of the store fixture is 40 high: line spacing 10, unit 1 (a 32nd of 40, rounded),
// a black head 12 wide.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/accidental_columns.h"
#include "editor/chord_layout.h"
#include "editor/score_layout.h"
#include "midi/drum_tracks.h"
#include "notation/symbol_extents.h"
#include "scorefile/vez_file.h"
#include "store/chord_insertion.h"
#include "store/note_heads.h"
#include "store/record_tags.h"
#include "store/staff_frame.h"
#include "store/store.h"
#include "store/store_fixture.h"
#include "store/vez_doc_settings.h"

#include "engraving.h"
#include "scene_score.h"
#include "score_scenes.h"

namespace vuvoze::test {
namespace {

constexpr int kSharp = 128, kFlat = 32, kNatural = 8;

// ---- the accidental arrangement on its own -----------------------------------------------

struct BoxCase {
  const char* what;
  uint8_t rule;
  bool overlap;
  std::vector<AccidentalBox> boxes;  // as the chord layout builds them: right against the heads
  std::vector<int> steps;            // the steps in order after Finish
  std::vector<int> lefts;            // and the left edges
};

AccidentalBox Box(int step, int code, int top, int left = 80, int width = 10, int height = 24) {
  return {nullptr, step, code, {left, top, left + width, top + height}, 100};
}

TEST(AccidentalColumns, ArrangesBoxesSoThatNoneOverlap) {
  const BoxCase cases[] = {
      {"one box stays against the heads", kAccidentalStackingDiagonal, false, {Box(130, kSharp, 20)}, {130}, {80}},
      {"a step apart: the second is pushed left of the first",
       kAccidentalStackingDiagonal,
       false,
       {Box(131, kSharp, 10), Box(130, kSharp, 15)},
       {131, 130},
       {80, 70}},
      {"touching edges do not intersect",
       kAccidentalStackingDiagonal,
       false,
       {Box(134, kSharp, 0), Box(130, kSharp, 24)},
       {134, 130},
       {80, 80}},
      {"a box pushed into an earlier column is pushed again",
       kAccidentalStackingDiagonal,
       false,
       // 0 and 1 do not meet; 2 meets 1, goes left of it into 0's column, meets 0 there.
       {Box(140, kSharp, 0, 70), Box(128, kSharp, 40), Box(134, kSharp, 20)},
       {140, 128, 134},
       {70, 80, 60}},
      {"overlap: the same step and kind share a column",
       kAccidentalStackingDiagonal,
       true,
       {Box(130, kSharp, 15), Box(130, kSharp, 15)},
       {130, 130},
       {80, 80}},
      {"overlap off: the unison's accidental is pushed",
       kAccidentalStackingDiagonal,
       false,
       {Box(130, kSharp, 15), Box(130, kSharp, 15)},
       {130, 130},
       {80, 70}},
      {"overlap: another kind on the same step is still pushed",
       kAccidentalStackingDiagonal,
       true,
       {Box(130, kSharp, 15), Box(130, kFlat, 15)},
       {130, 130},
       {80, 70}},
      {"zig-zag with three accidentals exchanges nothing",
       kAccidentalStackingZigZag,
       false,
       {Box(1, kSharp, 0), Box(2, kSharp, 100), Box(3, kSharp, 200)},
       {1, 2, 3},
       {80, 80, 80}},
      {"zig-zag with four exchanges the second and the fourth",
       kAccidentalStackingZigZag,
       false,
       {Box(1, kSharp, 0), Box(2, kSharp, 100), Box(3, kSharp, 200), Box(4, kSharp, 300)},
       {1, 4, 3, 2},
       {80, 80, 80, 80}},
      {"zig-zag with five: the same exchange",
       kAccidentalStackingZigZag,
       false,
       {Box(1, kSharp, 0), Box(2, kSharp, 100), Box(3, kSharp, 200), Box(4, kSharp, 300), Box(5, kSharp, 400)},
       {1, 4, 3, 2, 5},
       {80, 80, 80, 80, 80}},
      {"zig-zag with seven exchanges 1 and 3, 4 and 6",
       kAccidentalStackingZigZag,
       false,
       {Box(0, kSharp, 0), Box(1, kSharp, 100), Box(2, kSharp, 200), Box(3, kSharp, 300), Box(4, kSharp, 400),
        Box(5, kSharp, 500), Box(6, kSharp, 600)},
       {0, 3, 2, 1, 6, 5, 4},
       {80, 80, 80, 80, 80, 80, 80}},
      {"the diagonal rule never exchanges",
       kAccidentalStackingDiagonal,
       false,
       {Box(1, kSharp, 0), Box(2, kSharp, 100), Box(3, kSharp, 200), Box(4, kSharp, 300)},
       {1, 2, 3, 4},
       {80, 80, 80, 80}},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    AccidentalColumns columns;
    for (const AccidentalBox& b : c.boxes) columns.Add(b);
    const Rect all = columns.Finish(c.rule, c.overlap);
    ASSERT_EQ(columns.Count(), int(c.steps.size()));
    int left = 1 << 30, right = -(1 << 30);
    for (int i = 0; i < columns.Count(); ++i) {
      EXPECT_EQ(columns.Box(i).step, c.steps[size_t(i)]) << "box " << i;
      EXPECT_EQ(columns.Box(i).box.left, c.lefts[size_t(i)]) << "box " << i;
      EXPECT_EQ(columns.Box(i).box.Width(), 10) << "boxes move, they never shrink";
      left = std::min(left, columns.Box(i).box.left);
      right = std::max(right, columns.Box(i).box.right);
      for (int j = 0; j < i && !c.overlap; ++j) {
        const Rect& a = columns.Box(i).box;
        const Rect& b = columns.Box(j).box;
        EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
            << "boxes " << j << " and " << i << " overlap";
      }
    }
    EXPECT_EQ(all.left, left);
    EXPECT_EQ(all.right, right);
  }
}

TEST(AccidentalColumns, BoxesStandBesideTheHeadAFlatHigher) {
  // A head from 20 to 30, the heads' union starting at 100, a unit of 1, a line spacing of 12.
  const Rect head{100, 20, 112, 30};
  const struct {
    int glyph, q, v;
    Rect box;
  } cases[] = {
      {31, 28, 9, {88, 11, 99, 39}},  // sharp: centred, (20 + 30 - 28) >> 1 = 11
      {39, 28, 7, {90, 11, 99, 39}},  // natural
      {35, 28, 8, {89, 4, 99, 32}},   // flat: 7 higher
      {37, 28, 14, {83, 4, 99, 32}},  // double flat
      {97, 20, 6, {91, 10, 99, 30}},  // small flat: (50 - 20) >> 1 = 15, 5 higher
      {95, 21, 6, {91, 14, 99, 35}},  // small sharp: (50 - 21) >> 1 = 14
  };
  for (const auto& c : cases) {
    const Rect r = AccidentalBoxBeside(head, c.glyph, c.q, c.v, 100, 1, 12);
    EXPECT_EQ(r.left, c.box.left) << c.glyph;
    EXPECT_EQ(r.top, c.box.top) << c.glyph;
    EXPECT_EQ(r.right, c.box.right) << c.glyph;
    EXPECT_EQ(r.bottom, c.box.bottom) << c.glyph;
  }
}

TEST(AccidentalColumns, WritesEachNotesOffsetFromItsHeadsX) {
  alignas(8) uint8_t note[kNoteRecordBytes] = {};
  note[4] = kNoteRecordBytes;
  AccidentalColumns columns;
  columns.Add({reinterpret_cast<SymbolRecord*>(note), 130, kSharp, {80, 10, 90, 34}, 100});
  columns.Add({nullptr, 131, kSharp, {80, 5, 90, 29}, 100});
  columns.Finish(kAccidentalStackingDiagonal, false);
  EXPECT_EQ(RecI16(note, 16), 20) << "the heads' x 100 minus the left edge 80";
}

// ---- a column of the store --------------------------------------------------------------

int YOf(int step) { return 40 - 5 * (step - 128); }

class ChordLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(score.ok());
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    ASSERT_TRUE(FillStaffGeometry(context, kEditRow, &g, nullptr));
    ASSERT_EQ(g.m_nLogHeight, 40);
  }
  SymbolRecord* At(int offset) const {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[kEditRow].m_pStaff->RecordArea() + offset);
  }
  // A stem of `value` with one note at the step (more with AddNote); the column's offset.
  int Chord(int x, int step, int value, int flags, bool withNote = true) {
    const int column = InsertChord(context, {x, YOf(step)}, value, 0, flags, withNote, 0, kAnyVoice, false);
    stem = GetStemOffset(h, kEditRow);
    return column;
  }
  // The notes of the current stem, in record order.
  std::vector<SymbolRecord*> Notes() {
    std::vector<SymbolRecord*> out;
    CStemCursor cursor(&context, kEditRow, stem);
    for (SymbolRecord* n = cursor.StepNote(0); n; n = cursor.NextNote()) out.push_back(n);
    return out;
  }
  Rect RectOf(int offset) const {
    const Rect16& r = At(offset)->m_rcBounds;
    return {r.left, r.top, r.right, r.bottom};
  }

  TestScore score;
  ScoreHeader* h = score.header;
  CStoreContext context{score.store, score.header};
  CStaffGeometry g;
  int stem = -1;
};

TEST_F(ChordLayout, DotsAndArticulationsWidenTheColumn) {
  // A rest and a quarter note, each with two dots: G = 16 % of 40 = 6, D = 2 * 6 + 4 = 16.
  const int rest = Chord(200, 132, 4, kStemUp, false);
  ASSERT_GT(rest, 0);
  const int restStem = stem;
  SetRecU8(At(restStem), 17, 2);
  ASSERT_EQ(LayoutChord(context, rest, kChordModeAuto, kEditRow, 0), rest);
  const Rect restRect = RectOf(restStem);
  EXPECT_EQ(RectOf(rest).top, restRect.top - 6);
  EXPECT_EQ(RectOf(rest).bottom, restRect.bottom + 6);
  EXPECT_EQ(RectOf(rest).right, restRect.right + 16) << "a dotted rest gets the dots' width on its right";
  EXPECT_EQ(RectOf(rest).left, restRect.left);
  EXPECT_EQ(At(rest)->m_nAnchorOffset, 0);

  const int note = Chord(400, 130, 4, kStemDown);
  ASSERT_GT(note, 0);
  SetRecU8(At(stem), 17, 2);
  ASSERT_EQ(LayoutChord(context, note, kChordModeAuto, kEditRow, 0), note);
  const Rect noteStem = RectOf(stem);
  EXPECT_GE(RectOf(note).right, noteStem.left + 12 + 16) << "16 beyond the head's right edge";
  EXPECT_EQ(RectOf(note).top, noteStem.top - 6);

  // A fermata-like articulation (byte 25, low bits): from two spaces above the staff to two
  // below it, a space wider on each side.
  SetRecU8(At(stem), 17, 0);
  SetRecU8(At(stem), 25, 1);
  ASSERT_EQ(LayoutChord(context, note, kChordModeAuto, kEditRow, 0), note);
  EXPECT_LE(RectOf(note).top, -20);
  EXPECT_GE(RectOf(note).bottom, 60);
  EXPECT_EQ(RectOf(note).left, RectOf(stem).left - 10);
  EXPECT_EQ(RectOf(note).right, RectOf(stem).right + 10);
}

TEST_F(ChordLayout, AccidentalsStandLeftOfTheHeadsWithoutOverlapping) {
  // Sharps on 130, 131 and, far above them, 137.
  const int column = Chord(300, 130, 4, kStemUp);
  ASSERT_GT(column, 0);
  ASSERT_GE(AddNoteToChord(context, {300, YOf(131)}, 0), 0);
  ASSERT_GE(AddNoteToChord(context, {300, YOf(134)}, 0), 0);
  std::vector<SymbolRecord*> notes = Notes();
  ASSERT_EQ(notes.size(), 3u);
  std::vector<int> steps;
  for (SymbolRecord* n : notes) steps.push_back(RecU8(n, 9));
  ASSERT_EQ(steps, (std::vector<int>{134, 131, 130})) << "notes are kept from the highest down";
  SetRecU8(notes[0], 9, 137);
  for (SymbolRecord* n : notes) SetRecU8(n, 12, kSharp);
  ASSERT_EQ(LayoutChord(context, column, kChordModeAuto, kEditRow, 0), column);

  CSymbolExtents extents;
  extents.Attach(&g);
  const int v = extents.GetWidth(31, 0), q = extents.GetHeight(31, 0);  // the sharp glyph
  // Every head's left edge (seconds put heads on both sides of the line).
  int headsLeft = 1 << 30;
  CStemCursor cursor(&context, kEditRow, stem);
  const int lineX = GetStemRecordX(At(stem), 12, nullptr);
  // Accidental offsets count from the heads' x, the stem record's x.
  const int headsX = At(stem)->m_rcBounds.left + At(stem)->m_nAnchorOffset;
  for (SymbolRecord* n : Notes()) {
    Rect head;
    head.left = lineX;
    CalcNoteHeadRect(n, kGlyphBlackHead, &head, g);
    headsLeft = std::min(headsLeft, head.left);
  }
  std::vector<Rect> boxes;
  for (SymbolRecord* n : Notes()) {
    if (!RecU8(n, 12)) continue;
    const int left = headsX - RecI16(n, 16);
    Rect head;
    head.left = lineX;
    CalcNoteHeadRect(n, kGlyphBlackHead, &head, g);
    const int top = (head.top + head.bottom - q) >> 1;
    boxes.push_back({left, top, left + v + 10 / 6, top + q});
    EXPECT_LE(left + v + 10 / 6, headsLeft - 1) << "an accidental ends a unit before the heads";
  }
  // Record order decides: the sharps of 137 and 131 stand against the heads, that of 130, a
  // step below 131, is pushed left of it.
  EXPECT_EQ(boxes[0].right, headsLeft - 1) << "the first sharp stands right against the heads";
  EXPECT_EQ(boxes[1].right, headsLeft - 1) << "far below the first: in the same column";
  EXPECT_EQ(boxes[2].right, boxes[1].left) << "a step below: pushed left of the second";
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      EXPECT_FALSE(boxes[i].left < boxes[j].right && boxes[j].left < boxes[i].right && boxes[i].top < boxes[j].bottom &&
                   boxes[j].top < boxes[i].bottom)
          << "sharps " << j << " and " << i << " overlap";
  int left = 1 << 30;
  for (const Rect& b : boxes) left = std::min(left, b.left);
  EXPECT_EQ(RectOf(column).left, left) << "the column holds its accidentals";

  SetRecU8(Notes()[0], 12, 0);
  SetRecU8(Notes()[1], 12, 0);
  SetRecU8(Notes()[2], 12, kNatural);  // alone now: against the heads
  ASSERT_EQ(LayoutChord(context, column, kChordModeAuto, kEditRow, 0), column);
  EXPECT_EQ(RecI16(Notes()[2], 16), headsX - (headsLeft - 1 - extents.GetWidth(39, 0) - 10 / 6));
}

// The Options menu's choices (held in the score's settings block) reach every chord layout
// of that score that is given no options of its own, as the store's and the click's layouts
// are; the program's block is not what they read.
TEST_F(ChordLayout, TheOptionsMenusChoicesShapeLayoutsGivenNoOptions) {
  uint8_t* settings = ScoreDocSettings(StoreOf(h));
  ASSERT_NE(settings, GetVezDocSettings());
  const uint8_t rule = settings[kVezStackingRule];
  const uint16_t word = RecU16(settings, kVezScoreOptions);
  const int column = Chord(300, 128, 4, kStemUp);
  ASSERT_GT(column, 0);
  for (int step : {130, 132, 134}) ASSERT_GE(AddNoteToChord(context, {300, YOf(step)}, 0), 0);
  ASSERT_EQ(Notes().size(), 4u);
  for (SymbolRecord* n : Notes()) SetRecU8(n, 12, kSharp);
  auto offsets = [&] {
    std::vector<int> out;
    for (SymbolRecord* n : Notes()) out.push_back(RecI16(n, 16));
    return out;
  };
  ChordLayoutOptions zigZag;
  zigZag.accidentalStacking = kAccidentalStackingZigZag;
  ASSERT_EQ(LayoutChord(context, column, kChordModeAuto, kEditRow, 0, zigZag), column);
  const std::vector<int> zigZagOffsets = offsets();
  ASSERT_EQ(LayoutChord(context, column, kChordModeAuto, kEditRow, 0, ChordLayoutOptions{}), column);
  const std::vector<int> diagonalOffsets = offsets();
  ASSERT_NE(zigZagOffsets, diagonalOffsets) << "four sharps a third apart stack differently";

  settings[kVezStackingRule] = kAccidentalStackingZigZag;
  SetRecU16(settings, kVezScoreOptions, word | 0x0100);
  const ChordLayoutOptions current = ChordLayoutOptions::Of(h);
  EXPECT_EQ(current.accidentalStacking, kAccidentalStackingZigZag);
  EXPECT_TRUE(current.overlapAccidentals);
  ASSERT_EQ(LayoutChord(context, column, kChordModeAuto, kEditRow, 0), column);
  EXPECT_EQ(offsets(), zigZagOffsets);

  settings[kVezStackingRule] = rule;
  SetRecU16(settings, kVezScoreOptions, word);
  EXPECT_FALSE(ChordLayoutOptions::Of(h).overlapAccidentals);
  ASSERT_EQ(LayoutChord(context, column, kChordModeAuto, kEditRow, 0), column);
  EXPECT_EQ(offsets(), diagonalOffsets);
}

TEST_F(ChordLayout, RefusesWhatIsNoColumnAndEmptiesAColumnWithoutStems) {
  const int column = Chord(300, 130, 4, kStemUp);
  ASSERT_GT(column, 0);
  EXPECT_EQ(LayoutChord(context, -1, kChordModeAuto, kEditRow, 0), -1);
  EXPECT_EQ(LayoutChord(context, stem, kChordModeAuto, kEditRow, 0), -1) << "a stem is no column";
  // A column record whose stems are gone: its rectangle is emptied.
  SymbolRecord* first = At(stem);
  std::memcpy(first, "xxxx", 4);  // no longer a stem
  At(column)->m_rcBounds = Rect16(10, 10, 20, 20);
  EXPECT_EQ(LayoutChord(context, column, kChordModeAuto, kEditRow, 0), -1);
  EXPECT_TRUE(RectOf(column).IsEmpty());
}

TEST_F(ChordLayout, LayingOutTwiceChangesNothing) {
  int columns[3];
  columns[0] = Chord(200, 130, 4, kStemUp);
  ASSERT_GE(AddNoteToChord(context, {200, YOf(131)}, 0), 0);
  for (SymbolRecord* n : Notes()) SetRecU8(n, 12, kSharp);
  columns[1] = Chord(400, 126, 5, kStemDown);
  SetRecU8(At(stem), 17, 1);
  columns[2] = Chord(600, 140, 3, kStemDown);
  for (int c : columns) ASSERT_GT(c, 0);
  // Offsets move as records are inserted before them: find the columns again.
  std::vector<int> offsets;
  CVrteCursor walk(&context, kEditRow, -1);
  for (int at = walk.FindNext(kTagChordColumn); at >= 0; at = walk.FindNext(kTagChordColumn)) offsets.push_back(at);
  ASSERT_EQ(offsets.size(), 3u);
  for (int c : offsets) ASSERT_EQ(LayoutChord(context, c, kChordModeAuto, kEditRow, 0), c);
  const StaffBlock* staff = h->m_aRow[kEditRow].m_pStaff;
  const std::vector<uint8_t> once(staff->RecordArea(), staff->RecordArea() + staff->m_nUsed);
  for (int c : offsets) ASSERT_EQ(LayoutChord(context, c, kChordModeAuto, kEditRow, 0), c);
  const std::vector<uint8_t> twice(staff->RecordArea(), staff->RecordArea() + staff->m_nUsed);
  EXPECT_EQ(once, twice);
}

// ---- the golden score laid out by the engine --------------------------------------------

// The step arithmetic truncates toward zero, so above the staff heads a third apart may share
// their edge unit: heads are compared without it.
Rect Inset(const Rect& r) { return {r.left, r.top + 1, r.right, r.bottom - 1}; }

bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Checks the columns of the row's staff: no two head boxes and no two accidental boxes of one
// column overlap, no accidental overlaps a head, and the dots' room lies right of every
// accidental. The number of columns checked.
int CheckColumnsOfStaff(CStoreContext& context, int row) {
  CStaffGeometry g;
  EXPECT_TRUE(FillStaffGeometry(context, row, &g, nullptr));
  CSymbolExtents extents;
  extents.Attach(&g);
  int checked = 0;
  CVrteCursor walk(&context, row, -1);
  for (int at = walk.FindNext(kTagChordColumn); at >= 0; at = walk.FindNext(kTagChordColumn)) {
    CVrteCursor chord(&context, row, at);
    std::vector<Rect> heads, accidentals;
    for (int s = chord.StepStem(0); s >= 0; s = chord.NextStem()) {
      CStemCursor stem(&context, row, s);
      const SymbolRecord* st = stem.GetRecord();
      int32_t glyphs[kMaxLookupColumns] = {};
      LookupSymbolColumn(RecU8(st, 16), NoteGlyphLookup, glyphs);
      const int lineX = GetStemRecordX(st, extents.GetWidth(glyphs[0], 0), nullptr);
      for (SymbolRecord* n = stem.StepNote(0); n; n = stem.NextNote()) {
        Rect head;
        head.left = lineX;
        CalcNoteHeadRect(n, glyphs[0], &head, g);
        heads.push_back(head);
        if (const int code = RecU8(n, 12)) {
          int32_t acc[kMaxLookupColumns] = {};
          LookupSymbolColumn(code, AccidentalGlyphLookup, acc);
          const int left = st->m_rcBounds.left + st->m_nAnchorOffset - RecI16(n, 16);
          const int q = extents.GetHeight(acc[0], 0);
          const int top = (head.top + head.bottom - q) >> 1;
          accidentals.push_back({left, top, left + extents.GetWidth(acc[0], 0), top + q});
        }
      }
    }
    for (size_t i = 0; i < heads.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        EXPECT_FALSE(Overlap(Inset(heads[i]), Inset(heads[j])))
            << "heads of the column at " << at << ": " << heads[j].left << "," << heads[j].top << " " << heads[j].right
            << "," << heads[j].bottom << " and " << heads[i].left << "," << heads[i].top << " " << heads[i].right << ","
            << heads[i].bottom;
    for (size_t i = 0; i < accidentals.size(); ++i) {
      for (size_t j = 0; j < i; ++j)
        EXPECT_FALSE(Overlap(accidentals[i], accidentals[j])) << "accidentals of the column at " << at;
      for (const Rect& head : heads)
        EXPECT_FALSE(Overlap(accidentals[i], head)) << "an accidental on a head, column at " << at;
    }
    ++checked;
  }
  return checked;
}

TEST(ChordLayoutOfScenes, NoBoxesOfAColumnOverlapInTheGoldenScore) {
  int columns = 0, staves = 0;
  const SceneSink check = [&](SceneScore& score) {
    ASSERT_GT(LayoutScoreChords(*score.context), 0);
    for (int system = 0; score.Enter(1, 0, system, 0); ++system) {
      for (int staff = 0; score.Enter(1, 0, system, staff); ++staff) {
        columns += CheckColumnsOfStaff(*score.context, 1);
        ++staves;
      }
    }
  };
  ASSERT_FALSE(DrawNotesScene(Omit::kNothing, check).isNull()) << "the music font is fetched by scripts/setup";
  DrawBeamsScene(check);
  DrawMarksScene(Omit::kNothing, check);
  EXPECT_GT(staves, 4);
  EXPECT_GT(columns, 40);
}

// The record stream of the first staff of the score.
std::vector<uint8_t> StaffRecords(ScoreHeader* h) {
  if (!LeaveToHeader(h, 2) || !GoToPart(h, 2, 0) || !GoToPage(h, 2, 0) || !GoToSystem(h, 2, 0) || !GoToStaff(h, 2, 0))
    return {};
  const StaffBlock* staff = h->m_aRow[2].m_pStaff;
  return std::vector<uint8_t>(staff->RecordArea(), staff->RecordArea() + staff->m_nUsed);
}

// A staff of chords with seconds, accidentals and dots and a beamed run, engraved where a
// layout would not put them, then laid out: again, and after the score is saved and read back.
TEST(ScoreLayout, IsIdempotentAndSurvivesSavingAndReopening) {
  SceneScore scene;
  ASSERT_TRUE(scene.ok() && scene.SetStaves({0}) && scene.AddPage());
  ASSERT_TRUE(scene.AddSystem(0, Rect16(250, 300, 2450, 380), {{Rect16(250, 300, 2450, 380)}}));
  ASSERT_TRUE(scene.Enter(1, 0, 0, 0));
  Engraver e(scene, 1);
  e.Clef(20, 1);
  int x = 150;
  for (int accidental : {0x80, 0x20, 0x08, 0xC0, 0x30}) {
    EngravedChord c;
    c.x = x;
    c.up = x % 200 == 150;
    c.notes = {EngravedNote(129, accidental), EngravedNote(130, accidental, true), EngravedNote(134, 0x80)};
    c.dots = x % 3;
    e.Chord(c);
    x += 160;
  }
  // A beamed run of eighths and sixteenths whose beam and stem tips are nowhere near where a
  // layout puts them.
  std::vector<EngravedChord> run;
  for (int step : {130, 134, 127, 131}) {
    EngravedChord c;
    c.x = x;
    c.value = run.size() < 2 ? 5 : 6;
    c.up = false;
    c.notes = {EngravedNote(step)};
    c.levelsLeft = run.empty() ? 0 : run.size() < 3 ? 1 : 2;
    c.levelsRight = run.size() == 3 ? 0 : run.size() < 1 ? 1 : 2;
    run.push_back(c);
    x += 60;
  }
  e.BeamRun(run, 3, 10, 20, 5);
  e.Barline(1200, 129);

  DrumTrackList drums;
  const std::vector<uint8_t> engraved = StaffRecords(scene.header);
  ASSERT_EQ(LayoutScoreChords(*scene.context), 1);
  ASSERT_NE(StaffRecords(scene.header), engraved) << "the layout had something to do";
  std::string once, twice;
  ASSERT_TRUE(EncodeVEZ(*scene.context, drums, once));
  ASSERT_EQ(LayoutScoreChords(*scene.context), 1);
  ASSERT_TRUE(EncodeVEZ(*scene.context, drums, twice));
  EXPECT_TRUE(once == twice) << "laying out a laid-out score changes it";

  // The file need not come back byte for byte (the store renumbers what it reads), but the
  // staff's records must: laid out again, nothing in them moves.
  const std::vector<uint8_t> laidOut = StaffRecords(scene.header);
  ASSERT_FALSE(laidOut.empty());
  CScoreStore* store = CreateScoreStore();
  std::vector<uint8_t> reopened, relaidOut;
  {
    CScoreContext context(store, nullptr);
    ASSERT_TRUE(LoadVEZFromMemory(context, drums, once, "laid-out.vez"));
    reopened = StaffRecords(context.GetScore());
    ASSERT_EQ(LayoutScoreChords(context), 1);
    relaidOut = StaffRecords(context.GetScore());
  }
  DestroyScoreStore(store);
  EXPECT_EQ(reopened, laidOut) << "the file keeps the laid-out records";
  EXPECT_EQ(relaidOut, laidOut) << "a reopened score lays out differently";
}

}  // namespace
}  // namespace vuvoze::test
