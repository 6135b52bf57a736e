// The handling of the timing library's messages: follow messages to the score's view with
// their flow control, the end of the material (stop, loop, a held drag), and the guard
// against handling one of them inside another.

#include <QCoreApplication>
#include <algorithm>

#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "midi/sequencer_hooks.h"
#include "platform/core/messages.h"
#include "playback/playback_fixture.h"

namespace vuvoze::test {
namespace {

// A score view as far as follow messages go: it keeps what it receives.
class FollowWindow : public QObject, public CMessageTarget {
 public:
  bool event(QEvent* e) override { return DeliverMessage(this, e) || QObject::event(e); }
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    received.push_back({message, wParam, lParam});
    return 0;
  }
  struct Message {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
  };
  std::vector<Message> Take() {
    QCoreApplication::sendPostedEvents(this);
    std::vector<Message> out;
    out.swap(received);
    return out;
  }
  std::vector<Message> received;
};

int CountOf(const std::vector<FollowWindow::Message>& messages, uint32_t kind) {
  int n = 0;
  for (const auto& m : messages) n += m.message == kind;
  return n;
}
// Messages of a kind for the record of one level.
int CountOf(const std::vector<FollowWindow::Message>& messages, uint32_t kind, uint32_t level) {
  int n = 0;
  for (const auto& m : messages) n += m.message == kind && m.wParam == level;
  return n;
}

const int kScore = 0;  // stands for the score a sequence belongs to

class Follow : public PlaybackTest {
 protected:
  // 60 quarters; every note event gets a level of its own unless levels is false.
  void LoadScoreSequence(bool linked, bool levels) {
    std::vector<uint8_t> keys(60);
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = uint8_t(48 + i % 24);
    Load(SmfFile({{Tempo(0, 500000)}, Notes(keys, 96)}));
    CMidiTrack* track = m_doc->m_Song.GetTrack(1);
    int16_t level = 100;
    for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos))
      if (track->EventAt(pos)->IsNote()) track->EventAt(pos)->m_nLevel = levels ? level++ : 0;
    m_doc->m_pLinkedScore = linked ? &kScore : nullptr;
    m_doc->m_hFollowWnd = &m_window;
  }
  FollowWindow m_window;
};

TEST_F(Follow, PostingStopsAtFortyUnacknowledgedAndResumesAtTwenty) {
  LoadScoreSequence(true, true);
  ASSERT_EQ(Play(), 1);
  RunTo(15'000);  // 30 notes: 60 events played
  std::vector<FollowWindow::Message> got = m_window.Take();
  ASSERT_EQ(got.size(), 41u);
  EXPECT_EQ(CountOf(got, WM_FOLLOW_NOTEON), 20);
  EXPECT_EQ(CountOf(got, WM_FOLLOW_NOTEOFF), 20);
  // The 40th is followed at once by a stop carrying the last position.
  EXPECT_EQ(got[40].message, WM_FOLLOW_STOP);
  EXPECT_EQ(got[40].lParam, intptr_t(m_doc->m_lLastFollowPos));
  EXPECT_EQ(got[0].wParam, 100u) << "the event's level in its staff block";
  EXPECT_FALSE(m_doc->m_bFollowPost);
  EXPECT_TRUE(Player().IsPlaying()) << "playback goes on";

  for (int i = 0; i < 19; ++i) m_doc->AckFollowMessage(WM_FOLLOW_NOTEON);
  RunTo(15'600);
  EXPECT_TRUE(m_window.Take().empty()) << "21 still wait";
  m_doc->AckFollowMessage(WM_FOLLOW_NOTEON);
  EXPECT_TRUE(m_doc->m_bFollowPost);
  RunTo(16'000);  // the next note's start, and the end of the one before
  got = m_window.Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_FOLLOW_NOTEOFF);
  EXPECT_EQ(got[1].message, WM_FOLLOW_NOTEON);
}

TEST_F(Follow, NothingIsPostedWithoutAScoreOrALevelAndTheSongStillPlaysToItsEnd) {
  const struct {
    const char* name;
    bool linked, levels;
  } cases[] = {{"a MIDI file of its own", false, true}, {"events of level 0", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_log.Clear();
    LoadScoreSequence(c.linked, c.levels);
    int64_t t = NowMs();
    ASSERT_EQ(Play(), 1);
    RunTo(t + 31'000);
    std::vector<FollowWindow::Message> got = m_window.Take();
    EXPECT_EQ(CountOf(got, WM_FOLLOW_NOTEON) + CountOf(got, WM_FOLLOW_NOTEOFF), 0);
    EXPECT_EQ(NoteOnTimes().size(), 60u);
    EXPECT_TRUE(Player().IsIdle());
  }
}

// An event made before its track had its place in the song names no track (a score's
// sequence makes each track's end event so, and plays it at the last note's start). Its taken
// event posts nothing, but must not hold up what comes after it: every note still plays and
// ends, the song plays to its end, the player stops and the view hears the stop.
TEST_F(Follow, AnEventThatNamesNoTrackHoldsUpNothingAfterIt) {
  LoadScoreSequence(true, true);
  CMidiTrack* track = m_doc->m_Song.GetTrack(1);
  int notes = 0;
  for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos))
    if (track->EventAt(pos)->IsNoteOn() && ++notes == 10) track->EventAt(pos)->m_nTrack = kNoTrack;
  int64_t t = NowMs();
  ASSERT_EQ(Play(), 1);
  for (int64_t at = t; at <= t + 31'000; at += 1'000) {
    RunTo(at);
    m_window.Take();  // the view keeps up
  }
  EXPECT_EQ(NoteOnTimes().size(), 60u);
  const std::vector<SentNote> sent = SentNotes();
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const SentNote& n) { return !n.on; }), 60) << "every note ended";
  EXPECT_TRUE(Player().IsIdle()) << "the end was never reached";
}

