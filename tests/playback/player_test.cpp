// The playback engine on the manual clock: when notes sound, what tempo changes do, the end
// of the song and its loop, pausing, locating and resuming without a hung note, the
// count-in, and playback going on through a full buffer or a failing output.

#include <algorithm>

#include "midi/midi_note.h"
#include "midi/midi_track.h"
#include "playback/playback_fixture.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t kQuarter = 96;
constexpr uint32_t k120 = 500000;  // microseconds a quarter at 120 quarters a minute
constexpr uint32_t k60 = 1000000;

class Playing : public PlaybackTest {};

struct TempoCase {
  const char* name;
  std::vector<FileEvent> conductor;  // tempo events of track 0
  std::vector<int64_t> onsets;       // milliseconds
  uint16_t quarter = kQuarter;       // the file's ticks a quarter
};

TEST_F(Playing, NoteOnsFollowTheTempoToTheMillisecond) {
  const TempoCase cases[] = {
      {"four quarters at 120", {Tempo(0, k120)}, {0, 500, 1000, 1500}},
      {"no tempo event is 120", {}, {0, 500, 1000, 1500}},
      {"60 doubles the spacing", {Tempo(0, k60)}, {0, 1000, 2000, 3000}},
      {"60 from the third quarter", {Tempo(0, k120), Tempo(2 * kQuarter, k60)}, {0, 500, 1000, 2000}},
      {"back to 120 after one slow quarter", {Tempo(0, k60), Tempo(kQuarter, k120)}, {0, 1000, 1500, 2000}},
      // The resolution of the file does not change the default tempo.
      {"no tempo event at 480 ticks a quarter is 120", {}, {0, 500, 1000, 1500}, 480},
      {"60 at 480 ticks a quarter", {Tempo(0, k60)}, {0, 1000, 2000, 3000}, 480},
  };
  for (const TempoCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_log.Clear();
    Load(SmfFile({c.conductor, Notes({60, 62, 64, 65}, c.quarter)}, c.quarter));
    m_doc->m_nPlayTime = kNoTime;
    int64_t start = NowMs();
    ASSERT_EQ(Play(), 1);
    RunTo(start + 5000);
    std::vector<int64_t> onsets = NoteOnTimes();
    for (int64_t& t : onsets) t -= start;
    EXPECT_EQ(onsets, c.onsets);
    // The song ended by itself: the player is idle and nothing sounds.
    EXPECT_TRUE(Player().IsIdle());
    EXPECT_TRUE(SoundingAt(INT64_MAX).empty());
  }
}

TEST_F(Playing, PlaysToTheEndOfTrackThroughATrailingRest) {
  // A quarter of sound, then a rest to the end of the track after two measures (4 s at 120).
  Load(SmfFile({{Tempo(0, k120), On(0, 0, 60), Off(kQuarter, 0, 60), {7 * kQuarter, {0xFF, 0x2F, 0x00}}}}));
  m_doc->m_nPlayTime = kNoTime;
  int64_t start = NowMs();
  ASSERT_EQ(Play(), 1);
  RunTo(start + 3900);
  EXPECT_FALSE(Player().IsIdle()) << "the rest is part of the song";
  RunTo(start + 4200);
  EXPECT_TRUE(Player().IsIdle());
}

TEST_F(Playing, PlaysFromThePlayPositionAndSetsTheProgramsOfEarlierEvents) {
  // A program change at the start and a volume: starting at the third quarter still sounds
  // with that program and volume.
  Load(SmfFile({{Tempo(0, k120),
                 {0, {0xC1, 40}},
                 {0, {0xB1, 7, 90}},
                 On(0, 1, 60),
                 Off(kQuarter, 1, 60),
                 On(0, 1, 62),
                 Off(kQuarter, 1, 62),
                 On(0, 1, 64),
                 Off(kQuarter, 1, 64)}}));
  m_doc->m_nPlayTime = 2 * kQuarter;
  ASSERT_EQ(Play(), 1);
  RunTo(2000);
  std::vector<LoggedMessage> sent = m_log.Messages();
  auto first = std::find_if(sent.begin(), sent.end(), [](const LoggedMessage& m) { return (m.status & 0xF0) == 0x90; });
  ASSERT_NE(first, sent.end());
  EXPECT_EQ(first->data1, 64);
  EXPECT_EQ(first->micros, 0);
  bool program = false, volume = false;
  for (auto m = sent.begin(); m != first; ++m) {
    program |= m->status == 0xC1 && m->data1 == 40;
    volume |= m->status == 0xB1 && m->data1 == 7 && m->data2 == 90;
  }
  EXPECT_TRUE(program);
  EXPECT_TRUE(volume);
  EXPECT_EQ(NoteOnTimes().size(), 1u);
}

