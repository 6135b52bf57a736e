// The note scorer: matching notes field by field, and reading the notes of a score as the
// program plays them (a score written through the store from a piece of the conversion's
// test language, whose events are the truth).

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "convert/piece.h"
#include "convert/score_midi_service.h"
#include "midi/drum_tracks.h"
#include "notescore/note_score.h"
#include "platform/core/ui_recorder.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"
#include "store/store_blocks.h"
#include "store/store_structure.h"

namespace vuvoze {
namespace {

using notescore::ScoredNote;

TEST(NoteScoring, MatchingNeedsEveryFieldAndPairsEachNoteOnce) {
  const ScoredNote a{0, 1, 96, 64, 4, 0}, b{1, 0, 0, 48, 3, 1};
  auto with = [](ScoredNote n, int field, int value) {
    int* fields[] = {&n.staff, &n.measure, &n.onset, &n.key, &n.value, &n.dots};
    *fields[field] = value;
    return n;
  };
  struct Case {
    const char* name;
    std::vector<ScoredNote> recognised;
    int matched, matchedIgnoringValue, missed, extra;
  };
  const Case cases[] = {
      {"all found", {b, a}, 2, 2, 0, 0},
      {"another staff", {with(a, 0, 1), b}, 1, 1, 1, 1},
      {"another measure", {with(a, 1, 2), b}, 1, 1, 1, 1},
      {"another onset", {with(a, 2, 48), b}, 1, 1, 1, 1},
      {"another key", {with(a, 3, 65), b}, 1, 1, 1, 1},
      {"another value", {with(a, 4, 5), b}, 1, 2, 1, 1},
      {"another dot count", {with(b, 5, 0), a}, 1, 2, 1, 1},
      {"a note found twice", {a, a, b}, 2, 2, 0, 1},
      {"nothing recognised", {}, 0, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const notescore::NoteScore s = notescore::MatchNotes({a, b}, c.recognised);
    EXPECT_EQ(s.matched, c.matched);
    EXPECT_EQ(s.matchedIgnoringValue, c.matchedIgnoringValue);
    EXPECT_EQ(int(s.missed.size()), c.missed);
    EXPECT_EQ(int(s.extra.size()), c.extra);
    EXPECT_EQ(s.truth, 2);
    EXPECT_EQ(s.recognised, int(c.recognised.size()));
  }
  const notescore::NoteScore half = notescore::MatchNotes({a, b}, {a, with(b, 3, 50), with(b, 3, 51)});
  EXPECT_DOUBLE_EQ(half.precision(), 1.0 / 3);
  EXPECT_DOUBLE_EQ(half.recall(), 0.5);
  EXPECT_DOUBLE_EQ(half.f1(), 0.4);
  EXPECT_EQ(notescore::MatchNotes({}, {}).f1(), 0);
}

// Two systems of a treble and a bass staff in D major: a note with a natural whose
// alteration carries to the next head at its place and ends at the barline, a note sharpened
// by the key, a chord, a dotted note and a rest, a second voice on the treble staff, and a bass
// note on the bottom line.
constexpr const char* kPiece = R"(title scorer
staff treble key=2 time=4/4
v1: c''4 c''4 <fis' a' d''>4. r8 | cis''2 e''2 | \break g'1 | d''8 e''8 fis''4 b'2 |
v2: a'2 g'2 | a'1 | d'1 | a'1 |
staff bass key=2 time=4/4
v1: d2 a,2 | g,1 | b,2 fis2 | d1 |
)";

// The notes of the piece, the truth the scorer reads back: page staff, measure in its system,
// onset, key, value and dots of every head.
std::vector<ScoredNote> PieceNotes(const test::Piece& piece) {
  std::vector<ScoredNote> out;
  const int staves = int(piece.staves.size());
  for (int s = 0; s < staves; ++s) {
    int system = -1, measureInSystem = 0;
    for (size_t m = 0; m < piece.staves[size_t(s)].measures.size(); ++m) {
      const test::PieceMeasure& measure = piece.staves[size_t(s)].measures[m];
      if (m == 0 || piece.staves[0].measures[m].breakBefore) {
        ++system;
        measureInSystem = 0;
      }
      for (const auto& voice : measure.voices)
        for (const test::PieceEvent& e : voice) {
          if (e.rest || e.grace) continue;
          const int onset = int(e.onset.num * pagegen::kTruthTicksPerWhole / e.onset.den);
          for (int key : e.pitches) out.push_back({system * staves + s, measureInSystem, onset, key, e.code, e.dots});
        }
      ++measureInSystem;
    }
  }
  return out;
}

class NoteScoreReading : public ::testing::Test {
 protected:
  NoteScoreReading() : m_previous(SetScoreMidi(&midi)) {
    std::string error;
    EXPECT_TRUE(test::ParsePiece(kPiece, &piece, &error)) << error;
    score = std::make_unique<test::PieceScore>(piece);
    EXPECT_TRUE(score->ok()) << score->error();
    ScoreHeader* h = score->header();
    midi.InitAllVoiceSettings(h);
    midi.AssignVoiceChannels(h);
    if (!midi.Conversion().m_Links.Find(score->store(), h)) {
      EXPECT_TRUE(midi.CreateScoreMidDoc(score->store(), h));
    }
    EXPECT_EQ(midi.RebuildScoreMidi(h, 0, 0), 1);
  }
  ~NoteScoreReading() override {
    if (score) midi.RemoveScoreMidDoc(score->store());
    score.reset();
    SetScoreMidi(m_previous);
  }

