// The transposition engine on a score: a melody in D major moved by key, by pitch and by clef,
// over the whole staff and over a range of measures, with and without stem adjustment; what
// the notes sound afterwards, how they are spelled, and the key signatures and clefs left.

#include <gtest/gtest.h>

#include "structure/transposer.h"
#include "structure/transpose_score.h"

namespace vuvoze::test {
namespace {

// A melody in D major: D F# A | B C# D | A G F# | E D (quarters).
const std::vector<std::vector<int>> kMelody = {{127, 129, 131}, {132, 133, 134}, {131, 130, 129}, {128, 127}};
constexpr int kDMajor = 2;

// The direction of each stem: "u" up, "d" down.
std::string StemDirections(TransposeScore& s) {
  std::string out;
  for (int at : s.Find(kTagStem)) out += (RecU8(s.Record(at), 18) & 0x08) ? "u" : "d";
  return out;
}

struct Case {
  const char* name;
  int type;
  int newKey;  // key changes: the key chosen; other changes: the key kept
  int a, b;    // Run's arguments
  int strategy;
  bool adjustStems;
  int first, last;
  const char* names;
  std::vector<int> midi;
  std::vector<int> keys;
  std::vector<int> clefs;
  const char* stems;  // null: not checked
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TransposerTest : public ::testing::TestWithParam<Case> {
 protected:
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
};

TEST(TransposeFixture, TheMelodyReadsAsWritten) {
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  TransposeScore s(kClefTreble, kDMajor, kMelody);
  ASSERT_TRUE(s.ok);
  const TransposeScore::Reading r = s.Read();
  EXPECT_EQ(r.names, "D4 F#4 A4 | B4 C#5 D5 | A4 G4 F#4 | E4 D4");
  EXPECT_EQ(r.midi, (std::vector<int>{62, 66, 69, 71, 73, 74, 69, 67, 66, 64, 62}));
  EXPECT_EQ(r.keys, std::vector<int>{kDMajor});
  EXPECT_EQ(StemDirections(s), "uuuddduuuuu");
}

TEST_P(TransposerTest, NotesKeysAndClefsAfterTheChange) {
  const Case& c = GetParam();
  TransposeScore s(kClefTreble, kDMajor, kMelody);
  ASSERT_TRUE(s.ok);
  {
    OpenProgress progress;
    CTransposer t(s.context, 0, c.first, c.last, kDMajor, c.newKey, kAllStaves, kAllVoices, c.adjustStems, true,
                  c.type, c.strategy, kClefTreble);
    EXPECT_EQ(t.Run(c.a, c.b, 0), 1);
  }
  const TransposeScore::Reading r = s.Read();
  EXPECT_EQ(r.names, c.names);
  EXPECT_EQ(r.midi, c.midi);
  EXPECT_EQ(r.keys, c.keys);
  EXPECT_EQ(r.clefs, c.clefs);
  if (c.stems) {
    EXPECT_EQ(StemDirections(s), c.stems);
  }
}

INSTANTIATE_TEST_SUITE_P(
    MelodyInD, TransposerTest,
    ::testing::Values(
        Case{"UpAMajorSecond", kChangeKey, 4, 2, kDirectionUp, kStrategyLinkToKey, false, -1, -1,
             "E4 G#4 B4 | C#5 D#5 E5 | B4 A4 G#4 | F#4 E4",
             {64, 68, 71, 73, 75, 76, 71, 69, 68, 66, 64},
             {4},
             {kClefTreble},
             "uuuddduuuuu"},
        Case{"DownAFourth", kChangeKey, 3, 1, kDirectionDown, kStrategyLinkToKey, false, -1, -1,
             "A3 C#4 E4 | F#4 G#4 A4 | E4 D4 C#4 | B3 A3",
             {57, 61, 64, 66, 68, 69, 64, 62, 61, 59, 57},
             {3},
             {kClefTreble},
             nullptr},
        Case{"ToAKeyOfFlats", kChangeKey, -2, -4, kDirectionClosest, kStrategyLinkToKey, false, -1, -1,
             "Bb3 D4 F4 | G4 A4 Bb4 | F4 Eb4 D4 | C4 Bb3",
             {58, 62, 65, 67, 69, 70, 65, 63, 62, 60, 58},
             {-2},
             {kClefTreble},
             nullptr},
        // A half step up in D major: each note takes the letter the key spells it with, or
        // keeps its own with a sign; a sign written earlier in the measure holds.
        Case{"AHalfStepRespelledEnharmonically", kChangePitch, kDMajor, 1, 0, kStrategyLinkToKey, false, -1, -1,
             "D#4(#) G4 A#4(#) | C5(n) D5 D#5(#) | A#4(#) G#4(#) G4(n) | F4(n) D#4(#)",
             {63, 67, 70, 72, 74, 75, 70, 68, 67, 65, 63},
             {kDMajor},
             {kClefTreble},
             nullptr},
        Case{"AHalfStepKeepingLinesAndSpaces", kChangePitch, kDMajor, 1, 0, kStrategyKeepLineSpace, false, -1, -1,
             "D#4(#) Fx4(x) A#4(#) | B#4(#) Cx5(x) D#5(#) | A#4(#) G#4(#) Fx4(x) | E#4(#) D#4(#)",
             {63, 67, 70, 72, 74, 75, 70, 68, 67, 65, 63},
             {kDMajor},
             {kClefTreble},
             nullptr},
        Case{"TrebleToBass", kChangeClef, kDMajor, kClefBass, 0, kStrategyLinkToKey, false, -1, -1,
             "D4 F#4 A4 | B4 C#5 D5 | A4 G4 F#4 | E4 D4",
             {62, 66, 69, 71, 73, 74, 69, 67, 66, 64, 62},
             {kDMajor},
             {kClefBass},
             nullptr},
        Case{"TrebleToBassAnOctaveDown", kChangeClef, kDMajor, kClefBass, -1, kStrategyLinkToKey, false, -1, -1,
             "D3 F#3 A3 | B3 C#4 D4 | A3 G3 F#3 | E3 D3",
             {50, 54, 57, 59, 61, 62, 57, 55, 54, 52, 50},
             {kDMajor},
             {kClefBass},
             nullptr},
        // An octave up puts the first measure above the middle line: adjusted stems turn down.
        Case{"AnOctaveUpWithStemsAdjusted", kChangePitch, kDMajor, 12, 0, kStrategyLinkToKey, true, -1, -1,
             "D5 F#5 A5 | B5 C#6 D6 | A5 G5 F#5 | E5 D5",
             {74, 78, 81, 83, 85, 86, 81, 79, 78, 76, 74},
             {kDMajor},
             {kClefTreble},
             "ddddddddddd"},
        Case{"AnOctaveUpWithStemsKept", kChangePitch, kDMajor, 12, 0, kStrategyLinkToKey, false, -1, -1,
             "D5 F#5 A5 | B5 C#6 D6 | A5 G5 F#5 | E5 D5",
             {74, 78, 81, 83, 85, 86, 81, 79, 78, 76, 74},
             {kDMajor},
             {kClefTreble},
             "uuuddduuuuu"},
        // Measures 2 and 3 only: the new key after the range's first barline, the old one back
        // after the barline that ends it.
        Case{"MeasuresTwoToThreeUpAMajorSecond", kChangeKey, 4, 2, kDirectionUp, kStrategyLinkToKey, false, 2, 3,
             "D4 F#4 A4 | C#5 D#5 E5 | B4 A4 G#4 | E4 D4",
             {62, 66, 69, 73, 75, 76, 71, 69, 68, 64, 62},
             {kDMajor, 4, kDMajor},
             {kClefTreble},
             nullptr},
        Case{"MeasuresTwoToThreeInTheBassClef", kChangeClef, kDMajor, kClefBass, 0, kStrategyLinkToKey, false, 2, 3,
             "D4 F#4 A4 | B4 C#5 D5 | A4 G4 F#4 | E4 D4",
             {62, 66, 69, 71, 73, 74, 69, 67, 66, 64, 62},
             {kDMajor},
             {kClefTreble, kClefBass, kClefTreble},
             nullptr}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A key change at the start of measure 2, moved with the rest of the staff or alone: the
// changed key records the sign of the key in force before it, so that the layout writes the
// naturals of what it drops; a key that ends with no accidentals and nothing to cancel goes.
struct KeyChangeCase {
  const char* name;
  int startKey, changedKey;  // the staff's first key (0: none) and the key after barline 1
  int first, last;           // the measures moved (-1, -1: the whole staff)
  int a;                     // fifths added
  std::vector<int> keys;     // the keys left on the staff
  int previousSign;          // the second key's record of the sign before it (-1: no second key)
};

void PrintTo(const KeyChangeCase& c, std::ostream* os) { *os << c.name; }

class KeyChangeTest : public ::testing::TestWithParam<KeyChangeCase> {
 protected:
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
};

TEST_P(KeyChangeTest, TheChangedKeyCancelsTheKeyBeforeIt) {
  const KeyChangeCase& c = GetParam();
  TransposeScore s(kClefTreble, c.startKey, kMelody);
  ASSERT_TRUE(s.ok);
  ASSERT_TRUE(s.PutKey(TransposeScore::BarlineX(1) + 20, c.changedKey));
  const std::vector<int> barlines = s.Find(kTagBarline), before = s.Find(kTagKeySig);
  ASSERT_FALSE(barlines.empty());
  ASSERT_GT(before.back(), barlines.front()) << "the changed key stands after the first barline";
  {
    OpenProgress progress;
    CTransposer t(s.context, 0, c.first, c.last, c.startKey, c.startKey + c.a, kAllStaves, kAllVoices, false, true,
                  kChangeKey, kStrategyLinkToKey, kClefTreble);
    EXPECT_EQ(t.Run(c.a, kDirectionClosest, 0), 1);
  }
  EXPECT_EQ(s.Read().keys, c.keys);
  const std::vector<int> after = s.Find(kTagKeySig);
  ASSERT_EQ(after.size(), c.keys.size());
  if (c.previousSign >= 0) {
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(RecU8(s.Record(after.back()), kKeyPreviousSignOffset), c.previousSign);
  }
}

INSTANTIATE_TEST_SUITE_P(
    KeyChanges, KeyChangeTest,
    ::testing::Values(
        // Measures 2 to 4 alone: the first key stays and the change becomes C major.
        KeyChangeCase{"SharpsBeforeACMajorChange", kDMajor, -1, 2, 4, 1, {kDMajor, 0}, kKeySignSharps},
        KeyChangeCase{"FlatsBeforeACMajorChange", -2, 1, 2, 4, -1, {-2, 0}, kKeySignFlats},
        KeyChangeCase{"NothingBeforeACMajorChange", 0, 1, 2, 4, -1, {}, -1},
        KeyChangeCase{"FlatsBeforeASharpChange", -3, -1, 2, 4, 3, {-3, 2}, kKeySignFlats},
        // The whole staff: the first key has moved already when the change is reached.
        KeyChangeCase{"TheMovedKeyBeforeTheChange", kDMajor, -1, -1, -1, 1, {3, 0}, kKeySignSharps},
        KeyChangeCase{"AMovedKeyOfFlatsBeforeTheChange", kDMajor, 1, -1, -1, -3, {-1, -2}, kKeySignFlats},
        // The first key becomes C major and goes: nothing is left for the change to cancel.
        KeyChangeCase{"TheFirstKeyGoneBeforeTheChange", kDMajor, -1, -1, -1, -2, {-3}, -1},
        // D major becomes F major before the change to F major that follows it is moved on to
        // A-flat major: for that moment the change changes nothing, and it must stay.
        KeyChangeCase{"TheChangeMatchesTheMovedKeyForAMoment", kDMajor, -1, -1, -1, -3, {-1, -4}, kKeySignFlats}),
    [](const ::testing::TestParamInfo<KeyChangeCase>& info) { return std::string(info.param.name); });

// Treble-clef notes pasted into a bass staff (their stems selected, as the paste leaves them):
// only they are re-pitched, an accidental written earlier on the same position holds for a
// later pasted note, and their stems point by their new places.
TEST(PastedNotes, SelectedNotesKeepTheirPitchInTheNewClef) {
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  // C4 E4 F#4 | F4 (unmarked, after the F#) C4 (not pasted), as written under the treble clef.
  TransposeScore s(kClefBass, 0, {{126, 128, 129}, {129, 126}}, {{0, 0, '#'}, {}});
  ASSERT_TRUE(s.ok);
  const std::vector<int> stems = s.Find(kTagStem);
  ASSERT_EQ(stems.size(), 5u);
  for (size_t i = 0; i < 4; ++i) s.Record(stems[i])->m_bFlags |= kRecordSelected;
  ASSERT_TRUE(s.Enter());
  {
    OpenProgress progress;
    EXPECT_EQ(CNoteRepitcher(s.context, kClefTreble, 0).Run(), 1);
  }
  const TransposeScore::Reading r = s.Read();
  EXPECT_EQ(r.names, "C4 E4 F#4(#) | F#4(#) E2");
  EXPECT_EQ(r.midi, (std::vector<int>{60, 64, 66, 66, 40}));
  EXPECT_EQ(StemDirections(s).substr(0, 4), "dddd") << "the pasted notes now lie above the middle line";
}

TEST(PastedNotes, OnlyTrebleAgainstBassOrCClefsAreRepitched) {
  struct Case {
    int from, to;
    bool repitch;
  };
  const Case cases[] = {{1, 2, true}, {2, 1, true}, {6, 8, true}, {7, 9, true}, {1, 4, true}, {5, 7, true},
                        {1, 1, false}, {2, 2, false}, {1, 8, false}, {2, 4, false}, {1, 10, false}, {0x81, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    EXPECT_EQ(CNoteRepitcher::ClefsNeedRepitch(c.from, c.to), c.repitch);
  }
}

}  // namespace
}  // namespace vuvoze::test