// A score's tie joins two written notes of one pitch into one sounding note. The player sounds
// it once, yet the view hears each written note begin and end (the first ends where the second
// begins), so that no note of a tie stays lit. A tie that finds no continuing note (to another
// pitch, or at the end of the music) still ends its note.
TEST_F(Follow, EveryWrittenNoteOfATieIsLitInTurnWhileTheTieSoundsOnce) {
  // Quarters C4 tied to the D after it, D4 tied to D4, E4, and F4 with a tie into nothing.
  Load(SmfFile({{Tempo(0, 500000)}, Notes({60, 62, 62, 64, 65}, 96)}));
  CMidiTrack* track = m_doc->m_Song.GetTrack(1);
  std::vector<CMidiNote*> ons;
  for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos))
    if (track->EventAt(pos)->IsNoteOn()) ons.push_back(static_cast<CMidiNote*>(track->EventAt(pos)));
  ASSERT_EQ(ons.size(), 5u);
  // Each written note is one record of the score: both halves carry its level.
  for (size_t i = 0; i < ons.size(); ++i) ons[i]->m_nLevel = ons[i]->PartnerNote()->m_nLevel = int16_t(100 + i);
  ons[0]->PartnerNote()->SetTied(true);
  ons[1]->PartnerNote()->SetTied(true);
  ons[2]->SetTied(true);
  ons[4]->PartnerNote()->SetTied(true);
  m_doc->m_pLinkedScore = &kScore;
  m_doc->m_hFollowWnd = &m_window;

  ASSERT_EQ(Play(), 1);
  std::vector<FollowWindow::Message> got;
  const int64_t t = NowMs();
  for (int64_t at = t; at <= t + 4'000; at += 250) {
    RunTo(at);
    for (const auto& m : m_window.Take()) got.push_back(m);
  }
  EXPECT_TRUE(Player().IsIdle());
  // Sounded: four notes, the tied D from 500 to 1500 ms, and every one ended.
  EXPECT_EQ(NoteOnTimes(), (std::vector<int64_t>{t, t + 500, t + 1500, t + 2000}));
  const std::vector<SentNote> sent = SentNotes();
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const SentNote& n) { return !n.on; }), 4);
  EXPECT_EQ(SoundingAt((t + 600) * 1000), std::vector<int>{62}) << "the C's tie to another pitch kept it sounding";
  EXPECT_TRUE(SoundingAt(m_clock.NowMicros()).empty()) << "the F's tie into nothing kept it sounding";
  // Followed: each written note lit once and unlit once, the tied D's first half before its
  // second is lit.
  std::vector<uint32_t> order;
  for (const auto& m : got)
    if (m.message == WM_FOLLOW_NOTEON || m.message == WM_FOLLOW_NOTEOFF) order.push_back(uint32_t(m.wParam));
  for (uint32_t level = 100; level < 105; ++level) {
    EXPECT_EQ(CountOf(got, WM_FOLLOW_NOTEON, level), 1) << level;
    EXPECT_EQ(CountOf(got, WM_FOLLOW_NOTEOFF, level), 1) << level;
  }
  auto at = [&](uint32_t message, uint32_t level) {
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i].message == message && got[i].wParam == level) return i;
    return got.size();
  };
  EXPECT_LT(at(WM_FOLLOW_NOTEOFF, 101), at(WM_FOLLOW_NOTEON, 102)) << "the first D is unlit as the second lights";
}

