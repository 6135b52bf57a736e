// The recording engine fed from a script of timed input on the manual clock: where notes
// land, what the count-in and the range drop, how held notes end, step time, thru while
// recording, and input outside recording (thru, the monitor, active sensing).

#include <algorithm>
#include <tuple>

#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "playback/playback_fixture.h"
#include "playback/step_time_window.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t kMeasure = 384;  // 4/4 at 96 ticks a quarter
constexpr uint32_t kSensing = 0xFE;

uint32_t NoteOn(uint8_t channel, uint8_t key, uint8_t velocity = 100) {
  return ShortMessage(0x90 | channel, key, velocity);
}
uint32_t NoteOff(uint8_t channel, uint8_t key) { return ShortMessage(0x80 | channel, key, 0); }

// A recorded note: start, end, key, channel slot.
struct Recorded {
  int32_t start, end;
  int key, channel;
  bool operator==(const Recorded&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Recorded& r) {
  return os << "{" << r.start << "-" << r.end << " key " << r.key << " ch " << r.channel << "}";
}

class Recording : public PlaybackTest {
 protected:
  // A song of 16 measures of 4/4 at 120 with an empty track 1 to record into.
  void SetUp() override {
    Load(SmfFile(
        {{Tempo(0, 500000), {0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}}, Tempo(16 * kMeasure, 500000)}, {}}));
    m_system.Settings().leadInMeasures = 1;
  }
  bool Start(int voice = 0, bool stepTime = false) {
    RecordTarget target;
    target.track = 1;
    target.voice = voice;
    return Recorder().StartRecord(&target, &m_doc->m_Song, 0, 1, false, stepTime);
  }
  // Input at a time of the clock.
  void Input(int64_t ms, uint32_t message) {
    RunTo(ms);
    m_timing.InjectInput(message);
  }
  std::vector<Recorded> Notes() const {
    std::vector<Recorded> notes;
    CMidiTrack* track = m_doc->m_Song.GetTrack(1);
    for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
      CMidiEvent* e = track->EventAt(pos);
      if (e->IsNote() && e->IsNoteOn())
        notes.push_back(
            {e->AbsTime(), e->GetNoteOff() ? e->GetNoteOff()->AbsTime() : -1, e->GetKey(), e->GetChannel()});
    }
    // The order of notes that begin together is not the point.
    std::stable_sort(notes.begin(), notes.end(), [](const Recorded& a, const Recorded& b) {
      return std::tie(a.start, a.key) < std::tie(b.start, b.key);
    });
    return notes;
  }
};

TEST_F(Recording, NotesLandOnTheGridTheCountInIsDroppedAndHeldNotesEndAtTheStop) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(Recorder().m_nTimeOffset, int32_t(kMeasure)) << "one measure counted in before the song";
  Input(1000, NoteOn(0, 50));   // during the count-in
  Input(2010, NoteOn(0, 60));   // the song's tick 1
  Input(2200, NoteOff(0, 50));  // ends a note that was never recorded
  Input(2490, NoteOff(0, 60));  // tick 94
  Input(2760, NoteOn(0, 62));   // tick 145
  Input(3000, NoteOn(0, 64));   // tick 192, held to the end
  Input(3240, NoteOff(0, 62));  // tick 238
  RunTo(4000);                  // tick 384
  Recorder().StopRecord(false);
  const std::vector<Recorded> expected = {{0, 96, 60, 0}, {144, 240, 62, 0}, {192, 384, 64, 0}};
  EXPECT_EQ(Notes(), expected);
  EXPECT_FALSE(Recorder().IsRunning());
  EXPECT_TRUE(Player().IsIdle());
  EXPECT_TRUE(m_doc->IsModified());
  // This library has no MIDI input at all: there is nothing to reopen and nothing to report.
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>());
  // The recording is one undo step.
  ASSERT_TRUE(m_doc->m_Song.m_Undo.UndoGroup(&m_doc->m_Song.m_Redo));
  EXPECT_TRUE(Notes().empty());
}

TEST_F(Recording, ANoteReleasedOnTheTickItBeganLastsTheMinimumLength) {
  const struct {
    int32_t minimum;
    int32_t end;
  } cases[] = {{0, 1}, {24, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minimum);
    SetUp();
    m_system.Settings().leadInMeasures = 0;
    m_system.Settings().minimumNoteTicks = c.minimum;
    int64_t t = NowMs();
    ASSERT_TRUE(Start());
    Input(t + 100, NoteOn(0, 60));
    Input(t + 104, NoteOff(0, 60));  // both snap to tick 24
    Recorder().StopRecord(false);
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].end - Notes()[0].start, c.end);
  }
}

