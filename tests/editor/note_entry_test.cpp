// The values the note, rest and accidental palettes enter with: the value code and glyph of
// each tool, the stem flags and beam byte of a new note as the beam tools choose them, and the
// accidental bits written into ornaments and trills.

#include <gtest/gtest.h>

#include "editor/note_tools.h"
#include "editor/palette_state.h"

namespace vuvoze::test {
namespace {

TEST(NoteEntry, EachToolEntersItsValueWithItsGlyph) {
  struct Case {
    int tool, value, symbol;
    bool note;
  };
  const Case cases[] = {
      {16400, 1, 10, true},  {16401, 2, 11, true},  {16402, 3, 12, true},  {16403, 4, 13, true},
      {16408, 9, 13, true},  {16422, 1, 43, false}, {16425, 4, 46, false}, {16430, 9, 51, false},
      {16431, 0x80, 91, false}, {16409, 0, 0, false}, {16416, 0, 0, false},
  };
  for (const Case& c : cases) {
    const NoteToolValue v = NoteToolValueOf(c.tool);
    EXPECT_EQ(v.value, c.value) << c.tool;
    EXPECT_EQ(v.symbol, c.symbol) << c.tool;
    EXPECT_EQ(v.note, c.note) << c.tool;
  }
}

TEST(NoteEntry, TheBeamToolsChooseTheSidesOfTheNewNotesBeams) {
  struct Case {
    const char* what;
    int tool;
    NoteEntryOptions o;
    int flags;
    int beam;
  };
  auto opts = [](bool enabled, bool right, bool middle, bool left, bool change, bool down) {
    NoteEntryOptions o;
    o.beamToolsEnabled = enabled;
    o.rightBeam = right;
    o.middleBeam = middle;
    o.leftBeam = left;
    o.changeMode = change;
    o.stemDown = down;
    return o;
  };
  const Case cases[] = {
      {"an eighth with no beam tool: flags of its own, one beam right", 16404, opts(true, 0, 0, 0, 0, 0), 0x09, 0x01},
      {"stem down", 16404, opts(true, 0, 0, 0, 0, 1), 0x05, 0x01},
      {"Right Beam", 16404, opts(true, 1, 0, 0, 0, 0), 0x0A, 0x01},
      {"Middle Beam", 16404, opts(true, 0, 1, 0, 0, 0), 0x0A, 0x11},
      {"Left Beam", 16404, opts(true, 0, 0, 1, 0, 0), 0x0A, 0x10},
      {"Left Beam in Change mode beams both sides", 16404, opts(true, 0, 0, 1, 1, 0), 0x0A, 0x11},
      {"a sixteenth with Middle Beam", 16405, opts(true, 0, 1, 0, 0, 0), 0x0A, 0x22},
      {"a 128th with Right Beam", 16408, opts(true, 1, 0, 0, 0, 0), 0x0A, 0x05},
      {"beam tools selected but disabled count as none", 16404, opts(false, 1, 0, 0, 0, 0), 0x09, 0x01},
      {"a quarter has no beams", 16403, opts(true, 0, 0, 0, 0, 0), 0x09, 0},
      {"a half note has a stem and no beams", 16402, opts(true, 0, 0, 0, 0, 1), 0x05, 0},
      {"a whole note has no stem", 16401, opts(true, 0, 0, 0, 0, 1), 0, 0},
      {"a breve has no stem", 16400, opts(true, 0, 0, 0, 0, 0), 0, 0},
      {"a rest has neither", 16426, opts(true, 1, 0, 0, 0, 1), 0, 0},
  };
  for (const Case& c : cases) {
    const NoteEntryFlags f = ComputeNoteEntryFlags(c.tool, c.o);
    EXPECT_EQ(f.stemFlags, c.flags) << c.what;
    EXPECT_EQ(f.beamByte, c.beam) << c.what;
  }
}

TEST(NoteEntry, AccidentalToolsSetTheAccidentalBitsOfOrnamentsAndTrills) {
  struct Case {
    uint8_t before;
    uint32_t mode;
    int tool;
    uint8_t ornament, trill;
  };
  const Case cases[] = {
      {0x80, kModeInsert, 16416, 0x82, 0x82},  // sharp
      {0x80, kModeInsert, 16418, 0x84, 0x84},  // flat
      {0x8E, kModeChange, 16420, 0x88, 0x8E},  // natural replaces what was there
      {0xC2, kModeDeleteGroup, 16416, 0xC0, 0xC1},
      {0x82, kModeInsert, 16417, 0x80, 0x81},  // a double sharp has no ornament form
      {0xF1, kModeInsert, 16416, 0xF3, 0xF2},  // the other bits are kept
  };
  for (const Case& c : cases) {
    const int code = AccidentalCodeOfTool(c.tool);
    EXPECT_EQ(SetAccidentalBits(c.before, int(c.mode), code), c.ornament) << c.tool;
    EXPECT_EQ(SetTrillAccidental(c.before, int(c.mode), code), c.trill) << c.tool;
  }
  // A bracketed sharp is still a sharp on an ornament.
  EXPECT_EQ(SetAccidentalBits(0, int(kModeInsert), kAccidentalSharp | kAccidentalBracketed), 0x02);
  EXPECT_EQ(AccidentalCodeOfTool(16419), kAccidentalDoubleFlat);
  EXPECT_EQ(AccidentalCodeOfTool(16421), 0);
}

}  // namespace
}  // namespace vuvoze::test
