// Chord insertion: a two-staff passage entered note by note yields the record stream of the
// reviewed dump; columns joined and refused, refusals that write nothing, position codes,
// head sides and dots, whole-measure rests and the searches by point.

#include <gtest/gtest.h>

#include <string>

#include "store/editor_bridge_fake.h"
#include "store/record_dump.h"
#include "store/record_walk.h"
#include "store/staff_builder.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

// Staves 40 high (a staff space of 10), 100 apart; barlines at x 400, 800 and 1200.
// The staff y of position p is 40 - 5 (p - 128).
constexpr int kStaffHeight = 40;
constexpr int kSecondStaffTop = 100;
int YOf(int position) { return kStaffHeight - 5 * (position - 128); }

constexpr int kUp = 0x08, kDown = 0x04, kBeamedUp = 0x0A;

class ChordInsertion : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(score.ok());
    for (int t = 0; t < 2; ++t) {
      ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, t));
      for (int x : {400, 800, 1200}) ASSERT_TRUE(CreateRecordAtX(h, kEditRow, x, 32, SK_BARLINE));
    }
    RenumberMeasures(h, 0);
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  }
  void OnStaff(int t) { ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, t)); }
  std::string Dump(int t) {
    EnterStaff(h, kEditRow, 0, 0, 0, t);
    return RecordDump()(h, kEditRow);
  }
  // A note of value 4 on staff 0 (or 1) at x and position p.
  int Note(int x, int position, int flags = kUp, int staff = 0, int voice = kAnyVoice) {
    return InsertChord(score.Context(), {x, staff * kSecondStaffTop + YOf(position)}, 4, 0, flags, true, 0, voice,
                       false);
  }

  TestScore score{ScoreShape{1, 1, 1, 2, kStaffHeight}};
  ScoreHeader* h = score.header;
};