TEST_F(Recording, AKeyStruckAgainOnTheTickOfItsReleaseKeepsBothNotesThroughASave) {
  // The release and the new strike come together, or 10 ms apart: both land on tick 96.
  for (int64_t gap : {0, 10}) {
    SCOPED_TRACE(gap);
    SetUp();
    m_system.Settings().leadInMeasures = 0;
    int64_t t = NowMs();
    ASSERT_TRUE(Start());
    Input(t + 10, NoteOn(0, 60));
    Input(t + 490, NoteOff(0, 60));
    Input(t + 490 + gap, NoteOn(0, 60));
    Input(t + 990, NoteOff(0, 60));
    Recorder().StopRecord(false);
    const std::vector<Recorded> expected = {{0, 96, 60, 0}, {96, 192, 60, 0}};
    EXPECT_EQ(Notes(), expected);
    // The release stands before the new strike, so that the file read back pairs them so.
    std::vector<uint8_t> file;
    ASSERT_TRUE(m_doc->m_Song.WriteMidiData(m_doc->SaveMode(), file));
    Load(file);
    EXPECT_EQ(Notes(), expected) << "read back";
  }
}

TEST_F(Recording, ARecordedNoteOffCarriesTheReleaseVelocityPlayed) {
  m_system.Settings().leadInMeasures = 0;
  int64_t t = NowMs();
  ASSERT_TRUE(Start());
  Input(t + 10, NoteOn(0, 60, 100));
  Input(t + 500, ShortMessage(0x80, 60, 37));
  Input(t + 600, NoteOn(0, 62, 90));
  Input(t + 800, ShortMessage(0x90, 62, 0));  // a note-on of velocity 0: no release velocity given
  Recorder().StopRecord(false);
  CMidiTrack* track = m_doc->m_Song.GetTrack(1);
  std::vector<std::pair<int, int>> releases;
  for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
    const CMidiEvent* e = track->EventAt(pos);
    if (e->IsNote() && e->IsNoteOff()) releases.push_back({e->GetKey(), e->GetVelocity()});
  }
  EXPECT_EQ(releases, (std::vector<std::pair<int, int>>{{60, 37}, {62, 64}}));
}

TEST_F(Recording, StepTimeAdvancesByChordAndClosesHeldKeysAtTheStepPosition) {
  ASSERT_TRUE(Start(0, true));
  Input(100, NoteOn(0, 60));
  Input(200, NoteOn(0, 64));
  Input(300, NoteOff(0, 60));
  Input(400, NoteOff(0, 64));  // the chord is released: one step on
  Input(500, NoteOn(0, 67));
  Input(600, NoteOff(0, 67));
  Input(700, NoteOn(0, 69));  // two keys held when recording stops
  Input(800, NoteOn(0, 72));
  Recorder().StopRecord(false);
  const std::vector<Recorded> expected = {
      {0, 96, 60, 0}, {0, 96, 64, 0}, {96, 192, 67, 0}, {192, 288, 69, 0}, {192, 288, 72, 0}};
  EXPECT_EQ(Notes(), expected);
}

// A keypad window that keeps what it was shown, and a host that makes them.
struct FakeKeypad : IStepTimeWindow {
  bool visible = true, silenced = false;
  std::vector<std::tuple<int, bool, bool>> keys;
  std::vector<std::string> positions;
  int* alive;
  explicit FakeKeypad(int* count) : alive(count) { ++*alive; }
  ~FakeKeypad() override { --*alive; }
  bool IsVisible() const override { return visible; }
  void LightKey(int command, bool ctrl, bool down) override { keys.emplace_back(command, ctrl, down); }
  void ShowPlayPosition(const std::string& position) override { positions.push_back(position); }
  bool IsSilenced() const override { return silenced; }
};
struct FakeKeypadHost : IStepTimeWindowHost {
  bool shown = true;
  int made = 0, alive = 0, silenced = 0;
  std::unique_ptr<IStepTimeWindow> CreateStepTimeWindow() override {
    if (!shown) return nullptr;
    ++made;
    return std::make_unique<FakeKeypad>(&alive);
  }
  void SilenceStepTimeWindow() override {
    ++silenced;
    shown = false;
  }
};

