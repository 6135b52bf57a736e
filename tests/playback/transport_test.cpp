// The transport of a sequence on the manual clock: play, pause, resume and stop as the
// transport bar's Play and Stop do them, the space bar, jumping back to the beginning, the
// shuttle, the realtime options, record mode refused when no view is chosen, the virtual drum
// kit's record mode and the program asked for before step-time recording.

#include <algorithm>
#include <tuple>
#include "midi/fake_sequencer_ui.h"

#include "midi/channel_events.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "midi/sequencer_hooks.h"
#include "platform/core/resources.h"
#include "playback/drum_kit.h"
#include "playback/playback_fixture.h"
#include "playback/sequence_transport.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t kQuarter = 96;
constexpr uint32_t k120 = 500000;

// What the sequence tells its neighbours: transport notifications and messages to the library.
class RecordingHooks : public ISequencerHooks {
 public:
  void NotifyTransport(CMidDoc&, int code, uint32_t) override { notifications.push_back(code); }
  void MidiMessage(CMidDoc&, uint32_t message, uint32_t) override { messages.push_back(message); }
  std::vector<int> notifications;
  std::vector<uint32_t> messages;
};

// A view that keeps the play positions the document shows.
class PositionView : public IDocumentObserver {
 public:
  void OnUpdate(IDocumentObserver*, long hint, void* object) override {
    if (hint == kHintPlayPosition && object) positions.push_back(static_cast<CMidUpdateHint*>(object)->m_nData);
  }
  std::vector<int32_t> positions;
};

class Transport : public PlaybackTest {
 protected:
  Transport() { m_previous = SetSequencerHooks(&m_hooks); }
  ~Transport() override {
    if (m_doc) m_doc->RemoveView(&m_view);
    SetSequencerHooks(m_previous);
  }
  // Eight quarters at 120 (a note every 500 ms), a view watching the document.
  CSequenceTransport LoadEightQuarters() {
    Load(SmfFile({{Tempo(0, k120)}, Notes({60, 62, 64, 65, 67, 69, 71, 72}, kQuarter)}));
    m_doc->AddView(&m_view);
    return CSequenceTransport(*m_pSeq);
  }
  // The note-ons from ms on, relative to ms.
  std::vector<int64_t> OnsetsFrom(int64_t ms) const {
    std::vector<int64_t> out;
    for (int64_t t : NoteOnTimes())
      if (t >= ms) out.push_back(t - ms);
    return out;
  }

  RecordingHooks m_hooks;
  ISequencerHooks* m_previous = nullptr;
  PositionView m_view;
};

TEST_F(Transport, PlayPausesResumesAndStopsWithTheTimesOfTheSong) {
  CSequenceTransport transport = LoadEightQuarters();
  EXPECT_TRUE(transport.CanPlay());
  int64_t start = NowMs();
  transport.TogglePlay(false);
  ASSERT_TRUE(Player().IsPlaying());
  RunTo(start + 750);
  EXPECT_EQ(OnsetsFrom(start), (std::vector<int64_t>{0, 500}));

  // Play again pauses, halfway through the second quarter: nothing sounds until it resumes.
  transport.TogglePlay(false);
  EXPECT_TRUE(Player().IsPaused());
  EXPECT_EQ(m_doc->m_nPlayTime, int32_t(kQuarter + kQuarter / 2));
  EXPECT_TRUE(SoundingAt(INT64_MAX).empty());
  EXPECT_TRUE(transport.IsEngineIdle());
  EXPECT_TRUE(transport.IsEngineBusy());
  RunTo(start + 2000);
  EXPECT_EQ(OnsetsFrom(start).size(), 2u);

  // Resumed at 2000 ms the third quarter comes a quarter's half later.
  transport.TogglePlay(false);
  EXPECT_TRUE(Player().IsPlaying());
  RunTo(start + 2800);
  EXPECT_EQ(OnsetsFrom(start + 2000), (std::vector<int64_t>{250, 750}));

  // Stop: idle, no position, nothing left sounding, and the transport was told.
  m_hooks.notifications.clear();
  m_view.positions.clear();
  transport.Stop();
  EXPECT_TRUE(Player().IsIdle());
  EXPECT_EQ(m_doc->m_nPlayTime, kNoTime);
  EXPECT_TRUE(SoundingAt(INT64_MAX).empty());
  EXPECT_FALSE(m_hooks.notifications.empty());
  EXPECT_EQ(m_hooks.notifications.back(), kNotifyState);
  ASSERT_FALSE(m_view.positions.empty());
  EXPECT_EQ(m_view.positions.back(), kNoTime);
  RunTo(start + 6000);
  EXPECT_EQ(OnsetsFrom(start + 2800).size(), 0u);
}

TEST_F(Transport, JumpingToTheBeginningLeavesThePlayerReadyAtTheStart) {
  CSequenceTransport transport = LoadEightQuarters();
  int64_t start = NowMs();
  transport.TogglePlay(false);
  RunTo(start + 1250);
  ASSERT_EQ(OnsetsFrom(start).size(), 3u);

  transport.Rewind();
  // Ready at the start, silent, the document's play position cleared.
  EXPECT_TRUE(Player().IsPaused());
  EXPECT_EQ(m_doc->m_nPlayTime, kNoTime);
  EXPECT_TRUE(SoundingAt(INT64_MAX).empty());
  RunTo(start + 3000);
  EXPECT_EQ(OnsetsFrom(start + 1250).size(), 0u);

  // Play goes on from the first note.
  transport.TogglePlay(false);
  RunTo(start + 4100);
  EXPECT_EQ(OnsetsFrom(start + 3000), (std::vector<int64_t>{0, 500, 1000}));
  for (const SentNote& n : SentNotes())
    if (n.on && n.micros >= (start + 3000) * 1000) {
      EXPECT_EQ(n.key, 60);
      break;
    }
}

