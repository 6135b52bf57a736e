// The guitar-chord definition and its cursor: labels from their parts, the byte layout of the
// 56-byte definition inside its record, the diagram edits and their limits, the shape test
// of the library's labelling, and the dialog operations through the installed dialog.
//
// The staff of the store fixture is 40 high: line spacing 10.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/guitar_chord.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/store_fixture.h"

#include "store/staff_builder.h"

namespace vuvoze::test {
namespace {

// Runs the chord cursor over two kinds of record: detached ones, where label and diagram edits are
// read back as text, as string words and as raw bytes, and records in a staff, where copying,
// editing and inserting also involve a position. Edits go in through the cursor, and the checks
// read both the cursor and the definition behind it. The staff tests replace the installed dialog
// with a scripted one, so the outcome of a dialog is set before each call. Letters count from C as
// 1 to B as 7 with the accidental or-ed in as a high bit; 0 stands for no letter.
constexpr uint8_t kC = 1, kD = 2, kE = 3, kF = 4, kG = 5, kA = 6, kB = 7;

// A detached chord with the default diagram.
struct Chord {
  // The record has to exist before the reset, because cursor operations without one do nothing and
  // def() would have nothing to refer to.
  Chord() {
    cursor.CreateEmpty();
    cursor.ResetChord();
  }
  GuitarChordDef& def() { return *cursor.Def(); }
  const uint8_t* bytes() { return cursor.GetRecord()->Bytes(); }
  CGuchCursor cursor;
};

TEST(GuitarChordLabels, ComposedFromTheirPartsAndShownInEitherTonalityForm) {
  const struct {
    int root, bass;
    const char *tonality, *extension, *augmentation;
    const char* stored;  // the tonality as the record keeps it
    const char *longLabel, *shortLabel;
  } cases[] = {
      {kC | kChordSharp, kG | kChordSharp, "min", "7", "", "m", "C#min7/G#", "C#m7/G#"},
      {kC | kChordSharp, kG | kChordSharp, "m", "7", "", "m", "C#min7/G#", "C#m7/G#"},
      {kB | kChordFlat, 0, "", "13", "", "", "Bb13", "Bb13"},
      {kG, 0, "", "", "sus4", "", "Gsus4", "Gsus4"},
      {kC, 0, "maj", "7", "", "M", "Cmaj7", "CM7"},
      {kC, 0, "ma", "9", "", "M", "Cmaj9", "CM9"},
      {kE, 0, "dim", "", "", "dim", "Edim", "Edim"},
      {kA | kChordFlat, 0, "aug", "", "(#5)", "aug", "Abaug(#5)", "Abaug(#5)"},
      {kF | kChordSharp, kC | kChordSharp, "", "7", "", "", "F#7/C#", "F#7/C#"},
      {kD, kF | kChordSharp, "", "", "", "", "D/F#", "D/F#"},
      {0, 0, "", "7", "", "", " 7", " 7"},  // no letter: a blank
      {kG, 0, "Minor", "13th!!", "(add9)(b5)", "Min", "GMin13th!(add9)(b5", "GMin13th!(add9)(b5"},  // cut to 3, 5, 9
  };
  // Each case gets a fresh chord, so the short-form flag set at the end of one case cannot reach
  // the long-label check of the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.longLabel);
    Chord chord;
    // True means that something changed. A new chord is a plain C, and every row differs from that
    // in at least one part.
    EXPECT_TRUE(chord.cursor.SetLabel(c.root, c.bass, c.tonality, c.extension, c.augmentation));
    // Known spellings shrink to one stored form: "min" and "m" become "m", "maj" and "ma" become
    // "M". "Minor" is only cut to "Min", which matches no known form and so reads the same in both
    // labels.
    EXPECT_EQ(chord.def().Tonality(), c.stored);
    std::string label;
    EXPECT_EQ(chord.cursor.GetLabel(label), int(std::strlen(c.longLabel)));
    EXPECT_EQ(label, c.longLabel) << "display flags 3: the long forms";
    // The first argument selects the bits to change and the second gives their new values, so the
    // other flags stay as they were.
    chord.cursor.SetFlags(kChordShortTonality, kChordShortTonality);
    chord.cursor.GetLabel(label);
    EXPECT_EQ(label, c.shortLabel);
    // Back: the parts are what the record holds, and setting them again changes nothing.
    EXPECT_EQ(chord.def().m_nRoot, c.root);
    EXPECT_EQ(chord.def().m_nBass, c.bass);
    // Feeding back the stored, already cut texts must compare equal. For the last row these are
    // "Min", "13th!" and "(add9)(b5".
    EXPECT_FALSE(chord.cursor.SetLabel(c.root, c.bass, chord.def().Tonality().c_str(),
                                       chord.def().Extension().c_str(), chord.def().Augmentation().c_str()));
  }
}

TEST(GuitarChordLabels, AMissingTextLeavesItsFieldAndOnlyADifferenceCounts) {
  Chord chord;
  ASSERT_TRUE(chord.cursor.SetLabel(kA, 0, "m", "7", "(b5)"));
  // A null text means "leave this field", unlike an empty one, which is a value of its own: the
  // first case table stores "" as the tonality.
  EXPECT_FALSE(chord.cursor.SetLabel(kA, 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(chord.cursor.SetLabel(kA, 0, "min", nullptr, nullptr)) << "min is stored as m: no change";
  EXPECT_TRUE(chord.cursor.SetLabel(kA, 0, nullptr, "9", nullptr));
  EXPECT_TRUE(chord.cursor.SetLabel(kA | kChordFlat, 0, nullptr, nullptr, nullptr)) << "the root alone";
  std::string label;
  chord.cursor.GetLabel(label);
  EXPECT_EQ(label, "Abmin9(b5)");
  EXPECT_EQ(TonalityForm("M", 0), "maj");
  EXPECT_EQ(TonalityForm("maj7", kChordShortTonality), "M") << "the first three characters decide";
  EXPECT_EQ(TonalityForm("Maj", kChordShortTonality), "Maj") << "case-sensitive";
  EXPECT_EQ(TonalityForm("", 0), "");
  EXPECT_EQ(ChordNoteName(9), "?") << "a letter no editor makes";
}

// The definition is the record's bytes 16 to 71, 16-bit words little-endian.
TEST(GuitarChordDefinition, TheFiftySixBytesLieWhereTheRecordKeepsThem) {
  Chord chord;
  chord.cursor.SetLabel(kC | kChordSharp, kG | kChordFlat, "m", "7", "(b5)");
  // The high digit is the number of strings and the low one the number of fret lines. It has to be
  // set before the marker on string 6, which the default six-string grid would move to string 5.
  chord.def().m_nGrid = 0x76;
  // The top bit marks the chord as primary and the low bits hold the base fret: 0x85 is primary at
  // fret 5.
  chord.def().m_nPosition = 0x85;
  chord.cursor.SetMarker(6, 3, kChordStringMarker);
  chord.cursor.SetBarre(1, 2);
  chord.cursor.SetBarreEnd(1, 5);
  const uint8_t* r = chord.bytes();
  EXPECT_EQ(std::memcmp(r, "guch", 4), 0);
  // 16 bytes of record header and the 56 of the definition make 72.
  EXPECT_EQ(r[4], kGuitarChordBytes);
  EXPECT_EQ(r[16], 0x41);
  EXPECT_EQ(r[17], 0x85);
  // The explicit lengths bring the padding zeros into the comparison; a plain C string would stop
  // at the first one.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 18), 4), std::string("m\0\0\0", 4));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 22), 6), std::string("7\0\0\0\0\0", 6));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 28), 10), std::string("(b5)\0\0\0\0\0\0", 10));
  EXPECT_EQ(r[38], 0x76);
  EXPECT_EQ(r[39], 0x85);
  // The string words start at byte 40, two bytes each, so string 6 is at 52. In the low byte 0x10
  // is the dot and 3 its row.
  EXPECT_EQ(r[40 + 2 * 6], 0x13) << "string 6: a dot on row 3, low byte first";
  EXPECT_EQ(r[40 + 2 * 6 + 1], 0x00);
  EXPECT_EQ(r[40 + 2 * 1], 0x80) << "string 1: a barre";
  // The high byte belongs to the barre: its end string in the upper digit, its row in the lower.
  EXPECT_EQ(r[40 + 2 * 1 + 1], 0x52) << "on row 2, to string 5";
  EXPECT_EQ(chord.def().BaseFret(), 5);
  EXPECT_TRUE(chord.def().IsPrimary());
  EXPECT_EQ(chord.def().Strings(), 7);
  EXPECT_EQ(chord.def().FretLines(), 6);
}

TEST(GuitarChordDiagram, EditsKeepToTheGrid) {
  Chord chord;  // six strings, five lines
  auto word = [&](int s) { return chord.def().Word(s); };
  const struct {
    const char* what;
    // A plain function pointer is enough because the edits capture nothing; the chord comes in as
    // the argument.
    void (*edit)(CGuchCursor&);
    int string;
    uint16_t expected;
  } cases[] = {
      {"a dot on row 2", [](CGuchCursor& c) { c.SetMarker(1, 2, kChordStringMarker); }, 1, 0x12},
      {"a string past the last is the last", [](CGuchCursor& c) { c.SetMarker(9, 1, kChordStringMarker); }, 5, 0x11},
      {"a row past the grid is its last row", [](CGuchCursor& c) { c.SetMarker(2, 12, kChordMuteMarker); }, 2, 0x24},
      {"a marker keeps the barre",
       [](CGuchCursor& c) {
         // The word collects both edits: 0x5100 is a barre on row 1 ending at string 5, 0x80 the
         // barre bit, 0x13 the dot on row 3.
         c.SetBarre(0, 1);
         c.SetBarreEnd(0, 5);
         c.SetMarker(0, 3, kChordStringMarker);
       },
       0, 0x5193},
      {"a barre on the last string starts on the one before",
       [](CGuchCursor& c) {
         // The marker goes on string 4 first, so the result also shows that the moved barre joins
         // what that string already holds: 0x0100, 0x80 and 0x11 give 0x0191.
         c.SetMarker(4, 1, kChordStringMarker);
         c.SetBarre(5, 1);
       },
       4, 0x0191},
      {"an end not past the start leaves the barre open",
       [](CGuchCursor& c) {
         // An end digit of 0 means an open barre. No real end can be 0, since an end must lie past
         // its start.
         c.SetBarre(3, 2);
         c.SetBarreEnd(3, 3);
       },
       3, 0x0280},
      {"an end past the last string is the last", [](CGuchCursor& c) { c.SetBarre(1, 2), c.SetBarreEnd(1, 15); }, 1,
       0x5280},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one chord, so the diagram is reset to keep the marks of one edit out of the
    // next expected word.
    chord.cursor.ResetDiagram();
    c.edit(chord.cursor);
    EXPECT_EQ(word(c.string), c.expected);
  }

  // Open barres go; ended ones and the markers stay.
  chord.cursor.ResetDiagram();
  chord.cursor.SetMarker(1, 2, kChordStringMarker);
  // String 1 now has a dot and an open barre in the same word. Dropping the barre must clear its
  // bit and its row but leave 0x12.
  chord.cursor.SetBarre(1, 2);
  chord.cursor.SetBarre(2, 1);
  chord.cursor.SetBarreEnd(2, 4);
  chord.cursor.DropOpenBarres();
  EXPECT_EQ(word(1), 0x12);
  EXPECT_EQ(word(2), 0x4180);
  chord.cursor.ClearString(2);
  EXPECT_EQ(word(2), 0);

  // Clearing the diagram keeps the label; a new chord is C on the default grid.
  chord.cursor.SetLabel(kG, 0, "", "7", "");
  chord.cursor.ClearDiagram();
  EXPECT_EQ(chord.def().m_nGrid, 0);
  EXPECT_EQ(chord.def().m_nPosition, 0);
  EXPECT_EQ(word(1), 0);
  std::string label;
  chord.cursor.GetLabel(label);
  EXPECT_EQ(label, "G7");
  // The result is true although nothing is stored: with a grid of 0 there is no string to clamp
  // to. False is what a cursor without a record returns.
  EXPECT_TRUE(chord.cursor.SetMarker(1, 1, kChordStringMarker)) << "a chord without strings takes no marker";
  EXPECT_EQ(word(0) | word(1), 0);
  chord.cursor.ResetChord();
  chord.cursor.GetLabel(label);
  EXPECT_EQ(label, "C");
  EXPECT_EQ(chord.def().m_nGrid, kChordDefaultGrid);
  EXPECT_EQ(chord.def().m_nPosition, 1);
  // The first 16 bytes are the tag, the length 72 (0x48) and zeros. The test on i keeps the index
  // inside the five-character literal.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(chord.bytes()[i], i < 5 ? "guch\x48"[i] : 0) << i;

  // Every operation without a record does nothing.
  CGuchCursor none;
  EXPECT_FALSE(none.SetMarker(0, 0, kChordStringMarker));
  EXPECT_FALSE(none.SetLabel(kC, 0, "", "", ""));
  EXPECT_EQ(none.GetLabel(label), 0);
  EXPECT_EQ(none.EditChord(), nullptr);
}

TEST(GuitarChordDiagram, ScaleAndFlags) {
  // This cursor never gets a record: flags and scale belong to the cursor, not to the definition.
  CGuchCursor c;
  EXPECT_EQ(c.GetFlags(), 3);
  EXPECT_EQ(c.GetScale(), 90);
  // The setter returns the previous scale, and the new one is held between 1 and 100, so 0 becomes
  // 1 and 250 becomes 100.
  EXPECT_EQ(c.SetScale(0), 90);
  EXPECT_EQ(c.GetScale(), 1);
  c.SetScale(250);
  EXPECT_EQ(c.GetScale(), 100);
  c.SetScale(60);
  Rect box{100, 200, 200, 300};
  // The scale is a percentage and the left and bottom edges stay fixed: the box of 100 by 100
  // shrinks to 60 by 60 in its lower left corner.
  EXPECT_EQ(c.ApplyScale(&box), 60);
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.bottom, 300);
  EXPECT_EQ(box.Width(), 60);
  EXPECT_EQ(box.Height(), 60);
  EXPECT_EQ(c.SetFlags(kChordShortTonality, kChordShortTonality), 3);
  EXPECT_EQ(c.SetFlags(kChordShowDiagram, 0), 0x13);
  EXPECT_EQ(c.GetFlags(), 0x11);
}

// A recognised diagram (position unknown) matches library fingerings of its shape at the same
// or a higher position.
TEST(GuitarChordDiagram, ShapesMatchAtTheSameOrAHigherPosition) {
  // Builds a definition with one dot per listed row, starting at string 0. Six strings and five
  // lines give the grid 0x65, and a base of 0 stands for an unknown position.
  auto chordOf = [](std::initializer_list<int> rows, int base, int strings = 6) {
    GuitarChordDef d{};
    d.m_nGrid = uint8_t(strings << 4 | 5);
    d.m_nPosition = uint8_t(base);
    int s = 0;
    for (int r : rows) d.SetWord(s++, uint16_t(kChordStringMarker | r));
    return d;
  };
  const GuitarChordDef libraryC = chordOf({0, 3, 2, 0, 1, 0}, 1);
  const GuitarChordDef barreC = chordOf({0, 1, 3, 3, 3, 1}, 3);  // the A shape at the third fret
  // Fretted rows may all lie the same distance below the entry's, up to its base fret. For barreC
  // at base 3, row 1 seen at row 2 or 4 (shifts of 1 and 3) still matches, while row 5 (a shift of
  // 4) does not. libraryC at base 1 already refuses a shift of 2.
  const struct {
    const char* what;
    GuitarChordDef recognised;
    const GuitarChordDef& entry;
    bool match;
  } cases[] = {
      {"the same rows", chordOf({0, 3, 2, 0, 1, 0}, 0), libraryC, true},
      {"the shape two frets up", chordOf({0, 5, 4, 0, 3, 0}, 0), libraryC, false},
      {"a barre shape found higher up", chordOf({0, 1, 3, 3, 3, 1}, 0), barreC, true},
      {"the barre shape seen lower", chordOf({0, 2, 4, 4, 4, 2}, 0), barreC, true},
      {"the barre shape seen at the entry's own position", chordOf({0, 4, 6, 6, 6, 4}, 0), barreC, true},
      {"the barre shape seen higher than the entry", chordOf({0, 5, 7, 7, 7, 5}, 0), barreC, false},
      {"another shape", chordOf({0, 3, 2, 0, 2, 0}, 0), libraryC, false},
      {"other strings", chordOf({3, 2, 0, 1}, 0, 4), libraryC, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChordShapesMatch(c.recognised, c.entry), c.match);
  }
  // Marker kinds and barres take no part: a cross and an open string are both row 0.
  GuitarChordDef crossed = libraryC;
  crossed.SetWord(0, kChordMuteMarker);
  // String 1 keeps its dot on row 3 and gains a barre, so its word goes from 0x13 to 0x5193 while
  // its row stays the same.
  crossed.SetWord(1, crossed.Word(1) | kChordBarre | 0x5100);
  EXPECT_TRUE(ChordShapesMatch(crossed, libraryC));
}

// ---- the cursor in a staff ---------------------------------------------------------------------

// A dialog that answers as the test says: OK gives the chord a new label.
class ScriptedChordDialog final : public IGuitarChordDialog {
 public:
  // The label is noted before anything is changed, so a test can see which chord the dialog was
  // given. Cancel returns before touching the chord.
  bool Run(CGuchCursor& chord) override {
    ++runs;
    seen.clear();
    chord.GetLabel(seen);
    if (!ok) return false;
    chord.SetLabel(kD, 0, "m", "", "");
    chord.SetFlags(kChordShortTonality, kChordShortTonality);
    chord.SetScale(70);
    return true;
  }
  // The mode is kept so that a test can tell whether the call reached the dialog at all.
  int FindInLibrary(CGuchCursor& chord, int mode) override {
    lastMode = mode;
    return chord.Record() ? 12 : -1;
  }
  bool ok = true;
  int runs = 0, lastMode = -1;
  std::string seen;
};

class GuitarChordCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(score.ok());
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    previous = g_GuitarChordDialog.Install(&dialog);
  }
  // The scripted dialog is a member of the fixture and dies with it, so the global holder must get
  // the earlier dialog back.
  void TearDown() override { g_GuitarChordDialog.Install(previous); }
  SymbolRecord* At(int offset) const {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[kEditRow].m_pStaff->RecordArea() + offset);
  }

  // The score stays first: the header pointer, the context and the builder below are initialised
  // from it in declaration order.
  TestScore score;
  ScoreHeader* h = score.header;
  CStoreContext context{score.store, score.header};
  StaffBuilder b{h, kEditRow};
  ScriptedChordDialog dialog;
  IGuitarChordDialog* previous = nullptr;
};