// The passage: a grace note before a quarter, a chord with a second, a quarter rest; three
// beamed eighths and a stem-down chord with a second; a triplet; a whole-measure rest on both
// staves. The lower staff: a stem-down quarter and a column of two voices.
TEST_F(ChordInsertion, PassageEnteredNoteByNoteYieldsTheReviewedRecordStream) {
  ASSERT_GT(Note(120, 130), 0);
  ASSERT_GT(InsertGraceNote(h, {100, YOf(131)}, 5, 0, kUp, true, 0), 0);
  ASSERT_GT(Note(200, 130), 0);
  ASSERT_GT(AddNoteToChord(score.Context(), {200, YOf(131)}, 0), 0);
  ASSERT_GT(InsertChord(score.Context(), {300, 20}, 4, 0, 0, false, 0, kAnyVoice, false), 0);
  const struct { int x, position, code; } eighths[] = {{450, 132, 0x01}, {520, 133, 0x10}, {590, 134, 0x10}};
  for (const auto& e : eighths)
    ASSERT_GT(InsertChord(score.Context(), {e.x, YOf(e.position)}, 5, 0, kBeamedUp, true, e.code, kAnyVoice, true), 0);
  ASSERT_GT(Note(700, 129, kDown), 0);
  ASSERT_GT(AddNoteToChord(score.Context(), {700, YOf(130)}, 0), 0);
  for (int x : {850, 950, 1050}) ASSERT_GT(Note(x, 130), 0);
  ASSERT_GT(GroupStemsInRect(h, {840, 0, 1060, 40}, 3, 2), 0);
  OnStaff(1);
  ASSERT_GT(Note(120, 128, kDown, 1), 0);
  ASSERT_GT(Note(450, 134, kUp, 1), 0);
  ASSERT_GT(Note(450, 129, kDown, 1), 0);
  OnStaff(0);
  ASSERT_GT(InsertChord(score.Context(), {1500, 20}, 0x82, 10, 0, false, 0, kAnyVoice, false), 0);

  EXPECT_EQ(Dump(0),
            "sbeg\n"
            "grcn x=100 stems=1\n"
            "  stem 0..0 value=05 dots=0 up notes=1 voice=0 entered\n"
            "    not~ pos=131 left\n"
            "vrte x=120 stems=1\n"
            "  stem 116..124 value=04 dots=0 up notes=1 voice=0 entered\n"
            "    not~ pos=130 left\n"
            "vrte x=200 stems=1\n"
            "  stem 196..204 value=04 dots=0 up notes=2 voice=0 entered\n"
            "    not~ pos=131 right\n"
            "    not~ pos=130 left\n"
            "vrte x=300 stems=1\n"
            "  stem 296..304 value=04 dots=0 none notes=0 voice=0 entered\n"
            "barl measure=2\n"
            "vrte x=450 stems=1\n"
            "  stem 446..454 value=05 dots=0 up beamed notes=1 voice=0 beams=01 entered\n"
            "    beam id=#1 count=3 level=2\n"
            "    not~ pos=132 left\n"
            "vrte x=520 stems=1\n"
            "  stem 516..524 value=05 dots=0 up beamed notes=1 voice=0 beams=11 entered\n"
            "    bea~ id=#1 count=3 index=1\n"
            "    not~ pos=133 left\n"
            "vrte x=590 stems=1\n"
            "  stem 586..594 value=05 dots=0 up beamed notes=1 voice=0 beams=10 entered\n"
            "    bea~ id=#1 count=3 index=2\n"
            "    not~ pos=134 left\n"
            "vrte x=700 stems=1\n"
            "  stem 696..704 value=04 dots=0 down notes=2 voice=0 entered\n"
            "    not~ pos=130 right\n"
            "    not~ pos=129 left\n"
            "barl measure=3\n"
            "vrte x=850 stems=1\n"
            "  stem 846..854 value=04 dots=0 up notes=1 voice=0 entered\n"
            "    tupl id=#2 count=3 ratio=3:2\n"
            "    not~ pos=130 left\n"
            "vrte x=950 stems=1\n"
            "  stem 946..954 value=04 dots=0 up notes=1 voice=0 entered\n"
            "    tup~ id=#2 count=3 index=1 ratio=3:2\n"
            "    not~ pos=130 left\n"
            "vrte x=1050 stems=1\n"
            "  stem 1046..1054 value=04 dots=0 up notes=1 voice=0 entered\n"
            "    tup~ id=#2 count=3 index=2 ratio=3:2\n"
            "    not~ pos=130 left\n"
            "barl measure=4\n"
            "vrte x=1601 stems=1\n"
            "  stem 1591..1591 value=82 dots=0 none notes=0 voice=0\n"
            "send\n");
  EXPECT_EQ(Dump(1),
            "sbeg\n"
            "vrte x=120 stems=1\n"
            "  stem 116..124 value=04 dots=0 down notes=1 voice=0 entered\n"
            "    not~ pos=128 right\n"
            "barl measure=2\n"
            "vrte x=450 stems=2\n"
            "  stem 446..454 value=04 dots=0 up notes=1 voice=0 entered\n"
            "    not~ pos=134 left\n"
            "  stem 446..454 value=04 dots=0 down notes=1 voice=0 entered\n"
            "    not~ pos=129 right\n"
            "barl measure=3\n"
            "barl measure=4\n"
            "vrte x=1601 stems=1\n"
            "  stem 1591..1591 value=82 dots=0 none notes=0 voice=0\n"
            "send\n");
  OnStaff(1);
  EXPECT_EQ(GetVoiceStemCount(h->m_aRow[kEditRow].m_pStaff, 0), 4) << "every stem counts in voice 0";
}

TEST_F(ChordInsertion, AFifthStemInAColumnIsRefusedAndWritesNothing) {
  // Voices 0-127 append each stem after the column's last.
  for (int position : {136, 134, 132, 130}) ASSERT_GT(Note(200, position, kUp, 0, 0), 0);
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  EXPECT_EQ(Note(200, 128, kUp, 0, 0), kColumnFull);
  EXPECT_EQ(Note(200, 128, kDown), kColumnFull);
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
}

// A part being filled by recognition (kind 8) holds its chord columns to its stem limit: a stem
// beyond it is refused, writes nothing and sets the part's refusal bit (the bit that has the
// score document ask about dropped voices). Recognition's limit of 4 lets every stem the
// column can take through, and the bit stays clear.
TEST_F(ChordInsertion, APartUnderRecognitionRefusesStemsBeyondItsLimitAndSaysSo) {
  constexpr uint8_t kRecognitionPart = 8, kRefused = 0x80;
  const struct {
    uint8_t limit;
    int x;  // a measure of its own
    int taken;
  } cases[] = {{2, 200, 2}, {3, 600, 3}, {4, 1000, 4}};
  ScorePart* part = GetStoreCursor(h, kEditRow)->m_pPart;
  part->m_bFlags = kRecognitionPart;
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.limit));
    part->m_aSettingBytes[1] = c.limit;
    int taken = 0;
    for (int position : {136, 134, 132, 130}) {
      const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
      const int result = Note(c.x, position, kUp, 0, 0);
      if (result > 0) {
        ++taken;
        continue;
      }
      EXPECT_EQ(result, -1) << position;
      EXPECT_EQ(StaffBytes(h, kEditRow), before) << position;
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(part->m_aSettingBytes[1], c.taken < kMaxColumnStems ? (c.limit | kRefused) : c.limit);
    EXPECT_EQ(Note(c.x, 128, kUp, 0, 0), c.taken < kMaxColumnStems ? -1 : kColumnFull);
  }
}

