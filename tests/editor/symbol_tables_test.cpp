// Symbol extents scaled to staves, the lookup tables and their round trips, note-head
// placement beside a stem, and the small record operations.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/record_ops.h"
#include "editor/symbol_metrics.h"
#include "notation/symbol_tables.h"
#include "store/note_heads.h"

namespace vuvoze::test {
namespace {

// Spacings are a quarter of the staff height, rounded to the nearest by adding 2 first: a height
// of 40 gives 42 / 4 = 10, one of 60 gives 62 / 4 = 15. The remaining fields keep what
// construction gives them; a test that needs a zoom sets it itself.
CStaffGeometry Staff(int logHeight, int devHeight) {
  CStaffGeometry g;
  g.m_nLogHeight = logHeight;
  g.m_nDevHeight = devHeight;
  g.m_nSpaces = 4;
  g.m_nLogSpacing = (logHeight + 2) / 4;
  g.m_nDevSpacing = (devHeight + 2) / 4;
  return g;
}

// A zero-filled record of a tag and length in a buffer of 64 bytes.
struct TestRecord {
  // The array reference accepts a literal of exactly four characters and its terminator. The
  // buffer is zeroed by its initializer before this body runs, so tag and length are written over
  // zeros. The length is stored in one byte.
  explicit TestRecord(const char (&tag)[5], int length) {
    record()->m_dwTag = MakeTag(tag);
    record()->m_nLength = uint8_t(length);
  }
  // Same storage as bytes, so a test can set a raw offset through bytes and read or write the
  // header fields through this view.
  SymbolRecord* record() { return reinterpret_cast<SymbolRecord*>(bytes); }
  uint8_t bytes[64] = {};
};

TEST(SymbolExtents, ScaledToTheStaffHeightWithRounding) {
  struct Case {
    int symbol, logHeight, devHeight;
    int logWidth, logHeightOut, devWidth, devHeightOut;
  };
  // Each extent is a percentage of the staff height, rounded half up. The clef's height at 40 is
  // (172 * 40 + 50) / 100 = 69, and at 20 its width is (62 * 20 + 50) / 100 = 12. "D.S." at 50
  // meets the half exactly: 37 * 50 = 1850, plus 50 makes 19.
  const Case cases[] = {
      {24, 40, 20, 25, 69, 12, 34},      // treble clef 62 x 172: (2480 + 50) / 100 ...
      {24, 100, 100, 62, 172, 62, 172},  // at 100 the percentages themselves
      {13, 40, 40, 12, 10, 12, 10},      // black head 30 x 25
      {52, 40, 60, 5, 5, 7, 7},          // dot 12 x 12
      {91, 40, 40, 61, 8, 61, 8},        // multi-measure rest 153 x 19
      {1007, 40, 40, 100, 15, 100, 15},  // "Prestissimo" 251 x 37
      {1036, 100, 50, 92, 37, 46, 19},   // "D.S." 92 x 37
  };
  for (const Case& c : cases) {
    CStaffGeometry g = Staff(c.logHeight, c.devHeight);
    CSymbolMetrics m;
    m.Attach(&g);
    // The second argument picks the staff height that is scaled by: 0 the logical one, 1 the
    // device one. The cases with two different heights would catch a mix-up.
    EXPECT_EQ(m.GetWidth(c.symbol, 0), c.logWidth) << c.symbol;
    EXPECT_EQ(m.GetHeight(c.symbol, 0), c.logHeightOut) << c.symbol;
    EXPECT_EQ(m.GetWidth(c.symbol, 1), c.devWidth) << c.symbol;
    EXPECT_EQ(m.GetHeight(c.symbol, 1), c.devHeightOut) << c.symbol;
    // GetSize takes no such choice and gives the logical extent.
    Size s = m.GetSize(c.symbol);
    EXPECT_EQ(s.cx, c.logWidth);
    EXPECT_EQ(s.cy, c.logHeightOut);
  }
}

// Numbers between and beyond the two ranges are not symbols: they read no table entry.
TEST(SymbolExtents, InvalidNumbersHaveNoExtent) {
  CStaffGeometry g = Staff(40, 40);
  CSymbolMetrics m;
  m.Attach(&g);
  // The values sit at the edges of both ranges: 138 and 1000 are still symbols while 139 and 999
  // are not, and 1037 is one past the last. 40000 does not fit a signed 16-bit number, so it would
  // turn negative if narrowed.
  for (int symbol : {-1, 139, 500, 999, 1037, 40000}) {
    EXPECT_EQ(GetSymbolExtentWidth(symbol), 0) << symbol;
    EXPECT_EQ(GetSymbolExtentHeight(symbol), 0) << symbol;
    EXPECT_EQ(m.GetWidth(symbol, 1), 0) << symbol;
    EXPECT_EQ(FindTextSymbol(symbol), nullptr) << symbol;
  }
  EXPECT_EQ(GetSymbolExtentWidth(128), 16);  // the arpeggio segment, read by the store
  EXPECT_EQ(GetSymbolExtentHeight(128), 69);
  EXPECT_EQ(GetSymbolExtentWidth(138), 66);
  EXPECT_EQ(GetSymbolExtentWidth(1000), 127);
  // Asserted rather than expected, since the next lines dereference the result.
  ASSERT_NE(FindTextSymbol(1021), nullptr);
  EXPECT_STREQ(FindTextSymbol(1021)->text, "To Coda");
  EXPECT_EQ(FindTextSymbol(1029)->offsetX, -10);
}

// A lookup returns the position of the key in its table and puts that position's value from each
// column into out.
TEST(SymbolLookup, KeysFindTheirColumns) {
  struct Case {
    const char* table;
    const SymbolLookupTable& lookup;
    int key, index, first, second;
  };
  // An absent key is answered like the first one: 99 gives index 0 and the values 24 and -30 of
  // key 1, so a caller cannot tell a miss from the result. Where a key occurs more than once the
  // first position wins. The second value of a row is 0 for tables that have nothing there, which
  // is also what the buffer starts with.
  const Case cases[] = {
      {"ClefGlyph", ClefGlyphLookup, 1, 0, 24, -30},
      {"ClefGlyph", ClefGlyphLookup, 137, 13, 28, 7},
      {"ClefGlyph", ClefGlyphLookup, 131, 15, 29, 44},
      {"ClefGlyph (absent key)", ClefGlyphLookup, 99, 0, 24, -30},
      {"ClefPalette", ClefPaletteLookup, 5, 6, 16451, 0},
      {"ClefTool", ClefToolLookup, 16553, 9, 119, 10},
      {"NoteGlyph", NoteGlyphLookup, 5, 4, 13, 14},
      {"NoteGlyph", NoteGlyphLookup, 128, 18, 91, -1},
      {"GraceGlyph", GraceGlyphLookup, 6, 5, 88, 124},
      {"GraceGlyph", GraceGlyphLookup, 8, 7, 88, 89},
      {"RestGlyph", RestGlyphLookup, 1, 0, 43, 0},
      {"RestGlyph", RestGlyphLookup, 4, 3, 46, 0},
      {"RestGlyph", RestGlyphLookup, 128, 9, 91, 0},
      {"NoteTool", NoteToolLookup, 16431, 18, 128, 91},
      {"NoteValuePalette", NoteValuePaletteLookup, 3, 2, 16402, 0},
      {"AccidentalGlyph", AccidentalGlyphLookup, 48, 3, 37, 16419},
      {"SmallAccidentalGlyph", SmallAccidentalGlyphLookup, 8, 4, 99, 16420},
      {"AccidentalTool", AccidentalToolLookup, 16417, 1, 1, 192},
      {"BarlineTool (first match)", BarlineToolLookup, 16456, 0, 129, 0},
      {"BarlinePalette", BarlinePaletteLookup, 146, 16, 16456, 0},
      {"BarlineParts", BarlinePartsLookup, 140, 5, 1255, 0},
      {"EndingTool", EndingToolLookup, 16469, 1, 240, 0},
      {"TempoTool", TempoToolLookup, 16525, 7, 1007, 8},
      {"TempoText", TempoTextLookup, 3, 2, 1002, 0},
      {"TimeSignatureTool", TimeSignatureToolLookup, 16481, 7, 6, 8},
      {"TimeSignatureTool", TimeSignatureToolLookup, 16497, 8, 0, 0},
      {"KeySignatureTool", KeySignatureToolLookup, 16490, 8, 1, 1},
      {"KeySignatureTool", KeySignatureToolLookup, 16489, 7, 16, 7},
      {"ArticulationTool", ArticulationToolLookup, 16433, 11, 8, 2},
      {"ArticulationTool", ArticulationToolLookup, 16445, 8, 7, 3},
      {"HairpinTool", HairpinToolLookup, 16505, 1, 25, 2},
      {"TupletTool", TupletToolLookup, 16561, 5, 7, 2},
      {"TrillGlyph", TrillGlyphLookup, 4, 2, 72, 0},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that no value of the previous case can stand in for one the
    // lookup failed to write.
    int32_t out[kMaxLookupColumns] = {};
    EXPECT_EQ(LookupSymbolColumn(c.key, c.lookup, out), c.index) << c.table << " " << c.key;
    EXPECT_EQ(out[0], c.first) << c.table << " " << c.key;
    EXPECT_EQ(out[1], c.second) << c.table << " " << c.key;
  }
}

// The palette-id columns of the clef and accidental tables hold values for their first keys
// only; the others read "none" (0) instead of whatever lies behind the column.
TEST(SymbolLookup, ShortColumnsReadNoneBeyondTheirEnd) {
  struct Case {
    const SymbolLookupTable& lookup;
    int key, index, column;
  };
  const Case cases[] = {{ClefPaletteLookup, 129, 10, 0},
                        {ClefPaletteLookup, 135, 18, 0},
                        {AccidentalGlyphLookup, 132, 5, 1},
                        {SmallAccidentalGlyphLookup, 12, 9, 1}};
  for (const Case& c : cases) {
    // Filled with -7 so that a 0 found afterwards must have been written by the lookup and is not
    // left from the start.
    int32_t out[kMaxLookupColumns] = {-7, -7};
    EXPECT_EQ(LookupSymbolColumn(c.key, c.lookup, out), c.index) << c.key;
    EXPECT_EQ(out[c.column], 0) << c.key;
  }
  // Key 132 again, now for the other column: only the column that ends early reads 0, while the
  // glyph at the same position is still found.
  int32_t out[kMaxLookupColumns] = {-7, -7};
  LookupSymbolColumn(132, AccidentalGlyphLookup, out);
  EXPECT_EQ(out[0], 32);  // the glyph column is whole
}

TEST(SymbolLookup, ToolIdsCodesAndPaletteIdsRoundTrip) {
  int32_t a[kMaxLookupColumns], b[kMaxLookupColumns];
  // Clef tools: the code's palette id is the tool, its glyph the tool's glyph.
  for (int16_t tool : ClefToolLookup.keys) {
    // For example tool 16553 gives glyph 119 and code 10. Code 10 must then lead back to 16553 in
    // the palette table and to 119 in the glyph table, so an edit to one of the three tables has
    // to be matched in the others.
    LookupSymbolColumn(tool, ClefToolLookup, a);
    LookupSymbolColumn(a[1], ClefPaletteLookup, b);
    EXPECT_EQ(b[0], tool);
    LookupSymbolColumn(a[1], ClefGlyphLookup, b);
    EXPECT_EQ(b[0], a[0]) << tool;
  }
  // Note tools (the first run) and rest tools (through the rest table).
  for (size_t i = 0; i < NoteToolLookup.keys.size(); ++i) {
    const int tool = NoteToolLookup.keys[i];
    LookupSymbolColumn(tool, NoteToolLookup, a);
    // The first nine keys are the note tools, checked against both the palette and the glyph
    // table. From index 9 on the keys are rests, whose glyph must agree with the rest table: tool
    // 16431 at index 18 gives value 128 and glyph 91, and the rest table has 91 for 128.
    if (i < 9) {
      LookupSymbolColumn(a[0], NoteValuePaletteLookup, b);
      EXPECT_EQ(b[0], tool);
      LookupSymbolColumn(a[0], NoteGlyphLookup, b);
    } else {
      LookupSymbolColumn(a[0], RestGlyphLookup, b);
    }
    EXPECT_EQ(b[0], a[1]) << tool;
  }
  for (int16_t tool : AccidentalToolLookup.keys) {
    LookupSymbolColumn(tool, AccidentalToolLookup, a);
    // Here the tool id is the second column of the glyph table itself, hence b[1] and not b[0] as
    // for the clefs.
    LookupSymbolColumn(a[1], AccidentalGlyphLookup, b);
    EXPECT_EQ(b[1], tool);
  }
  for (int16_t tool : TempoToolLookup.keys) {
    LookupSymbolColumn(tool, TempoToolLookup, a);
    // Tool 16525 gives text symbol 1007 and code 8. The code must lead back to the tool and to the
    // same symbol, and the symbol must have a text entry to be drawn from.
    LookupSymbolColumn(a[1], TempoPaletteLookup, b);
    EXPECT_EQ(b[0], tool);
    LookupSymbolColumn(a[1], TempoTextLookup, b);
    EXPECT_EQ(b[0], a[0]);
    EXPECT_NE(FindTextSymbol(a[0]), nullptr) << a[0];
  }
  for (int16_t tool : HairpinToolLookup.keys) {
    LookupSymbolColumn(tool, HairpinToolLookup, a);
    LookupSymbolColumn(a[1], HairpinPaletteLookup, b);
    EXPECT_EQ(b[0], tool);
  }
  // Only the first six keys are walked, from the tool to its code and back. Going from code to
  // tool and back would not hold in general: codes 129 and 146 both lead to tool 16456, but that
  // tool leads to 129 alone.
  for (size_t i = 0; i < 6; ++i) {
    const int tool = BarlineToolLookup.keys[i];
    LookupSymbolColumn(tool, BarlineToolLookup, a);
    LookupSymbolColumn(a[0], BarlinePaletteLookup, b);
    EXPECT_EQ(b[0], tool);
  }
}

// The head is centred vertically on its step and starts or ends at the given x. Step 132 lies at y
// 20, so a head 10 high spans 15 to 25.
TEST(NotePlacement, HeadRectangleBesideTheStemLine) {
  CStaffGeometry g = Staff(40, 40);  // black head 12 x 10
  struct Case {
    int step;
    uint8_t placement;
    int x;
    Rect head;
  };
  // Steps lie 5 apart, half a spacing: 132 at y 20, 128 at y 40. Step 137 stands at -4 where an
  // even count would give -5, so these rows also pin the rounding above the top line. Placement
  // 0x40 makes x the right edge of the head, 100 - 12 = 88; 0x80 does not move the rectangle.
  const Case cases[] = {
      {132, 0, 100, {100, 15, 112, 25}},
      {132, 0x40, 100, {88, 15, 100, 25}},  // drawn left of the stem line
      {137, 0, 100, {100, -9, 112, 1}},     // y -4, half height 5
      {128, 0x80, 50, {50, 35, 62, 45}},
  };
  for (const Case& c : cases) {
    TestRecord note("not~", 18);
    note.bytes[kNoteStepByte] = uint8_t(c.step);
    note.bytes[kNoteSideOffset] = c.placement;
    // The rectangle is both input and output: only its left edge is read as the stem line's x
    // here, and the call fills in all four edges.
    Rect r{c.x, 0, 0, 0};
    CalcNoteHeadRect(note.record(), kGlyphBlackHead, &r, g);
    EXPECT_EQ(r.left, c.head.left) << c.step;
    EXPECT_EQ(r.top, c.head.top) << c.step;
    EXPECT_EQ(r.right, c.head.right) << c.step;
    EXPECT_EQ(r.bottom, c.head.bottom) << c.step;
  }
  // A grace head of value 1/8 through the grace table: 15 x 13 percent, 6 x 5.
  int32_t glyphs[kMaxLookupColumns];
  // Value 5 gives the small head's glyph. Its size at a height of 40 is (15 * 40 + 50) / 100 = 6
  // by (13 * 40 + 50) / 100 = 5, and half of 5 is cut to 2, which puts the top at 28 for step 130
  // at y 30.
  LookupSymbolColumn(5, GraceGlyphLookup, glyphs);
  TestRecord note("not~", 18);
  note.bytes[kNoteStepByte] = 130;
  Rect r{10, 0, 0, 0};
  CalcNoteHeadRect(note.record(), glyphs[0], &r, g);
  EXPECT_EQ(r.right - r.left, 6);
  EXPECT_EQ(r.top, 30 - 2);
}

TEST(NotePlacement, HeadPointAndStemX) {
  CStaffGeometry g = Staff(40, 40);  // head width 12, spacing 10
  struct Case {
    uint8_t stemFlags, placement;
    int x;
  };
  // The stem's x is its left edge plus its anchor, 100 + 3 = 103. The expected points are
  // therefore 97, 109 and 119. Unlike in the rectangle test, placement 0x80 does count here and
  // adds one spacing of 10.
  const Case cases[] = {
      {0x04, 0, 103 - 6},               // stem down: left + anchor - hw / 2
      {0x08, 0, 103 + 12 - 6},          // stem right of its heads
      {0x08, 0x80, 103 + 12 - 6 + 10},  // head right of the stem line: one spacing further
  };
  for (const Case& c : cases) {
    TestRecord stem("stem", 36), note("not~", 18);
    stem.record()->m_rcBounds = Rect16(100, -30, 101, 20);
    stem.record()->m_nAnchorOffset = 3;
    stem.bytes[kStemFlagsOffset] = c.stemFlags;
    note.bytes[kNoteStepByte] = 131;
    note.bytes[kNoteSideOffset] = c.placement;
    Point p = CalcNoteHeadPoint(note.record(), stem.record(), g);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, 25);
    // GetStemX starts from the x it is handed, not from the record's bounds, and adds the head
    // width only under flag 0x08: 40 + 12 = 52.
    EXPECT_EQ(GetStemX(stem.record(), 40, 12), c.stemFlags & 0x08 ? 52 : 40);
  }
  TestRecord stem("stem", 36);
  stem.record()->m_rcBounds = Rect16(100, -30, 101, 20);
  stem.record()->m_nAnchorOffset = 3;
  stem.bytes[kStemFlagsOffset] = 0x08;
  // Without a geometry there is no zoom to apply: 100 + 3 + 12 = 115.
  EXPECT_EQ(GetStemRecordX(stem.record(), 12, nullptr), 115);
  CZoomRatio half(1, 2);
  // The geometry holds only a pointer, so the ratio must live as long as g is used with it.
  g.m_pZoom = &half;
  // Only the record's own position is scaled. The head width is added as passed, so the caller
  // must give it already zoomed.
  EXPECT_EQ(GetStemRecordX(stem.record(), 6, &g), 52 + 6);  // (103 + 1) / 2, then the head
}

// A record shorter than the record header has no rectangle: writing one would overwrite the
// record after it.
TEST(RecordOperations, RectanglesAreWrittenOnlyWhereARecordHasOne) {
  // One record long enough for a rectangle and one of 12 bytes that is not, both in 64-byte
  // buffers, so a wrong write would land in memory the test can inspect.
  TestRecord beam("beam", 24), cont("bea~", 12);
  beam.bytes[kSpannerStyleByte] = 0x25;
  cont.bytes[12] = 0x5A;  // the first byte after the short record
  const Rect r{70000, -3, 70010, 5};

  EXPECT_TRUE(SetRecordRect(beam.record(), r));
  // The bounds are 16-bit, so a large coordinate keeps its low 16 bits: 70000 is stored as 4464.
  // The call still reports success.
  EXPECT_EQ(beam.record()->m_rcBounds.left, int16_t(70000 & 0xFFFF));
  EXPECT_EQ(beam.record()->m_rcBounds.top, -3);
  EXPECT_FALSE(SetRecordRect(cont.record(), r));
  EXPECT_FALSE(SetRecordPoint(cont.record(), 1, 2, 0, 0, 0));
  EXPECT_FALSE(SetSpannerRect(cont.record(), r, 0x10));
  EXPECT_EQ(cont.bytes[12], 0x5A);
  // Bytes 8 to 11 are the last ones inside the short record. Together with the marker at 12 they
  // show that not even part of a rectangle was written.
  EXPECT_EQ(RecU32(cont.bytes, 8), 0u);

  EXPECT_TRUE(SetSpannerRect(beam.record(), {1, 2, 3, 4}, 0x10));
  // The style is replaced without touching its neighbours in the same byte: 0x25 becomes 0x15,
  // with the low 5 kept.
  EXPECT_EQ(beam.bytes[kSpannerStyleByte], 0x15);
  EXPECT_EQ(beam.record()->m_rcBounds.right, 3);
  // A "^" end record carries a rectangle of its own.
  TestRecord end("cre^", 24);
  EXPECT_TRUE(SetSpannerRect(end.record(), {1, 2, 3, 4}, 0x20));

  TestRecord clef("clef", 18);
  EXPECT_TRUE(SetRecordPoint(clef.record(), 50, 20, 5, 3, 5));
  // The offsets are subtracted from the point, 50 - 5 and 20 - 3, and both corners get the result,
  // so the rectangle is empty until a width is set. Left plus anchor, 45 + 5, gives back the
  // original x of 50.
  EXPECT_EQ(clef.record()->m_rcBounds, Rect16(45, 17, 45, 17));
  EXPECT_EQ(clef.record()->m_nAnchorOffset, 5);
  Rect out;
  EXPECT_EQ(GetSymbolRect(clef.record(), &out), 0);
  EXPECT_EQ(out.left, 45);
  SetRecordRect(clef.record(), {10, 0, 35, 8});
  // The return value is the width, 35 - 10, which is why the point-like rectangle above gave 0.
  EXPECT_EQ(GetSymbolRect(clef.record(), &out), 25);
  // The end record does hold the rectangle written above, 2 wide, yet it counts as having no
  // symbol area. The out parameter still held the clef's 25 units, so its being empty shows that
  // the call resets it.
  EXPECT_EQ(GetSymbolRect(end.record(), &out), 0);
  EXPECT_TRUE(out.IsEmpty());
}

TEST(RecordOperations, ArticulationsAndCustomTuplets) {
  TestRecord stem("stem", 36);
  EXPECT_FALSE(StemHasArticulations(stem.record()));
  // Bytes 20 and 26 border the five articulation bytes on either side, so a range that is one too
  // wide in either direction fails here.
  stem.bytes[20] = stem.bytes[26] = 0xFF;  // beam sides and tremolo are not articulation bytes
  EXPECT_FALSE(StemHasArticulations(stem.record()));
  for (int i = 21; i <= 25; ++i) {
    TestRecord s("stem", 36);
    // A single bit in a single byte, on a fresh record each time, so each of the bytes 21 to 25 is
    // shown to count by itself.
    s.bytes[i] = 0x40;
    EXPECT_TRUE(StemHasArticulations(s.record())) << i;
  }
  struct Case {
    int count, inTimeOf;
    bool custom;
  };
  // The two numbers are judged as a pair: 3 in the time of 2 is standard, 3 in the time of 4 is
  // custom. An empty pair, 0 and 0, counts as custom too.
  const Case cases[] = {{3, 2, false}, {2, 3, false}, {4, 3, false}, {5, 4, false}, {6, 4, false},
                        {7, 2, false}, {3, 4, true},  {5, 3, true},  {0, 0, true}};
  for (const Case& c : cases) {
    TestRecord t("tupl", 30);
    t.bytes[24] = uint8_t(c.count);
    t.bytes[25] = uint8_t(c.inTimeOf);
    EXPECT_EQ(IsCustomTuplet(t.record()), c.custom) << c.count << " in " << c.inTimeOf;
  }
  EXPECT_EQ(RectCenter({1, 3, 4, -8}).x, 2);
  // The halving truncates toward zero: (3 - 8) / 2 is -2, not -3. The rectangle is upside down on
  // purpose, to get a negative sum.
  EXPECT_EQ(RectCenter({1, 3, 4, -8}).y, -2);
  EXPECT_EQ(OffsetRectCopy({1, 2, 3, 4}, 10, -1).bottom, 3);
}

}  // namespace
}  // namespace vuvoze::test
