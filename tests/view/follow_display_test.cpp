// The score view follows playback of its score's sequence: the sequence plays on a manual
// clock into a logging sink, the follow messages it posts reach the view, and at given play
// times the chord being played is lit (in the view's picture too), the page layout has
// turned to the played page, and a pause or stop leaves nothing lit. The flow control keeps
// a view that falls behind from being flooded: posting stops at 40 waiting messages and
// resumes once the view has caught up.

#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "convert/piece.h"
#include "convert/score_midi_service.h"
#include "document/emf_doc.h"
#include "editor/store_services.h"
#include "midi/drum_tracks.h"
#include "midi/mid_doc.h"
#include "platform/timing/clock.h"
#include "platform/timing/midi_output.h"
#include "platform/timing/timing_library.h"
#include "playback/playback_system.h"
#include "playback/sequence_playback.h"
#include "scorefile/vez_file.h"
#include "store/record_walk.h"
#include "store/score_editor_bridge.h"
#include "store/store.h"
#include "store/store_limits.h"
#include "store/symbol_kinds.h"
#include "view/emf_view.h"
#include "view/view_fixture.h"

namespace vuvoze::test {
namespace {

// Two systems of four measures of quarters at 120 a minute, one system a page: chord k
// (from 0) sounds from k x 500 ms, chords 0-15 on the first page, 16-31 on the second.
constexpr const char* kPiece =
    "staff treble time=4/4\n"
    "v1: c'4 d'4 e'4 f'4 | g'4 a'4 b'4 c''4 | c'4 d'4 e'4 f'4 | g'4 a'4 b'4 c''4 |\n"
    "v1: \\break d'4 e'4 f'4 g'4 | a'4 b'4 c''4 d''4 | d'4 e'4 f'4 g'4 | a'4 b'4 c''4 d''4\n";
constexpr int kChordsPerPage = 16;
constexpr int kQuarterMs = 500;

TimingOptions ManualOptions(CManualClock& clock, CLogSink& log) {
  TimingOptions options;
  options.clock = &clock;
  options.realDevices = false;
  options.log = &log;
  return options;
}

class FollowDisplay : public ::testing::Test {
 protected:
  FollowDisplay() : m_previousMidi(SetScoreMidi(&m_midi)), m_timing(ManualOptions(m_clock, m_log)) { m_timing.Open(); }
  ~FollowDisplay() override {
    m_harness.reset();
    m_timing.Close();
    SetScoreMidi(m_previousMidi);
  }

  void SetUp() override {
    Piece piece;
    std::string error;
    ASSERT_TRUE(ParsePiece(kPiece, &piece, &error)) << error;
    piece.systemsPerPage = 1;
    const std::filesystem::path path = MakeTempDir("follow") / "follow.vez";
    {
      PieceScore score(piece);
      ASSERT_TRUE(score.ok()) << score.error();
      CScoreContext context(score.store(), score.header());
      std::string bytes;
      ASSERT_TRUE(EncodeVEZ(context, DrumTrackList(), bytes));
      std::ofstream(path, std::ios::binary) << bytes;
    }
    CScoreViewEnvironment& env = m_harness->Environment();
    env.ackFollowMessage = [this](CEMFDoc&, uint32_t message) {
      ++m_acks;
      if (m_seq) m_seq->AckFollowMessage(message);
    };
    env.isSequenceIdle = [this](CEMFDoc&) { return !m_playback || !m_playback->IsBusy(); };
    m_view = m_harness->Open(path.string());
    ASSERT_NE(m_view, nullptr);
    m_view->parentWidget()->resize(900, 700);
    m_view->SetZoom(kZoom100);
    ViewHarness::Pump();
    ASSERT_EQ(m_view->Layout(), kLayoutPage);

    CEMFDoc& doc = *m_harness->Document();
    m_seq = m_midi.GetScoreMidDoc(doc.GetScoreStore(), doc.GetEditorHeader(), true);
    ASSERT_NE(m_seq, nullptr);
    m_midi.BuildScoreMidiIfNeeded(doc.GetScoreStore(), doc.GetEditorHeader());
    ASSERT_NE(m_seq->m_pLinkedScore, nullptr);
    m_playback = &CSequencePlayback::Attach(*m_seq, m_system);
    m_seq->m_hFollowWnd = m_view;
    CollectStems();
    ASSERT_EQ(m_stems.size(), 2u * kChordsPerPage);
    ASSERT_EQ(m_notes.size(), m_stems.size());
    m_acks = 0;
  }

