// The analysis of a track's notes into voices, measures, values, rests, ties and beams, on
// small note lists made to show each rule. A voice is written as its measures, each item as
// START:KEY/CODE (r for a rest) with '.' per dot, 't' for a triplet, '~' when tied onward
// and '=' when beamed; a negative code joins the chord before it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/midi_note_analysis.h"

namespace vuvoze {
namespace {

constexpr int32_t kWhole = 384;  // 96 ticks a quarter
constexpr int32_t kQ = kWhole / 4;

std::vector<ConvMeasure> Measures(int count, int numerator = 4, int denominator = 4, int32_t first = 0) {
  std::vector<ConvMeasure> ms;
  int32_t t = 0;
  for (int i = 0; i < count; ++i) {
    ConvMeasure m;
    m.numerator = numerator;
    m.denominator = denominator;
    m.start = t;
    m.end = t + (i == 0 && first ? first : kWhole * numerator / denominator);
    t = m.end;
    ms.push_back(m);
  }
  return ms;
}

ConvInputNote N(int32_t start, int32_t end, int key) { return {start, end, uint8_t(key), 100, 0, {}}; }

std::string Dump(const ConvTrack& t) {
  std::string out;
  for (int v = 0; v < t.voiceCount; ++v) {
    if (v) out += "\n";
    out += "v" + std::to_string(v) + ":";
    for (size_t m = 0; m < t.voices[size_t(v)].size(); ++m) {
      if (m) out += " |";
      for (const ConvItem& i : t.voices[size_t(v)][m]) {
        out += " " + std::to_string(i.start) + ":" + (i.IsNote() ? std::to_string(i.key) : std::string("r")) + "/" +
               std::to_string(i.code) + std::string(size_t(i.dots), '.') + (i.triplet ? "t" : "") +
               (i.tieOn ? "~" : "") + (i.beamsLeft || i.beamsRight ? "=" : "");
      }
    }
  }
  return out;
}

ConvTrack Analyse(std::vector<ConvInputNote> notes, const std::vector<ConvMeasure>& ms, const ConvSettings& s) {
  ConvTrack t;
  if (!CollectTrackNotes(std::move(notes), ms, s, &t)) return t;
  AssignNoteValues(t, ms, s);
  for (auto& voice : t.voices)
    for (size_t m = 0; m < voice.size(); ++m) GroupBeams(voice[m], ms[m], s);
  return t;
}

ConvSettings Settings(int voices = 2, bool beats = true) {
  ConvSettings s;
  s.wholeTicks = kWhole;
  s.maxVoices = voices;
  s.divideByBeats = beats;
  return s;
}

struct AnalysisCase {
  const char* name;
  std::vector<ConvInputNote> notes;
  std::vector<ConvMeasure> measures;
  ConvSettings settings;
  const char* expected;
};

class MidiAnalysisRules : public ::testing::TestWithParam<AnalysisCase> {};

TEST_P(MidiAnalysisRules, WritesTheNotesAsExpected) {
  const AnalysisCase& c = GetParam();
  EXPECT_EQ(Dump(Analyse(c.notes, c.measures, c.settings)), c.expected) << c.name;
}

ConvSettings Tuplets() {
  ConvSettings s = Settings(1);
  s.tuplets = true;
  s.noteOnDivision = s.durationDivision = 24;  // "1/8 Triplet"
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MidiAnalysisRules,
    ::testing::Values(
        // One voice: a held triad is one chord of three half notes, then a rest.
        AnalysisCase{"triad, one voice", {N(0, 2 * kQ, 60), N(0, 2 * kQ, 64), N(0, 2 * kQ, 67)}, Measures(1),
                     Settings(1), "v0: 0:67/3 0:64/-3 0:60/-3 192:r/3"},
        // Two notes that start together with different lengths: the higher one goes to the
        // first voice; the second voice's quarter is followed by its rests.
        AnalysisCase{"voices split",
                     {N(0, 2 * kQ, 67), N(0, kQ, 60), N(kQ, 2 * kQ, 62), N(2 * kQ, 4 * kQ, 69)},
                     Measures(1),
                     Settings(2),
                     "v0: 0:67/3 192:69/3\nv1: 0:60/4 96:62/4 192:r/3"},
        // A chord of the upper voice over a silent stretch of the lower one is divided.
        AnalysisCase{"chord over a silent voice divided",
                     {N(0, 2 * kQ, 67), N(0, kQ, 60), N(kQ, 2 * kQ, 62), N(2 * kQ, 4 * kQ, 69), N(2 * kQ, 4 * kQ, 64)},
                     Measures(1),
                     Settings(2),
                     "v0: 0:67/3 192:69/3\nv1: 0:60/4 96:62/4 192:64/3"},
        // Voices that cross for a whole measure are exchanged, so the first stays above.
        AnalysisCase{"crossed voices exchanged",
                     {N(0, 4 * kQ, 60), N(kQ, 2 * kQ, 72), N(2 * kQ, 4 * kQ, 74)},
                     Measures(1),
                     Settings(2),
                     "v0: 0:r/4 96:72/4 192:74/3\nv1: 0:60/2"},
        // A note across the barline is split there and tied.
        AnalysisCase{"tied across a barline", {N(3 * kQ, 5 * kQ, 65)}, Measures(2), Settings(1),
                     "v0: 0:r/3. 288:65/4~ | 384:65/4 480:r/3."},
        // Divide by beats: a quarter on the second eighth is split at the beat into two tied
        // eighths; without it the quarter stands whole.
        AnalysisCase{"quarter off the beat, divided", {N(kQ / 2, kQ / 2 + kQ, 64)}, Measures(1), Settings(1),
                     "v0: 0:r/5 48:64/5~ 96:64/5 144:r/5 192:r/3"},
        AnalysisCase{"quarter off the beat, whole", {N(kQ / 2, kQ / 2 + kQ, 64)}, Measures(1), Settings(1, false),
                     "v0: 0:r/5 48:64/4 144:r/3 336:r/5"},
        // Rests fill the gaps before, between and after the notes.
        AnalysisCase{"rests filled", {N(kQ, 2 * kQ, 60), N(3 * kQ, 4 * kQ, 62)}, Measures(1), Settings(1),
                     "v0: 0:r/4 96:60/4 192:r/4 288:62/4"},
        // A length no value holds is written as a value and a tied remainder.
        AnalysisCase{"five sixteenths", {N(0, 5 * kQ / 4, 60)}, Measures(1), Settings(1, false),
                     "v0: 0:60/4~ 96:60/6 120:r/3 312:r/5."},
        // Eighths are beamed in pairs of a beat; dotted and triplet values keep their marks.
        AnalysisCase{"eighths beamed by beat",
                     {N(0, 48, 60), N(48, 96, 62), N(96, 144, 64), N(144, 192, 65), N(192, 384, 67)},
                     Measures(1),
                     Settings(1),
                     "v0: 0:60/5= 48:62/5= 96:64/5= 144:65/5= 192:67/3"},
        AnalysisCase{"dotted quarter", {N(0, 144, 60), N(144, 192, 62), N(192, 384, 64)}, Measures(1),
                     Settings(1, false), "v0: 0:60/4. 144:62/5 192:64/3"},
        // With "1/8 Triplet" and tuplets on, a note of whole/12 ticks is an eighth with the
        // triplet mark; three of them are beamed together.
        AnalysisCase{"triplet eighths",
                     {N(0, 32, 60), N(32, 64, 62), N(64, 96, 64), N(96, 192, 65), N(192, 384, 67)},
                     Measures(1),
                     Tuplets(),
                     "v0: 0:60/5t= 32:62/5t= 64:64/5t= 96:65/4 192:67/3"},
        // A pickup measure of one quarter holds its note alone, no rest before it.
        AnalysisCase{"pickup", {N(0, kQ, 67), N(kQ, 5 * kQ, 72)}, Measures(2, 4, 4, kQ), Settings(1),
                     "v0: 0:67/4 | 96:72/2"}));

// Quantisation of start and end to each grid of the list (note-on with note-off ends).
struct GridCase {
  int index;
  int32_t start, end;  // as played
  int32_t qStart, qEnd;  // quantised; equal when the note vanishes
};

class MidiQuantisationGrids : public ::testing::TestWithParam<GridCase> {};

TEST_P(MidiQuantisationGrids, RoundsStartAndEndToTheGrid) {
  const GridCase& c = GetParam();
  MidiToScoreOptions o;
  o.noteOnIndex = o.durationIndex = c.index;
  o.interpretTuplets = IsTripletGridIndex(c.index);
  const ConvSettings s = ConvSettings::FromOptions(o, kWhole, false);
  std::vector<ConvInputNote> notes{N(c.start, c.end, 60)};
  QuantiseNotes(notes, s);
  if (c.qStart == c.qEnd) {
    EXPECT_TRUE(notes.empty()) << "grid " << c.index;
    return;
  }
  ASSERT_EQ(notes.size(), 1u) << "grid " << c.index;
  EXPECT_EQ(notes[0].start, c.qStart) << "grid " << c.index;
  EXPECT_EQ(notes[0].end, c.qEnd) << "grid " << c.index;
}

INSTANTIATE_TEST_SUITE_P(Grids, MidiQuantisationGrids,
                         ::testing::Values(GridCase{0, 50, 141, 51, 141},    // 1/128: 3 ticks
                                           GridCase{1, 200, 500, 384, 384},  // 1/1: vanishes
                                           GridCase{2, 150, 500, 192, 576},  // 1/2
                                           GridCase{3, 50, 140, 96, 96},     // 1/4: vanishes
                                           GridCase{3, 40, 150, 0, 192},     // 1/4
                                           GridCase{4, 50, 140, 48, 144},    // 1/8
                                           GridCase{6, 50, 140, 48, 144},    // 1/16
                                           GridCase{8, 50, 140, 48, 144},    // 1/32
                                           GridCase{8, 41, 131, 36, 132},    // 1/32
                                           // triplet grids: starts on twice the grid, lengths
                                           // raised to twice the duration grid
                                           GridCase{5, 30, 60, 32, 64},    // 1/8 triplet
                                           GridCase{7, 14, 30, 16, 32},    // 1/16 triplet
                                           GridCase{9, 5, 14, 8, 16}));    // 1/32 triplet

// Note-on with duration: the length is shortened, lengthened or rounded to the grid.
TEST(MidiQuantisationLengths, FollowTheLengthMode) {
  struct Case {
    int mode;
    int32_t qEnd;
  } cases[] = {{0, 48 + 72}, {1, 48 + 96}, {2, 48 + 96}};
  for (const Case& c : cases) {
    ConvSettings s = Settings(1);
    s.quantMode = 2;
    s.lengthMode = c.mode;
    std::vector<ConvInputNote> notes{N(50, 50 + 85, 60)};
    QuantiseNotes(notes, s);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].start, 48) << "mode " << c.mode;
    EXPECT_EQ(notes[0].end, c.qEnd) << "mode " << c.mode;
  }
}