TEST_F(GuitarChordCursor, CopyingIntoTheStaffLaysTheChordOutAtItsLeftEdge) {
  const int at = b.Append(SK_GUITAR_CHORD, 300, 10);
  CGuchCursor source;
  source.CreateEmpty();
  source.ResetChord();
  source.SetLabel(kE, 0, "m", "", "");
  CGuchCursor target(&context, kEditRow, at);
  EXPECT_EQ(target.CopyFrom(source, nullptr), kGuitarChordBytes);
  std::string label;
  target.GetLabel(label);
  EXPECT_EQ(label, "Emin");
  // The target stood at x 300, but the copy brings the source's left edge, 0. With a line spacing
  // of 10, seven spaces make the width of 70.
  EXPECT_EQ(At(at)->m_rcBounds, Rect16(0, -80, 70, -10)) << "the source's (empty) rectangle's left edge, 7 spaces wide";
  At(at)->m_rcBounds = Rect16(400, -80, 470, -10);
  // The middle of 400 to 470 is 435, so the left edge comes to 405 and not back to 400.
  target.RelayoutAtCentre();
  EXPECT_EQ(At(at)->m_rcBounds.left, 435 - 30) << "centred again: three spaces left of the middle";
}

TEST_F(GuitarChordCursor, EditingKeepsTheRecordsPlaceAndTakesTheDialogsChord) {
  const int at = b.Append(SK_GUITAR_CHORD, 300, 70);
  At(at)->m_nAnchorOffset = 7;
  const Rect16 place = At(at)->m_rcBounds;
  CGuchCursor chord(&context, kEditRow, at);
  chord.ResetChord();
  // Rectangle and anchor are written again after the reset, so the loop starts from known values
  // whatever the reset did to them.
  At(at)->m_rcBounds = place;
  At(at)->m_nAnchorOffset = 7;
  // Cancel has to come first: once OK has made the chord Dm, the cancelled round could no longer
  // find C.
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    dialog.ok = ok;
    EXPECT_EQ(chord.EditChord(), At(at));
    std::string label;
    chord.GetLabel(label);
    EXPECT_EQ(label, ok ? "Dm" : "C");
    EXPECT_EQ(chord.GetScale(), ok ? 70 : 90);
    EXPECT_EQ(At(at)->m_rcBounds, place);
    EXPECT_EQ(At(at)->m_nAnchorOffset, 7);
  }
  // This is the label seen by the second run, which shows that the cancelled first one left the
  // chord alone.
  EXPECT_EQ(dialog.seen, "C");
  EXPECT_EQ(chord.FindInLibrary(1), 12);
  EXPECT_EQ(dialog.lastMode, 1);
  CGuchCursor none;
  EXPECT_EQ(none.FindInLibrary(2), -1);
  EXPECT_EQ(dialog.lastMode, 1) << "no record: no dialog";
}