TEST_F(Follow, TheEndOfTheSongStopsLoopsOrWaitsForADrag) {
  // Stop: the follow window hears that playback stopped.
  LoadScoreSequence(true, true);
  ASSERT_EQ(Play(), 1);
  RunTo(31'000);
  EXPECT_TRUE(Player().IsIdle());
  EXPECT_GE(CountOf(m_window.Take(), WM_FOLLOW_STOP), 1);
  EXPECT_EQ(m_doc->m_nPlayTime, kNoTime);

  // Loop: the song starts again and follow messages go on.
  m_log.Clear();
  Player().m_bLoop = true;
  m_doc->m_nPlayTime = kNoTime;
  int64_t t = NowMs();
  ASSERT_EQ(Play(), 1);
  RunTo(t + 31'000);
  for (int i = 0; i < 60; ++i) m_doc->AckFollowMessage(WM_FOLLOW_NOTEON);
  m_window.Take();
  RunTo(t + 32'000);
  EXPECT_TRUE(Player().IsPlaying());
  EXPECT_EQ(NoteOnTimes().size(), 65u);  // 60, then three from 30 s and two more
  EXPECT_GE(CountOf(m_window.Take(), WM_FOLLOW_NOTEON), 1);
  Player().Stop(true);

  // A drag past the end waits there, paused; released inside the song it stays paused where
  // it was let go, released past the end there is nothing left to play.
  Player().m_bLoop = false;
  m_doc->m_nPlayTime = 58 * 96;
  ASSERT_EQ(Player().Start(&m_doc->m_Song, 0, 1, true, false), 1);
  Player().ScrubTo(61 * 96);
  RunTo(NowMs() + 100);
  EXPECT_TRUE(Player().IsPaused());
  Player().ScrubTo(59 * 96 + 50);
  Player().EndScrub();
  EXPECT_TRUE(Player().IsPaused());
  EXPECT_EQ(m_doc->m_nPlayTime, 59 * 96 + 50);
  Player().ScrubTo(61 * 96);
  Player().EndScrub();
  EXPECT_TRUE(Player().IsIdle());
}

// Hooks that try to handle a timing message while one is being handled.
struct ReenteringHooks : ISequencerHooks {
  void NotifyTransport(CMidDoc&, int code, uint32_t) override {
    if (system && code == kNotifyState) results.push_back(system->OnTimerMessage(WM_BUFFERDRAINED, 0, 0));
  }
  CPlaybackSystem* system = nullptr;
  std::vector<intptr_t> results;
};

// The timing library's play-position report sets the sequence's play time, counted from the
// sequence's own start; once playing has stopped a late report changes nothing.
TEST_F(Follow, APlayPositionReportMovesThePlayTimeOnlyWhilePlaying) {
  LoadScoreSequence(false, false);
  ASSERT_EQ(Play(), 1);
  RunTo(100);
  const int32_t offset = Player().m_nTimeOffset;
  EXPECT_EQ(m_system.OnTimerMessage(WM_SETPLAYTIME, 0, intptr_t(1234)), 1);
  EXPECT_EQ(m_doc->m_nPlayTime, 1234 - offset);
  Player().Stop(true);
  const int32_t stopped = m_doc->m_nPlayTime;
  m_system.OnTimerMessage(WM_SETPLAYTIME, 0, intptr_t(4321));
  EXPECT_EQ(m_doc->m_nPlayTime, stopped);
}

TEST_F(Follow, AMessageArrivingWhileOneIsHandledIsDroppedAndABadReferenceIsIgnored) {
  LoadScoreSequence(true, true);
  ReenteringHooks hooks;
  ISequencerHooks* previous = SetSequencerHooks(&hooks);
  ASSERT_EQ(Play(), 1);
  hooks.system = &m_system;
  RunTo(31'000);  // the end: Stop notifies the transport from inside the drained message
  SetSequencerHooks(previous);
  ASSERT_FALSE(hooks.results.empty());
  for (intptr_t r : hooks.results) EXPECT_EQ(r, 0);
  EXPECT_TRUE(Player().IsIdle());

  // A reference to a track that is not there: nothing happens, and the guard is clear after.
  m_doc->m_nPlayTime = kNoTime;
  ASSERT_EQ(Play(), 1);
  EXPECT_EQ(m_system.OnTimerMessage(WM_TAKENEVENT, 0x90, intptr_t(0x7E000001)), 0);
  EXPECT_EQ(m_system.OnTimerMessage(WM_BUFFERDRAINED, 0, 0), 1);
  Player().Stop(true);
}

}  // namespace
}  // namespace vuvoze::test