TEST_F(ChordInsertion, RefusalsWriteNothing) {
  ASSERT_GT(Note(200, 130), 0);
  ASSERT_TRUE(CreateRecordAtX(h, kEditRow, 600, 18, SK_REPEAT_MARK));
  SetRecU8(GetCurrentRecord(h, kEditRow), 16, 10);  // "repeat last measure"
  ASSERT_GT(InsertChord(score.Context(), {1500, 20}, 0x82, 10, 0, false, 0, kAnyVoice, false), 0);
  OnStaff(0);
  const struct {
    const char* name;
    Point point;
    int flags;
  } cases[] = {
      {"a stem up with a note at that position joins a stem up", {202, YOf(130)}, kUp},
      {"a measure that repeats the last one", {500, YOf(130)}, kUp},
      {"a measure holding a whole-measure rest", {1300, YOf(130)}, kUp},
      {"left of the system", {-5, YOf(130)}, kUp},
      {"right of the system", {2000, YOf(130)}, kUp},
      {"other direction bits without a down bit", {202, YOf(134)}, 0x01},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
    EXPECT_EQ(InsertChord(score.Context(), c.point, 4, 0, c.flags, true, 0, kAnyVoice, false), -1) << c.name;
    OnStaff(0);
    EXPECT_EQ(StaffBytes(h, kEditRow), before) << c.name;
  }
  // The measure after the repeat sign's closing barline accepts notes.
  EXPECT_GT(Note(900, 130), 0);
}

// A chord needs room for its column, stem, beam and note; a block that cannot grow for them
// refuses the chord before its column is written, so no empty column is left behind.
TEST_F(ChordInsertion, AChordThatFindsNoRoomLeavesNoEmptyColumnBehind) {
  StaffBuilder fill(h, kEditRow);
  while (h->m_aRow[kEditRow].m_pStaff->m_nFree >= kStaffBlockMinFree + 60) ASSERT_GE(fill.Append(SK_TEXT, 1900), 0);
  OnStaff(0);
  ASSERT_GE(h->m_aRow[kEditRow].m_pStaff->m_nFree, kStaffBlockMinFree) << "a column and a stem would still fit";
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  MemFailAfter(0);
  EXPECT_EQ(Note(200, 130), -1);
  MemFailAfter(-1);
  OnStaff(0);
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Can't allocate memory for score header buffer"});
}

// A chord built whole by its writer: every note and the writer's fields in one insertion, the
// heads' sides and dots set once all notes stand, a note whose place is taken left out, and
// nothing asked of the editor (a note entered by InsertChord has the lyrics laid out).
TEST_F(ChordInsertion, AChordBuiltWholeIsWrittenInOneInsertionWithoutLayout) {
  RecordingEditorBridge editor;
  score.Context().SetEditor(&editor);
  WholeChord chord;
  chord.page = {200, YOf(128)};
  chord.value = 4;
  chord.dots = 1;
  chord.flags = kUp;
  chord.bounds = Rect16(188, -30, 202, 45);
  chord.anchor = 3;
  chord.articulation = 0x80;
  chord.fermataBowing = 0x03;
  chord.playbackPercents[0] = 50;
  chord.playbackPercents[3] = 80;
  for (const int position : {128, 129, 129, 131}) {
    WholeChordNote note;
    note.position = uint8_t(position);
    note.pageY = YOf(position);
    chord.notes.push_back(note);
  }
  chord.notes[1].accidental = 3;
  chord.notes[1].accidentalDistance = 12;
  const int column = InsertWholeChord(h, chord);
  ASSERT_GT(column, 0);
  EXPECT_TRUE(editor.calls.empty()) << editor.calls.front();
  EXPECT_EQ(Dump(0),
            "sbeg\n"
            "vrte x=192 stems=1\n"
            "  stem 188..205 value=04 dots=1 up notes=3 voice=0 entered\n"
            "    not~ pos=131 left dot=6\n"
            "    not~ pos=129 right dot=6\n"
            "    not~ pos=128 left dot=2\n"
            "barl measure=1\n"
            "barl measure=2\n"
            "barl measure=3\n"
            "send\n");
  OnStaff(0);
  const SymbolRecord* stem = RecordAt(RowStaffBlock(h, kEditRow), column + kColumnRecordBytes);
  ASSERT_NE(stem, nullptr);
  // The writer's box, widened by the squares round the second and third heads.
  EXPECT_EQ(stem->m_rcBounds, Rect16(188, -30, 205, 45));
  EXPECT_EQ(RecordAt(RowStaffBlock(h, kEditRow), column)->m_rcBounds, stem->m_rcBounds);
  EXPECT_EQ(stem->m_nAnchorOffset, 3);
  EXPECT_EQ(RecU8(stem, 21), 0x80);
  EXPECT_EQ(RecU8(stem, 25), 0x03);
  EXPECT_EQ(RecU32(stem, 32), 50u | 80u << 24);
  const SymbolRecord* flat =
      RecordAt(RowStaffBlock(h, kEditRow), column + kColumnRecordBytes + kStemRecordBytes + kNoteRecordBytes);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(RecU8(flat, kNotePositionOffset), 129);
  EXPECT_EQ(RecU8(flat, 12), 3);
  EXPECT_EQ(RecU16(flat, 16), 12);
  EXPECT_EQ(RecU8(flat, kNoteSoundOffset) & 1, 0) << "a note written whole is not sounded";

  ASSERT_GT(Note(600, 130), 0);
  EXPECT_EQ(editor.Calls("LayoutLyrics"), std::vector<std::string>{"LayoutLyrics row=0"});
  score.Context().SetEditor(kWithoutEditor);
}

