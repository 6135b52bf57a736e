// The score window's commands on its sequence: Play makes the score's own sequence and plays
// it, Stop ends it; the playback options rebuild it; the sequence opens in a window of its
// own and saves as a MIDI file.

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <fstream>
#include <iterator>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "convert/piece.h"
#include "convert/score_midi_api.h"
#include "convert/smf_notes.h"
#include "document/emf_doc.h"
#include "document/score_context.h"
#include "document/vez_file.h"
#include "midi/drum_tracks.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "platform/gui/command.h"
#include "platform/gui/doctemplate.h"
#include "playback/sequence_playback.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t ID_PLAY_PAUSE = 32869, ID_STOP = 32870, ID_REFRESH_MIDI = 32937, ID_SWING = 32794,
                   ID_GRACE_ON_BEAT = 32955, ID_GRACE_BEFORE_BEAT = 32956, ID_MIDI_WINDOW = 33133,
                   ID_FILE_SAVE_AS = 57604;

// The notes of a written MIDI file, as "key@onset+length" in 96 ticks a quarter.
std::string NotesOfFile(const std::vector<uint8_t>& bytes) { return NoteString(NotesOf(ReadSmf(bytes), 96)); }

class ScorePlay : public AppTest {
 protected:
  // A score file of the piece, written as the program saves scores.
  std::filesystem::path ScoreFile(const std::string& text) {
    Piece piece;
    std::string error;
    EXPECT_TRUE(ParsePiece(text, &piece, &error)) << error;
    std::filesystem::path p = m_dir / "piece.vez";
    CScoreStore* current = GetCurrentStore();
    {
      PieceScore score(piece);
      EXPECT_TRUE(score.ok()) << score.error();
      CScoreContext context(score.store(), score.header());
      std::string bytes;
      EXPECT_TRUE(EncodeVEZ(context, DrumTrackList(), bytes));
      std::ofstream(p, std::ios::binary) << bytes;
    }
    SetCurrentStore(current);
    return p;
  }
  // The command as the score window's menu offers it.
  bool Enabled(uint32_t id) {
    QAction* action = Frame().FindMenuAction(id);
    if (!action) return false;
    Frame().UpdateAction(action);
    return action->isEnabled();
  }
  bool Checked(uint32_t id) {
    QAction* action = Frame().FindMenuAction(id);
    if (!action) return false;
    Frame().UpdateAction(action);
    return action->isChecked();
  }
  CEMFDoc* OpenScore(const std::string& text) {
    return dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(ScoreFile(text).string()));
  }
  CMidDoc* SequenceOf(CEMFDoc& score) {
    return ScoreMidi().GetScoreMidDoc(score.GetScoreStore(), score.GetEditorHeader(), false);
  }
  std::string SequenceNotes(CMidDoc& sequence) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(sequence.m_Song.WriteMidiData(kWriteFormat1, bytes));
    return NotesOfFile(bytes);
  }
};

TEST_F(ScorePlay, PlayMakesTheScoresSequenceAndPlaysItStopEndsIt) {
  ASSERT_TRUE(Start());
  auto* score = dynamic_cast<CEMFDoc*>(
      App().OpenDocumentFile(ScoreFile("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4 | g'1\n").string()));
  ASSERT_NE(score, nullptr);
  EXPECT_TRUE(Enabled(ID_PLAY_PAUSE));
  EXPECT_FALSE(Enabled(ID_STOP));

  ASSERT_TRUE(Frame().route(ID_PLAY_PAUSE));
  CMidDoc* sequence = ScoreMidi().GetScoreMidDoc(score->GetScoreStore(), score->GetEditorHeader(), false);
  ASSERT_NE(sequence, nullptr);
  CSequencePlayback* playback = CSequencePlayback::Of(*sequence);
  ASSERT_NE(playback, nullptr);
  EXPECT_TRUE(playback->IsPlaying());
  EXPECT_TRUE(Enabled(ID_STOP));
  // What plays is the score's music.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(sequence->m_Song.WriteMidiData(kWriteFormat1, bytes));
  std::string keys;
  for (const SmfNote& n : NotesOf(ReadSmf(bytes), 96)) keys += std::to_string(n.key) + " ";
  EXPECT_EQ(keys, "60 62 64 65 67 ");

  // Play again pauses, and once more goes on.
  ASSERT_TRUE(Frame().route(ID_PLAY_PAUSE));
  EXPECT_TRUE(playback->m_Player.IsPaused());
  ASSERT_TRUE(Frame().route(ID_PLAY_PAUSE));
  EXPECT_TRUE(playback->IsPlaying());

  ASSERT_TRUE(Frame().route(ID_STOP));
  EXPECT_TRUE(playback->m_Player.IsIdle());
  EXPECT_FALSE(Enabled(ID_STOP));
  Stop();
}