TEST_F(Transport, TheSpaceBarPausesThenStopsAndOnlyPreparesWhenIdle) {
  CSequenceTransport transport = LoadEightQuarters();
  // From idle it only makes ready at the start: nothing sounds.
  transport.PlayOrPause();
  EXPECT_TRUE(Player().IsPaused());
  RunTo(NowMs() + 1000);
  EXPECT_TRUE(NoteOnTimes().empty());
  // Ready (paused): the space bar stops, and the channel states at 0 are sent again.
  transport.PlayOrPause();
  EXPECT_TRUE(Player().IsIdle());

  int64_t start = NowMs();
  transport.TogglePlay(false);
  RunTo(start + 600);
  transport.PlayOrPause();
  EXPECT_TRUE(Player().IsPaused());
  transport.PlayOrPause();
  EXPECT_TRUE(Player().IsIdle());
  EXPECT_EQ(m_doc->m_nPlayTime, kNoTime);
}

TEST_F(Transport, TheShuttleMakesReadyAndSwitchingItOffStopsAPausedPlayer) {
  CSequenceTransport transport = LoadEightQuarters();
  transport.ToggleShuttle();
  EXPECT_TRUE(m_doc->m_bShuttle);
  EXPECT_TRUE(Player().IsPaused());
  transport.ToggleShuttle();
  EXPECT_FALSE(m_doc->m_bShuttle);
  EXPECT_TRUE(Player().IsIdle());
  // Switched off while playing, the shuttle leaves playback alone.
  transport.ToggleShuttle();
  transport.TogglePlay(false);
  ASSERT_TRUE(Player().IsPlaying());
  transport.ToggleShuttle();
  EXPECT_TRUE(Player().IsPlaying());
}

TEST_F(Transport, RealtimeOptionsAreEnabledByModeAndState) {
  CSequenceTransport transport = LoadEightQuarters();
  struct Case {
    uint32_t id;
    bool idle;       // enabled with nothing playing, record mode off
    bool playing;    // enabled while playing, record mode off
    bool recordArm;  // enabled in record mode, nothing running
  };
  const Case cases[] = {
      {ID_REALTIME_LOOP, true, true, false},
      {ID_REALTIME_SOLO, true, false, false},
      {ID_REALTIME_EXTERNAL_TIMER, false, false, true},
      {ID_REALTIME_METRONOME, false, false, true},
      {ID_REALTIME_SYNCHRO_START, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Player().m_bExternalTimer = false;
    m_doc->m_bRecordMode = false;
    EXPECT_EQ(transport.IsOptionEnabled(c.id), c.idle);
    transport.TogglePlay(false);
    EXPECT_EQ(transport.IsOptionEnabled(c.id), c.playing);
    transport.Stop();
    m_doc->m_bRecordMode = true;
    EXPECT_EQ(transport.IsOptionEnabled(c.id), c.recordArm);
    // A toggle flips the check mark only where the option is enabled.
    bool before = transport.IsOptionChecked(c.id);
    EXPECT_EQ(transport.ToggleOption(c.id), c.recordArm);
    EXPECT_EQ(transport.IsOptionChecked(c.id), c.recordArm ? !before : before);
  }
  m_doc->m_bRecordMode = false;
  EXPECT_FALSE(transport.IsOptionEnabled(0));

  // Synchro start forgoes the count-in; an external timer disables it.
  m_doc->m_bRecordMode = true;
  Recorder().m_bSynchroStart = false;
  m_system.Settings().leadInMeasures = 2;
  ASSERT_TRUE(transport.ToggleOption(ID_REALTIME_SYNCHRO_START));
  EXPECT_EQ(m_system.Settings().leadInMeasures, 0);
  Player().m_bExternalTimer = true;
  EXPECT_FALSE(transport.IsOptionEnabled(ID_REALTIME_SYNCHRO_START));
  m_doc->m_bRecordMode = false;
}

// The realtime commands sent to a view: each enabled by the engines' state alone (record mode
// does not matter to them), and the option forms switching the very option of their menu
// command.
TEST_F(Transport, ViewRealtimeCommandsAreEnabledByTheEnginesState) {
  CSequenceTransport transport = LoadEightQuarters();
  struct Case {
    uint32_t id;
    bool idle, playing, paused;
  };
  const Case cases[] = {
      {ID_VIEW_START_PLAY, true, false, false},     {ID_VIEW_RESUME_PLAY, false, false, true},
      {ID_VIEW_PAUSE_PLAY, true, true, false},      {ID_VIEW_STOP_PLAY, false, true, true},
      {ID_VIEW_LOOP, true, true, true},             {ID_VIEW_SOLO, true, false, false},
      {ID_VIEW_EXTERNAL_TIMER, true, false, false}, {ID_VIEW_SYNCHRO_START, true, false, false},
      {ID_VIEW_METRONOME, true, false, false},      {ID_VIEW_STOP_RECORD, false, false, false},
      {ID_VIEW_PAUSE_RECORD, true, true, true},     {ID_VIEW_RESUME_RECORD, false, false, false},
      {ID_VIEW_START_RECORD, false, false, false},  // nothing to record into yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(CSequenceTransport::IsViewCommand(c.id));
    EXPECT_EQ(transport.IsViewCommandEnabled(c.id), c.idle);
    transport.TogglePlay(false);
    EXPECT_EQ(transport.IsViewCommandEnabled(c.id), c.playing);
    transport.TogglePlay(false);
    ASSERT_TRUE(Player().IsPaused());
    EXPECT_EQ(transport.IsViewCommandEnabled(c.id), c.paused);
    transport.Stop();
  }
  for (uint32_t id : {22429u, 22430u, 22432u, 22433u, 22435u, 22439u}) {
    EXPECT_FALSE(CSequenceTransport::IsViewCommand(id)) << id;
    EXPECT_FALSE(transport.RunViewCommand(id, nullptr)) << id;
  }

  struct Pair {
    uint32_t view, menu;
  };
  const Pair pairs[] = {{ID_VIEW_LOOP, ID_REALTIME_LOOP},
                        {ID_VIEW_SOLO, ID_REALTIME_SOLO},
                        {ID_VIEW_EXTERNAL_TIMER, ID_REALTIME_EXTERNAL_TIMER},
                        {ID_VIEW_SYNCHRO_START, ID_REALTIME_SYNCHRO_START},
                        {ID_VIEW_METRONOME, ID_REALTIME_METRONOME}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.view);
    const bool before = transport.IsOptionChecked(p.menu);
    ASSERT_TRUE(transport.RunViewCommand(p.view, nullptr));
    EXPECT_EQ(transport.IsOptionChecked(p.menu), !before);
    EXPECT_EQ(transport.IsOptionChecked(p.view), !before);
    ASSERT_TRUE(transport.RunViewCommand(p.view, nullptr));
    EXPECT_EQ(transport.IsOptionChecked(p.menu), before);
  }
  // Synchro start needs the internal timer in either form.
  Player().m_bExternalTimer = true;
  EXPECT_FALSE(transport.IsViewCommandEnabled(ID_VIEW_SYNCHRO_START));
  Player().m_bExternalTimer = false;
}