  ScriptedUi ui;
  ScopedUserInterface scopedUi{ui};
  CScoreMidiService midi;
  test::Piece piece;
  std::unique_ptr<test::PieceScore> score;

 private:
  IScoreMidi* m_previous;
};

TEST_F(NoteScoreReading, ReadsEveryNoteOfAHandMadeScoreAsItsPieceHasIt) {
  ASSERT_TRUE(score->ok());
  const std::vector<ScoredNote> truth = PieceNotes(piece);
  ASSERT_EQ(truth.size(), 23u);
  const std::vector<ScoredNote> read = notescore::ReadScoreNotes(score->header(), {});
  const notescore::NoteScore s = notescore::MatchNotes(truth, read);
  EXPECT_EQ(s.matched, 23) << notescore::MismatchText(s);
  EXPECT_EQ(s.recognised, 23);
  // The natural holds for the second c'' of the measure; the key's sharp is back after the bar.
  auto keyAt = [&](int staff, int measure, int onset, int value) {
    for (const ScoredNote& n : read)
      if (n.staff == staff && n.measure == measure && n.onset == onset && n.value == value) return n.key;
    return -1;
  };
  EXPECT_EQ(keyAt(0, 0, 96, 4), 72);
  EXPECT_EQ(keyAt(0, 1, 0, 3), 73);
}

TEST_F(NoteScoreReading, TheTruthsClefsStandInForTheScores) {
  ASSERT_TRUE(score->ok());
  // The bass staff read in the treble clef: its g, on the bottom line sounds as the treble's
  // bottom line, e'.
  std::vector<pagegen::NoteStaffTruth> clefs(4, {pagegen::ClefKind::kTreble, 2});
  notescore::ReadOptions options;
  options.truthClefs = &clefs;
  const std::vector<ScoredNote> read = notescore::ReadScoreNotes(score->header(), options);
  const std::vector<ScoredNote> own = notescore::ReadScoreNotes(score->header(), {});
  ASSERT_EQ(read.size(), own.size());
  const ScoredNote g{1, 1, 0, 43, 2, 0};
  EXPECT_NE(std::find(own.begin(), own.end(), g), own.end());
  EXPECT_NE(std::find(read.begin(), read.end(), ScoredNote{1, 1, 0, 64, 2, 0}), read.end());
  // The treble staves read as before.
  for (size_t i = 0; i < read.size(); ++i)
    if (read[i].staff % 2 == 0) {
      EXPECT_EQ(read[i], own[i]);
    }
  // Under a treble clef with an 8 below, every note of the treble staves sounds an octave
  // lower than under the treble clef.
  std::vector<pagegen::NoteStaffTruth> tenor(4, {pagegen::ClefKind::kTreble, 2, -1});
  options.truthClefs = &tenor;
  const std::vector<ScoredNote> low = notescore::ReadScoreNotes(score->header(), options);
  ASSERT_EQ(low.size(), read.size());
  for (size_t i = 0; i < low.size(); ++i) EXPECT_EQ(low[i].key, read[i].key - 12) << i;
}

TEST_F(NoteScoreReading, ReadsTheScoreFileAsTheProgramOpensIt) {
  ASSERT_TRUE(score->ok());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("scorer.vez").toStdString();
  CScoreContext context(score->store(), GetCurrentScoreHeader(score->store()));
  DrumTrackList drums;
  ASSERT_TRUE(SaveVEZ(context, drums, path));
  std::vector<ScoredNote> read;
  std::string error;
  ASSERT_TRUE(notescore::ReadScoreFile(path, {}, &read, &error)) << error;
  EXPECT_EQ(notescore::MatchNotes(PieceNotes(piece), read).matched, 23);
  EXPECT_FALSE(notescore::ReadScoreFile(dir.filePath("missing.vez").toStdString(), {}, &read, &error));
  EXPECT_NE(error.find("missing.vez"), std::string::npos);
}

}  // namespace
}  // namespace vuvoze