  CScoreEditor& Ed() { return *m_harness->Document()->m_pEditor; }
  ScoreHeader* H() { return Ed().GetScore(); }

  // The stem of every chord in playing order with its staff's position.
  void CollectStems() {
    ScoreHeader* h = H();
    for (int page = 0; page < 2; ++page) {
      ASSERT_TRUE(Ed().GoToPosition(MakeScorePos(0, page, 0, 0), kWalkRow));
      WalkRecords(GetStoreCursor(h, kWalkRow)->m_pStaff, 0, [&](int at, SymbolRecord* r) {
        if (r->m_dwTag == kTagStem) m_stems.push_back({uint16_t(at), MakeScorePos(0, page, 0, 0)});
        // Each chord has one note, after its stem.
        if (r->m_dwTag == kTagNote) m_notes.push_back(uint16_t(at));
        return true;
      });
    }
  }
  // The chords lit now, by number.
  std::vector<int> Lit() {
    std::vector<int> lit;
    for (size_t k = 0; k < m_stems.size(); ++k)
      if (Ed().m_followQueue.IsLit(m_stems[k].stem, m_stems[k].position)) lit.push_back(int(k));
    return lit;
  }
  // Pixels of the played chord's colour in the view's picture (its glyphs' edges blend it
  // with the paper, so every clearly red pixel counts).
  int PlayedPixels() {
    const QImage image = m_view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c(image.pixel(x, y));
        n += c.red() >= 128 && c.green() < c.red() / 2 && c.blue() < c.red() / 2;
      }
    return n;
  }
  void RunTo(int64_t ms) { m_timing.RunUntil(ms * 1000); }

  struct Stem {
    uint16_t stem;
    ScorePos position;
  };