// Start, pause, resume and stop sent to a view play the song as the transport bar does; a
// pause from idle only makes the player ready where the song stands.
TEST_F(Transport, ViewPlayCommandsStartPauseResumeAndStop) {
  CSequenceTransport transport = LoadEightQuarters();
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_PAUSE_PLAY, nullptr));
  EXPECT_TRUE(Player().IsPaused());
  RunTo(NowMs() + 700);
  EXPECT_TRUE(NoteOnTimes().empty()) << "made ready, not playing";
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_STOP_PLAY, nullptr));
  EXPECT_TRUE(Player().IsIdle());

  const int64_t start = NowMs();
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_START_PLAY, nullptr));
  EXPECT_FALSE(transport.RunViewCommand(ID_VIEW_START_PLAY, nullptr)) << "not while playing";
  RunTo(start + 750);
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_PAUSE_PLAY, nullptr));
  EXPECT_TRUE(Player().IsPaused());
  RunTo(start + 2000);
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_RESUME_PLAY, nullptr));
  RunTo(start + 2300);
  // Two notes before the pause, the third on resuming at the half quarter it paused in.
  EXPECT_EQ(OnsetsFrom(start), (std::vector<int64_t>{0, 500, 2250}));
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_STOP_PLAY, nullptr));
  EXPECT_TRUE(Player().IsIdle());
  EXPECT_EQ(m_doc->m_nPlayTime, kNoTime);
}

TEST_F(Transport, LoopPlaysTheSongAgainUntilStopped) {
  CSequenceTransport transport = LoadEightQuarters();
  ASSERT_TRUE(transport.ToggleOption(ID_REALTIME_LOOP));
  int64_t start = NowMs();
  transport.TogglePlay(false);
  RunTo(start + 9000);
  // Eight notes a round, rounds of four seconds.
  std::vector<int64_t> onsets = OnsetsFrom(start);
  ASSERT_GE(onsets.size(), 17u);
  EXPECT_EQ(onsets[8], 4000);
  EXPECT_EQ(onsets[16], 8000);
  transport.Stop();
  EXPECT_TRUE(Player().IsIdle());
  EXPECT_TRUE(SoundingAt(INT64_MAX).empty());
}

TEST_F(Transport, RecordModeIsLeftOffWhenNoViewIsChosen) {
  CSequenceTransport transport = LoadEightQuarters();
  m_doc->m_DrumKeyMap.Arm(true, 1);
  // No user interface answers the New View dialog: the choice is cancelled.
  transport.ToggleRecord(kCurrentTrack);
  EXPECT_FALSE(m_doc->m_bRecordMode);
  EXPECT_FALSE(m_doc->m_DrumKeyMap.IsArmed());
  EXPECT_TRUE(Player().IsIdle());
}