TEST_F(GuitarChordCursor, InsertingAfterTheDialogPutsANewRecordWhereThePointIs) {
  b.Append(SK_GUITAR_CHORD, 100, 70);
  uint8_t lastChord[kGuitarChordBytes] = {};
  CGuchCursor last(lastChord, kChordDefaultFlags, kChordDefaultScale);
  last.ResetChord();
  last.SetLabel(kA, 0, "", "7", "");
  // Attaching names the staff to insert into, with -1 for no current record. Setting the buffer as
  // the detached record afterwards gives the dialog the A7 chord to start from.
  last.Attach(&context, kEditRow, -1);
  last.SetDetached(lastChord);

  dialog.ok = false;
  EXPECT_EQ(last.InsertWithDialog(Rect{500, 0, 500, 0}), -1);
  EXPECT_EQ(dialog.seen, "A7") << "the dialog starts from the last chord";
  // An offset of -1 starts the walk before the first record, and FindNext answers with a negative
  // value once no chord is left.
  CSymbolCursor walk(&context, kEditRow, -1);
  int chords = 0;
  while (walk.FindNext(kTagGuitarChord) >= 0) ++chords;
  EXPECT_EQ(chords, 1) << "Cancel inserts nothing";

  dialog.ok = true;
  const int at = last.InsertWithDialog(Rect{500, 0, 500, 0});
  ASSERT_GT(at, 0);
  // The cursor has moved from the buffer to the new staff record, so the label read below is the
  // one stored in the staff.
  EXPECT_FALSE(last.IsDetached());
  EXPECT_EQ(At(at)->m_dwTag, kTagGuitarChord);
  std::string label;
  last.GetLabel(label);
  EXPECT_EQ(label, "Dm");
  EXPECT_EQ(last.GetFlags() & kChordShortTonality, kChordShortTonality);
  CSymbolCursor after(&context, kEditRow, -1);
  // Holds the last chord passed before the new one is reached. It would stay -1 if the new record
  // had been put in front of the chord at x 100.
  int previousChord = -1;
  while (after.FindNext(kTagGuitarChord) >= 0 && after.m_nOffset != at) previousChord = after.m_nOffset;
  EXPECT_GE(previousChord, 0) << "after the chord at x 100";
}

}  // namespace
}  // namespace vuvoze::test