  CScoreMidiService m_midi{&EditorStoreServices()};
  IScoreMidi* m_previousMidi;
  CManualClock m_clock;
  CLogSink m_log{1 << 16};
  CTimingLibrary m_timing;
  CPlaybackSystem m_system{m_timing};
  std::unique_ptr<ViewHarness> m_harness = std::make_unique<ViewHarness>();
  CEMFView* m_view = nullptr;
  CMidDoc* m_seq = nullptr;
  CSequencePlayback* m_playback = nullptr;
  std::vector<Stem> m_stems;
  std::vector<uint16_t> m_notes;
  int m_acks = 0;
};

// What the user does at a play time, and what the view shows then.
enum class Act { kRun, kPause, kResume, kStop };
struct FollowStep {
  int64_t ms;
  Act act;
  std::vector<int> lit;  // the chords lit
  int page;              // the page the view shows (0-based)
};

TEST_F(FollowDisplay, AtEachPlayTimeThePlayedChordIsLitAndThePageTurns) {
  const std::vector<FollowStep> steps = {
      {250, Act::kRun, {0}, 0},
      {750, Act::kRun, {1}, 0},
      {7750, Act::kRun, {15}, 0},
      // The first chord of the next page turns the page.
      {8250, Act::kRun, {16}, 1},
      {8300, Act::kPause, {}, 1},
      // Paused, nothing plays and nothing is lit however long it waits.
      {9300, Act::kRun, {}, 1},
      {9300, Act::kResume, {}, 1},
      {9600, Act::kRun, {17}, 1},
      {10100, Act::kStop, {}, 1},
  };
  ASSERT_EQ(m_playback->m_Player.Start(&m_seq->m_Song, 0, 1, false, false), 1);
  for (const FollowStep& s : steps) {
    SCOPED_TRACE(std::to_string(s.ms) + " ms");
    RunTo(s.ms);
    switch (s.act) {
      case Act::kPause:
        m_playback->m_Player.Pause();
        break;
      case Act::kResume:
        m_playback->m_Player.Resume();
        break;
      case Act::kStop:
        m_playback->m_Player.Stop(true);
        break;
      case Act::kRun:
        break;
    }
    ViewHarness::Pump();
    EXPECT_EQ(Lit(), s.lit);
    EXPECT_EQ(GetPageIndex(H(), m_view->Row()), s.page);
    // The picture shows it: the played chord in its colour (its stem alone is three staff
    // spaces of it), nothing of it once stopped.
    if (s.lit.empty())
      EXPECT_EQ(PlayedPixels(), 0);
    else
      EXPECT_GE(PlayedPixels(), 12);
  }
  EXPECT_EQ(m_harness->Pane(22), "Page 2 / 2");
  // The stop leaves the edit row on the staff that played last.
  EXPECT_EQ(GetPageIndex(H(), kEditRow), 1);
  EXPECT_EQ(GetStaffIndex(H(), kEditRow), 0);
  EXPECT_FALSE(m_view->IsFollowing());
}

TEST_F(FollowDisplay, AViewThatFallsBehindStopsThePostingAndCatchesUpAfterwards) {
  ASSERT_EQ(m_playback->m_Player.Start(&m_seq->m_Song, 0, 1, false, false), 1);
  // 22 chords play while the view handles nothing: after 40 waiting messages posting stops.
  RunTo(22 * kQuarterMs - 250);
  EXPECT_FALSE(m_seq->m_bFollowPost);
  EXPECT_EQ(m_seq->m_nFollowPending, 40);
  ViewHarness::Pump();
  // The view handled and acknowledged all of them and the stop: nothing lit, posting on again.
  EXPECT_EQ(m_acks, 41);
  EXPECT_TRUE(m_seq->m_bFollowPost);
  EXPECT_EQ(Lit(), std::vector<int>{});
  EXPECT_TRUE(m_playback->m_Player.IsPlaying()) << "playback went on";
  // The next chord is followed again, on its page.
  RunTo(22 * kQuarterMs + 250);
  ViewHarness::Pump();
  EXPECT_EQ(Lit(), std::vector<int>{22});
  EXPECT_EQ(GetPageIndex(H(), m_view->Row()), 1);
  m_playback->m_Player.Stop(true);
  ViewHarness::Pump();
}

TEST_F(FollowDisplay, MessagesOfAnotherScorePartOrOfNoNoteAreAcknowledgedAndIgnored) {
  const uint32_t otherPart = MakeScorePos(1, 0, 0, 0);
  const intptr_t first = intptr_t(m_stems[0].position);
  SendMessage(m_view, WM_FOLLOW_NOTEON, m_notes[0], intptr_t(otherPart));
  // A stem's offset is no note record; an offset past the staff's records is none at all.
  SendMessage(m_view, WM_FOLLOW_NOTEON, m_stems[0].stem, first);
  SendMessage(m_view, WM_FOLLOW_NOTEON, 0xFFF0, first);
  EXPECT_EQ(m_acks, 3);
  EXPECT_EQ(Lit(), std::vector<int>{});
  EXPECT_EQ(GetPageIndex(H(), m_view->Row()), 0);
  // The note itself lights its chord, once however often it is started.
  SendMessage(m_view, WM_FOLLOW_NOTEON, m_notes[0], first);
  SendMessage(m_view, WM_FOLLOW_NOTEON, m_notes[0], first);
  EXPECT_EQ(Lit(), std::vector<int>{0});
  EXPECT_EQ(Ed().m_followQueue.Count(), 1);
}

TEST_F(FollowDisplay, ANoteEndingOnAPageNotShownForgetsWhatWasLitThere) {
  const intptr_t first = intptr_t(m_stems[0].position), second = intptr_t(m_stems[16].position);
  SendMessage(m_view, WM_FOLLOW_NOTEON, m_notes[0], first);
  SendMessage(m_view, WM_FOLLOW_NOTEON, m_notes[1], first);
  SendMessage(m_view, WM_FOLLOW_NOTEON, m_notes[16], second);
  ASSERT_EQ(Lit(), (std::vector<int>{0, 1, 16}));
  ASSERT_EQ(GetPageIndex(H(), m_view->Row()), 1);
  // The first page is no longer shown: the end of one of its notes forgets all of them.
  SendMessage(m_view, WM_FOLLOW_NOTEOFF, m_notes[0], first);
  EXPECT_EQ(Lit(), std::vector<int>{16});
  EXPECT_EQ(GetPageIndex(H(), m_view->Row()), 1) << "an end does not turn the page back";
  SendMessage(m_view, WM_FOLLOW_NOTEOFF, m_notes[16], second);
  EXPECT_EQ(Lit(), std::vector<int>{});
  EXPECT_EQ(m_acks, 5);
}

}  // namespace
}  // namespace vuvoze::test