// A song of two quarters on track 1 and an empty track 2, whose piano roll is the active view;
// a keyboard stands in for the machine's MIDI input.
class RecordInto : public Transport {
 protected:
  RecordInto() : m_record(*LoadWithEmptyTrack(), kViewPianoRoll) {
    m_record.track = 2;
    m_ui.activeView = &m_record;
    m_timing.SetStandInInputs({"Test keyboard"});
  }
  CMidDoc* LoadWithEmptyTrack() {
    Load(SmfFile({{Tempo(0, k120)}, Notes({60, 62}, kQuarter), {}}));
    return m_doc.get();
  }
  // The program changes of a track as (slot, time, program).
  static std::vector<std::tuple<int, int32_t, int>> Programs(const CMidiTrack& track) {
    std::vector<std::tuple<int, int32_t, int>> out;
    for (uint16_t pos = track.m_Events.GetHeadPosition(); pos; pos = track.m_Events.NextPosition(pos)) {
      const CMidiEvent* e = track.EventAt(pos);
      if ((e->m_bStatus & 0xF0) == 0xC0)
        out.emplace_back(e->GetChannel(), e->AbsTime(), static_cast<const CMidiChannelEvent*>(e)->m_nData1);
    }
    return out;
  }
  FakeSequencerUi m_ui;
  FakeView m_record;
};

TEST_F(RecordInto, TheVirtualDrumKitRecordsOnChannelTenUntilPressedAgain) {
  CSequenceTransport transport(*m_pSeq);
  Player().m_bExternalTimer = true;
  transport.ToggleVirtualDrumKit();
  EXPECT_TRUE(m_doc->m_DrumKeyMap.IsArmed());
  EXPECT_TRUE(m_doc->m_bRecordMode);
  EXPECT_FALSE(Player().m_bExternalTimer);
  EXPECT_EQ(m_record.slot, 10);
  EXPECT_EQ(Recorder().m_Target.track, 2);
  EXPECT_EQ(Recorder().m_Target.voice, 9);
  // The console opens for the kit without becoming the document's wish.
  ASSERT_FALSE(m_ui.consoleCalls.empty());
  EXPECT_EQ(m_ui.consoleCalls.back(), (std::pair<int, bool>{0, true}));
  EXPECT_FALSE(m_doc->m_bConsoleShown);

  transport.ToggleVirtualDrumKit();
  EXPECT_FALSE(m_doc->m_DrumKeyMap.IsArmed());
  EXPECT_FALSE(m_doc->m_bRecordMode);
}

// The kit's keys while it is armed: struck during a recording they become channel-10 notes of
// the recorded track, whatever channel the metronome clicks on; outside a recording they only
// sound; a finished recording puts the kit away.
TEST_F(RecordInto, KitKeysStruckDuringARecordingAreRecordedOnChannelTen) {
  CSequenceTransport transport(*m_pSeq);
  m_system.Settings().leadInMeasures = 0;
  m_doc->m_DrumKeyMap.SetDefaults();  // C: snare (38), X: bass drum (36)
  m_timing.MidiMessage(Code(kCodeMetronomeChannel) | 3u << 8, 0);
  EXPECT_FALSE(DrumKitKey(*m_pSeq, true, 'C', false, false, false)) << "a kit not armed takes no key";

  transport.ToggleVirtualDrumKit();
  ASSERT_TRUE(m_doc->m_DrumKeyMap.IsArmed());
  // Armed but not recording yet: the key sounds on channel 10 and is not recorded.
  EXPECT_TRUE(DrumKitKey(*m_pSeq, true, 'C', false, false, false));
  EXPECT_TRUE(DrumKitKey(*m_pSeq, false, 'C', false, false, false));
  EXPECT_TRUE(DrumKitKey(*m_pSeq, true, 'Q', false, false, false)) << "an unmapped key is taken too";
  const std::vector<SentNote> sounded = SentNotes();
  ASSERT_EQ(sounded.size(), 2u);
  EXPECT_TRUE(sounded[0].on);
  EXPECT_EQ(sounded[0].channel, 9);
  EXPECT_EQ(sounded[0].key, 38);
  EXPECT_FALSE(sounded[1].on);

  const int64_t start = NowMs();
  transport.PlayFromView(&m_record, false);
  ASSERT_TRUE(m_pSeq->IsRecording());
  RunTo(start + 500);  // tick 96
  DrumKitKey(*m_pSeq, true, 'x', false, false, false);
  RunTo(start + 700);
  DrumKitKey(*m_pSeq, true, 'x', false, false, true);  // held: no second note
  RunTo(start + 750);  // tick 144
  DrumKitKey(*m_pSeq, false, 'x', false, false, false);
  RunTo(start + 1000);  // tick 192
  DrumKitKey(*m_pSeq, true, 'C', false, false, false);
  RunTo(start + 1250);  // tick 240
  DrumKitKey(*m_pSeq, false, 'C', false, false, false);
  RunTo(start + 1500);
  transport.Stop();

  CMidiTrack* track = m_doc->m_Song.GetTrack(2);
  ASSERT_NE(track, nullptr);
  std::vector<std::tuple<int32_t, int32_t, int, int>> notes;  // start, end, key, channel
  for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
    const CMidiEvent* e = track->EventAt(pos);
    if (e->IsNote() && e->IsNoteOn())
      notes.emplace_back(e->AbsTime(), e->GetNoteOff() ? e->GetNoteOff()->AbsTime() : -1, e->GetKey(),
                         e->GetChannel());
  }
  EXPECT_EQ(notes, (std::vector<std::tuple<int32_t, int32_t, int, int>>{{96, 144, 36, 9}, {192, 240, 38, 9}}));
  EXPECT_FALSE(m_doc->m_DrumKeyMap.IsArmed()) << "the recording's end disarms the kit";
  EXPECT_FALSE(DrumKitKey(*m_pSeq, true, 'C', false, false, false));
}