TEST_F(Recording, TheKeypadWindowComesWithStepTimeLightsKeysShowsTheStepAndCanBeSilenced) {
  FakeKeypadHost host;
  m_system.SetStepTimeWindowHost(&host);
  Recorder().SetStepTimeRecord(true);
  Recorder().SetStepTimeRecord(true);  // unchanged: no second window
  EXPECT_EQ(host.made, 1);
  auto* keypad = static_cast<FakeKeypad*>(Recorder().StepTimeWindow());
  ASSERT_NE(keypad, nullptr);

  // Keys of step-time commands light; anything else, or a hidden window, gets nothing.
  Recorder().ForwardStepKey(318, false, true);
  Recorder().ForwardStepKey(326, true, false);
  Recorder().ForwardStepKey(309, false, true);
  Recorder().ForwardStepKey(328, false, true);
  keypad->visible = false;
  Recorder().ForwardStepKey(319, false, true);
  keypad->visible = true;
  const std::vector<std::tuple<int, bool, bool>> lit = {{318, false, true}, {326, true, false}};
  EXPECT_EQ(keypad->keys, lit);

  // The step position as it moves: the start, then one step on when the chord is released.
  ASSERT_TRUE(Start(0, true));
  Input(100, NoteOn(0, 60));
  Input(200, NoteOn(0, 64));
  Input(300, NoteOff(0, 60));
  Input(400, NoteOff(0, 64));
  Recorder().SetStepPosition(2 * 96);
  Recorder().StopRecord(false);
  ASSERT_GE(keypad->positions.size(), 3u);
  EXPECT_EQ(keypad->positions.front(), "1:1:000");
  EXPECT_NE(std::find(keypad->positions.begin(), keypad->positions.end(), "1:2:000"), keypad->positions.end());
  EXPECT_EQ(keypad->positions.back(), "1:3:000");

  // Closing without the box ticked keeps the window for next time; ticked, it is silenced.
  Recorder().SetStepTimeRecord(false);
  EXPECT_EQ(host.alive, 0);
  EXPECT_EQ(host.silenced, 0);
  Recorder().SetStepTimeRecord(true);
  ASSERT_NE(Recorder().StepTimeWindow(), nullptr);
  static_cast<FakeKeypad*>(Recorder().StepTimeWindow())->silenced = true;
  Recorder().SetStepTimeRecord(false);
  EXPECT_EQ(host.silenced, 1);
  Recorder().SetStepTimeRecord(true);
  EXPECT_EQ(Recorder().StepTimeWindow(), nullptr);
  EXPECT_TRUE(Recorder().m_bStepTime) << "step time records without its window";
  Recorder().ForwardStepKey(318, false, true);
  EXPECT_EQ(host.made, 2);
  m_system.SetStepTimeWindowHost(nullptr);
}

TEST_F(Recording, ThruEchoesOnTheRecordedVoicesChannelAndActiveSensingIsDropped) {
  m_system.Settings().thru = true;
  ASSERT_TRUE(Start(4));  // the voice on channel 5
  Input(2100, NoteOn(0, 60));
  Input(2150, kSensing);
  Input(2300, NoteOff(0, 60));
  RunTo(2400);
  Recorder().StopRecord(false);
  std::vector<SentNote> echoed;
  for (const SentNote& n : SentNotes())
    if (n.key == 60) echoed.push_back(n);
  // Received on channel 1, echoed and recorded on channel 5.
  const std::vector<SentNote> expected = {{2100'000, true, 4, 60}, {2300'000, false, 4, 60}};
  EXPECT_EQ(echoed, expected);
  EXPECT_EQ(Notes(), (std::vector<Recorded>{{24, 48, 60, 4}}));
  for (const LoggedMessage& m : m_log.Messages()) EXPECT_NE(m.status, kSensing);
}

TEST_F(Recording, MidiStopFromTheInputAndTheRangeEndEndTheRecording) {
  m_system.Settings().leadInMeasures = 0;
  ASSERT_TRUE(Start());
  Input(100, NoteOn(0, 60));
  Input(300, 0xFC);
  EXPECT_FALSE(Recorder().IsRunning());
  EXPECT_TRUE(Player().IsIdle());
  EXPECT_EQ(Notes(), (std::vector<Recorded>{{24, 48, 60, 0}}));

  // With a play range, input after its end is not taken and the recording ends there.
  m_doc->m_nPlayTime = kNoTime;
  m_doc->m_nSelStart = kMeasure;
  m_doc->m_nSelEnd = 2 * kMeasure;
  int64_t t = NowMs();
  ASSERT_TRUE(Start());
  Input(t + 500, NoteOn(0, 62));   // tick 480
  Input(t + 2100, NoteOn(0, 64));  // past the end (tick 768)
  RunTo(t + 2500);
  EXPECT_FALSE(Recorder().IsRunning());
  std::vector<Recorded> notes = Notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1], (Recorded{480, 768, 62, 0}));
}

TEST_F(Recording, OutsideRecordingInputGoesThroughThruAndTheMonitorButNotActiveSensing) {
  CMidiInputs& inputs = m_system.Inputs();
  inputs.SetMonitorOpen(true);
  inputs.SetMidiThru(true);
  m_timing.InjectInput(NoteOn(0, 60));
  m_timing.InjectInput(kSensing);
  inputs.SetMidiThru(false);
  m_timing.InjectInput(NoteOff(0, 60));
  // Thru sends the note out at once; the monitor sees both messages; neither sees sensing.
  EXPECT_EQ(SentNotes(), (std::vector<SentNote>{{0, true, 0, 60}}));
  std::vector<uint32_t> seen;
  MonitorInput input;
  while (inputs.TakeMonitorInput(input)) seen.push_back(input.message);
  EXPECT_EQ(seen, (std::vector<uint32_t>{NoteOn(0, 60), NoteOff(0, 60)}));
  inputs.SetMonitorOpen(false);
  m_timing.InjectInput(NoteOn(0, 61));
  EXPECT_FALSE(inputs.TakeMonitorInput(input));
}

}  // namespace
}  // namespace vuvoze::test
