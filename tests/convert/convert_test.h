#pragma once
// What the conversion's tests share: the conversion installed as the program installs it,
// scores made from pieces of the test language, and the sequence of a score as the notes and
// events of the MIDI file it writes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/piece.h"
#include "convert/playback_tables.h"
#include "convert/score_midi_service.h"
#include "convert/smf_notes.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "platform/core/ui_recorder.h"

namespace vuvoze::test {

class ConvertTest : public ::testing::Test {
 protected:
  ConvertTest() : m_previous(SetScoreMidi(&midi)) {}
  ~ConvertTest() override { SetScoreMidi(m_previous); }

  // Parses a piece (a failure fails the test) and makes its score with a paired sequence,
  // voice settings and channels as an old file gets them, then builds the sequence.
  PieceScore* Make(const std::string& text) {
    Piece piece;
    std::string error;
    EXPECT_TRUE(ParsePiece(text, &piece, &error)) << error;
    return MakeFrom(piece);
  }
  PieceScore* MakeFrom(const Piece& piece) {
    midi.SetPlaybackOption(kOptionSwing, piece.swing, nullptr, 0, 0);
    midi.SetPlaybackOption(kOptionGraceBeforeBeat, piece.graceBefore, nullptr, 0, 0);
    // A score that goes away takes its sequence with it, as closing its document does.
    if (score) midi.RemoveScoreMidDoc(score->store());
    score.reset();
    score = std::make_unique<PieceScore>(piece);
    return Pair(*score) ? score.get() : nullptr;
  }
  // Gives a made score its voice settings, channels and paired sequence, and builds the
  // sequence; false (the test failed) when the score was not made.
  bool Pair(PieceScore& made) {
    EXPECT_TRUE(made.ok()) << made.error();
    if (!made.ok()) return false;
    ScoreHeader* h = made.header();
    midi.InitAllVoiceSettings(h);
    midi.AssignVoiceChannels(h);
    // Writing the score through the store already pairs it (its barlines made measure
    // events); a score read from a file is paired here.
    if (!SequenceOf(made)) {
      EXPECT_TRUE(midi.CreateScoreMidDoc(made.store(), h));
    }
    EXPECT_EQ(midi.RebuildScoreMidi(h, kEditRow, 0), 1);
    return true;
  }
  CMidDoc* SequenceOf(const PieceScore& made) {
    return midi.Conversion().m_Links.Find(made.store(), made.header());
  }
  CMidDoc* Sequence() { return score ? SequenceOf(*score) : nullptr; }
  // The sequence as the program writes it (format 1), read back.
  SmfFile Written() { return WrittenOf(Sequence()); }
  SmfFile WrittenOf(CMidDoc* doc) {
    SmfFile f;
    if (!doc) {
      f.error = "no sequence";
      return f;
    }
    std::vector<uint8_t> bytes;
    if (!doc->m_Song.WriteMidiData(kWriteFormat1, bytes)) {
      f.error = "not written";
      return f;
    }
    return ReadSmf(bytes);
  }
  // The notes played, in ticks of 96 a quarter.
  std::vector<SmfNote> Notes() { return NotesOf(Written(), 96); }

  ScriptedUi ui;
  ScopedUserInterface scopedUi{ui};
  CScoreMidiService midi;
  std::unique_ptr<PieceScore> score;

 private:
  IScoreMidi* m_previous;
};

}  // namespace vuvoze::test