// A machine without MIDI input (no device selected): the armed kit is the input, so the
// console's Play records its keys instead of refusing to start or playing back.
TEST_F(RecordInto, TheArmedKitRecordsWithoutAnyInputDevice) {
  CSequenceTransport transport(*m_pSeq);
  m_system.Settings().leadInMeasures = 0;
  m_doc->m_DrumKeyMap.SetDefaults();  // C: snare (38)
  Recorder().m_dwInputDevs = 0;
  EXPECT_FALSE(transport.CanRecord()) << "nothing to record from yet";
  EXPECT_TRUE(transport.CanArmDrumKit());

  transport.ToggleVirtualDrumKit();
  ASSERT_TRUE(m_doc->m_DrumKeyMap.IsArmed());
  ASSERT_TRUE(m_doc->m_bRecordMode);
  EXPECT_TRUE(transport.CanRecord());
  EXPECT_TRUE(transport.IsEngineIdle());
  const int64_t start = NowMs();
  transport.TogglePlay(false);
  ASSERT_TRUE(m_pSeq->IsRecording());
  EXPECT_FALSE(Player().IsPlaying() && !m_pSeq->IsRecording());
  RunTo(start + 500);  // tick 96
  DrumKitKey(*m_pSeq, true, 'C', false, false, false);
  RunTo(start + 750);
  DrumKitKey(*m_pSeq, false, 'C', false, false, false);
  RunTo(start + 1000);
  transport.Stop();

  CMidiTrack* track = m_doc->m_Song.GetTrack(2);
  ASSERT_NE(track, nullptr);
  std::vector<std::tuple<int32_t, int, int>> notes;  // start, key, channel
  for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
    const CMidiEvent* e = track->EventAt(pos);
    if (e->IsNote() && e->IsNoteOn()) notes.emplace_back(e->AbsTime(), e->GetKey(), e->GetChannel());
  }
  EXPECT_EQ(notes, (std::vector<std::tuple<int32_t, int, int>>{{96, 38, 9}}));
  // The kit put away, there is nothing to record from again.
  EXPECT_FALSE(m_doc->m_DrumKeyMap.IsArmed());
  EXPECT_FALSE(transport.CanRecord());
}

TEST_F(RecordInto, StepTimeRecordingBeginsWithTheProgramChosenForItsSlot) {
  CSequenceTransport transport(*m_pSeq);
  // Real-time recording asks for no program.
  transport.ToggleRecord(kCurrentTrack);
  ASSERT_TRUE(m_doc->m_bRecordMode);
  EXPECT_TRUE(m_ui.offeredPrograms.empty());
  transport.ToggleRecord(kCurrentTrack);
  ASSERT_FALSE(m_doc->m_bRecordMode);

  // In step time the dialog offers the track's record slot at 0; cancelled, nothing changes.
  Recorder().SetStepTimeRecord(true);
  transport.ToggleRecord(kCurrentTrack);
  ASSERT_TRUE(m_doc->m_bRecordMode);
  ASSERT_EQ(m_ui.offeredPrograms.size(), 1u);
  const ProgramChangeValues offered = m_ui.offeredPrograms[0];
  EXPECT_EQ(offered.nTrack, 2);
  EXPECT_EQ(offered.nSlot, m_record.slot);
  EXPECT_EQ(offered.nTime, 0);
  EXPECT_EQ(offered.nProgram, 0);
  CMidiTrack* track = m_doc->m_Song.GetTrack(2);
  ASSERT_NE(track, nullptr);
  const int index = offered.nSlot - 1;
  EXPECT_TRUE(Programs(*track).empty());
  transport.ToggleRecord(kCurrentTrack);

  // Chosen: the program stands at 0 in the track, sounds on the slot's channel at once and is
  // the channel's state.
  ProgramChangeValues chosen = offered;
  chosen.nProgram = 33;
  m_ui.programAnswer = std::make_unique<ProgramChangeValues>(chosen);
  m_hooks.messages.clear();
  Recorder().SetStepTimeRecord(true);
  transport.ToggleRecord(kCurrentTrack);
  EXPECT_EQ(Programs(*track), (std::vector<std::tuple<int, int32_t, int>>{{index, 0, 33}}));
  const uint16_t key = track->m_aSlotKey[index];
  const uint32_t programChange = uint32_t(key >> 4 & 0xFF) << 24 | 33u << 8 | 0xC0u | (key & 0x0Fu);
  EXPECT_NE(std::find(m_hooks.messages.begin(), m_hooks.messages.end(), programChange), m_hooks.messages.end());
  ASSERT_LT(key, kChannelStateCount);
  EXPECT_EQ(m_doc->m_ChannelStates[key].nProgram, 33);
}

TEST_F(Transport, AfterTheSongStartWasPreparedPlayGoesOnToTheEnd) {
  // Four measures without a tempo event, prepared as opening a file does.
  std::vector<uint8_t> keys;
  for (int i = 0; i < 16; ++i) keys.push_back(uint8_t(60 + i));
  Load(SmfFile({Notes(keys, kQuarter)}));
  CSequenceTransport transport(*m_pSeq);
  transport.PrepareSongStart();
  int64_t start = NowMs();
  transport.TogglePlay(false);
  RunTo(start + 9000);
  std::vector<int64_t> onsets = OnsetsFrom(start);
  ASSERT_EQ(onsets.size(), 16u);
  EXPECT_EQ(onsets.back(), 7500);
  EXPECT_TRUE(Player().IsIdle());
}