TEST_F(ChordInsertion, AChordBuiltWholeKeepsItsBeamAndEightNotesAndIsRefusedWhereAChordIs) {
  WholeChord chord;
  chord.page = {200, YOf(128)};
  chord.value = 5;
  chord.flags = kBeamedUp;
  chord.beamCode = 0x01;
  chord.bounds = Rect16(188, -40, 202, 45);
  chord.beamAtOtherEnd = true;
  chord.hasBeam = true;
  chord.beam = {7, 0xA0, Rect16(200, -40, 260, -30)};
  for (int position = 128; position < 137; ++position) {
    WholeChordNote note;
    note.position = uint8_t(position);
    note.pageY = YOf(position);
    chord.notes.push_back(note);
  }
  const std::vector<uint8_t> empty = StaffBytes(h, kEditRow);
  const struct {
    const char* name;
    Point page;
    int value;
    size_t notes;
  } refused[] = {
      {"left of the system", {-5, YOf(128)}, 5, 9},
      {"a rest", {200, YOf(128)}, 0x82, 9},
      {"no notes", {200, YOf(128)}, 5, 0},
  };
  for (const auto& c : refused) {
    WholeChord r = chord;
    r.page = c.page;
    r.value = c.value;
    r.notes.resize(c.notes);
    EXPECT_EQ(InsertWholeChord(h, r), -1) << c.name;
    OnStaff(0);
    EXPECT_EQ(StaffBytes(h, kEditRow), empty) << c.name;
  }

  const int column = InsertWholeChord(h, chord);
  ASSERT_GT(column, 0);
  OnStaff(0);
  StaffBlock* block = RowStaffBlock(h, kEditRow);
  const SymbolRecord* stem = RecordAt(block, column + kColumnRecordBytes);
  ASSERT_NE(stem, nullptr);
  EXPECT_EQ(StemNoteCount(stem), kMaxStemNotes) << "a ninth note is left out";
  EXPECT_EQ(RecU8(stem, kStemFlipOffset) & kStemFlipMark, kStemFlipMark);
  EXPECT_EQ(RecU8(stem, kStemBeamCodeOffset), 0x01);
  const SymbolRecord* beam = RecordAt(block, column + kColumnRecordBytes + kStemRecordBytes);
  ASSERT_NE(beam, nullptr);
  ASSERT_EQ(beam->m_dwTag, kTagBeam);
  EXPECT_EQ(RecU16(beam, 16), 7);
  EXPECT_EQ(RecU8(beam, 19) & 0xF0, 0xA0);
  EXPECT_EQ(beam->m_rcBounds, Rect16(200, -40, 260, -30));
}

TEST_F(ChordInsertion, PositionCodesOfStaffY) {
  const struct {
    int y, position;
  } cases[] = {{40, 128}, {0, 136}, {-5, 137}, {35, 129}, {45, 127}, {47, 127}, {48, 126}, {20, 132}};
  for (const auto& c : cases) EXPECT_EQ(StaffPositionOfY(h, kEditRow, c.y), c.position) << "y " << c.y;
}