TEST_F(Playing, LoopRestartsAtTheStartOfThePlayRange) {
  Load(SmfFile({{Tempo(0, k120)}, Notes({60, 62, 64, 65}, kQuarter)}));
  Player().m_bLoop = true;
  m_doc->m_nSelStart = kQuarter;  // the range starts at the second quarter
  m_doc->m_nSelEnd = kNoTime;
  ASSERT_EQ(Play(), 1);
  RunTo(4000);
  Player().Stop(true);
  // 62, 64, 65 from 0 ms, again from the end (1500 ms), and again from 3000 ms.
  std::vector<int64_t> expected = {0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000};
  EXPECT_EQ(NoteOnTimes(), expected);
  std::vector<uint8_t> keys;
  for (const SentNote& n : SentNotes())
    if (n.on) keys.push_back(n.key);
  EXPECT_EQ(keys, (std::vector<uint8_t>{62, 64, 65, 62, 64, 65, 62, 64, 65}));
  EXPECT_TRUE(SoundingAt(INT64_MAX).empty());
}

TEST_F(Playing, PauseLocateAndResumeLeaveNoNoteHanging) {
  Load(SmfFile({{Tempo(0, k120)}, Notes({60, 62, 64, 65, 67, 69}, kQuarter), Notes({48, 50, 52}, 2 * kQuarter, 3)}));
  ASSERT_EQ(Play(), 1);
  RunTo(700);  // 62 and 48 sound
  EXPECT_EQ(SoundingAt(NowMs() * 1000).size(), 2u);
  Player().Pause();
  EXPECT_TRUE(SoundingAt(INT64_MAX).empty()) << "pausing ends every note";
  EXPECT_EQ(CountControl(0, 123), 1);
  EXPECT_EQ(CountControl(3, 123), 1);
  size_t sentAtPause = m_log.Count();
  RunTo(1500);
  EXPECT_EQ(m_log.Count(), sentAtPause) << "nothing plays while paused";

  // Locating while paused stays paused; resuming plays from the new place.
  Player().Locate(3 * kQuarter);
  EXPECT_TRUE(Player().IsPaused());
  Player().Resume();
  RunTo(1600);
  std::vector<SentNote> notes = SentNotes();
  std::vector<uint8_t> after;
  for (const SentNote& n : notes)
    if (n.on && n.micros >= 1500'000) after.push_back(n.key);
  // The fourth quarter; the half note that began before the new place is not struck again.
  EXPECT_EQ(after, (std::vector<uint8_t>{65}));
  // Locating while playing restarts there, ending what sounded.
  Player().Locate(kQuarter);
  EXPECT_TRUE(SoundingAt(INT64_MAX).empty());
  EXPECT_TRUE(Player().IsPlaying());
  RunTo(1700);
  EXPECT_EQ(SentNotes().back(), (SentNote{1600'000, true, 0, 62}));
  Player().Stop(true);
  EXPECT_TRUE(SoundingAt(INT64_MAX).empty());
  // All-notes-off at the pause and at each stop, to the channels used since the last one.
  EXPECT_EQ(CountControl(0, 123), 3);
  EXPECT_EQ(CountControl(3, 123), 1);
  EXPECT_EQ(CountControl(1, 123), 0);
}

TEST_F(Playing, ASystemDestroyedBeforeItsSequencesTakesTheirPlaybackAndEndsWhatSounds) {
  // The command-line player held its sequence past its engine: the sequence's playback
  // then stopped through a playback system that was gone.
  Load(SmfFile({{Tempo(0, k120)}, Notes({60, 62, 64, 65}, kQuarter)}));
  {
    CPlaybackSystem shortLived(m_timing);
    CSequencePlayback& seq = CSequencePlayback::Attach(*m_doc, shortLived);
    m_pSeq = nullptr;
    ASSERT_EQ(seq.m_Player.Start(&m_doc->m_Song, 0, 1, false, false), 1);
    RunTo(600);
    ASSERT_EQ(SoundingAt(NowMs() * 1000).size(), 1u);
  }
  EXPECT_EQ(CSequencePlayback::Of(*m_doc), nullptr);
  EXPECT_TRUE(SoundingAt(INT64_MAX).empty()) << "the playing sequence was stopped";
  const size_t sent = m_log.Count();
  RunTo(2000);
  EXPECT_EQ(m_log.Count(), sent) << "nothing plays on";
  m_doc.reset();  // the document goes last, calling nothing of the system that is gone
}

TEST_F(Playing, ACountInOfTwoMeasuresFromTheSecondStartsOneMeasureBeforeTheSong) {
  Load(SmfFile({{Tempo(0, k120)}, Notes({60, 62, 64, 65, 67, 69, 71, 72}, kQuarter)}));
  m_system.Settings().leadInMeasures = 2;
  int32_t measure = m_doc->m_MeasureMap.GetMeasureLength(0);
  ASSERT_EQ(measure, 4 * int32_t(kQuarter));
  m_doc->m_nPlayTime = m_doc->m_MeasureMap.GetMeasureStart(1);
  ASSERT_EQ(Player().Start(&m_doc->m_Song, 0, 1, false, true), 1);
  EXPECT_EQ(Player().m_nTimeOffset, measure);
  EXPECT_EQ(Player().m_nStartTime, -measure);
  RunTo(4500);
  Player().Stop(true);
  // The song's first note comes one measure (2000 ms) after the start.
  std::vector<int64_t> onsets = NoteOnTimes();
  std::vector<int64_t> song;
  for (const SentNote& n : SentNotes())
    if (n.on && n.channel == 0) song.push_back(n.micros / 1000);
  ASSERT_GE(song.size(), 2u);
  EXPECT_EQ(song[0], 2000);
  EXPECT_EQ(song[1], 2500);
  // The metronome counts in on channel 10: eight beats over the two measures, from 0 ms.
  std::vector<int64_t> clicks;
  for (const SentNote& n : SentNotes())
    if (n.on && n.channel == 9) clicks.push_back(n.micros / 1000);
  ASSERT_GE(clicks.size(), 8u);
  EXPECT_EQ(std::vector<int64_t>(clicks.begin(), clicks.begin() + 8),
            (std::vector<int64_t>{0, 500, 1000, 1500, 2000, 2500, 3000, 3500}));
}

TEST_F(Playing, AFullBufferOnlyDelaysTheFillAndEveryNotePlays) {
  // 3000 notes of a 32nd each: 6000 records, more than one buffer holds.
  std::vector<uint8_t> keys(3000);
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = uint8_t(40 + i % 40);
  Load(SmfFile({{Tempo(0, k120)}, Notes(keys, kQuarter / 8)}));
  ASSERT_EQ(Play(), 1);
  RunTo(200'000);
  EXPECT_EQ(NoteOnTimes().size(), keys.size());
  EXPECT_EQ(NoteOnTimes().back(), int64_t(keys.size() - 1) * 500 / 8);
  EXPECT_TRUE(Player().IsIdle());
}

TEST_F(Playing, AnAuditionPlaysItsBufferInMillisecondsAndStopsWhenItRunsDry) {
  Load(SmfFile({{Tempo(0, k60)}, Notes({60}, kQuarter)}));
  BufferHandle buffer = m_timing.AllocCircularBuffer(16);
  for (auto [ms, word] : {std::pair{100, ShortMessage(0x90, 67, 80)}, {350, ShortMessage(0x80, 67, 0)}})
    m_timing.PutEvent(buffer, PlaybackRecord{ms, word, word, kNoReference, kNoReference});
  Player().m_bAudition = true;
  Player().StartAudition(&m_doc->m_Song, buffer, 0, 1);
  RunTo(1000);
  EXPECT_EQ(SentNotes(), (std::vector<SentNote>{{100'000, true, 0, 67}, {350'000, false, 0, 67}}));
  EXPECT_TRUE(Player().IsIdle());
  EXPECT_FALSE(Player().m_bAudition);
}

// The first note-on of a track of the loaded song.
CMidiNote* FirstNoteOn(CMidDoc& doc, int track) {
  CMidiTrack* t = doc.m_Song.GetTrack(track);
  if (!t) return nullptr;
  for (uint16_t p = t->m_Events.GetHeadPosition(); p; p = t->m_Events.NextPosition(p))
    if (auto* note = dynamic_cast<CMidiNote*>(t->EventAt(p)); note && note->IsNoteOn()) return note;
  return nullptr;
}

TEST_F(Playing, AnEnteredNoteIsAuditionedForItsLengthAtTheSongsTempoOnlyWhileNothingPlays) {
  struct Case {
    const char* name;
    uint32_t tempo;   // microseconds a quarter
    uint32_t length;  // ticks (96 a quarter)
    int64_t offMs;    // when its note-off is sent
  };
  const Case cases[] = {
      {"a quarter at 60", k60, kQuarter, 1000},
      {"an eighth at 120", k120, kQuarter / 2, 250},
      // A note held over measures is cut short.
      {"eight whole notes at 60", k60, 32 * kQuarter, CMidiPlayer::kLongestAuditionMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_log.Clear();
    Load(SmfFile({{Tempo(0, c.tempo)}, {On(0, 3, 67), Off(c.length, 3, 67)}}));
    CMidiNote* on = FirstNoteOn(*m_doc, 1);
    ASSERT_NE(on, nullptr);
    const int64_t start = NowMs();
    ASSERT_TRUE(Player().AuditionNote(*on));
    // A second note while the first sounds is not heard.
    EXPECT_FALSE(Player().AuditionNote(*on));
    RunTo(start + 6000);
    std::vector<SentNote> sent = SentNotes();
    for (SentNote& n : sent) n.micros -= start * 1000;
    EXPECT_EQ(sent, (std::vector<SentNote>{{0, true, 3, 67}, {c.offMs * 1000, false, 3, 67}}));
    EXPECT_TRUE(Player().IsIdle());
    EXPECT_FALSE(Player().m_bAudition);
  }
  // While the song plays, entering a note sounds nothing more.
  m_log.Clear();
  Load(SmfFile({{Tempo(0, k120)}, Notes({60, 62, 64, 65}, kQuarter)}));
  m_doc->m_nPlayTime = kNoTime;
  const int64_t start = NowMs();
  ASSERT_EQ(Play(), 1);
  RunTo(start + 100);
  EXPECT_FALSE(Player().AuditionNote(*FirstNoteOn(*m_doc, 1)));
  RunTo(start + 5000);
  EXPECT_EQ(NoteOnTimes().size(), 4u);
}

TEST_F(Playing, APreviewNoteEndsTheOneBeforeAndTheSameNoteIsNotStruckTwice) {
  Load(SmfFile({{Tempo(0, k120)}}));
  Player().PlayPreviewNote(0, 60, 90, 99, false);
  Player().PlayPreviewNote(0, 60, 90, 99, true);  // already sounding: nothing
  Player().PlayPreviewNote(2, 64, 90, 0, false);
  Player().StopPreviewNote(0, 0);
  Player().StopPreviewNote(0, 0);  // nothing sounds any more
  const std::vector<SentNote> expected = {{0, true, 0, 60}, {0, false, 0, 60}, {0, true, 2, 64}, {0, false, 2, 64}};
  EXPECT_EQ(SentNotes(), expected);
}

TEST(OutputDeviceMask, TheSynthesizerExcludesTheOtherOutputs) {
  // mask stored -> mask used
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 1}, {1, 1}, {5, 1}, {0xFF, 1}, {6, 6}, {4, 4}};
  for (auto [stored, used] : cases) EXPECT_EQ(NormaliseOutputMask(stored), used) << stored;
}

// An output device that refuses everything it is sent.
struct FailingOutput final : IMidiOutput {
  bool Send(uint8_t, uint8_t, uint8_t, uint8_t) override {
    ++calls;
    return false;
  }
  std::string Name() const override { return "failing"; }
  int calls = 0;
};

TEST_F(Playing, AFailingOutputDoesNotStopPlayback) {
  FailingOutput failing;
  m_timing.SetOutputDevice(0, &failing);
  Load(SmfFile({{Tempo(0, k120)}, Notes({60, 62, 64, 65}, kQuarter)}));
  ASSERT_EQ(Play(), 1);
  RunTo(3000);
  EXPECT_EQ(NoteOnTimes(), (std::vector<int64_t>{0, 500, 1000, 1500}));
  EXPECT_GE(failing.calls, 8);
  EXPECT_EQ(m_timing.OutputFailures(), uint64_t(failing.calls));
  EXPECT_TRUE(Player().IsIdle());
  m_timing.SetOutputDevice(0, nullptr);
}

}  // namespace
}  // namespace vuvoze::test