TEST(MidiNoteValues, CodesDotsAndLeftOvers) {
  struct Case {
    int32_t length;
    bool tuplets;
    int code, dots;
    bool triplet;
    int32_t left;
  } cases[] = {
      {384, false, 2, 0, false, 0},  {192, false, 3, 0, false, 0}, {288, false, 3, 1, false, 0},
      {336, false, 3, 2, false, 0},  {96, false, 4, 0, false, 0},  {24, false, 6, 0, false, 0},
      {120, false, 4, 0, false, 24}, {128, true, 3, 0, true, 0},   {64, true, 4, 0, true, 0},   {32, true, 5, 0, true, 0},
      {360, false, 3, 2, false, 24},
  };
  for (const Case& c : cases) {
    ConvSettings s = Settings(1);
    s.tuplets = c.tuplets;
    ConvItem item;
    item.end = c.length;
    const int32_t left = NoteValueOf(item, s);
    EXPECT_EQ(item.code, c.code) << c.length;
    EXPECT_EQ(item.dots, c.dots) << c.length;
    EXPECT_EQ(item.triplet, c.triplet) << c.length;
    EXPECT_EQ(left, c.left) << c.length;
  }
}

TEST(MidiChordsAndClefs, NotesBeyondTheVoicesAreCutOrDropped) {
  // One voice: a note that sounds on into the next one is cut where that one starts; the
  // cut piece becomes a note of its own.
  std::vector<ConvInputNote> notes{N(0, 2 * kQ, 60), N(kQ, 2 * kQ, 64)};
  CutChords(notes, Settings(1));
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].end, kQ);
  EXPECT_EQ(notes[1].start, kQ);
  EXPECT_EQ(notes[2].velocity, kSplitVelocity);
  // Three different lengths at one start with two voices: the third sub-chord is dropped.
  ConvSettings two = Settings(2);
  const auto voices = DealVoices({N(0, 96, 72), N(0, 192, 67), N(0, 288, 60)}, two);
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_EQ(voices[0].size() + voices[1].size(), 2u);
  EXPECT_EQ(ChooseClef({N(0, 1, 45), N(0, 1, 55)}), 2);
  EXPECT_EQ(ChooseClef({N(0, 1, 60), N(0, 1, 62)}), 1);
  EXPECT_EQ(ChooseClef({}), 1);
}

TEST(MidiMaxVoices, OutsideTheRangeReadsAsTwo) {
  const struct { int index, voices; } cases[] = {{0, 1}, {2, 3}, {3, 4}, {6, 2}, {-1, 2}};
  for (const auto& c : cases) {
    MidiToScoreOptions o;
    o.maxVoicesIndex = c.index;
    EXPECT_EQ(ConvSettings::FromOptions(o, 384, false).maxVoices, c.voices) << c.index;
  }
}

}  // namespace
}  // namespace vuvoze