TEST_F(Transport, PreparingTheSongStartLeavesTheEnginesIdleAndThePositionAlone) {
  CSequenceTransport transport = LoadEightQuarters();
  m_doc->m_nPlayTime = 3 * kQuarter;
  transport.PrepareSongStart();
  EXPECT_TRUE(Player().IsIdle());
  EXPECT_EQ(m_doc->m_nPlayTime, int32_t(3 * kQuarter));
  EXPECT_TRUE(NoteOnTimes().empty());
}

TEST_F(Transport, MetronomeSettingsReachTheClicksOfTheNextRecording) {
  CSequenceTransport transport = LoadEightQuarters();
  MetronomeChoice shown = transport.GetMetronome();
  // The program's defaults: a closed hi-hat on channel 10, port 0.
  EXPECT_EQ(shown.channelIndex, 9);
  EXPECT_EQ(MetronomeKey(shown.primaryPitchIndex), 42);
  EXPECT_EQ(shown.primaryVolume, 120);
  EXPECT_EQ(shown.secondaryVolume, 90);

  MetronomeChoice chosen = shown;
  chosen.channelIndex = 3;
  chosen.primaryPitchIndex = MetronomePitchIndex(76);
  chosen.secondaryPitchIndex = MetronomePitchIndex(77);
  chosen.leadIn = 1;
  chosen.metronomeOn = true;
  chosen.primaryOn = true;
  chosen.secondaryOn = false;
  transport.ApplyMetronome(chosen);
  EXPECT_TRUE(Player().IsIdle());
  EXPECT_EQ(transport.GetMetronome().channelIndex, 3);

  // A recording start: one measure counted in on every beat, then the first beats only.
  ASSERT_EQ(Player().Start(&m_doc->m_Song, 0, 1, false, true), 1);
  int64_t start = NowMs();
  RunTo(start + 4500);
  Player().Stop(true);
  std::vector<std::pair<int64_t, int>> clicks;
  for (const SentNote& n : SentNotes()) {
    EXPECT_NE(n.channel, 9) << "a click on the old channel";
    if (n.on && n.channel == 3) clicks.emplace_back(n.micros / 1000 - start, n.key);
  }
  EXPECT_EQ(clicks,
            (std::vector<std::pair<int64_t, int>>{{0, 76}, {500, 77}, {1000, 77}, {1500, 77}, {2000, 76}, {4000, 76}}));
}

TEST_F(Transport, ARecordingClicksWithTheProgramsMetronomeBeforeAnySettingChanged) {
  LoadEightQuarters();
  m_system.Settings().leadInMeasures = 1;
  ASSERT_EQ(Player().Start(&m_doc->m_Song, 0, 1, false, true), 1);
  int64_t start = NowMs();
  RunTo(start + 1900);
  Player().Stop(true);
  std::vector<int> keys;
  for (const SentNote& n : SentNotes())
    if (n.on && n.channel == 9) keys.push_back(n.key);
  // The count-in's four beats on the key the settings name, not one of the library's own.
  EXPECT_EQ(keys, (std::vector<int>{42, 42, 42, 42}));
}

TEST_F(Transport, MetronomeChoicesThatExcludeEachOther) {
  struct Case {
    const char* what;
    bool synchroOn;
    int leadIn;
    bool stepOn;
    bool synchroAfter;
    bool stepAfter;
  };
  const Case cases[] = {
      {"synchro start with no lead-in", true, 0, false, true, false},
      {"a lead-in cancels the synchro start", true, 2, false, false, false},
      {"step time taken from the dialog", false, 1, true, false, true},
  };
  CSequenceTransport transport = LoadEightQuarters();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MetronomeChoice chosen = transport.GetMetronome();
    chosen.synchroOn = c.synchroOn;
    chosen.leadIn = c.leadIn;
    chosen.stepOn = c.stepOn;
    transport.ApplyMetronome(chosen);
    EXPECT_EQ(Recorder().m_bSynchroStart, c.synchroAfter);
    EXPECT_EQ(Recorder().m_bStepTime, c.stepAfter);
    EXPECT_EQ(m_system.Settings().leadInMeasures, c.leadIn);
  }
}

// Recording sent to a view: it can start once record mode has a track to route input to, and
// pauses, resumes and stops as the Realtime menu's Play and Stop do.
TEST_F(RecordInto, ViewRecordCommandsStartPauseResumeAndStopARecording) {
  CSequenceTransport transport(*m_pSeq);
  m_system.Settings().leadInMeasures = 0;
  EXPECT_FALSE(transport.IsViewCommandEnabled(ID_VIEW_START_RECORD)) << "no track to record into";
  transport.ToggleRecord(kCurrentTrack);
  ASSERT_TRUE(m_doc->m_bRecordMode);
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_START_RECORD, &m_record));
  EXPECT_TRUE(Recorder().IsRunning());
  EXPECT_EQ(Recorder().m_Target.track, 2);
  for (uint32_t id : {ID_VIEW_START_PLAY, ID_VIEW_STOP_PLAY, ID_VIEW_START_RECORD, ID_VIEW_RESUME_RECORD, ID_VIEW_SOLO})
    EXPECT_FALSE(transport.IsViewCommandEnabled(id)) << id << " while recording";

  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_PAUSE_RECORD, &m_record));
  EXPECT_TRUE(Recorder().m_bPaused);
  EXPECT_FALSE(transport.IsViewCommandEnabled(ID_VIEW_PAUSE_RECORD));
  EXPECT_FALSE(transport.IsViewCommandEnabled(ID_VIEW_START_RECORD)) << "a paused recording still holds";
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_RESUME_RECORD, &m_record));
  EXPECT_TRUE(Recorder().IsRunning());

  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_STOP_RECORD, &m_record));
  EXPECT_FALSE(Recorder().IsRunning());
  EXPECT_FALSE(Recorder().m_bPaused);
  EXPECT_TRUE(Player().IsIdle());

  // Stopped while paused: the player that waited paused stops too.
  transport.ToggleRecord(kCurrentTrack);
  transport.ToggleRecord(kCurrentTrack);
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_START_RECORD, &m_record));
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_PAUSE_RECORD, &m_record));
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_STOP_RECORD, &m_record));
  EXPECT_FALSE(Recorder().m_bPaused);
  EXPECT_TRUE(Player().IsIdle());
  EXPECT_TRUE(transport.IsViewCommandEnabled(ID_VIEW_START_PLAY));
}