// Heads a second apart alternate sides from the stem's base; three seconds alternate twice.
TEST_F(ChordInsertion, HeadsOfSecondsAlternateFromTheStemBase) {
  const struct {
    const char* name;
    int flags;
    std::vector<int> positions;  // as entered
    std::string heads;           // in record order (highest first)
  } cases[] = {
      {"stem up, a second", kUp, {130, 131}, "not~ pos=131 right\nnot~ pos=130 left\n"},
      {"stem down, a second", kDown, {130, 131}, "not~ pos=131 right\nnot~ pos=130 left\n"},
      {"stem up, three seconds", kUp, {128, 129, 130}, "not~ pos=130 left\nnot~ pos=129 right\nnot~ pos=128 left\n"},
      {"stem down, three seconds",
       kDown,
       {128, 129, 130},
       "not~ pos=130 right\nnot~ pos=129 left\nnot~ pos=128 right\n"},
      {"stem up, a third", kUp, {128, 130}, "not~ pos=130 left\nnot~ pos=128 left\n"},
  };
  int x = 100;
  for (const auto& c : cases) {
    x += 50;
    ASSERT_GT(Note(x, c.positions[0], c.flags), 0);
    for (size_t i = 1; i < c.positions.size(); ++i)
      ASSERT_GT(AddNoteToChord(score.Context(), {x, YOf(c.positions[i])}, 0), 0);
    std::string heads;
    CStoreContext context(score.store, h);
    CStemCursor stem(&context, kEditRow, GetStemOffset(h, kEditRow));
    for (SymbolRecord* n = stem.StepNote(0); n; n = stem.NextNote()) {
      const int side = RecU8(n, kNoteSideOffset);
      heads += "not~ pos=" + std::to_string(RecU8(n, kNotePositionOffset)) + ((side & 0x80) ? " right\n" : " left\n");
    }
    EXPECT_EQ(heads, c.heads) << c.name;
  }
}

TEST_F(ChordInsertion, DotsOfSecondsMove) {
  // A dotted stem up: notes in record order; the first of a second on a space lowers the
  // second note's dot by 4 (from the unmoved 6); on a line nothing moves.
  const struct {
    int upper, lower;
    int upperDot, lowerDot;
  } cases[] = {{133, 132, 6, 2}, {132, 131, 6, 6}};
  int x = 100;
  for (const auto& c : cases) {
    x += 100;
    ASSERT_GT(InsertChord(score.Context(), {x, YOf(c.lower)}, 4, 1, kUp, true, 0, kAnyVoice, false), 0);
    ASSERT_GT(AddNoteToChord(score.Context(), {x, YOf(c.upper)}, 0), 0);
    CStoreContext context(score.store, h);
    CStemCursor stem(&context, kEditRow, GetStemOffset(h, kEditRow));
    SymbolRecord* upper = stem.StepNote(0);
    SymbolRecord* lower = stem.NextNote();
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(RecU8(upper, kNoteSideOffset) & 0x0F, c.upperDot) << c.upper;
    EXPECT_EQ(RecU8(lower, kNoteSideOffset) & 0x0F, c.lowerDot) << c.lower;
  }
}

TEST_F(ChordInsertion, NotesAddedToAStem) {
  ASSERT_GT(Note(200, 128), 0);
  for (int position = 129; position < 136; ++position)
    ASSERT_GT(AddNoteToChord(score.Context(), {200, YOf(position)}, 0), 0);
  const std::vector<uint8_t> full = StaffBytes(h, kEditRow);
  EXPECT_EQ(AddNoteToChord(score.Context(), {200, YOf(136)}, 0), -1) << "a ninth note";
  EXPECT_EQ(StaffBytes(h, kEditRow), full);
  ASSERT_GT(Note(300, 130), 0);
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  EXPECT_EQ(AddNoteToChord(score.Context(), {300, YOf(130)}, 0), -1) << "a note already at that position";
  EXPECT_EQ(AddNoteToChord(score.Context(), {300, YOf(132)}, 5), -1) << "a stem of another value";
  EXPECT_EQ(AddNoteToChord(score.Context(), {340, YOf(132)}, 0), -1) << "no stem there";
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
}