// The grace-note option of the Playback menu shows its choice and rebuilds the open score's
// sequence: before the beat the graces cut the note before them, on the beat the note after.
TEST_F(ScorePlay, PlaybackOptionsShowTheirChoiceAndRebuildTheSequence) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=1/4\nv1: c'4 | \\grace d''16 \\grace e''16 c'4\n");
  ASSERT_NE(score, nullptr);
  ASSERT_TRUE(Enabled(ID_GRACE_BEFORE_BEAT));
  ASSERT_TRUE(Frame().route(ID_GRACE_ON_BEAT));
  ASSERT_TRUE(Frame().route(ID_REFRESH_MIDI));
  CMidDoc* sequence = SequenceOf(*score);
  ASSERT_NE(sequence, nullptr);
  EXPECT_TRUE(Checked(ID_GRACE_ON_BEAT));
  EXPECT_FALSE(Checked(ID_GRACE_BEFORE_BEAT));
  EXPECT_EQ(SequenceNotes(*sequence), "60@0+96 74@96+6 76@102+6 60@108+84");

  ASSERT_TRUE(Frame().route(ID_GRACE_BEFORE_BEAT));
  EXPECT_FALSE(Checked(ID_GRACE_ON_BEAT));
  EXPECT_TRUE(Checked(ID_GRACE_BEFORE_BEAT));
  EXPECT_EQ(SequenceNotes(*sequence), "60@0+84 74@84+6 76@90+6 60@96+96");

  // A toggle flips its option and back.
  const bool swing = Checked(ID_SWING);
  ASSERT_TRUE(Frame().route(ID_SWING));
  EXPECT_NE(Checked(ID_SWING), swing);
  ASSERT_TRUE(Frame().route(ID_SWING));
  EXPECT_EQ(Checked(ID_SWING), swing);
  ASSERT_TRUE(Frame().route(ID_GRACE_ON_BEAT));
  Stop();
}

// Window > MIDI Sequence opens the score's sequence as a document of its own, which File >
// Save As writes as a MIDI file of the score's music; the window goes when its score closes.
TEST_F(ScorePlay, TheSequenceOpensInItsOwnWindowAndSavesAsAMidiFile) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4 | g'1\n");
  ASSERT_NE(score, nullptr);
  ASSERT_TRUE(Enabled(ID_MIDI_WINDOW));
  ASSERT_TRUE(Frame().route(ID_MIDI_WINDOW));
  CMidDoc* sequence = SequenceOf(*score);
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(App().GetActiveDocument(), sequence);
  EXPECT_EQ(sequence->GetTitle(), "piece.mid");
  // Asked again from the score's window, the same window comes forward.
  ASSERT_EQ(Frame().MdiArea()->subWindowList().size(), 2);
  Frame().MdiArea()->setActiveSubWindow(Frame().MdiArea()->subWindowList().front());
  ASSERT_EQ(App().GetActiveDocument(), score);
  ASSERT_TRUE(Frame().route(ID_MIDI_WINDOW));
  EXPECT_EQ(Frame().MdiArea()->subWindowList().size(), 2);
  EXPECT_EQ(App().GetActiveDocument(), sequence);

  const std::filesystem::path out = m_dir / "saved.mid";
  m_ui.AnswerFiles({out.string()});
  ASSERT_TRUE(Frame().route(ID_FILE_SAVE_AS));
  std::ifstream in(out, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const SmfFile file = ReadSmf(bytes);
  EXPECT_EQ(file.error, "");
  EXPECT_EQ(file.format, 1);
  EXPECT_EQ(NotesOfFile(bytes), "60@0+96 62@96+96 64@192+96 65@288+96 67@384+384");

  // Closing the score takes its sequence and the sequence's window with it.
  App().GetDocTemplate(kMaskScore)->CloseDocument(score);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Frame().MdiArea()->subWindowList().isEmpty());
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