// The step-time commands: the step lengths of the keypad, and the moves by beats and measures
// of the step position while a step-time recording runs (4/4, 96 ticks a quarter, no snap).
TEST_F(RecordInto, StepTimeCommandsSetTheStepLengthAndMoveTheStepPosition) {
  CSequenceTransport transport(*m_pSeq);
  m_system.Settings().leadInMeasures = 0;
  m_doc->m_bSnap = false;
  // Four measures to step through.
  m_doc->m_nSongLength = 4 * 4 * int32_t(kQuarter);
  m_doc->RebuildMeasureMap();
  ASSERT_GE(m_doc->m_MeasureMap.GetCount(), 4);
  ASSERT_EQ(m_doc->m_MeasureMap.GetMeasureLength(1), 4 * int32_t(kQuarter));
  EXPECT_FALSE(transport.RunStepCommand(318, false)) << "not in step time";
  Recorder().SetStepTimeRecord(true);
  transport.ToggleRecord(kCurrentTrack);
  ASSERT_TRUE(m_doc->m_bRecordMode);
  // Lengths are set before the recording starts too; moves need it running.
  const int32_t lengths[] = {64, 32, 16, 288, 144, 72, 384, 192, 96, 48, 24, 12, 6};
  for (int command = 310; command <= 322; ++command) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(transport.RunStepCommand(command, false));
    EXPECT_EQ(Recorder().StepLength(), lengths[command - 310]);
  }
  EXPECT_FALSE(transport.IsStepCommandEnabled(325));
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_START_RECORD, &m_record));
  ASSERT_TRUE(Recorder().IsRunning());

  struct Move {
    int command;
    int32_t from, to;
  };
  const Move moves[] = {
      {324, 500, 480}, {324, 480, 384}, {324, 384, 288}, {324, 0, 0},     // back a beat
      {326, 500, 384}, {326, 384, 0},   {326, 0, 0},                      // back to a measure start
      {325, 500, 576}, {325, 672, 768}, {325, 0, 96},                     // on a beat
      {327, 500, 768}, {327, 384, 768},                                   // on to the next measure
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(std::to_string(m.command) + " from " + std::to_string(m.from));
    Recorder().SetStepPosition(m.from);
    ASSERT_TRUE(transport.RunStepCommand(m.command, false));
    EXPECT_EQ(Recorder().m_nStepTime, m.to);
  }
  // The last measure's end is as far as a measure step goes.
  const CMeasureMap& map = m_doc->m_MeasureMap;
  const int last = map.GetCount() - 1;
  Recorder().SetStepPosition(map.GetMeasureStart(last) + 1);
  ASSERT_TRUE(transport.RunStepCommand(327, false));
  EXPECT_EQ(Recorder().m_nStepTime, map.GetMeasureEnd(last));

  // A length chosen with Shift or Ctrl while a key is held steps on by the new length.
  Recorder().SetStepPosition(384);
  Recorder().m_nHeldCount = 1;
  ASSERT_TRUE(transport.RunStepCommand(318, true));
  EXPECT_EQ(Recorder().m_nStepTime, 480);
  Recorder().m_nHeldCount = 0;
  ASSERT_TRUE(transport.RunStepCommand(317, true));
  EXPECT_EQ(Recorder().m_nStepTime, 480) << "nothing held: no rest";
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_STOP_RECORD, &m_record));
}