TEST_F(ChordInsertion, VoicesPlaceNewStemsInAColumn) {
  ASSERT_GT(Note(200, 134, kUp), 0);
  ASSERT_GT(Note(200, 128, kDown), 0);
  // Stems are kept top to bottom: without a voice a stem up whose note lies above the first
  // stem's lowest note goes first; with a voice it goes last.
  ASSERT_GT(Note(200, 136, kUp, 0, kAnyVoice), 0);
  const int column = GetColumnOffset(h, kEditRow);
  ASSERT_GT(Note(200, 131, kUp, 0, 3), 0);
  std::vector<int> firstNotes;
  SetChordPosition(h, kEditRow, column, 0, 0);
  for (int s = StepChordStem(h, kEditRow, 0); s >= 0; s = StepChordStem(h, kEditRow, kStepNext)) {
    SetChordPosition(h, kEditRow, column, s, 0);
    ASSERT_GE(StepStemNote(h, kEditRow, 0), 0);
    firstNotes.push_back(RecU8(GetCurrentRecord(h, kEditRow), kNotePositionOffset));
    SetChordPosition(h, kEditRow, column, s, 0);
  }
  EXPECT_EQ(firstNotes, (std::vector<int>{136, 134, 128, 131}));
}

TEST_F(ChordInsertion, WholeMeasureRestNeedsAnEmptyMeasureOnEveryStaff) {
  OnStaff(1);
  ASSERT_GT(Note(1300, 130, kUp, 1), 0);
  OnStaff(0);
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  EXPECT_EQ(InsertChord(score.Context(), {1500, 20}, 0x82, 10, 0, false, 0, kAnyVoice, false), -1);
  OnStaff(0);
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
  // The measure before holds nothing on either staff.
  EXPECT_GT(InsertChord(score.Context(), {1000, 20}, 0x82, 10, 0, false, 0, kAnyVoice, false), 0);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 0) << "row 0 is left on the first staff";
  EXPECT_EQ(CheckRestAtX(h, {1000, 20}), -1);
  EXPECT_EQ(CheckRestAtX(h, {600, 20}), 1);
}

// The column that a note entered at a point joins: within the join box around the column's
// heads, the column; beyond it, none; a full column refuses. The row is put back.
TEST_F(ChordInsertion, TheColumnANoteJoins) {
  const int column = Note(200, 130);
  ASSERT_GT(column, 0);
  CStoreContext context(score.store, h);
  const int before = GetRecordOffset(h, kEditRow);
  const struct {
    int x;
    bool found;
  } cases[] = {{197, true}, {203, true}, {215, false}, {185, false}};
  for (const auto& c : cases) {
    CVrteCursor finder(&context, kEditRow, -1);
    EXPECT_EQ(finder.FindColumnForNote(c.x, YOf(134)), c.found) << c.x;
    EXPECT_EQ(finder.m_nOffset, c.found ? column : -1) << c.x;
    EXPECT_EQ(GetRecordOffset(h, kEditRow), before) << c.x;
  }
  for (int position : {132, 134, 136}) ASSERT_EQ(Note(200, position, kUp, 0, 0), column);
  CVrteCursor full(&context, kEditRow, -1);
  EXPECT_FALSE(full.FindColumnForNote(200, YOf(128))) << "a column of four stems";
}

TEST_F(ChordInsertion, ChordsAndStemsFoundAtAPoint) {
  ASSERT_GT(Note(200, 134, kUp), 0);
  const int upper = GetStemOffset(h, kEditRow);
  ASSERT_GT(Note(200, 128, kDown), 0);
  const int lower = GetStemOffset(h, kEditRow);
  // The stems' rectangles are 8 wide around x 200 (their heights come from the layout).
  CStoreContext context(score.store, h);
  CStemCursor(&context, kEditRow, upper).LayoutAt(196, 0, -1, 0);
  CStemCursor(&context, kEditRow, lower).LayoutAt(196, 0, -1, 0);
  const Rect16 a = CStemCursor(&context, kEditRow, upper).GetRecord()->m_rcBounds;
  EXPECT_EQ(FindChordAt(h, kEditRow, {a.left + 1, a.top + 1}), upper);
  EXPECT_EQ(FindStemAt(h, {201, YOf(134)}, 0), upper);
  EXPECT_EQ(FindStemAt(h, {201, YOf(128)}, 0), lower);
  EXPECT_EQ(FindStemAt(h, {201, YOf(128)}, 5), 0) << "no stem of that value";
  EXPECT_EQ(FindStemAt(h, {600, YOf(128)}, 0), -1) << "no column there";
}

}  // namespace
}  // namespace vuvoze::test
