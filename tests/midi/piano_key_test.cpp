// The keyboard beside the piano roll: key rows on the pitch axis, key kinds and names, and the
// rectangles of white and black keys.

#include <gtest/gtest.h>

#include "midi/instrument_names.h"
#include "midi/piano_key.h"

namespace vuvoze::test {
namespace {

// Checks the geometry and naming of a 96-key keyboard that starts at note 12. A key's row is 128
// units high on a logical y axis that grows upwards, with note 60 at y 0, so key = floor(y / 128)
// + 48, held to 0-95: y -129 gives 46. KeyToLogY, a key's own m_nLogY and GetKeyRect must agree on
// these rows.
TEST(Keyboard, RowsOfLogicalYAreHeldInsideTheKeyboard) {
  const struct {
    int32_t y;
    int key;
  } cases[] = {{-6144, 0}, {-6145, 0}, {-100000, 0}, {6143, 95}, {6144, 95}, {100000, 95},
               {0, 48},    {127, 48},  {128, 49},   {-1, 47},   {-128, 47}, {-129, 46}};
  for (const auto& c : cases) EXPECT_EQ(CKeyBoard::KeyFromLogY(c.y), c.key) << c.y;
  int32_t bottom = 1, top = 1;
  CKeyBoard::KeyToLogY(48, &bottom, &top);
  EXPECT_EQ(bottom, 0);
  EXPECT_EQ(top, 128);
  // Either output may be null when the caller needs one edge only.
  CKeyBoard::KeyToLogY(0, &bottom, nullptr);
  EXPECT_EQ(bottom, CKeyBoard::logYmin);
  CKeyBoard::KeyToLogY(95, nullptr, &top);
  EXPECT_EQ(top, CKeyBoard::logYmax);
}

TEST(Keyboard, KeysKnowTheirKindClassOctaveAndRow) {
  // Note 70: 70 / 12 = 5 for the octave, remainder 10 for the class, and (70 - 60) * 128 = 1280
  // for y.
  const struct {
    uint8_t note;
    bool black;
    int pitchClass;
    int octave;
    int32_t y;
  } cases[] = {{61, true, 1, 5, 128}, {59, false, 11, 4, -128}, {60, false, 0, 5, 0}, {70, true, 10, 5, 1280}};
  for (const auto& c : cases) {
    CPianoKey key(c.note);
    EXPECT_EQ(key.m_bBlack, c.black) << int(c.note);
    EXPECT_EQ(key.m_nPitchClass, c.pitchClass) << int(c.note);
    EXPECT_EQ(key.m_nOctave, c.octave) << int(c.note);
    EXPECT_EQ(key.m_nLogY, c.y) << int(c.note);
  }
  CKeyBoard keyboard;
  EXPECT_EQ(keyboard.Key(0).m_nNote, 12);
  EXPECT_EQ(keyboard.Key(95).m_nNote, 107);
}

TEST(Keyboard, KeysAreNamedByPitchDrumNameOrNumber) {
  CInstrumentNames names;
  // Note 34 has no drum name in system 7 and falls back to its pitch: 34 / 12 = 2, remainder 10,
  // so A#-2.
  const struct {
    uint8_t note;
    int system;
    const char* name;
  } cases[] = {
      {36, 7, "Bass Drum 1"}, {35, 7, "Acou Bass Drum"}, {34, 7, "A#-2"}, {34, 10, " 34"},
      {60, 0, "C-5"},         {46, 3, "A#-3"},           {0, 0, "C-0"},   {127, 0, "G-10"},
  };
  for (const auto& c : cases) EXPECT_EQ(CPianoKey(c.note).GetDrumName(c.system, names), c.name) << int(c.note);
}

TEST(Keyboard, WhiteKeysReachHalfIntoTheRowsOfTheirBlackNeighbours) {
  // D's own row is 256-384; reaching 64 units into each neighbour gives 192-448.
  const struct {
    uint8_t note;
    int32_t top, bottom, right;
  } cases[] = {
      {60, 192, 0, 100},      // C: up into C#
      {64, 640, 448, 100},    // E: down into D#
      {62, 448, 192, 100},    // D: both ways
      {61, 256, 128, 75},     // C#: one row, three quarters wide
  };
  for (const auto& c : cases) {
    MidiRect r = CPianoKey(c.note).GetKeyRect(0, 100);
    EXPECT_EQ(r.top, c.top) << int(c.note);
    EXPECT_EQ(r.bottom, c.bottom) << int(c.note);
    EXPECT_EQ(r.right, c.right) << int(c.note);
    EXPECT_EQ(r.left, 0);
  }
}

}  // namespace
}  // namespace vuvoze::test