// The keypad's Delete (323) takes the last chord of a step-time recording back, one chord at a
// time; never a chord still held, never while paused, and never an edit made before the
// recording began.
TEST_F(RecordInto, TakingAStepBackRemovesTheLastChordAndNothingRecordedBefore) {
  CSequenceTransport transport(*m_pSeq);
  m_system.Settings().leadInMeasures = 0;
  m_doc->m_bSnap = false;
  auto notes = [this](int index) {
    std::vector<std::pair<int32_t, int>> out;
    const CMidiTrack& track = *m_doc->m_Song.GetTrack(index);
    for (uint16_t pos = track.m_Events.GetHeadPosition(); pos; pos = track.m_Events.NextPosition(pos))
      if (const CMidiEvent* e = track.EventAt(pos); e->IsNote() && e->IsNoteOn()) out.emplace_back(e->AbsTime(), e->GetKey());
    std::sort(out.begin(), out.end());
    return out;
  };
  auto input = [this](int64_t ms, uint8_t status, uint8_t key) {
    RunTo(ms);
    m_timing.InjectInput(ShortMessage(status, key, status == 0x90 ? 100 : 0));
  };
  // An edit before the recording: the first note of track 1 deleted.
  CMidiTrack& other = *m_doc->m_Song.GetTrack(1);
  for (uint16_t pos = other.m_Events.GetHeadPosition(); pos; pos = other.m_Events.NextPosition(pos))
    if (other.EventAt(pos)->IsNote()) {
      other.EventAt(pos)->Select(true, false, nullptr);
      break;
    }
  ASSERT_EQ(m_doc->OnEditDelete(), 1);
  const auto otherNotes = notes(1);
  ASSERT_EQ(otherNotes.size(), 1u);

  Recorder().SetStepTimeRecord(true);
  transport.ToggleRecord(kCurrentTrack);
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_START_RECORD, &m_record));
  ASSERT_TRUE(transport.IsStepCommandEnabled(323));
  EXPECT_FALSE(transport.RunStepCommand(323, false)) << "nothing recorded yet";
  EXPECT_EQ(notes(1), otherNotes);

  input(100, 0x90, 60);
  input(110, 0x80, 60);
  input(120, 0x90, 64);
  input(130, 0x90, 67);
  EXPECT_FALSE(transport.RunStepCommand(323, false)) << "a chord still held";
  input(140, 0x80, 64);
  input(150, 0x80, 67);
  RunTo(160);
  using Keys = std::vector<std::pair<int32_t, int>>;
  ASSERT_EQ(notes(2), (Keys{{0, 60}, {96, 64}, {96, 67}}));

  ASSERT_TRUE(transport.RunStepCommand(323, false));
  EXPECT_EQ(notes(2), (Keys{{0, 60}}));
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_PAUSE_RECORD, &m_record));
  EXPECT_FALSE(transport.IsStepCommandEnabled(323));
  EXPECT_FALSE(transport.RunStepCommand(323, false)) << "not while paused";
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_RESUME_RECORD, &m_record));
  ASSERT_TRUE(transport.RunStepCommand(323, false));
  EXPECT_TRUE(notes(2).empty());
  EXPECT_FALSE(transport.RunStepCommand(323, false)) << "the edit before the recording stays";
  EXPECT_EQ(notes(1), otherNotes);
  ASSERT_TRUE(transport.RunViewCommand(ID_VIEW_STOP_RECORD, &m_record));
  Recorder().SetStepTimeRecord(false);
}

// A machine without MIDI input: Record and Record New Track say so before anything is made or
// armed; the virtual drum kit still records (its keys are the input).
TEST_F(RecordInto, WithoutAnInputDeviceRecordSaysSoAndMakesNothing) {
  m_timing.SetStandInInputs({});
  CSequenceTransport transport(*m_pSeq);
  m_ui.activateCreated = true;
  const size_t tracks = m_doc->m_Song.m_Tracks.size();
  const std::string noInput = LoadString(CSequenceTransport::kIdsNoMidiInput);
  ASSERT_FALSE(noInput.empty());

  transport.ToggleRecord(kCurrentTrack);
  EXPECT_FALSE(transport.RecordNewTrack());
  EXPECT_EQ(PlaybackTest::m_ui.Texts(), (std::vector<std::string>{noInput, noInput}));
  EXPECT_FALSE(m_doc->m_bRecordMode);
  EXPECT_FALSE(Recorder().m_bHasTarget);
  EXPECT_EQ(m_doc->m_Song.m_Tracks.size(), tracks);
  EXPECT_TRUE(m_ui.views.empty());
  EXPECT_TRUE(m_ui.offered.empty());
  EXPECT_EQ(m_record.slot, 0) << "the roll's voice is left as it was";

  transport.ToggleVirtualDrumKit();
  EXPECT_TRUE(m_doc->m_bRecordMode);
  EXPECT_EQ(PlaybackTest::m_ui.Texts().size(), 2u);
  transport.ToggleVirtualDrumKit();
}

// Record New Track: a new track with its piano roll, recorded into without a question; again,
// it leaves record mode and makes nothing.
TEST_F(RecordInto, RecordNewTrackOpensARollOnANewTrackAndRecordsIntoIt) {
  CSequenceTransport transport(*m_pSeq);
  m_ui.activateCreated = true;
  const size_t tracks = m_doc->m_Song.m_Tracks.size();
  ASSERT_TRUE(transport.RecordNewTrack());
  ASSERT_EQ(m_doc->m_Song.m_Tracks.size(), tracks + 1);
  const int added = int(tracks);
  ASSERT_NE(m_doc->m_Song.GetTrack(added), nullptr);
  const std::vector<FakeView*> rolls = m_ui.ViewsOfKind(kViewPianoRoll);
  ASSERT_EQ(rolls.size(), 1u);
  EXPECT_EQ(rolls[0]->track, added);
  EXPECT_TRUE(m_doc->m_bRecordMode);
  EXPECT_TRUE(m_ui.offered.empty()) << "no New View question for an empty new track";
  EXPECT_EQ(Recorder().m_Target.track, added);

  ASSERT_TRUE(transport.RecordNewTrack());
  EXPECT_FALSE(m_doc->m_bRecordMode);
  EXPECT_EQ(m_doc->m_Song.m_Tracks.size(), tracks + 1);

  // No view can be made: no record mode.
  m_ui.refuseViews = true;
  EXPECT_FALSE(transport.RecordNewTrack());
  EXPECT_FALSE(m_doc->m_bRecordMode);
}

}  // namespace
}  // namespace vuvoze::test
